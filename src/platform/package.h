// Zip packages (.docx, .xlsx): the parts of a package read one by one, each
// unpacked within fixed limits.
//
// What a part's header declares is taken for nothing but a hint: the bytes
// are counted while they are inflated, and a part that grows past the limit
// of one part, or a package whose parts read together grow past the limit of
// one package, is refused before the memory is taken. A part that ends
// before the size its header declares is named as cut short. The file is
// read where it lies, part by part, and held open while the reader lives.
// Errors come back as texts; no exception leaves the reader.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>

struct zip;

namespace package {

// The most bytes one part may unpack to, and all parts read from one package
// together. A template's main document is well under a megabyte; a report of
// a few hundred pages a few megabytes.
inline constexpr qint64 kMaxPartBytes = qint64(64) << 20;
inline constexpr qint64 kMaxPackageBytes = qint64(256) << 20;

struct Limits {
    qint64 part = kMaxPartBytes;
    qint64 package = kMaxPackageBytes;
};

// The bytes of a part, or the text of what failed.
struct Part {
    QByteArray bytes;
    QString error;

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
};

class Reader {
public:
    struct Opened;
    // Opens the package at path. Fails when the file cannot be read, is no
    // regular file, or is not a zip package.
    static Opened open(const QString& path, Limits limits = {});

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

    // The bytes unpacked so far, all parts together.
    qint64 unpacked() const { return unpacked_; }

    // The archive, for a writer that copies unchanged parts without unpacking
    // them.
    ::zip* archive() const { return zip_; }

private:
    Reader(::zip* z, Limits limits) : zip_(z), limits_(limits) {}
    ::zip* zip_;
    Limits limits_;
    qint64 unpacked_ = 0;
};

struct Reader::Opened {
    std::unique_ptr<Reader> reader;
    QString error;
};

// A size as a limit is told: "64 MB", or "1000 bytes" when it is no whole
// number of megabytes.
QString size_text(qint64 bytes);

}  // namespace package
