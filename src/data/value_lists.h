// The allowed values of a named list, as text-type items and quick entry read
// them: the list of 记录基础资料 when that table holds rows of it, otherwise
// the base list of the same name in 基础资料. The two are never merged.
#pragma once

#include "platform/db/db.h"

#include <QString>

namespace value_lists {

// The rows (序号, 名称, 备注) of the list in ascending 序号, read from the
// file at path. A list without rows gives an empty row set; a read that
// failed gives a failed one (RowSet::failed()), never an empty list.
db::RowSet series_name_list(const QString& path, const QString& list_name);
// The same on systemdata.mdb of the program folder.
db::RowSet series_name_list(const QString& list_name);

}  // namespace value_lists
