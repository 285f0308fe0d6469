// 数据初始化: the tree of data sets read from Dict_ClearData, and the run of
// 清除 that empties the ticked ones.
//
// The statements stored with each data set are never trusted as they stand:
// each piece of a row is prepared alone, and an authorizer lets it touch only
// what the list compiled in here allows its data set (by full path). Before
// anything is deleted both database files are backed up, verified, where
// 数据还原 finds them. Each data set runs in one transaction on one connection
// to systemdata.mdb with sizedata.mdb attached, so a data set that touches
// both files commits both or neither; a data set that fails is rolled back
// and named at the end, and the run goes on.
#pragma once

#include "lists/check_tree.h"
#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace data_initialize {

// The schema under which the run's connection to systemdata.mdb holds sizedata.mdb.
inline const QString kSizeSchema = QStringLiteral("size");

// The tree of Dict_ClearData rows in 序号 order, every node ticked; rows that
// cannot be placed (a code of another length, a repeated code, no parent) are
// left out. An empty or unreadable table gives an empty tree.
check_tree::Built treelistinput();
// The rows of Dict_ClearData read whole: 序号, text, code.
std::vector<check_tree::Row> clear_rows(const db::RowSet& table);

// The pieces of a statement list: split at ";" outside quotes, blank pieces left out.
QStringList split_statements(const QString& list);
// "delete * from X" (any letter case and spacing) as SQLite writes it,
// "DELETE FROM X"; any other text as it is.
QString sqlite_text(const QString& statement);

// What the stored statements of one data set may do.
struct Permission {
    db::Access::Kind kind;  // Delete or Insert
    QString table;
    QString schema;  // "main" or kSizeSchema
};
// The permissions of a data set by its full path; nullptr for a data set the
// program does not know (its statements are never run).
const std::vector<Permission>* permissions(const QString& full_path);

// What the run met on its way: data sets refused or rolled back, statements
// refused, in order.
struct Report {
    bool reached_end = false;  // the run came to its last data set
    QStringList problems;
    qsizetype refusals = 0;  // of the problems, those told as a notice when they came
    QStringList cleared;     // the data sets whose work changed something, in order
};

// The folder of one run's backups inside the backup folder: "数据初始化" and
// the time of the run (yyyy-mm-dd-hhmmss), with "-2", "-3", … when a run of
// the same second has one already. No 数据备份 or 数据压缩 writes there.
QString backup_set_folder(const QDateTime& when);

// Both database files exported, verified, into a new backup_set_folder under
// their backup names (as 数据备份 names them, so that 数据还原 takes them); the
// cause when one could not be made (a set folder that got no copy then goes
// again). What a killed run leaves there goes at the next start
// (fun_ml::remove_half_written_copies).
std::optional<QString> back_up();

// The ticked data sets (full paths in tree order), each in its transaction:
// the first pass over all but 系统基础数据, then 系统基础数据. No question,
// no backup, no closing notice. before_change, when given, runs once before
// the first data set that changes something commits; when it returns false
// the run ends there with nothing changed. Not reached_end when the files
// cannot be opened or before_change refused.
Report clear_data_sets(ShellState& shell, const QStringList& ticked_paths,
                       const std::function<bool()>& before_change = {});

// 清除: the administrator check, the question, the in-use test of both files,
// then the ticked data sets (full paths in tree order). Refusals are told when
// their data set's turn comes. Before the first data set that changes
// something, both files are backed up and close_windows (the open list
// windows) runs. A run that cleared nothing ends with its refusals or its
// failures; one that cleared something names what it did not clear and ends
// with "数据初始化已执行完成". Whether the session keeps its rights is decided
// by shell.operator_id.
Report Command2_Click(ShellState& shell, const QStringList& ticked_paths, const std::function<void()>& close_windows);

}  // namespace data_initialize
