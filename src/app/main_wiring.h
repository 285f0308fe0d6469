// Puts the main window together with its menus, its windows, the events of the
// entry cells and the save button.
#pragma once

class MDImain;
class EntryPanelEvents;

namespace main_wiring {

// Registers every window with the main window, builds the menus, attaches the
// entry-cell events (again after each rebuild of the panel) and connects the
// save button. The returned object lives as long as the main window.
EntryPanelEvents* wire_main_window(MDImain& main);

// The save button's work: the save command over the current cells and list
// window, then the cells, colours, focus and list as the command left them.
void cmd_input_click(MDImain& main, EntryPanelEvents& events);

}  // namespace main_wiring
