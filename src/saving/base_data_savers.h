// The savers of 系统基础数据: a new row of a base list (基础资料) and the
// modification of the picked one.
//
// A series (a value of the list 系列) names its archive table and its layout
// rows; renaming it moves the layout rows and rebuilds the archive table under
// the new name from them, in the same transaction as the row itself, and only
// while the archive catalogue holds no drawing of the series. Renaming a list
// (a row of 新增序列) takes the list's values along.
#pragma once

#include "shell/save_context.h"

#include <QStringList>

namespace saving {

// Adds the row (one element per column of 基础资料, element 0 set here to the
// list's line count + 1) to the list shown in the selector; the window appends
// the returned line.
SaveOutcome save_system_base(SaveContext& ctx, QStringList& row);

// Writes cells 1..n-1 into the row of the list (cell 1) named by the kept key;
// the window rewrites the picked line, its 序号 kept.
SaveOutcome systemchange(SaveContext& ctx);

}  // namespace saving
