// The record road as a user who works with the keyboard goes it, in the main
// window as the program puts it together: values typed while a notice is up,
// values that reach a cell by no check at all, full-width input, two child
// windows switched by Ctrl+Tab and by the focus chain, a drawing of 25 cells
// on a small screen, and Enter on 保存.
#include "entry/forms/entry_panel_events.h"
#include "inspection/colours.h"
#include "lists/forms/frm_system_base_set.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/forms/qt_dialogs.h"
#include "records/forms/frm_size_input.h"
#include "shell/window_catalogue.h"
#include "support/drawing_window_fixture.h"
#include "support/modal.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Cells of the shared drawing A1: 检验员, 班次, the items 直径 10 ±0.1 (inner
// ±0.05), 长度 20 ±0.2 (inner ±0.1) and the text item 外观, then 文件夹路径 and 审核.
constexpr int kDiameter = 2, kLength = 3, kLook = 4;

// Types text key by key, as a keyboard or an input method in full-width mode does.
void type_keys(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

class EntryKeyboard : public SharedDrawingTest {
protected:
    void arrange() override
    {
        // Today takes new records, and the series has a recipient of its 超差 mail.
        exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET 审核 = '';"));
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'zhang@example.com', 'S1', '');"));
    }

    Frm_size_input* open_records()
    {
        if (!open_drawing(*main, QStringLiteral("A1"))) return nullptr;
        settle();
        return main->window<Frm_size_input>();
    }
    QLineEdit* focus_cell(int i)
    {
        QLineEdit* c = main->Text1(i);
        if (!focus::activate(c)) return nullptr;
        c->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        return c;
    }
    int records_today() const
    {
        db::Connection c = fun_ml::connect(home.size_db());
        return int(c.query(QStringLiteral("SELECT count(*) FROM A1 WHERE 日期 = ?"), {fixture::today_text()})
                       .at(0, 0)
                       .toInt());
    }
    QString mail_text() const
    {
        db::Connection c = fun_ml::connect(home.size_db());
        const db::RowSet r = c.query(QStringLiteral("SELECT 内容 FROM mail_data WHERE 邮件类型 = '超差数据'"));
        return r.recordCount() == 1 ? r.text(0, 0) : QStringLiteral("%1 mail rows").arg(r.recordCount());
    }
    int background(int i) const { return events->background(i); }
};

// Runs `act` on each notice of the Qt dialogs as it comes up, inside its own
// loop, with the notice's caption; the notice stays until act closes it.
class Notices {
public:
    explicit Notices(std::function<void(QMessageBox&)> act) : act_(std::move(act))
    {
        dialogs::install(&qt_);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(dialogs::notice_window());
            if (!box || !box->isVisible() || box == last_) return;
            last_ = box;
            captions << box->windowTitle();
            act_(*box);
        });
        poll_.start(10);
    }
    ~Notices() { dialogs::install(nullptr); }
    QStringList captions;

private:
    dialogs::QtProvider qt_;
    std::function<void(QMessageBox&)> act_;
    QTimer poll_;
    QPointer<QMessageBox> last_;
};

