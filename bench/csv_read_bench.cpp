// Reading CSV files at the reader's size limit (63 MB each): a file of commas
// (one line), a file of short rows (more rows than a table may hold), and the
// largest table the limits let through (500,000 lines × 10 columns of twelve
// characters), in GB18030 and in UTF-8. Each file is read by a child process
// of its own, so that its peak memory (ru_maxrss) is that of the reading
// alone, beside the memory of a child that reads nothing; the time, the peak
// and its ratio to the file size are printed with the outcome.
//
//   csv_read_bench [folder]   (the files go into a temporary folder unless told)
#include "platform/sheets/csv_reader.h"
#include "platform/sheets/sheet.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr qint64 kFileBytes = qint64(63) << 20;
constexpr double kTarget = 4.0;  // peak memory over the file size

struct Outcome {
    double ms = 0;
    double peak_mib = 0;
    std::string what;  // the rows read, or the refusal
};

// Runs work in a child; its peak resident memory and the line it writes back.
Outcome in_child(const std::function<std::string()>& work)
{
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid < 0) std::exit(1);
    if (pid == 0) {
        ::close(fds[0]);
        QElapsedTimer t;
        t.start();
        const std::string what = work();
        const std::string line = std::to_string(double(t.nsecsElapsed()) / 1e6) + " " + what;
        if (::write(fds[1], line.data(), line.size()) != ssize_t(line.size())) _exit(1);
        _exit(0);
    }
    ::close(fds[1]);
    std::string line;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) line.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid) std::exit(1);
    Outcome out;
    out.peak_mib = double(ru.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out.what =
            WIFSIGNALED(status) ? "the child died of signal " + std::to_string(WTERMSIG(status)) : "the child failed";
        return out;
    }
    const std::size_t space = line.find(' ');
    out.ms = std::atof(line.substr(0, space).c_str());
    out.what = space == std::string::npos ? std::string() : line.substr(space + 1);
    return out;
}

void write_or_die(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Lines of `columns` fields of twelve characters, up to kFileBytes.
QByteArray table_file(int lines, int columns, bool gb18030)
{
    QByteArray out;
    out.reserve(kFileBytes);
    for (int r = 0; r < lines; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) out += ',';
            if (r == 0)
                out += gb18030 ? sheet::to_gb18030("列名") : QByteArray("列名");
            else if (c == 1)
                out += gb18030 ? sheet::to_gb18030("甲乙丙丁") : QByteArray("甲乙丙丁");
            else
                out += QByteArray::number(qint64(r) * columns + c).rightJustified(12, '0');
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString commas = folder + QStringLiteral("/commas.csv");
    const QString short_rows = folder + QStringLiteral("/short_rows.csv");
    const QString table_gb = folder + QStringLiteral("/table_gb18030.csv");
    const QString table_utf8 = folder + QStringLiteral("/table_utf8.csv");
    write_or_die(commas, QByteArray(kFileBytes - 2, ',') + "\r\n");
    {
        QByteArray rows;
        rows.reserve(kFileBytes);
        while (rows.size() + 7 <= kFileBytes) rows += "1,2,3\r\n";
        write_or_die(short_rows, rows);
    }
    // 500,000 lines of 10 columns: 5,000,000 cells, the most a table holds.
    write_or_die(table_gb, table_file(500000, 10, true));
    write_or_die(table_utf8, table_file(500000, 10, false));

    const Outcome idle = in_child([] { return std::string("nothing read"); });
    std::printf("a child that reads nothing: peak %.1f MiB\n", idle.peak_mib);
    const struct {
        const char* what;
        QString path;
    } files[] = {
        {"CSV of commas, one line", commas},
        {"CSV of short rows (1,2,3)", short_rows},
        {"CSV of 500,000 x 10 cells, GB18030", table_gb},
        {"CSV of 500,000 x 10 cells, UTF-8", table_utf8},
    };
    for (const auto& f : files) {
        const double mib = double(QFile(f.path).size()) / double(1 << 20);
        const Outcome o = in_child([&] {
            const sheet_grid::Grid g = csv_reader::read(f.path);
            if (!g.ok()) return "refused: " + g.error.toStdString();
            return "read " + std::to_string(g.rows.size()) + " rows x " + std::to_string(g.width()) + " columns";
        });
        const double ratio = o.peak_mib / mib;
        std::printf("%-38s %6.1f MiB %9.1f ms   peak %7.1f MiB  %5.2f x file  target <= %.1f  %s\n    %s\n", f.what,
                    mib, o.ms, o.peak_mib, ratio, kTarget, ratio <= kTarget ? "ok" : "MISSED", o.what.c_str());
    }
    return 0;
}
