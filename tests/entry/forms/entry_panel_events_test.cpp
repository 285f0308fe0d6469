#include "entry/forms/entry_panel_events.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/forms/qt_dialogs.h"
#include "support/focus.h"
#include "support/gui_app.h"
#include "support/program_folder.h"
#include "support/wait.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <memory>

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

constexpr int kRed = 255, kLightRed = 8421631, kLightBlue = 16744576, kBlue = 16711680;

// A small entry panel like the main window's: captions Label1, cells Text1,
// the overlay Combo1 and the save button Cmd_input.
struct TestPanel {
    TestPanel(ShellState& shell, const QStringList& fields)
    {
        window.setObjectName(QStringLiteral("entry_panel"));
        auto* grid = new QGridLayout(&window);
        for (int i = 0; i < fields.size(); ++i) {
            auto* caption = new QLabel(QStringLiteral("(%1)").arg(i + 1) + fields.at(i), &window);
            caption->setObjectName(QStringLiteral("Label1"));
            auto* cell = new QLineEdit(&window);
            cell->setObjectName(QStringLiteral("Text1"));
            cell->setMinimumWidth(160);
            grid->addWidget(caption, i, 0);
            grid->addWidget(cell, i, 1);
            captions << caption;
            cells << cell;
        }
        save = new QPushButton(QStringLiteral("保存"), &window);
        save->setObjectName(QStringLiteral("Cmd_input"));
        grid->addWidget(save, int(fields.size()), 1);
        overlay = new QComboBox(&window);
        overlay->setObjectName(QStringLiteral("Combo1"));
        shell.entry_cell_count = int(fields.size());
        events = std::make_unique<EntryPanelEvents>(shell, cells, captions, overlay);
        events->set_save_button(save);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, waits::kBoundMs));
    }

    // Characters typed one by one, as the keyboard delivers them.
    void type(int index, const QString& text)
    {
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(cells[index], &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(cells[index], &release);
        }
    }
    // A text committed by an input method.
    void commit(int index, const QString& text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(cells[index], &e);
    }
    void focus(int index)
    {
        cells[index]->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    QWidget window;
    QList<QLineEdit*> cells;
    QList<QLabel*> captions;
    QComboBox* overlay = nullptr;
    QPushButton* save = nullptr;
    std::unique_ptr<EntryPanelEvents> events;
};

class EntryPanel : public ::testing::Test {
protected:
    void SetUp() override { ensure_gui_app(); }
    ShellState shell;
    dialogs::Recorder rec;
};

