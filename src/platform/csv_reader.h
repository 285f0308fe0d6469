// CSV files as the import reads them.
//
// A file that starts with the bytes FF FE is UTF-16 little-endian text (the
// mark is dropped); any other file is GB18030 text, decoded strictly, so that
// bytes that are no GB18030 text are refused instead of read as something
// else, and a UTF-8 file with its mark is named as such. Lines end in CR LF
// when the text holds one, else in LF (an LF alone then stays inside its
// field). Fields are split on every ",": nothing is unquoted. The first line
// fixes the columns: longer lines lose their extra fields, shorter ones are
// filled with empty cells; lines whose first field holds nothing but spaces
// are skipped. A text without a line break holds no table at all.
#pragma once

#include "platform/sheet_grid.h"

#include <QByteArray>
#include <QString>

namespace csv_reader {

// The largest file that is read.
inline constexpr qint64 kMaxFileBytes = qint64(64) << 20;

// Reads the file at path.
sheet_grid::Grid read(const QString& path);
// Reads the bytes of a file; path names it in errors.
sheet_grid::Grid read_bytes(const QByteArray& bytes, const QString& path);

}  // namespace csv_reader
