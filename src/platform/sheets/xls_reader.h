// .xls workbooks (BIFF8 of Excel 97 and later, BIFF5 of Excel 95), read by
// our own code in a reading program of its own (quenvor_xls_reader, beside
// the program, xls_child_main.cpp), so that a workbook whose reading goes
// wrong ends that program and not this one. The reading program runs with at
// most kMemoryBytes of address space, kSeconds of processor time, a few open
// files and no core file; each answer it owes comes within kSeconds, and what
// it hands back is held to the limits of sheet_grid. A crash, a limit or a
// time-out is told as a refusal.
//
// The sheets come in the order of the workbook. A cell reads as its text:
// strings as they are, whole however many CONTINUE records they go on in (up
// to sheet_grid::kMaxCellChars); numbers as their shortest decimal text; a
// number in a date format (with a time or without) as the day
// sheet_grid::serial_date counts for it in the workbook's 1900 or 1904 system
// (0 is 1899-12-31, a negative serial a day before 1899-12-30; a serial past
// 9999-12-31 reads as its number); a number in a time format as the time of
// day, hh:mm:ss; truth values as TRUE or FALSE, error codes as #DIV/0! and
// its kin. The result of a formula is not read: a formula cell reads as
// empty. A workbook Excel encrypted with its built-in password is decrypted
// (biff_crypto.h). A workbook encrypted with another password, one that is
// no compound file or is damaged, a
// text not held whole or invalid in the workbook's encoding (refused with its
// cell, never read as another text), a sheet over the limits of sheet_grid,
// a cell over sheet_grid::kMaxCellChars and a sheet whose cells hold more
// than sheet_grid::kMaxTableChars characters (counted as they come) are
// refused with the file, and the sheet and cell where known; a read the
// memory cannot hold is refused as sheet_grid::no_memory().
#pragma once

#include "platform/sheets/sheet_grid.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace xls_reader {

// The largest file that is read (the reading program holds its Workbook stream whole).
inline constexpr qint64 kMaxFileBytes = qint64(256) << 20;
// What the reading program may take.
inline constexpr qint64 kMemoryBytes = qint64(1) << 30;
inline constexpr int kSeconds = 30;
// A test setting: QUENVOR_XLS_READER_SECONDS, a whole number of seconds, takes
// the place of kSeconds (processor time and each answer) in the programs
// started while it is set, and in the time-out's text. A test that reads near
// the limit gives itself a wider one, so that how busy the machine is decides
// nothing; one that waits for the time-out, a short one.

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
    // Starts the reading program and takes the names it tells; empty when it
    // serves, otherwise why not.
    QString serve(QStringList& names);
    sheet_grid::Grid take_sheet(int index);
    std::unique_ptr<Child> child_;
    QString path_;
    QStringList names_;
};

struct Workbook::Opened {
    std::unique_ptr<Workbook> workbook;
    QString error;
};

}  // namespace xls_reader
