/*
 * Asks the current window for its ListTools interface.
 */
#include "app/list_tools_of.h"

#include "mainwindow/forms/current_window.h"

namespace main_wiring {

ListTools* list_tools_of(ShellApi& main)
{
    return current_window::as<ListTools>(main);
}

}  // namespace main_wiring
