// The delete button Commdel of the record window 数据记录: the ticked records
// of the open drawing (page 检验记录) or the ticked process rows of the
// drawing (page 过程参数). The rules decide and write; the window hands in what
// its list shows and applies the outcome.
//
// Records go from the last ticked line up, all in one transaction. A record's
// delete and the closing up of the later 序号 of its date commit together: a
// delete that fails is undone on its own and its line stays, a closing up
// that fails gives up the whole run.
// Audited records stop the run (by day for a dated drawing, by record for one
// kept without dates); what was deleted before the stop stays deleted. The
// list changes only once the run has committed, and one usage-log row is
// written per committed run.
#pragma once

#include "platform/db/db.h"
#include "shell/shell_state.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace record_list {
class Model;
}

namespace record_delete {

// What the list of the current page shows when Commdel is pressed.
struct ListState {
    // Column 0 is the line's text, then its sub-items: a record's delete reads
    // its 序号 and 日期 only, a process row's its 工序编号 and 检验序号 (3 and 4).
    std::vector<QStringList> lines;
    std::vector<bool> ticked;
    // The record list itself, read in place of `lines` and `ticked` (page
    // 检验记录): a delete then reads the 序号 and 日期 of its lines where they
    // lie, and gives back only what changes.
    const record_list::Model* records = nullptr;
    bool delete_mode = false;    // the option 删除 is selected
    bool audit_offered = false;  // the option 审核 is enabled (the record table has 审核)
};

struct Outcome {
    enum Kind {
        Nothing,    // not in 删除, or a page without a delete
        Refused,    // a guard refused (its notice shown)
        Cancelled,  // No in the confirmation
        Failed,     // the run could not begin or commit: nothing changed
        Ran,        // the run committed
    } kind = Nothing;
    std::vector<int> removed;        // indices of the lines deleted, highest first
    std::vector<QStringList> lines;  // the lines that remain, numbered anew (Ran; lines handed in)
    // The lines whose 序号 moved, each with its new number; indices of the
    // list as it was (Ran, records).
    std::vector<std::pair<int, qint64>> numbers;
    bool stopped = false;       // an audited record (or a missing one) ended the run early
    bool select_first = false;  // select the first line that remains
    bool focus_list = false;    // give the focus to the page's list
};

// The whole run of Commdel_Click on the current page (shell.sub_page).
Outcome Commdel_Click(ShellState& shell, const ListState& list);

// The branches after the guards, each for its page.
Outcome delete_records(ShellState& shell, const ListState& list);
Outcome delete_process_rows(ShellState& shell, const ListState& list);

// Closes the gap a deleted record leaves: every record of that date numbered
// above `serial` moves down by one. Runs on the caller's connection, inside its
// transaction.
bool renumber_after_delete(db::Connection& c, const QDate& date, qint32 serial, const QString& table);

}  // namespace record_delete
