// A command of a child window's toolbar, its page buttons among them, gives
// the keyboard back when it ends: to the control that had it before the click
// (the entry cell the user was typing in), or, where that one takes no typing
// any more, to the first entry cell that does. What the command did with the
// keyboard meanwhile (a notice, a dialog, a list that took it) is over by then:
// the keys typed after the command land in the cell, not on the window's list.
#pragma once

#include <functional>

class QAction;
class QWidget;
class ShellApi;

namespace toolbar_command {

// Runs `command` whenever `button`, on the toolbar of `window`, is triggered,
// and gives the keyboard back after it as above. Nothing is given back when
// the command closed the window, or brought another child window to the front.
void connect(QAction* button, QWidget* window, ShellApi& shell, std::function<void()> command);

}  // namespace toolbar_command
