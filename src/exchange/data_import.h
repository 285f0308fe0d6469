// 常用工具 → 数据导入: whether the current window takes imported rows, the
// mode and the right, which file kinds may be picked, the one file the user
// picks and a first read of a workbook; then the file and the version go to
// the import window, which the caller opens.
#pragma once

#include "exchange/spreadsheet_environment.h"
#include "shell/shell_state.h"

#include <QString>

#include <functional>

namespace data_import {

// The file filter of the chooser, as file_dialog takes it.
inline const QString kAllFilter = QStringLiteral("excel文件(*.xls,*.xlsx,*.csv)|*.xls;*.xlsx;*.csv");

// The spreadsheet version handed to the import window: our own readers take
// .xls, .xlsx and .csv whatever program is installed, or none.
inline constexpr int kReaderVersion = 16;

// Whether the window (and sub-page) takes imported rows; the refusal notice
// otherwise, or an empty text.
QString window_refusal(const QString& window, const QString& sub_page);

// The road of the import: the version handed over, whether WPS Office
// answers in the place of the spreadsheet program (its .xlsx files are then
// refused), and the chooser's filter. The readers are our own, so every road
// offers .xls, .xlsx and .csv, with no program, a 64-bit one or a WPS Office
// that does not answer alike, and none shows a notice.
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
