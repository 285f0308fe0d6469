// The live check of an entry cell: runs on every change of the cell's text,
// typed or written by code, and refuses faulty input with a notice and a cut.
#pragma once

#include "entry/entry_cells.h"
#include "shell/shell_state.h"

#include <optional>

namespace entry {

// The length limit of a header or footer field of the record window: the
// 数据长 of the one 检验表头/检验表尾 row of that name in the current series;
// nullopt when there is none, more than one, or the read fails.
std::optional<int> record_field_length(const QString& field, const ShellState& shell);

// One run for cell `index` of the panel (the cell's change event). A text
// longer than its limit shows "此处最多只能录入<limit>个字符" once and is cut
// to the limit in one step.
void live_check(ShellState& shell, Panel& panel, int index);

}  // namespace entry
