// The indexes of the outbox mail_data of sizedata.mdb.
//
// Sent rows are never removed, so the outbox grows with the years of use,
// while the reads that the saves and the mail window run pick its unsent rows:
// the record saver's open 超差数据 row of a drawing and day, the number of a
// new row after the unsent rows of its kind, and the list of the unsent rows of
// a kind in 序号 order. Two indexes give each of them without visiting the
// rows it does not take:
//   - "mail_data#日期主题" on (日期, 主题, 邮件类型, 发送状态, 序号): the day's
//     rows of a subject, in 序号 order;
//   - "mail_data#类型状态" on (邮件类型, 发送状态, 序号): the unsent rows of a
//     kind, in 序号 order, and the largest 序号 among them.
// Each index takes the collation of its columns, so the reads' comparisons
// ('false' finds "False") go through it. "#" is refused in drawing numbers, so
// no record table can take either name.
#pragma once

#include "platform/db/db.h"

namespace outbox_index {

// Gives the outbox of the connection's file the indexes it lacks, inside the
// caller's transaction, if any; its rows and columns stay as they are. An
// outbox without one of the columns the indexes name, or no outbox at all,
// is left as it is (the saves tell what is wrong when they meet it). False
// when the file could not be read or changed.
bool add_missing(db::Connection& c);

}  // namespace outbox_index
