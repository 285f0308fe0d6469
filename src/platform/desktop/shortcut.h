// Desktop launchers: a freedesktop .desktop file in the user's desktop folder.
#pragma once

#include <QString>

namespace shortcut {

// The user's desktop folder: QUENVOR_DESKTOP_DIR when set, else the session's
// desktop location (XDG_DESKTOP_DIR). Empty when that folder does not exist.
QString desktop_folder();

// One argument of an Exec line, quoted where the launcher format asks for it.
QString exec_argument(const QString& argument);

// Writes or replaces the launcher file: an application called name that
// starts target and shows icon. The file is replaced in one step and made
// executable, as desktops require of launchers they trust. False when it
// could not be written.
bool write_launcher(const QString& file_path, const QString& name, const QString& target, const QString& icon);

}  // namespace shortcut
