// The one uniqueness rule: may a row with this key be written now?
//
// One query on the file the key belongs to; when it finds rows, the current
// window, sub-page, mode, the key kept when the row being modified was picked
// and the running command decide whether the row found is the row itself.
// Shows nothing and writes nothing.
#pragma once

#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QString>

namespace saving {

enum class KeyAnswer {
    Free,    // the row may be written
    Taken,   // another row holds the key
    Failed,  // no answer: the file or table could not be read, or the key lacks a part its form needs
};

// Key forms by table_key (key parts joined by "\"):
//   "数据记录"      key1 drawing number, key2 序号\日期 (only on the sub-page 检验记录)
//   "过程参数"      key1 图号, key2 工序编号\检验序号
//   "reportlist"    key1 行号\列号\类型\数据字段, key2 报告模板
//   "MSysCaoZuo"    key1 user name, key2 department; edited_operator is the ID_one of the
//                   operator being edited (0 for a new one)
//   "mail_man_set"  key1 address
//   "产品要求"      key1 图号, key2 顾客名称
//   "档案目录"      key1 图号 (in every series; key2 only selects the form)
//   "wordreport"    key1 图号, key2 系列
//   "检验表头", "检验表尾"  key1 名称, key2 系列, searched in both tables
//   "报告模板"      key1 template file, key2 the series it is filed under
//   any other table key1 名称, key2 系列 (or every list when key2 is empty)
// The rules of the windows decide with these.
// The exact comparison: every character counts, Null never equals.
bool exactly(const db::RowSet& rows, int field, int record, const QString& key);
// The row being modified keeps its own key: mode 修改, exactly one row found,
// its key column equal to key1, and key1 the key kept when the row was picked.
bool same_row(const ShellState& shell, const db::RowSet& rows, int found_count, int column, const QString& key1);

KeyAnswer key_is_free(const ShellState& shell, const QString& table_key, const QString& key1, const QString& key2,
                      int edited_operator = 0);

}  // namespace saving
