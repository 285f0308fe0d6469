// The saver of 过程参数: one process step of the open drawing inspecting one
// of its items. Rows are only added (and deleted on the record window's page
// 过程参数), never modified.
#pragma once

#include "shell/save_context.h"

#include <QStringList>

namespace saving {

// Adds one 过程参数 row from a row of seven elements: 0 the running number
// (set here to process_rows + 1, the caller sees it), 1 the window (操作),
// 2 the drawing (图号), 3 工序编号, 4 检验序号, 5 the item's number as its entry
// caption shows it, 6 a note (may be empty). Each refusal is told by its own
// notice; a database failure is told with what failed. On a save the outcome
// holds the line the record window's process list appends once the row has
// committed (工序编号 and 检验序号 as the table holds them).
SaveOutcome save_process_param(const ShellState& shell, QStringList& row, int process_rows);

}  // namespace saving
