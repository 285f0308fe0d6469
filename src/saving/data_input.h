// The add dispatch and the table of every window's savers.
//
// data_input packs the entry cells into the form the current window's add
// saver takes and calls it: an entry row (one text per cell) for the list
// windows, the record, its colours and captions with the record table's and
// the outbox's fields, the series' recipients and the settings grid for the
// record window. The same table names each window's modify and audit method,
// which the save command calls in the modes 修改 and 审核.
#pragma once

#include "saving/record_saver.h"
#include "saving/save_context.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace saving {

// An add saver: the entry row by reference (a saver may fill positions of its own).
using AddSaver = SaveOutcome (*)(SaveContext& ctx, QStringList& row);
// A modify or audit method, or the one saver of a window without modes.
using Method = SaveOutcome (*)(SaveContext& ctx);

// The slots of savers that are not part of the program yet: they show
// "当前窗口不支持数据保存", save nothing and report unavailable.
SaveOutcome add_not_available(SaveContext& ctx, QStringList& row);
SaveOutcome method_not_available(SaveContext& ctx);

struct WindowSavers {
    QString window;
    AddSaver add = nullptr;   // called by data_input in mode 新增; nullptr: data_input does not serve the window
    Method direct = nullptr;  // a window whose one saver serves every mode (颜色设置); the save command calls it
    Method modify = nullptr;  // mode 修改; nullptr: the window offers no 修改
    Method audit = nullptr;   // mode 审核; nullptr: the window offers no 审核
};

// Every window of the save road, in the order of the save command.
const std::vector<WindowSavers>& window_savers();
// The entry of a window in a table, or nullptr for a window without savers.
const WindowSavers* savers_of(const QString& window, const std::vector<WindowSavers>& table = window_savers());

// The record of the entry panel as the record saver takes it: 序号 1 for a
// drawing without dates, else the record list's line count + 1; 日期 today
// for a dated drawing (no-date flag "0"), else 1900-01-01; then the cells;
// colours white for 序号 and 日期, then each cell's background.
RecordInput pack_record(const ShellState& shell, const EntryCells& cells, const WindowView& view);

// The add saver of the record window: reads the record table's and the
// outbox's fields, the recipients of the current series and the settings
// grid, and stores the packed record in mode "input".
SaveOutcome save_record_from_panel(SaveContext& ctx, QStringList& row);

// The add operation of the main window: the window of the shell state gets
// its add saver; a window without one the notice "当前窗口不支持数据保存".
SaveOutcome data_input(SaveContext& ctx, const std::vector<WindowSavers>& table = window_savers());

}  // namespace saving
