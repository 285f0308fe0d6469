/*
 * Checks the two mail profiles, cdo and jmail, by sending real SMTP traffic to a local test
 * server. The account is written to the settings table and read back as a grid, which the senders
 * take as an argument. The server's records of messages, logins and sessions show what was sent,
 * and the dialog recorder shows what the user was told. The scripted server plays one behaviour
 * per start, so that retries, refusals and certificate failures can be checked by count and by
 * text. Environment variables shorten the waits and choose the trusted certificate.
 */
#include "data/mail_senders.h"
#include "data/db_files.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/smtp_server.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace {

// Plain sends use this fixture directly, and the scripted server's fixture builds on it. Every
// test gets its own settings table and an empty recorder.
class MailTool : public ::testing::Test {
protected:
    // The mail account of settings rows 6 and 7, pointing at a server.
    db::RowSet account(const QString& host)
    {
        // The host is the one part that varies. It is written as host and port together, in the
        // form the test server reports.
        exec_sql(home.system_db(), QStringLiteral("UPDATE 颜色设置 SET 超上偏差 = 'qc@example.com', 超上内控 = 'qc', "
                                                  "超下内控 = '%1', 超下偏差 = 'secret' WHERE 序号 = 6; "
                                                  "UPDATE 颜色设置 SET 超上偏差 = '质检部' WHERE 序号 = 7;")
                                       .arg(host));
        // The grid is read after the update. A test that changes the host must therefore pass on
        // the grid returned by that call, not one it got earlier.
        return settings_store::grid();
    }
    ProgramFolder home;
    dialogs::Recorder recorder;
};

