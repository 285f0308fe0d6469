// What a window reads of the shell it lives in besides the shared state: the
// current window (the one status panel 2 names) as one of the interfaces
// windows offer, and the captions of the entry cells in use.
#pragma once

#include "shell/shell_api.h"
#include "shell/window_catalogue.h"

#include <QStringList>
#include <QWidget>

namespace current_window {

// The loaded window of the current window's class as T (SaveTarget,
// SearchTarget, ListTools); nullptr when it is not loaded or offers no T.
template <class T>
T* as(ShellApi& main)
{
    const window_rules::WindowRules* rules = window_catalogue::rules_of(main.shell().window_name);
    return rules ? dynamic_cast<T*>(main.window(rules->class_name)) : nullptr;
}

// The captions "(n)" + field name of the entry cells the current window uses.
QStringList entry_captions(ShellApi& main);

}  // namespace current_window
