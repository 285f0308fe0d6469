// The settings grid: table 颜色设置 of systemdata.mdb, one text value per row
// (序号 1-9) and field position (1-4).
#pragma once

#include "platform/db.h"

#include <QString>

namespace settings_store {

// The whole grid: record r is the row whose 序号 is r + 1.
db::RowSet grid();
// One cell; empty when it is Null or cannot be read.
QString cell(int row, int field);

// Writes one cell. list_row is always 0 (the row of the field list that names
// the columns). A missing grid shows "请不用自行修改程序"; false on any failure.
bool system_set_save(int row, int list_row, int field, const QString& value);

}  // namespace settings_store
