// The inspection road on real windows, offscreen: the picker opens the drawing,
// the record window lists today's records coloured by class, all days when the
// drawing keeps no dates, a record picked in 修改 fills the entry cells, 审核
// needs the right, and a new record saved from the entry cells joins the list.
#include "archive/forms/frm_product_name.h"
#include "entry/forms/entry_panel_events.h"
#include "entry/leave_check.h"
#include "mainwindow/forms/mdimain.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/dialogs.h"
#include "records/forms/frm_size_input.h"
#include "saving/data_input.h"
#include "shell/window_catalogue.h"
#include "support/drawing_fixture.h"
#include "support/gui_app.h"
#include "support/login.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        fixture::build(home);
        picture(QStringLiteral("a.png"), 60, 40, Qt::green);
        picture(QStringLiteral("b.png"), 30, 30, Qt::red);
        main = std::make_unique<MDImain>(
            login_as(QStringLiteral("质检"), QStringLiteral("张三"), QStringLiteral("普通用户")));
        main->resize(1400, 900);
        // The record window as the program builds it: wired to the entry cells
        // and to the value lists.
        events = std::make_unique<EntryPanelEvents>(main->shell(), QList<QLineEdit*>{main->Text1(0)},
                                                    QList<QLabel*>{main->Label1(0)}, main->Combo1());
        main->register_window(QStringLiteral("Frm_size_input"), [this](ShellApi& m) -> QWidget* {
            auto* w = new Frm_size_input(m);
            w->set_entry_panel(&events->panel());
            w->set_value_lists(&value_list);
            return w;
        });
        main->shell().option_flags = QStringLiteral("00000000");
        main->shell().current_series = QStringLiteral("S1");
        main->shell().picker_purpose = QStringLiteral("数据记录");
    }
    void TearDown() override
    {
        events.reset();
        main.reset();
        wallclock::set_now(QDateTime());
    }

    void picture(const QString& name, int w, int h, Qt::GlobalColor colour)
    {
        QDir(home.path()).mkpath(QStringLiteral("picture/A1"));
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(home.file(QStringLiteral("picture/A1/") + name)));
    }

    // Double-clicks the row of the drawing in the picker.
    void pick(Frm_product_name& picker, const QString& drawing)
    {
        QTreeWidget* list = picker.ListView1();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->text(3) == drawing) list->setCurrentItem(list->topLevelItem(r));
        ASSERT_EQ(list->currentItem()->text(3), drawing);
        picker.ListView1_DblClick();
    }

    static db::RowSet value_list(const QString& name)
    {
        db::Connection c = fun_ml::connect(fun_ml::system_db_path());
        return c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                       {name});
    }

    // The record window once a drawing is open, with the entry panel's events
    // attached to the rebuilt cells.
    Frm_size_input* records()
    {
        Frm_size_input* w = main->window<Frm_size_input>();
        if (!w) return nullptr;
        QList<QLineEdit*> cells;
        QList<QLabel*> captions;
        for (int i = 0; i < main->row_count(); ++i) {
            cells << main->Text1(i);
            captions << main->Label1(i);
        }
        events->attach(cells, captions);
        return w;
    }

    saving::EntryCells entry_cells()
    {
        saving::EntryCells cells;
        for (int i = 0; i < main->shell().entry_cell_count; ++i) {
            cells.texts << main->Text1(i)->text();
            cells.captions << main->Label1(i)->text();
            cells.colours.push_back(events->background(i));
            cells.enabled.push_back(main->Text1(i)->isEnabled());
        }
        return cells;
    }

    QStringList row_texts(Frm_size_input* w, int r)
    {
        QStringList out;
        for (int c = 0; c < w->records()->columnCount(); ++c) out << w->records()->text(r, c);
        return out;
    }

    ProgramFolder home;
    dialogs::Recorder dialogs;
    std::unique_ptr<MDImain> main;
    std::unique_ptr<EntryPanelEvents> events;
};

