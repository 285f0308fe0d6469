// An encrypted workbook read as the import reads it: opened for its sheet
// list, then again for its sheet, the key kept between the two. The package
// is our own export of 50,000 lines × 40 columns with a stored part of
// kFillerMiB beside it (as pictures lie in a workbook), read plain, and
// encrypted with the built-in password in the agile form (SHA-512, 100,000
// rounds) and the standard one. For each: the time, the keys derived, and the
// peak of the resident memory over the memory before, each run in a child
// process of its own.
#include "platform/sheets/sheet.h"
#include "platform/sheets/workbook_crypto.h"
#include "platform/sheets/xlsx_reader.h"
#include "support/child_memory.h"
#include "support/file_bytes.h"
#include "support/package_encryption.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kLines = 50000;
constexpr int kColumns = 40;
constexpr int kFillerMiB = 192;

sheet::Table make_table()
{
    sheet::Table t;
    t.columns = kColumns;
    t.cells.reserve(std::size_t(kLines + 1) * kColumns);
    for (int c = 0; c < kColumns; ++c) t.cells.push_back("列" + std::to_string(c + 1));
    for (int r = 0; r < kLines; ++r)
        for (int c = 0; c < kColumns; ++c) {
            char v[16];
            std::snprintf(v, sizeof v, "%.3f", 10 + ((r * 37 + c * 11) % 200 - 100) / 1000.0);
            t.cells.push_back(v);
        }
    return t;
}

// Adds a stored part of random bytes to the package at path.
bool add_filler(const QString& path)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!za) return false;
    std::string bytes(std::size_t(kFillerMiB) << 20, '\0');
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    const zip_int64_t at = src ? zip_file_add(za, "xl/media/filler.bin", src, 0) : -1;
    if (at < 0 || zip_set_file_compression(za, zip_uint64_t(at), ZIP_CM_STORE, 0) != 0) return zip_discard(za), false;
    return zip_close(za) == 0;
}

struct Run {
    double ms = 0;
    long peak_kib = 0;
    int derived = 0, rows = 0;
    QString error;
};

// The import's two openings in a child process of its own.
Run run_in_child(const QString& path)
{
    Run r;
    const child_memory::Result done = child_memory::run(
        [&] {
            const auto a = std::chrono::steady_clock::now();
            workbook_crypto::Keys keys;
            QString error;
            int rows = 0;
            {
                auto listed = xlsx_reader::Workbook::open(path, xlsx_reader::kLimits, &keys);
                if (!listed.workbook) error = listed.error;
            }
            if (error.isEmpty()) {
                auto opened = xlsx_reader::Workbook::open(path, xlsx_reader::kLimits, &keys);
                if (opened.workbook) {
                    const sheet_grid::Grid g = opened.workbook->read_sheet(0);
                    rows = int(g.rows.size());
                    error = g.error;
                } else {
                    error = opened.error;
                }
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
            return (QString::number(ms) + '\n' + QString::number(keys.derived()) + '\n' + QString::number(rows) + '\n' +
                    error)
                .toUtf8();
        },
        qint64(8) << 30);
    if (!done.ok()) {
        std::fprintf(stderr, "the reading's child process failed: %s\n", qPrintable(done.failure));
        std::exit(1);
    }
    const QStringList parts = QString::fromUtf8(done.output).split('\n');
    r.ms = parts.value(0).toDouble();
    r.derived = parts.value(1).toInt();
    r.rows = parts.value(2).toInt();
    r.error = parts.mid(3).join('\n');
    r.peak_kib = done.peak_kib;
    return r;
}

}  // namespace

int main()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("导出.xlsx"));
    const QString agile = dir.filePath(QStringLiteral("agile.xlsx"));
    const QString standard = dir.filePath(QStringLiteral("standard.xlsx"));
    {
        const sheet::XlsxResult written = sheet::write_xlsx(plain, QStringLiteral("数据"), make_table());
        if (!written.saved || !add_filler(plain)) {
            std::fprintf(stderr, "the workbook could not be written\n");
            return 1;
        }
        const QByteArray package = test_files::bytes(plain);
        if (package.isEmpty()) return 1;
        using package_encryption::Scheme;
        const QString password = QStringLiteral("VelvetSweatshop");
        if (!xls_fixture::write(agile, package_encryption::encrypted(package, Scheme::Agile, password)) ||
            !xls_fixture::write(standard, package_encryption::encrypted(package, Scheme::Standard, password)))
            return 1;
    }
    std::printf("the import's two openings of a %d x %d sheet in a %.1f MB package\n", kLines, kColumns,
                double(QFile(plain).size()) / 1e6);
    for (const auto& [what, path] :
         {std::pair{"plain", plain}, std::pair{"agile", agile}, std::pair{"standard", standard}}) {
        const Run r = run_in_child(path);
        if (!r.error.isEmpty() || r.rows != kLines) {
            std::printf("%-10s refused: %s (%d rows)\n", what, qPrintable(r.error), r.rows);
            return 1;
        }
        std::printf("%-10s %10.1f ms   keys derived %d   peak %8.1f MiB\n", what, r.ms, r.derived,
                    double(r.peak_kib) / 1024);
    }
    return 0;
}
