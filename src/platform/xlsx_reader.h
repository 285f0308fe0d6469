// .xlsx workbooks, read by our own code through the bounded package reader.
//
// The sheets come in the order of the workbook, under their stored names.
// A cell reads as its text: shared and inline strings as they are, numbers as
// their shortest decimal text, numbers in a date format as yyyy-mm-dd, truth
// values as TRUE or FALSE, a formula as the result the file stores with it
// (never calculated here: a formula without a stored result is refused). An
// encrypted workbook, a file that is no zip package or is cut short, a part
// that is missing, is no well-formed XML or unpacks past the package limits,
// and a cell over sheet_grid::kMaxCellChars are refused with the file, the
// sheet and the cell.
#pragma once

#include "platform/package.h"
#include "platform/sheet_grid.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace xlsx_reader {

class Workbook {
public:
    struct Opened;
    // Opens the workbook and reads its sheet list, shared strings and styles.
    static Opened open(const QString& path, package::Limits limits = {});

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
