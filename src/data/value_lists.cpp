/*
 * Looks a named list up in two tables on one connection and returns the rows of the first that has
 * any. The base table is asked only after the first read succeeded and found nothing.
 */
#include "data/value_lists.h"

#include "data/db_files.h"

namespace value_lists {

namespace {

const QString kValueLists = QStringLiteral("记录基础资料");
const QString kBaseLists = QStringLiteral("基础资料");

db::RowSet list_rows(db::Connection& c, const QString& table, const QString& list_name)
{
    // Rows that share a 序号 come in rowid order, so the result keeps a fixed order.
    return c.query(
        QStringLiteral("SELECT \"序号\", \"名称\", \"备注\" FROM %1 WHERE \"系列\" = ? ORDER BY \"序号\", rowid")
            .arg(db::quote_ident(table)),
        {list_name});
}

}  // namespace

db::RowSet series_name_list(const QString& path, const QString& list_name)
{
    db::Connection c = fun_ml::connect(path);
    if (!c.isOpen()) return db::RowSet::failure(c.error());
    // A list of the value-list table hides a base list of the same name.
    const db::RowSet own = list_rows(c, kValueLists, list_name);
    // A failed read is returned as it is; going on to the base list would pass off other values as
    // this list's.
    if (own.failed() || !own.isEmpty()) return own;
    return list_rows(c, kBaseLists, list_name);
}

db::RowSet series_name_list(const QString& list_name)
{
    return series_name_list(fun_ml::system_db_path(), list_name);
}

}  // namespace value_lists
