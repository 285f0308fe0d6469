// The reading of the import window 导入数据: a CSV file into the import list,
// or the sheet list of a workbook and one of its sheets, by position into the
// list's columns; inspection records of the open drawing coloured by their
// tolerance classes. No widget: the window shows what these return.
#pragma once

#include "records/size_input.h"
#include "shell/save_context.h"
#include "shell/shell_state.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace workbook_crypto {
class Keys;
}

namespace excel_input {

inline const QString kErrorTitle = QStringLiteral("导入错误提示");
inline const QString kHintTitle = QStringLiteral("提示");
// The design caption of the hint line under the list.
inline const QString kHint = QStringLiteral("在导入数据之前，Excel中的字段名必须与数据库字段名一致，实现一一对应");
// 日期 of every record imported into a drawing that keeps no dates.
inline const QString kNoDateDay = QStringLiteral("1900-01-01");

// What reads a workbook, as the spreadsheet version and the extension choose
// it: the reader of the older binary workbooks, the one of .xlsx packages, or
// none (the version has no reader for that kind of file).
enum class Reader { None, Xls, Xlsx };
Reader reader_for(int version, const QString& extension);

// A file is read as CSV when its path ends in "csv" exactly (lower case).
bool is_csv(const QString& path);

// What the window reads besides the file: its columns, the main window's
// entry captions (record colours) and whether WPS Office answers in the
// place of the spreadsheet program.
struct Setting {
    QString path;
    int version = 0;  // the spreadsheet version handed over (text that is no number: 0)
    int column_count = 0;
    QStringList captions;  // entry captions of the main window, "(n)" + field name
    bool wps = false;
    size_input::ValueListReader value_lists;  // empty: the stored value lists
    // The key of an encrypted workbook, derived once for the sheet list and
    // every sheet the window loads; none: each reading derives its own.
    std::shared_ptr<workbook_crypto::Keys> keys;
};

// The spreadsheet version as the window takes it from the hand-over text.
int version_of(const QString& text);

// What one reading leaves in the window.
struct Reading {
    std::vector<saving::ListRow> rows;  // the list; fore colour 0 is the list's own
    QStringList sheets;                 // a workbook's sheets, without "$" and "'"
    bool csv = false;
    bool hide_sheet_box = false;  // a CSV file that gave more than one row
    bool start_enabled = false;   // 开始: only a complete reading with rows enables it
};

// import_file_open: a CSV file is read into the list; a workbook gives its
// sheet list (the window then loads the first sheet). A reading that fails
// is told (under "导入错误提示", or the environment's notice where no reader
// can take the file) and leaves the list empty.
Reading import_file_open(const ShellState& shell, const Setting& setting);

// sheet_data_load: the sheet at index (of the sheet list) into the list. An
// empty sheet, one wider than the list and one that cannot be read are told
// under "提示" and leave the list empty.
Reading sheet_data_load(const ShellState& shell, const Setting& setting, int sheet_index);

// The rows of a table (header dropped) as list rows; inspection records of
// the record page get their 序号 and 日期 on a drawing without dates and every
// item cell its class colour.
std::vector<saving::ListRow> listed_rows(const ShellState& shell, const Setting& setting,
                                         std::vector<QStringList> records);

}  // namespace excel_input
