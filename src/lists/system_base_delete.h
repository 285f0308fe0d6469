// What the delete chain of 系统基础数据 does for each ticked line.
//
// The count checks read the stored rows of the list shown. A line whose name
// the program reserves for a list is never deleted, nor a series whose archive
// table holds products of it. Deleting a series takes its catalogue and
// layout rows and its archive table with it; deleting the row that declares a
// list takes the list's values (never those of 系列 and 工作部门).
#pragma once

#include "lists/list_frame.h"

namespace system_base_delete {

// The window's steps of the delete chain, on systemdata.mdb of the program folder.
list_frame::DeleteSteps steps();

}  // namespace system_base_delete
