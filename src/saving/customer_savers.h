// The savers of 顾客名称: a new customer, and the modification of the picked one.
//
// A customer's name is unique within its series. The series of a new customer
// is stored as given: typing a series is how a customer series is made.
#pragma once

#include "shell/save_context.h"

#include <QStringList>

namespace saving {

// Adds the row (one element per column of 顾客名称, element 0 set here to the
// next number of its series); the window appends the returned line.
SaveOutcome save_customer(SaveContext& ctx, QStringList& row);

// Writes cells 1..n-1 into the row with the 序号 of cell 0 in the series of
// cell 1; the window rewrites the picked line, its 序号 kept.
SaveOutcome customerchange(SaveContext& ctx);

}  // namespace saving
