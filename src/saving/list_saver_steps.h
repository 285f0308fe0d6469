// The steps every list window's saver shares: the key check with its notices,
// the table's field list, the number of a new row within its group, the told
// failure and the rewritten picked line.
#pragma once

#include "data/keyed_reads.h"
#include "data/saver_kit.h"
#include "data/statements.h"
#include "shell/save_context.h"

#include <QString>

#include <optional>

namespace saving::list_saver {

inline const QString kFailedTitle = QStringLiteral("保存数据错误");
inline const QString kPickFirst = QStringLiteral("修改保存出错：多次保存请先选中待修改行，修改后再保存");

// A missing value is stored as empty text.
QString stored_text(const QString& text);

// Whether the name is free in the list of the table key; a taken one is told
// with taken_text, a key that could not be read with the failure.
bool name_is_free(const ShellState& shell, const QString& table_key, const QString& name, const QString& list,
                  const QString& taken_text, const QString& failed_line, int timeout_ms = 1500);

// The field list of a table of systemdata.mdb, or of the database at path;
// nullopt, told, when it cannot be read or has fewer than min_count fields.
std::optional<accessfield::FieldList> table_fields(const QString& table, const QString& failed_line, int min_count = 0);
std::optional<accessfield::FieldList> table_fields(const QString& path, const QString& table,
                                                   const QString& failed_line, int min_count);

// The rows a list numbers its rows within: those of the table in the file at
// path whose columns hold the values (a series, a list, a template, a
// drawing, a mail type); without keys the whole table.
struct NumberGroup {
    QString path;
    QString table;
    statement::Values keys;
};

// Numbers a new row of the group: its 序号 (element 0 of the row, and the
// result) is one more than the highest the group holds (1 for an empty group),
// whatever the list on screen shows, so that no two rows of a group share a
// number and a group numbered 1..n goes on with n + 1. Inside a run
// (ctx.run_numbers, the import) the group is read once and its numbers are
// carried from row to row. nullopt, told with failed_line, when the group
// cannot be read.
std::optional<int> number_row(const SaveContext& ctx, const NumberGroup& group, QStringList& row,
                              const QString& failed_line);

// The highest 序号 the group holds (0 for an empty group); nullopt when the
// group cannot be read, failure then naming what failed. number_row numbers
// after it outside a run.
std::optional<int> highest_number(const NumberGroup& group, QString* failure = nullptr);

// Whether an imported row of that group goes to another group than the one
// the selector shows. A row typed by hand never does: the list shows the
// group it is typed into.
bool filed_elsewhere(const SaveContext& ctx, const QString& group);

// Shows the failure of a run and gives the failed outcome.
SaveOutcome told_failure(const saver_kit::Outcome& run, const QString& failed_line);

// Inserts one row into a table of the database at path in a transaction of
// its own; saved, the outcome appends `line` to the list, failed, it was told.
SaveOutcome append_row(const QString& path, const QString& table, const statement::Values& values, ListRow line,
                       const QString& failed_line);

// Runs the modification of the picked row in one transaction on the database
// at path; saved, the outcome rewrites the picked line from the cells
// (changed_line), refused, it keeps the line, failed, it was told.
SaveOutcome rewrite_picked(const QString& path, const SaveContext& ctx, const saver_kit::Work& work,
                           const QString& failed_line);

// The picked line with columns 1..n-1 from the cells, its 序号 kept.
ListRow changed_line(const SaveContext& ctx);

}  // namespace saving::list_saver
