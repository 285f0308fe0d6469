#include "data/mail_senders.h"

#include "data/db_files.h"
#include "data/file_helpers.h"
#include "data/keyed_reads.h"
#include "data/settings_store.h"
#include "data/statements.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/mail/mail_transport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace mail_tool {

namespace {

enum class Profile { Cdo, Jmail };

const QString kAgain = QStringLiteral("请再次发送");
const QString kCorrect = QStringLiteral("请改正再发");
const QString kRepairFailed = QStringLiteral("无控件修复失败，将再次修复系统");

void pump()
{
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

mail_transport::Server server_of(const db::RowSet& settings)
{
    mail_transport::Server s;
    const QString host_text = settings_store::cell(settings, settings_store::cells::kSmtpHost);
    if (!mail_transport::parse_host(host_text, 25, &s.host, &s.port)) s.host = host_text;  // refused by the send
    s.user = settings_store::cell(settings, settings_store::cells::kMailUser);
    s.password = settings_store::cell(settings, settings_store::cells::kMailPassword);
    // A relay on this machine may take the mail without a login; no password is sent then.
    s.allow_plain_without_auth = mail_transport::is_loopback_host(s.host);
    s.connect_timeout_s = 60;
    s.ca_file = QString::fromLocal8Bit(qgetenv("QUENVOR_MAIL_CA_FILE"));
    // A test setting: the seconds the sender waits for the answer to a
    // message's final "." (the other answers keep their minute, however busy
    // the machine that runs the test).
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QUENVOR_MAIL_REPLY_SECONDS", &ok);
    if (ok && seconds > 0) s.final_reply_timeout_s = seconds;
    // The message loop runs while the send waits for the server.
    s.waiting = pump;
    return s;
}

mail_transport::Message message_of(Profile profile, const db::RowSet& settings, const QString& recipients,
                                   const QString& copies, const QString& subject, const QString& body,
                                   const QString& attachments)
{
    mail_transport::Message m;
    m.from_address = settings_store::cell(settings, settings_store::cells::kSenderAddress).trimmed();
    if (profile == Profile::Jmail) {
        m.from_name = settings_store::cell(settings, settings_store::cells::kSenderName);
        m.priority = 3;
    }
    if (recipients.size() > 1) m.to = recipient_addresses(recipients);
    if (copies.size() > 1) m.cc = recipient_addresses(copies);
    if (attachments.size() >= 2) m.attachments = attachment_files(attachments);
    m.subject = subject;
    m.body = body;
    return m;
}

// The run that is going on (send_queue): its pause, which draws the window,
// and its 停止. Outside a run the message loop runs in the pause alone.
struct RetryWatch {
    const Progress* progress = nullptr;
    std::function<bool()> stopped;
};
RetryWatch retry_watch;

// The pause after the n-th failed attempt (from 1) of a mail: a server that
// refuses for a while (greylisting) is given time, more after each attempt.
// QUENVOR_MAIL_RETRY_SECONDS, a test setting, sets the first pause.
double retry_pause_seconds(int attempt)
{
    bool ok = false;
    const int first = qEnvironmentVariableIntValue("QUENVOR_MAIL_RETRY_SECONDS", &ok);
    return (ok && first >= 0 ? first : 5) * attempt;
}

// The pause; true when 停止 was pressed meanwhile (or before).
bool retry_pause(int attempt)
{
    const auto stopped = [] { return retry_watch.stopped && retry_watch.stopped(); };
    if (stopped()) return true;
    Progress alone;
    alone.pump = pump;
    (retry_watch.progress ? *retry_watch.progress : alone).pause(retry_pause_seconds(attempt), stopped);
    return stopped();
}

// Whether the server took the connection and then refused for now (a 4xx
// answer) or ended the connection (dropped or reset it): it is given time
// before the next attempt. A connection that could not be made is tried
// again at once, and one that kept silent has waited its time already.
bool pause_before_next(const mail_transport::Result& r)
{
    using mail_transport::Failure;
    return r.may_retry() && r.failure != Failure::Connect && r.failure != Failure::Timeout;
}

// The failing send is tried again while fewer than three attempts failed,
// all three with the same message (one Message-ID, one Date), and only while
// another attempt may pass and cannot deliver the mail twice: after a 4xx
// answer or a refused, lost or silent connection before the final ".". After
// a 4xx answer or a connection the server ended a pause comes before the
// next attempt; 停止 during it ends the send (stopped), the mail unsent.
mail_transport::Result send_three_times(const mail_transport::Server& server, const mail_transport::Message& m,
                                        bool* stopped)
{
    QString why;
    const QByteArray composed = mail_transport::compose(m, wallclock::now(), &why);
    mail_transport::Result r;
    *stopped = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0 && pause_before_next(r) && (*stopped = retry_pause(attempt))) break;
        pump();
        r = composed.isEmpty() ? mail_transport::send(server, m) : mail_transport::send(server, m, composed);
        pump();
        if (!r.may_retry()) break;
    }
    return r;
}

