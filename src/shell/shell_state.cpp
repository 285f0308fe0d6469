/*
 * Builds the panel and use-log texts from the shared state, and passes the series labels through
 * the data layer as a copy that is then written back.
 */
#include "shell/shell_state.h"

QString mode_code(EntryMode mode)
{
    return QString::number(int(mode));
}

std::optional<EntryMode> mode_of_index(int index)
{
    // Checked before the cast, so -1 or 5 gives none.
    if (index < int(EntryMode::Add) || index > int(EntryMode::Audit)) return std::nullopt;
    return EntryMode(index);
}

QString ShellState::ColumnCounts::text() const
{
    return QStringLiteral("%1/%2/%3").arg(header).arg(items).arg(footer);
}

void ShellState::set_process_number(const QString& value)
{
    process_number_ = value;
    // Runs after the store, so the handler reads the new number; setting an equal value runs it
    // too.
    if (on_process_number_changed) on_process_number_changed();
}

QString ShellState::drawing_panel() const
{
    // One filled part is enough to show the separator.
    if (drawing_caption_shown.isEmpty() && drawing_number.isEmpty()) return QString();
    return drawing_caption_shown + QStringLiteral("：") + drawing_number;
}

QString ShellState::user_panel() const
{
    return QStringLiteral("当前用户：") + operator_department + QLatin1Char('/') + operator_name;
}

bool ShellState::option(int position) const
{
    if (position < 1 || position > option_flags.size()) return false;
    // Positions count from 1: in "01" position 2 is set, and position 3 lies past the end and
    // reads as off.
    return option_flags.at(position - 1) == QLatin1Char('1');
}

use_log::Entry ShellState::use_log_entry() const
{
    return {user_panel(), window_name, sub_page, fun_ml::status_panel_value(drawing_panel()), current_operation};
}

void ShellState::set_series_labels(const fun_ml::SeriesLabels& labels)
{
    current_series = labels.current_series;
    drawing_number_caption = labels.drawing_number_caption;
    record_layout = labels.record_layout;
}

bool refresh_series_labels(ShellState& shell)
{
    fun_ml::SeriesLabels labels = shell.series_labels();
    const bool ok = fun_ml::series_labels_refresh(labels);
    // Written back even when the refresh returns false.
    shell.set_series_labels(labels);
    return ok;
}
