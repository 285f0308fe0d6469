/*
 * Opens a zip archive through libzip and unpacks its parts into memory, counting bytes as they
 * come out. Reader::open checks the file and passes its descriptor to libzip; the Reader then owns
 * the archive until it is destroyed. A read by name is turned into an index and continues as the
 * read by index. Unpacked bytes add up in unpacked_, so earlier reads shrink the room left to
 * later ones. Failures come back as a text beside an empty result.
 */
#include "platform/package.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace package {

namespace {

// How much of a declared size is taken in advance: enough for every real
// part to be read without growing its buffer, small enough that a header's
// lie costs nothing.
constexpr qint64 kReserveAtMost = qint64(4) << 20;
constexpr qint64 kChunk = 64 << 10;

// The library's text belongs to the error object; the QString is a copy that outlives it.
QString text_of(zip_error_t* e)
{
    return QString::fromUtf8(zip_error_strerror(e));
}

}  // namespace

QString size_text(qint64 bytes)
{
    // 1572864 bytes is one and a half megabytes, so it is told in bytes and not rounded; 0 gives
    // "0 MB".
    const qint64 mb = qint64(1) << 20;
    return bytes % mb == 0 ? QStringLiteral("%1 MB").arg(bytes / mb) : QStringLiteral("%1 bytes").arg(bytes);
}

Reader::Opened Reader::open(const QString& path, Limits limits)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {nullptr, QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    struct stat st;
    // A directory can be opened read-only without an error, so the kind of file is checked before
    // libzip sees it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {nullptr, QStringLiteral("cannot be read (not a file)")};
    }
    int code = 0;
    zip_t* z = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!z) {
        ::close(fd);  // left open by a failed zip_fdopen
        // zip_fdopen reports a bare code; an error object is built from it just to get the text,
        // which must be taken before zip_error_fini.
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString why = text_of(&ze);
        zip_error_fini(&ze);
        return {nullptr, QStringLiteral("not a zip package (%1)").arg(why)};
    }
    try {
        return {std::unique_ptr<Reader>(new Reader(z, limits)), QString()};
    } catch (const std::bad_alloc&) {
        // No Reader was made to own the archive, so it is discarded here; that closes the
        // descriptor too.
        zip_discard(z);
        return {nullptr, QStringLiteral("cannot be read (out of memory)")};
    }
}

Reader::~Reader()
{
    zip_discard(zip_);
}

qint64 Reader::count() const
{
    return zip_get_num_entries(zip_, 0);
}

QString Reader::name(qint64 i) const
{
    // A negative index would turn into a huge unsigned one, so it is stopped before the cast.
    const char* n = i >= 0 ? zip_get_name(zip_, zip_uint64_t(i), 0) : nullptr;
    return n ? QString::fromUtf8(n) : QString();
}

std::optional<qint64> Reader::find(const std::string& name, bool any_case) const
{
    const zip_int64_t i = zip_name_locate(zip_, name.c_str(), any_case ? ZIP_FL_NOCASE : 0);
    if (i < 0) return std::nullopt;
    return qint64(i);
}

Part Reader::read(const std::string& name)
{
    const std::optional<qint64> i = find(name);
    if (!i) return {QByteArray(), QStringLiteral("the package has no part %1").arg(QString::fromStdString(name))};
    return read(*i);
}

Part Reader::read(qint64 i)
{
    const char* raw = i >= 0 ? zip_get_name(zip_, zip_uint64_t(i), 0) : nullptr;
    if (!raw) return {QByteArray(), QStringLiteral("the package has no part %1").arg(i)};
    const QString part = QString::fromUtf8(raw);
    const auto fail = [&](const QString& why) { return Part{QByteArray(), why}; };

    zip_stat_t st;
    zip_stat_init(&st);
    const bool declared = zip_stat_index(zip_, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    // -1 stands for an unknown size: none was declared, or it does not fit a qint64. The checks
    // for a cut part are then skipped.
    const qint64 declared_size = declared && st.size <= zip_uint64_t(INT64_MAX) ? qint64(st.size) : -1;

    zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(i), 0);
    if (!f) return fail(QStringLiteral("cannot open part %1 (%2)").arg(part, QString::fromUtf8(zip_strerror(zip_))));
    struct Closer {
        zip_file_t* f;
        ~Closer() { zip_fclose(f); }
    } closer{f};

    const qint64 part_room = limits_.part;
    // Never negative, as no read adds more to unpacked_ than the room it had.
    const qint64 package_room = limits_.package - unpacked_;
    const qint64 room = std::min(part_room, package_room);
    QByteArray data;
    qint64 got = 0;
    try {
        if (declared_size > 0) data.reserve(qsizetype(std::min({declared_size, room, kReserveAtMost})) + 1);
        for (;;) {
            // One byte past the room tells a part that fills it from one that
            // goes on.
            const qint64 want = std::min(kChunk, room + 1 - got);
            // With a room of 100, the first pass asks for 101 bytes. A part of 100 leaves want at
            // 1, and the next read finds the end; a part of 101 brings want to 0 and is refused
            // below.
            if (want <= 0) break;
            data.resize(qsizetype(got + want));
            const zip_int64_t n = zip_fread(f, data.data() + got, zip_uint64_t(want));
            if (n < 0) {
                unpacked_ += got;  // the work done counts all the same
                zip_error_t* e = zip_file_get_error(f);
                const int code = zip_error_code_zip(e);
                // A wrong checksum or damaged data is reported as such even when bytes are
                // missing; other errors before the declared size count as a cut.
                if (declared_size >= 0 && got < declared_size && code != ZIP_ER_CRC && code != ZIP_ER_COMPRESSED_DATA)
                    return fail(
                        QStringLiteral("part %1 is cut short (%2 of %3 bytes)").arg(part).arg(got).arg(declared_size));
                return fail(QStringLiteral("cannot read part %1 (%2)").arg(part, text_of(e)));
            }
            got += n;
            if (n == 0) break;
        }
        data.resize(qsizetype(std::min(got, room)));
        data.squeeze();
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("no memory to read part %1").arg(part));
    }
    if (got > room) {
        // The extra byte is not charged, which keeps unpacked_ within the package limit.
        unpacked_ += room;
        if (room == part_room)
            return fail(QStringLiteral("part %1 unpacks to more than %2, the limit of one part")
                            .arg(part, size_text(limits_.part)));
        return fail(QStringLiteral("the parts of the package unpack to more than %1, the limit of one package")
                        .arg(size_text(limits_.package)));
    }
    unpacked_ += got;
    // Catches data that ends without an error from libzip but before the declared size.
    if (declared_size >= 0 && got < declared_size)
        return fail(QStringLiteral("part %1 is cut short (%2 of %3 bytes)").arg(part).arg(got).arg(declared_size));
    return {std::move(data), QString()};
}

}  // namespace package