// 20.2 typed into 直径 and Tab; while "超上偏差提示" is up, 20.5 and Tab are
// typed on, held, and typed into 长度 once it closes. The main window takes
// the keyboard back only after that, as a window manager gives it back: the
// held keys reach 长度 and move the focus on while no cell can tell.
TEST_F(EntryKeyboard, KeysTypedWhileANoticeIsUpAreJudgedAndTheRecordIsSavedWithTheirClass)
{
    Frm_size_input* w = open_records();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    QLineEdit* diameter = focus_cell(kDiameter);
    ASSERT_NE(diameter, nullptr);

    QWidget elsewhere;  // a window of another program, which has the keyboard meanwhile
    elsewhere.setFocusPolicy(Qt::NoFocus);
    bool held = false;
    Notices notices([&](QMessageBox& box) {
        if (held) return box.accept();
        held = true;
        type_keys(&box, QStringLiteral("20.5"));
        QTest::keyClick(&box, Qt::Key_Tab);
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        box.accept();
    });
    type_keys(diameter, QStringLiteral("10.2"));
    QTest::keyClick(diameter, Qt::Key_Tab);
    QApplication::processEvents();  // the held keys are typed
    EXPECT_EQ(main->Text1(kLength)->text(), QStringLiteral("20.5"));
    EXPECT_EQ(background(kDiameter), fixture::kAboveUpper);

    // The main window has the keyboard again: 长度 is judged as if it had been left.
    elsewhere.hide();
    main->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&notices] { return notices.captions.size() == 2; }, focus::kBoundMs));
    ASSERT_TRUE(focus::activate(main.get()));
    EXPECT_EQ(notices.captions, (QStringList{"超上偏差提示", "超上偏差提示"}));
    EXPECT_EQ(background(kLength), fixture::kAboveUpper);

    type_keys(main->Text1(kLook), QStringLiteral("良"));
    QTest::mouseClick(main->Cmd_input(), Qt::LeftButton);
    settle();
    ASSERT_EQ(records_today(), 4) << rec.texts().join('|').toStdString();
    const QString mail = mail_text();
    EXPECT_TRUE(mail.contains(QStringLiteral("实际值：10.2，超上偏差"))) << mail.toStdString();
    EXPECT_TRUE(mail.contains(QStringLiteral("实际值：20.5，超上偏差"))) << mail.toStdString();
    EXPECT_EQ(w->cell_colour(3, kLength + 2), fixture::kAboveUpper);
}

// Values written into the cells with no check at all (the loading flag set, a
// colour left by an earlier value): the save judges each from its text.
TEST_F(EntryKeyboard, TheSaveJudgesEveryValueFromItsTextWhateverColourItsCellShows)
{
    Frm_size_input* w = open_records();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    const auto put = [this](int i, const QString& text, int colour) {
        main->shell().loading_cells = true;
        main->Text1(i)->setText(text);
        main->shell().loading_cells = false;
        events->panel().set_background(i, colour);
    };
    put(kDiameter, QStringLiteral("10.5"), entry::kWhite);        // out of tolerance, yet white
    put(kLength, QStringLiteral("20.01"), fixture::kAboveUpper);  // inside, yet red
    put(kLook, QStringLiteral("良"), entry::kWhite);
    QTest::mouseClick(main->Cmd_input(), Qt::LeftButton);
    settle();
    ASSERT_EQ(records_today(), 4) << rec.texts().join('|').toStdString();
    EXPECT_EQ(mail_text(), QStringLiteral("要求值：") + main->Label1(kDiameter)->text() +
                               QStringLiteral("，实际值：10.5，超上偏差"));
    EXPECT_EQ(w->cell_colour(3, kDiameter + 2), fixture::kAboveUpper);
    EXPECT_EQ(w->cell_colour(3, kLength + 2), 0);

    // A value whose form its cell's leave refuses is not saved unjudged either.
    put(kDiameter, QStringLiteral("10.1-10.2-10.3"), entry::kWhite);
    put(kLength, QStringLiteral("20"), entry::kWhite);
    put(kLook, QStringLiteral("良"), entry::kWhite);
    rec.clear();
    main->Cmd_input()->setEnabled(true);  // not waiting out the rest after the last add
    QTest::mouseClick(main->Cmd_input(), Qt::LeftButton);
    settle();
    EXPECT_EQ(records_today(), 4);
    EXPECT_EQ(rec.texts(), QStringList{"10.1-10.2-10.3最多只能两个数据"});
}

