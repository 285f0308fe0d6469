/*
 * Drives the password change from the typed texts to the stored hash. The fixture holds a session
 * and the hash read for it once, and press hands both to cmdQDXG_Click together with the old, new
 * and repeated password. The tests then compare the returned outcome, the recorded dialogs and the
 * hash in the table, and use the login code to prove which password works. The held hash is not
 * refreshed by a press, so a test that moves the session to another account must load it again.
 */
#include "admin/password_change.h"
#include "data/db_files.h"
#include "data/password_hash.h"
#include "platform/desktop/dialogs.h"
#include "startup/login.h"
#include "support/operators.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

using password_change::Outcome;

// Name and department are both needed, since the fixture stores 张三 twice. The account has to be
// added before its id is asked for.
int id_of(const ProgramFolder& home, const QString& name, const QString& department)
{
    db::Connection c = fun_ml::connect(home.system_db());
    return c
        .query(QStringLiteral("SELECT ID_one FROM MSysCaoZuo WHERE UserName = ? AND Department = ?"),
               {name, department})
        .at(0, 0)
        .toInt();
}

// Reads the column directly instead of through password_change, so that the comparison does not
// depend on the code under test. The column name is spelled this way in the table.
QString hash_of(const ProgramFolder& home, int id)
{
    db::Connection c = fun_ml::connect(home.system_db());
    return c.query(QStringLiteral("SELECT Passwod FROM MSysCaoZuo WHERE ID_one = ?"), {id}).text(0, 0);
}

class PasswordChange : public ::testing::Test {
protected:
    // The order counts: the accounts must exist before the id is looked up, and the id must be in
    // the session before the hash is read, because that id selects the row.
    void SetUp() override
    {
        test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("abc123"));
        // The same name in another department: never the row of this session.
        test_operators::add(home, QStringLiteral("张三"), QStringLiteral("生产"), QStringLiteral("abc123"));
        shell.operator_department = QStringLiteral("质检");
        shell.operator_name = QStringLiteral("张三");
        shell.operator_id = id_of(home, QStringLiteral("张三"), QStringLiteral("质检"));
        stored = password_change::stored_password_hash(shell);
    }
    // Clears the recorder first, so the checks after a press see its dialogs alone. The hash is
    // passed as held, even if the table has changed since.
    Outcome press(const QString& old_pw, const QString& new_pw, const QString& confirm)
    {
        rec.clear();
        return password_change::cmdQDXG_Click(shell, stored, old_pw, new_pw, confirm);
    }
    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    QString stored;
};

TEST_F(PasswordChange, ChecksInTheirOrderEmptyTheirBoxesAndStoreNothing)
{
    // Proves that the held hash belongs to abc123. Otherwise the wrong-password cases below could
    // pass for another reason.
    ASSERT_TRUE(password::password_verify(QStringLiteral("abc123"), stored));
    const QString wrong = QStringLiteral("您输入的旧密码不对！");
    const QString too_short = QStringLiteral("输入的密码不能少于3位！");
    const QString differ = QStringLiteral("两次输入的密码不一致！");
    const QList<int> old_box{password_change::kOld};
    const QList<int> new_boxes{password_change::kNew, password_change::kConfirm};
    // Each case names the boxes to be emptied and the one that gets the focus. Length is measured
    // without the blanks at the ends: " ab " has four characters but counts as two, below the
    // limit of 3. The two entries are compared as typed, so "newpw" and "newpw " differ. ABC123
    // shows that letter case matters in the old password.
    struct Case {
        const char* old_pw;
        const char* new_pw;
        const char* confirm;
        QString text;
        QList<int> cleared;
        int focus;
    } cases[] = {
        {"", "newpw", "newpw", wrong, old_box, password_change::kOld},
        {"abc12", "newpw", "newpw", wrong, old_box, password_change::kOld},
        {"ABC123", "newpw", "newpw", wrong, old_box, password_change::kOld},
        // The old password is checked before the new one is looked at.
        {"xyz", "", "", wrong, old_box, password_change::kOld},
        {"abc123", "   ", "   ", too_short, new_boxes, password_change::kNew},
        {"abc123", " ab ", " ab ", too_short, new_boxes, password_change::kNew},
        {"abc123", "newpw", "newpw ", differ, new_boxes, password_change::kNew},
        {"abc123", "newpw", "", differ, new_boxes, password_change::kNew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.old_pw) + "|" + c.new_pw + "|" + c.confirm);
        const Outcome out =
            press(QString::fromUtf8(c.old_pw), QString::fromUtf8(c.new_pw), QString::fromUtf8(c.confirm));
        EXPECT_EQ(out.kind, Outcome::Refused);
        EXPECT_EQ(out.cleared, c.cleared);
        EXPECT_EQ(out.focus, c.focus);
        // Exactly one box, so the checks stop at the first failure: "xyz" with empty new entries
        // breaks two rules but reports only the old password.
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
        EXPECT_EQ(rec.calls[0].text, c.text);
        EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(rec.calls[0].style, int(dialogs::Exclamation));
    }
    // One comparison after the loop is enough, since a write by any of the cases would have left
    // another hash.
    EXPECT_EQ(hash_of(home, shell.operator_id), stored);
}

