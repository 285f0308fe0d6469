/*
 * Drives the login window as an operator would and checks what it shows, whom it lets in and how
 * it ends. A temporary program folder supplies the operators, and a recorder collects the dialog
 * texts. Widgets are found by object name and operated with simulated keys and clicks; the tests
 * then read the dialog result, the recorded messages and the stored password hash. The last test
 * also runs a local SMTP server, so a password reset goes from the form through the mail and back
 * into a login.
 */
#include "startup/forms/frm_start_login.h"
#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/gui_app.h"
#include "support/operators.h"
#include "support/program_folder.h"
#include "support/smtp_server.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The operators cover the special cases: two in one department, a one-character name, a disabled
// account, and a department (仓库) with nobody in it. 系统管理 with Admin is not added here but shows up
// in the lists, so it comes with the program folder.
class LoginWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, because Qt widgets cannot be created without an application object.
        ensure_gui_app();
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 (序号, 系列, 名称, 备注) VALUES (3, '工作部门', '质检', ''), (4, '工作部门', '装配', ''),
                                                          (5, '工作部门', '仓库', '');
        )"));
        add(QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("zs-pass"));
        add(QStringLiteral("王五"), QStringLiteral("质检"), QStringLiteral("ww-pass"));
        add(QStringLiteral("王"), QStringLiteral("装配"), QStringLiteral("w-pass"));
        // Disabled but with a valid password, so a refusal can be told apart from a wrong
        // password.
        add(QStringLiteral("停用"), QStringLiteral("装配"), QStringLiteral("ty-pass"), false);
    }
    void add(const QString& name, const QString& department, const QString& pw, bool enabled = true)
    {
        // Role and authority are the same for every operator added here; the successful login
        // expects to get exactly these two back.
        test_operators::add(home, name, department, pw, enabled, QStringLiteral("普通用户"), QStringLiteral("0101"));
    }
    QString stored_hash(const QString& name) { return test_operators::stored_hash(home, name); }
    template <class T>
    static T* child(QWidget& w, const char* name)
    {
        // A missing widget is reported by name and null is returned. GoogleTest's ASSERT macros
        // cannot be used here, as they need a function returning void.
        T* t = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    // The text must be in the list: findText gives -1 otherwise, and that index clears the
    // selection. Choose the department before the operator, since a change of department refills
    // the operator list.
    static void choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }
    // Types a password and presses Enter.
    static void type_and_enter(QWidget& w, const QString& pw)
    {
        auto* box = child<QLineEdit>(w, "txtPassword");
        // Keys are added to whatever the box holds, so leftovers from an earlier attempt must go
        // first.
        box->clear();
        QTest::keyClicks(box, pw);
        QTest::keyClick(box, Qt::Key_Return);
    }

    ProgramFolder home;
    dialogs::Recorder recorder;
};