TEST_F(RecordRoad, FromThePickerToColouredRecordsAndBack)
{
    using namespace fixture;
    Frm_product_name picker(*main);
    picker.set_open_records(Frm_size_input::opener(*main));
    EXPECT_EQ(main->shell().command_path, QStringLiteral("打开"));
    ASSERT_EQ(picker.List1()->count(), 2);
    EXPECT_EQ(picker.List1()->currentItem()->text(), QStringLiteral("S1"));
    EXPECT_TRUE(picker.Txt_search()->isEnabled());
    EXPECT_EQ(picker.ListView1()->topLevelItemCount(), 3);

    // Filter on the drawing number: the dash arrives full width and finds nothing here.
    picker.Combo1()->setCurrentIndex(picker.Combo1()->findText(QStringLiteral("零件号")));
    picker.Combo1_Click();
    QTest::keyClicks(picker.Txt_search(), QStringLiteral("B-"));
    EXPECT_EQ(picker.Txt_search()->text(), QStringLiteral("B－"));
    EXPECT_EQ(picker.ListView1()->topLevelItemCount(), 0);
    picker.Txt_search()->clear();
    QTest::keyClicks(picker.Txt_search(), QStringLiteral("a"));
    ASSERT_EQ(picker.ListView1()->topLevelItemCount(), 1);

    pick(picker, QStringLiteral("A1"));
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    const ShellState& shell = main->shell();
    EXPECT_EQ(shell.window_name, QStringLiteral("数据记录"));
    EXPECT_EQ(shell.sub_page, QStringLiteral("检验记录"));
    EXPECT_EQ(shell.current_operation, QStringLiteral("新增"));
    EXPECT_EQ(shell.drawing_panel(), QStringLiteral("零件号：A1"));
    EXPECT_EQ(shell.process_number(), QStringLiteral("0"));
    EXPECT_EQ(main->panel_text(4), QStringLiteral("零件号：A1"));
    EXPECT_EQ(main->row_count(), 7);
    EXPECT_EQ(main->Label1(2)->text(), QStringLiteral("(1)Φ10(+0.1,-0.1)"));
    EXPECT_TRUE(main->Text1(6)->isReadOnly());  // 审核
    EXPECT_TRUE(w->Option1(0)->isChecked());
    EXPECT_TRUE(w->Option1(4)->isEnabled());
    EXPECT_TRUE(main->Label10()->isHidden());
    EXPECT_EQ(w->ListView2()->headerItem()->text(2), QStringLiteral("零件号"));
    EXPECT_TRUE(dialogs.calls.empty()) << dialogs.texts().join('|').toStdString();

    // Today's records, each item cell in its class colour.
    ASSERT_EQ(w->records()->columnCount(), 9);
    EXPECT_EQ(w->records()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("1"));
    ASSERT_EQ(w->records()->line_count(), 3);
    EXPECT_EQ(row_texts(w, 1),
              (QStringList{"2", today_text(), "张三", "白", "10.11", "19.85", "划伤", "records/2", "李审"}));
    EXPECT_EQ(w->cell_colour(0, 4), 0);
    EXPECT_EQ(w->cell_colour(0, 5), kAboveUpper);
    EXPECT_EQ(w->cell_colour(1, 4), kAboveUpper);
    EXPECT_EQ(w->cell_colour(1, 5), kBelowInnerLower);
    EXPECT_EQ(w->cell_colour(1, 6), kAboveUpper);  // not in its value list
    EXPECT_EQ(w->cell_colour(2, 6), 0);
    EXPECT_EQ(w->cell_colour(1, 2), 0);

    // The picture pane got the drawing's first picture (60 × 40 pixels).
    EXPECT_EQ(w->pictures().all, QStringLiteral("a.png;b.png;c.png"));
    EXPECT_TRUE(w->has_picture());
    EXPECT_EQ(w->picture_size(), QSize(900, 600));

    // The picker has closed over the opened drawing, and panel 9 is empty.
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_TRUE(main->shell().command_path.isEmpty());

    // Drawn headless, the list shows the readings above their limits in red.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
    sub->resize(1100, 520);
    w->ListView1()->clearSelection();
    QApplication::processEvents();
    const auto red_pixels = [](const QImage& shot) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                n += c.red() >= 200 && c.green() <= 80 && c.blue() <= 80;
            }
        return n;
    };
    EXPECT_GT(red_pixels(w->ListView1()->viewport()->grab().toImage()), 0);
    w->ListView1()->setRowHidden(1, QModelIndex(), true);
    w->ListView1()->setRowHidden(0, QModelIndex(), true);
    QApplication::processEvents();
    EXPECT_EQ(red_pixels(w->ListView1()->viewport()->grab().toImage()), 0) << "only the coloured cells are red";
    w->ListView1()->setRowHidden(0, QModelIndex(), false);
    w->ListView1()->setRowHidden(1, QModelIndex(), false);

    // Reopened for a drawing kept without dates: every record is listed.
    exec_sql(home.system_db(), QStringLiteral("UPDATE 检验数量 SET 不显示日期 = 1 WHERE 图号 = 'A1';"));
    Frm_product_name again(*main);
    again.set_open_records(Frm_size_input::opener(*main));
    pick(again, QStringLiteral("A1"));
    EXPECT_EQ(main->window<Frm_size_input>(), w);  // the one instance, refilled
    EXPECT_TRUE(shell.no_date_flag);
    EXPECT_EQ(w->records()->line_count(), 4);
    EXPECT_EQ(w->ListView1()->header()->sectionSize(1), 0);  // the date column is 1 twip
}

