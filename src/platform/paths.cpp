/*
 * Works out the program's folder and keeps relative paths within a given base. resolve_inside
 * checks twice, first on the cleaned text of the path, then on where its links lead.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace paths {

QString program_folder()
{
    const QByteArray home = qgetenv("QUENVOR_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(home));
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // applicationDirPath needs the application object; without one, the folder comes from the link
    // to the running executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString in_program_folder(const QString& name) { return program_folder() + QLatin1Char('/') + name; }

QString resolve_inside(const QString& base, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/'))) rel.remove(0, 1);
    if (rel.isEmpty() || QDir::isAbsolutePath(rel)) return QString();
    const QString root = QFileInfo(base).canonicalFilePath();
    // A base that does not exist has no canonical path.
    if (root.isEmpty()) return QString();
    const QString joined = QDir::cleanPath(root + QLatin1Char('/') + rel);
    // The added slash keeps "/a/base2" from passing as inside "/a/base".
    if (joined != root && !joined.startsWith(root + QLatin1Char('/'))) return QString();
    // A link that leads outside the folder is refused as well.
    const QString real = QFileInfo(joined).canonicalFilePath();
    if (!real.isEmpty() && real != root && !real.startsWith(root + QLatin1Char('/'))) return QString();
    return joined;
}

}  // namespace paths
