// The one place where the rest of the program reads the two database files:
// table-keyed reads, field lists learned at run time, narrow reads and probes.
//
// Each operation opens its own connection, does its one read and closes it.
// A read that fails, or finds nothing, gives a row set without records (the
// empty value); RowSet::failed() tells a failure apart where it matters.
#pragma once

#include "platform/db.h"
#include "shell/shell_state.h"

#include <QStringList>

#include <optional>

namespace accessfield {

// Name of an ADO type code ("adInteger", "adVarWChar", ...); "Error" for an unknown code.
QString ado_type_name(int code);

struct FieldList {
    QStringList names;
    QStringList types;  // ADO type names
    int count() const { return int(names.size()); }
};

// A table's fields in table order, or nullopt.
std::optional<FieldList> table_field_list(const QString& path, const QString& table);

// Renames a column on the caller's connection (the table is rebuilt, its
// stored name kept). A fixed table of either file, in any letter case, or a
// "sqlite_" name is refused with the reserved-name notice and left as it is.
bool rename_column(db::Connection& c, const QString& table, const QString& old_name, const QString& new_name);

// Whether the file has a table of that name, whatever its letter case; nullopt
// when the file cannot be read.
std::optional<bool> table_exists(const QString& path, const QString& table);

// The table-keyed read. The shell state supplies the current window (keys
// 过程参数 and 字段宽度).
db::RowSet select_rows(const QString& path, const QString& key, const QString& value,
                       const ShellState& shell = ShellState());

// Narrow reads of systemdata.mdb; the current series comes from the shell state.
db::RowSet field_choice_rows(const QString& key, const QString& field, const QString& drawing, const ShellState& shell);

// Distinct series of a table whose 报告模板 is the template.
db::RowSet template_series_rows(const QString& path, const QString& table, const QString& template_name);

// Existence probe on systemdata.mdb.
bool rows_exist(const QString& column_or_series, const QString& table);

// Whether a ";"-list of series (mail_man_set.接收数据) names the series as a
// whole entry.
bool series_list_contains(const QString& list, const QString& series);

}  // namespace accessfield
