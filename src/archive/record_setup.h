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

#include "platform/db/db.h"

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

// The largest item count a record table of these header and footer fields
// may take, the limit of the layout dialog: 255 columns in all, 序号 and 日期
// among them.
int max_items(const db::RowSet& header, const db::RowSet& footer);

// The first header or footer row whose 数据长 is not a whole number from 1 to
// 65535 (the limits of a typed length), named by its table and 名称 together
// with the value it holds; nullopt when every length is fine.
std::optional<QString> length_fault(const db::RowSet& header, const db::RowSet& footer);

// The table of sizedata.mdb that answers to a drawing number (SQLite takes
// names whatever their letter case), and whether it is the drawing's own
// record table: its columns are exactly those record_columns gives for the
// series' fields and the item count of the drawing's 检验数量 row (its first
// in 序号 order), the test a newly made table passes. A drawing without a row
// takes as many items as the table leaves room for. A length or a count that
// is out of its limits makes no table the drawing's own.
struct Existing {
    QString table;     // as the file holds it; empty when there is none
    bool own = false;  // the drawing's record table
    QString why;       // a table that is not its own: what stands against it
};
// On a connection that holds both files: size_schema and system_schema are
// the schemas of sizedata.mdb and systemdata.mdb ("main" for the
// connection's own file). nullopt when a read failed (error says what).
std::optional<Existing> existing_table(db::Connection& c, const QString& size_schema, const QString& system_schema,
                                       const QString& drawing, const db::RowSet& header, const db::RowSet& footer,
                                       QString& error);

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
// unless it has the table already. A table of its name that is not its own
// (existing_table) is left alone and refuses the drawing with a notice that
// names it. run_dialog shows the layout dialog, which leaves the completed
// layout in shell.record_layout; it returns false when the dialog was
// cancelled. An item count beyond max_items is refused. On creation
// shell.column_counts takes H/N/F of the layout. Notices are shown once the
// transaction has ended.
Setup ensure_record_table(ShellState& shell, const QString& drawing, const std::function<bool()>& run_dialog);

}  // namespace record_setup
