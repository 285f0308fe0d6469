#pragma once
// The whole of a file as bytes, or none when it cannot be read.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace test_files {

inline QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace test_files
