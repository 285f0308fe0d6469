// What the shell state says of the window in front, apart from the session,
// the options and the command that runs: the panels a window sets up when it
// comes to the front, its mode, the counts of its entry layout, its series
// labels and its picks. A window that comes to the front again after the one
// before it has closed takes these back.
#pragma once

#include "shell/shell_state.h"

namespace front_state {

// Copies the members of the window in front from `from` into `to`; the process
// number last, through its setter, once the window it belongs to is named.
void take_window_state(ShellState& to, const ShellState& from);

// No window is in front any more: the panels 2, 3, 4 and 8 are empty, the
// entry layout has no cells and the mode is 新增.
void forget_window_state(ShellState& shell);

}  // namespace front_state
