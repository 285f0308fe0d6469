/*
 * Reads zip packages through libzip, either from a file or from a caller's Source that Feed
 * presents to libzip as a seekable source. Both ways of opening refuse an archive in which two
 * entries name the same part, then hand the archive to a Reader. Parts are opened by open_part,
 * which fixes how many bytes may come out; Stream::read enforces that and adds to the Reader's
 * unpacked_ total. Reading a whole part is a loop over such a stream. A Stream refers back to its
 * Reader, so the Reader must outlive it.
 */
#include "platform/package/package.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

namespace package {

namespace {

// How much of a declared size is taken in advance: enough for every real
// part to be read without growing its buffer, small enough that a header's
// lie costs nothing.
constexpr qint64 kReserveAtMost = qint64(4) << 20;
constexpr qint64 kChunk = 64 << 10;

// What the zip library's error code tells, in the user's words: the
// library's own texts are English.
QString zip_cause(int code)
{
    // Codes that mean the same to a user share one text. An unlisted code is shown as its number,
    // so that it can still be looked up.
    switch (code) {
        case ZIP_ER_NOZIP:
            return QStringLiteral("找不到压缩包的目录");
        case ZIP_ER_INCONS:
            return QStringLiteral("压缩包的目录与其内容不符");
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
            return QStringLiteral("数据读取出错");
        case ZIP_ER_EOF:
            return QStringLiteral("数据提前结束");
        case ZIP_ER_CRC:
            return QStringLiteral("校验和不符");
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return QStringLiteral("压缩的数据已损坏");
        case ZIP_ER_COMPNOTSUPP:
            return QStringLiteral("压缩方式不受支持");
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return QStringLiteral("部件已加密");
        case ZIP_ER_MULTIDISK:
            return QStringLiteral("分卷压缩包不受支持");
        case ZIP_ER_MEMORY:
            return QStringLiteral("内存不足");
        case ZIP_ER_OPEN:
        case ZIP_ER_NOENT:
            return QStringLiteral("无法打开");
        default:
            return QStringLiteral("压缩库错误%1").arg(code);
    }
}

QString text_of(zip_error_t* e)
{
    // Only the zip code is used; a system error number stored beside it is not shown.
    return zip_cause(zip_error_code_zip(e));
}

// The name of the first entry of the zip directory whose size or offset
// reads 0xFFFFFFFF, the mark of a 64-bit value, without the extra field that
// holds the value; empty when there is none (or no directory to be found).
QString entry_without_its_64_bit_field(int fd)
{
    struct stat st;
    // The record that ends a zip file takes 22 bytes without its comment, so a shorter file cannot
    // hold one.
    if (::fstat(fd, &st) != 0 || st.st_size < 22) return QString();
    // The end record may be followed by a comment of up to 65535 bytes, so it starts within the
    // last 65557 bytes of the file.
    const qint64 tail = std::min<qint64>(st.st_size, 22 + 0xFFFF);
    std::string end(std::size_t(tail), '\0');
    // pread takes its own offset, so the result does not depend on where libzip left the
    // descriptor's position.
    if (::pread(fd, end.data(), end.size(), st.st_size - tail) != ssize_t(tail)) return QString();
    const auto u16 = [](const std::string& b, std::size_t at) {
        return unsigned(uchar(b[at])) | unsigned(uchar(b[at + 1])) << 8;
    };
    const auto u32 = [&](const std::string& b, std::size_t at) {
        return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
    };
    // The search runs from the back, since the end record is the last structure of the file. All
    // 22 bytes must be there before its fields are read.
    const std::size_t eocd = end.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos || eocd + 22 > end.size()) return QString();
    const quint32 size = u32(end, eocd + 12), offset = u32(end, eocd + 16);
    // A marked size or offset in the end record itself means the directory's place is stored
    // elsewhere, and the search gives up. The other bounds keep the directory inside the file and
    // the buffer below at 64 MB or less.
    if (size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu || qint64(offset) + size > st.st_size || size > (64u << 20))
        return QString();
    std::string dir(size, '\0');
    if (::pread(fd, dir.data(), size, offset) != ssize_t(size)) return QString();
    // Each directory entry has 46 fixed bytes, then name, extra data and comment. A name of 10
    // bytes, 4 of extra data and no comment put the next entry 60 bytes on. The walk stops at the
    // first place without the entry signature.
    for (std::size_t at = 0; at + 46 <= dir.size() && u32(dir, at) == 0x02014b50u;) {
        const std::size_t name_len = u16(dir, at + 28), extra_len = u16(dir, at + 30), comment_len = u16(dir, at + 32);
        // The name and extra data are read below and must lie in the buffer. The comment is only
        // stepped over; if it runs past the end, the loop condition stops the walk.
        if (at + 46 + name_len + extra_len > dir.size()) break;
        // The three fields are the compressed size, the unpacked size and the offset of the
        // entry's local header.
        const bool marked =
            u32(dir, at + 20) == 0xFFFFFFFFu || u32(dir, at + 24) == 0xFFFFFFFFu || u32(dir, at + 42) == 0xFFFFFFFFu;
        bool has_field = false;
        // Each extra field is a 2-byte id, a 2-byte length and that many bytes of data, hence the
        // step of 4 plus the length. Id 0x0001 is the field for 64-bit values.
        for (std::size_t e = at + 46 + name_len; e + 4 <= at + 46 + name_len + extra_len; e += 4 + u16(dir, e + 2))
            if (u16(dir, e) == 0x0001) has_field = true;
        if (marked && !has_field) return QString::fromUtf8(dir.data() + at + 46, qsizetype(name_len));
        at += 46 + name_len + extra_len + comment_len;
    }
    return QString();
}

// What makes a package none because two of its entries name one part: two
// entries stored under one name, or under names that differ in ASCII letter
// case alone, as part names are compared. Which of the two a reader takes is
// the reader's guess, and a package written from it could not hold both.
// Empty when every name is its own.
QString repeated_text(zip_t* z)
{
    const zip_int64_t n = zip_get_num_entries(z, 0);
    const auto shown = [z](zip_int64_t i) {
        const char* name = zip_get_name(z, zip_uint64_t(i), 0);
        return QString::fromUtf8(name ? name : "");
    };
    std::unordered_map<std::string, zip_int64_t> folded;  // each name in ASCII lower case, and its first entry
    // A negative count would become a huge size when cast, so it is raised to 0.
    folded.reserve(size_t(std::max<zip_int64_t>(n, 0)));
    for (zip_int64_t i = 0; i < n; ++i) {
        // Raw names are the bytes as stored, so the comparison does not depend on how libzip would
        // convert their encoding. The texts for the user go through shown, which does convert.
        const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) continue;
        std::string lower(raw);
        // Only A to Z are folded; bytes of other letters stay as they are, so names that differ in
        // the case of an accented letter remain distinct.
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        // emplace keeps the entry already there. With "word/a.xml" at 0 and "Word/A.xml" at 3, the
        // second is not added and at->second is 0, the index of the first.
        const auto [at, added] = folded.emplace(std::move(lower), i);
        if (added) continue;
        // The map holds only the folded name, so the first entry's stored name is fetched again to
        // tell an exact repeat from a difference in case.
        const char* first = zip_get_name(z, zip_uint64_t(at->second), ZIP_FL_ENC_RAW);
        if (first && std::strcmp(first, raw) == 0)
            return QStringLiteral("zip压缩包中有两个同名的部件“%1”，不能确定该读哪一个").arg(shown(i));
        return QStringLiteral(
                   "zip压缩包中的部件“%1”与“%2”只有字母的大小写不同，按部件名称的规则是同一个部件，"
                   "不能确定该读哪一个")
            .arg(shown(at->second), shown(i));
    }
    return QString();
}

}  // namespace

