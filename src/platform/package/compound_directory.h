// The directory of an OLE compound file, the container of Word 97-2003
// documents and .xls workbooks, and of Office documents saved with a password
// (their package encrypted in a stream of it). Only the names of its storages
// and streams are read: the header, the sectors of the allocation table that
// chain the directory's sectors, and those sectors, each read where it lies;
// every sector number is checked against the file, and a chain that comes
// back on itself ends the reading.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace compound_directory {

// Whether the file starts with the compound file's signature.
bool is_compound_file(const QString& path);

// Where a compound file that cannot be read was cut short, if it was: inside
// its header (a file that holds the signature's first bytes and ends before
// its header does), inside its directory (an entry that the directory's tree
// names lies past the end of the file), or before a sector that the header
// or a chain names.
enum class Cut { None, Header, Directory, Sectors };

// The cut in the program's words ("复合文档…").
QString cut_text(Cut cut);

// The names of the storages and streams of the compound file at path (the
// root storage's own name among them), in directory order; nullopt when the
// file cannot be read, is no compound file, or its directory is damaged or
// does not start with the root storage (cut, where given, then tells whether
// and where the file was cut short).
std::optional<std::vector<QString>> entry_names(const QString& path, Cut* cut = nullptr);

// Whether names hold name, the letter case ignored as the format compares them.
bool holds(const std::vector<QString>& names, const QString& name);

// The root storage's stream named name (letter case ignored), read where it
// lies, from the sectors or (a small one) the mini stream: the file is held
// open while the stream lives, and nothing of the stream but its chain is
// held.
class Stream {
public:
    // nullptr when the file cannot be read, holds no such stream, or a chain
    // of it is damaged or ends before the stream does; cut, where given, then
    // tells whether and where the file was cut short.
    static std::unique_ptr<Stream> open(const QString& path, const QString& name, Cut* cut = nullptr);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    qint64 size() const;
    // Whether a read asked for a sector past the end of the file.
    bool past_end() const;
    // n bytes of the stream from at into to; false past its end, or where
    // the file does not hold them.
    bool read(qint64 at, char* to, qint64 n);

private:
    struct Data;
    explicit Stream(std::unique_ptr<Data> d);
    std::unique_ptr<Data> d_;
};

// The bytes of the stream named name, as Stream reads them; nullopt where
// Stream::open refuses it, it cannot be read whole, or it is longer than
// max_bytes (cut as Stream::open tells it, or as the read found it).
std::optional<QByteArray> stream(const QString& path, const QString& name, qint64 max_bytes, Cut* cut = nullptr);

}  // namespace compound_directory
