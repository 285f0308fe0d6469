// 发送邮件 over a real SMTP server with a checked certificate: the ticked,
// unsent rows of a list go out one by one, the outbox and the list marked
// after each, the pause only between two mails that went out, a stop at the
// first failure; and the gates before anything is sent.
#include "mail/mail_send.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/mail_senders.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "support/loopback.h"
#include "support/program_folder.h"
#include "support/smtp_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The list of the mail window as the run sees it: row text = position,
// sub-item f = field f of the outbox row.
struct FakeList {
    // Chooses the mails that load() reads and is also the sub page the run is told.
    QString page = QStringLiteral("群发数据");
    std::vector<QStringList> rows;
    std::vector<bool> ticks;

    // Reads the rows of the page from the outbox afresh. Field 0 gives way to the position counted
    // from 1, and the other fields keep their numbers, so item 6 is the sent state. All ticks are
    // cleared, so a test sets its ticks after loading.
    void load()
    {
        rows.clear();
        const db::RowSet rs = accessfield::select_rows(fun_ml::size_db_path(), accessfield::keys::kOutbox, page,
                                                       accessfield::ReadContext());
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList items{QString::number(r + 1)};
            for (int f = 1; f < rs.fieldCount(); ++f) items << rs.text(f, r);
            rows.push_back(items);
        }
        ticks.assign(rows.size(), false);
    }
    // The callbacks hold a pointer to this list, not a copy: the run sees later changes, and the
    // list has to outlive the run.
    mail_send::MailList access()
    {
        mail_send::MailList l;
        l.count = [this] { return int(rows.size()); };
        l.sub_page = [this] { return page; };
        l.ticked = [this](int r) { return ticks[std::size_t(r)]; };
        l.text = [this](int r, int f) { return rows[std::size_t(r)].value(f); };
        // Marks the row in memory only. The outbox is written by the run itself, which lets the
        // tests compare the two.
        l.mark_sent = [this](int r) { rows[std::size_t(r)][6] = QStringLiteral("True"); };
        return l;
    }
    // The sent states in list order, to be set beside outbox_states().
    QStringList states() const
    {
        QStringList out;
        for (const QStringList& r : rows) out << r[6];
        return out;
    }
};

// A long subject is split over several encoded words, so each is decoded by itself and the parts
// are joined: "=?UTF-8?B?5LiA?=" gives 一. A subject sent as plain text holds no such word and
// comes out empty.
QString decoded_subject(const QString& raw)
{
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
    QString out;
    for (auto it = word.globalMatch(test_smtp::header(raw, QStringLiteral("Subject"))); it.hasNext();)
        out += QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
    return out;
}

