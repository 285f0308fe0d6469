// Reading back a long list of our own .xlsx export (50,000 lines × 40
// columns, every cell a text cell, as 数据导出 writes it): the time of opening
// the workbook and reading its sheet, and the peak of the resident memory
// against the memory of the cells read. Each run happens in a child process
// of its own, so that its peak (VmHWM, reset before the reading) belongs to
// the reading alone. The same list is read as a writer that gives every cell
// a <row> of its own writes it (a row's number repeated for each of its
// cells), and with those elements in the reverse order of their rows.
#include "platform/sheets/sheet.h"
#include "platform/sheets/xlsx_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int kLines = 50000;
constexpr int kColumns = 40;
constexpr int kRuns = 3;
constexpr double kPeakTarget = 4.0;  // peak memory over the memory of the cells read

// A list of inspection records: 序号, 日期, 炉号, then measured values, then
// who entered and audited it.
sheet::Table make_table()
{
    sheet::Table t;
    t.columns = kColumns;
    t.cells.reserve(std::size_t(kLines + 1) * kColumns);
    t.cells.push_back("序号");
    t.cells.push_back("日期");
    t.cells.push_back("炉号");
    for (int c = 3; c < kColumns - 2; ++c) t.cells.push_back("尺寸" + std::to_string(c - 2));
    t.cells.push_back("录入");
    t.cells.push_back("审核");
    for (int r = 0; r < kLines; ++r) {
        t.cells.push_back(std::to_string(r % 500 + 1));
        char day[16];
        std::snprintf(day, sizeof day, "2026-%02d-%02d", r / 15000 + 1, r / 500 % 28 + 1);
        t.cells.push_back(day);
        t.cells.push_back("L" + std::to_string(r % 7));
        for (int c = 3; c < kColumns - 2; ++c) {
            char v[16];
            std::snprintf(v, sizeof v, "%.3f", 10 + ((r * 37 + c * 11) % 200 - 100) / 1000.0);
            t.cells.push_back(v);
        }
        t.cells.push_back("张三");
        t.cells.push_back(r % 3 == 0 ? "李四" : "");
    }
    return t;
}

long status_kib(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The heap bytes one text takes: its object in the list, and its data block
// (header, characters and terminator, as malloc rounds it) unless another
// text shares it.
double text_bytes(const QString& s, std::unordered_set<const void*>& seen)
{
    double bytes = sizeof(QString);
    if (s.capacity() > 0 && seen.insert(s.constData()).second)
        bytes += double(std::max<qsizetype>(32, (16 + 2 * (s.capacity() + 1) + 8 + 15) / 16 * 16));
    return bytes;
}

double grid_bytes(const sheet_grid::Grid& g)
{
    std::unordered_set<const void*> seen;
    double bytes = sizeof(sheet_grid::Grid) + 16 + double(g.header.capacity()) * sizeof(QString);
    for (const QString& s : g.header) bytes += text_bytes(s, seen) - sizeof(QString);
    return bytes + double(g.rows.bytes());
}

// The workbook at from written to to with every cell of its sheet in a
// <row> of its own, as it comes or with the elements of its rows reversed.
void one_row_a_cell(const QString& from, const QString& to, bool reversed)
{
    const char* part = "xl/worksheets/sheet1.xml";
    std::string xml;
    {
        int error = 0;
        zip_t* z = zip_open(QFile::encodeName(from).constData(), ZIP_RDONLY, &error);
        zip_stat_t st;
        zip_file_t* f = z && zip_stat(z, part, 0, &st) == 0 ? zip_fopen(z, part, 0) : nullptr;
        if (f) {
            xml.resize(st.size);
            if (zip_fread(f, xml.data(), st.size) != zip_int64_t(st.size)) xml.clear();
            zip_fclose(f);
        }
        if (z) zip_discard(z);
    }
    const std::size_t data = xml.find("<sheetData>"), data_end = xml.find("</sheetData>");
    if (xml.empty() || data == std::string::npos || data_end == std::string::npos) {
        std::fprintf(stderr, "no sheet to rewrite\n");
        std::exit(1);
    }
    std::vector<std::string> rows;  // the elements of each row
    for (std::size_t at = xml.find("<row ", data); at < data_end; at = xml.find("<row ", at)) {
        const std::size_t open_end = xml.find('>', at), row_end = xml.find("</row>", at);
        const std::size_t r = xml.find(" r=\"", at) + 4;
        const std::string opening = "<row r=\"" + xml.substr(r, xml.find('"', r) - r) + "\">";
        std::string elements;
        for (std::size_t c = xml.find("<c ", open_end); c < row_end; c = xml.find("<c ", c)) {
            const std::size_t tag_end = xml.find('>', c);
            const std::size_t end = xml[tag_end - 1] == '/' ? tag_end + 1 : xml.find("</c>", c) + 4;
            elements += opening + xml.substr(c, end - c) + "</row>";
            c = end;
        }
        rows.push_back(std::move(elements));
        at = row_end + 6;
    }
    if (reversed) std::reverse(rows.begin(), rows.end());
    std::string sheet = xml.substr(0, data + 11);
    for (const std::string& r : rows) sheet += r;
    sheet += xml.substr(data_end);
    rows.clear();
    if (!QFile::copy(from, to)) std::exit(1);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(to).constData(), 0, &error);
    zip_source_t* src = z ? zip_source_buffer(z, sheet.data(), sheet.size(), 0) : nullptr;
    if (!src || zip_file_add(z, part, src, ZIP_FL_OVERWRITE) < 0 || zip_close(z) != 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(to));
        std::exit(1);
    }
}

