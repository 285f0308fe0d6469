// Sending one mail with the account of the settings grid, the address test and
// the sent mark of the outbox.
//
// The two senders are the two profiles of the one SMTP transport that the
// mail component setting chooses between: "CDO" (sender address only) and
// the other one (sender display name and priority 3). Both try a failing send
// three times, then show the message of the failure and answer false.
// The server's certificate is checked against the system's trust anchors, or
// against the PEM file that QUENVOR_MAIL_CA_FILE names (a mail server with a
// certificate of the company's own authority).
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>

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

}  // namespace mail_tool
