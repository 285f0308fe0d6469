// The catalogue of every window's rules, looked up by window name.
#pragma once

#include "shell/window_rules.h"

#include <QString>

namespace window_catalogue {

// Adds a window's rules, or replaces the rules registered under its name.
void register_rules(window_rules::WindowRules rules);

// The rules of a window; nullptr for a window that is not registered.
const window_rules::WindowRules* rules_of(const QString& window_name);

// The add dispatch: the entry row (one text per entry cell) goes to the add
// saver of the window of the shell state; a window without one gets the
// notice "当前窗口不支持数据保存" and a refusal.
saving::SaveOutcome add_entry_row(saving::SaveContext& ctx);

}  // namespace window_catalogue
