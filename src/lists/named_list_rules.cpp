/*
 * Sets four callbacks on a rules object that the caller owns and leaves its other fields as they
 * were, so a window can combine these shared rules with settings of its own.
 */
#include "lists/named_list_rules.h"

#include "entry/save_command.h"
#include "saving/key_is_free.h"

namespace window_rules {

void named_list_rules(WindowRules& r, int required_notice_ms)
{
    r.cell_rule = [](const ShellState&, int, const QString& field) {
        return CellRule{field == QStringLiteral("备注") || field == QStringLiteral("要求") ? 255 : 50};
    };
    // The notice time is captured by value because the callback is stored in r and runs after this
    // function has returned.
    r.before_save = [required_notice_ms](const ShellState&, saving::EntryCells& cells, const saving::WindowView&,
                                         int& focus) {
        return save_command::required(cells, 0, 2, required_notice_ms, focus);
    };
    r.prefill = [](const ShellState&, saving::EntryCells& cells, const saving::WindowView& view, const QString& next) {
        return save_command::prefill_filed(cells, view, next);
    };
    r.key_is_free = [](const ShellState& shell, const KeyQuery& q) {
        return saving::same_row(shell, q.rows, q.found_count, 2, q.key1);
    };
}

}  // namespace window_rules
