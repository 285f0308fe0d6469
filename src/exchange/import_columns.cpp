/*
 * Turns the shell's current window and sub-page into the table an import writes to, then into the
 * captions and widths of that table's fields. The field list fixes the number and order of the
 * columns; stored widths are laid over it by position, so a missing width never drops a column.
 * Without a target the result is empty with structure_ok still true, while a failed field read
 * sets it false.
 */
#include "exchange/import_columns.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/lookups.h"
#include "platform/desktop/dialogs.h"
#include "records/size_input.h"
#include "shell/window_catalogue.h"

#include <cmath>

namespace import_columns {

std::optional<Target> target_of(const ShellState& shell, const QString& series)
{
    if (shell.window_name == size_input::kWindow) {
        if (shell.sub_page == size_input::kRecordsPage) {
            // The open drawing names the record table and is also the key its widths are stored
            // under.
            const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
            if (drawing.isEmpty()) return std::nullopt;
            Target t{drawing, true, drawing, 0, true, false};
            return t;
        }
        if (shell.sub_page == size_input::kProcessPage)
            return Target{size_input::kProcessPage, false, size_input::kProcessPage, 0, false, true};
        return std::nullopt;
    }
    const window_rules::WindowRules* rules = window_catalogue::rules_of(shell.window_name);
    if (!rules || !rules->layout_source) return std::nullopt;
    const auto source = rules->layout_source(shell.sub_page, series);
    if (!source || source->table.isEmpty()) return std::nullopt;
    return Target{source->table, source->size_database, source->list_key, source->narrow, false, false};
}

int stored_width(const QString& text)
{
    bool number = false;
    const double w = text.trimmed().toDouble(&number);
    if (!number || !std::isfinite(w) || w < kMinimumWidth) return kMinimumWidth;
    // Capped before rounding so that the result fits an int; "1234.5" gives 1235.
    return w > 1e9 ? int(1e9) : int(std::lround(w));
}

Columns import_columns_set(const ShellState& shell, const QString& series)
{
    Columns out;
    const std::optional<Target> target = target_of(shell, series);
    if (!target) return out;

    const QString file = target->size_database ? fun_ml::size_db_path() : fun_ml::system_db_path();
    const auto fields = accessfield::table_field_list(file, target->table);
    if (!fields) {
        dialogs::message(QStringLiteral("请不要更改数据库结构"), QString(), dialogs::None);
        out.structure_ok = false;
        return out;
    }

    const db::RowSet rows = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kFieldWidths,
                                                     target->width_key, {shell.window_name, series});
    QStringList widths;
    // The last field of row r is the width of column r; a failed read leaves the defaults.
    if (!rows.failed() && rows.fieldCount() > 0)
        for (int r = 0; r < rows.recordCount(); ++r) widths << rows.text(rows.fieldCount() - 1, r);
    // Process widths count only as a full set: 6 widths for 7 fields are all dropped.
    if (target->process && widths.size() != fields->count()) widths.clear();
    const int default_width = target->records ? kRecordDefaultWidth : kDefaultWidth;

    int count = fields->count();
    if (target->records) {
        const ShellState::ColumnCounts& c = shell.column_counts;
        count = std::min(count, c.header + c.items + c.footer + 5);
    }
    // With 16 fields and hidden_trailing 3, columns 13 to 15 get kHiddenWidth but keep their
    // positions.
    const int first_hidden = fields->count() - target->hidden_trailing;
    for (int i = 0; i < count; ++i) {
        Column col;
        col.caption = fields->names.at(i);
        if (target->records && i >= 2) col.caption.remove(QStringLiteral("tab"));
        if (i >= first_hidden || (target->records && i == 1 && shell.no_date_flag))
            col.width = kHiddenWidth;
        else
            col.width = i < widths.size() ? stored_width(widths.at(i)) : default_width;
        out.columns.push_back(col);
    }
    return out;
}

}  // namespace import_columns