// Full-width digits, point and signs typed into a measured value are those
// characters; anything else is refused with the cell's notice.
TEST_F(EntryKeyboard, FullWidthInputIsTakenAsItsAsciiFormAndOtherCharactersAreTold)
{
    ASSERT_NE(open_records(), nullptr) << rec.texts().join('|').toStdString();
    struct Case {
        const char* typed;
        const char* text;  // the cell's text once it is left
        int colour;
        bool told;  // a "中只能录入数字!" notice
    };
    const Case cases[] = {
        {"１０．０５", "10.05", entry::kWhite, false},
        {"1０.0５", "10.05", entry::kWhite, false},
        {"＋１０", "+10", entry::kWhite, false},
        {"９．９４－１０．０２", "9.94-10.02", fixture::kBelowInnerLower, false},
        {"10,02", "1002", fixture::kAboveUpper, true},
        {"1e1", "11", fixture::kAboveUpper, true},
        {"10。02", "1002", fixture::kAboveUpper, true},
    };
    for (const Case& c : cases) {
        QLineEdit* cell = focus_cell(kDiameter);
        ASSERT_NE(cell, nullptr);
        cell->clear();
        rec.clear();
        type_keys(cell, QString::fromUtf8(c.typed));
        QTest::keyClick(cell, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(cell->text(), QString::fromUtf8(c.text)) << c.typed;
        EXPECT_EQ(background(kDiameter), c.colour) << c.typed;
        EXPECT_EQ(rec.texts().join('|').contains(QStringLiteral("中只能录入数字!")), c.told)
            << c.typed << ": " << rec.texts().join('|').toStdString();
    }
    // The full-width minus meets the refusal the ASCII one does.
    QLineEdit* cell = focus_cell(kDiameter);
    cell->clear();
    rec.clear();
    type_keys(cell, QStringLiteral("－0.01"));
    EXPECT_EQ(cell->text(), QStringLiteral("0.01"));
    EXPECT_TRUE(rec.texts().join('|').contains(QStringLiteral("中不能录入负数!")))
        << rec.texts().join('|').toStdString();
    // An input method commits a whole full-width number at once.
    cell->clear();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("７９．９９"));
    QCoreApplication::sendEvent(cell, &commit);
    EXPECT_EQ(cell->text(), QStringLiteral("79.99"));
}

// 系统基础数据 behind 数据记录: Ctrl+Tab, the focus chain and the toolbar bring
// a window to the front, and the panel, the status bar and the save follow it.
TEST_F(EntryKeyboard, TheSaveGoesToTheWindowOnScreenHoweverItCameToTheFront)
{
    ASSERT_NE(open<Frm_system_base_set>("system_set_0"), nullptr) << rec.texts().join('|').toStdString();
    ASSERT_NE(open_records(), nullptr) << rec.texts().join('|').toStdString();
    QMdiArea* area = main->mdi_area();
    const auto front = [area] {
        QMdiSubWindow* sub = area->currentSubWindow();
        return sub ? QString::fromLatin1(sub->widget()->metaObject()->className()) : QString();
    };
    const auto ctrl_tab = [this, area] {
        ASSERT_TRUE(focus::ctrl_tab(area));
        settle();
    };
    const int rows = count(QStringLiteral("SELECT count(*) FROM 基础资料"));

    ctrl_tab();
    ASSERT_EQ(front(), QStringLiteral("Frm_system_base_set"));
    EXPECT_EQ(main->shell().window_name, QStringLiteral("系统基础数据"));
    EXPECT_EQ(main->panel_text(2), QStringLiteral("窗口：系统基础数据"));
    EXPECT_EQ(main->Label1(2)->text(), QStringLiteral("(3)名称"));
    main->Text1(0)->setText(QStringLiteral("9"));
    main->Text1(1)->setText(main->window<Frm_system_base_set>()->Combo1()->currentText());
    main->Text1(2)->setText(QStringLiteral("串窗测试"));
    QTest::mouseClick(main->Cmd_input(), Qt::LeftButton);
    settle();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 基础资料")), rows + 1) << rec.texts().join('|').toStdString();
    EXPECT_EQ(records_today(), 3);

    ctrl_tab();
    ASSERT_EQ(front(), QStringLiteral("Frm_size_input"));
    EXPECT_EQ(main->panel_text(2), QStringLiteral("窗口：数据记录"));
    EXPECT_EQ(main->Label1(kDiameter)->text(), QStringLiteral("(1)Φ10(+0.1,-0.1)"));

    // Tab from 保存 and Shift+Tab from the first cell stay in the window on screen.
    ASSERT_TRUE(focus::activate(main->Cmd_input()));
    main->Cmd_input()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(main->Cmd_input(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(front(), QStringLiteral("Frm_size_input"));
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now && (main->Picture1()->isAncestorOf(now) || area->currentSubWindow()->isAncestorOf(now)))
        << (now ? now->objectName().toStdString() : "nothing");
    QLineEdit* first = focus_cell(0);
    ASSERT_NE(first, nullptr);
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(front(), QStringLiteral("Frm_size_input"));
    EXPECT_EQ(main->shell().window_name, QStringLiteral("数据记录"));

    // The window behind brought to the front by the focus reaching it.
    QWidget* behind = main->window(QStringLiteral("Frm_system_base_set"));
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(behind->parentWidget()));
    settle();
    EXPECT_EQ(main->shell().window_name, QStringLiteral("系统基础数据"));
    // The workbench and back.
    main->Toolbar1_ButtonClick(1);
    settle();
    EXPECT_EQ(main->panel_text(2), QStringLiteral("窗口：工作台"));
    area->setActiveSubWindow(
        qobject_cast<QMdiSubWindow*>(main->window(QStringLiteral("Frm_size_input"))->parentWidget()));
    settle();
    EXPECT_EQ(main->panel_text(2), QStringLiteral("窗口：数据记录"));
    main->Text1(kDiameter)->setText(QStringLiteral("10"));
    main->Text1(kLength)->setText(QStringLiteral("20"));
    main->Text1(kLook)->setText(QStringLiteral("良"));
    QTest::mouseClick(main->Cmd_input(), Qt::LeftButton);
    settle();
    EXPECT_EQ(records_today(), 4) << rec.texts().join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 基础资料")), rows + 1);
}

