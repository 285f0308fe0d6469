/*
 * Sends the ticked, unsent mails of the list shown and reports how the run ended. send_command
 * passes the button's gates in turn and then calls mailsend, which probes the network, counts the
 * waiting rows, asks the user, checks the account and hands the rows to the shared send loop. The
 * list is reached only through callbacks, and each row is tested again when its turn comes, so the
 * count in the confirmation may differ from the number finally sent.
 */
#include "mail/mail_send.h"

#include "data/file_helpers.h"
#include "data/mail_senders.h"
#include "data/settings_store.h"
#include "mainwindow/update_check.h"
#include "platform/db/db.h"
#include "platform/desktop/dialogs.h"
#include "startup/rights.h"

namespace mail_send {

namespace {

// A row that goes out: ticked, on a mail sub-page, its status "False".
bool waiting(const MailList& list, int row)
{
    // The page is tested first, so on another sub-page neither the tick nor the status is read.
    return mail_page(list.sub_page()) && list.ticked(row) &&
           db::jet_compare(list.text(row, 6), QStringLiteral("False")) == 0;
}

}  // namespace

bool mail_page(const QString& sub_page)
{
    return sub_page == QStringLiteral("超差数据") || sub_page == QStringLiteral("群发数据");
}

QString confirmation_text(int n, const QString& sub_page)
{
    return QStringLiteral("系统将向外分发【") + QString::number(n) + QStringLiteral("封") + sub_page +
           QStringLiteral("】邮件，是否发送？");
}

Outcome mailsend(const MailList& list, const Progress& progress, const QString& probe_host, const RunWatch& watch)
{
    const db::RowSet settings = settings_store::grid();
    if (!fun_ml::host_reachable(mail_tool::network_probe(settings, probe_host))) {
        dialogs::notice(QStringLiteral("分发邮件需联网，请确认再试"), dialogs::Question, 2000,
                        QStringLiteral("没有连接网络"));
        return Outcome::Offline;
    }
    const int rows = list.count();
    int n = 0;
    // This count serves the question and the progress display only; it does not fix which rows go
    // out.
    for (int i = 0; i < rows; ++i)
        if (waiting(list, i)) ++n;
    if (n == 0) {
        dialogs::notice(QStringLiteral("请勾选要待发数据再发送邮件"), dialogs::None, 1500);
        return Outcome::NothingTicked;
    }
    if (!dialogs::ask_yes_no(confirmation_text(n, list.sub_page()), QStringLiteral("提示"), dialogs::Question))
        return Outcome::Declined;
    if (!mail_tool::account_complete(settings)) {
        dialogs::notice(QStringLiteral("【分发邮件→设置】设置邮件服务器参数后才能发送邮件"), dialogs::None, 2000);
        return Outcome::NoAccount;
    }

    mail_tool::SendRun run;
    run.status_text = QStringLiteral("分发邮件过程中，请稍候......");
    // The number of rows is fixed here, so rows added during the run are not reached.
    run.rows = rows;
    run.first_step = 1;
    run.mail_of = [&list](int i) -> std::optional<mail_tool::Outgoing> {
        // The list may have shrunk since the start: if 10 rows became 6, index 8 is skipped before
        // its tick or text is asked for. A row unticked meanwhile is skipped too.
        if (i >= list.count() || !waiting(list, i)) return std::nullopt;
        // Field 7 is left out. A 自动编号 that is not a number becomes 0.
        return mail_tool::Outgoing{list.text(i, 1),
                                   list.text(i, 2),
                                   list.text(i, 3),
                                   list.text(i, 4),
                                   list.text(i, 5),
                                   list.text(i, 8),
                                   qint32(list.text(i, 9).toInt())};
    };
    // These callbacks hold the list and the watch by reference, so they must not be kept beyond
    // this call.
    run.sent = [&list](int i) { list.mark_sent(i); };
    run.sending = [&watch, n](int k) {
        // The second number is the count the user confirmed, so it stays the same through the run.
        if (watch.sending) watch.sending(k, n);
    };
    run.stopped = watch.stopped;
    const mail_tool::RunEnd end = mail_tool::send_queue(settings, progress, run);
    if (end == mail_tool::RunEnd::Stopped) return Outcome::Interrupted;
    // Every other end than a stop by the user or a full run is reported as Stopped, and the
    // closing notice is left out.
    if (end != mail_tool::RunEnd::AllSent) return Outcome::Stopped;
    dialogs::notice(QStringLiteral("邮件发送完毕"), dialogs::None, 1500);
    return Outcome::AllSent;
}

Outcome send_command(ShellState& shell, const MailList& list, const Progress& progress, const QString& probe_host,
                     const RunWatch& watch)
{
    // Declared before the first return, so its destructor clears the path on each exit, also when
    // mailsend returns early.
    struct EmptyPanel9 {
        ShellState& shell;
        ~EmptyPanel9() { shell.command_path.clear(); }
    } empty_after{shell};
    // A click while the run goes on (the message loop runs between its mails) starts nothing.
    if (mail_tool::run_in_progress()) return Outcome::Refused;
    if (shell.mode != EntryMode::Add) {
        dialogs::notice(QStringLiteral("选择新增才可发送邮件"), dialogs::None, 1500);
        return Outcome::Refused;
    }
    // right_check receives nothing but the shell, so the path naming the wanted right has to be in
    // place before the call.
    shell.command_path = QStringLiteral("分发邮件\\发送邮件");
    if (!fun_ml::right_check(shell)) return Outcome::Refused;
    if (!mail_page(shell.sub_page)) {
        dialogs::notice(QStringLiteral("先点击超差数据或群发数据，再执行发送邮件命令"), dialogs::None, 1500);
        return Outcome::Refused;
    }
    if (list.count() == 0) {
        dialogs::notice(QStringLiteral("没有邮件可发送"), dialogs::Question, 1500, QStringLiteral("分发邮件"));
        return Outcome::Refused;
    }
    return mailsend(list, progress, probe_host, watch);
}

Outcome send_command(ShellState& shell, const MailList& list, const Progress& progress)
{
    // Passes no watch, so this run reports no mail counts to the caller and offers no stop.
    return send_command(shell, list, progress, update_check::endpoints().probe_host);
}

}  // namespace mail_send
