// The writers that put a table of texts in front of the user: a workbook
// saved in export/ and opened in the spreadsheet program, or, without one, a
// CSV file there shown in the text editor.
#pragma once

#include "exchange/spreadsheet_environment.h"
#include "platform/sheets/sheet.h"

#include <QString>

#include <vector>

namespace mod_tool {

// The file of a sheet in export/: the sheet name with "/ \ : * ? " < > |",
// control characters and a leading dot replaced by "_", and the extension
// ("xlsx", "csv"). When an office program holds that file open, a dated name
// beside it ("<name>_yyyyMMdd_hhmmss"). Empty when the name does not resolve
// inside the folder.
QString export_file(const QString& sheet_name, const QString& extension);

// Saves the table (row 0 the captions) as export/<sheet>.xlsx and opens it:
// every value text. A table of captions only shows "没有要导出的数据".
// Without a spreadsheet program: the WPS notice, or the CSV road.
void array_to_excel(SpreadsheetEnvironment& env, const QString& sheet_name, const sheet::Table& table);

// The same with one colour number per cell (red + 256 × green + 65536 × blue,
// 0 for no fill) and a border around every cell.
void array_to_excel_colour(SpreadsheetEnvironment& env, const QString& sheet_name, const sheet::Table& table,
                           const std::vector<int>& colours);

// Writes the table as CSV to path, replacing a file there. A failure shows
// the system's description of it; false then.
bool array_to_csv(const sheet::Table& table, const QString& path);

// Whether the spreadsheet program is a 64-bit one.
bool office_is_64bit(SpreadsheetEnvironment& env);

}  // namespace mod_tool
