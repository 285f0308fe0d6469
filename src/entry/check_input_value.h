// The measured-value check of one inspection-item cell of the record window:
// colours the cell by the value's tolerance class and tells the inspector which
// reading left which limit.
#pragma once

#include "entry/entry_cells.h"
#include "inspection/classify.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"

namespace entry {

// Checks cell column − 2 (the record column of entry cell i is i + 2). The item
// rows are the drawing's sizebase_data rows in 序号 order, the colour rows the
// settings grid, the value list the item's list (empty for a numeric item or an
// item without a list). Reads no database.
void check_input_value(Panel& panel, const ShellState& shell, int column, const db::RowSet& item_rows,
                       const db::RowSet& colour_rows, const db::RowSet& value_list);

// The limits block of the out-of-tolerance notice, lines separated by carriage returns.
QString limits_block(const ItemLimits& limits);

}  // namespace entry