// Runs the sending code against a scripted server on this machine, with the databases of a fresh
// folder. Messages, banner, clock and pauses are recorded instead of shown or waited for.
class MailSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the server starts with the certificate files, and account() stores
        // the host and port of the running server.
        ASSERT_TRUE(test_smtp::make_certificate(certs.path()));
        smtp = std::make_unique<test_smtp::Server>(test_smtp::Server::Kind::Scripted, certs.filePath("cert.pem"),
                                                   certs.filePath("key.pem"));
        ASSERT_TRUE(smtp->ready());
        // Names the test certificate as the one to check the server against; it is signed by
        // nobody the system knows.
        qputenv("QUENVOR_MAIL_CA_FILE", QFile::encodeName(certs.filePath(QStringLiteral("cert.pem"))));
        account(QString());
        reset_shell();
        progress.status = [this](const QString& t) { banner << t; };
        progress.clock = [this](bool on) { clock << on; };
        // Does not sleep but notes the seconds and how many mails had arrived by then, which shows
        // where in the run each pause fell.
        progress.wait = [this](double s) {
            pauses << s;
            pauses_at_send << int(smtp->messages().size());
        };
    }
    // The environment belongs to the whole process, and the file it names goes with the certs
    // folder.
    void TearDown() override { qunsetenv("QUENVOR_MAIL_CA_FILE"); }

    // Puts the shell in the state in which sending is allowed: 新增 mode, a list page that can be
    // sent and all 125 rights. The path is set again because send_command() empties it.
    void reset_shell()
    {
        shell.mode = EntryMode::Add;
        shell.sub_page = QStringLiteral("群发数据");
        shell.authority = QString(125, QLatin1Char('1'));
        shell.command_path = QStringLiteral("打开");
    }
    // Stores a complete account for the running server. An empty component and "CDO" lead to
    // different failure texts; the default pause is 2 seconds.
    void account(const QString& component, const QString& interval = QStringLiteral("2"))
    {
        exec_sql(home.system_db(), QStringLiteral("UPDATE 颜色设置 SET 超上偏差 = 'qc@example.com', 超上内控 = 'qc', "
                                                  "超下内控 = '%1', 超下偏差 = 'secret' WHERE 序号 = 6; "
                                                  "UPDATE 颜色设置 SET 超上偏差 = '质检部', 超上内控 = '%2', "
                                                  "超下内控 = '%3' WHERE 序号 = 7;")
                                       .arg(smtp->host_and_port(), interval, component));
    }
    // Puts one mail in the outbox under the page 群发数据, which FakeList reads. The number fills %1
    // first, then the five texts fill %2 to %6 in a single pass, so a percent sign in a text is
    // not taken for a place to fill. The texts stand between single quotes and must not hold one.
    void queue(int number, const QString& to, const QString& subject, const QString& body,
               const QString& files = QString(), const QString& state = QStringLiteral("False"))
    {
        exec_sql(
            home.size_db(),
            QStringLiteral("INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, 邮件类型) "
                           "VALUES (%1, '%2', '', '%3', '%4', '%5', '%6', '2026-12-15', '群发数据')")
                .arg(number)
                .arg(to, subject, body, files, state));
    }
    // Reads the states over a connection of its own, in the order of 序号, so they show what is
    // stored and not what the list believes.
    QStringList outbox_states()
    {
        db::Connection c = fun_ml::connect(home.size_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT 发送状态 FROM mail_data ORDER BY 序号"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r);
        return out;
    }
    // Writes a small file and gives back its full path. The file is closed when the function
    // returns, so the content is on disk before a mail refers to it.
    QString attachment(const QString& name)
    {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content of " + name.toUtf8());
        return files.filePath(name);
    }
    // Three mails to send with an unticked one among them.
    void three_of_four(const QString& second_to = QStringLiteral("李四\\lisi@example.com"))
    {
        // A recipient is written as name, backslash, address, and several are joined by
        // semicolons, as are the attachments of the third row. One file name holds a space as well
        // as Chinese characters.
        queue(1, QStringLiteral("张三\\zs@example.com;王五\\ww@example.com"), QStringLiteral("第一封：外径超差"),
              QStringLiteral("外径 10.2，请复核"), attachment(QStringLiteral("检验报告 1.docx")));
        queue(2, QStringLiteral("赵六\\zl@example.com"), QStringLiteral("不发"), QStringLiteral("未勾选"));
        // The recipient of this row comes from the caller, so that a test can have the second of
        // the three mails refused.
        queue(3, second_to, QStringLiteral("第二封：内径"), QStringLiteral("内径 5.1"),
              attachment(QStringLiteral("图纸.pdf")) + QLatin1Char(';') + attachment(QStringLiteral("记录.xlsx")));
        queue(4, QStringLiteral("钱七\\qq@example.com"), QStringLiteral("第三封：长度"), QStringLiteral("长度 30"));
        // load() clears the ticks, so they are set after it. The second row stays unticked, and
        // the run has to step over it.
        list.load();
        list.ticks = {true, false, true, true};
    }

    ProgramFolder home;
    // The folders stand before the server and so are removed after it has gone.
    QTemporaryDir certs, files;
    std::unique_ptr<test_smtp::Server> smtp;
    dialogs::Recorder rec;
    Progress progress;
    QStringList banner;
    QList<bool> clock;
    QList<double> pauses;
    QList<int> pauses_at_send;  // mails received when each pause began
    ShellState shell;
    FakeList list;
};

