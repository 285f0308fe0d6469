/*
 * Checks the login rules without a window: which departments and operators are offered, how a
 * password is judged and how it is reset by mail. The tests write operators and settings into the
 * system database of the program folder, call the login functions and compare the outcome, the
 * recorded boxes and the stored hash. A reset has two senders, the second tried when the first
 * fails. One test replaces both with fakes, another lets the real ones meet a closed port and then
 * a scripted SMTP server. The number of failed passwords is kept by the caller and passed in by
 * reference.
 */
#include "startup/login.h"
#include "data/db_files.h"
#include "data/password_hash.h"
#include "platform/desktop/dialogs.h"
#include "support/operators.h"
#include "support/program_folder.h"
#include "support/smtp_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using test_operators::stored_hash;

// googletest builds a new fixture for each test, so every test here starts with an empty recorder
// and a folder object of its own.
class Login : public ::testing::Test {
protected:
    ProgramFolder home;
    dialogs::Recorder recorder;
};

TEST_F(Login, DepartmentsFollowTheBaseDataAndEndWithTheAdministrators)
{
    // Rows 3 to 5 are departments, while row 6 belongs to another series and must not turn up in
    // the list.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 基础资料 (序号, 系列, 名称, 备注) VALUES (3, '工作部门', '装配', ''), (4, '工作部门', '质检', ''),
                                                      (5, '工作部门', '仓库', ''), (6, '系列', '轴类', '');
    )"));
    // 质检 gets its operators before 装配 does, so the expected order 装配, 质检 can only come from the
    // base data, not from the order in which operators were added.
    test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("pw1"));
    test_operators::add(home, QStringLiteral("王五"), QStringLiteral("质检"), QStringLiteral("pw3"));
    test_operators::add(home, QStringLiteral("李四"), QStringLiteral("装配"), QStringLiteral("pw2"));
    // 系统管理 is listed once and last, though the base data list it first; 仓库 has nobody.
    EXPECT_EQ(login::department_list(),
              (QStringList{QStringLiteral("装配"), QStringLiteral("质检"), QStringLiteral("系统管理")}));
    EXPECT_EQ(login::operator_list(QStringLiteral("质检")),
              (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
    EXPECT_EQ(login::operator_list(QStringLiteral("仓库")), QStringList());

    // Without any department in the base data only 系统管理 remains.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 基础资料 WHERE 系列 = '工作部门'"));
    // The three operators still exist, but their departments are no longer in the base data and so
    // are not offered. An empty result set is thus a normal case and not an error.
    EXPECT_EQ(login::department_list(), QStringList{QStringLiteral("系统管理")});

    // A missing table, unlike an empty one, gives a result that tests false and fills the error
    // text. This step comes last because it destroys the table that the earlier ones read.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 基础资料"));
    QString error;
    EXPECT_FALSE(login::department_list(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LoginKeys, ButtonAndEnterRules)
{
    // "ab" with "123" is the shortest pair that passes; taking one character from either text
    // disables the button.
    EXPECT_TRUE(login::login_enabled(QStringLiteral("ab"), QStringLiteral("123")));
    EXPECT_FALSE(login::login_enabled(QStringLiteral("a"), QStringLiteral("123")));
    EXPECT_FALSE(login::login_enabled(QStringLiteral("ab"), QStringLiteral("12")));
    // Blanks at both ends do not count. " abc " keeps three characters and passes, while "ab   "
    // is five characters long but keeps two and is refused.
    EXPECT_TRUE(login::enter_runs_login(QStringLiteral(" abc ")));
    EXPECT_FALSE(login::enter_runs_login(QStringLiteral("   a")));
    EXPECT_FALSE(login::enter_runs_login(QStringLiteral("ab   ")));
}

TEST_F(Login, ThreeWrongPasswordsRefuseAndTheCountSurvivesAChangeOfOperator)
{
    test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("right1"));
    test_operators::add(home, QStringLiteral("王五"), QStringLiteral("质检"), QStringLiteral("right2"));
    const QString dept = QStringLiteral("质检");
    // try_login works on this variable by reference, so the same one must go into each call for
    // the failures to add up across operators.
    int failed = 0;
    // The password differs from the stored one in letter case alone, which is enough to make it
    // wrong.
    EXPECT_EQ(login::try_login(dept, QStringLiteral("张三"), QStringLiteral("RIGHT1"), failed).outcome,
              login::Outcome::WrongPassword);
    EXPECT_EQ(login::try_login(dept, QStringLiteral("王五"), QStringLiteral("nope"), failed).outcome,
              login::Outcome::WrongPassword);
    // An unknown name after two wrong passwords still comes back as NotFound. The refusal arrives
    // with the next wrong password of a known operator.
    EXPECT_EQ(login::try_login(dept, QStringLiteral("没有"), QStringLiteral("nope"), failed).outcome,
              login::Outcome::NotFound);
    EXPECT_EQ(login::try_login(dept, QStringLiteral("张三"), QStringLiteral("nope"), failed).outcome,
              login::Outcome::Refused);
    // Four attempts leave three boxes: two for a wrong password and one for the refusal.
    EXPECT_EQ(recorder.texts(),
              (QStringList{QStringLiteral("用户名或者密码错误！"), QStringLiteral("用户名或者密码错误！"),
                           QStringLiteral("您无权操作本系统！")}));
    for (const auto& call : recorder.calls) {
        EXPECT_EQ(call.caption, QStringLiteral("登陆提醒"));
        EXPECT_EQ(call.style, int(dialogs::Exclamation));
    }
}

TEST_F(Login, TheRightPasswordLogsInUnlessTheOperatorIsDisabled)
{
    test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("right1"));
    test_operators::add(home, QStringLiteral("停用"), QStringLiteral("质检"), QStringLiteral("right2"), false);
    // Starting at 2 puts the caller one wrong password away from a refusal, and the right password
    // must still get in.
    int failed = 2;
    const auto a = login::try_login(QStringLiteral("质检"), QStringLiteral("张三"), QStringLiteral("right1"), failed);
    ASSERT_EQ(a.outcome, login::Outcome::LoggedIn);
    EXPECT_EQ(a.result.department, QStringLiteral("质检"));
    EXPECT_EQ(a.result.user_name, QStringLiteral("张三"));
    EXPECT_EQ(a.result.authority, QStringLiteral("1010"));
    EXPECT_EQ(a.result.role, QStringLiteral("普通用户"));
    // The first operator added to the shipped table gets number 2.
    EXPECT_EQ(a.result.operator_id, 2);
    EXPECT_TRUE(recorder.calls.empty());

    // The password is the right one, so the outcome can only come from the account being disabled.
    EXPECT_EQ(
        login::try_login(QStringLiteral("质检"), QStringLiteral("停用"), QStringLiteral("right2"), failed).outcome,
        login::Outcome::Disabled);
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("权限限制，请和系统管理员联系！")});
    // A disabled account is not a wrong password: after both calls the count still stands at 2.
    EXPECT_EQ(failed, 2);

    // The shipped administrator with the password of the installation.
    failed = 0;
    EXPECT_EQ(
        login::try_login(QStringLiteral("系统管理"), QStringLiteral("Admin"), ProgramFolder::admin_password(), failed)
            .outcome,
        login::Outcome::LoggedIn);
}

