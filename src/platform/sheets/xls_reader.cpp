/*
 * Reads a legacy .xls workbook through a separate, resource-limited program and turns its framed
 * answers into sheet names and grids. Opening a workbook checks its size and first bytes, starts
 * the program on one end of a socket pair and gathers the names; reading a sheet then sends its
 * index and decodes cells until the End frame. Both paths pull frames through Child::next(), which
 * waits against a deadline that begin_answer() must set before each answer. A failure recorded in
 * Child is final for the workbook and is repeated for later sheets, while a bare stop() records
 * none, so the next sheet starts the program again.
 */
#include "platform/sheets/xls_reader.h"

#include "platform/sheets/xls_frames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xls_reader {

namespace {

using namespace xls_frames;
using Clock = std::chrono::steady_clock;

const QString kReaderName = QStringLiteral("quenvor_xls_reader");
// The sheets a workbook may name, and the bytes of one name.
constexpr int kMaxSheets = 65535;
constexpr std::uint32_t kMaxNameBytes = 1024;
// Descriptors the reading program may hold: its three, the channel, the
// workbook and the converters' files.
constexpr rlim_t kMaxFiles = 16;

QString no_memory()
{
    // The shift turns bytes into whole GB, rounding down, so the message follows the limit that
    // start() sets.
    return QStringLiteral("读取所需内存超过%1GB").arg(kMemoryBytes >> 30);
}

QString timed_out(int seconds)
{
    return QStringLiteral("读取超时（%1秒），文件可能已损坏").arg(seconds);
}

// kSeconds, or the seconds of the test setting QUENVOR_XLS_READER_SECONDS.
int limit_seconds()
{
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("QUENVOR_XLS_READER_SECONDS", &ok);
    // An unset variable, a text that is no number, zero and a negative number all fall back to
    // kSeconds.
    return ok && set > 0 ? set : kSeconds;
}

QString malformed()
{
    return QStringLiteral("读取程序交回的数据有误，文件可能已损坏");
}

// Whether the file begins as a workbook of Excel 2.x to 4.0, a bare stream of
// BIFF2, BIFF3 or BIFF4 records (no compound file): with the BOF record of its
// version, giving a worksheet, a chart, a macro sheet or (BIFF4) a workbook.
bool older_workbook(const QByteArray& head)
{
    // The last field read lies in bytes 6 and 7, so a shorter head cannot be judged and counts as
    // no older workbook.
    if (head.size() < 8) return false;
    const auto u16 = [&](int at) { return quint16(quint8(head[at]) | quint8(head[at + 1]) << 8); };
    const quint16 type = u16(0), length = u16(2), kind = u16(6);
    // The bytes 09 04 06 00 00 00 10 00 give type 0x0409, length 6 and kind 0x0010, which match. A
    // compound file begins D0 CF, which reads as type 0xCFD0 and does not.
    return (type == 0x0009 || type == 0x0209 || type == 0x0409) && length >= 4 && length <= 16 &&
           (kind == 0x0010 || kind == 0x0020 || kind == 0x0040 || kind == 0x0100);
}

QString folder_of_executable()
{
    // The link is resolved before the folder is taken; otherwise the result would be a folder
    // under /proc rather than the one holding the executable.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

}  // namespace

QString reader_program()
{
    // A non-empty setting replaces the whole path of the program, not just its folder.
    const QByteArray set = qgetenv("QUENVOR_XLS_READER");
    if (!set.isEmpty()) return QFile::decodeName(set);
    return folder_of_executable() + QLatin1Char('/') + kReaderName;
}

// The running reading program and its end of the channel.
struct Workbook::Child {
    // A descriptor of 0 or more means the program is taken to be serving. With fd at -1, an empty
    // failure means it may be started again, and a filled one means it may not.
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
    std::size_t at = 0;  // the first byte of buffer not yet taken
    QString failure;     // why the program is gone; empty while it serves
    int seconds = kSeconds;  // of processor time and of each answer, set at the start
    Clock::time_point deadline;

