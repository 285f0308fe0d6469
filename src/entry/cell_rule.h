// What an entry cell takes, asked of the current window's rules: the one
// place the character limits and the number forms of the cells are read,
// by the live check that cuts a typed text and by the import that holds a
// whole value against them before the saver runs.
#pragma once

#include "shell/shell_state.h"
#include "shell/window_rules.h"

#include <QString>

#include <optional>

namespace entry {

// The rule of cell `index` (its caption "(n)" + field name) of the current
// window; nullopt for a cell the panel does not check (cell 0 of a window
// whose rules do not check it).
std::optional<window_rules::CellRule> cell_rule(const ShellState& shell, int index, const QString& caption);

// What a whole text breaks of the rule, told with the field's name
// ("备注最多255个字符，这里有9000个", "直径只能录入数字，这里是“1O”",
// "长度最多两个数据，这里有3个"); empty when it keeps the rule. An empty
// text keeps every rule: whether a cell must be filled is the saver's to say.
QString rule_breach(const window_rules::CellRule& rule, const QString& field, const QString& text);

}  // namespace entry
