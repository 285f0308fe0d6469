/*
 * Turns a double click in the drawing picker into an open drawing, and clears that state when the
 * record window closes. on_double_click reads the drawing from the clicked row, stores the series
 * in the shell, then branches on the picker's purpose. For recording it gathers the header, item,
 * footer and count rows and the record table's fields, compares them, and hands them to
 * record_grid_set for the layout. Both methods share the ShellState: close_drawing clears what an
 * opening wrote about window and drawing, while series, caption and record layout stay.
 */
#include "archive/drawing_open.h"

#include "archive/whole_numbers.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "platform/desktop/dialogs.h"

namespace drawing_open {

namespace {

const QString kDrawingField = QStringLiteral("图号");

QStringList names_of(const db::RowSet& rows)
{
    // The name is in the second column; a set with fewer than two columns gives an empty list,
    // which later counts as zero header or footer cells.
    QStringList names;
    if (rows.fieldCount() < 2) return names;
    for (int r = 0; r < rows.recordCount(); ++r) names << rows.text(1, r);
    return names;
}

// The first "图号" takes the series' caption; the rename changes captions only.
void rename_drawing_field(QStringList& names, const QString& caption)
{
    const qsizetype i = names.indexOf(kDrawingField);
    if (i >= 0) names[i] = caption;
}

void refuse(const QString& text)
{
    dialogs::message(text, QString(), dialogs::None);
}

}  // namespace

QString column_value(const PickerRow& row, const QString& header)
{
    const qsizetype i = row.headers.indexOf(header);
    // A row may carry fewer values than there are headers, and that also reads as empty. The
    // caller cannot tell this from a missing column, so the 审核 check asks for the header first.
    if (i < 0 || i >= row.values.size()) return QString();
    return row.values[i];
}

Opening on_double_click(const PickerRow& row, const QString& series, ShellState& shell,
                        const mod_mdimain_set::PanelMetrics& metrics, int current_cell_width)
{
    Opening o;
    if (row.row_count <= 0) {
        dialogs::notice(QStringLiteral("没有录入记录"), dialogs::None, 1500);
        return o;
    }

    // Read before the caption below is replaced: the list's columns were built with the caption
    // the shell held then, and the new series' caption may not be among the headers.
    o.drawing = column_value(row, shell.drawing_number_caption);
    shell.current_series = series;
    shell.drawing_number_caption = fun_ml::drawing_number_caption(shell.current_series);
    shell.record_layout = fun_ml::inspection_series_lookup(shell.current_series);

    // An archive list with a column 审核 admits only audited drawings.
    if (row.headers.contains(QStringLiteral("审核")) && column_value(row, QStringLiteral("审核")).isEmpty()) {
        dialogs::notice(
            QStringLiteral("需在【项目设置→档案目录】对") + o.drawing + QStringLiteral("审核确认后才能录入数据"),
            dialogs::None, 3000);
        o.outcome = Outcome::ClosePicker;
        return o;
    }
    // The row's own 系列 selects the header and footer rows; the series box text went into the shell
    // above.
    const QString drawing_series = column_value(row, QStringLiteral("系列"));

    if (shell.picker_purpose == QStringLiteral("检验项目")) {
        shell.drawing_caption_shown = shell.drawing_number_caption;
        shell.drawing_number = o.drawing;
        o.outcome = Outcome::ClosePicker;
        return o;
    }
    if (shell.picker_purpose != QStringLiteral("数据记录")) return o;

    // Opening for recording.
    const int previous_cells = shell.entry_cell_count;
    const QString sys = fun_ml::system_db_path();
    const db::RowSet header_rows =
        accessfield::select_rows(sys, accessfield::keys::kHeaderFields, drawing_series, accessfield::ReadContext());
    const db::RowSet items =
        accessfield::select_rows(sys, accessfield::keys::kInspectionItems, o.drawing, accessfield::ReadContext());
    const db::RowSet footer_rows =
        accessfield::select_rows(sys, accessfield::keys::kFooterFields, drawing_series, accessfield::ReadContext());
    // An empty drawing number skips this read and the next; the empty results then lead to the
    // refusal below instead of a lookup without a name.
    const db::RowSet set_rows = o.drawing.isEmpty()
                                    ? db::RowSet()
                                    : accessfield::select_rows(sys, accessfield::keys::kInspectionCounts, o.drawing,
                                                               accessfield::ReadContext());
    const std::optional<accessfield::FieldList> field_list =
        o.drawing.isEmpty() ? std::nullopt : accessfield::table_field_list(fun_ml::size_db_path(), o.drawing);

    QStringList header_names = names_of(header_rows);
    QStringList footer_names = names_of(footer_rows);
    QStringList fields = field_list ? field_list->names : QStringList();
    rename_drawing_field(header_names, shell.drawing_number_caption);
    rename_drawing_field(footer_names, shell.drawing_number_caption);
    rename_drawing_field(fields, shell.drawing_number_caption);

    if (set_rows.isEmpty() || set_rows.fieldCount() < 5 || fields.isEmpty()) {
        refuse(QStringLiteral("需先在【记录管理→项目设置→检验项目】设置") + o.drawing + QStringLiteral("检验项目"));
        o.outcome = Outcome::Refused;
        return o;
    }

    const int h = int(header_names.size());
    const int n = items.recordCount();
    const int f = int(footer_names.size());
    const int set_count = whole_numbers::read(set_rows.text(3, 0));
    const int no_date = set_rows.text(4, 0).trimmed() == QStringLiteral("1") ? 1 : 0;
    shell.no_date_flag = no_date == 1;

    // An unknown difference counts as 0, so the opening then depends on the row count check below.
    const int d = fun_ml::item_column_difference(o.drawing, shell.current_series).value_or(0);
    if (d >= 1) {
        refuse(o.drawing + QStringLiteral("需先在【记录管理→项目设置→检验项目】录入") + QString::number(d) +
               QStringLiteral("项检验项目"));
        o.outcome = Outcome::Refused;
        return o;
    }
    // Too many items refuse as well as too few: with 12 set, both 11 and 13 rows stop here.
    if (n != set_count) {
        refuse(o.drawing + QStringLiteral("检验项目录入为：") + QString::number(n) + QStringLiteral("项") +
               QStringLiteral("\r\r") + QStringLiteral("设定为：") + QString::number(set_count) +
               QStringLiteral("项，录入与设定不符，请核对"));
        o.outcome = Outcome::Refused;
        return o;
    }

    shell.window_name = QStringLiteral("数据记录");
    shell.drawing_caption_shown = shell.drawing_number_caption;
    shell.drawing_number = o.drawing;
    // The old count was saved in previous_cells beforehand, because record_grid_set receives both
    // it and the changed shell. The total must equal the sum of column_counts, e.g. 4 + 10 + 3 =
    // 17.
    shell.entry_cell_count = h + n + f;
    shell.column_counts = {h, n, f};

    // A record table with fewer columns than the layout (a column that could
    // not be created): the opening goes on, but the user is told.
    const int missing_columns = h + n + f - (int(fields.size()) - 2);
    // Two of the table's fields are not counted as cells. With 17 cells and 18 fields, 18 - 2 =
    // 16, so one column is missing; zero or less gives no message.
    if (missing_columns > 0)
        refuse(o.drawing + QStringLiteral("的记录表缺少") + QString::number(missing_columns) +
               QStringLiteral("列，缺少的列不能保存，请核对检验项目"));

    o.layout = record_grid::record_grid_set(header_names, items, footer_names, fields, no_date, o.drawing,
                                            previous_cells, shell, metrics, current_cell_width);
    o.audit_mode = fields.contains(QStringLiteral("审核"));
    o.missing_items =
        fun_ml::item_column_difference(fun_ml::status_panel_value(shell.drawing_panel()), shell.current_series)
            .value_or(0);
    o.outcome = Outcome::Opened;
    return o;
}

bool close_drawing(ShellState& shell)
{
    if (shell.window_name != QStringLiteral("数据记录")) return false;
    shell.window_name.clear();
    shell.sub_page.clear();
    shell.current_operation.clear();
    shell.drawing_caption_shown.clear();
    shell.drawing_number.clear();
    // The next opening hands this count to record_grid_set as the previous one, so it starts again
    // from zero.
    shell.entry_cell_count = 0;
    shell.column_counts = {};
    shell.focused_cell = -1;
    shell.mode = EntryMode::Add;
    shell.no_date_flag = false;
    shell.loading_cells = false;
    shell.set_process_number(QStringLiteral("0"));
    return true;
}

}  // namespace drawing_open