// A drawing past 99,999 records of a day: at the columns' default widths
// the six-digit numbers and the dates show whole, beside the tick of a line,
// in the list's font, whatever size it has.
TEST_F(RecordRoad, SixDigitNumbersAndDatesShowWholeAtTheDefaultWidths)
{
    exec_sql(home.size_db(),
             QStringLiteral("INSERT INTO A1 (序号, 日期) VALUES (199999, '%1')").arg(fixture::today_text()));
    const auto open_a1 = [&] {
        Frm_product_name picker(*main);
        picker.set_open_records(Frm_size_input::opener(*main));
        pick(picker, QStringLiteral("A1"));
    };
    open_a1();
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
    sub->resize(1100, 520);
    QApplication::processEvents();
    ASSERT_EQ(w->records()->line_count(), 4);
    ASSERT_EQ(w->records()->text(3, 0), QStringLiteral("199999"));

    QAbstractItemView* list = w->ListView1();
    const QHeaderView* header = w->ListView1()->header();
    const auto whole = [&](const char* what) {
        for (int c : {0, 1}) EXPECT_GE(header->sectionSize(c), list->sizeHintForColumn(c)) << what << ": column " << c;
        // The other columns keep their default width.
        EXPECT_EQ(header->sectionSize(2), list_helpers::to_pixels(1000)) << what;
    };
    whole("the default font");

    QFont big = w->ListView1()->font();
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 1.6);
    else
        big.setPixelSize(big.pixelSize() * 8 / 5);
    w->ListView1()->setFont(big);
    open_a1();
    QApplication::processEvents();
    whole("a larger font");
}

