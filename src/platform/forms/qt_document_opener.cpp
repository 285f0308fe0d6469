#include "platform/forms/qt_document_opener.h"

#include "platform/sys.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace document_opener {

bool DesktopOpener::open(const QString& path)
{
    // Only a plain file is handed over, as a local file URL; nothing goes through a shell.
    if (!QFileInfo(path).isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DesktopOpener::program_for(const QString& extension)
{
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() && !sys::default_application(type.name()).isEmpty();
}

void install_desktop_opener()
{
    static DesktopOpener opener;
    install(&opener);
}

}  // namespace document_opener
