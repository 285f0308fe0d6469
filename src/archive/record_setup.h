// The first layout of a drawing: its record table in sizedata.mdb and its
// 检验数量 row in systemdata.mdb, made together once the layout dialog has
// fixed the item count and the options.
//
// The record table holds 序号 and 日期, one column per header field of the
// series, the item columns tab1…tabN and one column per footer field, in this
// order. Table and row are written in one transaction over both files (the
// system file attached to the connection of the size file), so that a drawing
// never has one without the other.
#pragma once

#include "platform/db.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct ShellState;

namespace record_setup {

// The record layout H/N/F/S/options split at "/": each of the first four
// elements read by its leading number (an empty or missing element is 0),
// element 4 the option digits as they stand.
struct Layout {
    int header = 0, items = 0, footer = 0, drawings = 0;
    QString options;
};
Layout parse_layout(const QString& text);

// The columns of a record table for the series' header and footer rows (the
// fields 名称 and 数据长 of the keyed reads 检验表头/检验表尾) and N items.
// A field with 数据长 below 256 is text of that length, any other a memo.
std::vector<db::ColumnDef> record_columns(const db::RowSet& header, const db::RowSet& footer, int items);

// The notice for the first header or footer name that cannot become a column
// of a record table: an empty name, a name repeated over header and footer
// (letter case aside), 序号, 日期, "tab" + digits, or a name holding a control
// character. nullopt when every name is fine.
std::optional<QString> name_clash(const db::RowSet& header, const db::RowSet& footer);

// Appends the drawing's 检验数量 row to the table of the given schema ("main",
// or the name the system file is attached under): 系列, 图号, the item count of
// layout element 1 and option digits 2, 4, 5 and 6 of element 4 as 不显示日期,
// 合并显示, 顾客名称 and 备用. False when the insert failed (see c.error()).
bool add_check_number(db::Connection& c, const QString& schema, const QString& series, const QString& drawing,
                      const QString& layout);

enum class Setup {
    Ready,      // the drawing has its record table
    Cancelled,  // the layout dialog was left with 退出; nothing was made
    Refused,    // the drawing or its series cannot get a record table; the notice said why
    Failed,     // a read or a write failed; the notice said what
};

// Gives the drawing of the current series its record table and 检验数量 row
// unless it has the table already. run_dialog shows the layout dialog, which
// leaves the completed layout in shell.record_layout; it returns false when
// the dialog was cancelled. On creation shell.column_counts takes H/N/F of the
// layout. Notices are shown once the transaction has ended.
Setup ensure_record_table(ShellState& shell, const QString& drawing, const std::function<bool()>& run_dialog);

}  // namespace record_setup
