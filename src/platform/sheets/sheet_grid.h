// What the readers of table files (CSV, .xlsx, .xls) hand back, and the
// limits every one of them keeps.
//
// A table is read by position: its first row holds the column names, every
// later row is a record, each as wide as the table. Where a reader refuses a
// file, its error names the file and, as far as it is known, the sheet, the
// row and the column of what it refused.
#pragma once

#include "platform/sheets/number_format.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace sheet_grid {

// The most characters one cell may hold, as the spreadsheet programs allow.
inline constexpr int kMaxCellChars = 32767;
// The most cells (rows, header included, times columns) one table may hold.
inline constexpr qint64 kMaxCells = 5'000'000;
// The widest and the longest sheet a workbook may have.
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxRows = 1048576;
// The most characters the cells of one table may hold altogether, its header
// included: 1 GiB as the records keep them. A file can repeat one long string
// in every cell (a shared string costs its file once), so the readers count
// the characters as cells are added and refuse the table once it passes this;
// a real table within kMaxCells holds a small part of it. A workbook's table
// of shared strings is held to it as well, since a real one holds no more
// than the cells that show its strings.
inline constexpr qint64 kMaxTableChars = qint64(1) << 29;

// The records of a table, kept compactly: the characters of many rows lie in
// one block, beside where each cell ends, so that a cell costs its characters
// and four bytes instead of a string of its own. Rows are added cell by cell;
// a row reads as wide as width(), a missing cell as empty.
class Records {
public:
    qsizetype size() const { return count_; }
    bool empty() const { return count_ == 0; }
    int width() const { return width_; }
    void set_width(int width) { width_ = width; }

    QStringView at(qsizetype row, int column) const;
    QStringList operator[](qsizetype row) const;
    // Every row as a list; the cells of a column that hold one text share
    // one string (see Texts).
    std::vector<QStringList> lists() const;
    // Every row as a list, as lists() gives them, giving back each block once
    // its rows are out, so that the two forms are never held whole at once;
    // the records are empty after.
    std::vector<QStringList> take_lists();

    void add(QStringView cell);  // a cell of the row being added
    void end_row();
    void append(const QStringList& row);
    // The characters of every cell added so far.
    qint64 chars() const { return chars_; }

    // The heap bytes held.
    std::size_t bytes() const;

    class const_iterator {
    public:
        using value_type = QStringList;
        using difference_type = qsizetype;
        const_iterator(const Records* records, qsizetype row) : records_(records), row_(row) {}
        QStringList operator*() const { return (*records_)[row_]; }
        const_iterator& operator++()
        {
            ++row_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return row_ != other.row_; }
        bool operator==(const const_iterator& other) const { return row_ == other.row_; }

    private:
        const Records* records_;
        qsizetype row_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

private:
    struct Block {
        QString chars;
        std::vector<quint32> cell_ends;  // in chars, per cell
        std::vector<quint32> row_ends;   // in cells, per row
    };
    class Texts;
    const Block* block_of(qsizetype row, qsizetype& index) const;
    QStringList list_of(const Block& b, qsizetype index, Texts* texts) const;

    std::vector<Block> blocks_;
    std::vector<qsizetype> first_rows_;  // of each block
    bool open_ = false;                  // whether the last block takes rows
    qsizetype count_ = 0;
    qint64 chars_ = 0;
    int width_ = 0;
};

struct Grid {
    QStringList header;  // the first row: the column names
    Records rows;        // the records, each as wide as header
    QString error;       // empty when the table was read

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
QString too_much_text();         // past kMaxTableChars
QString too_much_shared_text();  // a workbook's shared strings past kMaxTableChars
QString no_memory();

// A serial day number as yyyy-mm-dd, as the spreadsheet programs count it,
// for a number cell in a date format; both workbook readers convert through it.
// In the 1900 system 1 is 1900-01-01 and 60 the 1900-02-29 that the format
// counts but that never was, so that 0 is 1899-12-31 and 61 is 1900-03-01; a
// serial below 0 counts days before 1899-12-30 (-1 is 1899-12-29), as
// LibreOffice shows it. In the 1904 system 0 is 1904-01-01 and a negative
// serial counts back from there. A time of day (the fraction) is dropped.
// nullopt for a value that is no number or lies before 0001-01-01 or past
// 9999-12-31: such a cell reads as its number.
std::optional<QString> serial_date(double serial, bool base1904);

// A serial number in a time format as hh:mm:ss, to the nearest second: of the
// time of day (the fraction; 45000.375 is 09:00:00, -0.25 is 18:00:00), or,
// elapsed, of the whole time with its days counted as hours (1.0625 is
// 25:30:00, -0.25 is -06:00:00). nullopt for a value that is no number or
// lies outside the days serial_date reads: such a cell reads as its number.
std::optional<QString> serial_time(double serial, bool elapsed);

// What a number cell shows in a number format that shows a day, a time of
// day or an elapsed time (number_format.h), as above; both workbook readers
// read such a cell through it. nullopt where the format shows the number, or
// where the serial reads as no day or time: the cell reads as its number.
std::optional<QString> serial_text(double serial, number_format::Shows shows, bool base1904);

// A number cell as the spreadsheet programs show it: its value rounded to
// 15 significant digits (their precision), then in its shortest form without
// an exponent (0.1 + 0.2 reads 0.3, 1.23456789E+22 reads
// 12345678900000000000000); a value typed into a sheet reads as typed. Both
// workbook readers read such a cell through it.
QString number_text(double v);

// A cell text longer than kMaxCellChars, told as what failed; empty when it fits.
QString overlong(const QString& cell);

}  // namespace sheet_grid
