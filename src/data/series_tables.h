// The archive table of each series (named as the series, in systemdata.mdb),
// built from the series' Tablewidth rows, and the dropping of tables named
// after data.
//
// Only a table of a series of the list 系列 is rebuilt or dropped in
// systemdata.mdb, never a fixed table, and never one that holds rows. In any
// other file a fixed table or a name beginning with "sqlite_" is never dropped.
#pragma once

#include "data/saver_kit.h"
#include "platform/db/db.h"

#include <QString>

#include <functional>
#include <optional>

namespace series_table {

// The column of a Tablewidth row (名称, 数据长): 序号 is an integer whatever its
// length; a length (read as a whole number) from 1 to 255 gives text of that
// length, 256 or more a memo; any other length gives no column.
std::optional<db::ColumnDef> series_column(const QString& name, const db::Value& length);

enum class SeriesTable {
    Rebuilt,      // the table holds the rows' columns in their order
    Mismatch,     // the table lacks a column (or was not made): the notice was shown
    NoColumns,    // the series has no Tablewidth rows: the old table is gone, none was made
    NotASeries,   // not a series of the list 系列, or a reserved name: nothing touched
    HoldsRows,    // the existing table holds rows: nothing touched
    ReadFailed,   // a read failed: nothing touched
    WriteFailed,  // a write failed: nothing changed
};

// Drops and rebuilds the series' table from its current Tablewidth rows and
// checks that its columns carry the rows' names in order; a difference shows
// "建立档案目录出错，请注意系列名称不能包含空格或特殊字符". Refusals show their notice.
SeriesTable create_series_table(const QString& series);
// The same on the caller's connection, inside the caller's transaction: a
// result that changes nothing (a refusal, a failure) leaves the file as it
// was, and the notice is queued for the caller to show once its transaction
// has ended.
SeriesTable create_series_table(db::Connection& c, const QString& series, saver_kit::Notices& notices);

// Writes the series' Tablewidth rows on the connection it is given; false when
// a write failed.
using WriteRows = std::function<bool(db::Connection&)>;

// New archive columns and the table rebuilt from them, in one transaction:
// the checks of create_series_table come first, then write_rows, then the
// rebuild. Anything but Rebuilt leaves the rows and the table as they were,
// and refusals and failures show their notice once the transaction has ended.
SeriesTable replace_series_layout(const QString& series, const WriteRows& write_rows);

// Creates the series' table from Tablewidth rows as select_rows reads them
// (field 2 名称, field 3 数据长) on the caller's connection: columns that cannot
// be made (an unusable length, an empty or repeated name, more than 255) are
// left out. The empty value creates nothing. False when no table was made or
// the name is not a series of the list 系列.
bool build_series_table(db::Connection& c, const db::RowSet& rows, const QString& series);
// The same on its own connection to systemdata.mdb.
bool build_series_table(const db::RowSet& rows, const QString& series);

// One definition statement by operation name on the caller's connection:
// 创建表 (create_table with one integer column 序号), 删除表 (table), 添加字段
// (create_table gets new_column, text 20), 删除字段 (column out of table),
// 字段改名 (column of table renamed to new_column). Any other name runs
// nothing. A fixed table or a "sqlite_" name is never touched. False when the
// statement failed or was refused.
bool table_ddl(db::Connection& c, const QString& operation, const QString& table, const QString& create_table,
               const QString& column, const QString& new_column);

enum class Drop { Dropped, Absent, Refused, Failed };

// Drops the table of the file when it exists. Refused for a fixed table or a
// "sqlite_" name, and, in a file that holds the series list (systemdata.mdb),
// for a table that is not of a series of the list 系列 or that holds rows.
Drop drop_table_if_exists(const QString& path, const QString& table);
// The same on the caller's connection, inside the caller's transaction.
Drop drop_table_if_exists(db::Connection& c, const QString& table);
// The archive table of a series on a connection to systemdata.mdb, dropped
// with its rows (data initialisation): refused for any name but a series of
// the list 系列, and for a fixed table or a "sqlite_" name.
Drop drop_series_table(db::Connection& c, const QString& series);

}  // namespace series_table