class RecordPanel : public EntryPanel {
protected:
    void SetUp() override
    {
        EntryPanel::SetUp();
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, 下偏差, 图号, 系列)
              VALUES (1, '外径', '', '10', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1'),
                     (2, '外观', '▲', '0', '0', '0', '0', '0', 'A1', 'S1'),
                     (3, '长度', '', '10', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1'),
                     (4, '内径', '', '10', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1'),
                     (5, '孔距', '', '10', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1');
        )"));
        shell.window_name = QStringLiteral("数据记录");
        shell.current_series = QStringLiteral("S1");
        shell.drawing_caption_shown = QStringLiteral("图号");
        shell.drawing_number = QStringLiteral("A1");
        shell.column_counts = {2, 5, 1};
        panel = std::make_unique<TestPanel>(
            shell, QStringList{QStringLiteral("炉号"), QStringLiteral("班次"), QStringLiteral("外径10(+0.1,-0.1)"),
                               QStringLiteral("▲外观0(0,0)"), QStringLiteral("长度10(+0.1,-0.1)"),
                               QStringLiteral("内径10(+0.1,-0.1)"), QStringLiteral("孔距10(+0.1,-0.1)"),
                               QStringLiteral("检验员")});
    }
    ProgramFolder home;
    std::unique_ptr<TestPanel> panel;
};

TEST_F(RecordPanel, TypedKeysAreFilteredByCellKind)
{
    struct Case {
        int cell;
        const char* typed;
        const char* result;
    } cases[] = {
        {2, "a1/.5 x", "1.5"},      // letters, blanks and a later "/" never reach the cell
        {4, "/", "/"},              // the placeholder as first character
        {5, "+1.5-", "+1.5-"},      // signs and points reach the cell; the live check judges them
        {3, "a/-好", "a/-好"},      // a text item takes everything
        {0, "A-01/甲", "A-01/甲"},  // header and footer cells too
        {7, "张三/", "张三/"},
    };
    for (const auto& c : cases) {
        panel->cells[c.cell]->clear();
        panel->focus(c.cell);
        panel->type(c.cell, QString::fromUtf8(c.typed));
        EXPECT_EQ(panel->cells[c.cell]->text(), QString::fromUtf8(c.result)) << c.typed;
        EXPECT_EQ(shell.focused_cell, c.cell);
    }
    // Full-width digits from an input method are the digits in a measured-value cell.
    panel->cells[6]->clear();
    panel->commit(6, QStringLiteral("１２"));
    EXPECT_EQ(panel->cells[6]->text(), QStringLiteral("12"));
    panel->commit(3, QStringLiteral("划伤"));
    EXPECT_EQ(panel->cells[3]->text(), QStringLiteral("a/-好划伤"));

    // Backspace always works; "/" after the first character is cut by the live check.
    panel->focus(2);
    QTest::keyClick(panel->cells[2], Qt::Key_Backspace);
    EXPECT_EQ(panel->cells[2]->text(), QStringLiteral("1."));
    panel->cells[2]->setText(QStringLiteral("10"));
    panel->cells[4]->setText(QStringLiteral("/"));
    panel->focus(4);
    rec.clear();
    panel->type(4, QStringLiteral("5"));
    EXPECT_EQ(panel->cells[4]->text(), QStringLiteral("/"));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("(5)长度10(+0.1,-0.1)已录入占位符/，不能再录入其它数据")});
}

TEST_F(RecordPanel, ItemCellsEmptyTheClipboardAndRefusePasting)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("12.5"));
    panel->focus(0);
    EXPECT_EQ(clipboard->text(), QStringLiteral("12.5"));
    panel->focus(7);
    EXPECT_EQ(clipboard->text(), QStringLiteral("12.5"));
    panel->focus(3);  // a text item is an item cell too
    EXPECT_EQ(clipboard->text(), QString());

    panel->focus(2);
    clipboard->setText(QStringLiteral("12.5"));
    QTest::keyClick(panel->cells[2], Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(panel->cells[2]->text(), QString());
    panel->focus(0);
    QTest::keyClick(panel->cells[0], Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(panel->cells[0]->text(), QStringLiteral("12.5"));
}

TEST_F(RecordPanel, LeavingAnItemCellColoursItByClass)
{
    struct Case {
        int cell;
        const char* value;
        int colour;
        const char* caption;  // of the notice; nullptr for none
    } cases[] = {
        {2, "10.02", entry::kWhite, nullptr}, {4, "10.07", kLightRed, "超上内控提示"},
        {5, "10.12", kRed, "超上偏差提示"},   {6, "9.93", kLightBlue, "超下内控提示"},
        {2, "9.85", kBlue, "超下偏差提示"},   {3, "划伤", kRed, "提示"},
        {2, "/", entry::kWhite, nullptr},
    };
    for (const auto& c : cases) {
        panel->focus(c.cell);
        panel->cells[c.cell]->clear();
        panel->type(c.cell, QString::fromUtf8(c.value));
        rec.clear();
        QTest::keyClick(panel->cells[c.cell], Qt::Key_Return);  // Enter moves on, the leave check runs
        EXPECT_TRUE(focus::on(panel->cells[c.cell + 1])) << c.value;
        EXPECT_EQ(panel->events->background(c.cell), c.colour) << c.value;
        if (c.caption) {
            ASSERT_EQ(rec.calls.size(), 1u) << c.value;
            EXPECT_EQ(rec.calls[0].caption, QString::fromUtf8(c.caption));
        } else {
            EXPECT_TRUE(rec.calls.empty()) << c.value;
        }
    }
    // A reading cut by the check keeps the focus in its cell.
    panel->focus(4);
    panel->cells[4]->setText(QStringLiteral("12."));
    rec.clear();
    panel->focus(5);
    EXPECT_EQ(panel->cells[4]->text(), QStringLiteral("12"));
    EXPECT_TRUE(focus::on(panel->cells[4]));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("序号(5)中只能录入数字!")});
}

