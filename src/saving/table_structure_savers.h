// The savers of 表结构设置: a new archive column (档案表头), header field
// (检验表头) or footer field (检验表尾) of a series, the modification of the
// picked one, and the reset of a series' archive columns to the defaults.
//
// A layout freezes once data depends on it: the series, name and length of an
// archive column only change while the series' archive table holds no
// product, those of a header or footer field only while no drawing of the
// series has a 检验数量 row. A read of either that fails refuses the save. An
// archive column's row and the archive table rebuilt or renamed for it are
// written in one transaction.
#pragma once

#include "shell/save_context.h"

#include <QString>
#include <QStringList>

namespace saving {

// Adds the row (one element per entry cell; element 0 set here to the list's
// line count + 1, on 档案表头 an empty element 4 to "显示") to the table of the
// sub-page, for the series of element 1; the window appends the returned line.
SaveOutcome save_size_table(SaveContext& ctx, QStringList& row);

// Writes cells 1..n-1 into the row of the sub-page's table whose 系列 is cell 1
// and whose 名称 is the kept key; on 档案表头 a new name renames the column of
// the archive table too. The window rewrites the picked line, its 序号 kept.
SaveOutcome sizetablechange(SaveContext& ctx);

// Replaces the archive columns of a series with the seven default columns
// (序号, 系列, 名称, 图号, 图片, 图片路径, 备注) and rebuilds its archive table,
// both in one transaction. False, with a notice, and nothing changed when the
// table may not be rebuilt (it holds rows, a read failed) or a write failed.
bool reset_tablewidth(const QString& series);

}  // namespace saving