TEST_F(RecordRoad, PickInModifyFillsTheCellsAndAuditNeedsTheRight)
{
    Frm_product_name picker(*main);
    picker.set_open_records(Frm_size_input::opener(*main));
    pick(picker, QStringLiteral("A1"));
    picker.reject();  // the picker is modal: the record window is reached once it is closed
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    ShellState& shell = main->shell();

    // A click in 新增 changes nothing in the entry panel.
    QTreeView* list = w->ListView1();
    list->setCurrentIndex(w->records()->index(1, 0));
    Q_EMIT list->clicked(w->records()->index(1, 0));
    EXPECT_TRUE(main->Text1(0)->text().isEmpty());

    w->select_mode(2);
    EXPECT_EQ(shell.current_operation, QStringLiteral("修改"));
    EXPECT_EQ(shell.mode, EntryMode::Modify);
    dialogs.clear();
    list->setCurrentIndex(w->records()->index(1, 0));
    Q_EMIT list->clicked(w->records()->index(1, 0));
    EXPECT_EQ(main->Text1(0)->text(), QStringLiteral("张三"));  // the first header field, not 序号
    EXPECT_EQ(main->Text1(2)->text(), QStringLiteral("10.11"));
    EXPECT_EQ(main->Text1(6)->text(), QStringLiteral("李审"));
    EXPECT_FALSE(shell.loading_cells);
    EXPECT_EQ(events->background(2), fixture::kAboveUpper);
    EXPECT_EQ(events->background(3), fixture::kBelowInnerLower);
    EXPECT_EQ(events->background(0), entry::kWhite);
    QStringList captions;
    for (const auto& c : dialogs.calls) captions << c.caption;
    EXPECT_EQ(captions.mid(0, 2), (QStringList{"超上偏差提示", "超下内控提示"}));

    // Save the change through the modify method, and the picked line follows it.
    main->Text1(1)->setText(QStringLiteral("夜"));
    exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET 审核 = '' WHERE 序号 = 2;"));
    saving::EntryCells cells = entry_cells();
    const saving::WindowView view = w->record_view();
    ASSERT_TRUE(view.selected);
    saving::SaveContext ctx{shell, cells, view};
    const saving::SaveOutcome changed = window_catalogue::rules_of(QStringLiteral("数据记录"))->modify(ctx);
    ASSERT_TRUE(changed.saved());
    w->replace_selected_row(changed.row);
    EXPECT_EQ(w->records()->text(1, 3), QStringLiteral("夜"));
    EXPECT_EQ(w->cell_colour(1, 4), fixture::kAboveUpper);

    // Leaving 审核 empties the cells whatever the flags say.
    shell.option_flags = QStringLiteral("10000000");
    dialogs.clear();
    w->select_mode(4);
    EXPECT_TRUE(w->Option1(4)->isChecked());
    EXPECT_TRUE(main->Text1(6)->isEnabled());
    EXPECT_FALSE(main->Text1(0)->isEnabled());
    w->select_mode(2);
    EXPECT_TRUE(main->Text1(2)->text().isEmpty());
    EXPECT_TRUE(main->Text1(0)->isEnabled());

    // Without the right, 审核 falls back to 新增 after the right check's notice.
    shell.authority = QString(125, QLatin1Char('0'));
    dialogs.clear();
    w->select_mode(4);
    EXPECT_EQ(dialogs.texts(), QStringList{"你没有操作权限"});
    EXPECT_TRUE(w->Option1(0)->isChecked());
    EXPECT_EQ(shell.current_operation, QStringLiteral("新增"));
    EXPECT_EQ(shell.mode, EntryMode::Add);
}

// The keyboard alone: Enter on the picker's row opens the drawing, Enter on a
// record in 修改 and 审核 loads it, Enter or Space on the 审核 cell stamps it.
TEST_F(RecordRoad, TheKeyboardOpensPicksAndStampsAsTheDoubleClickDoes)
{
    Frm_product_name picker(*main);
    picker.set_open_records(Frm_size_input::opener(*main));
    QTreeWidget* rows = picker.ListView1();
    for (int r = 0; r < rows->topLevelItemCount(); ++r)
        if (rows->topLevelItem(r)->text(3) == QStringLiteral("A1")) rows->setCurrentItem(rows->topLevelItem(r));
    QTest::keyClick(rows, Qt::Key_Return);
    picker.reject();
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    std::vector<int> stamped;
    events->set_double_click([&](int i) { stamped.push_back(i); });

    QTreeView* list = w->ListView1();
    for (const int mode : {2, 4}) {
        w->select_mode(mode);
        ASSERT_TRUE(w->Option1(mode)->isChecked());
        main->Text1(6)->clear();
        list->setCurrentIndex(w->records()->index(1, 0));
        list->selectionModel()->clearSelection();  // the current row alone: the key selects it
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(main->Text1(6)->text(), QStringLiteral("李审")) << mode;
        EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {})) << mode;
    }
    // Space keeps its tick in the list and loads nothing.
    main->Text1(6)->clear();
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(main->Text1(6)->text().isEmpty());

    ASSERT_EQ(main->shell().mode, EntryMode::Audit);
    QTest::keyClick(main->Text1(6), Qt::Key_Return);
    QTest::keyClick(main->Text1(6), Qt::Key_Space);
    EXPECT_EQ(stamped, (std::vector<int>{6, 6}));
    // Outside 审核 the 审核 cell takes Enter as every cell does.
    stamped.clear();
    w->select_mode(2);
    QTest::keyClick(main->Text1(6), Qt::Key_Return);
    EXPECT_TRUE(stamped.empty());
}

