/*
 * Both functions go through one list of assignments, since forgetting a window is taking the state
 * of a default ShellState; a member left off the list would keep the previous window's value in
 * both cases.
 */
#include "mainwindow/front_state.h"

namespace front_state {

void take_window_state(ShellState& to, const ShellState& from)
{
    to.window_name = from.window_name;
    to.sub_page = from.sub_page;
    to.drawing_caption_shown = from.drawing_caption_shown;
    to.drawing_number = from.drawing_number;
    to.current_operation = from.current_operation;
    to.entry_cell_count = from.entry_cell_count;
    to.column_counts = from.column_counts;
    to.focused_cell = from.focused_cell;
    to.mode = from.mode;
    to.picked_key = from.picked_key;
    to.picked_structure_row = from.picked_structure_row;
    to.picker_purpose = from.picker_purpose;
    to.no_date_flag = from.no_date_flag;
    to.current_series = from.current_series;
    to.drawing_number_caption = from.drawing_number_caption;
    to.record_layout = from.record_layout;
    to.set_process_number(from.process_number());
}

void forget_window_state(ShellState& shell)
{
    ShellState none;
    // Set explicitly so that the copy below carries "0" through the setter, whatever a default
    // ShellState holds.
    none.set_process_number(QStringLiteral("0"));
    take_window_state(shell, none);
}

}  // namespace front_state