// The profile's own text of a failure, then what the server said.
QString with_cause(const QString& text, const QString& separator, const mail_transport::Result& r)
{
    return r.error.isEmpty() ? text : text + separator + r.error;
}

// Whether the server refused the recipient for good (a 4xx refusal may pass later).
bool recipient_refused(const mail_transport::Result& r)
{
    return r.failure == mail_transport::Failure::RecipientRejected && r.smtp_code / 100 == 5;
}

// Failures that the transport's own text tells best: not the recipient's or
// the account's, whatever the server's code.
bool profile_own_text(const mail_transport::Result& r)
{
    using mail_transport::Failure;
    switch (r.failure) {
        case Failure::HostNameRefused:
        case Failure::TlsUnavailable:
        case Failure::Tls:
        case Failure::Unconfirmed:
        case Failure::LoginMethod:
        case Failure::LoginRequired:
        case Failure::ClientRejected:
            return true;
        default:
            return false;
    }
}

void show_cdo_failure(const mail_transport::Result& r)
{
    using mail_transport::Failure;
    const QString other = QStringLiteral("其他错误!（超时、附件太大、邮箱已满） ");
    const QString refused = QStringLiteral(" 收信邮件地址不存在\r\r发件人的用户名或密码错误或未开IMTP服务");
    if (r.failure == Failure::NoRecipient)
        dialogs::message(QStringLiteral("错误! 收信人地址未填写"), QString(), dialogs::None);
    else if (recipient_refused(r) || r.failure == Failure::Login)
        dialogs::notice(with_cause(refused, QStringLiteral("\r\r"), r), dialogs::None, 3000, kCorrect);
    else if (r.failure == Failure::Connect)
        dialogs::message(QStringLiteral("网络未连接! "), QString(), dialogs::None);
    else if (profile_own_text(r) && r.failure != Failure::HostNameRefused && r.failure != Failure::ClientRejected)
        dialogs::message(r.error, QString(), dialogs::None);
    else
        dialogs::message(with_cause(other, QStringLiteral("\r\r"), r), QString(), dialogs::None);
}

void show_jmail_failure(const mail_transport::Result& r)
{
    using mail_transport::Failure;
    // The account's text for a refused login, or a sender that the account may not use (553).
    const bool account = r.failure == Failure::Login ||
                         (r.failure == Failure::SenderRejected && (r.smtp_code == 535 || r.smtp_code == 553));
    if (!profile_own_text(r) && account) {
        dialogs::notice(with_cause(QStringLiteral("发件人的用户名或密码错误或未开IMTP服务"), QStringLiteral("\r"), r),
                        dialogs::None, 3000, kCorrect);
    } else if (!profile_own_text(r) && recipient_refused(r) && r.smtp_code == 550) {
        dialogs::notice(with_cause(QStringLiteral("有收件邮件地址不存在\r或发件人的用户名或密码错误或未开IMTP服务"),
                                   QStringLiteral("\r"), r),
                        dialogs::None, 3000, kCorrect);
    } else {
        dialogs::notice(r.error, dialogs::None, 3000, QStringLiteral("提示"));
    }
}

}  // namespace

QStringList recipient_addresses(const QString& recipient_list)
{
    QStringList out;
    for (const QString& entry : recipient_list.split(QLatin1Char(';'))) {
        if (entry.trimmed().isEmpty()) continue;
        const int slash = int(entry.indexOf(QLatin1Char('\\')));
        out << (slash < 0 ? QString() : entry.mid(slash + 1).section(QLatin1Char('\\'), 0, 0).trimmed());
    }
    return out;
}

QStringList attachment_files(const QString& attachment_list)
{
    QStringList out;
    for (const QString& entry : attachment_list.split(QLatin1Char(';'))) {
        QString path = entry.trimmed();
        if (path.isEmpty()) continue;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QFileInfo(path).isFile()) out << path;
    }
    return out;
}

