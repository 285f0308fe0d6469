// A small tmpfs mounted over a folder, for the tests of a disk that fills up.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

// Mounted over the folder for as long as the object lives.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, const char* size = "1m") : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        const QByteArray options = QByteArray("size=") + size + ",mode=0700";
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Takes the space that is left with one file.
    void fill() const { fill_leaving(0); }
    // Takes all but about `room` bytes (whole blocks) of the space that is left.
    void fill_leaving(qint64 room) const
    {
        QFile filler(QFile::decodeName(folder_) + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Append));
        const QByteArray block(4096, 'x');
        while (free_bytes() > room + block.size() && filler.write(block) == block.size() && filler.flush()) {
        }
        if (room == 0)
            while (filler.write(block) == block.size() && filler.flush()) {
            }
    }
    qint64 free_bytes() const
    {
        struct statvfs st {};
        if (::statvfs(folder_.constData(), &st) != 0) return 0;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
};
