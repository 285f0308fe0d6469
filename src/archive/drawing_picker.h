// Rules of the drawing picker 档案目录 (Frm_product_name): the series list, the
// archive columns of the chosen series with their stored widths, the product
// rows with the live search, and the key filter of the search box.
#pragma once

#include "data/keyed_reads.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace product_name {

struct Column {
    QString caption;
    int width = 0;         // twips; 1 for a hidden archive column
    bool centred = false;  // every column but the first
};

struct Columns {
    QStringList fields;           // the series table's fields, in table order
    std::vector<Column> columns;  // one per field that has its Tablewidth row
    QStringList search_fields;    // captions offered for the search, in column order
};

// Writes the default archive columns of a series and rebuilds its table.
using ResetTablewidth = std::function<void(const QString& series)>;

// The archive layout of a series as read from the file: the fields of its
// series table (nullopt when they could not be read) and its Tablewidth rows.
struct Layout {
    std::optional<accessfield::FieldList> fields;
    db::RowSet tablewidth;
};

// The series choice: a series without archive columns, or without a table,
// first gets the default columns; then the current series, its drawing-number
// caption and its record layout are written into the shell. A read that
// failed is not taken for a missing layout: its notice names the read, no
// reset runs, and the result is false. The layout as it stands after the
// choice goes to `read` when one is given, so that the columns can be built
// without reading it again.
bool choose_series(const QString& series, ShellState& shell, const ResetTablewidth& reset_tablewidth,
                   Layout* read = nullptr);

// The stored widths of the picker's columns for the purpose in the shell
// (数据记录: those of 项目设置; 检验项目: those of the window in panel 2).
db::RowSet stored_widths(const QString& series, const ShellState& shell);

// Columns and search fields of the series' archive list (listview_gengxi),
// from its layout read now or already read.
Columns listview_gengxi(const QString& series, const ShellState& shell);
Columns listview_gengxi(const Layout& layout, const QString& series, const ShellState& shell);

// The column a search field stands for: the drawing-number caption means 图号,
// any other caption names its column. Empty when the series table has no such
// column.
QString search_column(const QString& search_field, const QStringList& fields, const ShellState& shell);

// The products of the series table `table` whose 系列 is `series`, in 序号
// order, restricted to the rows whose search column contains the search text
// when there is one. A read that fails gives no row. The search column is
// looked up among the table's fields, read here or given as the picker read
// them when it listed the table.
db::RowSet product_input(const QString& table, const QString& series, const QString& search_field,
                         const QString& search_text, const ShellState& shell);
db::RowSet product_input(const QString& table, const QString& series, const QString& search_field,
                         const QString& search_text, const QStringList& fields, const ShellState& shell);

// List rows of the products: text and sub-items trimmed, Null as "".
std::vector<QStringList> product_rows(const db::RowSet& rows);

// The key filter of the search box: while the drawing-number field is the
// search field, "-" and "." become their full-width forms.
QChar search_key(QChar typed, const QString& search_field, const ShellState& shell);

}  // namespace product_name
