/*
 * Answers questions about the Linux system around the program: whether a file is locked, whether
 * an office lock file lies beside a document, whether a host accepts connections and which helper
 * programs are installed. The functions keep no state between calls; only a FileLock object does,
 * through the descriptor that carries its lock. tcp_reachable spends one deadline across the
 * addresses it tries with connect_one, and default_application gets its answer by running xdg-mime
 * through output_of.
 */
#include "platform/desktop/sys.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace sys {

LockState lock_state(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Any failure of stat counts as Missing, also a folder on the way that may not be searched.
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) return LockState::Missing;
    if (!S_ISREG(st.st_mode)) return LockState::Refused;
    // AT_EACCESS checks with the effective user and group, as opening the file would, without
    // opening it.
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) != 0) return LockState::Refused;

    // Lines such as "1: POSIX  ADVISORY  WRITE 3568 08:01:2531452 0 EOF": the
    // device (major:minor, hex) and inode of every lock held or waited for.
    QFile table(QStringLiteral("/proc/locks"));
    // Without a readable lock table no lock can be seen, and the file is reported as free.
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) return LockState::Free;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray& line : lines) {
        for (const QByteArray& field : line.simplified().split(' ')) {
            const QList<QByteArray> parts = field.split(':');
            // Only the device and inode field has three parts: "1:" splits into two and "POSIX" is
            // one. The field 08:01:2531452 gives major 8, minor 1 and inode 2531452.
            if (parts.size() != 3) continue;
            bool ok_major = false, ok_minor = false, ok_inode = false;
            // The device numbers are hexadecimal, so "fd" is 253, while the inode is decimal.
            const uint lock_major = parts[0].toUInt(&ok_major, 16);
            const uint lock_minor = parts[1].toUInt(&ok_minor, 16);
            const qulonglong lock_inode = parts[2].toULongLong(&ok_inode, 10);
            if (ok_major && ok_minor && ok_inode && lock_major == major(st.st_dev) && lock_minor == minor(st.st_dev) &&
                lock_inode == st.st_ino)
                return LockState::Locked;
        }
    }
    return LockState::Free;
}

FileLock::FileLock(const QString& path)
{
    // The file is not truncated, so its content survives. O_CLOEXEC keeps programs started from
    // here from inheriting the descriptor, which would hold the lock after this object is gone.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // flock belongs to the open file: a second open of the same file, in this
    // process or another, is refused as long as this one holds it.
    int rc;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK; only a call interrupted by a signal
    // is repeated.
    do rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Held;
        return;
    }
    // errno is copied before later calls can overwrite it.
    const int cause = errno;
    if (cause == EWOULDBLOCK) {
        state_ = State::Busy;
    } else {
        error_ = QString::fromLocal8Bit(std::strerror(cause));
    }
    ::close(fd_);
    // The destructor must not close this number again, as it may by then belong to another file.
    fd_ = -1;
}

FileLock::~FileLock()
{
    // Closing the descriptor releases the lock; the file itself stays on disk.
    if (fd_ >= 0) ::close(fd_);
}

bool office_lock_file_present(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QString name = info.fileName();
    if (name.isEmpty()) return false;
    if (QFileInfo::exists(folder + QStringLiteral(".~lock.") + name + QLatin1Char('#'))) return true;
    return QFileInfo::exists(folder + QStringLiteral("~$") + name);
}

namespace {

// Tries one address with a non-blocking connect and closes the socket again; no data is sent.
bool connect_one(const addrinfo* ai, const QDeadlineTimer& deadline)
{
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) return false;
    bool ok = false;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int rc;
        do {
            // The remaining time is taken anew on each turn, so signals cannot stretch the wait.
            rc = ::poll(&p, 1, int(deadline.remainingTime()));
        } while (rc < 0 && errno == EINTR && !deadline.hasExpired());
        if (rc > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            // A socket turns writable when the attempt ends, whether it worked or not; SO_ERROR
            // tells which.
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

// "[::1]:8080" gives the name "::1" and port 8080, and "db:1433" gives "db" and 1433. An IPv6
// address without brackets has more than one colon, so it is kept whole and takes default_port.
bool tcp_reachable(const QString& host, quint16 default_port, int timeout_ms)
{
    QString name = host.trimmed();
    QString port = QString::number(default_port);
    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        if (close < 0) return false;
        const QString rest = name.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':')))
            port = rest.mid(1);
        else if (!rest.isEmpty())
            return false;
        name = name.mid(1, close - 1);
    } else if (name.count(QLatin1Char(':')) == 1) {
        port = name.section(QLatin1Char(':'), 1);
        name = name.section(QLatin1Char(':'), 0, 0);
    }
    bool port_ok = false;
    const uint port_number = port.toUInt(&port_ok);
    // A colon with nothing after it, as in "db:", is refused here and does not fall back to
    // default_port.
    if (name.isEmpty() || !port_ok || port_number == 0 || port_number > 65535) return false;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray node = name.toUtf8();
    const QByteArray service = QByteArray::number(port_number);
    if (::getaddrinfo(node.constData(), service.constData(), &hints, &found) != 0 || !found) return false;
    // The clock starts once the name is resolved and runs on across all addresses, so a slow first
    // address leaves less time for the next.
    const QDeadlineTimer deadline(timeout_ms);
    bool ok = false;
    for (const addrinfo* ai = found; ai && !ok && !deadline.hasExpired(); ai = ai->ai_next)
        ok = connect_one(ai, deadline);
    ::freeaddrinfo(found);
    return ok;
}

QString first_installed(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return found;
    }
    return QString();
}

QString text_editor()
{
    // The order is the preference: with gedit and kate installed, gedit is returned.
    return first_installed({"gnome-text-editor", "gedit", "kwrite", "kate", "mousepad", "pluma", "xed", "leafpad"});
}

QString calculator()
{
    return first_installed({"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"});
}

QString output_of(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // This is also false when the program could not be started; kill() then has nothing to end.
    if (!p.waitForFinished(10000)) {
        p.kill();
        // The killed process is waited for, so that it has ended before p is destroyed.
        p.waitForFinished();
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString default_application(const QString& mime_type)
{
    // The application would be started through xdg-open, so without it an association known to
    // xdg-mime is of no use.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return QString();
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty()) return QString();
    return output_of(mime, {QStringLiteral("query"), QStringLiteral("default"), mime_type});
}

}  // namespace sys
