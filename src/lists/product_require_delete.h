// What the delete chain of 产品要求 does for each ticked line.
//
// A line is found by its 系列 and its 自动编号. A ticked line that does not
// show its 自动编号 (added since the series was read) refuses the delete
// before any line is deleted.
#pragma once

#include "lists/list_frame.h"

namespace product_require_delete {

// 系列 (sub-item 1) + 自动编号 (sub-item 8, a number).
list_frame::RowKey key();

// The window's steps of the delete chain, on the file at path.
list_frame::DeleteSteps steps(const QString& path);

}  // namespace product_require_delete
