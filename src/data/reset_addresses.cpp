/*
 * Keeps and queries pairs of account number and address in one table of the system database.
 * Writes run on the caller's connection and look the account up by department and user name inside
 * the SQL itself, so the number stored is the one the account has at that moment. The two queries
 * open their own connection and share confirmed_on, which keeps a failed read (nullopt) apart from
 * a plain no.
 */
#include "data/reset_addresses.h"

#include "data/db_files.h"

namespace reset_address {

namespace {

// Holds the account's ID_one, not its user name.
const QString kOperator = QStringLiteral("操作员");
const QString kAddress = QStringLiteral("收件人邮箱");
// The account of a department and user name, after the column list of a SELECT.
const QString kAccountOf = QStringLiteral("FROM \"MSysCaoZuo\" WHERE \"Department\" = ? AND \"UserName\" = ?");

// A file without the table has nothing confirmed.
std::optional<bool> confirmed_on(db::Connection& c, qint64 operator_id, const QString& address)
{
    const std::optional<bool> exists = db::table_exists(c, kTable);
    if (!exists) return std::nullopt;
    if (!*exists) return false;
    const db::RowSet rows =
        c.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                    .arg(db::quote_ident(kAddress), db::quote_ident(kTable), db::quote_ident(kOperator)),
                {operator_id});
    if (rows.failed()) return std::nullopt;
    // The reset compares the typed address with the row's exactly; so does this.
    for (int r = 0; r < rows.recordCount(); ++r)
        if (rows.text(0, r) == address) return true;
    return false;
}

}  // namespace

bool ensure_table(db::Connection& c)
{
    const std::optional<bool> exists = db::table_exists(c, kTable);
    if (!exists) return false;
    if (*exists) return true;
    return c.exec(db::create_table_sql(kTable, {{kOperator, db::JetType::Integer}, {kAddress, db::JetType::Memo}}));
}

bool add_missing_table(const QString& system_db_path)
{
    db::Connection c = fun_ml::connect(system_db_path);
    return c.isOpen() && ensure_table(c);
}

// Works in one or two statements. When the second fails, the first delete has already run, and
// undoing it is left to the caller's transaction.
bool record_write(db::Connection& c, const QString& replaced_address, const QString& department, const QString& name,
                  const QString& address, bool chosen)
{
    if (!ensure_table(c)) return false;
    const QString table = db::quote_ident(kTable), column = db::quote_ident(kAddress), op = db::quote_ident(kOperator);
    if (replaced_address == address && !chosen) {
        // The address stays where it was: only the account the row names keeps it.
        return c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 NOT IN (SELECT \"ID_one\" %4)")
                          .arg(table, column, op, kAccountOf),
                      {address, department, name});
    }
    // Also reached with both addresses equal when the address was chosen; clearing first keeps the
    // insert below from adding a second row for the same pair.
    if (!c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? OR %2 = ?").arg(table, column),
                {replaced_address, address}))
        return false;
    if (!chosen) return true;
    // The address is bound first because its placeholder stands in the select list, ahead of the
    // two in kAccountOf. Without a matching account the SELECT yields no row, nothing is inserted
    // and the call still succeeds.
    return c.exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT \"ID_one\", ? %4").arg(table, op, column, kAccountOf),
                  {address, department, name});
}

bool forget_account(db::Connection& c, const QString& department, const QString& name)
{
    const std::optional<bool> exists = db::table_exists(c, kTable);
    if (!exists) return false;
    if (!*exists) return true;
    // Must run before the account's own row is deleted: the subquery finds ID_one through that
    // row, and without it nothing would be removed.
    return c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT \"ID_one\" %3)")
                      .arg(db::quote_ident(kTable), db::quote_ident(kOperator), kAccountOf),
                  {department, name});
}

std::optional<bool> confirmed(const QString& system_db_path, qint64 operator_id, const QString& address)
{
    db::Connection c = fun_ml::connect(system_db_path);
    if (!c.isOpen()) return std::nullopt;
    return confirmed_on(c, operator_id, address);
}

std::optional<Standing> standing(const QString& system_db_path, const QString& department, const QString& name,
                                 const QString& address)
{
    db::Connection c = fun_ml::connect(system_db_path);
    if (!c.isOpen()) return std::nullopt;
    const db::RowSet accounts = c.query(QStringLiteral("SELECT \"ID_one\" ") + kAccountOf, {department, name});
    if (accounts.failed()) return std::nullopt;
    if (accounts.isEmpty()) return Standing::NoAccount;
    // Every account row of that department and name must have the address confirmed; with two rows
    // and one confirmed, the answer is Unconfirmed.
    for (int r = 0; r < accounts.recordCount(); ++r) {
        const std::optional<bool> yes = confirmed_on(c, accounts.at(0, r).toInt(), address);
        if (!yes) return std::nullopt;
        if (!*yes) return Standing::Unconfirmed;
    }
    return Standing::Confirmed;
}

}  // namespace reset_address