// What the shell shows at one moment: the child window in front, the window
// the shell speaks for, panel 2 and the main window's title.
struct ShellView {
    QString front;        // the class of the child window in front
    QString front_title;  // its caption
    QString speaking;     // the class of the window the shell speaks for
    QString panel2;
    QString title;
};

ShellView view_of(const MDImain& main)
{
    ShellView v;
    if (QMdiSubWindow* sub = main.mdi_area()->currentSubWindow()) {
        v.front = QString::fromLatin1(sub->widget()->metaObject()->className());
        v.front_title = sub->widget()->windowTitle();
    }
    if (const window_rules::WindowRules* rules = window_catalogue::rules_of(main.shell().window_name))
        v.speaking = rules->class_name;
    v.panel2 = main.panel_text(2);
    v.title = main.windowTitle();
    return v;
}

// The shell speaks for the window in front, and the panels and the title name it.
testing::AssertionResult whole(const ShellView& v)
{
    if (!v.front.isEmpty() && v.front == v.speaking && v.panel2 == QStringLiteral("窗口：") + v.front_title &&
        v.title.contains(QStringLiteral("[%1]").arg(v.front_title)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "in front " << v.front.toStdString() << " (" << v.front_title.toStdString()
                                       << "), the shell speaks for " << v.speaking.toStdString() << ", panel 2 \""
                                       << v.panel2.toStdString() << "\", title \"" << v.title.toStdString() << "\"";
}

// Notes what the shell shows as each notice comes up.
class ViewAtNotice : public dialogs::Recorder {
public:
    explicit ViewAtNotice(const MDImain& main) : main_(main) {}
    void notice(const QString& text, int style, int timeout_ms, const QString& caption) override
    {
        Recorder::notice(text, style, timeout_ms, caption);
        views.push_back(view_of(main_));
    }
    std::vector<ShellView> views;

private:
    const MDImain& main_;
};

// Ctrl+Tab from the cell of a value out of tolerance: the value is judged,
// and its notice shown, while its window is still the one in front, once;
// then the switch goes through, and the value keeps its colour for the return.
TEST_F(EntryKeyboard, CtrlTabFromAnUnjudgedValueJudgesItBeforeTheSwitch)
{
    ASSERT_NE(open<Frm_system_base_set>("system_set_0"), nullptr) << rec.texts().join('|').toStdString();
    ASSERT_NE(open_records(), nullptr) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(whole(view_of(*main)));
    QLineEdit* diameter = focus_cell(kDiameter);
    ASSERT_NE(diameter, nullptr);
    type_keys(diameter, QStringLiteral("10.5"));

    ViewAtNotice seen(*main);
    const auto ctrl_tab = [this] {
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QWidget* now = QApplication::focusWidget();
        QTest::keyRelease(now ? now : main.get(), Qt::Key_Tab, Qt::ControlModifier);
        settle();
    };
    ctrl_tab();
    ASSERT_EQ(seen.texts().size(), 1u) << seen.texts().join('|').toStdString();
    EXPECT_EQ(seen.calls.front().caption, QStringLiteral("超上偏差提示"));
    EXPECT_TRUE(whole(seen.views.front()));
    EXPECT_EQ(seen.views.front().front, QStringLiteral("Frm_size_input"));

    const ShellView after = view_of(*main);
    EXPECT_TRUE(whole(after));
    EXPECT_EQ(after.front, QStringLiteral("Frm_system_base_set"));
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now && (main->Picture1()->isAncestorOf(now) || main->mdi_area()->currentSubWindow()->isAncestorOf(now)))
        << (now ? now->objectName().toStdString() : "nothing");

    // Back again: the value in its cell with its colour, the keyboard in it, judged no second time.
    ctrl_tab();
    EXPECT_TRUE(whole(view_of(*main)));
    ASSERT_EQ(view_of(*main).front, QStringLiteral("Frm_size_input"));
    EXPECT_EQ(main->Text1(kDiameter)->text(), QStringLiteral("10.5"));
    EXPECT_EQ(background(kDiameter), fixture::kAboveUpper);
    EXPECT_TRUE(focus::on(main->Text1(kDiameter)));
    EXPECT_EQ(seen.texts().size(), 1u) << seen.texts().join('|').toStdString();
}

// Ctrl+Tab from a cell whose leave refuses its value and takes the keyboard
// back: the window stays in front with the keyboard in that cell.
TEST_F(EntryKeyboard, CtrlTabFromAValueItsLeaveRefusesKeepsTheWindowAndTheCell)
{
    ASSERT_NE(open_records(), nullptr) << rec.texts().join('|').toStdString();
    ASSERT_NE(open<Frm_system_base_set>("system_set_0"), nullptr) << rec.texts().join('|').toStdString();
    QLineEdit* name = focus_cell(2);
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(main->Label1(2)->text(), QStringLiteral("(3)名称"));
    type_keys(name, QStringLiteral("新增序列"));

    ViewAtNotice seen(*main);
    QTest::keyPress(name, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_Tab,
                      Qt::ControlModifier);
    settle();
    ASSERT_EQ(seen.texts(), QStringList{"系统保留名称，不能设置"});
    EXPECT_TRUE(whole(seen.views.front()));
    const ShellView after = view_of(*main);
    EXPECT_TRUE(whole(after));
    EXPECT_EQ(after.front, QStringLiteral("Frm_system_base_set"));
    EXPECT_EQ(main->Text1(2), name);
    EXPECT_EQ(name->text(), QString());
    EXPECT_TRUE(focus::on(name));
}

// A drawing of 25 cells at 800×600: each cell the focus reaches, and 保存, is in sight.
class SmallScreen : public EntryKeyboard {
protected:
    void arrange() override
    {
        fixture::Drawing d = fixture::shared_drawing();
        d.number = QStringLiteral("Z25");
        d.pieces = 21;
        d.items.clear();
        for (int i = 1; i <= 21; ++i)
            d.items.push_back({QStringLiteral("尺寸%1").arg(i), QString(), QStringLiteral("10"), QStringLiteral("0.1"),
                               QStringLiteral("0.05"), QStringLiteral("-0.05"), QStringLiteral("-0.1")});
        // The series' header and footer fields are those A1 added already.
        fixture::Drawing bare = d;
        bare.header.clear();
        bare.footer.clear();
        fixture::add_drawing(home, bare);
        exec_sql(home.size_db(), QStringLiteral("DROP TABLE Z25;"));
        fixture::create_table(home.size_db(), d.number, fixture::record_columns(d));
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO S1 VALUES (4, 'S1', '大件', 'Z25', '', '', '', '王审');"));
    }
};

TEST_F(SmallScreen, ThePanelKeepsTheFocusedCellInSight)
{
    main->resize(800, 600);
    settle();
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("Z25")));
    settle();
    ASSERT_EQ(main->shell().entry_cell_count, 25) << rec.texts().join('|').toStdString();
    QWidget* area = main->Picture2();
    const auto in_sight = [area](QWidget* w) {
        return area->rect().contains(QRect(w->mapTo(area, QPoint(0, 0)), w->size()));
    };
    QLineEdit* cell = focus_cell(0);
    ASSERT_NE(cell, nullptr);
    // Enter walks the cells down to 保存, as the keyboard user goes.
    for (int i = 0; i < 25; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, main->Text1(i));
        EXPECT_TRUE(in_sight(focused)) << "cell " << i;
        QTest::keyClick(focused, Qt::Key_Return);
    }
    EXPECT_EQ(QApplication::focusWidget(), main->Cmd_input());
    EXPECT_TRUE(in_sight(main->Cmd_input()));
    // And back up to the first cell.
    focus_cell(0);
    EXPECT_TRUE(in_sight(main->Text1(0)));
}

