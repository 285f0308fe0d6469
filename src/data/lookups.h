// Questions every window asks about the current series and the open drawing,
// and two checks on entered names. The state lives in the shell state: the
// current series, the drawing-number caption, the record layout and the open
// drawing of status panel 4.
#pragma once

#include "platform/db.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace fun_ml {

// The fixed tables of both database files.
const QStringList& fixed_table_names();
// Whether a name is, in any letter case and without regard to surrounding
// blanks, a fixed table of either file or begins with "sqlite_": a name no
// series or drawing may take, and no table that may be dropped or rebuilt.
bool is_fixed_table_name(const QString& name);

// The series (field 名称) in 序号 order. With none the notice
// "系列无数据：请在【系统设置→系统基础数据→系列】中添加" is shown and the empty value
// returned; a read that failed comes back failed() without the notice.
db::RowSet series_list();

// Sets the current series to the first series, with its drawing-number caption
// and record layout; with no series: empty, "图号" and "0/0/0/0". False when a
// read failed; the series state is then left as it was.
bool series_labels_refresh(ShellState& shell);

// The drawing number of status panel 4 (caption + "：" + number), or an empty text.
QString status_panel_value(const ShellState& shell);

// The current series' caption of the drawing-number column: the 备注 of its
// Tablewidth row 图号 when set, else "图号"; empty without a current series.
// ok is false when the read failed (the result is then "图号").
QString drawing_number_caption(const ShellState& shell, bool* ok = nullptr);

// The record layout H/0/F/Q of a series: header rows, "0", footer rows,
// laid-out drawings; "0/0/0/0" for the empty series. An empty text, and ok
// false, when a read failed.
QString inspection_series_lookup(const QString& series, bool* ok = nullptr);

// The item columns of the drawing's record table that have no inspection-item
// row yet: columns − header rows − item rows − footer rows − 2, the header and
// footer rows of the current series. nullopt when the record table is missing
// or a read failed.
std::optional<int> item_column_difference(const QString& drawing, const ShellState& shell);

// Whether Retain_data of the file has a row with exactly these three values
// (letter case aside). Under table and command 程序保留 the names of the fixed
// tables count as well (is_fixed_table_name). A failed read counts as none.
bool retain_data_exists(const QString& path, const QString& table, const QString& command, const QString& data);

// True when the text holds none of ". /*:!@#&-?"; otherwise shows
// "【" + caption + "】含特殊字符【./*:!@#&-?】或空格，不能录入数据" and returns false.
bool special_char_check(const QString& text, const QString& caption);

}  // namespace fun_ml
