// 发送邮件 of the mail window: the gates of its toolbar button and the run
// over the ticked, unsent rows of the list shown (mailsend).
#pragma once

#include "platform/desktop/progress.h"
#include "shell/shell_state.h"

#include <QString>

#include <functional>

namespace mail_send {

// What the run reads and writes of the mail list. Rows count from 0; sub-item
// f of a row holds field f of its outbox row (1 收件人 … 6 发送状态, 8 邮件类型,
// 9 自动编号). The run reads the sub-page, the tick and the status of a row
// when it reaches the row, so what the user changed meanwhile counts.
struct MailList {
    std::function<int()> count;
    std::function<QString()> sub_page;  // panel 3
    std::function<bool(int row)> ticked;
    std::function<QString(int row, int sub_item)> text;
    std::function<void(int row)> mark_sent;  // the row's sub-item 6 := "True", once the outbox holds it
};

// What the user sees of a run that goes on and how he ends it early.
struct RunWatch {
    std::function<void(int n, int m)> sending;  // mail n of the m counted goes out now
    std::function<bool()> stopped;              // 停止 was pressed: the run ends after the mail on its way
};

enum class Outcome {
    Refused,        // a gate of the button refused, with its notice
    Offline,        // the probe host did not answer
    NothingTicked,  // no ticked row is unsent
    Declined,       // the user answered No
    NoAccount,      // the account settings are incomplete
    AllSent,
    Stopped,      // a mail failed, or its sent mark could not be stored
    Interrupted,  // 停止 ended the run; the mails after the one on its way stay unsent
};

// Whether the sub-page is a mail list (超差数据 or 群发数据).
bool mail_page(const QString& sub_page);

// The confirmation's text for n mails of the sub-page.
QString confirmation_text(int n, const QString& sub_page);

// The run: the probe host, the count of ticked unsent rows, the confirmation,
// the account, then each of those rows through the one send loop, the list row
// marked "True" after the outbox; "邮件发送完毕" only when all went out.
Outcome mailsend(const MailList& list, const Progress& progress, const QString& probe_host, const RunWatch& watch = {});

// Toolbar button 发送邮件: mode 新增, the right of 分发邮件\发送邮件 in panel 9, a
// mail sub-page, a list that is not empty; then mailsend. Nothing while a run
// is going on. Panel 9 is empty again on every path.
Outcome send_command(ShellState& shell, const MailList& list, const Progress& progress, const QString& probe_host,
                     const RunWatch& watch = {});
// The same with the probe host of the installation (settings row 3 field 1,
// as the update check and the exit run use it).
Outcome send_command(ShellState& shell, const MailList& list, const Progress& progress);

}  // namespace mail_send