TEST_F(Login, AResetStoresTheNewHashOnlyAfterTheMailWentOut)
{
    test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("old-pw"));
    const QString dept = QStringLiteral("质检"), user = QStringLiteral("张三"), mail = QStringLiteral("zs@example.com");
    // Kept for comparison, since a reset that sends nothing must leave exactly this hash in the
    // table.
    const QString before = stored_hash(home, user);

    // Stands in for a mail sender: it notes the body and returns the answer set in the struct. The
    // function it hands out holds a pointer to the struct, so the struct must outlive it, and a
    // later change of answer takes effect.
    struct Fake {
        bool answer;
        QStringList bodies;
        login::Sender sender()
        {
            return [this](const db::RowSet&, const QString& to, const QString& cc, const QString& subject,
                          const QString& body, const QString& att) {
                // The receiver is passed as name, one backslash and address; the doubled backslash
                // is C++ escaping.
                EXPECT_EQ(to, QStringLiteral("张三\\zs@example.com"));
                EXPECT_TRUE(cc.isEmpty() && att.isEmpty());
                EXPECT_EQ(subject, QStringLiteral("密码重置"));
                bodies << body;
                return answer;
            };
        }
    };
    Fake cdo{false, {}}, jmail{false, {}};

    EXPECT_EQ(login::reset_by_mail(dept, user, QString(), cdo.sender(), jmail.sender()),
              login::ResetOutcome::NoAddress);
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("没有输入邮箱地址")});
    recorder.clear();
    // The address is given now, but row 6 of 颜色设置 has no mail account yet. The reset stops there
    // and explains it in a box that closes after 2000 ms.
    EXPECT_EQ(login::reset_by_mail(dept, user, mail, cdo.sender(), jmail.sender()), login::ResetOutcome::NoAccount);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text,
              QStringLiteral("邮件服务器参数未设置不能重置密码\r\r如无法通过邮箱重置登录密码，可向管理员申请重置密码"));
    EXPECT_EQ(recorder.calls[0].timeout_ms, 2000);

    // Fills in the sending account (address, user, server and password) and an address row for 张三.
    // With the account present the outcome moves on from NoAccount to NotSent.
    exec_sql(home.system_db(), QStringLiteral(R"(
        UPDATE 颜色设置 SET 超上偏差 = 'qc@example.com', 超上内控 = 'qc', 超下内控 = 'smtp.example.com', 超下偏差 = 'pw'
          WHERE 序号 = 6;
        INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'zs@example.com', '', '');
    )"));
    // A row that no administrator saved for the account is mailed nothing.
    EXPECT_EQ(login::reset_by_mail(dept, user, mail, cdo.sender(), jmail.sender()), login::ResetOutcome::NotSent);
    EXPECT_TRUE(cdo.bodies.isEmpty() && jmail.bodies.isEmpty());
    // Once the address is confirmed, the same request gets as far as the senders.
    test_operators::confirm_reset_address(home, user, dept, mail);
    // Another letter case is another address; both senders failing leave the password as it was.
    recorder.clear();
    EXPECT_EQ(login::reset_by_mail(dept, user, QStringLiteral("ZS@example.com"), cdo.sender(), jmail.sender()),
              login::ResetOutcome::NotSent);
    EXPECT_TRUE(cdo.bodies.isEmpty());
    EXPECT_EQ(login::reset_by_mail(dept, user, mail, cdo.sender(), jmail.sender()), login::ResetOutcome::NotSent);
    // One body in each list shows that a single reset tried both senders once, the second after
    // the first had failed.
    EXPECT_EQ(cdo.bodies.size(), 1);
    EXPECT_EQ(jmail.bodies.size(), 1);
    EXPECT_EQ(stored_hash(home, user), before);
    EXPECT_EQ(recorder.calls.back().text, QStringLiteral("【张三】没有设置收件人邮箱或输入的邮箱不正确或不能发送邮件\r"
                                                         "\r如无法邮箱重置登录密码，可向管理员申请重置密码"));

    // The first sender fails, the second one sends: the mailed password is the new one.
    jmail.answer = true;
    recorder.clear();
    // cdo still answers false, so the success comes from jmail alone. The failure of the first
    // sender must not show a box of its own here.
    EXPECT_EQ(login::reset_by_mail(dept, user, mail, cdo.sender(), jmail.sender()), login::ResetOutcome::Sent);
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("新密码已发送到你的邮箱，请登录邮箱查看")});
    const QString body = jmail.bodies.last();
    const QString suffix = QStringLiteral("为【") + dialogs::program_caption() +
                           QStringLiteral("】你新的登陆密码，你正通过邮箱方式重置登录密码");
    // The mail is the new password followed directly by this fixed text. Cutting the suffix off
    // gives the password back, which works only if the body really ends with it.
    ASSERT_TRUE(body.endsWith(suffix));
    const QString new_password = body.left(body.size() - suffix.size());
    EXPECT_GE(new_password.size(), 8);
    // The table holds a hash, so the mailed text is checked through password_verify. The old
    // password must fail, as the reset replaces it.
    EXPECT_TRUE(password::password_verify(new_password, stored_hash(home, user)));
    EXPECT_FALSE(password::password_verify(QStringLiteral("old-pw"), stored_hash(home, user)));
}

