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

#include <optional>
#include <vector>

namespace compound_directory {

// Whether the file starts with the compound file's signature.
bool is_compound_file(const QString& path);

// The names of the storages and streams of the compound file at path (the
// root storage's own name among them), in directory order; nullopt when the
// file cannot be read, is no compound file, or its directory is damaged.
std::optional<std::vector<QString>> entry_names(const QString& path);

// Whether names hold name, the letter case ignored as the format compares them.
bool holds(const std::vector<QString>& names, const QString& name);

// The bytes of the root storage's stream named name (letter case ignored),
// from the sectors or (a small one) the mini stream; nullopt when the file
// cannot be read, holds no such stream, a chain of it is damaged or ends
// before the stream does, or it is longer than max_bytes.
std::optional<QByteArray> stream(const QString& path, const QString& name, qint64 max_bytes);

}  // namespace compound_directory
