// The frame that every menu command runs through: the version gate, the choice
// overlay hidden, the command path in status panel 9, the operator's rights and
// the administrator check, the action, and panel 9 emptied again on every path
// that set it.
#pragma once

#include "mainwindow/menu_tree.h"
#include "shell/shell_state.h"

#include <functional>

namespace command_frame {

// What the frame needs of the main window.
struct Hooks {
    std::function<void()> hide_overlay;   // the choice overlay of the entry panel
    std::function<void()> picturevisual;  // entry panel shown or hidden for the current window
};

// The checks; each shows its own refusal. The defaults are the program's own.
struct Checks {
    std::function<bool(const ShellState&)> version_check;
    std::function<bool(const ShellState&)> right_check;
    std::function<bool(const ShellState&)> admin_check;
    std::function<void(ShellState&)> series_labels_refresh;
    std::function<bool(const ShellState&)> operator_version_check;
};
Checks default_checks();

enum class Outcome {
    VersionRefused,  // the version gate said no; panel 9 untouched
    RightRefused,    // right_check said no
    AdminRefused,    // admin_check said no
    ActionEnded,     // the action ran but ended early (nothing opened)
    Done,            // the action ran to its end
};

// Runs one command. The action returns false when it ended early, and the
// steps after a successful opening (panel 4, picturevisual) are then left out.
Outcome run(ShellState& shell, const menu_tree::Item& item, const Hooks& hooks, const std::function<bool()>& action,
            const Checks& checks = default_checks());

// The own version test of 操作员管理: the program version against the database
// version, and when the program is newer, against settings row 7 field 4.
// Shows the 8000 ms notice when it refuses.
bool operator_version_check(const ShellState& shell);

}  // namespace command_frame