bool cdo_send_mail(const db::RowSet& settings, const QString& recipients, const QString& copies, const QString& subject,
                   const QString& body, const QString& attachments)
{
    if (!mail_transport::available()) {
        dialogs::notice(QStringLiteral(" 发送失败，控件未注册，将自动修复程序"), dialogs::None, 3000, kAgain);
        if (!repair_mail_component(QString())) dialogs::notice(kRepairFailed, dialogs::None, 3000, kAgain);
        return false;
    }
    bool stopped = false;
    const auto r =
        send_three_times(server_of(settings),
                         message_of(Profile::Cdo, settings, recipients, copies, subject, body, attachments), &stopped);
    if (!r.ok() && !stopped) show_cdo_failure(r);
    return r.ok();
}

bool jmail_send_mail(const db::RowSet& settings, const QString& recipients, const QString& copies,
                     const QString& subject, const QString& body, const QString& attachments)
{
    if (!mail_transport::available()) {
        dialogs::notice(QStringLiteral("控件未注册将自动修复，请允许，修复后继续分发邮件"), dialogs::None, 3000,
                        QStringLiteral("注册控件提示"));
        if (!repair_mail_component(QString())) {
            dialogs::notice(kRepairFailed, dialogs::None, 3000, kAgain);
            return false;
        }
        QThread::msleep(100);
        pump();
        if (!mail_transport::available()) {
            dialogs::notice(QStringLiteral(" 发送失败，将自动修复系统"), dialogs::None, 3000, kAgain);
            if (!repair_mail_component(QStringLiteral("CDO")))
                dialogs::notice(kRepairFailed, dialogs::None, 3000, kAgain);
            return false;
        }
    }
    bool stopped = false;
    const auto r = send_three_times(
        server_of(settings), message_of(Profile::Jmail, settings, recipients, copies, subject, body, attachments),
        &stopped);
    if (!r.ok() && !stopped) show_jmail_failure(r);
    return r.ok();
}

bool repair_mail_component(const QString& component)
{
    const auto fields = accessfield::table_field_list(fun_ml::system_db_path(), QStringLiteral("颜色设置"));
    if (!fields || fields->count() < 4) {
        dialogs::message(QStringLiteral("请不要更改数据库"), QString(), dialogs::None);
        return false;
    }
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    if (!c.isOpen()) return false;
    const settings_store::Cell at = settings_store::cells::kMailComponent;
    if (!statement::run(c, statement::update(QStringLiteral("颜色设置"), {{fields->names[at.field], component}},
                                             {{fields->names[0], at.row}})))
        return false;
    return c.changes() == 1;
}

bool is_mail_address(const QString& text)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char('.'))) return false;
    return text.indexOf(QLatin1Char('@')) >= 1 && text.indexOf(QLatin1Char('.'), 2) >= 0;
}

bool set_mail_sent(const QString& mail_type, qint32 autonumber)
{
    const auto fields = accessfield::table_field_list(fun_ml::size_db_path(), QStringLiteral("mail_data"));
    if (!fields || fields->count() < 7) {
        dialogs::message(QStringLiteral("请不要更改数据库"), QString(), dialogs::None);
        return false;
    }
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    if (!c.isOpen()) return false;
    if (!statement::run(
            c, statement::update(QStringLiteral("mail_data"), {{fields->names[6], QStringLiteral("True")}},
                                 {{QStringLiteral("自动编号"), autonumber}, {QStringLiteral("邮件类型"), mail_type}})))
        return false;
    return c.changes() > 0;
}

double send_interval(const db::RowSet& settings)
{
    bool ok = false;
    const double seconds = settings_store::cell(settings, settings_store::cells::kSendInterval).trimmed().toDouble(&ok);
    return ok ? seconds : 0;
}

bool account_complete(const db::RowSet& settings)
{
    for (const settings_store::Cell at : settings_store::cells::kMailAccount)
        if (settings_store::cell(settings, at).isEmpty()) return false;
    return true;
}

QString network_probe(const db::RowSet& settings, const QString& probe_host)
{
    if (!probe_host.trimmed().isEmpty()) return probe_host;
    QString host;
    int port = 25;
    if (!mail_transport::parse_host(settings_store::cell(settings, settings_store::cells::kSmtpHost).trimmed(), 25,
                                    &host, &port))
        return QString();
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    return host + QLatin1Char(':') + QString::number(port);
}

namespace {
bool running = false;
}  // namespace

bool run_in_progress()
{
    return running;
}