// This is a test of positions, not a full address check. The dot need not follow the @ sign:
// ab.c@d passes with its dot third, while a.b@c fails with its dot second. An address may not
// start with @ or end with a dot.
TEST(MailAddress, PlausibilityTestOfTheEntryPanelAndTheLogin)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"a@b.c", true},  {"@b.c", false},  {"abc.de", false}, {"a@b.c.", false},
        {"a.b@c", false}, {"ab.c@d", true}, {"", false},       {"a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mail_tool::is_mail_address(QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST(MailAddress, RecipientAndAttachmentLists)
{
    // Entries are separated by semicolons, and the address is the part after the first backslash.
    // The semicolon at the end adds no empty entry, and a third part, as in the next check, is
    // ignored.
    EXPECT_EQ(mail_tool::recipient_addresses(QStringLiteral("张三\\a@b.c;李四\\d@e.f;")),
              (QStringList{QStringLiteral("a@b.c"), QStringLiteral("d@e.f")}));
    EXPECT_EQ(mail_tool::recipient_addresses(QStringLiteral("张三\\a@b.c\\备注")),
              QStringList{QStringLiteral("a@b.c")});
    // An entry without a backslash is kept with an empty address instead of being dropped. The
    // failure test below relies on this for its message about the address “”.
    EXPECT_EQ(mail_tool::recipient_addresses(QStringLiteral("a@b.c")), QStringList{QString()});

    QTemporaryDir dir;
    // Opening the file for writing creates it, and the temporary QFile closes it at the end of the
    // statement.
    QFile(dir.filePath(QStringLiteral("a.txt"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(mail_tool::attachment_files(dir.filePath(QStringLiteral("a.txt")) + QLatin1Char(';') +
                                          dir.filePath(QStringLiteral("gone.txt"))),
              QStringList{dir.filePath(QStringLiteral("a.txt"))});
}

TEST_F(MailTool, BothProfilesSendThroughTheAccountOfTheSettings)
{
    test_smtp::Server smtp;
    ASSERT_TRUE(smtp.ready());
    const db::RowSet settings = account(smtp.host_and_port());
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("A1_1215.docx"));
    // The file is closed before sending, so that its buffered content is on disk when the sender
    // reads the attachment.
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("report");
    f.close();

    // cdo sends first and jmail second, which is why got[0] and got[1] below stand for these
    // profiles. One of the two attachments does not exist, and the mail must go out all the same.
    ASSERT_TRUE(mail_tool::cdo_send_mail(settings, QStringLiteral("王五\\boss@example.com"),
                                         QStringLiteral("赵六\\copy@example.com"), QStringLiteral("A1超差数据(12-15)"),
                                         QStringLiteral("外径 10.2"),
                                         report + QStringLiteral(";") + dir.filePath(QStringLiteral("gone.docx"))));
    ASSERT_TRUE(mail_tool::jmail_send_mail(settings, QStringLiteral("王五\\boss@example.com"), QString(),
                                           QStringLiteral("群发"), QStringLiteral("正文"), QString()));
    EXPECT_TRUE(recorder.calls.empty()) << recorder.texts().join(QLatin1Char('|')).toStdString();

    const QStringList got = smtp.messages();
    // The checks below index both messages, so the test has to stop here if one is missing.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(test_smtp::header(got[0], QStringLiteral("From")), QStringLiteral("qc@example.com"));
    // The copy recipient must be among the recipients given to the server, not merely named in a
    // header of the mail.
    EXPECT_TRUE(test_smtp::header(got[0], QStringLiteral("X-RcptTo")).contains(QStringLiteral("copy@example.com")));
    EXPECT_TRUE(got[0].contains(QStringLiteral("A1_1215.docx")));  // the existing attachment, the missing one left out
    EXPECT_FALSE(got[0].contains(QStringLiteral("gone.docx")));
    // jmail puts a display name before the address in angle brackets, while cdo gives the bare
    // address.
    EXPECT_TRUE(test_smtp::header(got[1], QStringLiteral("From")).endsWith(QStringLiteral("<qc@example.com>")));
    EXPECT_NE(test_smtp::header(got[1], QStringLiteral("From")), QStringLiteral("qc@example.com"));  // display name
    EXPECT_EQ(test_smtp::header(got[1], QStringLiteral("X-Priority")), QStringLiteral("3"));
}

TEST_F(MailTool, FailuresShowTheMessageOfTheirProfile)
{
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted);
    ASSERT_TRUE(smtp.ready());
    const db::RowSet settings = account(smtp.host_and_port());
    // The first, second and last cases fail on the recipient text itself: no entry at all, or an
    // entry with an empty address. The other two reach the server, and its 550 reply is added to
    // the profile's own text.
    struct Case {
        bool cdo;
        QString recipients;
        QString kind, text, caption;
    } cases[] = {
        {true, ";", "message", "错误! 收信人地址未填写", dialogs::program_caption()},
        {true, "王五 boss@example.com", "message", "其他错误!（超时、附件太大、邮箱已满） \r\r收件人邮箱地址“”不正确",
         dialogs::program_caption()},
        // The profile's own text, then the refused address and the server's words.
        {true, "无名\\nobody@example.com", "notice",
         " 收信邮件地址不存在\r\r发件人的用户名或密码错误或未开IMTP服务\r\r"
         "邮件服务器拒绝了收件人“nobody@example.com”（550 5.1.1 no such user）",
         "请改正再发"},
        {false, "无名\\nobody@example.com", "notice",
         "有收件邮件地址不存在\r或发件人的用户名或密码错误或未开IMTP服务\r"
         "邮件服务器拒绝了收件人“nobody@example.com”（550 5.1.1 no such user）",
         "请改正再发"},
        {false, ";", "notice", "没有收件人", "提示"},
    };
    for (const Case& c : cases) {
        recorder.clear();
        const bool sent = c.cdo ? mail_tool::cdo_send_mail(settings, c.recipients, QString(), "s", "b", QString())
                                : mail_tool::jmail_send_mail(settings, c.recipients, QString(), "s", "b", QString());
        EXPECT_FALSE(sent) << c.recipients.toStdString();
        ASSERT_EQ(recorder.calls.size(), 1u) << c.recipients.toStdString();
        EXPECT_EQ(recorder.calls[0].kind, c.kind);
        EXPECT_EQ(recorder.calls[0].text, c.text);
        EXPECT_EQ(recorder.calls[0].caption, c.caption);
        // Just the "notice" kind has its display time checked, at 3000 ms.
        if (c.kind == QLatin1String("notice")) {
            EXPECT_EQ(recorder.calls[0].timeout_ms, 3000);
        }
    }
    EXPECT_TRUE(smtp.messages().isEmpty());

    // A server that is not there.
    recorder.clear();
    // The account now names a port that was free a moment ago, so the connection itself fails. The
    // user gets a short text with no server reply in it.
    const db::RowSet gone = account(QStringLiteral("127.0.0.1:%1").arg(test_smtp::free_port()));
    EXPECT_FALSE(
        mail_tool::cdo_send_mail(gone, QStringLiteral("王五\\boss@example.com"), QString(), "s", "b", QString()));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("网络未连接! "));
}

// A scripted server taught one behaviour, the account of the settings
// pointing at it, and the answer time of the senders shortened.
class MailToolServer : public MailTool {
protected:
    // Environment variables outlive the fixture object, so a short answer time or a foreign
    // certificate would otherwise carry over into the next test.
    void TearDown() override
    {
        qunsetenv("QUENVOR_MAIL_CA_FILE");
        qunsetenv("QUENVOR_MAIL_REPLY_SECONDS");
        qunsetenv("QUENVOR_MAIL_RETRY_SECONDS");
    }
    // Can be called repeatedly in one test. Each call replaces the server, so its message, login
    // and session records begin empty, and rewrites the host in the settings. The returned grid
    // belongs to the new server.
    db::RowSet start(const QString& behaviour, bool tls = false, bool refuse_login = false)
    {
        qputenv("QUENVOR_MAIL_RETRY_SECONDS", "0");  // no pause between the attempts of a mail
        if (tls) {
            // EXPECT is used here because the fatal ASSERT macros need a function that returns
            // void.
            EXPECT_TRUE(test_smtp::make_certificate(certs.path()));
            // The sender is told to trust the very certificate the server will present. A test
            // that wants an untrusted issuer unsets this variable after the start.
            qputenv("QUENVOR_MAIL_CA_FILE", QFile::encodeName(certs.filePath(QStringLiteral("cert.pem"))));
        }
        smtp = std::make_unique<test_smtp::Server>(
            test_smtp::Server::Kind::Scripted, tls ? certs.filePath(QStringLiteral("cert.pem")) : QString(),
            tls ? certs.filePath(QStringLiteral("key.pem")) : QString(), refuse_login, behaviour);
        EXPECT_TRUE(smtp->ready());
        return account(smtp->host_and_port());
    }
    // Both profiles get the same subject and body, with no copy and no attachment, so that
    // differences in the outcome come from the profile, the recipient or the server.
    bool send(const db::RowSet& settings, bool cdo, const QString& to = QStringLiteral("王五\\boss@example.com"))
    {
        return cdo ? mail_tool::cdo_send_mail(settings, to, QString(), QStringLiteral("A1超差数据(12-15)"),
                                              QStringLiteral("外径 10.2"), QString())
                   : mail_tool::jmail_send_mail(settings, to, QString(), QStringLiteral("A1超差数据(12-15)"),
                                                QStringLiteral("外径 10.2"), QString());
    }
    // The sessions that greeted the server (the server's readiness probe does not), and those
    // of them that did not end with QUIT.
    std::pair<int, int> greeted_and_unended() const
    {
        int greeted = 0, unended = 0;
        bool greets = false, quits = false;
        // Books the session that has just ended and resets both flags. A session without a
        // greeting adds to neither count.
        const auto close = [&] {
            if (greets) ++greeted;
            if (greets && !quits) ++unended;
            greets = quits = false;
        };
        for (const QString& line : smtp->sessions()) {
            // A new connection marks the end of the one before it. The lines CONNECT, CONNECT,
            // EHLO x, QUIT thus give one greeted session and none unended, as the first connection
            // never greeted.
            if (line == QLatin1String("CONNECT")) close();
            greets = greets || line.startsWith(QLatin1String("EHLO "));
            quits = quits || line == QLatin1String("QUIT");
        }
        // No CONNECT follows the last session, so it has to be booked here or it would be missing
        // from the counts.
        close();
        return {greeted, unended};
    }

    // Members are destroyed in reverse order, so the server goes before the folder with its
    // certificate and key.
    QTemporaryDir certs;
    std::unique_ptr<test_smtp::Server> smtp;
};

// The server takes the message and never answers its final ".": it may hold
// the mail, so it is not sent again, and the text says so.
TEST_F(MailToolServer, AMailTheServerMayHoldIsNotSentAgain)
{
    const db::RowSet settings = start(QStringLiteral("D"));
    // The server stays silent after the message, so the test has to wait this out once for each
    // profile. The variable must be set before the first send.
    qputenv("QUENVOR_MAIL_REPLY_SECONDS", "2");
    const QString unconfirmed =
        QStringLiteral("邮件服务器没有确认是否收到这封邮件，请先确认收件人是否已收到，再决定是否重发");
    EXPECT_FALSE(send(settings, true));
    // The server did get the message, although the send reports failure. A second attempt would
    // make this 2.
    EXPECT_EQ(smtp->messages().size(), 1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, unconfirmed);
    EXPECT_EQ(recorder.calls[0].kind, QStringLiteral("message"));

    recorder.clear();
    EXPECT_FALSE(send(settings, false));
    // The server is still the same one, so 2 means one message from each profile and no repeat.
    EXPECT_EQ(smtp->messages().size(), 2);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, unconfirmed);
    EXPECT_EQ(recorder.calls[0].caption, QStringLiteral("提示"));
}

