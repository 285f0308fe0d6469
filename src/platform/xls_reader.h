// .xls workbooks (BIFF, the older binary format), read through FreeXL in a
// reading program of our own (quenvor_xls_reader, beside the program), so
// that a workbook FreeXL cannot read safely ends that program and not this
// one. The reading program runs with at most kMemoryBytes of address space,
// kSeconds of processor time, a few open files and no core file; each answer
// it owes comes within kSeconds, and what it hands back is held to the limits
// of sheet_grid. A crash, a limit or a time-out is told as a refusal.
//
// The sheets come in the order of the workbook. A cell reads as its text:
// strings as they are, numbers as their shortest decimal text, dates (with a
// time or without) as yyyy-mm-dd, times as hh:mm:ss. FreeXL keeps no
// result of a formula, so a formula cell reads as empty. A workbook that is
// encrypted, is no compound file or is damaged, a string invalid in the
// workbook's code page, a sheet over the limits of sheet_grid and a cell over
// sheet_grid::kMaxCellChars are refused with the file, and the sheet and cell
// where known.
#pragma once

#include "platform/sheet_grid.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace xls_reader {

// The largest file that is read (FreeXL holds the whole workbook).
inline constexpr qint64 kMaxFileBytes = qint64(256) << 20;
// What the reading program may take.
inline constexpr qint64 kMemoryBytes = qint64(1) << 30;
inline constexpr int kSeconds = 30;

// The reading program: QUENVOR_XLS_READER when set (the tests run the one of
// the build), otherwise quenvor_xls_reader beside the running executable.
QString reader_program();

class Workbook {
public:
    struct Opened;
    // Starts the reading program on the file; it stays until the workbook goes.
    static Opened open(const QString& path);

    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const QStringList& sheet_names() const { return names_; }
    // The sheet at index (from 0, workbook order).
    sheet_grid::Grid read_sheet(int index);

private:
    struct Child;
    Workbook();
    std::unique_ptr<Child> child_;
    QString path_;
    QStringList names_;
};

struct Workbook::Opened {
    std::unique_ptr<Workbook> workbook;
    QString error;
};

}  // namespace xls_reader
