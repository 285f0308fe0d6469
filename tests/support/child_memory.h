// Work run in a child process of its own, for the tests that hold a reader to
// a bound of memory: the peak of the child's resident memory belongs to the
// work alone, and the child's address space can be bounded, so that work that
// grows without a bound is told by its failure for want of memory rather than
// by the machine's.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace child_memory {

struct Result {
    QByteArray output;   // what the work handed back
    long peak_kib = -1;  // the peak of the resident memory above what the child held before the work
    QString failure;     // empty when the child ended as the work returned
    bool ok() const { return failure.isEmpty(); }
};

// A field of /proc/self/status, in KiB; -1 when it cannot be read.
inline long status_kib(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs work in a child process, its address space bounded to headroom bytes
// more than it holds; unbounded under the address sanitizer, which reserves
// far more than any bound here.
inline Result run(const std::function<QByteArray()>& work, qint64 headroom)
{
    int ends[2];
    if (pipe(ends) != 0) return {{}, -1, QStringLiteral("no pipe")};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return {{}, -1, QStringLiteral("no child process")};
    if (pid == 0) {
        close(ends[0]);
#if !defined(__SANITIZE_ADDRESS__)
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) _exit(2);
        const rlim_t used = rlim_t(statm.readAll().split(' ').first().toLongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
        const rlimit limit{used + rlim_t(headroom), used + rlim_t(headroom)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
#else
        (void)headroom;
#endif
        // The peak from here on: the high-water mark of the resident memory reset.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) _exit(2);
        clear.close();
        const long before = status_kib("VmRSS:");
        const QByteArray output = work();
        const QByteArray out = QByteArray::number(qlonglong(status_kib("VmHWM:") - before)) + '\n' + output;
        if (write(ends[1], out.constData(), std::size_t(out.size())) != out.size()) _exit(2);
        _exit(0);
    }
    close(ends[1]);
    QByteArray got;
    char buf[4096];
    for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;) got.append(buf, n);
    close(ends[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return {{}, -1, QStringLiteral("the child was lost")};
    if (WIFSIGNALED(status)) return {{}, -1, QStringLiteral("the child ended with signal %1").arg(WTERMSIG(status))};
    if (WEXITSTATUS(status) != 0)
        return {{}, -1, QStringLiteral("the child ended with status %1").arg(WEXITSTATUS(status))};
    const qsizetype line = got.indexOf('\n');
    return {got.mid(line + 1), got.left(line).toLong(), QString()};
}

}  // namespace child_memory
