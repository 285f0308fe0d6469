/*
 * Helpers for file states, path texts, the saving and choosing of files, and a few checks of the
 * surroundings. The choosers turn their start folder and their "|" separated filter into the forms
 * Qt takes, then hand over to the current dialogs provider. Cancelling a chooser comes back as an
 * empty string, so callers test for that before using the path.
 */
#include "data/file_helpers.h"

#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "platform/desktop/registry.h"
#include "platform/desktop/sys.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace fun_ml {

namespace {

// Accepts both kinds of separator, even mixed: "C:\a/b.txt" gives 4. Without one both searches
// give -1, and so does this.
qsizetype last_separator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

// The folder a chooser opens in: the program folder, or the given one, a
// relative one taken inside the program folder.
QString start_folder(const QString& initial_folder)
{
    QString folder = initial_folder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty()) return paths::program_folder();
    if (QDir::isRelativePath(folder)) return QDir::cleanPath(paths::program_folder() + QLatin1Char('/') + folder);
    return folder;
}

}  // namespace

// Everything but Free counts as in use, so a missing file does too; file_is_open answers false for
// that case.
bool file_in_use(const QString& path)
{
    return sys::lock_state(path) != sys::LockState::Free || sys::office_lock_file_present(path);
}

bool file_is_open(const QString& path)
{
    const sys::LockState state = sys::lock_state(path);
    // Tested before the office lock file, so one left behind cannot make a missing file look open.
    if (state == sys::LockState::Missing) return false;
    return state == sys::LockState::Locked || sys::office_lock_file_present(path);
}

bool host_reachable(const QString& hosts, int timeout_ms)
{
    bool result = false;
    for (const QString& host : hosts.split(QLatin1Char(';')))
        result = !host.trimmed().isEmpty() && sys::tcp_reachable(host, 80, timeout_ms);
    return result;
}

QString path_part(const QString& path)
{
    const qsizetype sep = last_separator(path);
    // The separator stays on the result: "a/b.txt" gives "a/". A bare name comes back whole.
    return sep < 0 ? path : path.left(sep + 1);
}

// Gives what follows the last dot, without the dot. In "a.b/c" that dot belongs to the folder, so
// the result is empty.
QString file_name_part(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < last_separator(path)) return QString();
    return path.mid(dot + 1);
}

bool open_saved(const QString& path, const std::function<bool(const QString&)>& open)
{
    // An empty std::function would throw when called, so it is tested first and counts as a
    // failure to open.
    if (open && open(path)) return true;
    dialogs::message(QStringLiteral("已保存到“") + QDir::toNativeSeparators(path) + QStringLiteral("”，但无法打开"),
                     QString(), dialogs::Exclamation);
    return false;
}

bool wps_installed()
{
    const auto e =
        registry::read(QStringLiteral("HKEY_CURRENT_USER\\Software\\kingsoft\\Office\\6.0\\Common\\Version"));
    return e && e->kind != registry::Kind::Other && !e->text.isEmpty();
}

QString qt_file_filter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts go in pairs of label and patterns: "Excel|*.xls;*.xlsx" becomes "Excel (*.xls
    // *.xlsx)". A last label without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QString file_dialog(bool save, const QString& title, const QString& filter, const QString& initial_file,
                    const QString& default_ext, const QString& initial_folder)
{
    if (initial_file.size() >= 261) {
        dialogs::message(QStringLiteral("Filename Length Overflow"),
                         dialogs::program_caption() + QStringLiteral(" - FileDialog Function"), dialogs::Exclamation);
        return QString();
    }
    const QString folder = start_folder(initial_folder);
    // A start path naming a file opens the chooser on that file.
    const QString start = initial_file.isEmpty() ? folder : folder + QLatin1Char('/') + initial_file;

    dialogs::Provider& p = dialogs::current();
    QString chosen =
        save ? p.save_file(title, start, qt_file_filter(filter)) : p.open_file(title, start, qt_file_filter(filter));
    if (chosen.isEmpty()) return QString();
    // Only a name without a suffix is completed, so one the user typed stays. Leading dots are
    // stripped from default_ext, so "xls" and ".xls" both turn "report" into "report.xls".
    if (save && !default_ext.isEmpty() && QFileInfo(chosen).suffix().isEmpty()) {
        QString ext = default_ext;
        while (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
        chosen += QLatin1Char('.') + ext;
    }
    return chosen;
}

QString file_dialog_multi(const QString& title, const QString& filter, const QString& initial_folder)
{
    const QStringList chosen =
        dialogs::current().open_files(title, start_folder(initial_folder), qt_file_filter(filter));
    // One file comes back as its full path, none as an empty string.
    if (chosen.size() <= 1) return chosen.value(0);
    // Several files come back as the folder, then the bare names, joined by NUL, which no file
    // name can contain. The folder is taken from the first file alone, so the rest must lie in it
    // too.
    QStringList parts{QFileInfo(chosen.first()).path()};
    for (const QString& f : chosen) parts << QFileInfo(f).fileName();
    return parts.join(QChar(0));
}

QString browse_folder(const QString& title)
{
    return dialogs::current().choose_folder(title.isEmpty() ? QStringLiteral("选择文件夹") : title, QString());
}

}  // namespace fun_ml
