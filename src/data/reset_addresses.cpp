#include "data/reset_addresses.h"

#include "data/db_files.h"

namespace reset_address {

namespace {

const QString kOperator = QStringLiteral("操作员");
const QString kAddress = QStringLiteral("收件人邮箱");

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

bool record_write(db::Connection& c, const QString& replaced_address, const QString& department, const QString& name,
                  const QString& address, bool by_administrator)
{
    if (!ensure_table(c)) return false;
    const QString table = db::quote_ident(kTable), column = db::quote_ident(kAddress);
    if (!c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? OR %2 = ?").arg(table, column),
                {replaced_address, address}))
        return false;
    if (!by_administrator) return true;
    return c.exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT \"ID_one\", ? FROM \"MSysCaoZuo\" "
                                 "WHERE \"Department\" = ? AND \"UserName\" = ?")
                      .arg(table, db::quote_ident(kOperator), column),
                  {address, department, name});
}

bool forget_account(db::Connection& c, const QString& department, const QString& name)
{
    const std::optional<bool> exists = db::table_exists(c, kTable);
    if (!exists) return false;
    if (!*exists) return true;
    return c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT \"ID_one\" FROM \"MSysCaoZuo\" "
                                 "WHERE \"Department\" = ? AND \"UserName\" = ?)")
                      .arg(db::quote_ident(kTable), db::quote_ident(kOperator)),
                  {department, name});
}

std::optional<bool> confirmed(const QString& system_db_path, qint64 operator_id, const QString& address)
{
    db::Connection c = fun_ml::connect(system_db_path);
    if (!c.isOpen()) return std::nullopt;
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

}  // namespace reset_address
