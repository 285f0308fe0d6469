/*
 * Checks helpers for files, hosts and dialogs against real resources where that is possible: a
 * database lock, a lock held by a second process, and loopback sockets. Dialogs are replaced by a
 * Recorder, which hands out queued paths in order and counts as cancelled once the queue is empty.
 * Tests that need files of their own work in a temporary program folder, and the one that changes
 * an environment variable removes it at its end.
 */
#include "data/file_helpers.h"
#include "data/db_files.h"
#include "platform/db/db.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "platform/desktop/registry.h"
#include "support/program_folder.h"
#include "support/wait.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Creates the file with one byte in it, or cuts an existing one down to that. It returns void
// because ASSERT_TRUE requires it.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(FileHelpers, InUseAndOpenTellHeldFilesApart)
{
    ProgramFolder home;
    const QString db = home.system_db(), missing = home.file(QStringLiteral("none.mdb"));
    EXPECT_FALSE(fun_ml::file_in_use(db));
    EXPECT_FALSE(fun_ml::file_is_open(db));
    EXPECT_TRUE(fun_ml::file_in_use(missing)) << "a missing file counts as in use";
    EXPECT_FALSE(fun_ml::file_is_open(missing));

    {
        // A connection in the middle of a write holds its lock.
        db::Connection other = fun_ml::connect(db);
        ASSERT_TRUE(other.begin());
        // The write inside the open transaction is what takes the lock. Nothing is committed, so
        // the rollback releases it and leaves the row as it was.
        ASSERT_TRUE(other.exec(QStringLiteral("UPDATE 颜色设置 SET 超上偏差 = '1' WHERE 序号 = 3")));
        EXPECT_TRUE(fun_ml::file_in_use(db));
        EXPECT_TRUE(fun_ml::file_is_open(db));
        other.rollback();
        EXPECT_FALSE(fun_ml::file_in_use(db)) << "the lock is gone with the transaction";
    }

    // Another program locks the whole file.
    QProcess holder;
    // The child prints held only after it has the lock and flushes at once, so the first output
    // proves that the lock is in place. This is an flock, a different kind from the byte-range
    // locks SQLite takes on Unix, and on Linux neither shows up when testing for the other.
    holder.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl,sys,time\nf=open(sys.argv[1],'r+')\nfcntl.flock(f,fcntl.LOCK_EX)\n"
                                 "print('held',flush=True)\ntime.sleep(60)"),
                  db});
    ASSERT_TRUE(holder.waitForReadyRead(waits::kBoundMs)) << "python3 is needed for this test";
    EXPECT_TRUE(fun_ml::file_in_use(db));
    EXPECT_TRUE(fun_ml::file_is_open(db));
    holder.kill();
    // The system drops the lock when the process ends, so the test has to wait for that end before
    // it checks that the file is free.
    holder.waitForFinished();
    EXPECT_FALSE(fun_ml::file_is_open(db));

    // An office program's lock file beside a document.
    const QString doc = home.file(QStringLiteral("report.docx"));
    touch(doc);
    EXPECT_FALSE(fun_ml::file_is_open(doc));
    // The marker is named .~lock. plus the document name plus #. The document itself carries no
    // lock here, so the marker's presence alone makes it count as open.
    touch(home.file(QStringLiteral(".~lock.report.docx#")));
    EXPECT_TRUE(fun_ml::file_is_open(doc));
    EXPECT_TRUE(fun_ml::file_in_use(doc));

    // A file that cannot be opened for writing is in use, yet not open elsewhere.
    if (::geteuid() != 0) {
        const QString ro = home.file(QStringLiteral("ro.mdb"));
        touch(ro);
        QFile::setPermissions(ro, QFileDevice::ReadOwner);
        EXPECT_TRUE(fun_ml::file_in_use(ro));
        EXPECT_FALSE(fun_ml::file_is_open(ro));
    }
}