// A step that cannot have delivered is tried again, with the same message.
TEST_F(MailToolServer, TheAttemptsOfOneMailCarryOneMessageIdAndDate)
{
    const db::RowSet settings = start(QStringLiteral("E"));
    // The server refuses the message twice and takes it the third time, which uses all three
    // attempts and still counts as success.
    ASSERT_TRUE(send(settings, true)) << recorder.texts().join('|').toStdString();
    const QStringList refused = smtp->refused_messages(), got = smtp->messages();
    ASSERT_EQ(refused.size(), 2);
    ASSERT_EQ(got.size(), 1);
    for (const char* name : {"Message-ID", "Date"}) {
        const QString value = test_smtp::header(got[0], QString::fromLatin1(name));
        // Without this check, a header missing from every attempt would compare as equal and pass.
        EXPECT_FALSE(value.isEmpty()) << name;
        // A receiver can recognise a repeated mail by its Message-ID, so the headers must be made
        // once per mail and not once per attempt.
        for (const QString& r : refused) EXPECT_EQ(test_smtp::header(r, QString::fromLatin1(name)), value) << name;
    }
}

// A refused login is tried once: many providers lock an account after a few.
TEST_F(MailToolServer, ARefusedLoginIsNotTriedAgain)
{
    // The login is refused over TLS, because without encryption the sender does not give the
    // password and would never get to this step.
    const db::RowSet settings = start(QString(), true, true);
    EXPECT_FALSE(send(settings, true));
    EXPECT_EQ(smtp->auth_attempts().size(), 1) << smtp->auth_attempts().join('|').toStdString();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].text.startsWith(
        QStringLiteral(" 收信邮件地址不存在\r\r发件人的用户名或密码错误或未开IMTP服务\r\r")))
        << recorder.calls[0].text.toStdString();
    // 535 is the SMTP reply for failed authentication. The user sees it after the profile's
    // general text.
    EXPECT_TRUE(recorder.calls[0].text.contains(QStringLiteral("535"))) << recorder.calls[0].text.toStdString();

    recorder.clear();
    EXPECT_FALSE(send(settings, false));
    // The attempts add up on one server: one from cdo and one from jmail.
    EXPECT_EQ(smtp->auth_attempts().size(), 2);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].text.startsWith(QStringLiteral("发件人的用户名或密码错误或未开IMTP服务\r")))
        << recorder.calls[0].text.toStdString();
    EXPECT_TRUE(smtp->messages().isEmpty());
    // Each session ended with QUIT, the refused logins too.
    EXPECT_EQ(greeted_and_unended(), std::make_pair(2, 0)) << smtp->sessions().join('|').toStdString();
}

