// CSV files as the import reads them.
//
// A file that starts with the bytes FF FE is UTF-16 little-endian text, one
// that starts with EF BB BF UTF-8 text (either mark is dropped). A file
// without a mark is UTF-8 when all its bytes are UTF-8 and some character
// takes more than one byte (as LibreOffice writes CSV), else GB18030. Text is
// decoded strictly: bytes that are no text of the encoding are refused with
// their line, field and place in the file instead of read as something else.
// Lines end in CR LF when the text holds one, else in LF (an LF alone then
// stays inside its field). Fields are split on every ",": nothing is
// unquoted. The first line fixes the columns: longer lines lose their extra
// fields, shorter ones are filled with empty cells; lines whose first field
// holds nothing but spaces are skipped. A text without a line break holds no
// table at all.
//
// The table's columns, lines and cells are counted before any cell is made,
// and a table past the limits of sheet_grid is refused as the other readers
// refuse it; the text is decoded in runs of whole lines, so that the file is
// never held twice. No exception leaves the reader: memory that runs out is
// told as sheet_grid::no_memory().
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
