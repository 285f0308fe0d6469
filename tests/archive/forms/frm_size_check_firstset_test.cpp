// The layout dialog 初始设置 on real widgets, offscreen.
#include "archive/forms/frm_size_check_firstset.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "support/gui_app.h"
#include "support/program_folder.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs the dialog against a real main window, because it is built from MDImain and exchanges its
// input and result through that window's shell.
class FirstSetForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is created, and MDImain below is
        // one.
        ensure_gui_app();
        LoginResult login;
        login.authority = QString(125, QLatin1Char('1'));
        login.role = QStringLiteral("系统管理员");
        main = std::make_unique<MDImain>(login);
        ShellState& s = main->shell();
        s.current_series = QStringLiteral("S9");
        s.drawing_caption_shown = QStringLiteral("图号");
        s.drawing_number = QStringLiteral("D9");
        // Emptied so that a "0" found later can come only from leaving through Command2.
        s.layout_dialog_result.clear();
    }
    // The dialogs hold on to *main but are locals of the test bodies, so they are already gone
    // when the window is destroyed here.
    void TearDown() override { main.reset(); }

    // The dialog for a base layout, shown (and so activated).
    std::unique_ptr<Frm_size_check_FirstSet> open(const QString& base)
    {
        // The base layout reaches the dialog only through the shell, so it has to be set before
        // the dialog is built.
        main->shell().record_layout = base;
        auto d = std::make_unique<Frm_size_check_FirstSet>(*main);
        // OK stays disabled until the dialog has been shown, which keeps it from being pressed on
        // half-loaded values.
        EXPECT_FALSE(button(*d, "Command1")->isEnabled());  // while loading
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get(), waits::kBoundMs));
        return d;
    }
    // Finds by object name and class, so a widget of the right name but another class fails too.
    // It uses EXPECT because ASSERT needs a function that returns void.
    template <class W = QWidget>
    static W* child(const QWidget& d, const char* name)
    {
        W* w = d.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QPushButton* button(const QWidget& d, const char* name) { return child<QPushButton>(d, name); }
    static QCheckBox* check(const QWidget& d, const char* name) { return child<QCheckBox>(d, name); }
    static QLineEdit* text1(const QWidget& d) { return child<QLineEdit>(d, "Text1"); }
    static QLabel* label2(const QWidget& d) { return child<QLabel>(d, "Label2"); }
    // Both parts are needed: the palette colour does not fill the box's background unless
    // autoFillBackground is on.
    static bool red(const QCheckBox* box)
    {
        return box->autoFillBackground() && box->palette().color(QPalette::Window) == QColor(255, 0, 0);
    }
    // Selecting everything lets the first key replace the old text. An empty text would send no
    // key at all and change nothing, so Backspace clears the selection instead. The dialog sees
    // every intermediate text on the way.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    ProgramFolder home;
    dialogs::Recorder dialogs;
    std::unique_ptr<MDImain> main;
};

