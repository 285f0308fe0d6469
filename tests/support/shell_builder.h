// The shell state of the tests: the panels of a window, an administrator's
// session, a drawing open in the record layout.
#pragma once

#include "shell/shell_state.h"

#include <QString>

namespace test_shell {

// The panels with a window, its sub-page, the current operation and the running command.
inline ShellState at(const QString& window, const QString& sub_page = QString(), const QString& operation = QString(),
                     const QString& command = QString())
{
    ShellState s;
    s.window_name = window;
    s.sub_page = sub_page;
    s.current_operation = operation;
    s.command_path = command;
    return s;
}

// The session of the shipped administrator (系统管理/Admin, operator 1), every right granted.
inline ShellState admin(const QString& window, const QString& sub_page = QString(),
                        const QString& operation = QString())
{
    ShellState s = at(window, sub_page, operation);
    s.operator_department = QStringLiteral("系统管理");
    s.operator_name = QStringLiteral("Admin");
    s.operator_id = 1;
    s.role = QStringLiteral("系统管理员");
    s.authority = QString(125, QLatin1Char('1'));
    return s;
}

// The drawing open as the record window lays it out: its series, the caption
// of the drawing number (shown and carried), the number, the column counts of
// its record layout and one entry cell per column; dates shown, options off.
inline void open_drawing(ShellState& s, const QString& series, const QString& caption, const QString& number,
                         ShellState::ColumnCounts counts)
{
    s.current_series = series;
    s.drawing_number_caption = caption;
    s.drawing_caption_shown = caption;
    s.drawing_number = number;
    s.column_counts = counts;
    s.entry_cell_count = counts.header + counts.items + counts.footer;
    s.no_date_flag = false;
    s.option_flags = QStringLiteral("00000000");
}

}  // namespace test_shell
