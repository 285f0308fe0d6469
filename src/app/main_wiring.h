// Puts the main window together with its menus, its windows, the events of the
// entry cells and the save button.
#pragma once

class MDImain;
class EntryPanelEvents;

namespace main_wiring {

// What every window of the program shares, set once before the first one
// opens: the program's icon, Qt's standard texts in Chinese, and the Chinese
// (China) locale, so that Qt's own numbers, sizes and dates follow the interface.
void set_up_application();

// Registers every window with the main window, builds the menus, attaches the
// entry-cell events (again after each rebuild of the panel) and connects the
// save button. The returned object lives as long as the main window.
EntryPanelEvents* wire_main_window(MDImain& main);

// The save button's work: the save command over the current cells and list
// window, then the cells, colours, focus and list as the command left them.
void cmd_input_click(MDImain& main, EntryPanelEvents& events);

}  // namespace main_wiring