// Refusals that told the user something else name what the server said.
TEST_F(MailToolServer, RefusalsGiveTheServersReply)
{
    // The cdo rows mostly begin with the profile's general text, while the jmail rows go straight
    // to the cause. Where the server is named, the expected start ends at the colon, because the
    // port differs from run to run. An empty last entry is contained in every text, so those rows
    // rest on the start alone.
    struct Case {
        const char* behaviour;
        bool cdo;
        const char* starts;  // the profile's own text, or the sender's
        const char* names;   // what the text must name besides
    } cases[] = {
        {"S", true, "其他错误!（超时、附件太大、邮箱已满） \r\r邮件超过了邮件服务器允许的大小",
         "（552 5.3.4 Message size exceeds fixed limit）"},
        {"S", false, "邮件超过了邮件服务器允许的大小", "（552 5.3.4 Message size exceeds fixed limit）"},
        {"R", true, "其他错误!（超时、附件太大、邮箱已满） \r\r邮件服务器不接受本机的名称", "504 5.5.2"},
        {"R", false, "邮件服务器不接受本机的名称", "Helo command rejected"},
        // The account has a login, the loopback server no STARTTLS: the mail
        // goes without the login, and the server wants one.
        {"A", true,
         "邮件服务器“127.0.0.1:", "要求登录，但没有提供加密连接（STARTTLS），邮箱密码不能明文发送（554 5.7.1"},
        {"A", false, "邮件服务器“127.0.0.1:", "Relay access denied"},
        // A greeting refused, whatever the words: the step that was refused.
        {"G", true, "其他错误!（超时、附件太大、邮箱已满） \r\r邮件服务器不接受本机的名称“[127.0.0.1]”",
         "（550 Administrative prohibition）"},
        {"G", false, "邮件服务器不接受本机的名称“[127.0.0.1]”（550 Administrative prohibition）", ""},
        {"G=554 5.7.1 Access denied", false, "邮件服务器不接受本机的名称“[127.0.0.1]”（554 5.7.1 Access denied）", ""},
        // Told by the greeting of a busy server.
        {"C", true,
         "其他错误!（超时、附件太大、邮箱已满） \r\r邮件服务器“127.0.0.1:", "（421 4.3.2 Service not available）"},
        {"C", false, "邮件服务器“127.0.0.1:", "（421 4.3.2 Service not available）"},
        // A refused banner is the server's refusal of the connection, not of a recipient or the password.
        {"B=550 Administrative prohibition", true, "其他错误!（超时、附件太大、邮箱已满） \r\r邮件服务器“127.0.0.1:",
         "拒绝了连接（550 Administrative prohibition）"},
        {"B=550 Administrative prohibition", false,
         "邮件服务器“127.0.0.1:", "拒绝了连接（550 Administrative prohibition）"},
        // A recipient refused for now is no address that does not exist.
        {"A=451 4.3.0 Temporary lookup failure", true,
         "其他错误!（超时、附件太大、邮箱已满） \r\r邮件服务器拒绝了收件人“boss@example.com”",
         "（451 4.3.0 Temporary lookup failure）"},
        {"A=451 4.3.0 Temporary lookup failure", false, "邮件服务器拒绝了收件人“boss@example.com”",
         "（451 4.3.0 Temporary lookup failure）"},
        // A sender refused at RCPT names the sender, and this machine refused names it.
        {"A=550 5.7.1 <qc@example.com>: Sender address rejected: not owned by user", false,
         "邮件服务器拒绝了发件人“qc@example.com”", "Sender address rejected"},
        {"A=550 5.7.1 <localhost[127.0.0.1]>: Client host rejected: Access denied", false,
         "邮件服务器“127.0.0.1:", "拒绝了本机“[127.0.0.1]”（550 5.7.1"},
    };
    for (const Case& c : cases) {
        // Several behaviours appear twice, once per profile, so a failure has to name both to be
        // found.
        SCOPED_TRACE(std::string(c.behaviour) + (c.cdo ? " cdo" : " jmail"));
        // Every case gets a new server, so the checks on messages and sessions below speak of this
        // case alone.
        const db::RowSet settings = start(QString::fromLatin1(c.behaviour));
        recorder.clear();
        EXPECT_FALSE(send(settings, c.cdo));
        ASSERT_EQ(recorder.calls.size(), 1u);
        const QString text = recorder.calls[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.starts))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.names))) << text.toStdString();
        EXPECT_TRUE(smtp->messages().isEmpty());
        // Refused sessions must be closed with QUIT too, whichever step was refused.
        EXPECT_EQ(greeted_and_unended().second, 0) << smtp->sessions().join('|').toStdString();
    }
}

