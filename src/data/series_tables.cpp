#include "data/series_tables.h"

#include "data/db_files.h"
#include "data/lookups.h"
#include "data/saver_kit.h"
#include "platform/desktop/dialogs.h"

#include <cmath>

namespace series_table {

namespace {

using db::quote_ident;

const QString kSeq = QStringLiteral("序号");
const QString kSeriesList = QStringLiteral("基础资料");
constexpr int kMaxColumns = 255;

// Whether the name is a series of the list 系列 in the file's 基础资料.
std::optional<bool> is_listed_series(db::Connection& c, const QString& name)
{
    const db::RowSet rs =
        c.query(QStringLiteral("SELECT \"名称\" FROM \"基础资料\" WHERE \"系列\" = ? AND \"名称\" = ? LIMIT 1"),
                {QStringLiteral("系列"), name});
    if (rs.failed()) return std::nullopt;
    return !rs.isEmpty();
}

std::optional<qint64> row_count(db::Connection& c, const QString& table)
{
    const db::RowSet rs = c.query(QStringLiteral("SELECT count(*) FROM ") + quote_ident(table));
    if (rs.failed() || rs.isEmpty()) return std::nullopt;
    return rs.at(0, 0).toInt();
}

void refusal_notice(saver_kit::Notices& notices, const QString& text)
{
    notices.notice(text, dialogs::Exclamation, 2000);
}

// The rebuild without one column, inside the caller's savepoint.
bool rebuild_without(db::Connection& c, const QString& table, const QString& column)
{
    const auto cols = db::table_columns(c, table);
    if (!cols) return false;
    std::vector<db::ColumnDef> keep;
    QStringList names;
    bool found = false;
    for (const auto& ci : *cols) {
        if (!found && db::jet_compare(ci.name, column) == 0) {
            found = true;
            continue;
        }
        keep.push_back({ci.name, ci.type, ci.length});
        names << quote_ident(ci.name);
    }
    return found && !keep.empty() && db::rebuild_table(c, table, keep, names);
}

// Takes one column out of a table by rebuilding it; rows, their order and the
// autonumber stay. Runs inside a transaction of the caller's or its own.
bool drop_column(db::Connection& c, const QString& table, const QString& column)
{
    if (!c.exec(QStringLiteral("SAVEPOINT drop_column"))) return false;
    const bool ok = rebuild_without(c, table, column);
    if (!ok) c.exec(QStringLiteral("ROLLBACK TO drop_column"));
    c.exec(QStringLiteral("RELEASE drop_column"));
    return ok;
}

}  // namespace

std::optional<db::ColumnDef> series_column(const QString& name, const db::Value& length)
{
    if (name == kSeq) return db::ColumnDef{name, db::JetType::Integer, 0};
    bool ok = false;
    const double d = length.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    // A whole number, rounded half to even.
    const double n = std::nearbyint(d);
    if (n < 1) return std::nullopt;
    if (n <= 255) return db::ColumnDef{name, db::JetType::Text, int(n)};
    return db::ColumnDef{name, db::JetType::Memo, 0};
}

bool build_series_table(db::Connection& c, const db::RowSet& rows, const QString& series)
{
    const QString name = series.trimmed();
    if (name.isEmpty() || fun_ml::is_fixed_table_name(name)) return false;
    const std::optional<bool> listed = is_listed_series(c, name);
    if (!listed || !*listed) return false;
    if (rows.isEmpty() || rows.fieldCount() < 4) return false;

    std::vector<db::ColumnDef> defs;
    for (int r = 0; r < rows.recordCount() && int(defs.size()) < kMaxColumns; ++r) {
        const QString column = rows.text(2, r);
        if (column.isEmpty()) continue;
        bool repeated = false;
        for (const auto& d : defs) repeated = repeated || db::jet_compare(d.name, column) == 0;
        if (repeated) continue;
        if (auto def = series_column(column, rows.at(3, r))) defs.push_back(*def);
    }
    if (defs.empty()) return false;
    return c.exec(db::create_table_sql(name, defs));
}

bool build_series_table(const db::RowSet& rows, const QString& series)
{
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    return c.isOpen() && build_series_table(c, rows, series);
}

bool table_ddl(db::Connection& c, const QString& operation, const QString& table, const QString& create_table,
               const QString& column, const QString& new_column)
{
    if (operation == QStringLiteral("创建表")) {
        if (create_table.trimmed().isEmpty() || fun_ml::is_fixed_table_name(create_table)) return false;
        return c.exec(db::create_table_sql(create_table, {{kSeq, db::JetType::Integer, 0}}));
    }
    if (operation == QStringLiteral("删除表")) {
        if (fun_ml::is_fixed_table_name(table)) return false;
        return c.exec(QStringLiteral("DROP TABLE ") + quote_ident(table));
    }
    if (operation == QStringLiteral("添加字段")) {
        if (fun_ml::is_fixed_table_name(create_table) || new_column.isEmpty()) return false;
        return c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                          .arg(quote_ident(create_table), db::column_declaration({new_column, db::JetType::Text, 20})));
    }
    if (operation == QStringLiteral("删除字段")) {
        if (fun_ml::is_fixed_table_name(table)) return false;
        return drop_column(c, table, column);
    }
    if (operation == QStringLiteral("字段改名")) {
        if (fun_ml::is_fixed_table_name(table) || new_column.isEmpty()) return false;
        return db::rename_column(c, table, column, new_column);
    }
    return true;  // an operation without a statement
}

