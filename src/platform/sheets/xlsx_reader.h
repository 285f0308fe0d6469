// .xlsx workbooks, read by our own code through the bounded package reader.
//
// The sheets come in the order of the workbook, under their stored names.
// A cell reads as its text: shared and inline strings as they are (the texts
// of their runs joined; a phonetic reading is no part of them), numbers as
// their shortest decimal text, numbers in a date format as the day
// yyyy-mm-dd that sheet_grid::serial_date counts in the workbook's system
// (1900, or 1904 where the workbook says so; the .xls reader counts alike): a
// serial below 0 is a day before 1899-12-30, a time of day is dropped, and a
// number past 9999-12-31 or before 0001-01-01 reads as its number; truth
// values as TRUE or FALSE, a formula as the result the file stores with it
// (never calculated here: a formula without a stored result is refused). A
// workbook Excel encrypted with its built-in password reads as the package
// it holds (workbook_crypto.h), decrypted as it is read; one whose
// encryption data the format does not allow is refused as damaged. A
// workbook encrypted with another password, a file that is no zip package or
// is cut short (encrypted or not, told alike), a part that is missing, is no
// well-formed XML or unpacks past the package limits, a sheet past the limits
// of sheet_grid and a cell over sheet_grid::kMaxCellChars are refused with
// the file, the sheet and the cell, in Chinese. Of the parts the workbook's
// relationships name, the shared strings and the styles may be missing: they
// read as none (no number formats; a cell that shows a shared string is
// refused at its place); the workbook part and its sheets may not. A
// character XML forbids, as it stands or as a reference, makes a part no
// well-formed XML (xml_chars.h).
//
// Cell references are read in either letter case. A row's cells may come in
// several <row> elements of its number, in any order: all of them belong to
// that row, and where two give one cell, the later value holds, as
// LibreOffice shows such a sheet.
//
// A sheet and the shared strings are read as they unpack, never held whole:
// the cells read, not the size of the part, take the memory. Each of those
// parts may unpack to kMaxSheetBytes, as much as a sheet within the row and
// cell limits needs in any writer's spelling (our own export of 50,000 × 40
// cells unpacks to about 100 MB); every other part is read whole within
// package::kMaxPartBytes, and the package altogether within kLimits.package.
// A shared string costs its file once however many cells show it, so the
// characters of a sheet's cells, its header's included, are counted as each
// cell is read, and the sheet is refused at the cell that takes them past
// sheet_grid::kMaxTableChars (sheet_grid::too_much_text).
#pragma once

#include "platform/package/package.h"
#include "platform/sheets/sheet_grid.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace workbook_crypto {
class Keys;
}

namespace xlsx_reader {

inline constexpr qint64 kMaxSheetBytes = qint64(1) << 30;
inline constexpr package::Limits kLimits{package::kMaxPartBytes, kMaxSheetBytes + package::kMaxPackageBytes,
                                         kMaxSheetBytes};

class Workbook {
public:
    struct Opened;
    // Opens the workbook and reads its sheet list, shared strings and styles.
    // keys keeps the key of an encrypted workbook for its next opening.
    static Opened open(const QString& path, package::Limits limits = kLimits, workbook_crypto::Keys* keys = nullptr);

    ~Workbook();

    const QStringList& sheet_names() const { return names_; }
    // The sheet at index (from 0, workbook order).
    sheet_grid::Grid read_sheet(int index);

    struct Data;

private:
    Workbook() = default;
    QString path_;
    QStringList names_;
    std::unique_ptr<Data> d_;
};

struct Workbook::Opened {
    std::unique_ptr<Workbook> workbook;
    QString error;
};

}  // namespace xlsx_reader