// A refusal for good is sent once; what may pass the next time is tried
// three times. The server counts the sessions that greeted it.
TEST_F(MailToolServer, ARefusalForGoodIsNotSentAgain)
{
    // sessions counts the attempts that greeted the server, and uploads the message bodies it
    // refused. F is refused after the body, giving 1 and 1. X fails three times before a body is
    // sent, giving 3 and 0. E has two bodies refused and the third taken, giving 3 and 2.
    const struct {
        const char* behaviour;
        const char* to;
        bool tls;  // STARTTLS with a certificate whose issuer is not trusted
        int sessions, uploads;
    } cases[] = {
        {"", "无名\\nobody@example.com", false, 1, 0}, {"S", "王五\\boss@example.com", false, 1, 0},
        {"F", "王五\\boss@example.com", false, 1, 1},  {"G", "王五\\boss@example.com", false, 1, 0},
        {"", "王五\\boss@example.com", true, 1, 0},    {"X", "王五\\boss@example.com", false, 3, 0},
        {"E", "王五\\boss@example.com", false, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.behaviour) + (c.tls ? " tls" : ""));
        for (const bool cdo : {true, false}) {
            const db::RowSet settings = start(QString::fromLatin1(c.behaviour), c.tls);
            // start() has just made the certificate trusted, so the variable is removed again to
            // let the check fail.
            if (c.tls) qunsetenv("QUENVOR_MAIL_CA_FILE");
            recorder.clear();
            // E is the one behaviour that ends in a delivered mail. Comparing with a std::string
            // compares the characters, where two char pointers would compare addresses.
            EXPECT_EQ(send(settings, cdo, QString::fromUtf8(c.to)), c.behaviour == std::string("E"));
            EXPECT_EQ(greeted_and_unended().first, c.sessions) << smtp->sessions().join('|').toStdString();
            EXPECT_EQ(smtp->refused_messages().size(), c.uploads);
        }
    }
}

