#include "platform/xls_reader.h"

#include "platform/db.h"

#include <QFile>

#include <freexl.h>

#include <map>

namespace xls_reader {

namespace {

QString cause(int rc)
{
    switch (rc) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("cannot be read");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("no memory to read the workbook");
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
            return QStringLiteral("the file is no .xls workbook (no compound file)");
        case FREEXL_CFBF_READ_ERROR:
        case FREEXL_CFBF_SEEK_ERROR:
            return QStringLiteral("the workbook is cut short");
        case FREEXL_INVALID_CHARACTER:
            return QStringLiteral("a text holds bytes that are invalid in the workbook's code page");
        case FREEXL_UNSUPPORTED_CHARSET:
            return QStringLiteral("the workbook's code page is not supported");
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return QStringLiteral("the file holds no workbook stream");
        default:
            return QStringLiteral("the workbook is damaged (FreeXL error %1)").arg(rc);
    }
}

}  // namespace

Workbook::~Workbook()
{
    if (handle_) freexl_close(handle_);
}

Workbook::Opened Workbook::open(const QString& path)
{
    auto fail = [&](const QString& what) {
        return Opened{nullptr, sheet_grid::error_text(path, QString(), QString(), what)};
    };
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot be read (%1)").arg(f.errorString()));
        if (f.size() > kMaxFileBytes)
            return fail(QStringLiteral("the file is larger than %1 MB").arg(kMaxFileBytes >> 20));
        if (f.read(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            return fail(QStringLiteral("the file is no .xls workbook (no compound file)"));
    }
    std::unique_ptr<Workbook> wb(new Workbook);
    wb->path_ = path;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &wb->handle_);
    if (rc != FREEXL_OK) return fail(cause(rc));
    unsigned int info = 0;
    if (freexl_get_info(wb->handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("the workbook is encrypted (protected by a password)"));
    unsigned int sheets = 0;
    if (const int r = freexl_get_info(wb->handle_, FREEXL_BIFF_SHEET_COUNT, &sheets); r != FREEXL_OK)
        return fail(cause(r));
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (const int r = freexl_get_worksheet_name(wb->handle_, i, &name); r != FREEXL_OK) return fail(cause(r));
        wb->names_ << QString::fromUtf8(name ? name : "");
    }
    return {std::move(wb), QString()};
}

sheet_grid::Grid Workbook::read_sheet(int index)
{
    sheet_grid::Grid grid;
    auto fail = [&](const QString& sheet, const QString& where, const QString& what) {
        grid = sheet_grid::Grid();
        grid.error = sheet_grid::error_text(path_, sheet, where, what);
        return grid;
    };
    if (index < 0 || index >= names_.size())
        return fail(QString(), QString(), QStringLiteral("the workbook has no sheet %1").arg(index + 1));
    const QString sheet = names_[index];
    if (const int r = freexl_select_active_worksheet(handle_, unsigned(index)); r != FREEXL_OK)
        return fail(sheet, QString(), cause(r));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int r = freexl_worksheet_dimensions(handle_, &rows, &columns); r != FREEXL_OK)
        return fail(sheet, QString(), cause(r));
    if (qint64(rows) * columns > sheet_grid::kMaxCells)
        return fail(sheet, QString(), QStringLiteral("the sheet holds more than %1 cells").arg(sheet_grid::kMaxCells));

    bool header_done = false;
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(columns);
        bool any = false, first = false;
        for (unsigned short c = 0; c < columns; ++c) {
            const QString where = QStringLiteral("cell %1%2").arg(sheet_grid::column_letters(c)).arg(r + 1);
            FreeXL_CellValue v;
            if (const int rc = freexl_get_cell_value(handle_, r, c, &v); rc != FREEXL_OK)
                return fail(sheet, where, cause(rc));
            QString text;
            bool present = true;
            switch (v.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = db::shortest_decimal(v.value.double_value);
                    break;
                case FREEXL_CELL_DATETIME:
                    // The day alone, as the days of an .xlsx workbook read.
                    text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "").left(10);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                    break;
                default:
                    present = false;
            }
            const QString why = sheet_grid::overlong(text);
            if (!why.isEmpty()) return fail(sheet, where, why);
            any = any || present;
            if (c == 0) first = present;
            cells.append(std::move(text));
        }
        // The used range starts at the first row that holds a cell; a record
        // without a first value is no record.
        if (!header_done) {
            if (!any) continue;
            grid.header = std::move(cells);
            header_done = true;
        } else if (first) {
            grid.rows.push_back(std::move(cells));
        }
    }
    return grid;
}

}  // namespace xls_reader
