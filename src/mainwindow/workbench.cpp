#include "mainwindow/workbench.h"

#include "platform/paths.h"

#include <QFileInfo>

namespace workbench {

QString background_file(const db::RowSet& settings_grid)
{
    if (settings_grid.recordCount() < 9 || settings_grid.fieldCount() < 4) return QString();
    const QString name = settings_grid.text(3, 8);
    if (name.trimmed().isEmpty()) return QString();
    const QString path = paths::resolve_inside(paths::in_program_folder(QStringLiteral("picture")), name);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QString();
    return path;
}

PictureBox picture_box(int window_width, int window_height)
{
    PictureBox box;
    box.width = window_width - 880 > 2000 ? window_width : 3000;
    box.height = window_height - 1080 > 5000 ? window_height - 580 : 5100;
    box.paint = box.width >= 2000 && box.height >= 5000;
    return box;
}

}  // namespace workbench
