// The lists of the current window for the list tools of 常用工具.
#pragma once

#include "shell/list_tools.h"

class ShellApi;

namespace main_wiring {

// The loaded window the status bar names, as the list tools ask of it;
// nullptr when that window is not loaded or has no lists for them.
ListTools* list_tools_of(ShellApi& main);

}  // namespace main_wiring
