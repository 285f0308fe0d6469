// What the delete chain of 记录基础数据 does for each ticked line.
//
// The count checks read the stored rows of the list shown. A line holding a
// reserved list name or the text-item marker is never deleted, in whichever
// list it stands, and every ticked line is checked before any is deleted.
// Deleting the row that declares a list takes the list's values with it.
#pragma once

#include "lists/list_frame.h"

namespace record_base_delete {

// The window's steps of the delete chain, on the file at path.
list_frame::DeleteSteps steps(const QString& path);

}  // namespace record_base_delete
