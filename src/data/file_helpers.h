// File, host and dialog helpers that several windows share.
#pragma once

#include <QString>

#include <functional>

namespace fun_ml {

// True when the file cannot be had for reading and writing alone: another
// holder locks it, it cannot be opened so, or it does not exist.
bool file_in_use(const QString& path);

// True only when another program holds the file: a lock on it, or an office
// program's lock file beside it. A missing file gives false.
bool file_is_open(const QString& path);

// Whether the hosts of a ";"-list accept a TCP connection (name or address,
// optionally ":port"; port 80 otherwise) within timeout_ms; every entry is
// tried in turn and the last one decides, an empty entry giving false.
bool host_reachable(const QString& hosts, int timeout_ms = 3000);

// The path up to and including its last separator ("\" or "/"); a path
// without one is returned whole.
QString path_part(const QString& path);

// The extension after the last "." when that "." lies after the last
// separator; otherwise an empty text.
QString file_name_part(const QString& path);

// Hands a file the command has saved to `open`; when that fails, tells where
// the file was saved (modal OK box, exclamation icon: "已保存到“path”，但无法打开").
// Whether it was opened.
bool open_saved(const QString& path, const std::function<bool(const QString&)>& open);

// Whether WPS Office records a version for the current user
// (HKEY_CURRENT_USER\Software\kingsoft\Office\6.0\Common\Version not empty).
bool wps_installed();

// The open or save file dialog through the dialogs seam. filter is written as
// "description|pattern;pattern|..."; an empty initial folder opens the program
// folder, and a relative one is taken inside it. An initial file name of 261
// characters or more shows "Filename Length Overflow" and gives an empty text.
// A saved name without extension gets default_ext. The chosen path, or an
// empty text when cancelled.
QString file_dialog(bool save, const QString& title, const QString& filter, const QString& initial_file = QString(),
                    const QString& default_ext = QString(), const QString& initial_folder = QString());

// The open chooser with several files allowed, started in the initial folder
// as file_dialog takes it (the program folder when empty, a relative one inside
// it). One file gives its path; several (always of one folder) give the folder,
// then each file name, separated by NUL characters; cancelling gives an empty text.
QString file_dialog_multi(const QString& title, const QString& filter, const QString& initial_folder = QString());

// The folder chooser, titled "选择文件夹" when no title is given, over the whole
// file system. The chosen folder's path; cancelling gives an empty text.
QString browse_folder(const QString& title = QString());

// The filter of file_dialog in the form of the Qt choosers: "description (pattern pattern);;...".
QString qt_file_filter(const QString& filter);

}  // namespace fun_ml
