// The addresses a system administrator confirmed for an operator's password
// reset: one row per account (MSysCaoZuo.ID_one) and address, in the table
// mail_man_confirm of systemdata.mdb.
//
// 忘了密码 mails a new password to a recipient row of 人员管理 only when a
// system administrator chose that address for that account while it existed:
// he typed the row for the operator, typed or changed its address, or said
// Yes to the question that names the account and the address. A row written
// before its account, by anyone else, brought in by an import or into the
// table by no window confirms nothing, and neither does a save that leaves
// the address as it was; an account made again under the same name is a new
// account: its autonumber was never confirmed. A write that moves a row to
// another address forgets what was confirmed for both addresses; a write
// that keeps the address keeps what was confirmed for the account the row
// names and forgets it for any other.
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
// of the row at `replaced_address`, empty for a new row) naming the account
// of the department and user name: forgets what that write leaves behind
// (above) and, when `chosen` (a system administrator chose the address for
// that account in this save), confirms the address for the account, if
// there is one.
bool record_write(db::Connection& c, const QString& replaced_address, const QString& department, const QString& name,
                  const QString& address, bool chosen);

// What a recipient row at the address means to the reset of the account the
// department and user name name.
enum class Standing {
    NoAccount,    // no operator of that department and name
    Confirmed,    // the address, exactly as written, is confirmed for him
    Unconfirmed,  // an operator whose reset would not mail to the address
};
// nullopt when it cannot be read.
std::optional<Standing> standing(const QString& system_db_path, const QString& department, const QString& name,
                                 const QString& address);

// Inside the transaction that deletes the account of the department and user
// name: forgets what was confirmed for it, so that no later account that
// comes to carry its autonumber (a copy of the file that lost its counter)
// inherits it. A file without the table has nothing to forget.
bool forget_account(db::Connection& c, const QString& department, const QString& name);

// Whether the address, exactly as typed, was confirmed for the account;
// nullopt when that cannot be read.
std::optional<bool> confirmed(const QString& system_db_path, qint64 operator_id, const QString& address);

}  // namespace reset_address