TEST_F(RecordPanel, EnterMovesToTheNextVisibleCellOrTheSaveButton)
{
    panel->focus(0);
    QTest::keyClick(panel->cells[0], Qt::Key_Return);
    EXPECT_TRUE(focus::on(panel->cells[1]));
    EXPECT_EQ(panel->cells[1]->text(), QString());  // Enter puts no character into the cell
    panel->cells[2]->hide();
    QTest::keyClick(panel->cells[1], Qt::Key_Enter);
    EXPECT_TRUE(focus::on(panel->save));  // a hidden next cell: the save button, although cell 4 is visible
    panel->focus(7);
    QTest::keyClick(panel->cells[7], Qt::Key_Return);
    EXPECT_TRUE(focus::on(panel->save));
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(RecordPanel, CellsArePaintedInTheirClassColours)
{
    const db::RowSet items = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kInspectionItems,
                                                      QStringLiteral("A1"), accessfield::ReadContext());
    const db::RowSet colours = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kColourSettings,
                                                        QString(), accessfield::ReadContext());
    const QStringList values = {"B-2024", "早班", "10.12", "划伤", "10.07", "9.93", "9.85", "张三"};
    for (int i = 0; i < values.size(); ++i) panel->cells[i]->setText(values[i]);
    for (int column = 4; column <= 8; ++column) panel->events->check_input_value(column, items, colours, db::RowSet());
    EXPECT_EQ(panel->events->background(2), kRed);
    EXPECT_EQ(panel->events->background(3), kRed);
    EXPECT_EQ(panel->events->background(4), kLightRed);
    EXPECT_EQ(panel->events->background(5), kLightBlue);
    EXPECT_EQ(panel->events->background(6), kBlue);
    EXPECT_EQ(panel->events->background(0), entry::kWhite);
    panel->window.resize(360, panel->window.sizeHint().height());
    QApplication::processEvents();
    const QImage shot = panel->window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The cells are painted in their class colours.
    auto inside = [&](int i) {
        const QRect r = panel->cells[i]->geometry();
        return shot.pixelColor(r.left() + r.width() - 8, r.center().y()).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(inside(2), QColor(255, 0, 0).rgb() & 0xFFFFFF);
    EXPECT_EQ(inside(6), QColor(0, 0, 255).rgb() & 0xFFFFFF);
    EXPECT_EQ(inside(0), QColor(255, 255, 255).rgb() & 0xFFFFFF);
}

// Shows each notice as a real message box, as the program does; `during` runs
// once the box is the active window (what the user does meanwhile), then the
// box closes.
class NoticeBoxes : public dialogs::Recorder {
public:
    std::function<void(QMessageBox&)> during;

    void notice(const QString& text, int style, int timeout_ms, const QString& caption) override
    {
        Recorder::notice(text, style, timeout_ms, caption);
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [this, &box, &poll] {
            if (QApplication::activeWindow() != &box) return;
            poll.stop();
            if (during) during(box);
            box.accept();
        });
        poll.start(10);
        QTimer::singleShot(waits::kBoundMs, &box, &QMessageBox::accept);  // a box that never became active
        box.exec();
        QTimer::singleShot(0, [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QStringLiteral("entry_panel") && top->isVisible()) top->activateWindow();
        });
    }
};

