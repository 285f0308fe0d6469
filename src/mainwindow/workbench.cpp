/*
 * Finds the workbench's background picture and derives the size of the box that shows it from the
 * window's size.
 */
#include "mainwindow/workbench.h"

#include "data/settings_store.h"
#include "platform/desktop/paths.h"

#include <QFileInfo>

namespace workbench {

QString background_file(const db::RowSet& settings_grid)
{
    const QString name = settings_store::cell(settings_grid, settings_store::cells::kBackgroundPicture);
    if (name.trimmed().isEmpty()) return QString();
    const QString path = paths::resolve_inside(paths::in_program_folder(QStringLiteral("picture")), name);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QString();
    return path;
}

PictureBox picture_box(int window_width, int window_height)
{
    PictureBox box;
    // A width of 2881 is kept, while 2880 or less becomes 3000; a height of 6081 gives 5501, and
    // 6080 or less gives 5100.
    box.width = window_width - 880 > 2000 ? window_width : 3000;
    box.height = window_height - 1080 > 5000 ? window_height - 580 : 5100;
    box.paint = box.width >= 2000 && box.height >= 5000;
    return box;
}

}  // namespace workbench
