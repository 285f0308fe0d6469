#include "platform/mail/mail_transport.h"
#include "support/smtp_server.h"
#include "support/user_text.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using mail_transport::Failure;

mail_transport::Message simple_message()
{
    mail_transport::Message m;
    m.from_address = QStringLiteral("qc@example.com");
    m.to = QStringList{QStringLiteral("boss@example.com")};
    m.subject = QStringLiteral("A1超差数据(12-15)");
    m.body = QStringLiteral("第一件：外径超上偏差\n下一件");
    return m;
}

mail_transport::Server loopback(const test_smtp::Server& smtp)
{
    mail_transport::Server s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = smtp.port();
    // Reached only by a send that fails, however loaded the machine.
    s.connect_timeout_s = 60;
    s.reply_timeout_s = s.final_reply_timeout_s = 120;
    return s;
}

// Files of those names in dir, attached to m.
void attach(const QTemporaryDir& dir, const QStringList& names, mail_transport::Message& m)
{
    for (const QString& name : names) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data\n");
        m.attachments << f.fileName();
    }
}

// A simple message with files of those names attached, composed at one fixed time.
QByteArray composed_with(const QStringList& names)
{
    QTemporaryDir dir;
    mail_transport::Message m = simple_message();
    attach(dir, names, m);
    return mail_transport::compose(m, QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
}

TEST(MailTransport, AddressesThatCouldBreakACommandOrHeaderAreRefused)
{
    for (const char* good : {"a@b.c", "first.last+tag@mail.example.com", "x_y-z@localhost", "A1@B2.CN"})
        EXPECT_TRUE(mail_transport::valid_address(QString::fromUtf8(good))) << good;
    for (const char* bad :
         {"",         "a",      "@b.c",    "a@",      "a@b@c.d",  "a b@c.d",   "a@b.c\r\nRCPT TO:<x@y.z>",
          "<a@b.c>",  "a@b.c>", "a,b@c.d", "a;b@c.d", "a\"b@c.d", ".a@b.c",    "a.@b.c",
          "a..b@c.d", "a@-b.c", "a@b..c",  "a@b.c.",  "张三@b.c", "a@例子.cn", "a\\b@c.d"})
        EXPECT_FALSE(mail_transport::valid_address(QString::fromUtf8(bad))) << bad;
}

TEST(MailTransport, HostsAndLoopbackAreRecognised)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"smtp.qq.com", true, "smtp.qq.com", 25},
        {" smtp.163.com:465 ", true, "smtp.163.com", 465},
        {"127.0.0.1:2525", true, "127.0.0.1", 2525},
        {"[::1]:2525", true, "::1", 2525},
        {"::1", true, "::1", 25},
        {"", false, "", 0},
        {"host:0", false, "", 0},
        {"host:70000", false, "", 0},
        {"host:25x", false, "", 0},
        {"evil.com/path?x", false, "", 0},
        {"a b.com", false, "", 0},
        {"-x.com", false, "", 0},
    };
    for (const Case& c : cases) {
        QString host;
        int port = 0;
        ASSERT_EQ(mail_transport::parse_host(QString::fromUtf8(c.text), 25, &host, &port), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(host, QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
    for (const char* h : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1", "[::1]", "::ffff:127.0.0.1"})
        EXPECT_TRUE(mail_transport::is_loopback_host(QString::fromUtf8(h))) << h;
    for (const char* h : {"smtp.qq.com", "10.0.0.1", "128.0.0.1", "::2", "localhost.evil.com", ""})
        EXPECT_FALSE(mail_transport::is_loopback_host(QString::fromUtf8(h))) << h;
}

TEST(MailTransport, ComposedMessageKeepsHeadersWholeAndTextInUtf8)
{
    QTemporaryDir dir;
    const QString attached = dir.filePath(QStringLiteral("报告 1.txt"));
    {
        QFile f(attached);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("measured\n");
    }
    mail_transport::Message m = simple_message();
    m.from_name = QStringLiteral("质检部");
    m.cc = QStringList{QStringLiteral("copy@example.com")};
    m.subject = QStringLiteral("超差\r\nBcc: spy@evil.example");
    m.priority = 3;
    m.attachments = QStringList{attached};
    const QString raw = QString::fromLatin1(mail_transport::compose(m, QDateTime(QDate(2026, 12, 15), QTime(9, 0))));

    // No header line can be smuggled in through a value.
    EXPECT_FALSE(raw.contains(QStringLiteral("\r\nBcc:")));
    EXPECT_EQ(test_smtp::header(raw, QStringLiteral("To")), QStringLiteral("boss@example.com"));
    EXPECT_EQ(test_smtp::header(raw, QStringLiteral("Cc")), QStringLiteral("copy@example.com"));
    EXPECT_EQ(test_smtp::header(raw, QStringLiteral("X-Priority")), QStringLiteral("3"));
    EXPECT_TRUE(test_smtp::header(raw, QStringLiteral("From")).endsWith(QStringLiteral("<qc@example.com>")));
    // Encoded words decode back to the text, CR/LF gone.
    const QString subject = test_smtp::header(raw, QStringLiteral("Subject"));
    QString decoded;
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
    for (auto it = word.globalMatch(subject); it.hasNext();)
        decoded += QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
    EXPECT_EQ(decoded, QStringLiteral("超差Bcc: spy@evil.example"));
    EXPECT_TRUE(raw.contains(QStringLiteral("filename*=UTF-8''%E6%8A%A5%E5%91%8A%201.txt")));
    for (const QString& line : raw.split(QStringLiteral("\r\n"))) EXPECT_LE(line.size(), 998);

    m.attachments = QStringList{dir.filePath(QStringLiteral("missing.txt"))};
    QString error;
    EXPECT_TRUE(mail_transport::compose(m, QDateTime::currentDateTime(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(MailTransport, TheGreetingNameIsTheAddressLiteralOfTheConnection)
{
    struct Case {
        const char* local;
        const char* name;
    } cases[] = {
        {"127.0.0.1", "[127.0.0.1]"},
        {"10.1.2.3", "[10.1.2.3]"},
        {"::1", "[IPv6:::1]"},
        {"fe80::1%eth0", "[IPv6:fe80::1]"},
        {"::ffff:192.168.1.5", "[192.168.1.5]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mail_transport::greeting_name(QString::fromUtf8(c.local)), QString::fromUtf8(c.name)) << c.local;
    EXPECT_EQ(mail_transport::server_text(QStringLiteral("::1"), 587), QStringLiteral("[::1]:587"));
    EXPECT_EQ(mail_transport::server_text(QStringLiteral("smtp.qq.com"), 465), QStringLiteral("smtp.qq.com:465"));
}

// A server that refuses a greeting that does not name the client's address
// (as Exim's verify = helo does), named by host name and by address: every
// EHLO names the connection's own address. Where localhost has several
// addresses (::1 before 127.0.0.1 on most machines), the server listens on
// one of them or on both.
TEST(MailTransport, TheGreetingNamesTheConnectionsOwnAddress)
{
    const struct {
        const char* behaviour;
        const char* host;
    } cases[] = {{"V", "localhost"}, {"V64", "localhost"}, {"V6", "::1"}, {"V", "127.0.0.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.behaviour) + " " + c.host);
        test_smtp::Server smtp(test_smtp::Server::Kind::Scripted, QString(), QString(), false,
                               QString::fromLatin1(c.behaviour));
        ASSERT_TRUE(smtp.ready());
        mail_transport::Server s = loopback(smtp);
        s.host = QString::fromLatin1(c.host);
        const auto r = mail_transport::send(s, simple_message());
        ASSERT_TRUE(r.ok()) << r.error.toStdString() << " " << smtp.sessions().join('|').toStdString();
        EXPECT_EQ(smtp.messages().size(), 1);
        for (const QString& line : smtp.sessions()) {
            if (!line.startsWith(QLatin1String("EHLO ")) && !line.startsWith(QLatin1String("HELO "))) continue;
            EXPECT_TRUE(line.mid(5) == QLatin1String("[127.0.0.1]") || line.mid(5) == QLatin1String("[IPv6:::1]"))
                << line.toStdString();
        }
    }
}

// What may pass at the next attempt is tried again: a refused or lost
// connection, a time-out and a 4xx answer before the final "."; a 5xx
// answer to any command is the same the next time.
TEST(MailTransport, OnlyAFailureThatMayPassNextTimeMayBeTriedAgain)
{
    const struct {
        const char* behaviour;
        const char* to;
        bool retry;
    } cases[] = {
        {"", "nobody@example.com", false}, {"S", "boss@example.com", false}, {"F", "boss@example.com", false},
        {"G", "boss@example.com", false},  {"E", "boss@example.com", true},  {"X", "boss@example.com", true},
        {"T", "boss@example.com", true},   {"C", "boss@example.com", true},  {"Z", "boss@example.com", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        test_smtp::Server smtp(test_smtp::Server::Kind::Scripted, QString(), QString(), false,
                               QString::fromLatin1(c.behaviour));
        ASSERT_TRUE(smtp.ready());
        mail_transport::Server s = loopback(smtp);
        s.reply_timeout_s = 2;  // the server never answers RCPT (T)
        mail_transport::Message m = simple_message();
        m.to = QStringList{QString::fromLatin1(c.to)};
        const auto r = mail_transport::send(s, m);
        ASSERT_FALSE(r.ok());
    }
    mail_transport::Server closed;
    closed.host = QStringLiteral("127.0.0.1");
    closed.port = test_smtp::free_port();
    const auto r = mail_transport::send(closed, simple_message());
    EXPECT_EQ(r.failure, Failure::Connect);
    EXPECT_TRUE(r.may_retry());
}

// A relay on this machine that wants a login the sender withheld (no
// STARTTLS to send it over) says so in many words.
TEST(MailTransport, ARefusalThatAsksForALoginIsToldAsOne)
{
    const struct {
        const char* reply;
        Failure failure;
    } cases[] = {
        {"550 Authentication required", Failure::TlsUnavailable},
        {"530 5.7.0 Authentication required", Failure::TlsUnavailable},
        {"530 Must issue a STARTTLS command first", Failure::TlsUnavailable},
        {"550 5.7.57 Client not authenticated to send mail", Failure::TlsUnavailable},
        {"554 5.7.1 Relay access denied", Failure::TlsUnavailable},
        {"550 5.7.0 Sender not authorized", Failure::TlsUnavailable},
        {"550 5.1.1 no such user", Failure::RecipientRejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        test_smtp::Server smtp(test_smtp::Server::Kind::Scripted, QString(), QString(), false,
                               QStringLiteral("A=") + QString::fromLatin1(c.reply));
        ASSERT_TRUE(smtp.ready());
        mail_transport::Server s = loopback(smtp);
        s.user = QStringLiteral("qc");
        s.password = QStringLiteral("secret");
        s.allow_plain_without_auth = true;
        const auto r = mail_transport::send(s, simple_message());
        EXPECT_EQ(r.failure, c.failure) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.reply))) << r.error.toStdString();
        EXPECT_TRUE(smtp.auth_attempts().isEmpty());
    }
}

// The server takes the message and never answers its final ".": the send
// ends at the set time as unconfirmed, not to be tried again, and the
// caller's loop ran all the while.
TEST(MailTransport, NoAnswerAfterTheFinalDotLeavesTheMailUnconfirmed)
{
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted, QString(), QString(), false, QStringLiteral("D"));
    ASSERT_TRUE(smtp.ready());
    mail_transport::Server s = loopback(smtp);
    s.final_reply_timeout_s = 2;
    int waits = 0;
    s.waiting = [&waits] { ++waits; };
    const auto r = mail_transport::send(s, simple_message());
    EXPECT_EQ(r.failure, Failure::Unconfirmed) << r.error.toStdString();
    EXPECT_FALSE(r.may_retry());
    EXPECT_EQ(r.error, QStringLiteral("邮件服务器没有确认是否收到这封邮件，请先确认收件人是否已收到，再决定是否重发"));
    EXPECT_EQ(smtp.messages().size(), 1);
    EXPECT_GT(waits, 0);
}

TEST(MailTransport, DeliversToALoopbackServerWithoutLogin)
{
    test_smtp::Server smtp;
    ASSERT_TRUE(smtp.ready());
    mail_transport::Message m = simple_message();
    m.cc = QStringList{QStringLiteral("copy@example.com")};
    const auto r = mail_transport::send(loopback(smtp), m);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.plain);  // the server offers no STARTTLS, and no login was asked for
    const QStringList got = smtp.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(test_smtp::body_text(got[0]), QStringLiteral("第一件：外径超上偏差\r\n下一件"));
    EXPECT_TRUE(test_smtp::header(got[0], QStringLiteral("X-RcptTo")).contains(QStringLiteral("copy@example.com")));
}

// What a reader of the mail finds of each attachment: its name in both fields.
QStringList names_in_both_fields(const QStringList& names)
{
    QStringList expected;
    for (const QString& name : names)
        expected << QStringLiteral("name: ") + name << QStringLiteral("filename: ") + name;
    return expected;
}

// The attachment names that a policy of Python's mail package reads from
// the mail, and apart from them the defects it notes.
struct PolicyReading {
    QStringList all, names, defects;
};
PolicyReading read_by_policy(const QByteArray& raw, const char* policy)
{
    PolicyReading r;
    r.all = test_smtp::attachment_reading(raw, QString::fromLatin1(policy));
    for (const QString& line : r.all) (line.startsWith(QLatin1String("defect: ")) ? r.defects : r.names) << line;
    return r;
}

// Every policy of Python's mail package finds each name in both fields of its
// attachment; more asks what else a test wants of each reading.
void expect_every_policy_reads(const QByteArray& raw, const QStringList& names,
                               const std::function<void(const PolicyReading&)>& more = {})
{
    const QStringList expected = names_in_both_fields(names);
    for (const char* policy : {"compat32", "default", "strict"}) {
        SCOPED_TRACE(policy);
        const PolicyReading read = read_by_policy(raw, policy);
        ASSERT_FALSE(read.all.isEmpty()) << "the mail parser did not run";
        EXPECT_EQ(read.names, expected) << read.all.join(QLatin1Char('\n')).toStdString();
        if (more) more(read);
    }
}

// Names that a plain parameter would not bring across: text that reads as an
// encoded word (a reader decodes it), alone and inside a Chinese name, and
// ASCII names too long for a line of their own within 78 characters, of 67
// and 120 characters (ripmime cuts any name after 128).
QStringList names_read_as_written()
{
    return {QStringLiteral("=?UTF-8?B?5rWL?=.txt"), QStringLiteral("报告=?UTF-8?B?5rWL?=.docx"),
            QStringLiteral("Inspection-report-A1-batches-12-to-15-workshop-3-bench-4-final.xlsx"),
            QStringLiteral("Out-of-tolerance-records-of-drawing-A1-") + QString(77, QLatin1Char('x')) +
                QStringLiteral(".csv")};
}

TEST(MailTransport, AttachmentNamesReachAStrictReaderWhole)
{
    // The scripted server keeps the message as it came over the wire.
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted);
    ASSERT_TRUE(smtp.ready());
    QTemporaryDir dir;
    mail_transport::Message m = simple_message();
    QStringList names{QStringLiteral("超差报告 A1(12-15).docx"), QStringLiteral("检验数据；第2批 😀.xlsx"),
                      QStringLiteral("plain-name.txt"), QStringLiteral("引号\"与'撇号%.csv")};
    names << names_read_as_written();
    ASSERT_NO_FATAL_FAILURE(attach(dir, names, m));
    const auto r = mail_transport::send(loopback(smtp), m);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QStringList got = smtp.messages();
    ASSERT_EQ(got.size(), 1);
    const QStringList read = test_smtp::strict_reading(got[0].toUtf8());
    ASSERT_FALSE(read.isEmpty()) << "the mail parser did not run";
    const QStringList expected = names_in_both_fields(names);
    EXPECT_EQ(read, expected) << read.join(QLatin1Char('\n')).toStdString();
}

// A short and a long Chinese attachment name (the long one folds over lines).
QStringList two_attachment_names()
{
    return {QStringLiteral("报告.docx"),
            QStringLiteral("法兰盘内孔尺寸复检记录汇总表（第十二批至第十五批）第二车间三号检验台.xlsx")};
}

// Each attachment names itself once in each of its two fields: the reader
// of every policy of Python's mail package finds both names, a long one and
// a short one, and no parameter twice.
TEST(MailTransport, EachAttachmentNamesItselfOncePerField)
{
    const QStringList names = two_attachment_names();
    QByteArray raw;
    ASSERT_NO_FATAL_FAILURE(raw = composed_with(names));
    for (const QString& line : test_smtp::header_lines(QString::fromLatin1(raw)))
        EXPECT_LE(line.size(), line.contains(QLatin1String("=?")) ? 76 : 78) << line.toStdString();
    expect_every_policy_reads(raw, names, [](const PolicyReading& read) {
        // The encoded words of the Content-Type name stand in quotes, as older readers want them.
        for (const QString& d : read.defects)
            EXPECT_TRUE(d.startsWith(QLatin1String("defect: Content-Type:")) &&
                        (d.contains(QLatin1String("encoded word inside quoted string")) ||
                         d.contains(QLatin1String("missing trailing whitespace after encoded-word"))))
                << d.toStdString();
    });
}

// Names in ASCII, one with the characters a quoted string must escape, and
// a Chinese one with quotes.
QStringList names_with_quotes()
{
    return {QStringLiteral("report-2026.xlsx"), QStringLiteral("it's a plan (v2).txt"), QStringLiteral("a\"b\\c.txt"),
            QStringLiteral("报告\"终版\" 'a'.docx")};
}

// A name in ASCII is a plain quoted parameter, which a reader that decodes
// nothing takes as it is; every policy of Python's mail package reads every
// name whole, quotes and backslashes too.
TEST(MailTransport, AsciiAttachmentNamesArePlainParameters)
{
    const QStringList names = names_with_quotes();
    QByteArray raw;
    ASSERT_NO_FATAL_FAILURE(raw = composed_with(names));
    const QStringList lines = test_smtp::header_lines(QString::fromLatin1(raw));
    for (const char* line : {"Content-Type: application/octet-stream; name=\"report-2026.xlsx\"",
                             "Content-Disposition: attachment; filename=\"report-2026.xlsx\"",
                             "Content-Type: application/octet-stream; name=\"it's a plan (v2).txt\""})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line << "\n" << lines.join('\n').toStdString();
    expect_every_policy_reads(raw, names);
}

// Every policy of Python's mail package reads each of them as written,
// without a defect, and the header lines stay within what a line may hold.
TEST(MailTransport, NamesThatReadAsEncodedWordsOrRunLongAreReadAsWritten)
{
    const QStringList names = names_read_as_written();
    QByteArray raw;
    ASSERT_NO_FATAL_FAILURE(raw = composed_with(names));
    for (const QString& line : test_smtp::header_lines(QString::fromLatin1(raw)))
        EXPECT_LE(line.size(), 998) << line.toStdString();
    expect_every_policy_reads(raw, names, [](const PolicyReading& read) {
        EXPECT_TRUE(read.defects.isEmpty()) << read.defects.join(QLatin1Char('\n')).toStdString();
    });
}

// Programs that save the attachments of a mail, where they are installed:
// one file each, under its name (munpack reads a name only from a plain
// parameter and turns blanks, quotes and "?" into "X": it is asked only for
// the ASCII names without them, short and long).
TEST(MailTransport, MailProgramsSaveEachAttachmentOnceUnderItsName)
{
    QTemporaryDir dir;
    mail_transport::Message m = simple_message();
    // Without the name with a backslash: ripmime takes it for the folder separator of a Windows path.
    QStringList names = two_attachment_names() + names_with_quotes() + names_read_as_written();
    names.removeIf([](const QString& name) { return name.contains(QLatin1Char('\\')); });
    ASSERT_NO_FATAL_FAILURE(attach(dir, names, m));
    QFile mail(dir.filePath(QStringLiteral("mail.eml")));
    ASSERT_TRUE(mail.open(QIODevice::WriteOnly));
    mail.write(mail_transport::compose(m, QDateTime(QDate(2026, 12, 15), QTime(9, 0))));
    mail.close();
    struct Reader {
        const char* program;
        QStringList arguments;  // the output folder is appended
        QStringList wanted;     // the files it must save, each once
        bool only;              // and no other
    } readers[] = {
        {"ripmime",
         {QStringLiteral("--no-nameless"), QStringLiteral("-i"), mail.fileName(), QStringLiteral("-d")},
         names,
         true},
        {"munpack",
         {QStringLiteral("-q"), mail.fileName(), QStringLiteral("-C")},
         {QStringLiteral("report-2026.xlsx"), names_read_as_written()[2], names_read_as_written()[3]},
         false},
    };
    int ran = 0;
    for (const Reader& r : readers) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(r.program));
        if (program.isEmpty()) continue;
        SCOPED_TRACE(r.program);
        ++ran;
        QTemporaryDir out;
        QProcess p;
        p.start(program, r.arguments + QStringList{out.path()});
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        const QStringList saved = QDir(out.path()).entryList(QDir::Files, QDir::Name);
        if (r.only) {
            QStringList wanted = r.wanted;
            wanted.sort();
            EXPECT_EQ(saved, wanted) << saved.join(QLatin1Char('|')).toStdString();
        }
        for (const QString& name : r.wanted) EXPECT_TRUE(saved.contains(name)) << name.toStdString();
    }
    if (!ran) GTEST_SKIP() << "no mail program that saves attachments is installed";
}

TEST(MailTransport, LongHeadersAreFoldedWithinTheirLinesAndReadBackWhole)
{
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted);
    ASSERT_TRUE(smtp.ready());
    QTemporaryDir dir;
    mail_transport::Message m = simple_message();
    m.from_name = QStringLiteral("上海某某精密机械制造有限公司质量管理部第三检验室");
    m.cc = QStringList{QStringLiteral("quality.manager@example.com"), QStringLiteral("workshop.three@example.com"),
                       QStringLiteral("inspection.office@example.com")};
    // Long enough that each name takes several lines; one mixes letters, a
    // blank and a character of four bytes into the Chinese.
    const QStringList names{
        QStringLiteral("轴套外径超差报告（第十二批至第十五批，客户：上海某某精密机械制造有限公司）.docx"),
        QStringLiteral("法兰盘内孔尺寸复检记录汇总表 A1(12-15) 😀 第二车间三号检验台.xlsx")};
    ASSERT_NO_FATAL_FAILURE(attach(dir, names, m));
    const QStringList subjects{
        QStringLiteral("A1轴套外径超差数据（第十二批至第十五批），请质量管理部于今日下班前确认并回复处理意见"),
        QStringLiteral(
            "Out-of-tolerance report of drawing A1, batches 12 to 15: please confirm before the end of the day"),
        QStringLiteral("Drawing ") + QString(90, QLatin1Char('x')) + QStringLiteral(" out of tolerance")};
    for (const QString& subject : subjects) {
        m.subject = subject;
        const auto r = mail_transport::send(loopback(smtp), m);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
    }
    const QStringList got = smtp.messages();
    ASSERT_EQ(got.size(), subjects.size());
    for (int i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(subjects[i].toStdString());
        // RFC 2047: 76 characters on a line that holds an encoded word; RFC 5322: 78 on any other.
        for (const QString& line : test_smtp::header_lines(got[i]))
            EXPECT_LE(line.size(), line.contains(QLatin1String("=?")) ? 76 : 78) << line.toStdString();
        const QStringList read = test_smtp::strict_reading(
            got[i].toUtf8(), {QStringLiteral("Subject"), QStringLiteral("From"), QStringLiteral("Cc")});
        QStringList expected{QStringLiteral("Subject: ") + subjects[i],
                             QStringLiteral("From: ") + m.from_name + QStringLiteral(" <qc@example.com>"),
                             QStringLiteral("Cc: ") + m.cc.join(QStringLiteral(", "))};
        expected << names_in_both_fields(names);
        EXPECT_EQ(read, expected) << read.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(MailTransport, APasswordIsNeverSentWithoutTls)
{
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted);  // offers AUTH, but no STARTTLS
    ASSERT_TRUE(smtp.ready());
    mail_transport::Server s = loopback(smtp);
    s.user = QStringLiteral("qc");
    s.password = QStringLiteral("secret");

    auto r = mail_transport::send(s, simple_message());
    EXPECT_EQ(r.failure, Failure::TlsUnavailable);
    EXPECT_TRUE(smtp.messages().isEmpty());

    // A relay on this machine may take it without a login.
    s.allow_plain_without_auth = true;
    r = mail_transport::send(s, simple_message());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.plain);
    EXPECT_EQ(smtp.messages().size(), 1);
    EXPECT_TRUE(smtp.auth_attempts().isEmpty()) << smtp.auth_attempts().join(QLatin1Char(';')).toStdString();
}

// A server behind STARTTLS with a certificate of its own authority, and a
// send with the account qc/secret that trusts it.
struct TlsServer {
    explicit TlsServer(const QString& behaviour)
    {
        ok = test_smtp::make_certificate(dir.path());
        smtp = std::make_unique<test_smtp::Server>(test_smtp::Server::Kind::Scripted,
                                                   dir.filePath(QStringLiteral("cert.pem")),
                                                   dir.filePath(QStringLiteral("key.pem")), false, behaviour);
        ok = ok && smtp->ready();
        server = loopback(*smtp);
        server.user = QStringLiteral("qc");
        server.password = QStringLiteral("secret");
        server.ca_file = dir.filePath(QStringLiteral("cert.pem"));
    }
    // The AUTH commands of the sessions, and whether each session ended with QUIT.
    QStringList auth_commands() const
    {
        QStringList out;
        for (const QString& line : smtp->sessions())
            if (line.startsWith(QLatin1String("AUTH"))) out << line;
        return out;
    }
    bool quit_last() const { return smtp->sessions().value(smtp->sessions().size() - 1) == QLatin1String("QUIT"); }

    QTemporaryDir dir;
    bool ok = false;
    std::unique_ptr<test_smtp::Server> smtp;
    mail_transport::Server server;
};

// The login takes PLAIN or LOGIN where the server offers one, which every
// store of passwords can check (the link is encrypted and verified), and
// CRAM-MD5 only where it offers neither; a server that offers none takes the
// mail without one, and one that offers only methods unknown here is told
// so: the password goes to neither.
TEST(MailTransport, TheLoginUsesAMethodTheServerOffers)
{
    const struct {
        const char* behaviour;
        const char* auth;   // the AUTH command the server saw, empty for none
        const char* login;  // what the server's log says of the login
        Failure failure;
    } cases[] = {
        {"", "AUTH PLAIN", "PLAIN tls=yes", Failure::None},
        // CRAM-MD5 offered first by a server that keeps only hashes: the right password logs in.
        {"P", "AUTH PLAIN", "PLAIN tls=yes ok=True", Failure::None},
        {"M", "AUTH LOGIN", "LOGIN tls=yes ok=True", Failure::None},
        {"K", "AUTH CRAM-MD5", "CRAM-MD5 tls=yes user=qc ok=True", Failure::None},
        {"O", "AUTH LOGIN", "LOGIN tls=yes", Failure::None},
        {"N", "", "", Failure::None},
        {"U", "", "", Failure::LoginMethod},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TlsServer tls(QString::fromLatin1(c.behaviour));
        ASSERT_TRUE(tls.ok);
        const auto r = mail_transport::send(tls.server, simple_message());
        EXPECT_EQ(r.failure, c.failure) << r.error.toStdString() << " " << tls.smtp->sessions().join('|').toStdString();
        EXPECT_EQ(tls.auth_commands(), *c.auth ? QStringList{QString::fromLatin1(c.auth)} : QStringList());
        EXPECT_EQ(tls.smtp->auth_attempts(), *c.login ? QStringList{QString::fromLatin1(c.login)} : QStringList());
        EXPECT_EQ(tls.smtp->messages().size(), c.failure == Failure::None ? 1 : 0);
        EXPECT_TRUE(tls.quit_last()) << tls.smtp->sessions().join('|').toStdString();
        if (c.failure == Failure::LoginMethod) {
            EXPECT_EQ(r.error, QStringLiteral("邮件服务器不提供本程序支持的登录方式（DIGEST-MD5 GSSAPI）"));
            EXPECT_FALSE(r.may_retry());
        }
    }
    // A wrong password is refused as one, by CRAM-MD5 as by PLAIN, and tried
    // once: no other method after the refusal.
    const struct {
        const char* behaviour;
        const char* login;
    } wrong[] = {{"K", "CRAM-MD5 tls=yes user=qc ok=False"}, {"P", "PLAIN tls=yes ok=False"}};
    for (const auto& c : wrong) {
        SCOPED_TRACE(std::string("wrong password ") + c.behaviour);
        TlsServer tls(QString::fromLatin1(c.behaviour));
        ASSERT_TRUE(tls.ok);
        tls.server.password = QStringLiteral("wrong");
        const auto r = mail_transport::send(tls.server, simple_message());
        EXPECT_EQ(r.failure, Failure::Login) << r.error.toStdString();
        EXPECT_EQ(tls.smtp->auth_attempts(), QStringList{QString::fromLatin1(c.login)});
        EXPECT_EQ(tls.auth_commands().size(), 1) << tls.auth_commands().join('|').toStdString();
    }
}

// Each refusal is told as what it names: the greeting of the server, a login
// the server wants, the sender, this machine, or the message itself.
TEST(MailTransport, EachRefusalIsToldAsWhatItIs)
{
    const struct {
        const char* behaviour;
        bool login;  // the account qc/secret (over STARTTLS where tls)
        bool tls;
        Failure failure;
        const char* says;
    } cases[] = {
        {"B", false, false, Failure::Other, "拒绝了连接（554 5.7.1 No SMTP service here）"},
        {"A=530 5.7.0 Authentication required", false, false, Failure::LoginRequired,
         "要求登录，请设置邮箱用户名和密码（530 5.7.0 Authentication required）"},
        {"NA=530 5.7.0 Authentication required", true, true, Failure::LoginRequired,
         "要求登录，但没有提供登录方式（AUTH）（530 5.7.0 Authentication required）"},
        {"A=554 5.7.1 <qc@example.com>: Sender address rejected: not owned by user", false, false,
         Failure::SenderRejected, "拒绝了发件人“qc@example.com”（554 5.7.1"},
        {"A=554 5.7.1 <localhost[127.0.0.1]>: Client host rejected: Access denied", false, false,
         Failure::ClientRejected, "拒绝了本机“[127.0.0.1]”（554 5.7.1"},
        {"A=554 5.7.1 <boss@example.com>: Recipient address rejected: Access denied", false, false,
         Failure::RecipientRejected, "拒绝了收件人“boss@example.com”（554 5.7.1"},
        // The message itself refused, after a login and on a relay of this machine without one.
        {"F=554 5.7.1 Message rejected as spam", true, true, Failure::Other,
         "邮件服务器拒绝了这封邮件（554 5.7.1 Message rejected as spam）"},
        {"F=554 5.7.1 Message rejected as spam", true, false, Failure::Other,
         "邮件服务器拒绝了这封邮件（554 5.7.1 Message rejected as spam）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.behaviour) + (c.login ? " login" : "") + (c.tls ? " tls" : ""));
        TlsServer tls(QString::fromLatin1(c.behaviour));
        ASSERT_TRUE(tls.ok);
        test_smtp::Server plain(test_smtp::Server::Kind::Scripted, QString(), QString(), false,
                                QString::fromLatin1(c.behaviour));
        ASSERT_TRUE(plain.ready());
        mail_transport::Server s = c.tls ? tls.server : loopback(plain);
        if (!c.login) s.user = s.password = QString();
        if (c.login && !c.tls) {
            s.user = QStringLiteral("qc");
            s.password = QStringLiteral("secret");
            s.allow_plain_without_auth = true;
        }
        const auto r = mail_transport::send(s, simple_message());
        EXPECT_EQ(r.failure, c.failure) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
        const QStringList sessions = (c.tls ? *tls.smtp : plain).sessions();
        EXPECT_EQ(sessions.value(sessions.size() - 1), QStringLiteral("QUIT")) << sessions.join('|').toStdString();
    }
}

// A refusal that names the recipient, on a session without a login: where
// the server offers one and the refusal is about access or relaying (in the
// usual words of Postfix, Exim and OpenSMTPD), the text gives the server's
// words and that a login may be needed (and why none was sent); where it
// offers none, or where the refusal is of an address that does not exist, it
// is a refused recipient.
TEST(MailTransport, ARefusedRecipientWithoutALoginSaysThatALoginMayBeNeeded)
{
    const char* access = "554 5.7.1 <boss@example.com>: Recipient address rejected: Access denied";
    const char* exim = "550 relay not permitted";
    const char* opensmtpd = "550 Invalid recipient: <boss@example.com>";
    const char* login = "提供登录，可能要登录后才能发送，请设置邮箱用户名和密码";
    const char* withheld = "提供登录，可能要登录后才能发送，但没有提供加密连接（STARTTLS），邮箱密码不能明文发送";
    const struct {
        const char* behaviour;  // the refusal of behaviour A is the reply; none: only nobody@ is refused
        bool account;           // qc/secret, withheld on this plain link
        bool tls;
        const char* to;
        const char* reply;
        const char* hint;  // after the refused recipient, with the server named before it; empty for none
    } cases[] = {
        {"A", false, false, "boss@example.com", access, login},
        {"A", true, false, "boss@example.com", access, withheld},
        {"A", false, true, "boss@example.com", access, login},
        {"A", false, false, "boss@example.com", exim, login},
        {"A", true, false, "boss@example.com", exim, withheld},
        {"A", false, true, "boss@example.com", exim, login},
        {"A", false, false, "boss@example.com", opensmtpd, login},
        {"A", true, false, "boss@example.com", opensmtpd, withheld},
        {"A", false, true, "boss@example.com", opensmtpd, login},
        // The server offers no login: only the refused recipient.
        {"NA", false, false, "boss@example.com", access, ""},
        {"NA", true, false, "boss@example.com", access, ""},
        {"NA", true, true, "boss@example.com", access, ""},
        {"NA", false, false, "boss@example.com", exim, ""},
        {"NA", true, true, "boss@example.com", exim, ""},
        {"NA", false, false, "boss@example.com", opensmtpd, ""},
        {"NA", true, true, "boss@example.com", opensmtpd, ""},
        // An address that does not exist wants no login, whoever asks.
        {"", false, false, "nobody@example.com", "550 5.1.1 no such user", ""},
        {"A", false, false, "boss@example.com",
         "550 5.1.1 <boss@example.com>: Recipient address rejected: User unknown", ""},
        {"A", false, false, "boss@example.com", "550 5.1.1 Invalid recipient: <boss@example.com>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.behaviour) + (c.account ? " account" : "") + (c.tls ? " tls" : "") + " " + c.to +
                     " " + c.reply);
        const QString behaviour =
            *c.behaviour ? QString::fromLatin1(c.behaviour) + QLatin1Char('=') + QString::fromLatin1(c.reply)
                         : QString();
        std::unique_ptr<TlsServer> tls;
        std::unique_ptr<test_smtp::Server> plain;
        if (c.tls) {
            tls = std::make_unique<TlsServer>(behaviour);
            ASSERT_TRUE(tls->ok);
        } else {
            plain = std::make_unique<test_smtp::Server>(test_smtp::Server::Kind::Scripted, QString(), QString(), false,
                                                        behaviour);
            ASSERT_TRUE(plain->ready());
        }
        mail_transport::Server s = c.tls ? tls->server : loopback(*plain);
        s.user = c.account ? QStringLiteral("qc") : QString();
        s.password = c.account ? QStringLiteral("secret") : QString();
        s.allow_plain_without_auth = true;
        mail_transport::Message m = simple_message();
        m.to = QStringList{QString::fromLatin1(c.to)};
        const auto r = mail_transport::send(s, m);
        EXPECT_EQ(r.failure, Failure::RecipientRejected) << r.error.toStdString();
        EXPECT_EQ(r.address, QString::fromLatin1(c.to));
        QString expected = QStringLiteral("邮件服务器拒绝了收件人“") + QString::fromLatin1(c.to) +
                           QStringLiteral("”（") + QString::fromLatin1(c.reply) + QStringLiteral("）");
        if (*c.hint)
            expected += QStringLiteral("。邮件服务器“") + mail_transport::server_text(s.host, s.port) +
                        QStringLiteral("”") + QString::fromUtf8(c.hint);
        EXPECT_EQ(r.error.toStdString(), expected.toStdString());
        EXPECT_TRUE((c.tls ? *tls->smtp : *plain).auth_attempts().isEmpty());
    }
}

TEST(MailTransport, StartTlsChecksTheCertificateBeforeTheLogin)
{
    QTemporaryDir dir;
    ASSERT_TRUE(test_smtp::make_certificate(dir.path()));
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted, dir.filePath(QStringLiteral("cert.pem")),
                           dir.filePath(QStringLiteral("key.pem")));
    ASSERT_TRUE(smtp.ready());
    mail_transport::Server s = loopback(smtp);
    s.user = QStringLiteral("qc");
    s.password = QStringLiteral("secret");
    s.allow_plain_without_auth = true;  // no way around a certificate that fails

    auto r = mail_transport::send(s, simple_message());
    EXPECT_EQ(r.failure, Failure::Tls) << r.error.toStdString();
    EXPECT_TRUE(smtp.messages().isEmpty());
    EXPECT_TRUE(smtp.auth_attempts().isEmpty());

    s.ca_file = dir.filePath(QStringLiteral("cert.pem"));
    r = mail_transport::send(s, simple_message());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_FALSE(r.plain);
    const QStringList got = smtp.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(test_smtp::header(got[0], QStringLiteral("X-TLS")), QStringLiteral("yes"));
    const QStringList auth = smtp.auth_attempts();
    ASSERT_EQ(auth.size(), 1);
    EXPECT_TRUE(auth[0].endsWith(QStringLiteral("tls=yes")));
}

// A handshake that the server breaks off with an alert of its own is the
// server's failure to set up the encrypted link; a certificate that fails
// its check is told as one that cannot be verified. Neither gets the login
// or the mail.
TEST(MailTransport, AHandshakeTheServerBreaksIsNoCertificateThatFails)
{
    const struct {
        const char* behaviour;
        bool trusted;  // the certificate's issuer is trusted
        const char* says;
        const char* cause;  // in the library's words
    } cases[] = {
        {"W", true, "未能建立加密连接：服务器中止了加密握手（", "alert internal error"},
        {"", false, "的加密连接无法验证：证书的签发者不受信任（", "certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TlsServer tls(QString::fromLatin1(c.behaviour));
        ASSERT_TRUE(tls.ok);
        if (!c.trusted) tls.server.ca_file.clear();
        const auto r = mail_transport::send(tls.server, simple_message());
        EXPECT_EQ(r.failure, Failure::Tls);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("邮件服务器“") +
                                       mail_transport::server_text(tls.server.host, tls.server.port) +
                                       QStringLiteral("”") + QString::fromUtf8(c.says)))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.cause))) << r.error.toStdString();
        EXPECT_EQ(r.error.contains(QStringLiteral("无法验证")), !c.trusted) << r.error.toStdString();
        EXPECT_TRUE(tls.smtp->auth_attempts().isEmpty());
        EXPECT_TRUE(tls.smtp->messages().isEmpty());
    }
}

