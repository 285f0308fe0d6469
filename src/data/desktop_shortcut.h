// The desktop shortcut to the program, with the icon picture chosen in the
// settings (row 9 field 1, a file of the folder "picture").
#pragma once

#include "platform/db/db.h"

#include <QString>

namespace start_check {

// Writes or replaces the desktop launcher named after the program file. An
// empty icon cell writes nothing; an icon missing from the picture folder
// shows "设置的桌面图标请保存在程序picture文件夹中" and writes nothing; no desktop
// folder writes nothing and shows nothing.
void create_desktop_shortcut(const db::RowSet& grid);

// The program's file name (the executable, without its folder).
QString program_file_name();

}  // namespace start_check
