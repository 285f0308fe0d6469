#include "platform/desktop/paths.h"

#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace paths {

namespace {

// The canonical form of an absolute path whose last components may not exist
// yet: the deepest existing folder is resolved and the rest appended; a ".."
// among the missing components gives an empty text.
QString canonical_path(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!real.isEmpty()) return real;
    QStringList tail;
    QString head = path;
    while (true) {
        while (head.size() > 1 && head.endsWith(QLatin1Char('/'))) head.chop(1);
        const qsizetype sep = head.lastIndexOf(QLatin1Char('/'));
        if (sep < 0) return QString();
        const QString name = head.mid(sep + 1);
        if (name == QStringLiteral("..")) return QString();
        if (!name.isEmpty() && name != QStringLiteral(".")) tail.prepend(name);
        head = sep == 0 ? QStringLiteral("/") : head.left(sep);
        const QString known = QFileInfo(head).canonicalFilePath();
        if (!known.isEmpty()) return QDir::cleanPath(known + QLatin1Char('/') + tail.join(QLatin1Char('/')));
        if (head == QStringLiteral("/")) return QString();
    }
}

}  // namespace

QString program_folder()
{
    // Asked for by every operation on a database: the cleaned form is kept per
    // setting, and the setting is compared where it stands, without a copy.
    const char* home = std::getenv("QUENVOR_HOME");
    if (home && *home) {
        thread_local std::string last_home;
        thread_local QString last_folder;
        if (last_folder.isEmpty() || last_home != home) {
            last_home = home;
            last_folder = QDir::cleanPath(QString::fromLocal8Bit(home));
        }
        return last_folder;
    }
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString in_program_folder(const QString& name)
{
    return program_folder() + QLatin1Char('/') + name;
}

QString resolve_inside(const QString& base, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/'))) rel.remove(0, 1);
    if (rel.isEmpty() || QDir::isAbsolutePath(rel)) return QString();
    const QString root = QFileInfo(base).canonicalFilePath();
    if (root.isEmpty()) return QString();
    const QString joined = QDir::cleanPath(root + QLatin1Char('/') + rel);
    if (joined != root && !joined.startsWith(root + QLatin1Char('/'))) return QString();
    // A link that leads outside the folder is refused as well.
    const QString real = QFileInfo(joined).canonicalFilePath();
    if (!real.isEmpty() && real != root && !real.startsWith(root + QLatin1Char('/'))) return QString();
    return joined;
}

std::optional<QString> stored_inside(const QString& base, const QString& absolute)
{
    if (absolute.isEmpty() || !QDir::isAbsolutePath(absolute)) return std::nullopt;
    const QString root = QFileInfo(base).canonicalFilePath();
    const QString path = canonical_path(absolute);
    if (root.isEmpty() || path.isEmpty()) return std::nullopt;
    const QStringList outer = root.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList inner = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (inner.size() < outer.size()) return std::nullopt;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (inner.at(i) != outer.at(i)) return std::nullopt;
    QString stored;
    for (qsizetype i = outer.size(); i < inner.size(); ++i) {
        // A name holding the stored separator would be read back as two.
        if (inner.at(i).contains(QLatin1Char('\\'))) return std::nullopt;
        stored += QLatin1Char('\\') + inner.at(i);
    }
    return stored;
}

}  // namespace paths
