// CSV files as the import reads them.
//
// A file that starts with the bytes FF FE 00 00 is UTF-32 little-endian
// text, one that starts with 00 00 FE FF UTF-32 big-endian text, one that
// starts with FF FE otherwise UTF-16 little-endian text, one that starts
// with FE FF UTF-16 big-endian text, one that starts with EF BB BF UTF-8
// text (the mark is dropped). A file without a mark is UTF-8 when all its bytes are UTF-8 and some character
// takes more than one byte (as LibreOffice writes CSV), else GB18030. Text is
// decoded strictly: bytes that are no text of the encoding are refused with
// their line, field and place in the file instead of read as something else.
//
// Fields are separated by ",", records by line breaks. A field that begins
// with a double quote is quoted as the export and the spreadsheet programs
// write it: its value runs to the closing quote, a doubled quote inside
// stands for one, and commas and line breaks inside belong to the value and
// end no record. Any other field reads as it stands, quotes and spaces
// included. A quoted value still open at the end of the file is refused, and
// so is anything between a closing quote and the next "," or line break
// ("ab"c, "ab" followed by a space): programs read such a field differently
// (as abc, or as "ab"c with its quotes), so the reader hands back neither.
// Outside quoted values CR LF, CR alone (as old Macintosh programs end
// lines) and LF alone each end a line, in any mix. An error's place names
// the line its field begins on, counting every line break, those inside
// quotes too, and the field's place in its record.
//
// A value that begins with "'" before a character a spreadsheet program
// would start a formula with ("=", "+", "-", "@", TAB, CR; after more quotes
// too) loses that first "'", which the export writes to keep it text.
//
// The first line that holds a field is the header: lines before it that are
// empty or hold nothing but spaces are passed over. Records whose first value
// holds nothing but spaces are skipped. The table is as wide as the header or
// its longest other record: the columns past the header's have no caption,
// and shorter records are filled with empty cells. A text whose header no
// line break outside quotes ends holds no table at all.
//
// The table's columns, records and cells are counted before any cell is
// made, by the same fields (line breaks and commas inside quotes count for
// nothing), and a table past the limits of sheet_grid is refused as the other
// readers refuse it; the characters of its cells, the header's included, are
// counted as cells are added, and a table past sheet_grid::kMaxTableChars is
// refused as well. The text is decoded in runs of whole records, so that the
// file is never held twice. No exception leaves the reader: memory that runs
// out is told as sheet_grid::no_memory().
#pragma once

#include "platform/sheets/sheet_grid.h"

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
