// The folder a fuzz target writes its files into: the one the environment
// variable names, else a folder of its own in /dev/shm (or the temporary
// folder). Made when missing; the run aborts when it cannot be.
#pragma once

#include <QDir>
#include <QString>

#include <unistd.h>

#include <cstdlib>

namespace fuzz {

inline QString scratch_folder(const char* variable, const char* name)
{
    QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty()) {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        folder = QDir(base).filePath(QStringLiteral("%1.%2").arg(QLatin1String(name)).arg(::getpid()));
    }
    if (!QDir().mkpath(folder)) std::abort();
    return folder;
}

}  // namespace fuzz
