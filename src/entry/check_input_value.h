// The measured-value check of one inspection-item cell of the record window:
// colours the cell by the value's tolerance class and tells the inspector which
// reading left which limit.
#pragma once

#include "entry/entry_cells.h"
#include "inspection/classify.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <optional>
#include <vector>

namespace entry {

// Checks cell column − 2 (the record column of entry cell i is i + 2). The item
// rows are the drawing's sizebase_data rows in 序号 order, the colour rows the
// settings grid, the value list the item's list (empty for a numeric item or an
// item without a list). Reads no database.
void check_input_value(Panel& panel, const ShellState& shell, int column, const db::RowSet& item_rows,
                       const db::RowSet& colour_rows, const db::RowSet& value_list);

// What the value of an item cell comes to once the checks of its form have
// passed (no trailing sign or point, at most two "-"-separated values): the
// background it takes, the colour of its class or white, and the notices that
// tell why, in their order. No colour: the cell keeps the one it has (a part
// without limits, or a colour row without the class's colour).
struct ValueVerdict {
    struct Notice {
        QString text;
        QString caption;  // empty: the program's file name
        int style = 0;
        int timeout_ms = 0;
    };
    std::optional<int> colour;
    std::vector<Notice> notices;
};
ValueVerdict judge_value(const QString& text, bool text_item, const std::optional<ItemLimits>& limits,
                         const db::RowSet& colour_rows, const db::RowSet& value_list);

// The refusal of a value whose form the check does not take: a trailing "+",
// "-" or "." (the notice "序号(n)中只能录入数字!", n = column − 1), or three
// values or more in a numeric item; empty when the form is taken.
QString form_refusal(const QString& text, bool text_item, int column);

// The limits block of the out-of-tolerance notice, lines separated by carriage returns.
QString limits_block(const ItemLimits& limits);

}  // namespace entry