TEST_F(LoginWindow, ListsDepartmentsWithOperatorsAndTheirOperatorsInOrder)
{
    frm_start_login w;
    ASSERT_TRUE(w.load_error().isEmpty()) << w.load_error().toStdString();
    auto* departments = child<QComboBox>(w, "Comb_partment");
    auto* users = child<QComboBox>(w, "cboUser");
    // 仓库 exists as a department but has no operators, so it is left out.
    EXPECT_EQ(items(departments),
              (QStringList{QStringLiteral("质检"), QStringLiteral("装配"), QStringLiteral("系统管理")}));
    EXPECT_EQ(departments->currentText(), QStringLiteral("质检"));
    EXPECT_EQ(items(users), (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
    EXPECT_EQ(users->currentText(), QStringLiteral("张三"));
    // Changing the selection alone must refill the operator list, without a further call.
    choose(departments, QStringLiteral("系统管理"));
    EXPECT_EQ(items(users), QStringList{QStringLiteral("Admin")});
    // Called directly because 仓库 cannot be picked in the box; a department without operators must
    // leave the list empty rather than keep Admin.
    w.chaxun(QStringLiteral("仓库"));
    EXPECT_EQ(users->count(), 0);
}

TEST_F(LoginWindow, LoginButtonAppearsAfterASecondAndFollowsTheTypedTexts)
{
    QElapsedTimer since_made;
    // Started before the window is made, so the measured time cannot come out shorter than the
    // window's own timer.
    since_made.start();
    frm_start_login w;
    w.show();
    auto* login = child<QPushButton>(w, "PushButton_Login");
    auto* link = child<QLabel>(w, "Label4");
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(link->isVisible());  // no default password to hint at
    EXPECT_TRUE(QTest::qWaitFor([&] { return login->isVisible(); }, waits::kBoundMs));
    EXPECT_GE(since_made.elapsed(), 900);  // a second's timer, which may run 5 % short
    EXPECT_TRUE(link->isVisible());
    EXPECT_TRUE(link->text().contains(QStringLiteral("忘了密码")));
    // Tab reaches 忘了密码 right after the password; Enter or Space opens and closes the reset.
    EXPECT_TRUE(link->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(child<QLineEdit>(w, "txtPassword")->nextInFocusChain(), link);
    auto* address = child<QLineEdit>(w, "Text1");
    // Return opens the address box and Space closes it again, so both keys act as the same toggle.
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_TRUE(address->isVisible());
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_FALSE(address->isVisible());

    auto* pw = child<QLineEdit>(w, "txtPassword");
    // Two characters are too few and the third enables the button, with the two-character 张三
    // selected.
    QTest::keyClicks(pw, QStringLiteral("ab"));
    EXPECT_FALSE(login->isEnabled());
    QTest::keyClicks(pw, QStringLiteral("c"));
    EXPECT_TRUE(login->isEnabled());
    // Now the name is the short one: "abc" was long enough for 张三, yet the button must be disabled
    // for 王.
    choose(child<QComboBox>(w, "Comb_partment"), QStringLiteral("装配"));  // the one-character 王 comes first
    pw->setText(QStringLiteral("abc"));
    EXPECT_FALSE(login->isEnabled());

    // Enter ignores blanks and works while the button is disabled.
    QTest::keyClick(pw, Qt::Key_Return);
    // The button is disabled, but Enter still has "abc" checked against 王 and reports it as wrong.
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("用户名或者密码错误！")});
    pw->setText(QStringLiteral("  a "));
    QTest::keyClick(pw, Qt::Key_Return);
    // Without its blanks the text is a single "a". The count stays at 1, so this Enter was not
    // treated as another wrong password.
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(LoginWindow, TwoWrongPasswordsThenTheRightOneLogIn)
{
    frm_start_login w;
    w.show();
    type_and_enter(w, QStringLiteral("wrong-1"));
    // A wrong attempt empties the box, so the next one starts clean.
    EXPECT_TRUE(child<QLineEdit>(w, "txtPassword")->text().isEmpty());
    type_and_enter(w, QStringLiteral("wrong-2"));
    EXPECT_TRUE(w.isVisible());
    type_and_enter(w, QStringLiteral("zs-pass"));
    EXPECT_FALSE(w.isVisible());
    // result() returns a plain int, hence the cast of the enum value.
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(w.login_result().department, QStringLiteral("质检"));
    EXPECT_EQ(w.login_result().user_name, QStringLiteral("张三"));
    EXPECT_EQ(w.login_result().authority, QStringLiteral("0101"));
    EXPECT_EQ(w.login_result().role, QStringLiteral("普通用户"));
    // Exactly the two failures are reported; the successful login shows no message.
    EXPECT_EQ(recorder.texts(),
              (QStringList{QStringLiteral("用户名或者密码错误！"), QStringLiteral("用户名或者密码错误！")}));
}

TEST_F(LoginWindow, AThirdWrongPasswordEndsTheLoginEvenAfterAChangeOfOperator)
{
    frm_start_login w;
    w.show();
    type_and_enter(w, QStringLiteral("wrong-1"));
    // Spreads the failures over two operators: 张三 gets two and 王五 one. A count kept per operator
    // would stand at 2 after the third attempt and leave the window open; a count kept by the
    // window reaches 3 and ends the login.
    choose(child<QComboBox>(w, "cboUser"), QStringLiteral("王五"));
    type_and_enter(w, QStringLiteral("wrong-2"));
    choose(child<QComboBox>(w, "cboUser"), QStringLiteral("张三"));
    type_and_enter(w, QStringLiteral("wrong-3"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
    // The last message is the final refusal, with its own text and caption.
    EXPECT_EQ(recorder.calls.back().text, QStringLiteral("您无权操作本系统！"));
    EXPECT_EQ(recorder.calls.back().caption, QStringLiteral("登陆提醒"));
}

TEST_F(LoginWindow, ADisabledOperatorIsRefusedWithTheRightPassword)
{
    frm_start_login w;
    w.show();
    choose(child<QComboBox>(w, "Comb_partment"), QStringLiteral("装配"));
    choose(child<QComboBox>(w, "cboUser"), QStringLiteral("停用"));
    type_and_enter(w, QStringLiteral("ty-pass"));
    // The refusal ends the login on the first attempt, unlike a wrong password, which leaves the
    // window open for another try.
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
    EXPECT_FALSE(w.isVisible());
    // One message, and it names the missing permission rather than a wrong password.
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("权限限制，请和系统管理员联系！")});
}

TEST_F(LoginWindow, ClosingTheWindowIsCancel)
{
    frm_start_login w;
    w.show();
    w.close();
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
    // The first window is already closed, so the exit button needs a second one.
    frm_start_login again;
    again.show();
    QTest::mouseClick(child<QPushButton>(again, "PushButton_exit"), Qt::LeftButton);
    EXPECT_EQ(again.result(), int(QDialog::Rejected));
}

TEST_F(LoginWindow, ResetByMailThroughARealServerChangesThePasswordOnlyWhenSent)
{
    test_smtp::Server smtp;
    // The server has to be listening before its host and port are written into the settings below.
    ASSERT_TRUE(smtp.ready());
    // Row 6 holds the sender's mail account, with %1 replaced by the test server's host and port.
    // The second statement registers the recipient address of 张三, which the reset compares with
    // the typed one.
    exec_sql(home.system_db(), QStringLiteral(R"(
        UPDATE 颜色设置 SET 超上偏差 = 'qc@example.com', 超上内控 = 'qc', 超下内控 = '%1', 超下偏差 = 'account-secret'
          WHERE 序号 = 6;
        INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'zs@example.com', '', '');
    )")
                                   .arg(smtp.host_and_port()));
    test_operators::confirm_reset_address(home, QStringLiteral("张三"), QStringLiteral("质检"),
                                          QStringLiteral("zs@example.com"));
    // Taken before any reset, as the reference for both the failed and the successful attempt.
    const QString before = stored_hash(QStringLiteral("张三"));

    frm_start_login w;
    w.show();
    // Qt delivers focus changes only in an active window, and the address check further down
    // depends on leaving the box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, waits::kBoundMs));
    // Fires the timer's handler by hand instead of waiting a second for the link to appear.
    w.Timer1_Timer();
    auto* command = child<QPushButton>(w, "Command1");
    auto* address = child<QLineEdit>(w, "Text1");
    // The send button stays disabled until the link has opened the reset.
    EXPECT_FALSE(command->isEnabled());
    QTest::mouseClick(child<QLabel>(w, "Label4"), Qt::LeftButton);
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(address->isVisible());

    // A malformed address gets the format notice when the box is left.
    address->setFocus();
    // Lacks a dot in the domain, so it fails the format check; the notice comes when focus moves
    // to the password box.
    QTest::keyClicks(address, QStringLiteral("zs@example"));
    child<QLineEdit>(w, "txtPassword")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("邮箱格式不符合要求，请确认"));

    // An address that is not registered: no mail, password unchanged.
    recorder.clear();
    address->setText(QStringLiteral("other@example.com"));
    QTest::mouseClick(command, Qt::LeftButton);
    EXPECT_TRUE(smtp.messages().isEmpty());
    // A refused reset must leave the old password valid, otherwise the operator would be locked
    // out without a mail.
    EXPECT_EQ(stored_hash(QStringLiteral("张三")), before);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_TRUE(recorder.calls.back().text.startsWith(QStringLiteral("【张三】没有设置收件人邮箱")));

    recorder.clear();
    address->setText(QStringLiteral("zs@example.com"));
    QTest::mouseClick(command, Qt::LeftButton);
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("新密码已发送到你的邮箱，请登录邮箱查看")});
    const QStringList got = smtp.messages();
    // Exactly one mail: the refused attempt sent none and this one is not repeated. The size is
    // asserted before got[0] is read.
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(test_smtp::header(got[0], QStringLiteral("X-RcptTo")).contains(QStringLiteral("zs@example.com")));
    const QString body = test_smtp::body_text(got[0]);
    // The mail opens with the new password, so the part before the first "为【" is taken: "abc为【"
    // would give "abc". If the marker were missing, section would return the whole body.
    const QString new_password = body.section(QStringLiteral("为【"), 0, 0);
    ASSERT_FALSE(new_password.isEmpty());
    EXPECT_NE(stored_hash(QStringLiteral("张三")), before);
    // The sender's account password must not leak into the message.
    EXPECT_FALSE(got[0].contains(QStringLiteral("account-secret")));

    // The mailed password logs in; the old one no longer does.
    recorder.clear();
    // Uses up one wrong attempt, which still leaves room for the login with the mailed password.
    type_and_enter(w, QStringLiteral("zs-pass"));
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("用户名或者密码错误！")});
    type_and_enter(w, new_password);
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
}

}  // namespace
