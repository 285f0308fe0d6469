#include "platform/sheets/sheet.h"

#include "platform/sheets/formula_guard.h"
#include "platform/sheets/sheet_grid.h"

#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <iconv.h>
#include <cerrno>
#include <map>

namespace sheet {

namespace {

constexpr lxw_col_t kLastColumn = 16383;

bool needs_quotes(const std::string& value)
{
    for (char ch : value)
        if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') return true;
    return false;
}

void append_value(std::string& out, const std::string& value)
{
    const bool formula = formula_guard::needs_quote(value);
    if (!needs_quotes(value)) {
        if (formula) out += formula_guard::kQuote;
        out += value;
        return;
    }
    out += '"';
    if (formula) out += formula_guard::kQuote;
    for (char ch : value) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

bool is_hex(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

// Whether value holds "_xHHHH_" at i: the form in which the file format
// escapes a character, which a reader would decode.
bool escape_at(const std::string& value, std::size_t i)
{
    return i + 6 < value.size() && value[i] == '_' && value[i + 1] == 'x' && is_hex(value[i + 2]) &&
           is_hex(value[i + 3]) && is_hex(value[i + 4]) && is_hex(value[i + 5]) && value[i + 6] == '_';
}

// The text as a string cell stores it: the "_" that starts a literal
// "_xHHHH_" is itself escaped ("_x005F_"), so that the text reads back as it
// was written. nullptr when nothing needs escaping (the usual case).
const char* stored_text(const std::string& value, std::string& buffer)
{
    std::size_t i = value.find("_x");
    while (i != std::string::npos && !escape_at(value, i)) i = value.find("_x", i + 1);
    if (i == std::string::npos) return nullptr;
    buffer.assign(value, 0, i);
    for (; i < value.size(); ++i) {
        if (escape_at(value, i)) buffer += "_x005F";
        buffer += value[i];
    }
    return buffer.c_str();
}

// The formats of a workbook, made once each: text for the columns, and for
// the written cells text with a border and with a fill where asked.
class Formats {
public:
    Formats(lxw_workbook* book, bool borders) : book_(book), borders_(borders) {}

    // Text alone: the columns carry it, so that what is typed next to the
    // table is text too; a border here would frame every cell of the sheet.
    lxw_format* column()
    {
        if (!column_) {
            column_ = workbook_add_format(book_);
            format_set_num_format(column_, "@");
        }
        return column_;
    }

    lxw_format* of(std::int32_t fill)
    {
        if (!borders_ && fill == kNoFill) return column();
        auto it = made_.find(fill);
        if (it != made_.end()) return it->second;
        lxw_format* f = workbook_add_format(book_);
        format_set_num_format(f, "@");
        if (borders_) format_set_border(f, LXW_BORDER_THIN);
        if (fill != kNoFill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, lxw_color_t(fill));
        }
        made_.emplace(fill, f);
        return f;
    }

private:
    lxw_workbook* book_;
    bool borders_;
    lxw_format* column_ = nullptr;
    std::map<std::int32_t, lxw_format*> made_;
};

}  // namespace

bool valid_sheet_name(const QString& name)
{
    // As the format has it: 1 to 31 characters, none of []:*?/\, and no
    // apostrophe at either end.
    const qsizetype length = name.toUcs4().size();
    if (length < 1 || length > 31) return false;
    for (const QChar ch : name)
        if (QStringLiteral("[]:*?/\\").contains(ch)) return false;
    return !name.startsWith(QLatin1Char('\'')) && !name.endsWith(QLatin1Char('\''));
}

XlsxResult write_xlsx(const QString& path, const QString& sheet_name, const Table& table, const XlsxOptions& options)
{
    XlsxResult result;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE;  // rows go out in order; memory stays flat for long lists
    opts.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(file.constData(), &opts);
    if (!book) {
        result.error = sheet_grid::error_text(path, QString(), QString(), QStringLiteral("无法创建"));
        return result;
    }
    const QByteArray name = sheet_name.toUtf8();
    lxw_worksheet* ws = nullptr;
    if (valid_sheet_name(sheet_name) && workbook_validate_sheet_name(book, name.constData()) == LXW_NO_ERROR)
        ws = workbook_add_worksheet(book, name.constData());
    if (!ws) {
        result.default_sheet_name = true;
        ws = workbook_add_worksheet(book, nullptr);
    }
    Formats formats(book, options.borders);
    // A column format counts in libxlsxwriter's used range as if every
    // column held a cell, and readers that trust the stored range would walk
    // all 16,384 of them. The range it had before (none yet) is put back, so
    // that the stored one is that of the written cells alone.
    const lxw_col_t first_used = ws->dim_colmin;
    const lxw_col_t last_used = ws->dim_colmax;
    worksheet_set_column(ws, 0, kLastColumn, LXW_DEF_COL_WIDTH, formats.column());
    ws->dim_colmin = first_used;
    ws->dim_colmax = last_used;
    lxw_format* text = formats.of(kNoFill);

    const bool filled = options.fills.size() == table.cells.size();
    lxw_error first_failure = LXW_NO_ERROR;
    int failed_cells = 0;
    std::string escaped;
    const int rows = table.rows();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < table.columns; ++c) {
            const std::size_t i = std::size_t(r) * std::size_t(table.columns) + std::size_t(c);
            lxw_format* f = filled && options.fills[i] != kNoFill ? formats.of(options.fills[i]) : text;
            const char* stored = stored_text(table.cells[i], escaped);
            const lxw_error e =
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), stored ? stored : table.cells[i].c_str(), f);
            if (e != LXW_NO_ERROR) {
                if (first_failure == LXW_NO_ERROR) first_failure = e;
                ++failed_cells;
            }
        }
    }
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        result.error = sheet_grid::error_text(
            path, QString(), QString(), QStringLiteral("无法写入（%1）").arg(QString::fromUtf8(lxw_strerror(closed))));
        return result;
    }
    result.saved = true;
    if (failed_cells > 0)
        result.error = sheet_grid::error_text(path, QString(), QString(),
                                              QStringLiteral("%1个单元格没有写入（%2）")
                                                  .arg(failed_cells)
                                                  .arg(QString::fromUtf8(lxw_strerror(first_failure))));
    return result;
}

