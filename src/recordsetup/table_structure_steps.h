// The delete and move steps of 表结构设置 on its three pages: the archive
// columns (档案表头, table Tablewidth), the record header fields (检验表头)
// and the record footer fields (检验表尾) of the series in the combo.
//
// A layout that data already depend on is frozen: the archive columns while
// the series' archive table holds products of it, the header and footer
// fields while the series has 检验数量 rows. A lock that cannot be read
// refuses; a missing archive table holds no products. The archive columns
// 序号 and 系列 keep the first and second places, and reserved archive columns
// are never deleted. After a delete or a move of archive columns the series'
// archive table is rebuilt from its Tablewidth rows in the same transaction.
#pragma once

#include "lists/list_frame.h"

#include <QString>

namespace table_structure_steps {

// The table of a page: 档案表头 → Tablewidth, 检验表头 and 检验表尾 → the
// table of that name; empty for any other text.
QString table_of(const QString& sub_page);

// The delete chain of the page, on systemdata.mdb of the program folder. Only
// the administrator deletes, and only lines of the combo's series; every ticked
// line passes its locks before anything is deleted. On 档案表头 the archive
// table of the series whose lines went is rebuilt after the stored order.
list_frame::DeleteSteps delete_steps(const QString& sub_page);

// The refusals of a move on the page, after the mode and empty-list checks:
// no series, then on 档案表头 the archive-rows lock and the places of 序号 and
// 系列, on 检验表头 and 检验表尾 the 检验数量 lock. Each shows its notice.
list_frame::MoveRefusal move_refusal(const QString& sub_page, const QString& series);

// The write after a move's stored order: on 档案表头 the rebuild of the
// series' archive table, none on the other pages.
list_frame::AfterStore after_order_store(const QString& sub_page, const QString& series);

}  // namespace table_structure_steps