// A loopback port that accepts connections while the object lives.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The port was left at 0, which makes the system choose a free one; getsockname then tells
        // which. If any step fails, port_ stays 0. No accept is needed, because the kernel
        // completes connections for a listening socket by itself.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(); }
    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        // Resetting the descriptor makes a second close do nothing, so the destructor can follow
        // an explicit close without closing a number that may since belong to another file.
        fd_ = -1;
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(FileHelpers, HostReachableByTcpAndTheLastHostDecides)
{
    // Both ports are open at the same time, so they are certain to differ. Closing one afterwards
    // gives an address where nobody listens any more.
    Listener open_port, closed_port;
    const QString up = open_port.address(), down = closed_port.address();
    closed_port.close();
    EXPECT_TRUE(fun_ml::host_reachable(up, 1000));
    EXPECT_FALSE(fun_ml::host_reachable(down, 1000));
    // The result is that of the last entry and not of any or all of them: down;up answers yes,
    // up;down answers no. A trailing semicolon adds an empty last entry and so answers no as well.
    EXPECT_TRUE(fun_ml::host_reachable(down + ";" + up, 1000));
    EXPECT_FALSE(fun_ml::host_reachable(up + ";" + down, 1000));
    EXPECT_FALSE(fun_ml::host_reachable(up + ";", 1000)) << "an empty entry answers no";
    EXPECT_FALSE(fun_ml::host_reachable(QString(), 1000));
    EXPECT_FALSE(fun_ml::host_reachable(QStringLiteral("no-such-host.invalid"), 1000));
    // Text from settings is an address, never a command.
    EXPECT_FALSE(fun_ml::host_reachable(QStringLiteral("127.0.0.1; touch /tmp/x"), 1000));
}