TEST_F(FirstSetForm, CountAndTicksMakeTheLayoutText)
{
    auto d = open(QStringLiteral("3/0/2/0"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("【D9】初始设置"));
    EXPECT_EQ(child<QLabel>(*d, "Label1")->text(), QStringLiteral("检验项目数量"));
    EXPECT_EQ(child<QLabel>(*d, "Label3")->text(), QStringLiteral("可设检验项目(0-248)个"));
    EXPECT_EQ(check(*d, "Check1")->text(), QStringLiteral("确认【D9】无检验项目"));
    EXPECT_EQ(check(*d, "Check2")->text(), QStringLiteral("【D9】数据记录不显示日期"));
    EXPECT_EQ(check(*d, "Check3")->text(), QStringLiteral("【S9】不设置【检验表头、检验表尾】"));
    // The base already has three header and two footer fields, so the box for doing without them
    // is not offered.
    EXPECT_FALSE(check(*d, "Check3")->isEnabled());
    EXPECT_TRUE(button(*d, "Command1")->isEnabled());
    EXPECT_EQ(main->shell().command_path, QStringLiteral("打开"));
    auto* spin = child<QScrollBar>(*d, "VScroll1");
    EXPECT_EQ(text1(*d)->text(), QStringLiteral("0"));
    EXPECT_EQ(spin->maximum(), 248);
    // The scroll bar runs against the count: its value is the largest count minus the typed one,
    // so a count of 0 sits at 248.
    EXPECT_EQ(spin->value(), 248);
    EXPECT_TRUE(label2(*d)->isHidden());

    // A count out of range resets to 0 with the warning, for three timer ticks.
    type(text1(*d), QStringLiteral("249"));
    // Typed key by key, 2 and 24 are accepted, and the 9 takes the count past 248 and resets it.
    EXPECT_EQ(text1(*d)->text(), QStringLiteral("0"));
    EXPECT_FALSE(label2(*d)->isHidden());
    EXPECT_EQ(label2(*d)->text(), QStringLiteral("可设检验项目：(0-248)个"));
    // The timer slot is called directly, so the three ticks pass without waiting.
    for (int i = 0; i < 2; ++i) d->Timer1_Timer();
    EXPECT_FALSE(label2(*d)->isHidden());
    d->Timer1_Timer();
    EXPECT_TRUE(label2(*d)->isHidden());

    // One step up raises the count; the top of the spinner is the largest count.
    QTest::keyClick(spin, Qt::Key_Up);
    // The Up key lowers the scroll bar's value from 248 to 247, which is a count of 1.
    EXPECT_EQ(text1(*d)->text(), QStringLiteral("1"));
    EXPECT_FALSE(check(*d, "Check1")->isEnabled());
    spin->setValue(spin->minimum());
    EXPECT_EQ(text1(*d)->text(), QStringLiteral("248"));
    type(text1(*d), QStringLiteral("0"));
    EXPECT_TRUE(check(*d, "Check1")->isEnabled());
    // Check1 is offered again at a count of 0 but comes back unticked, so the user has to confirm
    // anew.
    EXPECT_FALSE(check(*d, "Check1")->isChecked());

    // setText changes the text in one step, as pasting does, with no intermediate texts to check.
    text1(*d)->setText(QStringLiteral("12.7"));  // pasted
    EXPECT_EQ(text1(*d)->text(), QStringLiteral("12"));
    // 248 - 12, so the spinner follows the text as well as the other way round.
    EXPECT_EQ(spin->value(), 236);
    check(*d, "Check2")->click();
    EXPECT_EQ(label2(*d)->text(), QStringLiteral("选择后记录表头不显示日期项，数据查询不按日期区分"));
    button(*d, "Command1")->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(main->shell().record_layout, QStringLiteral("3/12/2/0/010000"));
    // OK hands its result over in record_layout and leaves this field empty; leaving through
    // Command2 writes "0" here.
    EXPECT_TRUE(main->shell().layout_dialog_result.isEmpty());
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    // The range warning and the notes appear in Label2, not as message dialogs.
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(FirstSetForm, RefusedOkPaintsTheBoxesAndKeepsTheInput)
{
    auto d = open(QStringLiteral("0/0/0/0"));
    QCheckBox* c1 = check(*d, "Check1");
    QCheckBox* c3 = check(*d, "Check3");
    EXPECT_TRUE(c3->isEnabled());

    button(*d, "Command1")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(label2(*d)->text(), QStringLiteral("检验项目数量为0：须选中确认【D9】无检验项目"));
    EXPECT_TRUE(red(c1));
    // One click ticks the box and also ends the refusal: the paint and the text go at once,
    // without waiting for the ticks.
    c1->click();
    EXPECT_FALSE(red(c1));
    EXPECT_TRUE(label2(*d)->isHidden());

    // Ticked Check1 and Check3 with a count of 0: nothing at all to record.
    c3->click();
    EXPECT_EQ(label2(*d)->text(), QStringLiteral("注意：已选中系列【S9】不设置检验表头、检验表尾"));
    // Both boxes are ticked now, so the first two checks pass and the one for an entirely empty
    // layout refuses.
    button(*d, "Command1")->click();
    EXPECT_EQ(label2(*d)->text(), QStringLiteral("【S9】检验表头/检验表尾/检验项目数量均为0，不能设置"));
    EXPECT_TRUE(red(c1));
    EXPECT_TRUE(red(c3));
    c3->click();  // unticked: its own background returns
    EXPECT_FALSE(red(c3));

    type(text1(*d), QStringLiteral("5"));
    button(*d, "Command1")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(label2(*d)->text(), QStringLiteral("【S9】不设置【检验表头、检验表尾】，首次录入需选中"));
    EXPECT_TRUE(red(c3));
    for (int i = 0; i < 3; ++i) d->Timer1_Timer();  // the end of the warning restores every box
    // Check1 was still red from the refusal before this one. The end of a warning restores both
    // boxes, not just the one painted last.
    EXPECT_FALSE(red(c1));
    EXPECT_FALSE(red(c3));
    EXPECT_EQ(text1(*d)->text(), QStringLiteral("5"));
    // The refusals so far have written nothing to the shell.
    EXPECT_EQ(main->shell().record_layout, QStringLiteral("0/0/0/0"));

    c3->click();
    button(*d, "Command1")->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The first digit is 0 although Check1 was ticked earlier, while the count was still 0: that
    // tick does not carry over to a layout with 5 items.
    EXPECT_EQ(main->shell().record_layout, QStringLiteral("0/5/0/0/001000"));
}

// Each refusal stays its three ticks: also when it comes while an earlier one
// is still shown, and after a check box ended one part-way.
TEST_F(FirstSetForm, EveryRefusalStaysThreeTicks)
{
    auto d = open(QStringLiteral("0/0/0/0"));
    QCheckBox* c1 = check(*d, "Check1");
    // Ticks until the label is hidden and returns how many it took. The bound of 10 ends the loop
    // if the label never goes away.
    const auto shown_for = [&] {
        int ticks = 0;
        while (!label2(*d)->isHidden() && ticks < 10) {
            d->Timer1_Timer();
            ++ticks;
        }
        return ticks;
    };
    struct Road {
        const char* what;
        std::function<void()> before;  // what happens before the refusal that is timed
    };
    const Road roads[] = {
        {"a first refusal", [] {}},
        {"a refusal on one still shown",
         [&] {
             button(*d, "Command1")->click();
             d->Timer1_Timer();
         }},
        {"a refusal after Check1 ended one",
         [&] {
             button(*d, "Command1")->click();
             d->Timer1_Timer();
             d->Timer1_Timer();
             c1->click();
             // The first click ends the warning after two of its three ticks. The second removes
             // the tick again, because with Check1 ticked the OK below would not give the same
             // refusal.
             c1->click();
         }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.what);
        // Lets a warning left over from the previous road run out; its tick count is not wanted
        // here.
        shown_for();
        r.before();
        button(*d, "Command1")->click();
        EXPECT_EQ(label2(*d)->text(), QStringLiteral("检验项目数量为0：须选中确认【D9】无检验项目"));
        // The countdown has to start afresh with each refusal. In the second road one tick is
        // already spent, and going on from there would leave only two.
        EXPECT_EQ(shown_for(), 3);
    }
}

TEST_F(FirstSetForm, OnlyExitClosesWithoutOkAndLeavesTheLayout)
{
    auto d = open(QStringLiteral("1/0/1/0"));
    // close() returns false because the dialog turns the close request down.
    EXPECT_FALSE(d->close());
    EXPECT_TRUE(d->isVisible());
    // Escape would normally reject a QDialog, so this must be held off separately from closing the
    // window.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(main->shell().command_path, QStringLiteral("打开"));

    button(*d, "Command2")->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    // Callers can tell this way out by the "0"; record_layout still holds the base text without
    // count and digits.
    EXPECT_EQ(main->shell().layout_dialog_result, QStringLiteral("0"));
    EXPECT_EQ(main->shell().record_layout, QStringLiteral("1/0/1/0"));
    EXPECT_TRUE(main->shell().command_path.isEmpty());
}

TEST_F(FirstSetForm, ALaterDrawingTakesTheSeriesMergeDigit)
{
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) "
                            "VALUES ('S9', 'A', 3, 0, 1, NULL, 0);"));
    // The fourth element 1 means the series already has a drawing, so Check3 is not offered and
    // the count alone is enough for OK.
    auto d = open(QStringLiteral("0/0/0/1"));
    EXPECT_FALSE(check(*d, "Check3")->isEnabled());
    type(text1(*d), QStringLiteral("4"));
    // save does not create folders, so the path is made first. The picture is there for looking
    // at; no check depends on it.
    QDir().mkpath(QStringLiteral("screenshots"));
    d->grab().save(QStringLiteral("screenshots/frm_size_check_firstset.png"));
    button(*d, "Command1")->click();
    // Digit four is the 1 stored in 合并显示 for drawing A, and the Null in 顾客名称 gives 0 for digit
    // five.
    EXPECT_EQ(main->shell().record_layout, QStringLiteral("0/4/0/1/000100"));
}

}  // namespace