RunEnd send_queue(const db::RowSet& settings, const Progress& progress, const SendRun& run)
{
    if (running) return RunEnd::Busy;
    // The senders' pauses between the attempts of a mail draw the window and end at 停止.
    struct Running {
        Running(const Progress& progress, const std::function<bool()>& stopped)
        {
            running = true;
            retry_watch = {&progress, stopped};
        }
        ~Running()
        {
            running = false;
            retry_watch = {};
        }
    } during(progress, run.stopped);
    const bool cdo = settings_store::cell(settings, settings_store::cells::kMailComponent) == QLatin1String("CDO");
    const double interval = send_interval(settings);

    progress.set_status(run.status_text);
    progress.set_percent(0);
    progress.set_clock(false);
    RunEnd end = RunEnd::AllSent;
    bool sent_before = false;
    int n = 0;
    const auto stopped = [&run] { return run.stopped && run.stopped(); };
    for (int i = 0; i < run.rows; ++i) {
        progress.run_events();
        if (stopped()) {
            end = RunEnd::Stopped;
            break;
        }
        progress.set_percent(100 * (i + run.first_step) / run.rows);
        std::optional<Outgoing> mail = run.mail_of(i);
        if (!mail) continue;
        if (sent_before) {
            progress.pause(interval, stopped);
            if (stopped()) {
                end = RunEnd::Stopped;
                break;
            }
            mail = run.mail_of(i);  // the row may have changed while the run waited
            if (!mail) continue;
        }
        if (run.sending) run.sending(++n);
        const bool ok =
            cdo ? cdo_send_mail(settings, mail->recipients, mail->copies, mail->subject, mail->body, mail->attachments)
                : jmail_send_mail(settings, mail->recipients, mail->copies, mail->subject, mail->body,
                                  mail->attachments);
        if (!ok) {
            // 停止 in a pause between two attempts ends the run, the mail unsent and no failure shown.
            end = stopped() ? RunEnd::Stopped : RunEnd::SendFailed;
            break;
        }
        sent_before = true;
        if (!set_mail_sent(mail->mail_type, mail->autonumber)) {
            dialogs::message(QStringLiteral("邮件“%1”已发出，但其发送状态未能写入发件箱，邮件发送已停止。"
                                            "请在下次发送前确认该邮件，以免重复发送。")
                                 .arg(mail->subject),
                             QString(), dialogs::Exclamation);
            end = RunEnd::MarkFailed;
            break;
        }
        if (run.sent) run.sent(i);
    }
    if (run.clock_back) progress.set_clock(true);
    progress.hide_bar();
    progress.set_status(QString());
    return end;
}

void send_tolerance_mail(const Progress& progress, const QString& probe_host)
{
    const db::RowSet grid = settings_store::grid();
    QString options = settings_store::cell(grid, settings_store::cells::kOptionFlags);
    if (options.size() < 8) options += QStringLiteral("00000000000");
    if (options.at(7) == QLatin1Char('0')) return;
    if (!account_complete(grid)) {
        dialogs::notice(QStringLiteral("在【分发邮件→设置】设置邮件服务器参数才能发送邮件"), dialogs::None, 2000);
        return;
    }
    const db::RowSet rows = accessfield::select_rows(fun_ml::size_db_path(), accessfield::keys::kOutbox,
                                                     QStringLiteral("超差数据"), accessfield::ReadContext());
    if (rows.isEmpty()) return;
    if (!fun_ml::host_reachable(network_probe(grid, probe_host))) {
        dialogs::notice(QStringLiteral("邮件发送需联网，下次联网再发送"), dialogs::Question, 2000,
                        QStringLiteral("没有连接网络"));
        return;
    }

    const int to = rows.fieldIndex(QStringLiteral("收件人")), cc = rows.fieldIndex(QStringLiteral("抄送"));
    const int subject = rows.fieldIndex(QStringLiteral("主题")), body = rows.fieldIndex(QStringLiteral("内容"));
    const int files = rows.fieldIndex(QStringLiteral("附件")), state = rows.fieldIndex(QStringLiteral("发送状态"));
    const int type = rows.fieldIndex(QStringLiteral("邮件类型")), number = rows.fieldIndex(QStringLiteral("自动编号"));
    if (std::min({to, cc, subject, body, files, state, type, number}) < 0) return;

    SendRun run;
    run.status_text = QStringLiteral("超差数据邮件发送过程中，请稍候......");
    run.rows = rows.recordCount();
    run.clock_back = false;  // the program ends after the run
    run.mail_of = [&](int i) -> std::optional<Outgoing> {
        if (db::jet_compare(rows.text(state, i), QStringLiteral("False")) != 0) return std::nullopt;
        return Outgoing{rows.text(to, i),
                        rows.text(cc, i),
                        rows.text(subject, i),
                        rows.text(body, i),
                        rows.text(files, i),
                        rows.text(type, i),
                        qint32(rows.at(number, i).toInt())};
    };
    if (send_queue(grid, progress, run) == RunEnd::AllSent)
        dialogs::notice(QStringLiteral("超差数据邮件发送完毕"), dialogs::None, 1500);
}

}  // namespace mail_tool
