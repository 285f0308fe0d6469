// Zip packages (.docx, .xlsx): the parts of a package read one by one, each
// unpacked within fixed limits.
//
// What a part's header declares is taken for nothing but a hint: the bytes
// are counted while they are inflated, and a part that grows past the limit
// of one part, or a package whose parts read together grow past the limit of
// one package, is refused before the memory is taken. A part that ends
// before the size its header declares is named as cut short. The file is
// read where it lies, part by part, and held open while the reader lives. A
// part too big to hold whole is read piece by piece through a Stream, within
// a limit of its own. Errors come back as Chinese texts, the zip library's
// cause in brackets, told by its code in Chinese too; no exception leaves
// the reader.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>

struct zip;
struct zip_file;

namespace package {

// The most bytes one part may unpack to, and all parts read from one package
// together. A template's main document is well under a megabyte; a report of
// a few hundred pages a few megabytes.
inline constexpr qint64 kMaxPartBytes = qint64(64) << 20;
inline constexpr qint64 kMaxPackageBytes = qint64(256) << 20;

struct Limits {
    qint64 part = kMaxPartBytes;
    qint64 package = kMaxPackageBytes;
    // The most bytes one part read piece by piece (Reader::stream) may unpack
    // to; its bytes count against the package limit too.
    qint64 streamed_part = kMaxPartBytes;
};

// The bytes of a part, or the text of what failed.
struct Part {
    QByteArray bytes;
    QString error;

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
};

// Bytes a package is read from where they lie in no file of their own (one
// decrypted as it is read): read at any place, as often as the zip reader
// asks.
class Source {
public:
    virtual ~Source() = default;
    virtual qint64 size() const = 0;
    // n bytes from at into to; false where they cannot be read.
    virtual bool read(qint64 at, char* to, qint64 n) = 0;
};

class Reader {
public:
    struct Opened;
    // Opens the package at path. Fails when the file cannot be read, is no
    // regular file, or is not a zip package, or when two of its parts have
    // one name, or names that differ in ASCII letter case alone (part names
    // compare without it).
    static Opened open(const QString& path, Limits limits = {});
    // Opens the package source holds, on the same terms; the reader keeps it
    // while it lives.
    static Opened open_source(std::unique_ptr<Source> source, Limits limits = {});

    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The number of parts (zip entries) and the name of part i (from 0).
    qint64 count() const;
    QString name(qint64 i) const;
    // The index of the part named name (letter case ignored when any_case).
    std::optional<qint64> find(const std::string& name, bool any_case = false) const;

    // The unpacked bytes of part i, or of the part named name.
    Part read(qint64 i);
    Part read(const std::string& name);

    class Stream;
    // Part i unpacked piece by piece, nothing of it held here; null (with
    // error set) when the part cannot be opened.
    std::unique_ptr<Stream> stream(qint64 i, QString& error);

    // The bytes unpacked so far, all parts together.
    qint64 unpacked() const { return unpacked_; }

    // The archive, for a writer that copies unchanged parts without unpacking
    // them.
    ::zip* archive() const { return zip_; }

private:
    Reader(::zip* z, Limits limits);
    std::unique_ptr<Stream> open_part(qint64 i, qint64 part_limit, QString& error);
    ::zip* zip_;
    Limits limits_;
    qint64 unpacked_ = 0;
    struct Feed;
    std::unique_ptr<Feed> feed_;  // the source, where it was opened from one
};

struct Reader::Opened {
    std::unique_ptr<Reader> reader;
    QString error;
    QString cause = {};  // where the zip library refused the file: its cause alone
};

// The unpacked bytes of one part, handed on as they come.
class Reader::Stream {
public:
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Up to size bytes of the part into to: their number, 0 at the end of the
    // part, -1 when it failed (error() tells why; every later read fails alike).
    qint64 read(char* to, qint64 size);
    const QString& error() const { return error_; }
    // The size the part's headers declare, -1 when they declare none.
    qint64 declared_size() const { return declared_; }

private:
    friend class Reader;
    Stream(Reader& owner, ::zip_file* f, QString part, qint64 declared, qint64 room, bool part_room)
        : owner_(owner), f_(f), part_(std::move(part)), declared_(declared), room_(room), part_room_(part_room)
    {
    }
    Reader& owner_;
    ::zip_file* f_;
    QString part_;
    qint64 declared_;
    qint64 room_;     // the bytes the part may unpack to
    bool part_room_;  // whether the room is the part's limit, not what the package has left
    qint64 got_ = 0;
    bool ended_ = false;
    QString error_;
};

// A size as a limit is told: "64 MB", or "1000字节" when it is no whole
// number of megabytes.
QString size_text(qint64 bytes);

}  // namespace package