// The old password is correct and the new one long enough, so the refusal can only come from the
// length rule being applied to the old password as well.
TEST_F(PasswordChange, ACorrectOldPasswordOfTwoCharactersIsRefusedToo)
{
    test_operators::add(home, QStringLiteral("李四"), QStringLiteral("质检"), QStringLiteral("ab"));
    shell.operator_id = id_of(home, QStringLiteral("李四"), QStringLiteral("质检"));
    // The held hash still belongs to 张三 and would make "ab" fail as a wrong password. The
    // session's name stays 张三, as the id alone selects the row.
    stored = password_change::stored_password_hash(shell);
    const Outcome out = press(QStringLiteral("ab"), QStringLiteral("newpw"), QStringLiteral("newpw"));
    EXPECT_EQ(out.kind, Outcome::Refused);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("输入的密码不能少于3位！")});
}

TEST_F(PasswordChange, TheNewPasswordWithoutItsEndBlanksLogsInAndTheOldOneNoLonger)
{
    const int other = id_of(home, QStringLiteral("张三"), QStringLiteral("生产"));
    const QString others_hash = hash_of(home, other);
    // The blanks at both ends are dropped and the inner one is kept: " new pw " is stored as "new
    // pw", which the login below uses.
    const Outcome out = press(QStringLiteral("abc123"), QStringLiteral(" new pw "), QStringLiteral(" new pw "));
    ASSERT_EQ(out.kind, Outcome::Saved) << rec.texts().join('|').toStdString();
    ASSERT_EQ(rec.calls.size(), 1u);
    // Success is a notice that closes after 1500 ms, unlike the refusals, which are message boxes.
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("notice"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("密码修改成功"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 1500);
    EXPECT_EQ(hash_of(home, other), others_hash) << "only the session's own row changes";

    int failed = 0;
    // Three logins: the new password opens the account, the old one no longer does, and the
    // namesake in 生产 still gets in with abc123.
    EXPECT_EQ(
        login::try_login(QStringLiteral("质检"), QStringLiteral("张三"), QStringLiteral("new pw"), failed).outcome,
        login::Outcome::LoggedIn);
    EXPECT_EQ(
        login::try_login(QStringLiteral("质检"), QStringLiteral("张三"), QStringLiteral("abc123"), failed).outcome,
        login::Outcome::WrongPassword);
    EXPECT_EQ(
        login::try_login(QStringLiteral("生产"), QStringLiteral("张三"), QStringLiteral("abc123"), failed).outcome,
        login::Outcome::LoggedIn);
}

TEST_F(PasswordChange, AFailedOrMissedWriteIsNamedAndTheStoredHashStays)
{
    // Only updates are blocked. The old password still verifies, so the failure arises at the
    // write itself.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON MSysCaoZuo "
                                              "BEGIN SELECT RAISE(ABORT, 'locked by test'); END;"));
    Outcome out = press(QStringLiteral("abc123"), QStringLiteral("newpw"), QStringLiteral("newpw"));
    EXPECT_EQ(out.kind, Outcome::Failed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("locked by test"))) << rec.calls[0].text.toStdString();
    EXPECT_FALSE(rec.texts().contains(QStringLiteral("密码修改成功")));
    EXPECT_EQ(hash_of(home, shell.operator_id), stored);

    // The account went away while the dialog was open: no row was updated.
    exec_sql(
        home.system_db(),
        QStringLiteral("DROP TRIGGER no_update; DELETE FROM MSysCaoZuo WHERE ID_one = %1;").arg(shell.operator_id));
    // The held hash lets abc123 pass although its row is gone. An UPDATE that matches no row is
    // not an SQL error, so the code must notice the missing row and report a failure.
    out = press(QStringLiteral("abc123"), QStringLiteral("newpw"), QStringLiteral("newpw"));
    EXPECT_EQ(out.kind, Outcome::Failed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("没有找到当前用户的记录")));
}

TEST_F(PasswordChange, NoRowForTheSessionRefusesEveryOldPassword)
{
    // No account has this id, so the hash comes back empty.
    shell.operator_id = 999;
    stored = password_change::stored_password_hash(shell);
    EXPECT_TRUE(stored.isEmpty());
    // abc123 is the fixture's right password, and it is refused all the same: an empty hash must
    // match nothing, or a session without a row could go on to the write.
    EXPECT_EQ(press(QStringLiteral("abc123"), QStringLiteral("newpw"), QStringLiteral("newpw")).kind, Outcome::Refused);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("您输入的旧密码不对！")});
}

}  // namespace
