// What the export and the import ask of the desktop's spreadsheet program:
// whether there is one, its version, whether it is a 64-bit program, whether
// WPS Office is installed, and opening a file in it. Tests install a fake.
#pragma once

#include <QString>

class SpreadsheetEnvironment {
public:
    virtual ~SpreadsheetEnvironment() = default;
    // Whether a program for workbooks is installed (LibreOffice Calc, or the
    // desktop's application for .xlsx).
    virtual bool program_available() = 0;
    // Its version as it reports it ("7.4"); empty when unknown.
    virtual QString version() = 0;
    virtual bool is_64bit() = 0;
    virtual bool wps_installed() = 0;
    // Whether WPS Office answers in the place of the program: it is installed
    // and a program for workbooks is there.
    bool wps_answers() { return program_available() && wps_installed(); }
    // Opens a workbook in the program; false when no program took it.
    virtual bool open(const QString& path) = 0;
    // Shows a text file in the desktop's text editor; false when none started.
    virtual bool open_text(const QString& path) = 0;
};

namespace spreadsheet_environment {

// The desktop's environment: LibreOffice where installed, else the desktop's
// application for .xlsx files; workbooks open over document_opener, text files
// in the first text editor installed, started with an argument list.
SpreadsheetEnvironment& desktop();

// The environment the commands use: desktop() unless one is installed (not
// owned; nullptr restores desktop()).
SpreadsheetEnvironment& current();
void install(SpreadsheetEnvironment* env);

}  // namespace spreadsheet_environment
