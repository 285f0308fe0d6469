// Workbooks and CSV files written from a table of texts. The layer knows the
// formats only: what a table means, and where it goes, is the caller's.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

// A table of texts in UTF-8, row by row; row 0 is written first.
struct Table {
    int columns = 0;
    std::vector<std::string> cells;  // rows() × columns, row-major

    int rows() const { return columns > 0 ? int(cells.size() / std::size_t(columns)) : 0; }
    const std::string& at(int row, int column) const
    {
        return cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
    }
    std::string& at(int row, int column)
    {
        return cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
    }
};

// No fill in a table of fills.
inline constexpr std::int32_t kNoFill = -1;

struct XlsxOptions {
    // One fill per cell as 0xRRGGBB, kNoFill for none; empty: no cell is filled.
    std::vector<std::int32_t> fills;
    // A thin continuous border around every written cell.
    bool borders = false;
};

struct XlsxResult {
    bool saved = false;
    bool default_sheet_name = false;  // the requested name was refused and the default one used
    QString error;                    // why it was not saved, or which cells could not be written
};

// Whether the workbook format takes this as a worksheet name.
bool valid_sheet_name(const QString& name);

// Writes the table into a new workbook of one worksheet at path (replacing a
// file there): every value a string cell in the text number format "@", so
// that nothing is read as a number, a date or a formula, and every column of
// the sheet in that format, while the sheet's stored used range is that of
// the written cells. A name the format refuses gives the default worksheet
// name.
XlsxResult write_xlsx(const QString& path, const QString& sheet_name, const Table& table,
                      const XlsxOptions& options = {});

// The table as CSV bytes in GB18030 (GBK's bytes for every GBK character, no
// byte-order mark): values separated by ",", each row ended by CR LF, and one
// more CR LF at the end. A value that a spreadsheet program would run as a
// formula is written after a "'" (formula_guard). A value holding ",", a
// double quote, CR or LF is enclosed in double quotes with its quotes
// doubled; every other value is written as it is.
QByteArray encode_csv(const Table& table);

// Text in UTF-8 as GB18030 bytes.
QByteArray to_gb18030(std::string_view utf8);

// Writes the bytes to path, replacing a file there. An empty text when
// written, else what failed, with the system's description of it.
QString write_file(const QString& path, const QByteArray& bytes);

}  // namespace sheet
