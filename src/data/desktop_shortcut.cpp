#include "data/desktop_shortcut.h"

#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "platform/desktop/shortcut.h"
#include "data/settings_store.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace start_check {

QString program_file_name()
{
    if (QCoreApplication::instance()) return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
}

void create_desktop_shortcut(const db::RowSet& grid)
{
    const QString icon = settings_store::cell(grid, settings_store::cells::kIconPicture).trimmed();
    if (icon.isEmpty()) return;

    const QString folder = paths::program_folder();
    // The name comes from the settings: it must stay inside the picture folder.
    const QString icon_path = paths::resolve_inside(folder + QStringLiteral("/picture"), icon);
    if (icon_path.isEmpty() || !QFileInfo(icon_path).isFile()) {
        dialogs::notice(QStringLiteral("设置的桌面图标请保存在程序picture文件夹中"), dialogs::None, 3000);
        return;
    }

    const QString desktop = shortcut::desktop_folder();
    if (desktop.isEmpty()) return;
    // A program file on Linux has no extension: its whole name names the launcher.
    const QString program = program_file_name();
    shortcut::write_launcher(desktop + QLatin1Char('/') + program + QStringLiteral(".desktop"), program,
                             folder + QLatin1Char('/') + program, icon_path);
}

}  // namespace start_check
