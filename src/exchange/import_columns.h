// The columns of the import list: the fields of the table behind the current
// window and sub-page, in table order, so that file column j, list column j
// and field j of the saved row are one. Captions are the field names; widths
// come from the window's stored list widths.
#pragma once

#include "shell/shell_state.h"

#include <QString>

#include <optional>
#include <vector>

namespace import_columns {

// Widths in twips.
inline constexpr int kDefaultWidth = 2000;
inline constexpr int kRecordDefaultWidth = 1000;
inline constexpr int kMinimumWidth = 600;
inline constexpr int kHiddenWidth = 1;

// The table the rows go to, its file, the 表名 its widths are stored under and
// how many of its last fields are listed but not seen.
struct Target {
    QString table;
    bool size_database = false;
    QString width_key;
    int hidden_trailing = 0;
    bool records = false;  // the open drawing's record table
    bool process = false;  // the process parameters
};

// The target of the shell's window and sub-page; series: the series 项目设置
// shows. nullopt where nothing can be imported (the picture page, a window
// without a list, the record page without an open drawing).
std::optional<Target> target_of(const ShellState& shell, const QString& series);

struct Column {
    QString caption;
    int width = 0;
};

struct Columns {
    std::vector<Column> columns;
    // False when the target's fields could not be read ("请不要更改数据库结构"
    // was shown): the file must not be read then.
    bool structure_ok = true;
};

// The stored width of a column as the list takes it: at least kMinimumWidth,
// and kMinimumWidth for a text that is not a number.
int stored_width(const QString& text);

// The columns of the import list; shows "请不要更改数据库结构" when the target's
// fields cannot be read.
Columns import_columns_set(const ShellState& shell, const QString& series);

}  // namespace import_columns
