// The pick list: over the real main window's 产品要求 cells (load, the filter,
// the series combo, a pick, the placement beside the cell and on screen), and
// over a panel in memory for the windows whose picks move the focus.
#include "quickentry/forms/frm_system_input.h"

#include "entry/fake_panel.h"
#include "lists/forms/frm_system_product_require.h"
#include "mainwindow/list_helpers.h"
#include "support/drawing_fixture.h"
#include "support/list_window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using list_helpers::to_pixels;

// Joins the first three columns of each top-level row with bars, so that a whole list compares
// against one QStringList. An empty remark leaves a bar at the end, as in "2|发黑|".
QStringList rows_of(const QTreeWidget* list)
{
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        out << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    return out;
}

QStringList headers_of(const QTreeWidget* list)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->headerItem()->text(c);
    return out;
}

// A double-click on row r, or on the empty list below the rows when r < 0.
void double_click(Frm_system_input& dialog, int r)
{
    QTreeWidget* list = dialog.ListView1();
    // Both points are in the viewport's coordinates, as visualItemRect gives them, so the click
    // goes to the viewport and not to the tree. The point for r < 0 lies 5 pixels above the bottom
    // edge and misses the rows as long as they do not reach down there.
    const QPoint at = r >= 0 ? list->visualItemRect(list->topLevelItem(r)).center()
                             : QPoint(list->viewport()->width() / 2, list->viewport()->height() - 5);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Puts text in through the clipboard, so that it arrives in one piece and without a key event per
// character. It goes in at the cursor, so a caller that wants it alone in the box starts with an
// empty one. What the clipboard held before is lost.
void paste(QLineEdit* box, const QString& text)
{
    QApplication::clipboard()->setText(text);
    box->setFocus();
    box->paste();
}

// 产品要求 open in the real main window.
class PickListInMainWindow : public ListWindowTest {
protected:
    // The three remarks of 要求 are a text, a NULL and an empty string; the last two must both show
    // as an empty column. The customers are numbered anew within each series, so 丙厂 of S2 is
    // number 1 again.
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', '');
            INSERT INTO 基础资料 VALUES (1, '要求', '镀锌', '常用'), (2, '要求', '发黑', NULL),
                                        (3, '要求', 'Zn镀层', '');
            INSERT INTO 顾客名称 VALUES (1, 'S1', '甲厂', '要求甲', ''), (2, 'S1', '乙厂', '', ''),
                                        (1, 'S2', '丙厂', '要求丙', '');
        )");
    }
    // The window of 产品要求 has to be open before a test calls index_of, which searches the captions
    // of the cells then on the main window.
    void SetUp() override
    {
        ListWindowTest::SetUp();
        main->move(0, 0);
        ASSERT_NE(open<Frm_system_product_require>("system_set_2"), nullptr) << rec.texts().join('|').toStdString();
    }
    // Finds a cell by the field its caption stands for, so the tests do not depend on the order of
    // the cells. Returns -1 when no caption matches; callers check that before they use the result
    // as an index.
    int index_of(const QString& field) const
    {
        for (int i = 0; i < main->shell().entry_cell_count; ++i)
            if (entry::field_of_caption(main->Label1(i)->text()) == field) return i;
        return -1;
    }
    // The pick list for a cell, loaded and shown as the quick entry shows it.
    std::unique_ptr<Frm_system_input> open_for(int i, bool archive_flag = false)
    {
        // The cell reaches the dialog through the shell alone, since neither the constructor nor
        // load() is given an index. It must therefore be set before both.
        main->shell().focused_cell = i;
        auto dialog = std::make_unique<Frm_system_input>(main->shell(), events->panel(), main->Cmd_input(), main.get());
        dialog->load(archive_flag);
        dialog->show();
        // Lets the pending show and layout events run, so that visibility and geometry are settled
        // when a test reads them.
        QApplication::processEvents();
        return dialog;
    }
};