namespace {

// What a rebuild came to; the rows the old table held when it refused for them.
struct Rebuild {
    SeriesTable result = SeriesTable::Rebuilt;
    qint64 held = 0;
};

// Whether the series' table may be rebuilt: a series of the list whose table,
// if it has one, holds no row.
Rebuild check_rebuild(db::Connection& c, const QString& name, bool* exists)
{
    const std::optional<bool> listed = is_listed_series(c, name);
    const std::optional<bool> found = db::table_exists(c, name);
    if (!listed || !found) return {SeriesTable::ReadFailed};
    if (!*listed) return {SeriesTable::NotASeries};
    *exists = *found;
    if (!*found) return {};
    const std::optional<qint64> held = row_count(c, name);
    if (!held) return {SeriesTable::ReadFailed};
    if (*held > 0) return {SeriesTable::HoldsRows, *held};
    return {};
}

// The series' Tablewidth rows on the caller's connection, as select_rows reads them.
db::RowSet tablewidth_rows(db::Connection& c, const QString& series)
{
    return c.query(QStringLiteral("SELECT * FROM \"Tablewidth\" WHERE \"系列\" = ? ORDER BY \"序号\""), {series});
}

// Drops the old table and builds the new one from the rows.
SeriesTable rebuild(db::Connection& c, const QString& name, bool exists, const db::RowSet& rows)
{
    if (exists && !table_ddl(c, QStringLiteral("删除表"), name, QString(), QString(), QString()))
        return SeriesTable::WriteFailed;
    build_series_table(c, rows, name);
    if (rows.isEmpty()) return SeriesTable::NoColumns;
    // Every row must have become the column at its place.
    const auto cols = db::table_columns(c, name);
    for (int r = 0; r < rows.recordCount(); ++r)
        if (!cols || r >= int(cols->size()) || (*cols)[r].name != rows.text(2, r)) return SeriesTable::Mismatch;
    return SeriesTable::Rebuilt;
}

// The checks, the new rows and the rebuild, inside the caller's transaction.
Rebuild rebuild_in(db::Connection& c, const QString& series, const QString& name, const WriteRows& write_rows)
{
    bool exists = false;
    const Rebuild checked = check_rebuild(c, name, &exists);
    if (checked.result != SeriesTable::Rebuilt) return checked;
    if (write_rows && !write_rows(c)) return {SeriesTable::WriteFailed};
    const db::RowSet rows = tablewidth_rows(c, series);
    if (rows.failed()) return {SeriesTable::ReadFailed};
    return {rebuild(c, name, exists, rows)};
}

// The notice of a result; none for the results that rebuilt the table.
void tell(const Rebuild& outcome, const QString& name, saver_kit::Notices& notices)
{
    switch (outcome.result) {
        case SeriesTable::Rebuilt:
        case SeriesTable::NoColumns:
            return;
        case SeriesTable::Mismatch:
            notices.notice(QStringLiteral("建立档案目录出错，请注意系列名称不能包含空格或特殊字符"), dialogs::None,
                           2000);
            return;
        case SeriesTable::NotASeries:
            refusal_notice(notices, QStringLiteral("【%1】不是系列清单中的系列，不能建立档案目录").arg(name));
            return;
        case SeriesTable::HoldsRows:
            refusal_notice(notices,
                           QStringLiteral("系列【%1】的档案目录已有%2条记录，不能重建").arg(name, QString::number(outcome.held)));
            return;
        case SeriesTable::ReadFailed:
            refusal_notice(notices, QStringLiteral("读取系列【%1】的档案表头失败，档案目录未重建").arg(name));
            return;
        case SeriesTable::WriteFailed:
            refusal_notice(notices, QStringLiteral("系列【%1】的档案目录重建失败，未作任何更改").arg(name));
            return;
    }
}

// How the transaction ends for a result: kept for the results the caller accepts.
SaveResult ending(SeriesTable result, bool keep_mismatch)
{
    switch (result) {
        case SeriesTable::Rebuilt:
        case SeriesTable::NoColumns:
            return SaveResult::Saved;
        case SeriesTable::Mismatch:
            return keep_mismatch ? SaveResult::Saved : SaveResult::Refused;
        case SeriesTable::NotASeries:
        case SeriesTable::HoldsRows:
            return SaveResult::Refused;
        case SeriesTable::ReadFailed:
        case SeriesTable::WriteFailed:
            break;
    }
    return SaveResult::Failed;
}

// One transaction on systemdata.mdb through the saver kit; kept when it ends
// in one of the results the caller accepts, rolled back otherwise. Every
// notice comes once it has ended.
SeriesTable change_series_table(const QString& series, const WriteRows& write_rows, bool keep_mismatch)
{
    const QString name = series.trimmed();
    saver_kit::Notices told;
    std::optional<Rebuild> outcome;  // empty while the work has not run
    if (name.isEmpty() || fun_ml::is_fixed_table_name(name)) {
        outcome = Rebuild{SeriesTable::NotASeries};
    } else {
        const saver_kit::Outcome run =
            saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
                outcome = rebuild_in(c, series, name, write_rows);
                return ending(outcome->result, keep_mismatch);
            });
        if (!outcome)
            outcome = Rebuild{SeriesTable::ReadFailed};  // the file or its transaction did not open
        else if (ending(outcome->result, keep_mismatch) == SaveResult::Saved && !run.saved())
            outcome = Rebuild{SeriesTable::WriteFailed};  // the commit failed
    }
    tell(*outcome, name, told);
    told.show_all();
    return outcome->result;
}

}  // namespace

