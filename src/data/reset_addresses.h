// The addresses a system administrator confirmed for an operator's password
// reset: one row per account (MSysCaoZuo.ID_one) and address, in the table
// mail_man_confirm of systemdata.mdb.
//
// 忘了密码 mails a new password to a recipient row of 人员管理 only when the
// administrator saved that row at that address while the account existed.
// A row written before its account, by anyone else, or into the table by no
// window confirms nothing, and an account made again under the same name is a
// new account: its autonumber was never confirmed. Every write of a
// recipient row replaces what was confirmed for the address it leaves and the
// one it takes.
#pragma once

#include "platform/db/db.h"

#include <QString>

#include <optional>

namespace reset_address {

inline const QString kTable = QStringLiteral("mail_man_confirm");

// Creates the table when the file has none (a file written before it
// existed). Whether it is there afterwards.
bool ensure_table(db::Connection& c);
// The same on its own connection, as the program opens its files.
bool add_missing_table(const QString& system_db_path);

// Inside the transaction that wrote a recipient row at `address` (in place
// of the row at `replaced_address`, empty for a new row): forgets what was
// confirmed for both addresses and, when the writer is a system
// administrator, confirms the address for the account whose department and
// user name the row names, if there is one.
bool record_write(db::Connection& c, const QString& replaced_address, const QString& department, const QString& name,
                  const QString& address, bool by_administrator);

// Inside the transaction that deletes the account of the department and user
// name: forgets what was confirmed for it, so that no later account that
// comes to carry its autonumber (a copy of the file that lost its counter)
// inherits it. A file without the table has nothing to forget.
bool forget_account(db::Connection& c, const QString& department, const QString& name);

// Whether the address, exactly as typed, was confirmed for the account;
// nullopt when that cannot be read.
std::optional<bool> confirmed(const QString& system_db_path, qint64 operator_id, const QString& address);

}  // namespace reset_address