QByteArray to_gb18030(std::string_view utf8)
{
    QByteArray out;
    if (utf8.empty()) return out;
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == iconv_t(-1)) return QByteArray(utf8.data(), qsizetype(utf8.size()));
    out.resize(qsizetype(utf8.size() * 2 + 16));
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* dst = out.data();
    std::size_t out_left = std::size_t(out.size());
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &dst, &out_left) != std::size_t(-1)) break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            out_left = std::size_t(out.size() - used);
        } else {
            // Not UTF-8 at this byte (EILSEQ, EINVAL): one "?" for it, and on.
            if (out_left == 0) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() + 16);
                dst = out.data() + used;
                out_left = std::size_t(out.size() - used);
            }
            *dst++ = '?';
            --out_left;
            ++in;
            --in_left;
        }
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

QByteArray encode_csv(const Table& table)
{
    std::string text;
    std::size_t size = 0;
    for (const std::string& cell : table.cells) size += cell.size() + 1;
    text.reserve(size + std::size_t(table.rows()) * 2 + 2);
    const int rows = table.rows();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < table.columns; ++c) {
            if (c > 0) text += ',';
            append_value(text, table.at(r, c));
        }
        text += "\r\n";
    }
    text += "\r\n";
    return to_gb18030(text);
}

QString write_file(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    const auto failed = [&](const QString& why) {
        return sheet_grid::error_text(path, QString(), QString(), QStringLiteral("无法写入（%1）").arg(why));
    };
    if (!f.open(QIODevice::WriteOnly)) return failed(f.errorString());
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        return failed(why);
    }
    if (!f.commit()) return failed(f.errorString());
    return QString();
}

}  // namespace sheet
