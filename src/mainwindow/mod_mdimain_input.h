// Rules behind the main window's public operations: which windows show the
// entry area, where the move commands go, and how the item cells of the record
// window are prepared for a process step.
#pragma once

#include "shell/shell_state.h"

#include <QString>

#include <optional>
#include <vector>

namespace mod_mdimain_input {

// Whether the entry area is shown for a window, as its rules say; nullopt
// (unchanged) for a window that is not registered.
std::optional<bool> entry_area_visible(const QString& window);

// The class of the window whose own Cmd_up_Click / Cmd_down_Click a move
// command of the window runs; empty for a window without one.
QString move_target(const QString& window);

// The notice of a move command in a window without a move routine.
QString move_refusal();

// What the item cells of the open drawing get for the current process step:
// cell first_cell + k − 1 holds item k, each gets its text and a white
// background.
struct ItemCells {
    int first_cell = 0;
    std::vector<QString> texts;
};

// The preparation for the process number in the shell (window, open drawing,
// column counts, option flags). nullopt leaves the cells as they are: with the
// keep-values option on (unless force), or when 过程参数 cannot be read.
std::optional<ItemCells> data_label_change(const ShellState& shell, bool force);

}  // namespace mod_mdimain_input