QString size_text(qint64 bytes)
{
    const qint64 mb = qint64(1) << 20;
    // 3145728 bytes give "3 MB"; one byte more is told in bytes, so a limit is never shown
    // rounded.
    return bytes % mb == 0 ? QStringLiteral("%1 MB").arg(bytes / mb) : QStringLiteral("%1字节").arg(bytes);
}

Reader::Opened Reader::open(const QString& path, Limits limits)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {nullptr, QStringLiteral("无法读取（%1）").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    struct stat st;
    // Opening a directory read-only can succeed, so the kind of file is checked separately.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {nullptr, QStringLiteral("不是普通文件，无法读取")};
    }
    int code = 0;
    zip_t* z = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!z) {
        // libzip tells an entry whose 64-bit value it cannot find as a file not found.
        const QString entry = code == ZIP_ER_NOENT ? entry_without_its_64_bit_field(fd) : QString();
        ::close(fd);  // left open by a failed zip_fdopen
        // The entry was looked up before the close because the lookup still reads through fd.
        if (!entry.isEmpty())
            return {nullptr,
                    QStringLiteral("zip压缩包的目录已损坏：部件“%1”的大小或位置记为64位数值的标记（0xFFFFFFFF），"
                                   "却没有记录其数值的扩展字段")
                        .arg(entry)};
        const QString why = zip_cause(code);
        return {nullptr, QStringLiteral("不是zip压缩包（%1）").arg(why), why};
    }
    try {
        // Done before a Reader exists, so the archive has to be discarded by hand. The try also
        // covers the memory this check takes for its map and names.
        if (const QString repeated = repeated_text(z); !repeated.isEmpty()) {
            zip_discard(z);  // closes fd
            return {nullptr, repeated};
        }
        return {std::unique_ptr<Reader>(new Reader(z, limits)), QString()};
    } catch (const std::bad_alloc&) {
        zip_discard(z);
        return {nullptr, QStringLiteral("内存不足，无法读取")};
    }
}

