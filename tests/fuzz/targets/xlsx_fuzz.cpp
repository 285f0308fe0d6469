// Feeds each input to the .xlsx reader as a workbook file: open it, list its
// sheets and read every one. A sheet it hands back must keep the limits and
// be as wide as its header throughout; a refusal must say something.
//
// An input that starts as a zip does ("PK"), or as a compound file (an
// encrypted workbook), is the file itself; any other is
// the XML of the first sheet, put into a workbook the program's own writer
// made (its workbook, styles and shared strings), so that the XML is mutated
// where a checksum would refuse the changes.
#include "platform/sheets/sheet.h"
#include "platform/sheets/xlsx_reader.h"
#include "scratch_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kSheetPart[] = "xl/worksheets/sheet1.xml";
// Sheets read per input: enough for every kind of content.
constexpr int kSheets = 8;

QString folder;
std::vector<std::pair<std::string, QByteArray>> template_parts;  // every part but the first sheet

[[noreturn]] void finding(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

// The parts of the workbook at path, the first sheet left out.
bool read_template(const QString& path)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!za) return false;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) return zip_discard(za), false;
        if (std::string(st.name) == kSheetPart) continue;
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f) return zip_discard(za), false;
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) return zip_discard(za), false;
        template_parts.emplace_back(st.name, bytes);
    }
    zip_discard(za);
    return true;
}

// Writes the template's parts with data as the first sheet to path.
bool write_workbook(const QString& path, const uint8_t* data, size_t size)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return false;
    const auto add = [&](const char* name, const void* bytes, size_t n) {
        zip_source_t* src = zip_source_buffer(za, bytes, n, 0);
        if (src && zip_file_add(za, name, src, 0) >= 0) return true;
        if (src) zip_source_free(src);
        return false;
    };
    bool ok = add(kSheetPart, data, size);
    for (const auto& [name, bytes] : template_parts)
        ok = ok && add(name.c_str(), bytes.constData(), size_t(bytes.size()));
    if (!ok) return zip_discard(za), false;
    return zip_close(za) == 0 || (zip_discard(za), false);
}

void check(const sheet_grid::Grid& g)
{
    if (!g.ok()) return;
    const qsizetype width = g.header.size();
    if (width > sheet_grid::kMaxColumns) finding("wider than the limit");
    if (qint64(g.rows.size()) + 1 > sheet_grid::kMaxRows) finding("longer than the limit");
    if (qint64(g.rows.size() + 1) * qMax<qint64>(width, 1) > sheet_grid::kMaxCells)
        finding("more cells than the limit");
    for (const QString& cell : g.header)
        if (!sheet_grid::overlong(cell).isEmpty()) finding("a header cell over the limit");
    for (const QStringList& row : g.rows) {
        if (row.size() != width) finding("a record not as wide as the header");
        for (const QString& cell : row)
            if (!sheet_grid::overlong(cell).isEmpty()) finding("a cell over the limit");
    }
}

}  // namespace

// The files of each run go into XLSX_FUZZ_DIR, else a folder of its own in
// /dev/shm (or the temporary folder). The template is a small table the
// program's writer makes, with a fill, borders and texts of several kinds.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = fuzz::scratch_folder("XLSX_FUZZ_DIR", "xlsx_fuzz");
    sheet::Table table;
    table.columns = 3;
    table.cells = {"序号", "名称", "日期", "1", "甲,乙", "2026-03-05", "2", "_x0041_ \"q\"", "=1+1"};
    sheet::XlsxOptions options;
    options.fills = {sheet::kNoFill, sheet::kNoFill, sheet::kNoFill, 0xFF0000,      sheet::kNoFill,
                     sheet::kNoFill, sheet::kNoFill, 0x00FF00,       sheet::kNoFill};
    options.borders = true;
    const QString path = QDir(folder).filePath(QStringLiteral("template.xlsx"));
    if (!sheet::write_xlsx(path, QStringLiteral("表"), table, options).saved || !read_template(path)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString in = QDir(folder).filePath(QStringLiteral("in.xlsx"));
    const bool zip = size >= 2 && data[0] == 'P' && data[1] == 'K';
    const bool compound = size >= 8 && std::memcmp(data, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
    if (zip || compound) {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) std::abort();
    } else if (!write_workbook(in, data, size)) {
        std::abort();
    }
    xlsx_reader::Workbook::Opened opened = xlsx_reader::Workbook::open(in);
    if (!opened.workbook) {
        if (opened.error.isEmpty()) finding("a workbook refused without a word");
        return 0;
    }
    const int sheets = int(std::min<qsizetype>(opened.workbook->sheet_names().size(), kSheets));
    for (int i = 0; i < sheets; ++i) {
        const sheet_grid::Grid g = opened.workbook->read_sheet(i);
        check(g);
    }
    return 0;
}