TEST_F(RecordPanel, NoticeWindowsDoNotCountAsLeavingOrEnteringACell)
{
    NoticeBoxes shown;
    QClipboard* clipboard = QGuiApplication::clipboard();
    panel->focus(2);
    panel->type(2, QStringLiteral("10.12"));
    clipboard->setText(QStringLiteral("x"));
    QTest::keyClick(panel->cells[2], Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel->window, waits::kBoundMs));
    EXPECT_EQ(shown.calls.size(), 1u);
    EXPECT_TRUE(focus::on(panel->cells[3]));
    EXPECT_EQ(clipboard->text(), QString());  // cell 3 was entered
    EXPECT_EQ(panel->events->background(2), kRed);

    // A cut in the live check while typing: one notice, the focus stays.
    shown.clear();
    panel->focus(4);
    panel->type(4, QStringLiteral("-"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel->window, waits::kBoundMs));
    EXPECT_EQ(panel->cells[4]->text(), QString());
    EXPECT_EQ(shown.texts(), QStringList{QStringLiteral("(5)长度10(+0.1,-0.1)中不能录入负数!")});
    EXPECT_TRUE(focus::on(panel->cells[4]));
}

// While a notice is up the panel's window is not the active one; a click into
// another cell or onto 保存 then moves the focus there without the cell's own
// leave, once the window is active again. What the cell holds is judged all the
// same, as a cell left by the user is, before the other cell or the save runs.
TEST_F(RecordPanel, AReadingLeftWhileTheWindowWasNotActiveIsJudged)
{
    struct Case {
        const char* name;
        int cell;
        const char* value;
        int colour;
        std::function<QWidget*(TestPanel&)> clicked;
    };
    const Case cases[] = {
        {"another cell", 4, "10.12", kRed, [](TestPanel& p) -> QWidget* { return p.cells[5]; }},
        {"保存", 2, "9.85", kBlue, [](TestPanel& p) -> QWidget* { return p.save; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->focus(c.cell);
        panel->type(c.cell, QString::fromUtf8(c.value));
        QWidget notice;
        notice.show();
        ASSERT_TRUE(focus::activate(&notice));
        rec.clear();
        QWidget* target = c.clicked(*panel);
        target->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(focus::on(target));
        EXPECT_EQ(panel->events->background(c.cell), c.colour);
        EXPECT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
    }
}

TEST_F(EntryPanel, LeaveChecksPutTheFocusBackAndTheNextCellIsNotChecked)
{
    shell.window_name = QStringLiteral("系统基础数据");
    TestPanel panel(shell,
                    {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"), QStringLiteral("备注")});
    panel.cells[1]->setText(QStringLiteral("系列"));
    panel.focus(2);
    panel.type(2, QStringLiteral("MAIL_DATA"));
    rec.clear();
    panel.focus(3);
    EXPECT_EQ(panel.cells[2]->text(), QString());
    EXPECT_TRUE(focus::on(panel.cells[2]));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("系统保留名称，不能设置")});
    panel.type(2, QStringLiteral("S9"));
    EXPECT_EQ(panel.cells[2]->text(), QStringLiteral("S9"));
}

TEST_F(EntryPanel, APasteFarOverTheLimitIsCutOnce)
{
    shell.window_name = QStringLiteral("系统基础数据");
    TestPanel panel(shell,
                    {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"), QStringLiteral("备注")});
    QGuiApplication::clipboard()->setText(QString(300, QLatin1Char('y')));
    panel.focus(2);
    QTest::keyClick(panel.cells[2], Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(panel.cells[2]->text(), QString(50, QLatin1Char('y')));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("此处最多只能录入50个字符"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 1500);
    EXPECT_TRUE(focus::on(panel.cells[2]));
    EXPECT_EQ(panel.cells[2]->cursorPosition(), 50);
}

TEST_F(EntryPanel, ItemSettingsSwapCharacters)
{
    shell.window_name = QStringLiteral("项目设置");
    shell.sub_page = QStringLiteral("档案目录");
    shell.drawing_number_caption = QStringLiteral("图号");
    TestPanel archive(shell,
                      {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"), QStringLiteral("图号")});
    archive.focus(3);
    archive.type(3, QStringLiteral("A-1.2"));
    EXPECT_EQ(archive.cells[3]->text(), QStringLiteral("A－1．2"));
    archive.focus(2);
    archive.type(2, QStringLiteral("A-1.2"));
    EXPECT_EQ(archive.cells[2]->text(), QStringLiteral("A-1.2"));

    shell.sub_page = QStringLiteral("检验项目");
    TestPanel items(
        shell, {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("前缀"), QStringLiteral("基准值")});
    items.focus(2);
    items.commit(2, QStringLiteral("（甲）"));
    EXPECT_EQ(items.cells[2]->text(), QStringLiteral("(甲)"));
    items.focus(3);
    items.type(3, QStringLiteral("-1.5"));
    EXPECT_EQ(items.cells[3]->text(), QStringLiteral("1.5"));
}

TEST_F(EntryPanel, UsageLogKeysDisableTheSaveButton)
{
    shell.window_name = QStringLiteral("使用日志");
    TestPanel panel(shell, {QStringLiteral("序号"), QStringLiteral("用户名")});
    panel.focus(1);
    panel.type(1, QStringLiteral("a"));
    EXPECT_FALSE(panel.save->isEnabled());
    shell.window_name = QStringLiteral("顾客名称");
    panel.type(1, QStringLiteral("b"));
    EXPECT_TRUE(panel.save->isEnabled());
}

TEST_F(EntryPanel, CellStateIsReadBackAsTheRulesSetIt)
{
    TestPanel panel(shell, {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("录入")});
    entry::Panel& cells = panel.events->panel();
    cells.set_background(1, kLightBlue);
    cells.set_locked(2, true);
    EXPECT_EQ(cells.background(1), kLightBlue);
    EXPECT_EQ(cells.background(3), entry::kWhite) << "no such cell";
    EXPECT_TRUE(cells.is_locked(2));
    EXPECT_FALSE(cells.is_locked(1));
    cells.set_locked(2, false);
    EXPECT_FALSE(cells.is_locked(2));

    EXPECT_TRUE(cells.is_shown_and_enabled(0));
    panel.cells[1]->hide();
    panel.cells[2]->setEnabled(false);
    EXPECT_FALSE(cells.is_shown_and_enabled(1));
    EXPECT_FALSE(cells.is_shown_and_enabled(2));
    EXPECT_FALSE(cells.is_shown_and_enabled(3));
    panel.window.hide();
    EXPECT_TRUE(cells.is_shown_and_enabled(0)) << "a window off screen keeps its cells shown";
}

TEST_F(EntryPanel, ChoiceOverlayOfTheTableStructure)
{
    shell.window_name = QStringLiteral("表结构设置");
    shell.sub_page = QStringLiteral("档案表头");
    TestPanel panel(shell, {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"),
                            QStringLiteral("数据长"), QStringLiteral("显示"), QStringLiteral("备注")});
    QComboBox* overlay = panel.overlay;
    panel.cells[3]->setText(QStringLiteral("255"));
    panel.cells[4]->setText(QStringLiteral("隐藏"));

    panel.focus(3);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(panel.events->overlay_cell(), 3);
    EXPECT_EQ(overlay->count(), 3);
    EXPECT_EQ(overlay->itemText(2), QStringLiteral("很长(2000字符内)"));
    EXPECT_EQ(overlay->currentText(), QStringLiteral("长(255字符内)"));
    EXPECT_EQ(panel.cells[3]->text(), QStringLiteral("255"));  // passing through keeps the value
    const QRect cell = panel.cells[3]->geometry();
    EXPECT_EQ(overlay->x(), cell.x() - 1);
    EXPECT_EQ(overlay->y(), cell.y() - 1);
    EXPECT_EQ(overlay->width(), cell.width() + 1);

    overlay->setFocus(Qt::MouseFocusReason);  // the user goes to the overlay and picks the next entry
    QTest::keyClick(overlay, Qt::Key_Down);
    EXPECT_EQ(panel.cells[3]->text(), QStringLiteral("2000"));
    EXPECT_TRUE(overlay->isVisible());
    panel.focus(3);
    EXPECT_EQ(panel.cells[3]->text(), QStringLiteral("2000"));

    panel.focus(4);
    EXPECT_EQ(panel.events->overlay_cell(), 4);
    EXPECT_EQ(overlay->count(), 2);
    EXPECT_EQ(overlay->currentText(), QStringLiteral("隐藏"));
    EXPECT_EQ(panel.cells[4]->text(), QStringLiteral("隐藏"));

    panel.focus(2);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(panel.events->overlay_cell(), 4);

    panel.cells[3]->setText(QStringLiteral("100"));  // no entry matches: the first one is written
    panel.focus(3);
    EXPECT_EQ(panel.cells[3]->text(), QStringLiteral("50"));
    EXPECT_EQ(overlay->currentText(), QStringLiteral("短(50字符内)"));

    shell.sub_page = QStringLiteral("检验表头");
    panel.focus(4);  // cell 4 takes no overlay here and leaves overlay_cell alone
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(panel.events->overlay_cell(), 3);
    panel.captions[3]->setText(QStringLiteral("(4)长度"));
    panel.focus(5);
    panel.focus(3);  // another layout: no overlay
    EXPECT_FALSE(overlay->isVisible());

    // Half-width brackets never reach a cell of this window.
    panel.focus(5);
    panel.type(5, QStringLiteral("(a)"));
    EXPECT_EQ(panel.cells[5]->text(), QStringLiteral("a"));
    EXPECT_TRUE(rec.calls.empty());
}

}  // namespace

namespace {

// A click on 保存 or on a mode option straight from a reading that draws a
// judgement notice: the press moves the focus and the cell's leave brings the
// notice up; the release falls into the notice's time, where the panel's
// window takes no mouse. The click runs once the notice has closed, and once
// only, however the mouse was let go.
TEST_F(RecordPanel, AClickThatLeavesACellRunsOnceTheNoticeHasClosed)
{
    auto* option = new QRadioButton(QStringLiteral("修改"), &panel->window);
    option->setObjectName(QStringLiteral("Option1"));
    option->setAutoExclusive(false);  // alone here: unchecked again for each case
    panel->window.layout()->addWidget(option);
    int saves = 0, picks = 0;
    QObject::connect(panel->save, &QPushButton::clicked, [&saves] { ++saves; });
    QObject::connect(option, &QRadioButton::clicked, [&picks] { ++picks; });

    struct Case {
        const char* name;
        const char* value;
        const char* caption;  // of the judgement notice; nullptr for none
        bool release_during_notice;
        bool on_option;
    };
    const Case cases[] = {
        {"保存 let go while the notice is up", "10.12", "超上偏差提示", true, false},
        {"保存 held through the notice", "10.12", "超上偏差提示", false, false},
        {"保存 without a notice", "10.02", nullptr, false, false},
        {"mode option let go while the notice is up", "9.85", "超下偏差提示", true, true},
        {"mode option without a notice", "10.02", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeBoxes boxes;
        saves = picks = 0;
        option->setChecked(false);
        panel->focus(2);
        ASSERT_TRUE(focus::on(panel->cells[2]));
        panel->cells[2]->clear();
        panel->type(2, QString::fromUtf8(c.value));
        boxes.clear();
        QAbstractButton* target = c.on_option ? static_cast<QAbstractButton*>(option) : panel->save;
        // Over the option's own circle: a radio button takes clicks on its circle and caption only.
        const QPoint at = c.on_option ? QPoint(6, target->height() / 2) : target->rect().center();
        boxes.during = [&](QMessageBox&) {
            // The release reaches the panel's window through the window system, which the notice blocks.
            if (c.release_during_notice)
                QTest::mouseRelease(panel->window.windowHandle(), Qt::LeftButton, {},
                                    target->mapTo(&panel->window, at));
        };
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        if (!c.release_during_notice) QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel->window, waits::kBoundMs));
        QApplication::processEvents();
        if (c.caption) {
            ASSERT_EQ(boxes.calls.size(), 1u) << boxes.texts().join('|').toStdString();
            EXPECT_EQ(boxes.calls[0].caption, QString::fromUtf8(c.caption));
        } else {
            EXPECT_TRUE(boxes.calls.empty()) << boxes.texts().join('|').toStdString();
        }
        EXPECT_EQ(saves, c.on_option ? 0 : 1);
        EXPECT_EQ(picks, c.on_option ? 1 : 0);
        EXPECT_EQ(option->isChecked(), c.on_option);
        EXPECT_FALSE(target->isDown());
    }
}

// The program's own notices, each closed by `act` once it is up, inside its
// own loop; what they said is kept.
class QtNotices {
public:
    explicit QtNotices(std::function<void(QMessageBox&)> act) : act_(std::move(act))
    {
        dialogs::install(&qt_);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(dialogs::notice_window());
            if (!box || !box->isVisible() || box == last_) return;
            last_ = box;
            texts << box->text();
            act_(*box);
            box->accept();
        });
        poll_.start(10);
    }
    ~QtNotices() { dialogs::install(nullptr); }
    QStringList texts;

private:
    dialogs::QtProvider qt_;
    std::function<void(QMessageBox&)> act_;
    QTimer poll_;
    QPointer<QMessageBox> last_;
};

// 53 characters typed into a cell that takes 50: the 51st brings the notice,
// the two typed on while it is up reach the cell once it has closed and go as
// the 51st went, without telling again.
TEST_F(RecordPanel, KeysTypedOnPastTheLimitDuringItsNoticeAreCutWithoutTellingAgain)
{
    const QString full(50, QLatin1Char('a'));
    panel->focus(0);
    ASSERT_TRUE(focus::on(panel->cells[0]));
    panel->cells[0]->setText(full);
    bool typed_on = false;
    QtNotices notices([&typed_on](QMessageBox& box) {
        if (typed_on) return;
        typed_on = true;
        QTest::keyClick(&box, Qt::Key_B);
        QTest::keyClick(&box, Qt::Key_C);
    });
    QTest::keyClick(panel->cells[0], Qt::Key_Z);
    QApplication::processEvents();
    EXPECT_EQ(panel->cells[0]->text(), full);
    EXPECT_EQ(notices.texts, QStringList{QStringLiteral("此处最多只能录入50个字符")});

    // Once the notice is over, the next character past the limit is told again.
    QTest::keyClick(panel->cells[0], Qt::Key_D);
    QApplication::processEvents();
    EXPECT_EQ(panel->cells[0]->text(), full);
    EXPECT_EQ(notices.texts.size(), 2);
}

}  // namespace

namespace {

// The notice the program shows now, found as the user sees it: a window of its own.
QMessageBox* notice_shown()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("notice") && top->isVisible()) return qobject_cast<QMessageBox*>(top);
    return nullptr;
}

// Every notice noted and shown as the program shows it.
class ShownNotices : public dialogs::Recorder {
public:
    void notice(const QString& text, int style, int timeout_ms, const QString& caption) override
    {
        Recorder::notice(text, style, timeout_ms, caption);
        qt_.notice(text, style, timeout_ms, caption);
    }

private:
    dialogs::QtProvider qt_;
};

// A minus as the first character is refused with a notice. The keys typed on
// reach the window through the window system at once, before the notice has
// come to the front and taken the keyboard: they are held, whatever their
// width, and reach the cell once the notice has closed. A click on 保存
// meanwhile does nothing; a click on the notice's own button closes it.
TEST_F(RecordPanel, KeysTypedOnAfterARefusedMinusReachTheCellWhole)
{
    int saves = 0;
    QObject::connect(panel->save, &QPushButton::clicked, [&saves] { ++saves; });
    QWindow* window = panel->window.windowHandle();
    for (const QString& typed : {QStringLiteral("－０．０１"), QStringLiteral("－0.01"), QStringLiteral("-0.01")}) {
        SCOPED_TRACE(typed.toStdString());
        ShownNotices notices;
        saves = 0;
        panel->window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel->window, waits::kBoundMs));
        panel->focus(2);
        ASSERT_TRUE(focus::on(panel->cells[2]));
        panel->cells[2]->clear();
        bool notice_was_up = false, closed_by_its_button = false;
        QTimer::singleShot(0, [&] {
            QMessageBox* box = notice_shown();
            notice_was_up = box != nullptr;
            for (QChar ch : typed.mid(1)) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(ch), {});
            QTest::mouseClick(window, Qt::LeftButton, {},
                              panel->save->mapTo(&panel->window, panel->save->rect().center()));
            if (!box) return;
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
            closed_by_its_button = !box->isVisible();
        });
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, typed.left(1), {});
        QApplication::processEvents();  // the held keys are typed
        EXPECT_TRUE(notice_was_up);
        EXPECT_TRUE(closed_by_its_button);
        EXPECT_EQ(notices.texts(), QStringList{QStringLiteral("(3)外径10(+0.1,-0.1)中不能录入负数!")});
        EXPECT_EQ(panel->cells[2]->text(), QStringLiteral("0.01"));
        EXPECT_EQ(saves, 0);
        EXPECT_TRUE(focus::on(panel->cells[2]));
    }
}