// A source as libzip reads it: from where it was told to seek.
struct Reader::Feed {
    // The Feed owns the source, while libzip holds only a plain pointer to the Feed. It must
    // therefore stay at its address until the archive is discarded.
    std::unique_ptr<Source> source;
    // Offset of the next read; moved by reads and seeks, and set to 0 when libzip opens the
    // source.
    zip_uint64_t at = 0;
    // Holds the last failure until libzip asks for it with ZIP_SOURCE_ERROR; the failing command
    // itself returns just -1.
    zip_error_t error;

    explicit Feed(std::unique_ptr<Source> s) : source(std::move(s)) { zip_error_init(&error); }
    ~Feed() { zip_error_fini(&error); }

    // libzip takes a plain function and a pointer; the pointer given in open_source is the Feed,
    // so the cast back is valid.
    static zip_int64_t call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<Feed*>(self)->serve(data, length, command);
    }

    zip_int64_t serve(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        const zip_uint64_t size = zip_uint64_t(source->size());
        switch (command) {
            case ZIP_SOURCE_OPEN:
                at = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                // The inner min keeps the subtraction from wrapping when at lies past the end.
                // With a size of 100 and at 90, a request for 64 bytes gives 10; the next one
                // gives 0, which libzip takes as the end.
                const zip_uint64_t n = std::min(length, size - std::min(at, size));
                if (n > 0 && !source->read(qint64(at), static_cast<char*>(data), qint64(n))) {
                    zip_error_set(&error, ZIP_ER_READ, EIO);
                    return -1;
                }
                at += n;
                return zip_int64_t(n);
            }
            case ZIP_SOURCE_CLOSE:
            // Nothing is released here, because the Feed belongs to a unique_ptr on this side;
            // deleting it would free it twice.
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_STAT: {
                if (length < sizeof(zip_stat_t)) {
                    zip_error_set(&error, ZIP_ER_INVAL, 0);
                    return -1;
                }
                zip_stat_t* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = size;
                // Only the size is marked as valid, so libzip does not rely on the other fields.
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error, data, length);
            case ZIP_SOURCE_SEEK: {
                // Works out the new offset from the request, the current position and the size. On
                // failure it has filled error, and at stays unchanged.
                const zip_int64_t to = zip_source_seek_compute_offset(at, size, data, length, &error);
                if (to < 0) return -1;
                at = zip_uint64_t(to);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return zip_int64_t(at);
            case ZIP_SOURCE_SUPPORTS:
                // The list ends with -1. Seek and tell must be in it, since libzip opens an
                // archive only from a source it can seek in.
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                      ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};

Reader::Opened Reader::open_source(std::unique_ptr<Source> source, Limits limits)
{
    std::unique_ptr<Feed> feed;
    try {
        // feed is declared before the archive is opened and lives to the end of the function, so
        // every early return frees zs or z while the Feed still exists.
        feed = std::make_unique<Feed>(std::move(source));
    } catch (const std::bad_alloc&) {
        return {nullptr, QStringLiteral("内存不足，无法读取")};
    }
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* zs = zip_source_function_create(&Feed::call, feed.get(), &ze);
    zip_t* z = zs ? zip_open_from_source(zs, ZIP_RDONLY, &ze) : nullptr;
    if (!z) {
        // A failed open leaves zs with the caller; after a successful one the archive owns it, and
        // it must not be freed here.
        if (zs) zip_source_free(zs);
        const QString why = text_of(&ze);
        zip_error_fini(&ze);
        return {nullptr, QStringLiteral("不是zip压缩包（%1）").arg(why), why};
    }
    zip_error_fini(&ze);
    try {
        if (const QString repeated = repeated_text(z); !repeated.isEmpty()) {
            zip_discard(z);
            return {nullptr, repeated};
        }
        std::unique_ptr<Reader> r(new Reader(z, limits));
        // Moving the unique_ptr leaves the Feed at the address libzip knows. Nothing after the
        // Reader is built can throw, so the catch below cannot discard an archive the Reader
        // already owns.
        r->feed_ = std::move(feed);
        return {std::move(r), QString()};
    } catch (const std::bad_alloc&) {
        zip_discard(z);
        return {nullptr, QStringLiteral("内存不足，无法读取")};
    }
}

Reader::Reader(::zip* z, Limits limits) : zip_(z), limits_(limits) {}

Reader::~Reader()
{
    // Runs before the members are destroyed, so feed_ is still there while libzip closes and frees
    // its source. The archive is dropped without writing anything.
    zip_discard(zip_);
}

qint64 Reader::count() const
{
    return zip_get_num_entries(zip_, 0);
}

QString Reader::name(qint64 i) const
{
    // A negative index would become a huge unsigned one; it gives an empty name instead, as does
    // an index past the end.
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
    // The letter case must match here, as find ignores it only when asked to.
    const std::optional<qint64> i = find(name);
    if (!i) return {QByteArray(), QStringLiteral("缺少部件“%1”").arg(QString::fromStdString(name))};
    return read(*i);
}

std::unique_ptr<Reader::Stream> Reader::stream(qint64 i, QString& error)
{
    // Differs from read only in the limit: a part taken piece by piece is held to streamed_part,
    // not to part.
    return open_part(i, limits_.streamed_part, error);
}

std::unique_ptr<Reader::Stream> Reader::open_part(qint64 i, qint64 part_limit, QString& error)
{
    const char* raw = i >= 0 ? zip_get_name(zip_, zip_uint64_t(i), 0) : nullptr;
    if (!raw) {
        // Indexes start at 0 but the text counts from 1, so index 0 is told as part 1.
        error = QStringLiteral("缺少第%1个部件").arg(i + 1);
        return nullptr;
    }
    QString part = QString::fromUtf8(raw);

    zip_stat_t st;
    zip_stat_init(&st);
    const bool declared = zip_stat_index(zip_, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    // -1 means that no usable size was declared, which turns off the checks for a cut part.
    const qint64 declared_size = declared && st.size <= zip_uint64_t(INT64_MAX) ? qint64(st.size) : -1;

    zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(i), 0);
    if (!f) {
        error = QStringLiteral("无法打开部件“%1”（%2）").arg(part, text_of(zip_get_error(zip_)));
        return nullptr;
    }
    const qint64 package_room = limits_.package - unpacked_;
    // The room is fixed when the part is opened. With a part limit of 64 MB and 10 MB left for the
    // package, it is 10 MB, and the last constructor argument is false so that an overrun is
    // blamed on the package.
    const qint64 room = std::min(part_limit, package_room);
    try {
        return std::unique_ptr<Stream>(new Stream(*this, f, std::move(part), declared_size, room, room == part_limit));
    } catch (const std::bad_alloc&) {
        // No Stream was made to close the handle, so it is closed here.
        zip_fclose(f);
        error = QStringLiteral("内存不足，无法读取");
        return nullptr;
    }
}

Reader::Stream::~Stream()
{
    zip_fclose(f_);
}

qint64 Reader::Stream::read(char* to, qint64 size)
{
    // An error is final: later calls return -1 again and leave the first text in place. It is
    // checked before ended_, since a cut part sets both.
    if (!error_.isEmpty()) return -1;
    if (ended_ || size <= 0) return 0;
    const auto fail = [&](const QString& why) {
        error_ = why;
        return qint64(-1);
    };
    // One byte past the room tells a part that fills it from one that goes on.
    const qint64 want = std::min(size, room_ + 1 - got_);
    // want is at least 1, because got_ passes room_ only on a call that fails for good. A result
    // of 0 therefore means the part has ended, not that nothing was asked for.
    const zip_int64_t n = zip_fread(f_, to, zip_uint64_t(want));
    if (n < 0) {
        zip_error_t* e = zip_file_get_error(f_);
        const int code = zip_error_code_zip(e);
        // Checksum and damaged-data errors keep their own text; other errors before the declared
        // size are told as a cut part with both byte counts.
        if (declared_ >= 0 && got_ < declared_ && code != ZIP_ER_CRC && code != ZIP_ER_COMPRESSED_DATA)
            return fail(QStringLiteral("部件“%1”不完整（只有%2字节，应有%3字节）").arg(part_).arg(got_).arg(declared_));
        return fail(QStringLiteral("无法读取部件“%1”（%2）").arg(part_, text_of(e)));
    }
    if (n == 0) {
        ended_ = true;
        // The data can end without a library error and still be short of the declared size.
        if (declared_ >= 0 && got_ < declared_)
            return fail(QStringLiteral("部件“%1”不完整（只有%2字节，应有%3字节）").arg(part_).arg(got_).arg(declared_));
        return 0;
    }
    got_ += n;
    if (got_ > room_) {
        // With a room of 100 and 90 bytes read, a read of 11 makes got_ 101; 11 - 1 = 10 are
        // charged, which brings this part's total to exactly 100.
        owner_.unpacked_ += n - (got_ - room_);  // the work done counts, up to the room
        if (part_room_) return fail(QStringLiteral("部件“%1”解压后超过单个部件的上限%2").arg(part_, size_text(room_)));
        // Tells the whole package limit, as room_ is only what earlier parts had left of it.
        return fail(QStringLiteral("压缩包的各部件解压后共超过上限%1").arg(size_text(owner_.limits_.package)));
    }
    // Charged read by read, so a part that is abandoned or fails later still counts for the bytes
    // it gave.
    owner_.unpacked_ += n;
    return qint64(n);
}

Part Reader::read(qint64 i)
{
    QString error;
    const std::unique_ptr<Stream> s = open_part(i, limits_.part, error);
    if (!s) return {QByteArray(), error};
    QByteArray data;
    qint64 got = 0;
    try {
        if (s->declared_size() > 0)
            data.reserve(qsizetype(std::min({s->declared_size(), s->room_, kReserveAtMost})) + 1);
        for (;;) {
            // The buffer always has a full chunk free past got, as the stream may fill all of it.
            // Bytes left over are cut off after the loop.
            data.resize(qsizetype(got + kChunk));
            const qint64 n = s->read(data.data() + got, kChunk);
            // Bytes already read are dropped, so a caller gets a whole part or none.
            if (n < 0) return {QByteArray(), s->error()};
            if (n == 0) break;
            got += n;
        }
        data.resize(qsizetype(got));
        // Gives back the capacity left over from the reserve and the last chunk.
        data.squeeze();
    } catch (const std::bad_alloc&) {
        return {QByteArray(), QStringLiteral("内存不足，无法读取部件“%1”").arg(s->part_)};
    }
    return {std::move(data), QString()};
}

}  // namespace package
