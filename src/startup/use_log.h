// The usage log: one row of 使用日志 per recorded action.
#pragma once

#include "mainwindow/shell_state.h"

namespace use_log {

// Appends one row from the shell state: department and user name, date and
// time now, window, sub-page, open drawing and the current operation.
bool write_use_log(const ShellState& shell);

}  // namespace use_log
