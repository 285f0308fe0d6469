// The candidate lists of the pick list: which list an entry cell is offered,
// and the providers that read it from systemdata.mdb.
//
// A candidate row has three columns: a number (the row's 序号 or a running
// number from 1), the value offered, and an accompanying value or nothing. A
// Null reads as empty text. Nothing here writes to a database.
//
// A series becomes a table name only when the series list holds it, a column
// only when the table lists it; every value is bound.
#pragma once

#include "entry/entry_cells.h"
#include "shell/shell_state.h"

#include <QString>

#include <vector>

namespace pick_sources {

struct Row {
    QString number;
    QString value;
    QString extra;

    bool operator==(const Row& other) const = default;
};

using Rows = std::vector<Row>;

// What the pick list shows when it has loaded.
struct PickList {
    // The dialog's caption, the field followed by "录入"; empty when none is set.
    QString caption;
    Rows rows;
    // When set, the header of column 3 reads this text.
    QString column3_header;
    // The series combo is shown and filled (customer_series), its first
    // series listing its customers (customer_rows).
    bool customer_combo = false;
};

// The column captions of the pick list for a field of the current window:
// 序号, the value and the accompanying value.
QStringList column_captions(const ShellState& shell, const QString& field);
// Whether the filter of the pick list reads the drawing number (column 3)
// rather than the value: only product rows carry it, and only for the
// drawing-number field.
bool filters_drawing_numbers(const ShellState& shell, const QString& field, bool archive_flag);
// Whether the filter box of the field takes "-" and "." as the full-width
// "－" and "．" (the drawing-number field of 模板清单).
bool full_width_filter(const ShellState& shell, const QString& field);
// The rows whose value (or drawing number) contains the filter text, in any letter case.
Rows narrowed(const Rows& rows, const QString& filter, bool by_drawing_number);

// The list for the focused cell (shell.focused_cell) of the panel, by window,
// sub-page, field and the one-shot archive flag.
PickList addshuju(const ShellState& shell, const entry::Panel& panel, bool archive_flag);

// The values of a named value list (序号, 名称, 备注): the list of 记录基础资料
// when that table holds it, else the one of 基础资料.
Rows adddata(const QString& list_name);

// The products (序号, 名称, 图号) of the series' archive table.
Rows add_product_require_data(const QString& series);

// Every mail recipient (序号, 收件人姓名, 收件人邮箱).
Rows mailadddata();

// The distinct values of an archive column of the series for the drawing,
// numbered from 1.
Rows add_product_list_data(const QString& column, const QString& drawing, const QString& series);

// The products (序号, 名称, 图号) of the series; the column-3 header becomes the
// drawing-number caption when the field is 名称 or that caption.
struct ProductList {
    Rows rows;
    QString column3_header;
};
ProductList add_mj_list_data(const QString& series, const QString& field, const QString& drawing_number_caption);

// The data fields of a type for a report template. A template of several
// series is refused with a notice; header and footer fields missing for the
// series are told in a message box.
Rows dataField(const QString& type, const QString& template_name);

// Every customer: 序号, then 系列 and 名称. None: a notice.
Rows addguestdata();

// The five types of a template cell.
Rows type_rows();
// The series numbered from 1 (series_list shows its notice when there is none).
Rows series_rows();

// The series combo: the distinct series of the customers, ascending, and the
// customers (序号, 名称, 要求) of one series.
QStringList customer_series();
Rows customer_rows(const QString& series);

}  // namespace pick_sources
