// The record tables of sizedata.mdb, one per drawing and named as its drawing
// number: their creation with the index their reads use, and the adding of
// that index to record tables made before it existed.
//
// Every read of a record table that the saves and the record window run picks
// rows by 日期, or by 日期 and 序号 (a day's records, one record of a day); the
// index on (日期, 序号) keeps those reads from growing with the table.
#pragma once

#include "platform/db/db.h"

#include <QString>

#include <optional>
#include <vector>

namespace record_table {

// Whether the columns are those of a record table: 序号 first, 日期 second.
bool has_record_columns(const std::vector<db::ColumnInfo>& columns);

// Whether the table has an index whose leading columns are 日期 and 序号;
// nullopt when the table's indexes cannot be read.
std::optional<bool> has_day_index(db::Connection& c, const QString& table);

// Adds the (日期, 序号) index to the table unless it has one. The index takes
// the collation of each column, so that the table's own comparisons use it.
bool add_day_index(db::Connection& c, const QString& table);

// The condition by which the saves ask whether a day is audited: a stamp in 审核.
inline const QString kAuditedCondition = QStringLiteral("length(\"审核\") > 0");

// Adds to a table with a 审核 column, unless it has one, the index of its
// audited records (the 日期 of every record whose stamp meets
// kAuditedCondition), so that whether a day is audited is found without
// visiting the day's records. A table without the column needs none.
bool add_audit_index(db::Connection& c, const QString& table);

// Creates the record table of a drawing with its columns and its indexes, all
// or nothing. A fixed table name or a "sqlite_" name is refused.
bool create(db::Connection& c, const QString& drawing, const std::vector<db::ColumnDef>& columns);

// Drops the record table of a drawing from the schema of the connection that
// holds sizedata.mdb ("main", or the name it is attached under), rows and
// all; a missing table counts as dropped. A fixed table or a "sqlite_" name is
// refused. Whether the table is the drawing's own is for the caller to know.
bool drop(db::Connection& c, const QString& schema, const QString& drawing, QString& error);

// Gives every record table of the file that lacks it the (日期, 序号) index,
// and the audit index where it has a 审核 column, and the outbox mail_data
// the indexes it lacks (outbox_indexes.h), in one transaction; the columns
// and rows stay as they are. The number of record tables that got the
// (日期, 序号) index, or nullopt when the file could not be read or changed.
std::optional<int> add_missing_day_indexes(const QString& size_db_path);

// The stored record of the drawing with the 序号 and 日期 texts of a record
// list line, every column of its row; empty when the drawing or the number is
// missing or no row has that key, failed() when the table cannot be read.
db::RowSet stored_record(const QString& drawing, const QString& serial, const QString& date);

}  // namespace record_table