TEST_F(RecordRoad, ANewRecordSavedFromTheCellsJoinsTheListWithItsColours)
{
    Frm_product_name picker(*main);
    picker.set_open_records(Frm_size_input::opener(*main));
    pick(picker, QStringLiteral("A1"));
    picker.reject();  // the picker is modal: the record window is reached once it is closed
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    ShellState& shell = main->shell();
    entry::LeaveHooks hooks;
    hooks.value_list = &value_list;
    events->set_hooks(hooks);
    // Typed values, each item checked as it is left.
    const QStringList typed = {"王五", "中", "10.07", "20.00", "良", "", ""};
    for (int i = 0; i < 5; ++i) {
        main->Text1(i)->setText(typed[i]);
        events->text1_lost_focus(i);
    }
    EXPECT_EQ(events->background(2), fixture::kAboveInnerUpper);
    EXPECT_EQ(events->background(3), entry::kWhite);

    saving::EntryCells cells = entry_cells();
    const saving::WindowView view = w->record_view();
    saving::SaveContext ctx{shell, cells, view};
    // Today holds an audited record: the day takes no new one, and the list stays.
    dialogs.clear();
    EXPECT_FALSE(saving::data_input(ctx).saved());
    EXPECT_EQ(dialogs.texts(),
              QStringList{"日期" + fixture::today_text() + "数据已审核，不能再录入数据，反审后才能再次录入"});
    EXPECT_EQ(w->records()->line_count(), 3);

    exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET 审核 = '';"));
    const saving::SaveOutcome saved = saving::data_input(ctx);
    ASSERT_TRUE(saved.saved()) << dialogs.texts().join('|').toStdString();
    ASSERT_EQ(saved.list_change, saving::ListChange::Append);
    w->add_record_row(saved.row);
    ASSERT_EQ(w->records()->line_count(), 4);
    EXPECT_EQ(row_texts(w, 3).mid(0, 7),
              (QStringList{"4", fixture::today_text(), "王五", "中", "10.07", "20.00", "良"}));
    EXPECT_EQ(w->cell_colour(3, 4), fixture::kAboveInnerUpper);
    EXPECT_EQ(w->cell_colour(3, 5), 0);
    // Read back, the list shows the same colours.
    w->inputdata();
    EXPECT_EQ(w->cell_colour(3, 4), fixture::kAboveInnerUpper);
}

// However narrow the window, the toolbar's overflow offers buttons one can press, or is not offered.
TEST_F(RecordRoad, TheToolbarOverflowNeverOffersAnEmptyList)
{
    Frm_product_name picker(*main);
    picker.set_open_records(Frm_size_input::opener(*main));
    pick(picker, QStringLiteral("A1"));
    picker.reject();
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    sub->showNormal();
    auto* more = w->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    int offered = 0;
    for (int width = 1400; width >= 200; width -= 10) {
        sub->resize(width, 600);
        w->resize(width, 560);
        w->Form_Resize();
        QApplication::processEvents();
        if (!more->isVisibleTo(w) || !more->isEnabled()) continue;
        ++offered;
        ASSERT_NE(more->menu(), nullptr) << width;
        QStringList shown;
        for (QAction* a : more->menu()->actions())
            if (a->isVisible() && !a->isSeparator() && !a->text().isEmpty()) shown << a->text();
        EXPECT_FALSE(shown.isEmpty()) << width;
        for (QAction* a : more->menu()->actions()) {
            if (a->isVisible() && !a->isSeparator() && !qobject_cast<QWidgetAction*>(a)) {
                EXPECT_FALSE(a->text().isEmpty()) << width << " offers a button without a caption";
            }
        }
    }
    EXPECT_GT(offered, 0) << "a narrow window offers the buttons it cannot show";
}