TEST_F(PickListInMainWindow, LoadsFitsFiltersAndTakesAPick)
{
    const int i = index_of("要求");
    ASSERT_GE(i, 0);
    auto dialog = open_for(i);
    QTreeWidget* list = dialog->ListView1();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("要求录入"));
    EXPECT_EQ(headers_of(list), (QStringList{"序号", "名称", "备注"}));
    const QStringList all = {"1|镀锌|常用", "2|发黑|", "3|Zn镀层|"};
    EXPECT_EQ(rows_of(list), all);
    // command_path holds 打开 while the list is open and must be empty again once the pick has
    // closed it, as the end of this test checks.
    EXPECT_EQ(main->shell().command_path, QStringLiteral("打开"));
    EXPECT_EQ(dialog->Label3()->text(), QString());
    EXPECT_FALSE(dialog->Combo1()->isVisible());
    // Short texts: the smallest widths.
    EXPECT_EQ(list->columnWidth(0), to_pixels(600));
    EXPECT_EQ(list->columnWidth(1), to_pixels(1850));
    EXPECT_EQ(list->columnWidth(2), to_pixels(1650));
    // In twips, the columns take 600 + 1850 + 1650 = 4100; the list adds 300 to make 4400, and the
    // dialog another 400 to make 4800.
    EXPECT_EQ(list->width(), to_pixels(4400));
    EXPECT_EQ(dialog->width(), to_pixels(4800));

    // Beside the cell: 2000 twips right of cell 0, level with the focused cell.
    EXPECT_EQ(dialog->frameGeometry().left(), main->Text1(0)->mapToGlobal(QPoint()).x() + to_pixels(2000));
    EXPECT_EQ(dialog->frameGeometry().top(), main->Text1(i)->mapToGlobal(QPoint()).y());
    {
        // Saves a picture for people to look at; nothing in this block is asserted. grab() renders
        // the dialog without its window frame, which is why the caption bar and the border are
        // painted by hand.
        QPixmap shot = main->grab();
        QPainter painter(&shot);
        // The dialog as a window manager frames it: a caption bar at the top of its frame.
        const QRect frame = dialog->frameGeometry().translated(-main->mapToGlobal(QPoint()));
        const QRect bar(frame.left(), frame.top(), dialog->width(), 22);
        painter.fillRect(bar, QColor(0xd8, 0xe4, 0xf0));
        painter.drawText(bar.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, dialog->windowTitle());
        // QRect's bottom is its last row of pixels, so one pixel further down the dialog starts
        // right under the bar without covering it.
        painter.drawPixmap(bar.bottomLeft() + QPoint(0, 1), dialog->grab());
        painter.setPen(Qt::darkGray);
        painter.drawRect(
            QRect(bar.topLeft(), QSize(dialog->width(), bar.height() + dialog->height())).adjusted(0, 0, -1, 0));
        // The painter has to let go of the pixmap before the picture is saved.
        painter.end();
        QDir().mkpath(QStringLiteral("screenshots"));
        shot.save(QStringLiteral("screenshots/frm_system_input.png"));
    }

    // Each case replaces the whole filter text, so none builds on the one before. The quote and
    // the per cent sign have a meaning in SQL but must count as plain characters here: no value
    // holds them, so no row is left. The empty filter comes last and brings all three rows back
    // for the pick below.
    struct Case {
        QString filter;
        QStringList rows;
    } cases[] = {
        {"镀", {"1|镀锌|常用", "3|Zn镀层|"}},
        {"zn", {"3|Zn镀层|"}},  // letter case does not count
        {"常用", {}},           // the value is searched, not its remark
        {"'%", {}},
        {"", all},
    };
    for (const Case& c : cases) {
        // The rows are read straight after setText, with no event loop in between, so the list has
        // to refilter within that call.
        dialog->Text1()->setText(c.filter);
        EXPECT_EQ(rows_of(list), c.rows) << c.filter.toStdString();
    }

    // Row 1 counts from zero: the second row of the unfiltered list, 发黑.
    double_click(*dialog, 1);
    EXPECT_EQ(cell(i), QStringLiteral("发黑"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(main->shell().command_path, QString());
}

// Follows the two things that narrow the list, the series and the filter text, through a change of
// each, and then picks from the result.
TEST_F(PickListInMainWindow, TheSeriesComboListsTheCustomersOfTheChosenSeries)
{
    const int i = index_of("顾客名称");
    ASSERT_GE(i, 0);
    auto dialog = open_for(i);
    EXPECT_TRUE(dialog->Combo1()->isVisible());
    EXPECT_TRUE(dialog->Label2()->isVisible());
    QStringList series;
    for (int k = 0; k < dialog->Combo1()->count(); ++k) series << dialog->Combo1()->itemText(k);
    EXPECT_EQ(series, (QStringList{"S1", "S2"}));
    EXPECT_EQ(dialog->Combo1()->currentText(), QStringLiteral("S1"));
    // Number 1 of S2 is missing here: the list opens with the customers of the series the combo
    // shows.
    EXPECT_EQ(rows_of(dialog->ListView1()), (QStringList{"1|甲厂|要求甲", "2|乙厂|"}));

    dialog->Text1()->setText("乙");
    EXPECT_EQ(rows_of(dialog->ListView1()), (QStringList{"2|乙厂|"}));
    // Another series lists its customers whatever the filter holds; the next
    // keystroke filters within them.
    dialog->Combo1()->setCurrentIndex(1);
    EXPECT_EQ(rows_of(dialog->ListView1()), (QStringList{"1|丙厂|要求丙"}));
    // S1 has a customer 甲厂, so an empty list here shows that the filter now searches S2 and no
    // longer the series the dialog opened with.
    dialog->Text1()->setText("甲");
    EXPECT_EQ(rows_of(dialog->ListView1()), QStringList());
    dialog->Text1()->setText("丙");
    EXPECT_EQ(rows_of(dialog->ListView1()), (QStringList{"1|丙厂|要求丙"}));

    double_click(*dialog, 0);
    EXPECT_EQ(cell(i), QStringLiteral("丙厂"));
    EXPECT_FALSE(dialog->isVisible());
}

// A panel in memory over the shared drawing's program folder.
class PickListOverPanel : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        fixture::build(home);
        // Runs after fixture::build, which provides the database and its tables. Colours 3 and 4
        // are both 13 characters long once trimmed, but the first has a blank at either end; its
        // remark is nothing but blanks. The column width test rests on these two rows.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '颜色', '黑', ''), (2, '颜色', '白', ''), (1, '备注', '急件', ''),
                                        (3, '颜色', ' 深灰偏蓝的一种工业底漆颜色 ', '  '), (4, '颜色', '浅灰偏蓝的一种工业面漆颜色', '');
            INSERT INTO S1 VALUES (4, 'S1', '盖', 'E－5', '', '', '', '');
        )"));
        save.show();
    }
    // Runs before the fixture's members are destroyed, so idle database connections are closed
    // while the program folder still exists.
    void TearDown() override { db::Connection::close_idle(); }

    std::unique_ptr<Frm_system_input> open_for(int i, bool archive_flag = false)
    {
        shell.focused_cell = i;
        auto dialog = std::make_unique<Frm_system_input>(shell, panel, &save);
        dialog->load(archive_flag);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    // Puts the shell into the window and page for which these tests expect a pick to move the
    // focus on.
    void item_settings()
    {
        shell.window_name = "项目设置";
        shell.sub_page = "档案目录";
    }

    ProgramFolder home;
    dialogs::Recorder rec;
    // Must stay declared above panel, which is constructed with a reference to it; members are
    // initialised in the order of their declaration.
    ShellState shell;
    // The cell numbers in the tests are positions in this list: 2 is 名称, 3 is 颜色 and 4, the last,
    // is 备注.
    FakePanel panel{shell, {"序号", "系列", "名称", "颜色", "备注"}};
    QPushButton save{"保存"};
};

