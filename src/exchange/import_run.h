// 开始 of the import window: every row of the import list goes, by position,
// to the saver the entry panel uses for the current window and sub-page, so
// that an imported row passes the checks and side effects of a row typed by
// hand. Every value is first held against the rule of the entry cell it goes
// to, as the entry panel holds a typed one (its length, the form of its
// number): a value that breaks it refuses its row with a notice naming the
// line, the field and the rule. Inspection records are checked then for a
// taken 序号 and 日期 and for an empty item, then pass the entry gate and
// the record saver in mode "Insert".
//
// A row of a list window takes the next number of its own group (its series,
// list, template or drawing) from the stored rows, carried from row to row.
//
// The whole import is one transaction on the target's file (db::Run): a
// refused row undoes its own step and the import goes on; a saver that fails
// stops the import and undoes every row of it. The window's lists change only
// once the import has committed.
#pragma once

#include "shell/save_context.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace import_run {

inline const QString kLayoutMismatch = QStringLiteral("表头错误,数据设置不完整");

// What the import reads of the windows, taken before the first row.
struct Environment {
    saving::WindowView view;     // the current list window as the savers read it
    QStringList entry_captions;  // the main window's entry captions, "(n)" + field name
    int record_columns = 0;      // 数据记录: the columns of the record window's list
    int process_rows = 0;        // 数据记录: the lines of the process list
    QString missing_items;       // the item-count warning while it is shown, else empty
    // After each row (row from 1, of rows): the window shows the progress.
    std::function<void(int row, int rows)> progress;
};

enum class RowEnd {
    NotRun,   // the import stopped before it
    Saved,    // stored (kept only if the import committed)
    Refused,  // told by its notice, not stored
    Skipped,  // the page stores nothing (检验用图)
    Failed,   // the saver failed: the import stopped here
};

struct Result {
    bool started = false;  // false: nothing was run (the layout check refused, or no target)
    bool committed = false;
    std::vector<RowEnd> rows;  // one per list row
    // The outcomes of the rows that were saved, in row order (only once
    // committed): a list window takes the lines of the group it shows.
    std::vector<saving::SaveOutcome> saved;
    int saved_count = 0, refused_count = 0;
    int failed_row = 0;  // from 1; 0 when no row failed
    QString failure;     // what stopped the import, also told to the user
};

// The text of the hint line after an import.
QString summary(const Result& result);

// Runs the import of the list rows (texts and fore colours) with
// column_count list columns. Shows every notice itself.
Result run(ShellState& shell, const std::vector<saving::ListRow>& rows, int column_count, const Environment& env);

}  // namespace import_run