TEST(FileHelpers, PathSplitters)
{
    // The folder includes its final separator, and both slash kinds count. Without a separator
    // path_part returns its input unchanged, so report.docx is its own folder. Despite its name,
    // file_name_part returns the extension: the text after the last point, provided that point
    // comes after the last separator. So a.tar.gz gives gz and v1.2\README gives nothing.
    struct Case {
        const char *path, *folder, *extension;
    } cases[] = {
        {"C:\\数据\\report.docx", "C:\\数据\\", "docx"},
        {"C:\\数据\\", "C:\\数据\\", ""},
        {"report.docx", "report.docx", "docx"},
        {"C:\\v1.2\\README", "C:\\v1.2\\", ""},  // the point lies in the folder
        {"/home/u/a.tar.gz", "/home/u/", "gz"},
        {"/home/u.x/file", "/home/u.x/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fun_ml::path_part(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(fun_ml::file_name_part(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension)) << c.path;
    }
}

TEST(FileHelpers, WpsInstalledWhenItRecordsAVersion)
{
    QTemporaryDir config;
    // Set before the first registry access, so that the test works on values in a temporary folder
    // and not on the user's own.
    qputenv("QUENVOR_CONFIG_DIR", config.path().toLocal8Bit());
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\kingsoft\\Office\\6.0\\Common\\Version");
    EXPECT_FALSE(fun_ml::wps_installed());
    // A value that exists but is empty counts the same as a missing one; only a version text means
    // installed.
    registry::write_string(key, QString());
    EXPECT_FALSE(fun_ml::wps_installed());
    registry::write_string(key, QStringLiteral("11.1.0.9615"));
    EXPECT_TRUE(fun_ml::wps_installed());
    // The folder is deleted when the test ends, so later tests must not be left pointing at it.
    qunsetenv("QUENVOR_CONFIG_DIR");
}

// Notes what the chooser was asked for.
class Chooser : public dialogs::Recorder {
public:
    // These two keep the folder and filter of the latest request, which the tests read from here.
    // The overrides store them and then pass the call on, so the base class still logs it and
    // supplies the queued answer.
    QString folder, filter;
    QString open_file(const QString& title, const QString& f, const QString& fl) override
    {
        folder = f, filter = fl;
        return Recorder::open_file(title, f, fl);
    }
    QString save_file(const QString& title, const QString& f, const QString& fl) override
    {
        folder = f, filter = fl;
        return Recorder::save_file(title, f, fl);
    }
};

TEST(FileHelpers, FileDialogGoesThroughTheSeam)
{
    ProgramFolder home;
    Chooser rec;
    rec.files = {home.file("a.xlsx")};
    EXPECT_EQ(fun_ml::file_dialog(false, QStringLiteral("选择文件"),
                                  QStringLiteral("excel文件(*.xls,*.xlsx,*.csv)|*.xls;*.xlsx;*.csv")),
              home.file("a.xlsx"));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("open_file"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("选择文件"));
    EXPECT_EQ(rec.folder, paths::program_folder()) << "no initial folder: the program folder";
    // The filter arrives as label and pattern pairs split by bars and leaves in Qt form: the
    // label, then the patterns in brackets with spaces in place of semicolons. The brackets
    // already in the label are kept.
    EXPECT_EQ(rec.filter, QStringLiteral("excel文件(*.xls,*.xlsx,*.csv) (*.xls *.xlsx *.csv)"));

    rec.clear();
    rec.files = {home.file("export/list")};
    // The chosen name list has no extension, so the default csv is added to the result. Two filter
    // pairs become two Qt entries joined by a double semicolon.
    EXPECT_EQ(fun_ml::file_dialog(true, QStringLiteral("保存"), QStringLiteral("文件(*.*)|*.*|CSV|*.csv"),
                                  QStringLiteral("list"), QStringLiteral("csv"), QStringLiteral("export")),
              home.file("export/list.csv"));
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("save_file"));
    EXPECT_EQ(rec.folder, home.path() + "/export/list") << "relative folder inside the program folder, file selected";
    EXPECT_EQ(rec.filter, QStringLiteral("文件(*.*) (*.*);;CSV (*.csv)"));

    rec.clear();
    EXPECT_EQ(fun_ml::file_dialog(false, QStringLiteral("t"), QString()), QString()) << "cancelled";

    rec.clear();
    // 261 characters is the shortest length refused, with a message in place of the chooser; the
    // last call shows that 260 still gets through.
    EXPECT_EQ(fun_ml::file_dialog(false, QStringLiteral("t"), QString(), QString(261, QLatin1Char('a'))), QString());
    ASSERT_EQ(rec.calls.size(), 1u) << "no chooser is opened";
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("Filename Length Overflow"));
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption() + QStringLiteral(" - FileDialog Function"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Exclamation);
    rec.clear();
    rec.files = {QStringLiteral("/x")};
    EXPECT_EQ(fun_ml::file_dialog(false, QStringLiteral("t"), QString(), QString(260, QLatin1Char('a'))),
              QStringLiteral("/x"));
}

TEST(FileHelpers, BrowseFolderGoesThroughTheSeam)
{
    dialogs::Recorder rec;
    // Two answers for three calls: they are used in order, and the third call finds none left and
    // returns an empty path.
    rec.files = {QStringLiteral("/srv/要求/A1"), QStringLiteral("/srv/b")};
    EXPECT_EQ(fun_ml::browse_folder(), QStringLiteral("/srv/要求/A1"));
    EXPECT_EQ(fun_ml::browse_folder(QStringLiteral("图片文件夹")), QStringLiteral("/srv/b"));
    EXPECT_EQ(fun_ml::browse_folder(), QString()) << "cancelled";
    ASSERT_EQ(rec.calls.size(), 3u);
    for (const auto& call : rec.calls) EXPECT_EQ(call.kind, QStringLiteral("folder"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("选择文件夹")) << "no title given";
    EXPECT_EQ(rec.calls[1].text, QStringLiteral("图片文件夹"));
}

}  // namespace