TEST_F(MailSend, TickedMailsWithChineseTextsAndAttachmentsGoOutAndAreMarkedInListAndOutbox)
{
    three_of_four();
    // The answer to the question before sending; it is used up by the one run that gets that far.
    rec.yes_no = {true};
    // A second click on the button while the run lets the message loop run starts nothing.
    std::vector<mail_send::Outcome> nested;
    // Clicks the button once more from inside the running send. The first line keeps this to a
    // single click, however often the message loop is run.
    progress.pump = [&] {
        if (!nested.empty()) return;
        // The inner click works on a copy of the shell, since send_command() empties the path and
        // would otherwise change the state of the outer run.
        ShellState again = shell;
        again.command_path = QStringLiteral("打开");
        nested.push_back(mail_send::send_command(again, list.access(), progress, smtp->host_and_port()));
    };
    EXPECT_EQ(mail_send::send_command(shell, list.access(), progress, smtp->host_and_port()),
              mail_send::Outcome::AllSent);
    EXPECT_EQ(nested, std::vector<mail_send::Outcome>{mail_send::Outcome::Refused});

    // Only the question and the closing message: the inner click was refused without showing
    // anything.
    ASSERT_EQ(rec.calls.size(), 2u) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("question"));
    // Three of the four rows are counted; the unticked one is left out of the number.
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("系统将向外分发【3封群发数据】邮件，是否发送？"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.calls[1].text, QStringLiteral("邮件发送完毕"));
    EXPECT_EQ(rec.calls[1].timeout_ms, 1500);

    const QStringList got = smtp->messages();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(decoded_subject(got[0]), QStringLiteral("第一封：外径超差"));
    EXPECT_EQ(decoded_subject(got[1]), QStringLiteral("第二封：内径"));
    EXPECT_EQ(decoded_subject(got[2]), QStringLiteral("第三封：长度"));
    // The names before the backslash are gone, and both addresses of the first row were given to
    // the server for one mail.
    EXPECT_EQ(test_smtp::header(got[0], QStringLiteral("X-RcptTo")), QStringLiteral("zs@example.com,ww@example.com"));
    EXPECT_EQ(test_smtp::header(got[0], QStringLiteral("X-TLS")), QStringLiteral("yes"));
    // The text is 23 bytes in UTF-8, which makes 32 base64 characters with one "=" at the end.
    // That fits on one line, so it can be searched for whole. The padding also means that the text
    // must end there.
    EXPECT_TRUE(got[0].contains(QString::fromLatin1(QStringLiteral("外径 10.2，请复核").toUtf8().toBase64())));
    // File names travel percent-encoded, so the space in this one arrives as %20.
    EXPECT_TRUE(got[0].contains(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("检验报告 1.docx")))));
    EXPECT_TRUE(got[1].contains(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("图纸.pdf")))));
    EXPECT_TRUE(got[1].contains(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("记录.xlsx")))));
    // The server notes for each login whether the connection was encrypted; the password must not
    // go out before that.
    for (const QString& attempt : smtp->auth_attempts()) EXPECT_TRUE(attempt.endsWith(QStringLiteral("tls=yes")));

    EXPECT_EQ(list.states(), (QStringList{"True", "False", "True", "True"}));
    EXPECT_EQ(outbox_states(), (QStringList{"True", "False", "True", "True"}));
    // One pause after each mail that went out but the last; none for the unticked row.
    EXPECT_EQ(pauses, (QList<double>{2, 2}));
    // Of three mails, the first pause starts with one received and the second with two. A pause
    // after the last would add a 3.
    EXPECT_EQ(pauses_at_send, (QList<int>{1, 2}));
    // The banner is put up once and emptied at the end, and the clock stopped and started once, so
    // the refused inner click touched neither.
    EXPECT_EQ(banner, (QStringList{QStringLiteral("分发邮件过程中，请稍候......"), QString()}));
    EXPECT_EQ(clock, (QList<bool>{false, true}));
    EXPECT_TRUE(shell.command_path.isEmpty());

    // Sent rows stay in the list, ticked and "True": a second run finds nothing to send.
    rec.clear();
    // A row counts only when it is ticked and not yet sent. Here the ticked rows are all "True",
    // and the unsent one has no tick, so the run ends before the question.
    EXPECT_EQ(mail_send::mailsend(list.access(), progress, smtp->host_and_port()), mail_send::Outcome::NothingTicked);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("请勾选要待发数据再发送邮件")});
    EXPECT_EQ(smtp->messages().size(), 3);
}

