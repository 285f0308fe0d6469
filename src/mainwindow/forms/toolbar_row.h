// The top of a window with a toolbar and a row of mode options (新增 … 审核 and
// 删除): the toolbar spans the window and offers in its overflow "»" what does
// not fit; the row stands on the toolbar's line where both fit the window's
// width, and on a line of its own under the toolbar where they do not.
#pragma once

class QToolBar;
class QWidget;

namespace toolbar_row {

struct Placement {
    int height = 0;            // pixels the toolbar and the row take from the top of the window
    bool row_on_line = false;  // the row stands on the toolbar's line
};

// Lays the toolbar and the row into a window `width` pixels wide. `place`, a
// widget of the toolbar (or none), holds the row's room on the toolbar's line:
// the row stands `row_offset` pixels right of its left edge when it fits there.
// Under the toolbar the row stands at `row_left`.
Placement place(QToolBar* bar, QWidget* place, QWidget* row, int width, int row_offset, int row_left);

}  // namespace toolbar_row