    ~Child() { stop(); }

    // May be called repeatedly, since both handles go back to -1. It leaves failure alone, which
    // is what lets take_sheet() tell a deliberate stop from a broken program.
    void stop()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            // The killed program must be waited for or it would stay as a zombie; a wait
            // interrupted by a signal is taken up again.
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        pid = -1;
    }

    // Starts the program on path; false with failure set.
    bool start(const QString& path)
    {
        const QString program = reader_program();
        if (!QFileInfo(program).isExecutable()) {
            failure = QStringLiteral("找不到读取程序“%1”").arg(program);
            return false;
        }
        int sv[2];
        // Close-on-exec keeps both ends out of other programs this process may start. A stray copy
        // of the reader's end would hold the channel open after the reader is gone.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            failure = QStringLiteral("无法启动读取程序（%1）").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Read before the fork, because the child uses it for its processor limit and the parent
        // for the deadlines and messages.
        seconds = limit_seconds();
        const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        // Both byte arrays are built before the fork since they allocate, and the child may not
        // allocate between fork and exec. They must outlive argv, which points into them.
        QByteArray prog = QFile::encodeName(program);
        QByteArray file = QFile::encodeName(path);
        char* argv[] = {prog.data(), file.data(), nullptr};
        const pid_t child = ::fork();
        if (child == 0) {
            // Only calls that are safe between fork and exec from here on.
            const int channel = ::fcntl(sv[1], F_DUPFD, 10);
            // The channel was copied to descriptor 10 or above, so the copies onto 0, 1 and 3
            // below cannot overwrite it first. The reader thus finds the channel at 3, /dev/null
            // at 0 and 1, and keeps the inherited 2.
            if (channel < 0 || null_fd < 0) _exit(126);
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(channel, 3);
            ::close_range(4, ~0U, 0);
            const rlimit memory{rlim_t(kMemoryBytes), rlim_t(kMemoryBytes)};
            // Reaching the soft limit raises SIGXCPU, which ended() reports as a timeout; the hard
            // limit one second later kills a program that ignores that signal.
            const rlimit cpu{rlim_t(seconds), rlim_t(seconds) + 1};
            const rlimit files{kMaxFiles, kMaxFiles};
            const rlimit core{0, 0};
            // Limits set here carry over the exec, so they bind the reader from its first
            // instruction. If one cannot be set, the reader is not run at all.
            if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0 ||
                ::setrlimit(RLIMIT_NOFILE, &files) != 0 || ::setrlimit(RLIMIT_CORE, &core) != 0)
                _exit(126);
            ::execv(argv[0], argv);
            // Reached only when execv fails. ended() takes 126 and 127 as a program that could not
            // be started; _exit skips the exit handlers copied from the parent.
            _exit(127);
        }
        // Saved at once, as the close calls below may change errno. The parent has to close its
        // copy of the reader's end, or it would not see the channel end when the reader exits.
        const int fork_errno = errno;
        ::close(sv[1]);
        if (null_fd >= 0) ::close(null_fd);
        if (child < 0) {
            ::close(sv[0]);
            failure = QStringLiteral("无法启动读取程序（%1）").arg(QString::fromLocal8Bit(std::strerror(fork_errno)));
            return false;
        }
        pid = child;
        fd = sv[0];
        // Bytes left from a program stopped in the middle of a sheet must not be taken for the new
        // one's first frames.
        buffer.clear();
        at = 0;
        return true;
    }

    // Ends the program after a failure of its own and tells why.
    QString fail(const QString& why)
    {
        // stop() comes before the reason is stored. Once failure is set, take_sheet() refuses
        // every later sheet with that text, so a refusal that concerns one sheet alone uses stop()
        // instead.
        stop();
        failure = why;
        return why;
    }

    // The program's channel ended: how the program went.
    QString ended()
    {
        ::close(fd);
        fd = -1;
        int status = 0;
        pid_t done = 0;
        while (true) {
            // The channel can close shortly before the process can be reaped, so its status is
            // polled every 2 ms until the answer's deadline.
            done = ::waitpid(pid, &status, WNOHANG);
            if (done != 0 || Clock::now() >= deadline) break;
            ::usleep(2000);
        }
        // Still running at the deadline with its channel closed: fail() kills it through stop().
        if (done != pid) return fail(timed_out(seconds));
        // The process is already reaped, and its number may be given to another one. Clearing it
        // keeps the stop() inside fail() from killing that process.
        pid = -1;
        if (WIFSIGNALED(status)) {
            const int sig = WTERMSIG(status);
            if (sig == SIGXCPU) return fail(timed_out(seconds));
            return fail(QStringLiteral("读取程序异常结束（信号%1），文件可能已损坏").arg(sig));
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == 127 || code == 126) return fail(QStringLiteral("无法启动读取程序“%1”").arg(reader_program()));
        if (code != 0) return fail(QStringLiteral("读取程序异常结束（退出码%1），文件可能已损坏").arg(code));
        // An orderly exit is still a failure here, because this is reached only while a frame was
        // due or an index could not be sent.
        return fail(QStringLiteral("读取程序未交回全部数据，文件可能已损坏"));
    }

    // The next frame, within the deadline; an empty text when one came,
    // otherwise why none did (the program is then gone).
    QString next(Type& type, std::string_view& payload)
    {
        while (true) {
            const std::size_t have = buffer.size() - at;
            // Five bytes are the type and the length. One read may bring part of a frame or many
            // frames, so whatever is whole in the buffer is served before more is read.
            if (have >= 5) {
                const auto* head = reinterpret_cast<const unsigned char*>(buffer.data() + at);
                const std::uint32_t length = get_u32(head + 1);
                // Checked before the payload is awaited, so a false length cannot make the buffer
                // grow towards 4 GB. The bound is 1 + 3 * 32767 = 98,302 bytes.
                if (length > kMaxPayload) return fail(malformed());
                if (have >= 5 + std::size_t(length)) {
                    type = Type(head[0]);
                    // The view points into buffer, which the next call may shift or reallocate.
                    // Callers must be done with a payload before they ask for another frame.
                    payload = std::string_view(buffer.data() + at + 5, length);
                    at += 5 + length;
                    return QString();
                }
            }
            // Taken bytes are dropped only once they make up half of the buffer: with 40,000 of
            // 70,000 taken, 30,000 are moved. Erasing after each small frame would move the
            // remainder again and again.
            if (at > 0 && at >= buffer.size() / 2) {
                buffer.erase(0, at);
                at = 0;
            }
            // The deadline covers the whole answer, not one frame, so a program that trickles out
            // frames runs out of time too.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return fail(timed_out(seconds));
            pollfd p{fd, POLLIN, 0};
            // A wait lasts at most one second; an expired or interrupted one goes round the loop,
            // where the time left is worked out afresh.
            const int ready = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
            if (ready < 0 && errno != EINTR) return fail(malformed());
            if (ready <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // Zero means the reader's end is closed. A frame cut off in the buffer is abandoned,
            // and the exit status supplies the reason.
            if (n <= 0) return ended();
            buffer.append(chunk, std::size_t(n));
        }
    }

    // What came where a frame of the kind wanted was due.
    struct Refusal {
        QString where, what;  // what is empty when the frame came
    };
    // The next frame, of the kind wanted: nothing when it came; the reader's
    // own refusal and its place when it sent one; otherwise why no frame came,
    // or the program is stopped as malformed.
    Refusal expect(Type wanted, std::string_view& payload);

    // Must run before next() or ended() is used for an answer, as both measure their waits against
    // this deadline. serve() sets it once for all the names, take_sheet() once for each sheet.
    void begin_answer() { deadline = Clock::now() + std::chrono::seconds(seconds); }

    bool ask(std::uint32_t index)
    {
        std::string command;
        put_u32(command, index);
        // MSG_NOSIGNAL turns a vanished reader into a false result instead of a SIGPIPE that would
        // end this process. A partial send counts as failure as well.
        return ::send(fd, command.data(), command.size(), MSG_NOSIGNAL) == ssize_t(command.size());
    }
};

