/*
 * Turns a table's field names into list columns and entry rows described in twips.
 * mdimain_grid_set drives the rest: it gets the source from the window's rules, reads the field
 * names, puts in the drawing-number caption and hands the same list to list_columns and
 * entry_panel, so column i and row i stand for the same field. Its own writes to the shell come
 * after the last return of nullopt, so a failed layout leaves the counts and the mode alone.
 */
#include "mainwindow/layout_engine.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "inspection/numbers.h"
#include "platform/desktop/dialogs.h"
#include "shell/window_catalogue.h"

#include <algorithm>

namespace mod_mdimain_set {

using list_helpers::Rect;

std::optional<LayoutSource> layout_source(const QString& window, const QString& sub_page, const QString& series)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(window);
    // A catalogued window whose rules give no layout source is treated like an unknown one.
    if (!rules || !rules->layout_source) return std::nullopt;
    return rules->layout_source(sub_page, series);
}

namespace {

bool is_hidden_field(const QString& f)
{
    return f == QStringLiteral("邮件类型") || f == QStringLiteral("自动编号");
}

bool is_locked_field(const QString& f)
{
    return f == QStringLiteral("序号") || f == QStringLiteral("录入") || f == QStringLiteral("审核") ||
           f == QStringLiteral("日期") || f == QStringLiteral("时间");
}

}  // namespace

EntryPanel entry_panel(const QStringList& fields, const PanelMetrics& metrics, int save_offset,
                       const QString& current_operation)
{
    using namespace geometry;
    EntryPanel p;
    int widest = 0;
    QStringList captions;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        EntryRow r;
        r.field = fields[i];
        r.caption = QStringLiteral("(%1)").arg(i + 1) + r.field;
        r.hidden = is_hidden_field(r.field);
        r.locked = is_locked_field(r.field);
        // Every row lies one step below the previous one, caption and cell alike.
        r.caption_top = kCaptionTop + int(i) * kRowStep;
        r.cell.top = kCellTop + int(i) * kRowStep;
        r.cell.height = kCellHeight;
        // Hidden rows are measured too, so a long hidden caption still moves the cells to the
        // right. Without a measuring function widest stays 0 and the cells start at 420.
        if (metrics.caption_width) widest = std::max(widest, metrics.caption_width(r.caption));
        captions << r.caption;
        p.rows.push_back(r);
    }
    p.cell_left = widest + kCaptionLeft + 300;
    // With a widest caption of 900 the cells start at 1320, and a panel of 5000 leaves them 3480.
    // A panel too narrow for that gives cells of 200 instead of a zero or negative width.
    const int room = metrics.panel_width - p.cell_left - 200;
    const std::vector<bool> enabled = list_helpers::grid_audit_lock(captions, current_operation);
    for (std::size_t i = 0; i < p.rows.size(); ++i) {
        EntryRow& r = p.rows[i];
        r.cell.left = p.cell_left;
        r.cell.width = room > 0 ? room : 200;
        r.frame = list_helpers::shape_around(r.cell);
        r.enabled = enabled[i];
    }
    // The last cell counts even when its row is hidden.
    const int last_top = p.rows.empty() ? kCellTop : p.rows.back().cell.top;
    p.save_top = last_top + save_offset;
    // The panel is the window's height and 18000 twips more, and always deep
    // enough to hold the save button, so that no row of a long table is cut off.
    p.panel_height = std::max(metrics.main_height + 18000, p.save_top + kSaveHeight + kRowStep);
    // Scrolling starts once the save button lies below 6000, in whole row steps: a save_top of
    // 8500 leaves 2500, which is rounded down to 6 steps or 2400.
    const int t = p.save_top - 6000;
    p.scroll_max = t > 0 ? t / kRowStep * kRowStep : 0;
    return p;
}

std::vector<ListColumn> list_columns(const QStringList& fields, const db::RowSet& stored_widths, int narrow)
{
    const int n = int(fields.size());
    const bool use_stored =
        !stored_widths.isEmpty() && stored_widths.recordCount() == n && stored_widths.fieldCount() > 0;
    std::vector<ListColumn> cols;
    cols.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        double w = geometry::kDefaultColumnWidth;
        // Records are matched to fields by position alone, so the order in which the query returns
        // them decides which column gets which width.
        if (use_stored) w = entry::leading_number(stored_widths.text(stored_widths.fieldCount() - 1, i));
        if (w < geometry::kMinColumnWidth) w = geometry::kMinColumnWidth;
        // This comes after the minimum so that it can go below it: with 10 fields and narrow 2,
        // columns 8 and 9 get width 1 whatever is stored.
        if (i >= n - narrow) w = 1;
        cols.push_back({fields[i], w});
    }
    return cols;
}

std::optional<GridLayout> mdimain_grid_set(ShellState& shell, const QString& series, const PanelMetrics& metrics)
{
    const std::optional<LayoutSource> source = layout_source(shell.window_name, shell.sub_page, series);
    if (!source) return std::nullopt;

    const QString path = source->size_database ? fun_ml::size_db_path() : fun_ml::system_db_path();
    // An empty table name is not looked up; it ends in the same message as a table that cannot be
    // read.
    const std::optional<accessfield::FieldList> fields =
        source->table.isEmpty() ? std::nullopt : accessfield::table_field_list(path, source->table);
    if (!fields || fields->count() == 0) {
        dialogs::message(QStringLiteral("请不要更改数据库"), dialogs::program_caption(), dialogs::None);
        return std::nullopt;
    }

    GridLayout g;
    g.source = *source;
    g.fields = fields->names;
    // Replaced before columns and rows are built, so both show the shell's caption. The hidden and
    // locked tests then see the new name as well.
    if (source->drawing_caption) {
        const qsizetype at = g.fields.indexOf(QStringLiteral("图号"));
        if (at >= 0) g.fields[at] = shell.drawing_number_caption;
    }
    // The widths come from the system database even when the table itself is in the size database.
    const db::RowSet widths = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kFieldWidths,
                                                       source->list_key, shell.read_context());
    g.columns = list_columns(g.fields, widths, source->narrow);
    g.panel = entry_panel(g.fields, metrics, source->save_offset, shell.current_operation);
    if (const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name))
        g.panel.save_caption = rules->save_caption;

    shell.entry_cell_count = int(g.fields.size());
    shell.column_counts = {};
    shell.mode = EntryMode::Add;
    return g;
}

}  // namespace mod_mdimain_set
