// The save of 颜色设置: the background colours of entry cells 1-4 become the
// class colours of row 1 of the settings grid.
#pragma once

#include "shell/save_context.h"

namespace saving {

// Refuses two equal colours (the first pair named by its captions) and black
// or white, which the records take for "inside the tolerance". Otherwise row 1
// is deleted and written again in one transaction: 序号 from cell 0, field i
// the decimal text of cell i's background. The window's list then holds the
// one line of the cells' texts, each drawn in its cell's colour.
SaveOutcome colourinput(SaveContext& ctx);

}  // namespace saving
