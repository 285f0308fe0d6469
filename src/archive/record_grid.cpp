/*
 * Turns an opened drawing's header names, inspection items and footer names into entry cells and
 * list columns. record_grid_set appends the rows in that order and places them in a second pass,
 * because the left edge of the cells depends on the widest caption of all rows. The list columns
 * follow from the record-table fields and the stored widths, which are read last. Both results
 * count on the same order: header, items, footer.
 */
#include "archive/record_grid.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "inspection/captions.h"
#include "inspection/numbers.h"
#include "mainwindow/list_helpers.h"

#include <algorithm>

namespace record_grid {

using mod_mdimain_set::EntryRow;
using mod_mdimain_set::ListColumn;

namespace {

// A position outside the row set gives an empty text, so a narrow row set shortens a caption
// instead of reading out of range.
QString field_text(const db::RowSet& rows, int field, int record)
{
    if (field < 0 || field >= rows.fieldCount() || record < 0 || record >= rows.recordCount()) return QString();
    return rows.text(field, record);
}

}  // namespace

// With k = 3 and the fields "", "10", "0.1", "-0.1" the caption is "(3)10(0.1,-0.1)". With the
// prefix "▲A" and zeros, "▲A0(0,0)" loses its tail and becomes "(3)▲A".
QString item_caption(const db::RowSet& items, int record, int k)
{
    const QString prefix = field_text(items, 2, record);
    QString s = prefix + field_text(items, 3, record) + QLatin1Char('(') + field_text(items, 4, record) +
                QLatin1Char(',') + field_text(items, 7, record) + QLatin1Char(')');
    // A text item whose nominal value and deviations are 0 shows its prefix alone.
    if (s.contains(QStringLiteral("▲"))) s.remove(QStringLiteral("0(0,0)"));
    // A prefix with its own "(" brings its own numbering.
    if (prefix.contains(QLatin1Char('('))) return s;
    return QStringLiteral("(%1)").arg(k) + s;
}

bool locked_field(const QString& name)
{
    return name == QStringLiteral("序号") || name == QStringLiteral("录入") || name == QStringLiteral("审核");
}

std::vector<ListColumn> record_list_columns(const QStringList& fields, int header_count, int item_count, int no_date,
                                            const db::RowSet& stored_widths)
{
    const int n = int(fields.size());
    // Widths are matched to columns by position, so a set with another number of records is
    // ignored as a whole.
    const bool use_stored =
        !stored_widths.isEmpty() && stored_widths.recordCount() == n && stored_widths.fieldCount() > 0;
    std::vector<ListColumn> columns;
    for (int c = 0; c < n; ++c) {
        double w = use_stored ? entry::leading_number(stored_widths.text(stored_widths.fieldCount() - 1, c)) : 1000.0;
        if (w < 600) w = 600;
        // Must follow the minimum of 600, which would otherwise widen the column again.
        if (c == 1 && no_date == 1) w = 1;  // the date column is all but hidden
        QString caption = fields[c];
        // Two fixed columns precede the header fields: with 3 header fields and 5 items, the items
        // are columns 5 to 9, and "tab1" is shown as "1".
        if (c >= header_count + 2 && c <= header_count + item_count + 1) caption.remove(QStringLiteral("tab"));
        columns.push_back({caption, w});
    }
    return columns;
}

RecordLayout record_grid_set(const QStringList& header_names, const db::RowSet& items, const QStringList& footer_names,
                             const QStringList& fields, int no_date, const QString& drawing, int previous_cell_count,
                             const ShellState& shell, const mod_mdimain_set::PanelMetrics& metrics,
                             int current_cell_width)
{
    using namespace mod_mdimain_set::geometry;
    RecordLayout layout;
    layout.drawing = drawing;
    layout.previous_cell_count = previous_cell_count;

    const int h = int(header_names.size());
    const int n = items.recordCount();
    const int f = int(footer_names.size());

    // Appends to rows and item_cells together, so that one index serves both.
    auto add = [&](const QString& field, const QString& caption, bool locked, bool item) {
        EntryRow r;
        r.field = field;
        r.caption = caption;
        r.locked = locked;
        layout.panel.rows.push_back(r);
        layout.item_cells.push_back(item);
    };
    for (int j = 0; j < h; ++j)
        add(header_names[j], QStringLiteral("(%1)").arg(j + 1) + header_names[j], locked_field(header_names[j]), false);
    for (int k = 1; k <= n; ++k) {
        const QString caption = item_caption(items, k - 1, k);
        add(entry::field_of_caption(caption), caption, false, true);
    }
    // Footer numbers continue after header and items, while the items count from 1: with 3 header
    // fields and 5 items the first footer cell is (9).
    for (int j = 0; j < f; ++j)
        add(footer_names[j], QStringLiteral("(%1)").arg(h + n + j + 1) + footer_names[j], locked_field(footer_names[j]),
            false);

    // Geometry: one row every 400 twips from the top of cell 0; the cells start
    // 200 right of the widest caption and end 200 before the panel's edge.
    mod_mdimain_set::EntryPanel& p = layout.panel;
    int widest = 0;
    QStringList captions;
    for (std::size_t i = 0; i < p.rows.size(); ++i) {
        EntryRow& r = p.rows[i];
        r.caption_top = kCaptionTop + int(i) * kRowStep;
        r.cell.top = kCellTop + int(i) * kRowStep;
        r.cell.height = kCellHeight;
        if (metrics.caption_width) widest = std::max(widest, metrics.caption_width(r.caption));
        captions << r.caption;
    }
    p.caption_left = kCaptionLeft;
    p.cell_left = kCaptionLeft + widest + 200;
    const int room = metrics.panel_width - p.cell_left - 200;
    // A panel 6000 wide with cells starting at 2000 leaves 3800. No room at all gives 200, and
    // negative room keeps the current width.
    const int width = room == 0 ? 200 : (room < 0 ? current_cell_width : room);
    const std::vector<bool> enabled = list_helpers::grid_audit_lock(captions, shell.current_operation);
    for (std::size_t i = 0; i < p.rows.size(); ++i) {
        EntryRow& r = p.rows[i];
        r.cell.left = p.cell_left;
        r.cell.width = width;
        r.frame = list_helpers::shape_around(r.cell);
        r.enabled = enabled[i];
    }
    const int last_top = p.rows.empty() ? kCellTop : p.rows.back().cell.top;
    p.save_top = last_top + 800;
    // Deep enough for the save button even when a drawing has many cells.
    p.panel_height = std::max(metrics.main_height + 18000, p.save_top + kSaveHeight + kRowStep);
    const int t = p.save_top - 6000;
    // Rounded down to whole rows: a save_top of 9300 leaves 3300, which becomes 3200 with rows of
    // 400.
    p.scroll_max = t > 0 ? t / kRowStep * kRowStep : 0;

    const db::RowSet stored = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kFieldWidths,
                                                       drawing, shell.read_context());
    layout.columns = record_list_columns(fields, h, n, no_date, stored);
    return layout;
}

}  // namespace record_grid