// A server with the common rule that the greeting name be a domain name:
// the sender greets with a full name or an address literal.
TEST_F(MailToolServer, TheGreetingNamesTheMachineAsServersRequire)
{
    // The server plays the stricter rule, so a bare machine name in the greeting would make both
    // sends fail.
    const db::RowSet settings = start(QStringLiteral("H"));
    ASSERT_TRUE(send(settings, true)) << recorder.texts().join('|').toStdString();
    ASSERT_TRUE(send(settings, false)) << recorder.texts().join('|').toStdString();
    EXPECT_EQ(smtp->messages().size(), 2);
    const QStringList sessions = smtp->sessions();
    EXPECT_EQ(greeted_and_unended(), std::make_pair(2, 0)) << sessions.join('|').toStdString();
    for (const QString& line : sessions) {
        if (!line.startsWith(QLatin1String("EHLO "))) continue;
        // "EHLO " is five characters long, and the rest of the line is the name the sender gave.
        const QString name = line.mid(5);
        EXPECT_TRUE(name == QLatin1String("[127.0.0.1]") || (name.contains('.') && !name.startsWith('[')))
            << name.toStdString();
    }
}

// A certificate that fails its check says how, with the library's words.
TEST_F(MailToolServer, ACertificateThatFailsSaysHow)
{
    const db::RowSet settings = start(QString(), true);
    qunsetenv("QUENVOR_MAIL_CA_FILE");  // the certificate's own issuer is not trusted
    EXPECT_FALSE(send(settings, false));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].text.contains(QStringLiteral("证书的签发者不受信任（")))
        << recorder.calls[0].text.toStdString();
    EXPECT_TRUE(recorder.calls[0].text.contains(QStringLiteral("certificate"))) << "libcurl's own cause";

    // Trusted, but made out for another host name.
    qputenv("QUENVOR_MAIL_CA_FILE", QFile::encodeName(certs.filePath(QStringLiteral("cert.pem"))));
    // The same server is addressed by another name. Its certificate is trusted again, which leaves
    // the host name as the thing that cannot match.
    const db::RowSet other = account(QStringLiteral("localhost:%1").arg(smtp->port()));
    recorder.clear();
    EXPECT_FALSE(send(other, true));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].text.contains(QStringLiteral("证书属于另一个主机名（")))
        << recorder.calls[0].text.toStdString();
    // The certificate is checked before the login, so a server that fails the check never sees the
    // user name or the password.
    EXPECT_TRUE(smtp->auth_attempts().isEmpty());
    EXPECT_TRUE(smtp->messages().isEmpty());

    // Trusted and for this host, but expired: the same certificate signed anew to have ended yesterday.
    const QString expired = certs.filePath(QStringLiteral("expired.pem"));
    QProcess openssl;
    // Needs the openssl program on the search path. The existing key signs the certificate again
    // with a life of -1 days, so its end lies before its start.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("x509"), QStringLiteral("-in"), certs.filePath(QStringLiteral("cert.pem")),
                   QStringLiteral("-signkey"), certs.filePath(QStringLiteral("key.pem")), QStringLiteral("-days"),
                   QStringLiteral("-1"), QStringLiteral("-out"), expired});
    // A missing program also stops the test here, because waitForFinished() returns false when the
    // process never started.
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
    // A second server runs beside the first and presents the expired certificate with the same
    // key.
    test_smtp::Server old_certificate(test_smtp::Server::Kind::Scripted, expired,
                                      certs.filePath(QStringLiteral("key.pem")));
    ASSERT_TRUE(old_certificate.ready());
    // The expired certificate is itself made the trusted one, so the date is left as the reason
    // for the failure, not the issuer.
    qputenv("QUENVOR_MAIL_CA_FILE", QFile::encodeName(expired));
    recorder.clear();
    EXPECT_FALSE(send(account(old_certificate.host_and_port()), false));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].text.contains(QStringLiteral("证书已过期或尚未生效（")))
        << recorder.calls[0].text.toStdString();
    EXPECT_TRUE(old_certificate.auth_attempts().isEmpty());
}

