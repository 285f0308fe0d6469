// The live check of an entry cell: runs on every change of the cell's text,
// typed or written by code, and refuses faulty input with a notice and a cut.
// The current window's rules check the text and name the character limit.
#pragma once

#include "entry/entry_cells.h"
#include "shell/shell_state.h"

#include <optional>

namespace entry {

// The length limit of a header or footer field of the record window: the
// 数据长 of the one 检验表头/检验表尾 row of that name in the current series;
// nullopt when there is none, more than one, or the read fails.
std::optional<int> record_field_length(const QString& field, const ShellState& shell);

// A text of at most two values joined by "-": the rules shared by measured
// values (V1-V5) and the row and column cells of a template (R1-R4).
struct PairRules {
    QString negative_prefix;  // shown before "中不能录入负数!"
    QString field;
    QString not_number_notice;
    int not_number_ms;
    QString bad_ends;  // last characters that make a non-number part faulty
};

// Checks the text of cell `index` by those rules; with placeholder_rule a
// text after the placeholder "/" is refused (caption names the cell).
void pair_value_rules(Panel& panel, int index, const PairRules& rules, bool placeholder_rule, const QString& caption);

// One run for cell `index` of the panel (the cell's change event): the
// window's own live check, then a text longer than the cell's limit (its
// cell_rule) shows "此处最多只能录入<limit>个字符" once and is cut to the
// limit in one step; characters typed on while that notice was up are cut
// the same way once it has closed, without the notice again.
void live_check(ShellState& shell, Panel& panel, int index);

}  // namespace entry