// Enter on the focused 保存 saves as Space does, and the next record starts in its first cell.
TEST_F(EntryKeyboard, EnterOnSaveSavesAndTheNextRecordStartsInItsFirstCell)
{
    ASSERT_NE(open_records(), nullptr) << rec.texts().join('|').toStdString();
    main->shell().option_flags = QStringLiteral("00000000");  // a fresh panel after each save
    const QStringList values = {"王五", "白", "10", "20", "良"};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < values.size(); ++i) main->Text1(i)->setText(values.at(i));
        main->Cmd_input()->setEnabled(true);  // not waiting out the rest after the last add
        ASSERT_TRUE(focus::activate(main->Cmd_input()));
        main->Cmd_input()->setFocus(Qt::TabFocusReason);
        if (round == 0)
            QTest::keyClick(main->Cmd_input(), Qt::Key_Return);
        else
            QTest::keyClick(main->Cmd_input(), Qt::Key_Space);
        settle();
        EXPECT_EQ(records_today(), 4 + round) << rec.texts().join('|').toStdString();
        EXPECT_TRUE(focus::on(main->Text1(0)));
    }
}

// From the record list, Tab reaches the panel's cells, and from the panel the window again: a keyboard user
// who opened a drawing gets to its first cell, and from a cell to the list and back.
TEST_F(EntryKeyboard, TabLeadsFromTheWindowToThePanelAndBack)
{
    Frm_size_input* records = open_records();
    ASSERT_NE(records, nullptr) << rec.texts().join('|').toStdString();
    auto* list = records->findChild<QWidget*>(QStringLiteral("ListView1"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(focus::activate(list));
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const auto tab_until = [](const std::function<bool(QWidget*)>& reached) {
        for (int i = 0; i < 12; ++i) {
            QWidget* from = QApplication::focusWidget();
            if (!from) return false;
            QTest::keyClick(from, Qt::Key_Tab);
            QApplication::processEvents();
            if (QWidget* now = QApplication::focusWidget(); now && reached(now)) return true;
        }
        return false;
    };
    EXPECT_TRUE(tab_until([this](QWidget* w) { return w == main->Text1(0); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_TRUE(tab_until([list](QWidget* w) { return w == list; }));
    EXPECT_EQ(main->shell().window_name, QStringLiteral("数据记录"));
}

}  // namespace