TEST_F(PickListOverPanel, APickMovesTheFocusOnOnlyToACellThatCanTakeIt)
{
    item_settings();
    {
        auto dialog = open_for(3);
        double_click(*dialog, 1);
        EXPECT_EQ(panel.text(3), QStringLiteral("白"));
        EXPECT_FALSE(dialog->isVisible());
        // panel.focus collects the cells the focus was sent to, so this states both the target,
        // the cell after 3, and that it was sent there once.
        EXPECT_EQ(panel.focus, std::vector<int>{4});
    }
    panel.focus.clear();
    panel.usable[4] = false;  // hidden: the focus stays where it was
    {
        auto dialog = open_for(3);
        double_click(*dialog, 0);
        EXPECT_EQ(panel.text(3), QStringLiteral("黑"));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(panel.focus.empty());
    }
    // The last cell hands the focus to the save button.
    panel.usable[4] = true;
    auto dialog = open_for(4);
    double_click(*dialog, 0);
    EXPECT_EQ(panel.text(4), QStringLiteral("急件"));
    EXPECT_TRUE(panel.focus.empty());
    // Asks the button's window for its focus widget instead of asking the application, so the
    // check does not need that window to be the active one.
    EXPECT_EQ(save.window()->focusWidget(), &save);
}

TEST_F(PickListOverPanel, EnterOrSpaceOnARowPicksItAsADoubleClickDoes)
{
    item_settings();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // Empties the cell before each key, or the 白 picked by the key before would let a key that
        // does nothing pass.
        panel.set_text(3, QString());
        auto dialog = open_for(3);
        QTreeWidget* list = dialog->ListView1();
        list->setCurrentItem(list->topLevelItem(1));
        list->clearSelection();  // the current row alone: the key selects it as the click would
        // The Enter key of the number pad arrives with the keypad modifier, so the test sends it
        // that way; a handler that accepts unmodified keys alone would miss it.
        QTest::keyClick(list, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(panel.text(3), QStringLiteral("白")) << int(key);
        EXPECT_FALSE(dialog->isVisible()) << int(key);
    }
    // Another key only moves through the list.
    auto dialog = open_for(3);
    // The loop left 白 in the cell. Emptied, it shows whether the arrow key wrote anything.
    panel.set_text(3, QString());
    dialog->ListView1()->setCurrentItem(dialog->ListView1()->topLevelItem(0));
    QTest::keyClick(dialog->ListView1(), Qt::Key_Down);
    EXPECT_TRUE(panel.text(3).isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PickListOverPanel, ColumnsFitTheFirstLongestTextInTheLabelFont)
{
    item_settings();
    auto dialog = open_for(3);
    QTreeWidget* list = dialog->ListView1();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // Two values of equal trimmed length: the first is measured, untrimmed.
    const QString first = list->topLevelItem(2)->text(1);
    // The measured width is turned into twips, widened by 15 per cent, cut to a whole number and
    // given 200 more, with 1850 as the least. A text of 2010 twips gives 2311 + 200 = 2511; one of
    // 1000 gives 1350 and so takes 1850.
    const double w = list_helpers::to_twips(QFontMetrics(dialog->Label2()->font()).horizontalAdvance(first));
    const int column2 = std::max(1850, int(w * 1.15) + 200);
    // Makes sure the text is wide enough in the font at hand; at the least width the checks below
    // would pass whatever text was measured.
    ASSERT_GT(column2, 1850);
    EXPECT_EQ(list->columnWidth(0), to_pixels(600));
    EXPECT_EQ(list->columnWidth(1), to_pixels(column2));
    EXPECT_EQ(list->columnWidth(2), to_pixels(1650));  // blanks only
    EXPECT_EQ(list->width(), to_pixels(600 + column2 + 1650 + 300));
    EXPECT_EQ(dialog->width(), to_pixels(600 + column2 + 1650 + 300 + 400));
    // Narrowed to short values, the widths shrink back.
    dialog->Text1()->setText("黑");
    // The filter leaves the single row 黑, so the widths must follow the rows now shown and not the
    // widest ones seen since loading.
    EXPECT_EQ(list->columnWidth(1), to_pixels(1850));
    EXPECT_EQ(dialog->width(), to_pixels(4800));
}

TEST_F(PickListOverPanel, StaysOnScreenWhereverTheCellLies)
{
    item_settings();
    // A window of cells, 30 pixels apart, never shown: its cells lie wherever it is put.
    QWidget owner;
    owner.resize(400, 400);
    for (int i = 0; i < panel.count(); ++i) {
        // Owned by owner, which deletes it. The object name and the index property mark it as one
        // of the entry cells, in the order of the panel's captions.
        auto* cell = new QLineEdit(&owner);
        cell->setObjectName("Text1");
        cell->setProperty("index", i);
        cell->setGeometry(100, 20 + 30 * i, 200, 20);
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Cell 1 lies at 20 + 30 = 50 within the owner, so with the owner at 10 the dialog's top is
    // 60. In the second case cell 0 lies at -45 + 20 = -25, above the screen, and the top is held
    // at 200 twips instead.
    struct Case {
        QPoint owner;
        int cell;
        QPoint expected;  // the dialog's top left
    } cases[] = {
        {{10, 10}, 1, {10 + 100 + to_pixels(2000), 10 + 50}},  // beside the cell
        {{10, -45}, 0, {10 + 100 + to_pixels(2000), to_pixels(200)}},
    };
    for (const Case& c : cases) {
        owner.move(c.owner);
        shell.focused_cell = c.cell;
        Frm_system_input dialog(shell, panel, &save, &owner);
        // The dialog is not shown here: load() alone has to put it in its place.
        dialog.load(false);
        EXPECT_EQ(dialog.frameGeometry().topLeft(), c.expected) << c.owner.x() << "," << c.owner.y();
    }
    // Near the screen's right and bottom edges, and far off its top left.
    for (const QPoint& at : {screen.bottomRight() - QPoint(150, 60), QPoint(-900, -700)}) {
        owner.move(at);
        // The first and the last cell lie 120 pixels apart. With the owner near the bottom edge,
        // the first is still on the screen, 40 pixels above the edge, and the last is 80 pixels
        // below it.
        for (int i : {0, panel.count() - 1}) {
            shell.focused_cell = i;
            Frm_system_input dialog(shell, panel, &save, &owner);
            dialog.load(false);
            EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << at.x() << "," << at.y() << " cell " << i;
            // The top keeps 200 twips from the screen's upper edge, unless the dialog is so tall
            // that it has to go higher to fit.
            EXPECT_GE(dialog.frameGeometry().top(), std::min(to_pixels(200), screen.bottom() - dialog.height()));
        }
    }
}

TEST_F(PickListOverPanel, AnEmptyListClosesWithItsNoticeAndClosingEmptiesPanel9)
{
    item_settings();
    // Loading no rows does not close the dialog. It stays open, with command_path set, until the
    // double-click on the empty list brings the notice and closes it.
    auto dialog = open_for(2);  // no value list 名称
    EXPECT_EQ(dialog->ListView1()->topLevelItemCount(), 0);
    EXPECT_EQ(shell.command_path, QStringLiteral("打开"));
    double_click(*dialog, -1);
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text, QStringLiteral("没有数据，请先在相应基础资料中添加或手工录入"));
    EXPECT_EQ(rec.last()->timeout_ms, 1200);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(shell.command_path, QString());

    // The close box writes nothing.
    rec.clear();
    // Opened with the archive flag set, which shows as "1" in Label3; without the flag that label
    // stays empty.
    auto again = open_for(3, true);
    EXPECT_EQ(again->Label3()->text(), QStringLiteral("1"));
    again->close();
    EXPECT_EQ(shell.command_path, QString());
    // All five cells are still empty and no message was recorded, so closing differs from a pick,
    // yet it clears command_path just the same.
    EXPECT_EQ(panel.texts, (QStringList{"", "", "", "", ""}));
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(PickListOverPanel, DrawingNumbersTakeFullWidthMarksHoweverTheyArrive)
{
    shell.window_name = "报告设置";
    shell.sub_page = "模板清单";
    shell.drawing_number_caption = "零件号";
    FakePanel report{shell, {"序号", "系列", "名称", "零件号", "报告模板"}};
    // Fills 序号 with nothing and 系列 with S1, the series whose products are listed below.
    report.fill({"", "S1"});
    const QStringList products = {"1|轴|A1", "2|套筒|B-2", "3|轴承座|C3", "4|盖|E－5"};

    shell.focused_cell = 3;
    Frm_system_input dialog(shell, report, &save);
    dialog.load(false);
    dialog.show();
    EXPECT_EQ(headers_of(dialog.ListView1()), (QStringList{"序号", "名称", "零件号"}));
    EXPECT_EQ(rows_of(dialog.ListView1()), products);
    // The stored number has the full-width mark, so the pasted "E-5" finds its row because the box
    // changes the mark before the list is filtered.
    paste(dialog.Text1(), "E-5");
    EXPECT_EQ(dialog.Text1()->text(), QStringLiteral("E－5"));
    EXPECT_EQ(rows_of(dialog.ListView1()), (QStringList{"4|盖|E－5"}));  // by drawing number
    dialog.Text1()->clear();
    QTest::keyClicks(dialog.Text1(), "a.");
    EXPECT_EQ(dialog.Text1()->text(), QStringLiteral("a．"));
    EXPECT_EQ(rows_of(dialog.ListView1()), QStringList());
    // Text an input method commits.
    dialog.Text1()->clear();
    // An input method delivers its text as a commit string in an event of its own, neither as key
    // presses nor as a paste, so this third way in needs its own check.
    QInputMethodEvent composed;
    composed.setCommitString("E-");
    QApplication::sendEvent(dialog.Text1(), &composed);
    EXPECT_EQ(dialog.Text1()->text(), QStringLiteral("E－"));
    EXPECT_EQ(rows_of(dialog.ListView1()), (QStringList{"4|盖|E－5"}));

    // The name field keeps the keys as typed and searches the names.
    shell.focused_cell = 2;
    // The same shell and panel with another focused cell: the field decides whether marks are
    // converted and which column is searched.
    Frm_system_input names(shell, report, &save);
    names.load(false);
    names.show();
    paste(names.Text1(), "轴-");
    EXPECT_EQ(names.Text1()->text(), QStringLiteral("轴-"));
    names.Text1()->setText("轴");
    EXPECT_EQ(rows_of(names.ListView1()), (QStringList{"1|轴|A1", "3|轴承座|C3"}));
}

}  // namespace
