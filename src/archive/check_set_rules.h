#pragma once

#include "shell/window_rules.h"

namespace window_rules {

// The rules of the window, for the catalogue.
WindowRules check_set_rules();

}  // namespace window_rules
