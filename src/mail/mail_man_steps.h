// What the 分发邮件 window does with its three sub-lists, without widgets: the
// outbox pages 超差数据 and 群发数据 (mail_data in sizedata.mdb) and the
// recipients 人员管理 (mail_man_set in systemdata.mdb).
//
// A list line shows its position 1..n as its text and field f of its record
// as sub-item f. A mail line finds its record by 邮件类型 (sub-item 8, the
// page) and 自动编号 (sub-item 9); a recipient line by 工作部门 (sub-item 1)
// and 收件人邮箱 (sub-item 3). After a delete and a move the shown lines give
// their positions to 序号 of their records.
#pragma once

#include "data/keyed_reads.h"
#include "lists/list_frame.h"
#include "platform/db/db.h"

#include <QString>

#include <vector>

namespace mail_man_steps {

inline const QString kTolerance = QStringLiteral("超差数据");
inline const QString kBulk = QStringLiteral("群发数据");
inline const QString kPeople = QStringLiteral("人员管理");

// 超差数据 or 群发数据.
bool is_mail_page(const QString& page);
// The page's table and its file; 人员管理 for any other page.
QString table_of(const QString& page);
QString path_of(const QString& page);
// The key by which a line of the page finds its record.
list_frame::RowKey row_key(const QString& page);

// The rows of the page: the unsent mails of its type ("False" in any letter
// case) or every recipient, in 序号 order.
db::RowSet page_rows(const QString& page, const accessfield::ReadContext& context);
// The page's rows as list lines: a mail's stored 序号 (a recipient's
// position), then field 1.. as text.
std::vector<list_frame::Line> lines_of(const QString& page, const db::RowSet& rows);

// The entry cells the page locks: 1-7 on 超差数据, 1, 2, 5, 6, 7 on 群发数据,
// 1 and 4 on 人员管理.
std::vector<int> locked_cells(const QString& page);

// The key a picked record is modified by: its 自动编号 on the mail pages, its
// 收件人邮箱 on 人员管理 (cells: the record's fields as text).
QString picked_key(const QString& page, const QStringList& cells);

// The delete chain of the page: only the administrator deletes; the ticked
// lines go, the rest are renumbered and stored in the same transaction.
list_frame::DeleteSteps delete_steps(const QString& page);

// The refusal of a move on a mail page while a line has no autonumber yet
// ("新数据需重新加载才可上下移动"); none on 人员管理.
list_frame::MoveRefusal move_refusal(const QString& page);

}  // namespace mail_man_steps
