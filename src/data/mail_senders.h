// Sending one mail with the account of the settings grid, the address test and
// the sent mark of the outbox.
//
// The two senders are the two profiles of the one SMTP transport that the
// mail component setting chooses between: "CDO" (sender address only) and
// the other one (sender display name and priority 3). Both try a failing send
// up to three times with the same message while another attempt may pass
// and cannot deliver it twice: after a 4xx answer, a refused or lost
// connection or a time-out, before the final "."; never after a 5xx answer
// or a certificate that fails its check. Before an attempt that follows a
// 4xx answer or a connection that the server dropped or reset they pause (5
// seconds, then 10: a server that refuses for a while, or restarts, is given
// time), the window drawn meanwhile, and 停止 of the run ends the send there,
// the mail unsent and no message shown. Then they show the message of the
// failure with what the server said, and answer false. The message loop runs
// while a send waits for its server (QUENVOR_MAIL_REPLY_SECONDS, a test
// setting, shortens the wait for the answer to the message's final ".";
// QUENVOR_MAIL_RETRY_SECONDS sets the first pause between attempts).
// The server's certificate is checked against the system's trust anchors, or
// against the PEM file that QUENVOR_MAIL_CA_FILE names (a mail server with a
// certificate of the company's own authority).
#pragma once

#include "platform/db/db.h"
#include "platform/desktop/progress.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mail_tool {

// The six arguments of both senders: the settings grid as select_rows gives it
// for 颜色设置; recipients and copies as "name\address;name\address"; subject;
// body; attachments as file paths joined by ";".
bool cdo_send_mail(const db::RowSet& settings, const QString& recipients, const QString& copies, const QString& subject,
                   const QString& body, const QString& attachments);
bool jmail_send_mail(const db::RowSet& settings, const QString& recipients, const QString& copies,
                     const QString& subject, const QString& body, const QString& attachments);

// Writes the mail component (settings row 7 field 3): "CDO" or "" for the other
// profile. False, after "请不要更改数据库", when the settings table has no field list.
bool repair_mail_component(const QString& component);

// True when the text does not end with ".", holds its first "@" at the second
// character or later and a "." at the third character or later.
bool is_mail_address(const QString& text);

// Marks the outbox row (邮件类型, 自动编号) as sent; false when nothing was written.
bool set_mail_sent(const QString& mail_type, qint32 autonumber);

// The addresses of a recipient list: of each entry the part after its first
// "\" up to the next "\". Blank entries are skipped; an entry without "\"
// gives an empty address, which no send accepts.
QStringList recipient_addresses(const QString& recipient_list);

// The files of an attachment list that exist; the others are left out.
QStringList attachment_files(const QString& attachment_list);

// One mail of a run, as its outbox row holds it.
struct Outgoing {
    QString recipients;
    QString copies;
    QString subject;
    QString body;
    QString attachments;
    QString mail_type;  // 邮件类型 and 自动编号: the row's key for its sent mark
    qint32 autonumber = 0;
};

// A run through rows 0 to rows - 1, one mail at a time.
struct SendRun {
    QString status_text;  // panel 1 while the run lasts
    int rows = 0;
    int first_step = 0;      // the bar stands at (i + first_step) / rows at row i
    bool clock_back = true;  // the clock runs again when the run ends
    // The mail of row i when it is to go out now, read when the run reaches
    // the row (and again after a pause); nullopt passes the row by.
    std::function<std::optional<Outgoing>(int i)> mail_of;
    // Row i went out and its sent mark is stored.
    std::function<void(int i)> sent;
    // The n-th mail of the run (from 1) goes out now.
    std::function<void(int n)> sending;
    // Whether the run is to end: asked before each mail and during the
    // pauses (also those between the attempts of a mail), never while a
    // mail is on its way.
    std::function<bool()> stopped;
};

enum class RunEnd {
    AllSent,
    SendFailed,  // the sender showed its message
    MarkFailed,  // a mail went out but its sent mark was not stored; the run's notice named it
    Busy,        // another run was going on; nothing was done
    Stopped,     // ended on request after the mail that was on its way
};

// The one send loop of both runs: panel 1, the bar and the clock held while
// it lasts, the profile of the mail component, a stop at the first failure,
// the sent mark stored before the next mail, and the pause of the settings
// (send_interval) between two mails that went out, never after the last.
// The settings are those read at the start of the run.
// The message loop runs during a run, so a second run could start from it and
// send a mail the first is about to send: it is refused (Busy) instead.
RunEnd send_queue(const db::RowSet& settings, const Progress& progress, const SendRun& run);
// Whether a run is going on.
bool run_in_progress();

// The interval between two mails in seconds; 0 for an empty or non-numeric cell.
double send_interval(const db::RowSet& settings);

// Whether the four account cells (sender, user, host, password) are filled.
bool account_complete(const db::RowSet& settings);

// The host whose answer tells that the network is there: the probe host, or
// when none is set the mail server of the settings (port 25 unless it names one).
QString network_probe(const db::RowSet& settings, const QString& probe_host);

// The exit run: when option 8 is on, every unsent 超差数据 mail, without asking.
void send_tolerance_mail(const Progress& progress, const QString& probe_host);

}  // namespace mail_tool
