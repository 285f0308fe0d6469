// Rules of the workbench window 工作台: its background picture and the size of
// the box that shows it.
#pragma once

#include "platform/db/db.h"

#include <QString>

namespace workbench {

// The picture file named in settings row 9 field 3, inside the program's
// "picture" folder; empty when the cell is blank, the name leads outside the
// folder or no such file exists.
QString background_file(const db::RowSet& settings_grid);

// The picture box for a window of that size (twips), and whether the picture
// is painted into it (stretched to the whole box).
struct PictureBox {
    int width = 0;
    int height = 0;
    bool paint = false;
};
PictureBox picture_box(int window_width, int window_height);

}  // namespace workbench