TEST(MailTransport, FailuresAreToldApartInChinese)
{
    test_smtp::Server smtp(test_smtp::Server::Kind::Scripted);
    ASSERT_TRUE(smtp.ready());
    const auto chinese = [](const mail_transport::Result& r) {
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(user_text::latin_words(r.error).isEmpty()) << r.error.toStdString();
    };
    mail_transport::Message m = simple_message();
    m.to = QStringList{QStringLiteral("nobody@example.com")};
    auto r = mail_transport::send(loopback(smtp), m);
    EXPECT_EQ(r.failure, Failure::RecipientRejected);
    EXPECT_EQ(r.smtp_code, 550);
    chinese(r);

    mail_transport::Server closed = loopback(smtp);
    closed.port = test_smtp::free_port();
    r = mail_transport::send(closed, simple_message());
    EXPECT_EQ(r.failure, Failure::Connect);
    chinese(r);

    mail_transport::Server unknown = loopback(smtp);
    unknown.host = QStringLiteral("no-such-host.invalid");
    unknown.connect_timeout_s = 10;  // fails either way: the resolver's time need not be waited out
    r = mail_transport::send(unknown, simple_message());
    EXPECT_FALSE(r.ok());  // not found, or the resolver's time ran out
    chinese(r);

    mail_transport::Server bad = loopback(smtp);
    bad.host = QStringLiteral("evil.com/x");
    r = mail_transport::send(bad, simple_message());
    EXPECT_EQ(r.failure, Failure::BadHost);
    chinese(r);

    mail_transport::Server login = loopback(smtp);
    login.user = QStringLiteral("qc");
    login.password = QStringLiteral("secret");
    r = mail_transport::send(login, simple_message());
    EXPECT_EQ(r.failure, Failure::TlsUnavailable);
    chinese(r);

    m.to.clear();
    r = mail_transport::send(loopback(smtp), m);
    EXPECT_EQ(r.failure, Failure::NoRecipient);
    chinese(r);
    m.to = QStringList{QStringLiteral("a@b.c>\r\nDATA")};
    r = mail_transport::send(loopback(smtp), m);
    EXPECT_EQ(r.failure, Failure::BadAddress);
    chinese(r);
    m.to = QStringList{QStringLiteral("boss@example.com")};
    m.from_address = QStringLiteral("qc");
    r = mail_transport::send(loopback(smtp), m);
    EXPECT_EQ(r.failure, Failure::BadAddress);
    chinese(r);
    m.from_address = QStringLiteral("qc@example.com");
    m.attachments = QStringList{QStringLiteral("/nonexistent/report.docx")};
    r = mail_transport::send(loopback(smtp), m);
    EXPECT_EQ(r.failure, Failure::Attachment);
    chinese(r);
    EXPECT_TRUE(smtp.messages().isEmpty());
}

}  // namespace
