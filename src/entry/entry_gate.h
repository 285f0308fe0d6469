// The gate every inspection record passes before it is stored, and the
// clipboard clearing of the measured-value cells.
#pragma once

#include "shell/shell_state.h"

#include <QString>

namespace entry {

// False, after a modal OK box, while the item-count warning of the entry area
// is shown (warning_visible, with its caption); true otherwise.
bool check_before_input(bool warning_visible, const QString& warning_caption, const ShellState& shell);

// Empties the system clipboard; does nothing without a GUI application.
void clear_clipboard();

}  // namespace entry
