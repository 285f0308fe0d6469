// The usage log: one row of 使用日志 per recorded action.
#pragma once

#include "shell/shell_state.h"

namespace use_log {

// Appends one row from the shell state, as the status panels show it:
// department (panel 5 before its first "/", without "当前用户："), user name
// (after its last "/"), date and time now, window, sub-page, the open drawing
// (status_panel_value) and the current operation. False when it could not be
// written.
bool write_use_log(const ShellState& shell);

}  // namespace use_log
