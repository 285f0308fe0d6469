// 常用工具 → 数据导入: whether the current window takes imported rows, the
// mode and the right, which file kinds the desktop's spreadsheet program
// allows, the one file the user picks and a first read of a workbook; then
// the file and the version go to the import window, which the caller opens.
#pragma once

#include "exchange/spreadsheet_environment.h"
#include "shell/shell_state.h"

#include <QString>

#include <functional>

namespace data_import {

// The file filters of the chooser, as file_dialog takes them.
inline const QString kCsvFilter = QStringLiteral("excel文件(*.csv)|*.csv");
inline const QString kAllFilter = QStringLiteral("excel文件(*.xls,*.xlsx,*.csv)|*.xls;*.xlsx;*.csv");

// The spreadsheet version handed to the import window while a program answers:
// our own readers take .xls, .xlsx and .csv whatever the program's release.
inline constexpr int kReaderVersion = 16;

// Whether the window (and sub-page) takes imported rows; the refusal notice
// otherwise, or an empty text.
QString window_refusal(const QString& window, const QString& sub_page);

// What the desktop's spreadsheet program allows: the version handed over
// ("0" without a usable program), whether WPS Office answers in its place
// (its .xlsx files are refused), and the chooser's filter. Shows the notices
// of the CSV-only roads.
struct Road {
    int version = 0;
    bool wps = false;
    QString filter;
};
Road spreadsheet_road(SpreadsheetEnvironment& env);

// Runs the command on the shell's panels. open_window shows the import window
// once shell.import_file and shell.spreadsheet_version are set; it runs only
// when every gate passed. True when it ran.
bool data_import(ShellState& shell, SpreadsheetEnvironment& env, const std::function<void(ShellState&)>& open_window);

}  // namespace data_import
