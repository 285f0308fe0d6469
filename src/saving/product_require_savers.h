// The savers of 产品要求: a new requirement row of the series shown, and the
// modification of the picked one.
//
// A row is found by its 系列 and its 自动编号; the database numbers a new row,
// and the saver hands the number it gave back to the list, so two rows for
// the same customer and drawing each show their own.
#pragma once

#include "shell/save_context.h"

#include <QStringList>

namespace saving {

// Adds the row (one element per column of 产品要求, element 0 set here to the
// list's line count + 1, 自动编号 left to the database) under the series
// shown; the window appends the returned line with its 自动编号.
SaveOutcome save_product_require(SaveContext& ctx, QStringList& row);

// Writes cells 1..n-1 (自动编号 excepted) into the row named by cell 1 (系列)
// and cell 8 (自动编号); the window rewrites the picked line, its 序号 kept.
SaveOutcome product_require_change(SaveContext& ctx);

}  // namespace saving
