// The savers of 记录基础数据: a new value (or a new list, under 新增序列) of
// 记录基础资料, and the modification of the picked one.
//
// The entries the program reserves keep their names: a reserved list name
// and the text-item marker may get a new remark but no new name. Renaming a
// list (a row of 新增序列) takes its values along, in the same transaction;
// inspection items named after the old list keep their names.
#pragma once

#include "shell/save_context.h"

#include <QStringList>

namespace saving {

// Adds the row (one element per column of 记录基础资料, element 0 set here to
// the list's line count + 1) to the list shown in the selector; the window
// appends the returned line.
SaveOutcome save_record_base(SaveContext& ctx, QStringList& row);

// Writes cells 1..n-1 into the row of the list (cell 1) named by the kept key;
// the window rewrites the picked line, its 序号 kept.
SaveOutcome sizebasechange(SaveContext& ctx);

}  // namespace saving