TEST_F(MailTool, SentMarkAndComponentSwitchWriteOnlyTheirRow)
{
    // Both rows start unsent and differ in type, so a mark that hits the wrong row or both rows
    // shows in the read below.
    exec_sql(home.size_db(), QStringLiteral(R"(
        INSERT INTO mail_data (序号, 收件人, 主题, 内容, 发送状态, 日期, 邮件类型) VALUES
          (1, 'x', 'A', 'c', 'False', '2026-12-15', '超差数据'),
          (2, 'x', 'B', 'c', 'False', '2026-12-15', '群发数据');
    )"));
    EXPECT_TRUE(mail_tool::set_mail_sent(QStringLiteral("群发数据"), 2));
    // A call that matches no row returns false without a dialog, as the empty recorder further
    // down confirms.
    EXPECT_FALSE(mail_tool::set_mail_sent(QStringLiteral("超差数据"), 2));   // the type must match too
    EXPECT_FALSE(mail_tool::set_mail_sent(QStringLiteral("超差数据"), 99));  // deleted meanwhile
    db::Connection c = fun_ml::connect(home.size_db());
    db::RowSet rs = c.query(QStringLiteral("SELECT 发送状态 FROM mail_data ORDER BY 自动编号"));
    ASSERT_EQ(rs.recordCount(), 2);
    // Row 1 is still unsent after three calls, so just the row that matched both type and number
    // was written.
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("False"));
    EXPECT_EQ(rs.text(0, 1), QStringLiteral("True"));

    // An empty name is a valid setting and is stored as an empty cell.
    EXPECT_TRUE(mail_tool::repair_mail_component(QString()));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kMailComponent), QString());
    EXPECT_TRUE(mail_tool::repair_mail_component(QStringLiteral("CDO")));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kMailComponent), QStringLiteral("CDO"));
    // The neighbouring setting keeps its value, which shows that the switch writes one cell and
    // not the whole grid.
    EXPECT_EQ(settings_store::cell(settings_store::cells::kSendInterval), QStringLiteral("3"));
    EXPECT_TRUE(recorder.calls.empty());

    exec_sql(home.size_db(), QStringLiteral("DROP TABLE mail_data"));
    // A database error also returns false but is reported to the user, unlike a mail that was
    // merely not found.
    EXPECT_FALSE(mail_tool::set_mail_sent(QStringLiteral("群发数据"), 2));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("请不要更改数据库"));
}

}  // namespace