namespace {

// An Error payload once decoded. The kind is cast unchecked from its byte, so code that switches
// on it needs a default for unknown values.
struct ErrorFrame {
    ErrorKind kind;
    int code;
    std::uint32_t row, column;
};

bool error_frame(std::string_view payload, ErrorFrame& e)
{
    // One kind byte and three 4-byte numbers make 13; any other size is left for the caller to
    // treat as malformed.
    if (payload.size() != 13) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
    e = {ErrorKind(p[0]), int(get_u32(p + 1)), get_u32(p + 5), get_u32(p + 9)};
    return true;
}

QString error_cause(const ErrorFrame& e)
{
    switch (e.kind) {
        case Encrypted:
            return QStringLiteral("工作簿已加密（受密码保护）");
        case NoMemory:
            return no_memory();
        case Overlong:
            return QStringLiteral("单元格有%1个字符，超过%2个").arg(e.code).arg(sheet_grid::kMaxCellChars);
        case TextCut:
            if (e.code == 0) return QStringLiteral("单元格的文本不完整，文件已损坏");
            // The code travels unsigned but is held as an int, so the cast keeps a number above
            // 2,147,483,647 from showing as negative.
            return QStringLiteral("共享字符串表的第%1个字符串不完整，文件已损坏").arg(quint32(e.code));
        case NoString:
            return QStringLiteral("共享字符串表没有第%1个字符串，文件已损坏").arg(quint32(e.code));
        case BadText:
            if (e.code == 1200) return QStringLiteral("文本含有无效的UTF-16字符");
            return QStringLiteral("文本含有工作簿代码页（%1）中无效的字节").arg(e.code);
        case CodePage:
            return QStringLiteral("不支持工作簿的代码页（%1）").arg(e.code);
        case Unreadable:
            return QStringLiteral("无法读取");
        case NoResult:
            return QStringLiteral("公式没有保存的结果，请在能计算公式的电子表格程序中保存该工作簿后再导入");
        case Damaged:
            switch (e.code) {
                case DifatLoop:
                    return QStringLiteral("文件的主扇区分配表链接成环，文件已损坏");
                case ChainLoop:
                    return QStringLiteral("文件的扇区链接成环，文件已损坏");
                case DirectoryName:
                    return QStringLiteral("文件的目录项名称超出其长度，文件已损坏");
                case DimensionTwice:
                    return QStringLiteral("工作表有两个尺寸记录，文件已损坏");
                case Truncated:
                    return QStringLiteral("工作簿不完整，文件可能被截断");
                case NoStream:
                    return QStringLiteral("文件中没有工作簿数据");
                case NotBiff:
                    return QStringLiteral("工作簿不是Excel 97或Excel 95的格式，无法读取");
                case Header:
                    return QStringLiteral("文件的复合文档头已损坏");
                case SheetPlace:
                    return QStringLiteral("工作表的数据不在工作簿所记的位置，文件已损坏");
                case BadResult:
                    return QStringLiteral("公式的结果无法识别，文件已损坏");
                case Filepass:
                    return QStringLiteral("加密的工作簿已损坏（其加密记录所记的加密方式或参数不合格式）");
                default:
                    return malformed();
            }
        case NoSheet:
        default:
            return malformed();
    }
}

QString error_place(const ErrorFrame& e)
{
    // Either mark alone is enough to drop the place. Rows arrive counted from 0 and are shown from
    // 1, so row 4 is passed on as 5, while the column is passed as it came.
    if (e.row == kNoPlace || e.column == kNoPlace) return QString();
    return sheet_grid::cell_place(int(e.column), qint64(e.row) + 1);
}

// The text of a cell frame; false when the frame is malformed.
bool cell_text(std::string_view payload, QString& text, bool& present)
{
    if (payload.empty()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
    const std::size_t rest = payload.size() - 1;
    present = true;
    switch (p[0]) {
        case Empty:
            // Only this kind clears present. An empty Text frame still counts as a cell with a
            // value, which matters to the header and record rules in take_sheet().
            present = false;
            text.clear();
            return rest == 0;
        case Text:
            text = QString::fromUtf8(payload.data() + 1, qsizetype(rest));
            return true;
        case Day:
        case Time: {
            // A day (a time of day dropped) or a time, as every reader reads it.
            if (rest != 9 || p[9] > 1) return false;
            // The two little-endian halves are joined into 64 bits and copied into the double;
            // memcpy reinterprets them without breaking the aliasing rules.
            const std::uint64_t bits = std::uint64_t(get_u32(p + 1)) | std::uint64_t(get_u32(p + 5)) << 32;
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            using number_format::Shows;
            // The last byte has two meanings: for Day it says the count starts in 1904, for Time
            // that elapsed time is shown. Hence it reaches serial_text() as the 1904 flag only for
            // Day.
            const Shows shows = p[0] == Day ? Shows::Day : p[9] == 1 ? Shows::Elapsed : Shows::Time;
            const std::optional<QString> shown = sheet_grid::serial_text(v, shows, p[0] == Day && p[9] == 1);
            // A serial number for which serial_text() gives no text is shown as a plain number, so
            // the cell is not lost.
            text = shown ? *shown : sheet_grid::number_text(v);
            return true;
        }
        case Integer:
            if (rest != 4) return false;
            // The cast restores the sign: the bytes FF FF FF FF come out as -1.
            text = QString::number(qint32(get_u32(p + 1)));
            return true;
        case Real: {
            if (rest != 8) return false;
            const std::uint64_t bits = std::uint64_t(get_u32(p + 1)) | std::uint64_t(get_u32(p + 5)) << 32;
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            text = sheet_grid::number_text(v);
            return true;
        }
        case Truth:
            if (rest != 1) return false;
            text = p[1] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            return true;
        case Fault: {
            if (rest != 1) return false;
            switch (p[1]) {
                case 0x00:
                    text = QStringLiteral("#NULL!");
                    break;
                case 0x07:
                    text = QStringLiteral("#DIV/0!");
                    break;
                case 0x0F:
                    text = QStringLiteral("#VALUE!");
                    break;
                case 0x17:
                    text = QStringLiteral("#REF!");
                    break;
                case 0x1D:
                    text = QStringLiteral("#NAME?");
                    break;
                case 0x24:
                    text = QStringLiteral("#NUM!");
                    break;
                case 0x2A:
                    text = QStringLiteral("#N/A");
                    break;
                // An unknown code makes the whole frame malformed, and take_sheet() then gives up
                // the program.
                default:
                    return false;
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

Workbook::Child::Refusal Workbook::Child::expect(Type wanted, std::string_view& payload)
{
    Type type;
    if (const QString why = next(type, payload); !why.isEmpty()) return {QString(), why};
    if (type == wanted) return {};
    ErrorFrame e;
    // A well-formed refusal leaves the program running, since no frame of that sheet follows it
    // and the next index can be sent. Any other unexpected frame means the two sides are out of
    // step, so the program is ended.
    if (type == Error && error_frame(payload, e)) return {error_place(e), error_cause(e)};
    return {QString(), fail(malformed())};
}

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

// Starts the program and collects names until Opened arrives, leaving it waiting for an index. It
// returns an empty text on success. Any error at this stage ends the program for good, even one it
// reported properly.
QString Workbook::serve(QStringList& names)
{
    Child& child = *child_;
    if (!child.start(path_)) return child.failure;
    child.begin_answer();
    names.clear();
    while (true) {
        Type type;
        std::string_view payload;
        if (const QString why = child.next(type, payload); !why.isEmpty()) return why;
        // The qualifier is needed because Workbook has an Opened of its own, which hides the frame
        // type inside its members.
        if (type == xls_frames::Opened && payload.empty()) return QString();
        // The bounds on count and length cap what a misbehaving reader can make this side store; a
        // name beyond them falls through to the malformed case.
        if (type == Name && payload.size() <= kMaxNameBytes && names.size() < kMaxSheets) {
            names << QString::fromUtf8(payload.data(), qsizetype(payload.size()));
            continue;
        }
        ErrorFrame e;
        if (type == Error && error_frame(payload, e)) return child.fail(error_cause(e));
        return child.fail(malformed());
    }
}

Workbook::Opened Workbook::open(const QString& path)
{
    auto fail = [&](const QString& what) {
        return Opened{nullptr, sheet_grid::error_text(path, QString(), QString(), what)};
    };
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("无法读取（%1）").arg(f.errorString()));
        // The size is checked before the program is started, so an oversized file costs no
        // process.
        if (f.size() > kMaxFileBytes) return fail(QStringLiteral("文件超过%1 MB").arg(kMaxFileBytes >> 20));
        const QByteArray head = f.read(8);
        // Tested before the signature, which such a file would fail too, so that the user gets the
        // advice to save it in a newer format.
        if (older_workbook(head))
            return fail(QStringLiteral("是Excel 4.0或更早版本的工作簿，不能读取，请先另存为.xls或.xlsx"));
        if (head != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            return fail(QStringLiteral("不是.xls工作簿（不是复合文档）"));
    }
    try {
        std::unique_ptr<Workbook> wb(new Workbook);
        wb->path_ = path;
        wb->child_ = std::make_unique<Child>();
        // On failure wb goes out of scope here, and the destructor of Child closes the channel and
        // reaps the program.
        if (const QString why = wb->serve(wb->names_); !why.isEmpty()) return fail(why);
        return {std::move(wb), QString()};
    } catch (const std::bad_alloc&) {
        return fail(sheet_grid::no_memory());
    }
}

sheet_grid::Grid Workbook::read_sheet(int index)
{
    // No index outside the names is sent to the program. The message counts sheets from 1, so
    // index 3 is reported as sheet 4.
    if (index < 0 || index >= names_.size()) {
        sheet_grid::Grid grid;
        grid.error = sheet_grid::error_text(path_, QString(), QString(),
                                            QStringLiteral("工作簿没有第%1个工作表").arg(index + 1));
        return grid;
    }
    try {
        return take_sheet(index);
    } catch (const std::bad_alloc&) {
        // The reading program is left inside the sheet: the next sheet starts it anew.
        child_->stop();
        sheet_grid::Grid grid;
        grid.error = sheet_grid::error_text(path_, names_[index], QString(), sheet_grid::no_memory());
        return grid;
    }
}

sheet_grid::Grid Workbook::take_sheet(int index)
{
    sheet_grid::Grid grid;
    // The grid is replaced before the error is set, so a sheet refused halfway does not hand back
    // the rows already read.
    auto fail = [&](const QString& sheet, const QString& where, const QString& what) {
        grid = sheet_grid::Grid();
        grid.error = sheet_grid::error_text(path_, sheet, where, what);
        return grid;
    };
    const QString sheet = names_[index];
    Child& child = *child_;
    // Must precede the restart below: a broken program also has no descriptor, and would otherwise
    // be started again for every remaining sheet.
    if (!child.failure.isEmpty()) return fail(sheet, QString(), child.failure);
    if (child.fd < 0) {
        // Stopped inside an earlier sheet this side refused: started anew, it
        // must tell the same sheets.
        QStringList names;
        if (const QString why = serve(names); !why.isEmpty()) return fail(sheet, QString(), why);
        // The index is a position in the names told at opening. If the file has changed since, the
        // same index could mean another sheet, so the workbook is given up.
        if (names != names_) return fail(sheet, QString(), child.fail(malformed()));
    }
    child.begin_answer();
    if (!child.ask(std::uint32_t(index))) return fail(sheet, QString(), child.ended());

    auto refused = [&](const Child::Refusal& r) { return fail(sheet, r.where, r.what); };
    std::string_view payload;
    if (const Child::Refusal r = child.expect(Dimensions, payload); !r.what.isEmpty()) return refused(r);
    if (payload.size() != 8) return fail(sheet, QString(), child.fail(malformed()));
    const auto* d = reinterpret_cast<const unsigned char*>(payload.data());
    // Widened to 64 bits, since the product of two 32-bit counts below could overflow a narrower
    // type.
    const qint64 rows = get_u32(d), columns = get_u32(d + 4);

    // The limits from the dimensions alone; a sheet of no columns counts by its rows.
    QString over;
    if (columns > sheet_grid::kMaxColumns)
        over = sheet_grid::too_wide(columns);
    else if (rows > sheet_grid::kMaxRows)
        over = sheet_grid::too_long(rows);
    else if (rows * std::max<qint64>(columns, 1) > sheet_grid::kMaxCells)
        over = sheet_grid::too_many_cells();
    if (!over.isEmpty()) {
        Type type;
        // Beyond the limits the reader sends End with no cells. That frame is taken now, or it
        // would be mistaken for the start of the next sheet's answer; the sheet is reported as
        // over the limit whether or not it comes properly.
        if (const QString why = child.next(type, payload); !why.isEmpty()) return fail(sheet, QString(), over);
        if (type != End || !payload.empty()) child.fail(malformed());
        return fail(sheet, QString(), over);
    }

    // The characters the sheet holds, its header's and those of the row being
    // read counted, are bounded as each cell comes: a file that repeats one
    // long string in every cell is refused before it multiplies.
    qint64 header_chars = 0;
    bool header_done = false;
    // With no columns the inner loop does nothing and each row is skipped as empty, so the grid
    // stays without header or rows.
    for (qint64 r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(columns);
        qint64 row_chars = 0;
        bool any = false, first = false;
        for (qint64 c = 0; c < columns; ++c) {
            if (const Child::Refusal r = child.expect(Cell, payload); !r.what.isEmpty()) return refused(r);
            QString text;
            bool present = false;
            if (!cell_text(payload, text, present)) return fail(sheet, QString(), child.fail(malformed()));
            if (const QString why = sheet_grid::overlong(text); !why.isEmpty()) {
                // The protocol has an Overlong error for such a cell, so one sent as ordinary text
                // marks the program as faulty. The user still gets the cell's place and the
                // reason.
                child.fail(malformed());
                return fail(sheet, sheet_grid::cell_place(int(c), r + 1), why);
            }
            row_chars += text.size();
            // Rows that are skipped leave the sum, because row_chars starts again at 0. With 100
            // characters in the header, 500 in kept rows and 40 so far in this row, 640 is
            // compared.
            if (header_chars + grid.rows.chars() + row_chars > sheet_grid::kMaxTableChars) {
                // The rest of the sheet's cells are still on their way, so the channel cannot be
                // used again. Using stop() rather than fail() lets the next sheet start a fresh
                // program.
                child.stop();
                return fail(sheet, QString(), sheet_grid::too_much_text());
            }
            any = any || present;
            if (c == 0) first = present;
            cells.append(std::move(text));
        }
        // The used range starts at the first row that holds a cell; a record
        // without a first value is no record.
        if (!header_done) {
            // Leading rows without any cell are passed over. The first row with one becomes the
            // header, even when its own first column is empty.
            if (!any) continue;
            grid.header = std::move(cells);
            grid.rows.set_width(int(columns));
            header_chars = row_chars;
            header_done = true;
        } else if (first) {
            grid.rows.append(cells);
        }
    }
    // End has to be consumed even though every cell is in, so that the next sheet's answer begins
    // at its own Dimensions frame. An Error in its place discards the whole grid.
    if (const Child::Refusal r = child.expect(End, payload); !r.what.isEmpty()) return refused(r);
    if (!payload.empty()) return fail(sheet, QString(), child.fail(malformed()));
    return grid;
}

}  // namespace xls_reader
