// The savers of 项目设置: the drawings of a series (档案目录) and the
// inspection items of the open drawing (检验项目).
//
// A drawing lives in two rows of systemdata.mdb: its row in the table of its
// series and its index row in 档案目录; both are written in one transaction.
// An item is one sizebase_data row of the drawing open in status panel 4, and
// items are added until every item column of the drawing's record table has
// its item. The list line to append or rewrite, and the count of items still
// missing, are handed back; the window applies them once the save committed.
#pragma once

#include "shell/save_context.h"

#include <QStringList>

namespace saving {

// Adds the row (one element per column of the current page's table; element 0
// is set here to the list's line count + 1). On 档案目录 a drawing of the
// series chosen in the window; on 检验项目 an item of the open drawing, whose
// values are stored as numbers (a text item's as 0) and whose new line carries
// the item's 自动编号.
SaveOutcome save_size_check(SaveContext& ctx, QStringList& row);

// Writes the picked row back: on 档案目录 the drawing found by the number kept
// when it was picked (Label8), with its index row; on 检验项目 the item found
// by the 自动编号 of cell 16. 序号 is never written.
SaveOutcome sizedatachange(SaveContext& ctx);

// Stores the audit stamp of the drawing picked on 档案目录 (a filled 审核 cell
// stamps it with the session's operator, an empty one removes the stamp);
// needs the audit right. Nothing on 检验项目.
SaveOutcome sizedatacheck(SaveContext& ctx);

// Whether the values of an item row (positions 2 to 7: prefix, nominal value,
// the four deviations) are acceptable; on false its message has been shown.
// captions are the entry cells' captions, quoted in the messages.
bool check_base_value(const QStringList& row, const QStringList& captions);

}  // namespace saving