// A reset through the real senders that cannot send: the boxes of the two
// senders, then the reset's own message, each in Chinese; nothing else.
TEST_F(Login, AFailedResetShowsTheSendersAndTheResetMessagesOnly)
{
    test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("old-pw"));
    const QString before = stored_hash(home, QStringLiteral("张三"));
    exec_sql(home.system_db(),
             QStringLiteral("INSERT INTO mail_man_set VALUES (1, '质检', '张三', 'zs@example.com', '', '');"));
    test_operators::confirm_reset_address(home, QStringLiteral("张三"), QStringLiteral("质检"),
                                          QStringLiteral("zs@example.com"));
    // Stores the given host in the mail account, runs a reset with the default senders and returns
    // the boxes by value. The copy matters because the next run clears the recorder.
    auto reset_through = [&](const QString& host) {
        exec_sql(home.system_db(), QStringLiteral("UPDATE 颜色设置 SET 超上偏差 = 'qc@example.com', 超上内控 = 'qc', "
                                                  "超下内控 = '%1', 超下偏差 = 'pw' WHERE 序号 = 6")
                                       .arg(host));
        recorder.clear();
        EXPECT_EQ(
            login::reset_by_mail(QStringLiteral("质检"), QStringLiteral("张三"), QStringLiteral("zs@example.com")),
            login::ResetOutcome::NotSent);
        return recorder.calls;
    };
    using Call = dialogs::Recorder::Call;
    const QString caption = dialogs::program_caption();
    const Call not_sent{QStringLiteral("message"),
                        QStringLiteral("【张三】没有设置收件人邮箱或输入的邮箱不正确或不能发送邮件\r\r"
                                       "如无法邮箱重置登录密码，可向管理员申请重置密码"),
                        caption, dialogs::None, 0};
    auto expect_calls = [](const std::vector<Call>& got, const std::vector<Call>& want) {
        // ASSERT_EQ leaves just this lambda when the sizes differ, which keeps the loop from
        // reading past the end of got. The index in the messages tells which box was wrong.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].kind, want[i].kind) << i;
            EXPECT_EQ(got[i].text, want[i].text) << i;
            EXPECT_EQ(got[i].caption, want[i].caption) << i;
            EXPECT_EQ(got[i].style, want[i].style) << i;
            EXPECT_EQ(got[i].timeout_ms, want[i].timeout_ms) << i;
        }
    };

    // Nothing listens on the port.
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(loopback::free_port());
    // Three boxes are expected in this order: one from each sender, then the message of the reset
    // itself. The two senders word the same failed connection differently.
    expect_calls(reset_through(closed),
                 {{QStringLiteral("message"), QStringLiteral("网络未连接! "), caption, dialogs::None, 0},
                  {QStringLiteral("notice"), QStringLiteral("无法连接邮件服务器“%1”").arg(closed),
                   QStringLiteral("提示"), dialogs::None, 3000},
                  not_sent});

    // A server with a checked certificate that refuses the login.
    QTemporaryDir dir;
    // The certificate and key must be on disk before the server is built with their paths.
    ASSERT_TRUE(test_smtp::make_certificate(dir.path()));
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted, dir.filePath(QStringLiteral("cert.pem")),
                           dir.filePath(QStringLiteral("key.pem")), true);
    ASSERT_TRUE(smtp.ready());
    // The server's own certificate is named as the authority file, so the connection can get
    // through TLS and fail at the login. The variable belongs to the whole process and is removed
    // right after the run, or later tests would see it.
    qputenv("QUENVOR_MAIL_CA_FILE", QFile::encodeName(dir.filePath(QStringLiteral("cert.pem"))));
    const auto refused = reset_through(smtp.host_and_port());
    qunsetenv("QUENVOR_MAIL_CA_FILE");
    // Each sender's text, then the server's words.
    const QString words =
        QStringLiteral("邮件服务器拒绝了邮箱用户名或密码（535 5.7.8 Authentication credentials invalid）");
    expect_calls(refused,
                 {{QStringLiteral("notice"),
                   QStringLiteral(" 收信邮件地址不存在\r\r发件人的用户名或密码错误或未开IMTP服务\r\r") + words,
                   QStringLiteral("请改正再发"), dialogs::None, 3000},
                  {QStringLiteral("notice"), QStringLiteral("发件人的用户名或密码错误或未开IMTP服务\r") + words,
                   QStringLiteral("请改正再发"), dialogs::None, 3000},
                  not_sent});
    EXPECT_EQ(smtp.auth_attempts().size(), 2);  // once by each sender, over TLS, and refused
    for (const QString& attempt : smtp.auth_attempts()) EXPECT_TRUE(attempt.endsWith(QStringLiteral("tls=yes")));
    EXPECT_TRUE(smtp.messages().isEmpty());
    // Neither the closed port nor the refused login may touch the stored password.
    EXPECT_EQ(stored_hash(home, QStringLiteral("张三")), before);
}

TEST(LoginAddress, TheFormatNoticeOnLeavingTheAddressBox)
{
    // This test has no fixture, so it needs a recorder of its own to catch the notice.
    dialogs::Recorder recorder;
    EXPECT_FALSE(login::address_format_warning(QStringLiteral("a@b")));  // three characters: nothing
    EXPECT_FALSE(login::address_format_warning(QStringLiteral("zs@example.com")));
    // Four characters are enough to be judged: "ab@c" gets the notice, while the shorter "a@b"
    // above passes without one.
    EXPECT_TRUE(login::address_format_warning(QStringLiteral("ab@c")));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("邮箱格式不符合要求，请确认"));
    EXPECT_EQ(recorder.calls[0].timeout_ms, 2000);
    EXPECT_EQ(recorder.calls[0].style, int(dialogs::Exclamation));
}

}  // namespace
