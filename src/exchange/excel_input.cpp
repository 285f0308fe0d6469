/*
 * Turns an import file into rows for the import list, or into a list of sheets to choose from.
 * import_file_open reads a CSV file completely but takes only the sheet names of a workbook;
 * sheet_data_load then opens the workbook again and reads one sheet. Both send their table through
 * table_usable and then listed_rows, which pads, numbers and colours the rows. Failures are mostly
 * told in a message here, and the Reading returned then has no rows and leaves start_enabled
 * false. No workbook stays open between calls; the key holder in Setting is what they share.
 */
#include "exchange/excel_input.h"

#include "data/file_helpers.h"
#include "data/lookups.h"
#include "data/value_lists.h"
#include "inspection/classify.h"
#include "inspection/colour_memo.h"
#include "platform/desktop/dialogs.h"
#include "platform/sheets/csv_reader.h"
#include "platform/sheets/xls_reader.h"
#include "platform/sheets/xlsx_reader.h"

#include <QFileInfo>

#include <memory>

namespace excel_input {

namespace {

const QString kXls = QStringLiteral("xls");
const QString kXlsx = QStringLiteral("xlsx");

QString extension_of(const QString& path)
{
    return fun_ml::file_name_part(path).toLower();
}

// A workbook of either kind, opened for one reading.
struct Book {
    // At most one of the two pointers is set, by the reader that was chosen. With neither set,
    // error holds the cause, or is empty when no reader was tried.
    std::unique_ptr<xls_reader::Workbook> xls;
    std::unique_ptr<xlsx_reader::Workbook> xlsx;
    QString error;

