// The dialog 更改密码 over the main window of the built-in administrator:
// read-only department and name, masked boxes, Enter moving on, the boxes a
// refusal empties, and a change that the login then takes.
#include "admin/forms/frm_safe_mmxg.h"
#include "app/main_wiring.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "startup/login.h"
#include "support/focus.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/program_folder.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Walks through one dialog in sequence: entry by keyboard, two refusals, then the successful
// change. Each stage relies on the box contents that the one before left behind.
TEST(PasswordDialog, EnterMovesOnRefusalsEmptyTheirBoxesAndAChangeLogsIn)
{
    ensure_gui_app();
    ProgramFolder home;
    // Collects the dialogs' messages, so the test can compare their texts and nobody has to close
    // them.
    dialogs::Recorder rec;
    MDImain main(administrator_login());
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);

    frm_safe_MMXG d(main);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, waits::kBoundMs));
    // Runs the event loop briefly, so that pending events are handled before the focus is tested.
    QTest::qWait(20);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("更改密码"));
    EXPECT_EQ(d.Text1(0)->text(), QStringLiteral("系统管理"));
    EXPECT_EQ(d.Text1(1)->text(), QStringLiteral("Admin"));
    // Boxes 0 and 1 are department and name, 2 to 4 the old, new and repeated password. The frame
    // lies one pixel outside its box on each side: a box at 10,10 of 100 by 20 needs a frame at
    // 9,9 of 102 by 22.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.Text1(i)->isReadOnly(), i < 2);
        EXPECT_EQ(d.Text1(i)->echoMode(), i < 2 ? QLineEdit::Normal : QLineEdit::Password);
        EXPECT_EQ(d.Shape1(i)->geometry(), d.Text1(i)->geometry().adjusted(-1, -1, 1, 1));
    }
    EXPECT_EQ(d.Label1(4)->text(), QStringLiteral("确定密码"));
    EXPECT_TRUE(focus::on(d.Text1(2))) << "the old password comes first";

    // Enter moves from box to box, and from the last to 确定 without pressing it.
    QTest::keyClicks(d.Text1(2), ProgramFolder::admin_password());
    QTest::keyClick(d.Text1(2), Qt::Key_Return);
    EXPECT_TRUE(focus::on(d.Text1(3)));
    QTest::keyClicks(d.Text1(3), QStringLiteral("abcd"));
    // Key_Enter is the keypad's key and Key_Return the main one; the dialog must move on with
    // both.
    QTest::keyClick(d.Text1(3), Qt::Key_Enter);
    EXPECT_TRUE(focus::on(d.Text1(4)));
    // Differs from "abcd" in the last letter on purpose, to bring about the first refusal below.
    QTest::keyClicks(d.Text1(4), QStringLiteral("abce"));
    QTest::keyClick(d.Text1(4), Qt::Key_Return);
    EXPECT_TRUE(focus::on(d.cmdQDXG()));
    EXPECT_TRUE(rec.calls.empty()) << "nothing was saved or checked";
    EXPECT_TRUE(d.isVisible());

    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(d.grab().save(QStringLiteral("screenshots/frm_safe_mmxg.png")));

    // Two different new passwords: both new boxes emptied, the old one kept.
    QTest::mouseClick(d.cmdQDXG(), Qt::LeftButton);
    // texts() is compared as a whole list, so a second message would fail the test too.
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("两次输入的密码不一致！")});
    EXPECT_EQ(d.Text1(2)->text(), ProgramFolder::admin_password());
    EXPECT_TRUE(d.Text1(3)->text().isEmpty());
    EXPECT_TRUE(d.Text1(4)->text().isEmpty());
    EXPECT_TRUE(focus::on(d.Text1(3)));

    // A wrong old password empties only its own box.
    d.Text1(2)->setText(QStringLiteral("wrong"));
    // The refusal before emptied both new boxes, so they are filled again, this time alike, which
    // leaves the old password as the one fault.
    d.Text1(3)->setText(QStringLiteral("abcd"));
    d.Text1(4)->setText(QStringLiteral("abcd"));
    rec.clear();
    QTest::mouseClick(d.cmdQDXG(), Qt::LeftButton);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("您输入的旧密码不对！")});
    EXPECT_TRUE(d.Text1(2)->text().isEmpty());
    // The new password survives this refusal, so the next attempt corrects the old one alone.
    EXPECT_EQ(d.Text1(3)->text(), QStringLiteral("abcd"));

    // With the new pair still in place, this completes a valid entry.
    d.Text1(2)->setText(ProgramFolder::admin_password());
    rec.clear();
    QTest::mouseClick(d.cmdQDXG(), Qt::LeftButton);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("密码修改成功")});
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    int failed = 0;
    // Logging in with "abcd" proves that the change was stored and not merely reported.
    EXPECT_EQ(
        login::try_login(QStringLiteral("系统管理"), QStringLiteral("Admin"), QStringLiteral("abcd"), failed).outcome,
        login::Outcome::LoggedIn);
    main.set_close_switch(false);
}

// The boxes hold a valid change, so only the choice of button keeps it from being written.
TEST(PasswordDialog, CancelWritesNothing)
{
    ensure_gui_app();
    ProgramFolder home;
    dialogs::Recorder rec;
    MDImain main(administrator_login());
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    frm_safe_MMXG d(main);
    d.show();
    d.Text1(2)->setText(ProgramFolder::admin_password());
    d.Text1(3)->setText(QStringLiteral("abcd"));
    d.Text1(4)->setText(QStringLiteral("abcd"));
    // Command1 closes the dialog without the question or message that the recorder would have
    // noted.
    QTest::mouseClick(d.Command1(), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(rec.calls.empty());
    int failed = 0;
    // The old password must still log in, which shows that the stored one was left as it was.
    EXPECT_EQ(
        login::try_login(QStringLiteral("系统管理"), QStringLiteral("Admin"), ProgramFolder::admin_password(), failed)
            .outcome,
        login::Outcome::LoggedIn);
    main.set_close_switch(false);
}

}  // namespace
