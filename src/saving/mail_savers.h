// The savers of 分发邮件: a new mail of 群发数据 or a new recipient, and the
// modification of the picked mail or recipient.
//
// A 超差数据 mail is made only by the record saver; here it can be modified
// (typically to add attachments), never added. A mail lies in sizedata.mdb,
// a recipient in systemdata.mdb; a recipient's address is unique. A recipient
// whose 工作部门 and 收件人姓名 are those of an operator receives that
// operator's new password from 忘了密码: only a system administrator adds,
// changes or imports such a row (before, after the change, or both), and
// anyone else is refused with "本命令需系统管理员才可操作". The reset itself
// mails only an address a system administrator chose for the account while it
// existed: typed into a new row or over the row's address by his own hand, or
// confirmed by his Yes to the question that names the operator and the
// address, which a save of his asks when the row keeps an address nobody
// chose for that operator (an edit of another field of it). An import
// confirms nothing. Every recipient save records that, or forgets it, in the
// same transaction (reset_address).
#pragma once

#include "shell/save_context.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace saving {

// Adds the row (one element per column of the page's table): on 群发数据 with
// 发送状态 "False", today's date and 序号 = next_mail_number, on 人员管理
// with the largest 序号 of the recipients + 1; the window appends the
// returned line, a new mail with the autonumber the database gave it.
SaveOutcome save_mail_data(SaveContext& ctx, QStringList& row);

// The 序号 the next mail of a mail page takes, the number its list offers:
// on 群发数据 the largest 序号 of every bulk mail, sent ones included, + 1,
// as save_mail_data stores it; on 超差数据 the largest 序号 of the unsent
// 超差数据 mails + 1, as the record saver numbers a new one. nullopt when it
// cannot be read or the page lists no mails.
std::optional<int> next_mail_number(const QString& page);

// Writes cells 1..n-1 into the picked row: the mail of the page's type whose
// 自动编号 is cell 9, or the recipient whose address was picked; the window
// rewrites the picked line, its position kept.
SaveOutcome mail_data_change(SaveContext& ctx);

// The first entry of an attachment list (";"-separated, blank entries
// skipped) that is not the absolute path of an existing regular file.
std::optional<QString> unusable_attachment(const QString& attachment_list);

}  // namespace saving
