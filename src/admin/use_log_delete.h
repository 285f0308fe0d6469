// Deleting ticked rows of the usage log: an administrator's prune. The rows
// are found by their 序号, the rest keep their numbers, and the prune itself
// leaves no trace in the log.
#pragma once

#include "lists/list_frame.h"

namespace use_log_delete {

// A line finds its stored row by its text, the row's 序号.
list_frame::RowKey key();

// The steps of the delete chain on the usage log of the database at path.
list_frame::DeleteSteps steps(const QString& path);

}  // namespace use_log_delete