TEST_F(MailSend, ARefusedMailStopsTheRunThereWithTheMessageOfTheProfile)
{
    // The component stored with the account selects the wording. Both texts end with the server's
    // own answer, so the refused address and the reason can be read.
    const struct {
        QString component, text;
    } cases[] = {
        {QStringLiteral("CDO"), QStringLiteral(" 收信邮件地址不存在\r\r发件人的用户名或密码错误或未开IMTP服务\r\r"
                                               "邮件服务器拒绝了收件人“nobody@example.com”（550 5.1.1 no such user）")},
        {QString(), QStringLiteral("有收件邮件地址不存在\r或发件人的用户名或密码错误或未开IMTP服务\r"
                                   "邮件服务器拒绝了收件人“nobody@example.com”（550 5.1.1 no such user）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component.toStdString());
        // Each round starts with an empty outbox and an account of its own; without the delete,
        // the rows of the first round would be queued twice.
        exec_sql(home.size_db(), QStringLiteral("DELETE FROM mail_data"));
        account(c.component);
        three_of_four(QStringLiteral("无名\\nobody@example.com"));
        // The server is kept for both rounds, so its mails are counted from here.
        const int before = int(smtp->messages().size());
        rec.clear();
        clock.clear();
        pauses.clear();
        rec.yes_no = {true};
        // A 550 is a final refusal and is not tried again, unlike the 451 of the next test.
        EXPECT_EQ(mail_send::mailsend(list.access(), progress, smtp->host_and_port()), mail_send::Outcome::Stopped);
        EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("系统将向外分发【3封群发数据】邮件，是否发送？"), c.text}));
        EXPECT_EQ(rec.last()->caption, QStringLiteral("请改正再发"));
        EXPECT_EQ(smtp->messages().size(), before + 1);
        // The first mail keeps its mark, the third row was refused and the fourth was never tried.
        EXPECT_EQ(list.states(), (QStringList{"True", "False", "False", "False"}));
        // The ticks stay, so once the address is corrected a further run picks up the last two
        // rows without new ticking.
        EXPECT_EQ(list.ticks, (std::vector<bool>{true, false, true, true}));
        EXPECT_EQ(outbox_states(), (QStringList{"True", "False", "False", "False"}));
        EXPECT_EQ(pauses, QList<double>{2});  // before the attempt that failed, none after it
        EXPECT_EQ(clock, (QList<bool>{false, true}));
    }
}

// A server that refuses for a while (451 to the first two messages, as a
// greylisting one does), or whose connection is reset at RCPT in the first
// two sessions (a server process that dies), is given a pause before each
// further attempt, longer each time; 停止 during a pause ends the run there,
// the mail unsent and no failure shown. No mail goes out twice.
TEST_F(MailSend, AMailThatMayPassLaterIsTriedAgainAfterAPauseThatStopEnds)
{
    // The letter tells the scripted server how to behave: "E" answers 451 to the first two
    // messages, "Z" resets the first two sessions.
    const struct {
        const char* behaviour;
        const char* ended;  // the server's log line of a session it ended; empty: refused with 451
    } cases[] = {{"E", ""}, {"Z", "RESET"}};
    // Four runs in all: each kind of trouble once to the end and once stopped.
    for (const auto& c : cases) {
        for (const bool stop : {false, true}) {
            SCOPED_TRACE(std::string(c.behaviour) +
                         (stop ? " stopped in the first pause" : " sent at the third attempt"));
            // A new server for every run starts its counts at zero and its script at the
            // beginning. It has its own port, so the account is stored again after it.
            smtp =
                std::make_unique<test_smtp::Server>(test_smtp::Server::Kind::Scripted, certs.filePath("cert.pem"),
                                                    certs.filePath("key.pem"), false, QString::fromLatin1(c.behaviour));
            ASSERT_TRUE(smtp->ready());
            account(QString());
            exec_sql(home.size_db(), QStringLiteral("DELETE FROM mail_data"));
            queue(1, QStringLiteral("张三\\zs@example.com"), QStringLiteral("第一封：外径超差"),
                  QStringLiteral("外径 10.2"));
            list.load();
            list.ticks = {true};
            rec.clear();
            rec.yes_no = {true};
            // Every connection leaves one CONNECT line in the server's log, so this counts the
            // attempts.
            const auto sessions = [this] { return int(smtp->sessions().count(QStringLiteral("CONNECT"))); };
            QList<double> waits;
            QList<int> sessions_at_wait;  // the sessions the server had seen when each pause began
            bool stopped = false;
            // Takes the place of the fixture's recorder and refers to the variables of this round,
            // so it is set anew each time. The stop is raised inside the pause, as a click on 停止
            // would be.
            progress.wait = [&](double s) {
                waits << s;
                sessions_at_wait << sessions();
                stopped = stop;
            };
            // The run asks this callback whether to go on. It says no stop until the first pause,
            // so one attempt is made in either case.
            mail_send::RunWatch watch;
            watch.stopped = [&stopped] { return stopped; };
            const mail_send::Outcome o = mail_send::mailsend(list.access(), progress, smtp->host_and_port(), watch);
            // A reset is read from the log and a 451 from the list of refused messages; either way
            // this is the number of failed attempts.
            const int ended = *c.ended ? int(smtp->sessions().count(QString::fromLatin1(c.ended)))
                                       : int(smtp->refused_messages().size());
            if (!stop) {
                EXPECT_EQ(o, mail_send::Outcome::AllSent) << rec.texts().join('|').toStdString();
                // The first attempt fails and 5 seconds follow, the second fails and 10 follow,
                // the third succeeds. The sessions seen at the pauses are therefore 1 and 2, and 3
                // at the end.
                EXPECT_EQ(waits, (QList<double>{5, 10}));
                EXPECT_EQ(sessions_at_wait, (QList<int>{1, 2}));
                EXPECT_EQ(ended, 2);
                EXPECT_EQ(sessions(), 3);
                // Three attempts, yet one mail received: the failed ones left no copy behind.
                EXPECT_EQ(smtp->messages().size(), 1);
                EXPECT_EQ(outbox_states(), QStringList{"True"});
            } else {
                // The stop ends the run during the first pause of 5 seconds, before a second
                // connection is opened.
                EXPECT_EQ(o, mail_send::Outcome::Interrupted);
                EXPECT_EQ(waits, QList<double>{5});
                EXPECT_EQ(ended, 1);
                EXPECT_EQ(sessions(), 1);
                EXPECT_TRUE(smtp->messages().isEmpty());
                // Only the question was shown. A stop asked for by the user is not reported as a
                // failure, and the row stays unsent for a later run.
                EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("系统将向外分发【1封群发数据】邮件，是否发送？")});
                EXPECT_EQ(outbox_states(), QStringList{"False"});
                EXPECT_EQ(list.states(), QStringList{"False"});
            }
        }
    }
}

