// A double-click on an entry cell of the main window: by the current window,
// its mode, its sub-page and the cell's field, quick entry opens the pick list,
// a file, folder or colour chooser, writes a stamp, or refuses with a notice.
//
// Status panel 9 reads "打开" while a chooser or the pick list is open. A path
// ends by finishing (panel 9 emptied) or by quitting (panel 9 kept as it is).
// No widgets here: the window layer hands over the pick list and the few
// controls of other windows that a branch reads.
#pragma once

#include "entry/entry_cells.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quick_entry {

struct Context {
    Context(ShellState& shell_state, entry::Panel& entry_panel) : shell(shell_state), panel(entry_panel) {}

    ShellState& shell;
    entry::Panel& panel;
    // Shows the pick list modally for shell.focused_cell; archive_flag offers
    // the archive's candidates once. Returns when the pick list has closed.
    std::function<void(bool archive_flag)> open_pick_list;
    // The series selector of the current window (产品要求, 项目设置, 报告设置):
    // its text and its entry count.
    std::function<QString()> series_text;
    std::function<int()> series_count;
    // The 序号 and 日期 texts of the record picked in the record window's list;
    // empty when none is picked.
    std::function<QStringList()> picked_record_key;
    // Redraws the status bar after panel 9 changed.
    std::function<void()> status_changed;
};

// The double-click on cell index.
void Text1_DblClick(Context& ctx, int index);

// The texts shown when a field has no value list.
QString no_base_data_text();

}  // namespace quick_entry