// "10.12" + Tab brings the judgement notice of the cell left; a click into
// another item cell and the value typed after it, while the notice is up: the
// value lands in the clicked cell once the notice has closed, not in the cell
// the Tab went to. Enter at the panel's window closes the notice.
TEST_F(RecordPanel, AValueTypedAfterAClickIntoAnotherCellDuringANoticeLandsThere)
{
    ShownNotices notices;
    QWindow* window = panel->window.windowHandle();
    panel->focus(2);
    ASSERT_TRUE(focus::on(panel->cells[2]));
    panel->type(2, QStringLiteral("10.12"));
    notices.clear();
    bool notice_was_up = false, closed_by_enter = false;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = notice_shown();
        notice_was_up = box != nullptr;
        QLineEdit* clicked = panel->cells[5];
        QTest::mouseClick(window, Qt::LeftButton, {}, clicked->mapTo(&panel->window, clicked->rect().center()));
        for (QChar ch : QStringLiteral("9.98"))
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(ch), {});
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Return, QString(QLatin1Char('\r')), {});
        closed_by_enter = box && !box->isVisible();
    });
    QTest::keyClick(panel->cells[2], Qt::Key_Tab);
    QApplication::processEvents();  // the held click and keys
    EXPECT_TRUE(notice_was_up);
    EXPECT_TRUE(closed_by_enter);
    ASSERT_EQ(notices.calls.size(), 1u) << notices.texts().join('|').toStdString();
    EXPECT_EQ(notices.calls[0].caption, QStringLiteral("超上偏差提示"));
    EXPECT_EQ(panel->events->background(2), kRed);
    EXPECT_EQ(panel->cells[3]->text(), QString());
    EXPECT_EQ(panel->cells[5]->text(), QStringLiteral("9.98"));
    EXPECT_TRUE(focus::on(panel->cells[5]));
}

}  // namespace
