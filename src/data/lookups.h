// Questions every window asks about the current series and the open drawing,
// and two checks on entered names. The state they read and refresh lives in
// the shell state: the current series, the drawing-number caption, the record
// layout and the open drawing of status panel 4; the shell hands it in.
#pragma once

#include "platform/db/db.h"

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

// The current series with its drawing-number caption and record layout.
struct SeriesLabels {
    QString current_series;
    QString drawing_number_caption;
    QString record_layout;
};

// Sets the current series to the first series, with its drawing-number caption
// and record layout; with no series: empty, "图号" and "0/0/0/0". False when a
// read failed; when the series list itself could not be read the labels are
// left as they were.
bool series_labels_refresh(SeriesLabels& labels);

// The drawing number of status panel 4 (its text caption + "：" + number), or
// an empty text.
QString status_panel_value(const QString& drawing_panel);

// The series' caption of the drawing-number column: the 备注 of its Tablewidth
// row 图号 when set, else "图号"; empty without a series. ok is false when the
// read failed (the result is then "图号").
QString drawing_number_caption(const QString& series, bool* ok = nullptr);

// The record layout H/0/F/Q of a series: header rows, "0", footer rows,
// laid-out drawings; "0/0/0/0" for the empty series. An empty text, and ok
// false, when a read failed.
QString inspection_series_lookup(const QString& series, bool* ok = nullptr);

// The item columns of the drawing's record table that have no inspection-item
// row yet: columns − header rows − item rows − footer rows − 2, the header and
// footer rows of the series. nullopt when the record table is missing or a
// read failed.
std::optional<int> item_column_difference(const QString& drawing, const QString& series);

// Whether Retain_data of the file has a row with exactly these three values
// (letter case aside). Under table and command 程序保留 the names of the fixed
// tables count as well (is_fixed_table_name). A failed read counts as none.
bool retain_data_exists(const QString& path, const QString& table, const QString& command, const QString& data);

// True when the text holds none of ". /*:!@#&-?"; otherwise shows
// "【" + caption + "】含特殊字符【./*:!@#&-?】或空格，不能录入数据" and returns false.
bool special_char_check(const QString& text, const QString& caption);

}  // namespace fun_ml