TEST_F(MailSend, AMailWhoseSentMarkIsNotStoredStopsTheRunAndTheListKeepsWhatTheOutboxHolds)
{
    three_of_four();
    // Refuses the update for the second mail's subject only: the first mail is marked as usual,
    // and the second goes out but cannot be marked.
    exec_sql(home.size_db(),
             QStringLiteral("CREATE TRIGGER no_mark BEFORE UPDATE ON mail_data "
                            "WHEN NEW.主题 = '第二封：内径' BEGIN SELECT RAISE(ABORT, 'locked'); END;"));
    rec.yes_no = {true};
    EXPECT_EQ(mail_send::mailsend(list.access(), progress, smtp->host_and_port()), mail_send::Outcome::Stopped);
    // Two mails arrived, so the run stopped after the one whose mark failed and did not go on to
    // the third.
    EXPECT_EQ(smtp->messages().size(), 2);
    ASSERT_EQ(rec.calls.size(), 2u);
    // The message has to name the mail, since neither the list nor the outbox shows that it went
    // out.
    EXPECT_TRUE(rec.calls[1].text.contains(QStringLiteral("第二封：内径"))) << rec.calls[1].text.toStdString();
    EXPECT_FALSE(rec.texts().contains(QStringLiteral("邮件发送完毕")));
    // The list is marked only once the outbox has taken the mark, so both show the same states.
    // Marked the other way round, the list would say "True" here.
    EXPECT_EQ(list.states(), (QStringList{"True", "False", "False", "False"}));
    EXPECT_EQ(outbox_states(), (QStringList{"True", "False", "False", "False"}));
    // The clock is started again although the run ended early.
    EXPECT_EQ(clock, (QList<bool>{false, true}));
}

