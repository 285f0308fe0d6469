/*
 * Creates, drops and reads the record tables, which are named after their drawing, and sees that
 * they carry a day index on (日期, 序号) and a partial index on the audited rows. New tables get both
 * through create; files that exist already are brought up to date by add_missing_day_indexes,
 * which also has the outbox indexes added in the same transaction. Both paths share the helpers
 * that look for a fitting index before they build one, so running them again adds nothing.
 */
#include "data/record_tables.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "data/outbox_indexes.h"

#include <algorithm>

namespace record_table {

namespace {

using db::quote_ident;

const QString kSerial = QStringLiteral("序号");
const QString kDate = QStringLiteral("日期");
const QString kAudit = QStringLiteral("审核");

bool same_name(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An index name no drawing number can take ("#" is refused in drawing
// numbers), made unique should another object hold it.
std::optional<QString> free_index_name(db::Connection& c, const QString& table,
                                       const QString& suffix = QStringLiteral("#日期序号"))
{
    const QString base = table + suffix;
    for (int n = 1; n <= 100; ++n) {
        const QString name = n == 1 ? base : base + QString::number(n);
        // SQLite keeps tables and indexes in one namespace, so the search covers objects of every
        // type. For a table D1 the names tried are D1#日期序号, then D1#日期序号2, up to 100; a failed
        // read also gives nullopt.
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE lower(name) = lower(?) LIMIT 1"), {name});
        if (rs.failed()) return std::nullopt;
        if (rs.isEmpty()) return name;
    }
    return std::nullopt;
}

// Runs the work inside a savepoint: all of it or nothing.
template <typename Work>
bool in_savepoint(db::Connection& c, const char* name, Work work)
{
    const QString sp = QString::fromLatin1(name);
    if (!c.exec(QStringLiteral("SAVEPOINT ") + sp)) return false;
    const bool ok = work();
    // ROLLBACK TO undoes the work but leaves the savepoint open, so the RELEASE below is needed
    // after a failure as well.
    if (!ok) c.exec(QStringLiteral("ROLLBACK TO ") + sp);
    c.exec(QStringLiteral("RELEASE ") + sp);
    return ok;
}

}  // namespace

bool has_record_columns(const std::vector<db::ColumnInfo>& columns)
{
    return columns.size() >= 2 && same_name(columns[0].name, kSerial) && same_name(columns[1].name, kDate);
}

std::optional<bool> has_day_index(db::Connection& c, const QString& table)
{
    const db::RowSet indexes = c.query(QStringLiteral("PRAGMA index_list(%1)").arg(quote_ident(table)));
    if (indexes.failed()) return std::nullopt;
    const int name_field = indexes.fieldIndex(QStringLiteral("name"));
    // A table without indexes gives no rows, and then a missing name field is no error.
    if (indexes.recordCount() > 0 && name_field < 0) return std::nullopt;
    for (int r = 0; r < indexes.recordCount(); ++r) {
        const db::RowSet cols =
            c.query(QStringLiteral("PRAGMA index_info(%1)").arg(quote_ident(indexes.text(name_field, r))));
        if (cols.failed()) return std::nullopt;
        const int col_name = cols.fieldIndex(QStringLiteral("name"));
        // Any index that starts with 日期, 序号 will do, whatever its name or further columns; the
        // reverse order does not count.
        if (col_name < 0 || cols.recordCount() < 2) continue;
        // index_info lists the columns in their order within the index.
        if (same_name(cols.text(col_name, 0), kDate) && same_name(cols.text(col_name, 1), kSerial)) return true;
    }
    return false;
}

bool add_day_index(db::Connection& c, const QString& table)
{
    const std::optional<bool> has = has_day_index(c, table);
    if (!has) return false;
    if (*has) return true;
    const std::optional<QString> name = free_index_name(c, table);
    if (!name) return false;
    return c.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)")
                      .arg(quote_ident(*name), quote_ident(table), quote_ident(kDate), quote_ident(kSerial)));
}

bool add_audit_index(db::Connection& c, const QString& table)
{
    const auto columns = db::table_columns(c, table);
    if (!columns) return false;
    // A table without the 审核 column needs no such index and counts as done.
    if (std::none_of(columns->begin(), columns->end(),
                     [](const db::ColumnInfo& ci) { return same_name(ci.name, kAudit); }))
        return true;
    const QString condition = QStringLiteral(" WHERE ") + kAuditedCondition;
    const db::RowSet indexes = c.query(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND lower(tbl_name) = lower(?)"), {table});
    if (indexes.failed()) return false;
    // SQLite stores the statement's text as it was written, so an index is recognised by its
    // closing condition. Should kAuditedCondition change, the old index no longer matches and a
    // second one is built beside it, named with #审核2.
    for (int r = 0; r < indexes.recordCount(); ++r)
        if (indexes.text(0, r).endsWith(condition)) return true;
    const std::optional<QString> name = free_index_name(c, table, QStringLiteral("#审核"));
    if (!name) return false;
    return c.exec(
        QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(quote_ident(*name), quote_ident(table), quote_ident(kDate)) +
        condition);
}

bool drop(db::Connection& c, const QString& schema, const QString& drawing, QString& error)
{
    // Fixed tables are refused before any SQL runs. A drawing without a table is a success, owing
    // to IF EXISTS.
    if (fun_ml::is_fixed_table_name(drawing)) {
        error = QStringLiteral("【%1】是系统表，不能删除").arg(drawing);
        return false;
    }
    if (c.exec(QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(db::quote_ident(schema), db::quote_ident(drawing))))
        return true;
    error = c.error();
    return false;
}

bool create(db::Connection& c, const QString& drawing, const std::vector<db::ColumnDef>& columns)
{
    if (drawing.trimmed().isEmpty() || fun_ml::is_fixed_table_name(drawing)) return false;
    // The table has to exist before its indexes, and a failure of either index takes the new table
    // back too, so no table is left half set up.
    return in_savepoint(c, "record_table", [&] {
        return c.exec(db::create_table_sql(drawing, columns)) && add_day_index(c, drawing) &&
               add_audit_index(c, drawing);
    });
}

std::optional<int> add_missing_day_indexes(const QString& size_db_path)
{
    db::Connection c = fun_ml::connect(size_db_path);
    if (!c.isOpen()) return std::nullopt;
    // One transaction spans all tables and the outbox: each early return below skips the commit,
    // and a count is given only once everything is stored.
    db::Transaction tx(c);
    if (!tx.active()) return std::nullopt;
    const std::optional<QStringList> tables = db::table_names(c);
    if (!tables) return std::nullopt;
    int added = 0;
    for (const QString& table : *tables) {
        if (fun_ml::is_fixed_table_name(table)) continue;
        const auto columns = db::table_columns(c, table);
        if (!columns) return std::nullopt;
        if (!has_record_columns(*columns)) continue;
        // This has to come before the day index test, whose continue would otherwise pass by a
        // table that has its day index but lacks this one. It is not counted: the result is the
        // number of day indexes added.
        if (!add_audit_index(c, table)) return std::nullopt;
        const std::optional<bool> has = has_day_index(c, table);
        if (!has) return std::nullopt;
        if (*has) continue;
        if (!add_day_index(c, table)) return std::nullopt;
        ++added;
    }
    if (!outbox_index::add_missing(c)) return std::nullopt;
    if (!tx.commit()) return std::nullopt;
    return added;
}

db::RowSet stored_record(const QString& drawing, const QString& serial, const QString& date)
{
    if (drawing.isEmpty()) return db::RowSet();
    bool ok = false;
    // The serial is bound as a number: " 12 " finds 12, while "12a" or a blank text gives an empty
    // set, not a failure. A file that cannot be opened gives a failure with its error text.
    const qint64 number = serial.trimmed().toLongLong(&ok);
    if (!ok) return db::RowSet();
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    if (!c.isOpen()) return db::RowSet::failure(c.error());
    // A table name cannot be a bound parameter, so it is quoted into the statement; the two values
    // are bound.
    return c.query(QStringLiteral("SELECT * FROM ") + db::quote_ident(drawing) +
                       QStringLiteral(" WHERE \"序号\" = ? AND \"日期\" = ?"),
                   {number, date});
}

}  // namespace record_table