struct Run {
    double ms = 0;
    double peak_mib = 0;   // over the memory before the reading
    double cells_mib = 0;  // the cells read, counted
    double held_mib = 0;   // resident after the reading, the cells still held, over the memory before
    int rows = 0, width = 0;
    char error[400] = {};
};

// One reading in a child process; its figures come back through a pipe.
Run run_in_child(const QString& path)
{
    int fds[2];
    if (::pipe(fds) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        Run r;
        malloc_trim(0);
        {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly)) clear.write("5");
        }
        const long before = status_kib("VmRSS:");
        const auto a = std::chrono::steady_clock::now();
        auto opened = xlsx_reader::Workbook::open(path);
        sheet_grid::Grid g;
        if (opened.workbook)
            g = opened.workbook->read_sheet(0);
        else
            g.error = opened.error;
        opened.workbook.reset();
        const auto b = std::chrono::steady_clock::now();
        r.peak_mib = double(status_kib("VmHWM:") - before) / 1024;
        r.ms = std::chrono::duration<double, std::milli>(b - a).count();
        malloc_trim(0);
        r.held_mib = double(status_kib("VmRSS:") - before) / 1024;
        r.cells_mib = grid_bytes(g) / (1 << 20);
        r.rows = int(g.rows.size());
        r.width = g.width();
        std::snprintf(r.error, sizeof r.error, "%s", g.error.toUtf8().constData());
        if (::write(fds[1], &r, sizeof r) != ssize_t(sizeof r)) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    Run r;
    const bool got = ::read(fds[0], &r, sizeof r) == ssize_t(sizeof r);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the reading's child process failed\n");
        std::exit(1);
    }
    return r;
}

}  // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    {
        const sheet::XlsxResult written = sheet::write_xlsx(path, QStringLiteral("数据"), make_table());
        if (!written.saved) {
            std::fprintf(stderr, "the export failed: %s\n", qPrintable(written.error));
            return 1;
        }
    }
    std::printf("reading a %d x %d export back (%.1f MB file), %d runs, median time\n", kLines, kColumns,
                double(QFile(path).size()) / 1e6, kRuns);
    const QString per_cell = dir.filePath(QStringLiteral("每格一行.xlsx"));
    const QString reversed = dir.filePath(QStringLiteral("倒序.xlsx"));
    one_row_a_cell(path, per_cell, false);
    one_row_a_cell(path, reversed, true);
    bool missed = false;
    for (const auto& [what, file] :
         {std::pair{"xlsx read of our own export", path}, std::pair{"xlsx read, a <row> for each cell", per_cell},
          std::pair{"xlsx read, a <row> for each cell, rows reversed", reversed}}) {
        std::vector<Run> runs;
        for (int i = 0; i < kRuns; ++i) runs.push_back(run_in_child(file));
        if (runs[0].error[0]) {
            std::printf("%-52s refused: %s\n", what, runs[0].error);
            missed = true;
            continue;
        }
        if (runs[0].rows != kLines || runs[0].width != kColumns) {
            std::fprintf(stderr, "%s: read %d records of %d columns\n", what, runs[0].rows, runs[0].width);
            return 1;
        }
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
        const Run& m = runs[runs.size() / 2];
        double peak = 0;
        for (const Run& r : runs) peak = std::max(peak, r.peak_mib);
        const double ratio = peak / m.cells_mib;
        missed = missed || ratio > kPeakTarget;
        std::printf(
            "%-52s %10.1f ms   peak %8.1f MiB   cells %7.1f MiB (held %7.1f MiB)   ratio %5.2f   target <= %.1f  %s\n",
            what, m.ms, peak, m.cells_mib, m.held_mib, ratio, kPeakTarget, ratio <= kPeakTarget ? "ok" : "MISSED");
    }
    return missed ? 1 : 0;
}