SeriesTable create_series_table(const QString& series)
{
    saver_kit::Notices told;
    std::optional<SeriesTable> result;  // empty while the work has not run
    const saver_kit::Outcome run =
        saver_kit::run(fun_ml::system_db_path(), [&](db::Connection& c, saver_kit::Notices&) {
            result = create_series_table(c, series, told);
            return ending(*result, true);
        });
    const bool failed_around = !result || (ending(*result, true) == SaveResult::Saved && !run.saved());
    if (failed_around) {
        // The file, its transaction or its commit failed: that alone is told.
        result = result ? SeriesTable::WriteFailed : SeriesTable::ReadFailed;
        told = saver_kit::Notices();
        tell({*result}, series.trimmed(), told);
    }
    told.show_all();
    return *result;
}

SeriesTable create_series_table(db::Connection& c, const QString& series, saver_kit::Notices& notices)
{
    const QString name = series.trimmed();
    Rebuild outcome{SeriesTable::NotASeries};
    if (!name.isEmpty() && !fun_ml::is_fixed_table_name(name)) {
        if (!c.exec(QStringLiteral("SAVEPOINT series_table"))) {
            outcome = Rebuild{SeriesTable::WriteFailed};
        } else {
            outcome = rebuild_in(c, series, name, nullptr);
            if (ending(outcome.result, true) != SaveResult::Saved) c.exec(QStringLiteral("ROLLBACK TO series_table"));
            c.exec(QStringLiteral("RELEASE series_table"));
        }
    }
    tell(outcome, name, notices);
    return outcome.result;
}

SeriesTable replace_series_layout(const QString& series, const WriteRows& write_rows)
{
    return change_series_table(series, write_rows, false);
}

Drop drop_table_if_exists(db::Connection& c, const QString& table)
{
    if (fun_ml::is_fixed_table_name(table)) return Drop::Refused;
    const std::optional<bool> exists = db::table_exists(c, table);
    if (!exists) return Drop::Failed;
    if (!*exists) return Drop::Absent;
    // In the file of the series list only an empty table of a listed series may go.
    const std::optional<bool> has_list = db::table_exists(c, kSeriesList);
    if (!has_list) return Drop::Failed;
    if (*has_list) {
        const std::optional<bool> listed = is_listed_series(c, table.trimmed());
        if (!listed) return Drop::Failed;
        if (!*listed) return Drop::Refused;
        const std::optional<qint64> held = row_count(c, table);
        if (!held) return Drop::Failed;
        if (*held > 0) return Drop::Refused;
    }
    return c.exec(QStringLiteral("DROP TABLE ") + quote_ident(table)) ? Drop::Dropped : Drop::Failed;
}

Drop drop_series_table(db::Connection& c, const QString& series)
{
    if (fun_ml::is_fixed_table_name(series)) return Drop::Refused;
    const std::optional<bool> listed = is_listed_series(c, series.trimmed());
    if (!listed) return Drop::Failed;
    if (!*listed) return Drop::Refused;
    const std::optional<bool> exists = db::table_exists(c, series);
    if (!exists) return Drop::Failed;
    if (!*exists) return Drop::Absent;
    return c.exec(QStringLiteral("DROP TABLE main.") + quote_ident(series)) ? Drop::Dropped : Drop::Failed;
}

Drop drop_table_if_exists(const QString& path, const QString& table)
{
    if (fun_ml::is_fixed_table_name(table)) return Drop::Refused;
    db::Connection c = fun_ml::connect(path);
    db::Transaction tx(c);
    if (!c.isOpen() || !tx.active()) return Drop::Failed;
    const Drop result = drop_table_if_exists(c, table);
    if (result != Drop::Dropped) return result;
    return tx.commit() ? Drop::Dropped : Drop::Failed;
}

}  // namespace series_table
