#include "platform/desktop/forms/qt_document_opener.h"

#include "platform/desktop/sys.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace document_opener {

bool DesktopOpener::open(const QString& path)
{
    // Only a plain file is handed over, as an argument; nothing goes through a shell.
    const QFileInfo file(path);
    if (!file.isFile()) return false;
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    if (!program_for(file.suffix())) return false;

    // The process is left running when the launcher waits for the program it
    // started; it is deleted once it ends.
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(launcher, {file.absoluteFilePath()});
    // The windows go on drawing while the launcher answers; what the user
    // types or clicks meanwhile waits until it has.
    QEventLoop answer;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &answer, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &answer, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &answer, &QEventLoop::quit);
    bound.start(settle_ms_);
    if (process->state() != QProcess::NotRunning) answer.exec(QEventLoop::ExcludeUserInputEvents);
    if (process->error() == QProcess::FailedToStart) {
        delete process;
        return false;
    }
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return opened;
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
