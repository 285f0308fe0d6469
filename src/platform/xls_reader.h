// .xls workbooks (BIFF, the older binary format), read through FreeXL.
//
// The sheets come in the order of the workbook. A cell reads as its text:
// strings as they are, numbers as their shortest decimal text, dates (with a
// time or without) as yyyy-mm-dd, times as hh:mm:ss. FreeXL keeps no
// result of a formula, so a formula cell reads as empty. A workbook that is
// encrypted, is no compound file or is damaged, a string invalid in the
// workbook's code page, and a cell over sheet_grid::kMaxCellChars are refused
// with the file, and the sheet and cell where known.
#pragma once

#include "platform/sheet_grid.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace xls_reader {

// The largest file that is read (FreeXL holds the whole workbook).
inline constexpr qint64 kMaxFileBytes = qint64(256) << 20;

class Workbook {
public:
    struct Opened;
    static Opened open(const QString& path);

    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const QStringList& sheet_names() const { return names_; }
    // The sheet at index (from 0, workbook order).
    sheet_grid::Grid read_sheet(int index);

private:
    Workbook() = default;
    const void* handle_ = nullptr;
    QString path_;
    QStringList names_;
};

struct Workbook::Opened {
    std::unique_ptr<Workbook> workbook;
    QString error;
};

}  // namespace xls_reader
