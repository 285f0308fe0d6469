// The savers of 报告设置: which template file reports a drawing of a series
// (模板清单, table wordreport) and the cell map of one template (模板设置,
// table reportlist), both in systemdata.mdb.
//
// A drawing has one template row per series; a template file belongs to one
// series only; within a template no two map rows share 行号, 列号, 类型 and
// 数据字段. A template is named by its file name inside the Template folder,
// never by a path. The list line to append or rewrite is handed back; the
// window applies it once the save committed.
#pragma once

#include "shell/save_context.h"

#include <QString>
#include <QStringList>

namespace saving {

// Adds the row (one element per entry cell; element 0 is set here to the
// list's line count + 1, a missing value is stored as empty text). Element 1
// must be the series (模板清单) or template (模板设置) chosen in the window. A
// new map row's line carries the 自动编号 the database gave it.
SaveOutcome save_report_set(SaveContext& ctx, QStringList& row);

// Writes cells 1..n-1 back into the picked row: on 模板清单 the row of the
// series of cell 1 with the 图号 kept when it was picked (Label8); on 模板设置
// the row of the template of cell 1 with the 自动编号 of the hidden cell 8.
// 序号 is never written.
SaveOutcome reportchange(SaveContext& ctx);

// Whether a template name is a bare file name: no "/", no "\" and no "..".
bool template_name_allowed(const QString& name);

}  // namespace saving
