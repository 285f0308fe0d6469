// What the readers of table files (CSV, .xlsx, .xls) hand back, and the
// limits every one of them keeps.
//
// A table is read by position: its first row holds the column names, every
// later row is a record, each as wide as the table. Where a reader refuses a
// file, its error names the file and, as far as it is known, the sheet, the
// row and the column of what it refused.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace sheet_grid {

// The most characters one cell may hold, as the spreadsheet programs allow.
inline constexpr int kMaxCellChars = 32767;
// The most cells (rows, header included, times columns) one table may hold.
inline constexpr qint64 kMaxCells = 5'000'000;
// The widest and the longest sheet a workbook may have.
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxRows = 1048576;

struct Grid {
    QStringList header;             // the first row: the column names
    std::vector<QStringList> rows;  // the records, each as wide as header
    QString error;                  // empty when the table was read

    bool ok() const { return error.isEmpty(); }
    int width() const { return int(header.size()); }
};

// Column letters of a column counted from 0: A, B, ..., Z, AA, ...
QString column_letters(int column);

// Where a cell lies, as an error tells it: "单元格B7" (column from 0, row from 1),
// and "第3行第2列" (line and field, both from 1).
QString cell_place(int column, qint64 row);
QString line_place(qint64 line, int field);

// 文件“file” or 文件“file”，工作表“name”, then "，" + where (when given), then "：" + what.
// Every text a reader gives back is Chinese; a library's own cause follows in
// brackets, as "（…）".
QString error_text(const QString& path, const QString& sheet, const QString& where, const QString& what);

// The limits as a refusal tells them, alike for every reader: a table wider
// than kMaxColumns, longer than kMaxRows, holding more than kMaxCells (a table
// of no columns counts its rows), and a read the memory could not hold.
QString too_wide(qint64 columns);
QString too_long(qint64 rows);
QString too_many_cells();
QString no_memory();

// A cell text longer than kMaxCellChars, told as what failed; empty when it fits.
QString overlong(const QString& cell);

}  // namespace sheet_grid
