// What the delete chain of 顾客名称 does for each ticked line: the rows of the
// line's series and name go; nothing else is deleted, no name is reserved and
// the product requirements naming the customer stay.
#pragma once

#include "lists/list_frame.h"

namespace customer_delete {

// The window's steps of the delete chain, on the file at path.
list_frame::DeleteSteps steps(const QString& path);

}  // namespace customer_delete