TEST_F(MailSend, GatesRefuseBeforeAnythingIsSentAndPanel9EndsEmpty)
{
    queue(1, QStringLiteral("张三\\zs@example.com"), QStringLiteral("a"), QStringLiteral("b"));
    queue(2, QStringLiteral("张三\\zs@example.com"), QStringLiteral("c"), QStringLiteral("d"), QString(),
          QStringLiteral("false"));  // unsent in any letter case
    // Nothing listens on a port that was just found free, so the probe cannot connect.
    const QString offline = QStringLiteral("127.0.0.1:%1").arg(loopback::free_port());
    const QString program = dialogs::program_caption();
    // Each case spoils one thing in a state that would otherwise send. An empty probe stands for
    // the test server, which answers. "no right" clears index 41, which is right 42, next to the
    // right for 设置.
    struct Case {
        const char* what;
        std::function<void()> set;
        QString probe;
        QString text, caption;
        int style, timeout;
    } cases[] = {
        {"mode 修改", [&] { shell.mode = EntryMode::Modify; }, QString(), "选择新增才可发送邮件", program,
         dialogs::None, 1500},
        {"no right", [&] { shell.authority[41] = QLatin1Char('0'); }, QString(), "你没有操作权限", program,
         dialogs::None, 1200},
        {"recipients", [&] { shell.sub_page = list.page = QStringLiteral("人员管理"); }, QString(),
         "先点击超差数据或群发数据，再执行发送邮件命令", program, dialogs::None, 1500},
        {"empty list", [&] { list.rows.clear(); }, QString(), "没有邮件可发送", "分发邮件", dialogs::Question, 1500},
        {"offline", [] {}, offline, "分发邮件需联网，请确认再试", "没有连接网络", dialogs::Question, 2000},
        {"only a sent row ticked",
         [&] {
             // The ticked row is already sent and the unsent row has no tick, so neither counts.
             list.rows[0][6] = QStringLiteral("True"), list.ticks = {true, false};
         },
         QString(), "请勾选要待发数据再发送邮件", program, dialogs::None, 1500},
        {"no account", [&] { exec_sql(home.system_db(), "UPDATE 颜色设置 SET 超下偏差 = NULL WHERE 序号 = 6"); },
         QString(), "【分发邮件→设置】设置邮件服务器参数后才能发送邮件", program, dialogs::None, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good state is rebuilt before every case, so nothing carries over from the one
        // before. The page is set before load(), which selects by it, the ticks after load(),
        // which clears them, and set() comes last so that its change stands.
        reset_shell();
        account(QString());
        list.page = QStringLiteral("群发数据");
        list.load();
        list.ticks = {true, true};
        rec.clear();
        // Needed by the last case only, whose gate lies behind the question.
        rec.yes_no = {true};
        c.set();
        const mail_send::Outcome o = mail_send::send_command(shell, list.access(), progress,
                                                             c.probe.isEmpty() ? smtp->host_and_port() : c.probe);
        EXPECT_NE(o, mail_send::Outcome::AllSent);
        ASSERT_FALSE(rec.calls.empty());
        // The last call is the refusal: the case without an account has the question before it.
        const auto& last = *rec.last();
        EXPECT_EQ(last.text, c.text);
        EXPECT_EQ(last.caption, c.caption);
        EXPECT_EQ(last.style, c.style);
        EXPECT_EQ(last.timeout_ms, c.timeout);
        // A refused command empties its path as well.
        EXPECT_TRUE(shell.command_path.isEmpty());
        // The banner list is not cleared between cases, so it shows that none of them came as far
        // as putting it up.
        EXPECT_TRUE(banner.isEmpty());
    }
    // The account is checked only after the question; No ends the run silently.
    reset_shell();
    account(QString());
    list.page = QStringLiteral("群发数据");
    list.load();
    list.ticks = {true, true};
    rec.clear();
    // No answer is set after clear(), and the question then ends as a No. The count of 2 includes
    // the row stored as "false".
    EXPECT_EQ(mail_send::mailsend(list.access(), progress, smtp->host_and_port()), mail_send::Outcome::Declined);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("系统将向外分发【2封群发数据】邮件，是否发送？")});
    EXPECT_TRUE(smtp->messages().isEmpty());
    // A declined run writes nothing: the second state keeps its small letter.
    EXPECT_EQ(outbox_states(), (QStringList{"False", "false"}));

    // Without a probe host of its own the button asks the one of the installation.
    ASSERT_TRUE(settings_store::system_set_save(settings_store::cells::kProbeHost, offline));
    rec.clear();
    EXPECT_EQ(mail_send::send_command(shell, list.access(), progress), mail_send::Outcome::Offline);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("分发邮件需联网，请确认再试")});
}

}  // namespace
