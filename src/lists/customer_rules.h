#pragma once

#include "shell/window_rules.h"

namespace window_rules {

// The rules of the window, for the catalogue.
WindowRules customer_rules();

}  // namespace window_rules
