// Opening a drawing: the double click on a row of the drawing picker. For the
// purpose 数据记录 it checks the drawing, makes it the open drawing and
// describes the record layout; for 检验项目 it only makes the drawing current.
#pragma once

#include "archive/record_grid.h"
#include "mainwindow/layout_engine.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

namespace drawing_open {

// The picker's list as the double click sees it.
struct PickerRow {
    int row_count = 0;    // rows of the list
    QStringList headers;  // column header texts, left to right
    QStringList values;   // the selected row: its text, then its sub-items
};

enum class Outcome {
    Nothing,      // nothing more happens; the picker stays open
    ClosePicker,  // the picker closes (audit notice, or the 检验项目 pick)
    Refused,      // a check refused the opening after its message; the picker stays open
    Opened,       // the drawing is open: apply the layout and fill the record window
};

struct Opening {
    Outcome outcome = Outcome::Nothing;
    QString drawing;
    record_grid::RecordLayout layout;
    bool audit_mode = false;  // the record table has a column 审核
    int missing_items = 0;    // item columns without an item (the missing-items notice when ≥ 1)
};

// The value of the first column whose header is `header`; empty when none is.
QString column_value(const PickerRow& row, const QString& header);

// Runs the double click. `series` is the text of the picker's series list. The
// shell gets the current series, its caption and layout before any check, the
// no-date flag before the item checks, and the window, the open drawing and the
// counts only once every check passed.
Opening on_double_click(const PickerRow& row, const QString& series, ShellState& shell,
                        const mod_mdimain_set::PanelMetrics& metrics,
                        int current_cell_width = mod_mdimain_set::geometry::kCellWidth);

// The record window has closed. While the shell still names it, the drawing it
// showed and the record layout the opening described are forgotten: panels 2, 3,
// 4 and 8 are emptied, the cell count and the column counts go back to zero, the
// mode to 新增 ("0") and the process number to "0". False when another window has
// taken over the shell since; then nothing changes.
bool close_drawing(ShellState& shell);

}  // namespace drawing_open
