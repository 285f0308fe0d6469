// The add dispatch and the record window's add saver.
//
// data_input hands the entry row (one text per cell) to the current window's
// add saver, which its rules name; the record window's saver packs the
// record, its colours and captions with the record table's and the outbox's
// fields, the series' recipients and the settings grid.
#pragma once

#include "saving/record_saver.h"
#include "shell/save_context.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace saving {

// The slots of savers that are not part of the program yet: they show
// "当前窗口不支持数据保存", save nothing and report unavailable.
SaveOutcome add_not_available(SaveContext& ctx, QStringList& row);
SaveOutcome method_not_available(SaveContext& ctx);

// The record of the entry panel as the record saver takes it: 序号 1 for a
// drawing without dates, else the record list's line count + 1; 日期 today
// for a dated drawing (no-date flag "0"), else 1900-01-01; then the cells;
// colours white for 序号 and 日期, then each cell's background.
RecordInput pack_record(const ShellState& shell, const EntryCells& cells, const WindowView& view);

// What the record saver needs besides the record: the record table's and the
// outbox's fields, the recipients of the current series and the settings grid.
struct RecordReads {
    QStringList record_fields;
    db::RowSet recipients;
    QStringList outbox_fields;
    db::RowSet settings;
};
// Reads them for the open drawing. A read that fails is not a read that found
// nothing: it is told ("保存数据错误", "检验记录没有保存") and gives nullopt.
std::optional<RecordReads> record_save_reads(const ShellState& shell);

// The add saver of the record window: reads the record table's and the
// outbox's fields, the recipients of the current series and the settings
// grid, and stores the packed record in mode "input".
SaveOutcome save_record_from_panel(SaveContext& ctx, QStringList& row);

// The add operation of the main window: the window of the shell state gets
// its add saver (named by its rules); a window without one the notice
// "当前窗口不支持数据保存".
SaveOutcome data_input(SaveContext& ctx);

}  // namespace saving