TEST_F(RecordRoad, PagesToolbarAndPictures)
{
    Frm_product_name picker(*main);
    picker.set_open_records(Frm_size_input::opener(*main));
    pick(picker, QStringLiteral("A1"));
    picker.reject();  // the picker is modal: the record window is reached once it is closed
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    ShellState& shell = main->shell();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    sub->showNormal();
    sub->resize(1000, 600);

    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(shell.sub_page, QStringLiteral("检验用图"));
    EXPECT_TRUE(w->panes().picture_visible);
    EXPECT_EQ(w->panes().picture.top, 850);
    EXPECT_TRUE(shell.command_path.isEmpty());

    // Double clicks step a → b → c (missing: empty) → a.
    EXPECT_EQ(w->picture_size(), QSize(900, 600));
    w->Picture4_DblClick();
    EXPECT_EQ(w->pictures().now, 1);
    EXPECT_EQ(w->picture_size(), QSize(450, 450));
    w->Picture4_DblClick();
    EXPECT_EQ(w->pictures().now, 2);
    EXPECT_FALSE(w->has_picture());
    w->Picture4_DblClick();
    EXPECT_EQ(w->pictures().now, 0);
    EXPECT_TRUE(w->has_picture());

    // Drag with the left button, back to the corner with a click on the pane.
    w->Picture4_MouseDown(Qt::LeftButton, QPoint(100, 100), QPoint());
    w->Picture4_MouseMove(Qt::LeftButton, QPoint(400, 250));
    EXPECT_EQ(w->picture_position(), QPoint(300, 150));
    w->Picture4_MouseMove(Qt::RightButton, QPoint(900, 900));
    EXPECT_EQ(w->picture_position(), QPoint(300, 150));
    w->Picture1_Click();
    EXPECT_EQ(w->picture_position(), QPoint(0, 0));

    // The same with the mouse: a drag ends where it was let go; the right button opens the zoom menu.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, w->Picture4()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(w->Picture4(), &e);
    };
    send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {30, 20}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->picture_position(), QPoint(300, 150));
    send(QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(main->big_small()->isVisible());
    main->big_small()->hide();
    w->Picture1_Click();

    // The main window's zoom menu: 放大 twice, 缩小 once.
    QMenu* zoom = main->big_small();
    ASSERT_NE(zoom, nullptr);
    QAction* big = zoom->findChild<QAction*>(QStringLiteral("big"));
    QAction* small = zoom->findChild<QAction*>(QStringLiteral("small"));
    ASSERT_TRUE(big && small);
    big->trigger();
    big->trigger();
    EXPECT_EQ(w->picture_size(), QSize(4900, 4600));
    small->trigger();
    EXPECT_EQ(w->picture_size(), QSize(2900, 2600));
    EXPECT_EQ(w->Picture4()->width(), list_helpers::to_pixels(2900));

    // 过程参数 in 新增 refills the process list; 修改 there falls back to 新增.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', 1, 2, '(2)', '');"));
    w->Toolbar1_ButtonClick(6);
    EXPECT_EQ(shell.sub_page, QStringLiteral("过程参数"));
    EXPECT_EQ(w->ListView2()->topLevelItemCount(), 1);
    EXPECT_TRUE(w->panes().process_visible && !w->panes().records_visible);
    dialogs.clear();
    w->select_mode(2);
    EXPECT_EQ(dialogs.texts(), QStringList{"过程参数不能修改，可删除后重新录入"});
    EXPECT_TRUE(w->Option1(0)->isChecked());
    w->select_mode(3);
    EXPECT_FALSE(w->Commdel()->isHidden());
    EXPECT_EQ(w->ListView2()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    w->select_mode(0);
    EXPECT_TRUE(w->Commdel()->isHidden());
    EXPECT_FALSE(w->ListView2()->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());

    // Buttons without an action leave the panels as they were.
    const QString page = shell.sub_page;
    w->Toolbar1_ButtonClick(3);
    w->Toolbar1_ButtonClick(5);
    EXPECT_EQ(shell.sub_page, page);
    EXPECT_TRUE(shell.command_path.isEmpty());

    // The report on an empty list says so and runs no right check.
    w->Toolbar1_ButtonClick(1);
    w->records()->clear();
    dialogs.clear();
    w->Toolbar1_ButtonClick(4);
    EXPECT_EQ(dialogs.texts(), QStringList{"没有数据"});
    EXPECT_TRUE(shell.command_path.isEmpty());
}

}  // namespace