    bool open() const { return xls || xlsx; }
    QStringList sheets() const { return xls ? xls->sheet_names() : xlsx ? xlsx->sheet_names() : QStringList(); }
    // Call this only when open() is true: without a workbook the second branch would go through a
    // null pointer.
    sheet_grid::Grid read(int index) { return xls ? xls->read_sheet(index) : xlsx->read_sheet(index); }
};

// keys matters for .xlsx alone. Reader::None gives a closed book with an empty error, which
// import_file_open takes as nothing more to tell.
Book open_book(Reader reader, const QString& path, workbook_crypto::Keys* keys)
{
    Book b;
    if (reader == Reader::Xls) {
        auto o = xls_reader::Workbook::open(path);
        b.xls = std::move(o.workbook);
        b.error = o.error;
    } else if (reader == Reader::Xlsx) {
        auto o = xlsx_reader::Workbook::open(path, xlsx_reader::kLimits, keys);
        b.xlsx = std::move(o.workbook);
        b.error = o.error;
    }
    return b;
}

QString file_name(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The file, or the sheet of a workbook, a notice speaks of.
QString place_of(const QString& path, const QString& sheet)
{
    // A null sheet name stands for a CSV file. The test is for null and not for empty, so a sheet
    // whose name is empty but not null is still spoken of as a sheet.
    if (sheet.isNull()) return file_name(path);
    return file_name(path) + QStringLiteral("的表【") + sheet + QStringLiteral("】");
}

// The table's width against the list's: a wider table is refused before a row is listed.
QString too_wide(const QString& path, const QString& sheet, int width, int columns)
{
    // The arg calls bind to the literal and not to the joined text, so a %1 inside a file or sheet
    // name stays untouched. Width 12 against 10 columns gives 有12列，导入列表只有10列.
    return place_of(path, sheet) + QStringLiteral("有%1列，导入列表只有%2列").arg(width).arg(columns);
}

QString no_rows(const QString& path, const QString& sheet)
{
    return place_of(path, sheet) + QStringLiteral("没有可导入的数据行");
}

QString with_hint(const QString& cause, const QString& hint)
{
    return cause + QLatin1Char('(') + hint + QLatin1Char(')');
}

const QString kEmptyHint = QStringLiteral("可能你打开的是空表");
const QString kWidthHint = QStringLiteral("可能你打开的表列数不对");

// A table is listed only when it was read, is no wider than the list and
// holds a row; otherwise the cause is told under title.
bool table_usable(const sheet_grid::Grid& grid, const QString& path, const QString& sheet, int columns,
                  const QString& title)
{
    // The read error comes first, because the width and rows of a table that failed to read say
    // nothing about the file.
    if (!grid.ok()) {
        dialogs::message(grid.error, title, dialogs::None);
        return false;
    }
    // A table of equal or smaller width passes; listed_rows fills up the missing cells.
    if (grid.width() > columns) {
        dialogs::message(with_hint(too_wide(path, sheet, grid.width(), columns), kWidthHint), title, dialogs::None);
        return false;
    }
    if (grid.rows.empty()) {
        dialogs::message(with_hint(no_rows(path, sheet), kEmptyHint), title, dialogs::None);
        return false;
    }
    return true;
}

// No reader takes the workbook: the notice of the spreadsheet environment; with
// WPS Office an .xls is read by the reader of the older workbooks all the same.
Book environment_fallback(const Setting& s)
{
    // The returned book is open only when WPS answers and the .xls could be read. In the other
    // cases it is closed, and a message has been shown here where one applies.
    const QString ext = extension_of(s.path);
    if (s.wps) {
        if (ext == kXlsx)
            dialogs::message(QStringLiteral("64位office只能导入扩展名为.xls，.csv数据"), kErrorTitle, dialogs::None);
        else if (ext == kXls)
            return open_book(Reader::Xls, s.path, nullptr);
        return {};
    }
    dialogs::message(QStringLiteral("64位office只能导入扩展名为.csv中数据"), kErrorTitle, dialogs::None);
    return {};
}

bool is_record_page(const ShellState& shell)
{
    return shell.window_name == size_input::kWindow && shell.sub_page == size_input::kRecordsPage;
}

}  // namespace

// Version 16 takes both kinds, 11 takes .xls but not .xlsx, and 17 takes neither. Version 0, which
// version_of gives for unusable numbers, still reads .xls.
Reader reader_for(int version, const QString& extension)
{
    const QString ext = extension.toLower();
    if (version > 16) return Reader::None;
    if (ext == kXls) return Reader::Xls;
    if (ext == kXlsx && version >= 12) return Reader::Xlsx;
    return Reader::None;
}

bool is_csv(const QString& path)
{
    return path.endsWith(QStringLiteral("csv"), Qt::CaseSensitive);
}

int version_of(const QString& text)
{
    const double v = entry::leading_number(text);
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. 40000 becomes 0, and a fraction is cut off, so 12.9 becomes 12.
    return v > 32767 || v < -32768 ? 0 : int(v);
}

// Cells go to the list by position, so every row must have at least column_count texts before the
// steps below index into it. The records are taken by value and their texts moved out, which
// spares a copy of a large table.
std::vector<saving::ListRow> listed_rows(const ShellState& shell, const Setting& setting,
                                         std::vector<QStringList> records)
{
    const int columns = setting.column_count;
    std::vector<saving::ListRow> rows;
    rows.reserve(records.size());
    for (QStringList& texts : records) {
        while (texts.size() < columns) texts << QString();
        saving::ListRow row;
        row.texts = std::move(texts);
        // Sized from row.texts because texts has just been moved from. Taking the larger of the
        // two counts gives each text a colour slot, even in a row longer than the list.
        row.colours.assign(std::size_t(std::max(columns, int(row.texts.size()))), 0);
        rows.push_back(std::move(row));
    }
    if (!is_record_page(shell)) return rows;

    // The first two cells are written below, so a list of fewer than two columns is left alone.
    // The padding above guarantees that both cells exist.
    if (shell.no_date_flag && columns >= 2) {
        // A cell that already holds its value keeps its text.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The number is the position in the file counted from 1, and it replaces whatever the
            // file held in the first column.
            QString number = QString::number(i + 1);
            if (rows[i].texts[0] != number) rows[i].texts[0] = std::move(number);
            if (rows[i].texts[1] != kNoDateDay) rows[i].texts[1] = kNoDateDay;
        }
    }
    // A reader supplied by the caller wins; otherwise names are looked up in the stored value
    // lists.
    const size_input::ValueListReader lists =
        setting.value_lists
            ? setting.value_lists
            : size_input::ValueListReader([](const QString& name) { return value_lists::series_name_list(name); });
    const QString drawing = fun_ml::status_panel_value(shell.drawing_panel());
    // Each entry pairs a column index with the rule for its cells. Columns without an entry keep
    // colour 0, the list's own.
    const auto rules = size_input::item_rules(drawing, shell.column_counts, setting.captions, lists, columns);
    // Row by row, so that a long file's rows are each gone through once; a
    // cell that holds no value by its rule (told once per cell) is classified
    // every time.
    std::vector<entry::ColourMemo> memos(rules.size());
    for (saving::ListRow& row : rows) {
        for (std::size_t k = 0; k < rules.size(); ++k) {
            const auto& [col, rule] = rules[k];
            const QString& text = row.texts.at(col);
            // The lambda does the classification when the memo asks for it. A text that yields no
            // class gives nullopt, and the final 0 is the colour offered for that case.
            row.colours[std::size_t(col)] = memos[k].colour(
                entry::ColourMemo::bytes_of(text),
                [&]() -> std::optional<int> {
                    const std::optional<entry::Classified> c = entry::classify_value(text, rule);
                    if (c) return c->colour;
                    return std::nullopt;
                },
                0);
        }
    }
    return rows;
}

// For a workbook the returned rows stay empty and start_enabled stays false, since only a loaded
// sheet can be imported. The csv flag is set before the read, so the caller can tell a failed CSV
// file from a workbook without sheets.
Reading import_file_open(const ShellState& shell, const Setting& setting)
{
    Reading out;
    const QString& path = setting.path;
    if (is_csv(path)) {
        out.csv = true;
        sheet_grid::Grid grid = csv_reader::read(path);
        if (!table_usable(grid, path, QString(), setting.column_count, kErrorTitle)) return out;
        out.rows = listed_rows(shell, setting, grid.rows.take_lists());
        // A single row leaves the sheet box visible; two or more hide it.
        out.hide_sheet_box = out.rows.size() > 1;
        out.start_enabled = true;
        return out;
    }

    Book book;
    const Reader reader = reader_for(setting.version, extension_of(path));
    if (reader == Reader::None)
        book = environment_fallback(setting);
    else
        book = open_book(reader, path, setting.keys.get());
    if (!book.open()) {
        // An empty error means that environment_fallback has dealt with the notice, so no blank
        // message follows.
        if (!book.error.isEmpty()) dialogs::message(book.error, kErrorTitle, dialogs::None);
        return out;
    }
    // Only the shown name is cleaned, so 'Sheet 1$' becomes Sheet 1. Order and count stay the
    // same, which matters because sheet_data_load finds the sheet by its index.
    for (QString name : book.sheets()) out.sheets << name.remove(QLatin1Char('\'')).remove(QLatin1Char('$'));
    return out;
}

Reading sheet_data_load(const ShellState& shell, const Setting& setting, int sheet_index)
{
    Reading out;
    const QString& path = setting.path;
    // The file may have been moved or deleted since the window listed its sheets, so it is checked
    // again at each load.
    if (!QFileInfo(path).isFile()) {
        dialogs::message(QStringLiteral("文件不存在，请建立并添加名称"), QString(), dialogs::None);
        return out;
    }
    const QString ext = extension_of(path);
    Reader reader = reader_for(setting.version, ext);
    // With WPS the extension alone decides and the version is ignored: .xlsx returns an empty
    // reading without a notice, and .xls always gets its own reader.
    if (setting.wps) {
        if (ext == kXlsx) return out;
        reader = ext == kXls ? Reader::Xls : Reader::None;
    }
    if (reader == Reader::None) {
        dialogs::message(file_name(path) + QStringLiteral("没有可读取它的程序"), kHintTitle, dialogs::None);
        return out;
    }
    // The workbook is opened anew for each sheet. Passing the shared key holder spares an
    // encrypted file a new key derivation.
    Book book = open_book(reader, path, setting.keys.get());
    if (!book.open()) {
        dialogs::message(book.error, kHintTitle, dialogs::None);
        return out;
    }
    const QStringList sheets = book.sheets();
    // An index outside the sheet list, for instance after the file was replaced by one with fewer
    // sheets, gives an empty reading without a message.
    if (sheet_index < 0 || sheet_index >= sheets.size()) return out;
    const QString sheet = sheets.at(sheet_index);
    sheet_grid::Grid grid = book.read(sheet_index);
    if (!table_usable(grid, path, sheet, setting.column_count, kHintTitle)) return out;
    out.rows = listed_rows(shell, setting, grid.rows.take_lists());
    // This is advice and stops nothing: the rows are already listed and the start button is
    // enabled after it.
    if (shell.window_name == QStringLiteral("报告设置") && shell.sub_page == QStringLiteral("模板设置"))
        dialogs::message(QStringLiteral("建议只导入本窗口导出的数据"), QString(), dialogs::None);
    out.start_enabled = true;
    return out;
}

}  // namespace excel_input
