// Feeds each input to the CSV reader as the bytes of a file. A table it
// hands back must keep the limits and be as wide as its header throughout;
// a refusal must name the file and be told in Chinese. Anything else, and
// any exception, counts as a finding.
#include "platform/sheets/csv_reader.h"
#include "support/user_text.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void finding(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QStringLiteral("输入.csv");
    const sheet_grid::Grid g = csv_reader::read_bytes(bytes, path);
    if (!g.ok()) {
        if (!g.error.startsWith(QStringLiteral("文件“输入.csv”"))) finding("the refusal names no file:", g.error);
        if (!user_text::latin_words(g.error).isEmpty()) finding("the refusal is not Chinese:", g.error);
        if (!g.header.isEmpty() || !g.rows.empty()) finding("a refused file hands back cells");
        return 0;
    }
    const qsizetype width = g.header.size();
    if (width == 0 && !g.rows.empty()) finding("records without a header");
    if (width > sheet_grid::kMaxColumns) finding("wider than the limit");
    if (qint64(g.rows.size() + 1) * width > sheet_grid::kMaxCells) finding("more cells than the limit");
    for (const QString& cell : g.header)
        if (!sheet_grid::overlong(cell).isEmpty()) finding("a header cell over the limit");
    for (const QStringList& row : g.rows) {
        if (row.size() != width) finding("a record not as wide as the header");
        if (row.first().count(QLatin1Char(' ')) == row.first().size()) finding("a record without a first value");
        for (const QString& cell : row)
            if (!sheet_grid::overlong(cell).isEmpty()) finding("a cell over the limit");
    }
    return 0;
}
