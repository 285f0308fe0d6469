// Backup, restore, compaction and exit on temporary copies of the shipped databases.
#include "mainwindow/maintenance.h"
#include "data/db_files.h"
#include "data/mail_senders.h"
#include "platform/db/db.h"
#include "platform/db/db_maintenance.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "support/file_holder.h"
#include "support/killed_child.h"
#include "support/program_folder.h"
#include "support/small_disk.h"
#include "support/smtp_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Empty files of these names in folder; false, naming it, where one could not be made.
::testing::AssertionResult plant(const QDir& folder, const QStringList& names)
{
    for (const QString& name : names) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return ::testing::AssertionFailure() << name.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// The hidden files of folder whose names match patterns, sorted.
QStringList hidden_files(const QDir& folder, const QStringList& patterns = {QStringLiteral(".*")})
{
    // QDir::Hidden is needed because entryList leaves out dot files by default. The sort puts the
    // names in plain QString order, the same order the expected lists are sorted into.
    QStringList names = folder.entryList(patterns, QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

using maintenance::Result;

// A file that cannot be opened reads as an empty array, so comparing with the bytes taken earlier
// also notices a file that has vanished.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// −1 stands for a file that does not open or a query that fails, which keeps a missing table apart
// from an empty one with 0 rows.
qint64 count(const QString& db_path, const QString& table)
{
    db::Connection c = fun_ml::connect(db_path);
    if (!c.isOpen()) return -1;
    const db::RowSet r = c.query(QStringLiteral("SELECT count(*) FROM ") + db::quote_ident(table));
    return r.isEmpty() ? -1 : r.at(0, 0).toInt();
}

// Queues n out-of-tolerance mails in one committed transaction.
void commit_mails(const QString& size_db, int n)
{
    // The recursive part adds a row while i < n, so n = 20 gives the numbers 1 to 20. A single
    // INSERT outside a transaction commits as a whole.
    exec_sql(size_db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                     "INSERT INTO \"mail_data\" (\"序号\", \"主题\", \"发送状态\", \"邮件类型\") "
                                     "SELECT i, 'A-100超差数据(03-05)', 'False', '超差数据' FROM n")
                          .arg(n));
}

using killed_child::kill_when_ready;

// A save in another process is killed with SIGKILL inside its transaction,
// after its changes have already reached the database file: the page cache
// is kept tiny so that the pages spill before the commit. The file is left
// torn, with the hot journal that undoes the changes beside it.
void kill_save_inside_its_transaction(const QString& db_path)
{
    // Taken before the child starts, so that the check at the end can prove that uncommitted pages
    // did reach the file.
    const QByteArray committed = bytes(db_path);
    ASSERT_TRUE(kill_when_ready([&](const std::function<void()>& ready) {
        db::Connection c = fun_ml::connect(db_path);
        // 3000 rows of 400 characters are over a megabyte, far more than two cached pages, so
        // SQLite has to write changed pages to the file before any commit. ready() is called while
        // the connection is still open: closing it would roll back and remove the journal.
        if (c.exec(QStringLiteral("PRAGMA cache_size = 2")) && c.begin() &&
            c.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO \"mail_data\" (\"序号\", \"内容\") SELECT 1000 + i, printf('%0400d', i) FROM n")))
            ready();
    })) << "the child's save did not get inside its transaction";
    // Both halves are needed. A journal beside an unchanged file would leave nothing to undo, and
    // a changed file without a journal would be a finished commit.
    ASSERT_TRUE(QFileInfo::exists(db_path + QStringLiteral("-journal")) && bytes(db_path) != committed)
        << "the killed save left no hot journal over a changed file";
}

// The file opens, passes the integrity check and holds that many mails, and
// no journal lies beside it.
void expect_sound_with_mails(const QString& db_path, qint64 mails)
{
    SCOPED_TRACE(db_path.toStdString());
    // Looked at before the file is opened, because opening and reading it would make SQLite play
    // back a hot journal and remove it, and the check would then find nothing.
    EXPECT_FALSE(QFileInfo::exists(db_path + QStringLiteral("-journal")));
    // Idle connections are closed first so that the checks go through a fresh one and not one
    // opened before the file was replaced.
    db::Connection::close_idle();
    db::Connection c = fun_ml::connect(db_path);
    ASSERT_TRUE(c.isOpen()) << c.error().toStdString();
    const db::RowSet check = c.query(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_FALSE(check.failed()) << check.error().toStdString();
    EXPECT_EQ(check.text(0, 0), QStringLiteral("ok"));
    const db::RowSet n = c.query(QStringLiteral("SELECT count(*) FROM \"mail_data\""));
    ASSERT_FALSE(n.failed()) << n.error().toStdString();
    EXPECT_EQ(n.at(0, 0).toInt(), mails);
}

// While the object lives no file of this process can grow beyond a few bytes:
// every write of a file fails, as on a failing disk.
class WritesFail {
public:
    WritesFail()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write call just returns an error, and that is what the code under
        // test should meet.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        tiny.rlim_cur = 512;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~WritesFail()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // Put back after the limit, not before: in the other order a write between the two steps
        // could still kill the test program.
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

// A box that tells a full disk: an error message captioned 运行错误 that says
// so in Chinese, without SQLite's English for it and without the key.
void expect_told_full_disk(const dialogs::Recorder::Call& call)
{
    SCOPED_TRACE(call.text.toStdString());
    EXPECT_EQ(call.kind, QStringLiteral("message"));
    EXPECT_EQ(call.caption, QStringLiteral("运行错误"));
    EXPECT_EQ(call.style, dialogs::Error);
    EXPECT_TRUE(call.text.contains(QStringLiteral("磁盘空间已满")));
    EXPECT_FALSE(call.text.contains(QStringLiteral("full"), Qt::CaseInsensitive));
    // The system's own text for a full disk is No space left on device, so this catches the
    // operating system's English as the line above catches SQLite's.
    EXPECT_FALSE(call.text.contains(QStringLiteral("space"), Qt::CaseInsensitive));
    EXPECT_FALSE(call.text.contains(fun_ml::db_password()));
}

// Every test gets its own program folder and a clock standing at 2024-03-05 10:00:00, which makes
// the dated names predictable: a backup is systemdata2024-03-05.mdb, and the copy a restore keeps
// ends in -100000. The recorder takes the place of the user: files and yes_no are the answers
// given to the chooser and to questions, and calls holds what was shown, in order.
struct MenusMaintenance : ::testing::Test {
    ProgramFolder home;
    dialogs::Recorder rec;

    void SetUp() override { wallclock::set_now(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))); }
    void TearDown() override
    {
        wallclock::set_now(QDateTime());
        // TearDown runs before the members are destroyed, so the connections are closed while the
        // program folder still exists.
        db::Connection::close_idle();
    }

    QString backup(const QString& name) const { return home.file(QStringLiteral("backup/") + name); }
    QStringList backup_files() const
    {
        // Hidden files are included, so an exact comparison with this list also shows that no
        // scratch file was left in the folder.
        return QDir(home.file(QStringLiteral("backup"))).entryList(QDir::Files | QDir::Hidden);
    }
    void add_customer(const QString& name)
    {
        exec_sql(
            home.system_db(),
            QStringLiteral("INSERT INTO \"顾客名称\" (\"序号\", \"系列\", \"名称\") VALUES (1, 'A', '%1')").arg(name));
    }
    // A file that does not open also gives false, just like one without the customer.
    bool has_customer(const QString& db_path, const QString& name)
    {
        db::Connection c = fun_ml::connect(db_path);
        return c.isOpen() &&
               !c.query(QStringLiteral("SELECT 1 FROM \"顾客名称\" WHERE \"名称\" = ?"), {name}).isEmpty();
    }
    // Builds the form in which several files come as one string: the folder, then the bare names,
    // with a NUL before each name. maintenance::chosen_paths takes it apart again.
    QString nul_choice(const QStringList& names) const
    {
        QString out = home.path();
        for (const QString& n : names) out += QChar(QChar::Null) + n;
        return out;
    }
};

TEST_F(MenusMaintenance, NamesOfBackupsAndTheRestoreRule)
{
    EXPECT_EQ(maintenance::backup_name(QStringLiteral("sizedata.mdb"), QDate(2024, 3, 5)),
              QStringLiteral("sizedata2024-03-05.mdb"));
    // An empty base means that the name is refused. The rows vary one thing at a time: capital
    // letters, a missing date, a month without its leading zero, a time of five or seven digits, a
    // letter in the time, another separator, another base name.
    const struct {
        const char* name;
        const char* base;
    } cases[] = {
        {"sizedata2024-03-05.mdb", "sizedata"},
        {"systemdata2024-12-31.mdb", "systemdata"},
        {"Sizedata2024-03-05.mdb", ""},
        {"sizedata.mdb", ""},
        {"systemdata2024-3-5.mdb", ""},
        // The copies a restore keeps of the database it replaces.
        {"sizedata2024-03-05-101500.mdb", "sizedata"},
        {"systemdata2024-12-31-235959.mdb", "systemdata"},
        {"Systemdata2024-12-31-235959.mdb", ""},
        {"sizedata2024-03-05-10150.mdb", ""},
        {"sizedata2024-03-05-1015000.mdb", ""},
        {"sizedata2024-03-05-10150x.mdb", ""},
        {"sizedata2024-03-05_101500.mdb", ""},
        {"sizedata2024-03-05-101500.MDB", ""},
        {"notes2024-03-05-101500.mdb", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maintenance::restore_base(QString::fromUtf8(c.name)), QString::fromUtf8(c.base)) << c.name;
    // Without a NUL the text is one complete path. With them, /a followed by x.mdb and y.mdb gives
    // /a/x.mdb and /a/y.mdb.
    EXPECT_EQ(maintenance::chosen_paths(QStringLiteral("/a/b.mdb")), QStringList{QStringLiteral("/a/b.mdb")});
    EXPECT_EQ(maintenance::chosen_paths(QStringLiteral("/a") + QChar(QChar::Null) + QStringLiteral("x.mdb") +
                                        QChar(QChar::Null) + QStringLiteral("y.mdb")),
              (QStringList{QStringLiteral("/a/x.mdb"), QStringLiteral("/a/y.mdb")}));
}

TEST_F(MenusMaintenance, BackingUpTwiceOnOneDayKeepsOneVerifiedCopyOfTheSecond)
{
    rec.files = {home.system_db()};
    EXPECT_EQ(maintenance::data_backup(), Result::Done);
    // Added between the two runs, so finding this customer in the backup proves that the second
    // run replaced the copy of the first and did not keep it.
    add_customer(QStringLiteral("第二次"));
    rec.files = {home.system_db()};
    EXPECT_EQ(maintenance::data_backup(), Result::Done);

    // The clock stands still, so both runs produce the same dated name and one file is all there
    // may be.
    EXPECT_EQ(backup_files(), QStringList{QStringLiteral("systemdata2024-03-05.mdb")});
    EXPECT_TRUE(has_customer(backup(QStringLiteral("systemdata2024-03-05.mdb")), QStringLiteral("第二次")));
    EXPECT_TRUE(maintenance::is_valid_database(backup(QStringLiteral("systemdata2024-03-05.mdb")),
                                               QStringLiteral("systemdata")));
    ASSERT_EQ(rec.last()->kind, QStringLiteral("notice"));
    EXPECT_EQ(rec.last()->text, QStringLiteral("数据已备份到  ") + home.path() + QStringLiteral("/backup/"));
    EXPECT_EQ(rec.last()->style, dialogs::Information);
    EXPECT_EQ(rec.last()->timeout_ms, 3000);
}

TEST_F(MenusMaintenance, BothFilesOfOneChoiceAreCopiedWithOneNotice)
{
    EXPECT_EQ(maintenance::data_backup(nul_choice({QStringLiteral("systemdata.mdb"), QStringLiteral("sizedata.mdb")})),
              Result::Done);
    EXPECT_EQ(backup_files(),
              (QStringList{QStringLiteral("sizedata2024-03-05.mdb"), QStringLiteral("systemdata2024-03-05.mdb")}));
    // The path was passed in, so no chooser was opened: the single call is the closing notice,
    // shown once for both files.
    EXPECT_EQ(rec.calls.size(), 1u);
}

TEST_F(MenusMaintenance, TwoFilesPickedInTheChooserAreBothCopied)
{
    // The chooser separates its files by line breaks, while a path passed in as text uses NULs.
    // Both forms have to lead to the same two copies.
    rec.files = {home.system_db() + QLatin1Char('\n') + home.size_db()};
    EXPECT_EQ(maintenance::data_backup(), Result::Done);
    EXPECT_EQ(backup_files(),
              (QStringList{QStringLiteral("sizedata2024-03-05.mdb"), QStringLiteral("systemdata2024-03-05.mdb")}));
    EXPECT_EQ(rec.calls.front().kind, QStringLiteral("open_files"));
}

TEST_F(MenusMaintenance, BackupStopsAtAFileAnotherProgramHolds)
{
    Holder holder(home.size_db());
    EXPECT_EQ(maintenance::data_backup(nul_choice({QStringLiteral("systemdata.mdb"), QStringLiteral("sizedata.mdb")})),
              Result::Refused);
    // The files are taken in the order chosen, so systemdata.mdb was already copied when the held
    // one was reached. That copy stays, and no success notice is shown.
    EXPECT_EQ(backup_files(), QStringList{QStringLiteral("systemdata2024-03-05.mdb")});
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("文件已打开不能操作")});
}

TEST_F(MenusMaintenance, BackupFailuresAndNothingChosen)
{
    // The chooser has no answer prepared, which stands for a user who cancels it.
    EXPECT_EQ(maintenance::data_backup(), Result::NothingChosen);
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("选择备份文件"), QStringLiteral("没有选择文件")}));

    QFile junk(home.file(QStringLiteral("junk.mdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 8192 bytes of x lack the header of an SQLite file, so this file exists and can be read but
    // is no database.
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    for (const QString& chosen : {home.file(QStringLiteral("missing.mdb")), home.file(QStringLiteral("junk.mdb"))}) {
        rec.clear();
        EXPECT_EQ(maintenance::data_backup(chosen), Result::Failed);
        // Two boxes in a fixed order: first the cause with the name of the file, then the general
        // failure.
        ASSERT_EQ(rec.calls.size(), 2u);
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
        EXPECT_TRUE(rec.calls[0].text.contains(QFileInfo(chosen).fileName())) << rec.calls[0].text.toStdString();
        EXPECT_EQ(rec.calls[1].text, QStringLiteral("不能完成数据备份！"));
        EXPECT_EQ(rec.calls[1].caption, QStringLiteral("运行错误"));
        EXPECT_EQ(rec.calls[1].style, dialogs::Error);
    }
    EXPECT_TRUE(backup_files().isEmpty());
}

// A backup that cannot be written says why, as the compaction does, and
// leaves nothing half-written in the backup folder.
TEST_F(MenusMaintenance, ABackupThatCannotBeWrittenNamesTheCause)
{
    const struct {
        const char* what;
        // Returns the object that keeps writes failing for as long as it lives, or null where the
        // failure cannot be set up. shared_ptr<void> lets one table hold a small disk and a
        // WritesFail, and still runs the right destructor.
        std::function<std::shared_ptr<void>()> fail_writes;
        QString cause;
    } cases[] = {
        {"a full disk",
         [&]() -> std::shared_ptr<void> {
             // The disk is laid over the backup folder only, so the source database can still be
             // read while its copy finds no room.
             auto disk = std::make_shared<SmallDisk>(home.file(QStringLiteral("backup")));
             if (!disk->mounted()) return nullptr;
             disk->fill();
             return disk;
         },
         QStringLiteral("磁盘空间已满")},
        {"failing writes", [] { return std::make_shared<WritesFail>(); }, QStringLiteral("磁盘读写出错")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear();
        // Held in a variable for the whole pass. A temporary would be destroyed at the end of the
        // statement, and the backup would then succeed.
        const std::shared_ptr<void> failing = c.fail_writes();
        if (!failing) continue;  // no tmpfs can be mounted here
        EXPECT_EQ(maintenance::data_backup(home.size_db()), Result::Failed);
        // Listed while the failure still lasts, so on the full disk this is the content of that
        // disk and not of the folder beneath it.
        const QStringList left = QDir(home.file(QStringLiteral("backup"))).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(rec.calls.size(), 2u) << rec.texts().join('|').toStdString();
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
        EXPECT_EQ(rec.calls[0].caption, QStringLiteral("运行错误"));
        EXPECT_EQ(rec.calls[0].style, dialogs::Error);
        EXPECT_TRUE(rec.calls[0].text.contains(c.cause)) << rec.calls[0].text.toStdString();
        EXPECT_FALSE(rec.calls[0].text.contains(fun_ml::db_password()));
        if (c.cause == QStringLiteral("磁盘空间已满")) expect_told_full_disk(rec.calls[0]);
        EXPECT_EQ(rec.calls[1].text, QStringLiteral("不能完成数据备份！"));
        // filler is the file that takes up the small disk. With failing writes the folder has to
        // be empty.
        EXPECT_TRUE(left.isEmpty() || left == QStringList{QStringLiteral("filler")}) << left.join('|').toStdString();
    }
}

TEST_F(MenusMaintenance, RestoreReplacesTheDatabaseAndKeepsADatedCopyOfTheOldOne)
{
    ASSERT_EQ(maintenance::data_backup(home.system_db()), Result::Done);
    // Added after the backup, so this customer exists only in the database about to be replaced.
    // It must vanish from there and be found in the copy that is kept.
    add_customer(QStringLiteral("还原后消失"));
    rec.clear();
    rec.files = {backup(QStringLiteral("systemdata2024-03-05.mdb"))};
    rec.yes_no = {true};
    EXPECT_EQ(maintenance::data_restore(), Result::Done);

    EXPECT_FALSE(has_customer(home.system_db(), QStringLiteral("还原后消失")));
    // The time part comes from the fixed clock: 10:00:00 becomes 100000.
    const QString kept = backup(QStringLiteral("systemdata2024-03-05-100000.mdb"));
    EXPECT_EQ(kept, maintenance::replaced_copy_path(QStringLiteral("systemdata"), wallclock::now()));
    EXPECT_TRUE(has_customer(kept, QStringLiteral("还原后消失")));
    // The exact list also proves the order: the chooser, the question, then the notice, with no
    // failure box between them.
    EXPECT_EQ(rec.texts(),
              (QStringList{QStringLiteral("选择还原文件"), QStringLiteral("还原后将覆盖原有数据，确定还原吗?"),
                           QStringLiteral("数据已经成功还原")}));
    EXPECT_EQ(rec.last()->timeout_ms, 2000);
    // Nothing of the work is left behind beside the databases.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".*part*")}, QDir::Files | QDir::Hidden), QStringList());
}

// Every file the restore keeps restores as any backup does: the copy of the
// replaced database is taken back, is only read, and the restore of it keeps
// a copy of its own under a name of its own, also within the same second.
TEST_F(MenusMaintenance, TheCopyARestoreKeptRestoresAsAnyBackup)
{
    // Two customers tell the states apart: 还原前 is only in the backup, 备份之后 only in the database
    // replaced by the first restore and so in the copy kept of it.
    add_customer(QStringLiteral("还原前"));
    ASSERT_EQ(maintenance::data_backup(home.system_db()), Result::Done);
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM \"顾客名称\""));
    add_customer(QStringLiteral("备份之后"));
    rec.yes_no = {true};
    ASSERT_EQ(maintenance::data_restore(backup(QStringLiteral("systemdata2024-03-05.mdb"))), Result::Done);
    const QString kept = backup(QStringLiteral("systemdata2024-03-05-100000.mdb"));
    ASSERT_TRUE(has_customer(kept, QStringLiteral("备份之后")));
    const QByteArray kept_bytes = bytes(kept);

    // The first pass runs in the very second in which the kept copy was made, so the name ending
    // in -100000 is taken and the new copy needs another one. The second pass runs at 11:30:15,
    // where the plain name ending in -113015 is free.
    for (const QDateTime& when : {wallclock::now(), QDateTime(QDate(2024, 3, 5), QTime(11, 30, 15))}) {
        SCOPED_TRACE(when.toString(Qt::ISODate).toStdString());
        wallclock::set_now(when);
        const QStringList before = backup_files();
        rec.clear();
        rec.files = {kept};
        rec.yes_no = {true};
        EXPECT_EQ(maintenance::data_restore(), Result::Done);
        EXPECT_EQ(rec.texts(),
                  (QStringList{QStringLiteral("选择还原文件"), QStringLiteral("还原后将覆盖原有数据，确定还原吗?"),
                               QStringLiteral("数据已经成功还原")}));
        EXPECT_TRUE(has_customer(home.system_db(), QStringLiteral("备份之后")));
        EXPECT_FALSE(has_customer(home.system_db(), QStringLiteral("还原前")));
        EXPECT_EQ(bytes(kept), kept_bytes) << "the chosen copy is only read";
        // One new copy, of the database as it was before this restore.
        QStringList added = backup_files();
        // Removing the names seen before leaves just the files this restore has added.
        for (const QString& name : before) added.removeOne(name);
        ASSERT_EQ(added.size(), 1) << backup_files().join(' ').toStdString();
        // A name chosen to get round a clash must still follow the restore rule, or the program
        // could not take back its own copy.
        EXPECT_EQ(maintenance::restore_base(added[0]), QStringLiteral("systemdata")) << added[0].toStdString();
        EXPECT_TRUE(maintenance::is_valid_database(backup(added[0]), QStringLiteral("systemdata")));
    }
    EXPECT_TRUE(backup_files().contains(QStringLiteral("systemdata2024-03-05-113015.mdb")));
    // Whatever the restores left in the backup folder restores.
    for (const QString& name : backup_files()) {
        // The list was read once when the loop began, so the copies made by these restores are not
        // visited themselves and the loop ends.
        SCOPED_TRACE(name.toStdString());
        rec.clear();
        rec.yes_no = {true};
        EXPECT_EQ(maintenance::data_restore(backup(name)), Result::Done) << rec.texts().join('|').toStdString();
    }
}

// A restore whose copy of the replaced database cannot be written says why, in
// Chinese, before its own notice, whether that copy is an export of a sound
// database or the bytes of a damaged one; the files are as they were.
TEST_F(MenusMaintenance, ARestoreOnAFullDiskSaysTheDiskIsFull)
{
    ASSERT_EQ(maintenance::data_backup(home.size_db()), Result::Done);
    const QString chosen = home.file(QStringLiteral("sizedata2024-03-05.mdb"));
    // The backup is moved into the program folder, because the small disk is about to be laid over
    // the backup folder and would hide it.
    ASSERT_TRUE(QFile::rename(backup(QStringLiteral("sizedata2024-03-05.mdb")), chosen));
    SmallDisk disk(home.file(QStringLiteral("backup")));
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    disk.fill();
    const QByteArray chosen_before = bytes(chosen);
    // The sound database has to come first: the second pass overwrites it with junk, and nothing
    // brings it back.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "over a damaged database" : "over a sound database");
        if (damaged) {
            QFile file(home.size_db());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file is closed when this block ends, so the bytes read next for the comparison
            // include the junk.
            file.write(QByteArray(8192, 'x'));
        }
        const QByteArray size_before = bytes(home.size_db());
        rec.clear();
        rec.yes_no = {true};
        EXPECT_EQ(maintenance::data_restore(chosen), Result::Failed);
        // The question, the cause and the closing notice. The user has already said yes when the
        // copy fails, so the question is among them.
        ASSERT_EQ(rec.calls.size(), 3u) << rec.texts().join('|').toStdString();
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("还原后将覆盖原有数据，确定还原吗?"));
        expect_told_full_disk(rec.calls[1]);
        EXPECT_EQ(rec.calls[2].text, QStringLiteral("不能完成数据还原，请进入系统后未做任何操作时进行！"));
        EXPECT_EQ(rec.calls[2].caption, QStringLiteral("运行错误"));
        EXPECT_EQ(rec.calls[2].style, dialogs::Error);
        EXPECT_EQ(bytes(home.size_db()), size_before);
        EXPECT_EQ(bytes(chosen), chosen_before);
        // The copy that did not fit is gone from the small disk, and its filler is all that
        // remains.
        EXPECT_EQ(backup_files(), QStringList{QStringLiteral("filler")});
        EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST_F(MenusMaintenance, RestoreRefusesWrongNamesAndFilesThatAreNoSuchDatabase)
{
    ASSERT_EQ(maintenance::data_backup(nul_choice({QStringLiteral("systemdata.mdb"), QStringLiteral("sizedata.mdb")})),
              Result::Done);
    QDir().mkpath(home.file(QStringLiteral("other")));
    // A sound database of the other kind under a restorable name.
    QFile::copy(backup(QStringLiteral("systemdata2024-03-05.mdb")),
                home.file(QStringLiteral("other/sizedata2024-03-04.mdb")));
    // Not a database at all.
    QFile junk(home.file(QStringLiteral("other/systemdata2024-03-04.mdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 zero bytes under a name the rule accepts: only a look into the content can refuse this
    // file.
    junk.write(QByteArray(4096, '\0'));
    junk.close();
    // Renamed copies that the name rule refuses.
    QFile::copy(backup(QStringLiteral("sizedata2024-03-05.mdb")),
                home.file(QStringLiteral("other/Sizedata2024-03-05.mdb")));
    QFile::copy(backup(QStringLiteral("sizedata2024-03-05.mdb")), home.file(QStringLiteral("other/sizedata.mdb")));

    const QByteArray system_before = bytes(home.system_db()), size_before = bytes(home.size_db());
    // The first two are refused by name although their content is sound, the last two by content
    // although their names are right. sizedata2024-03-04.mdb holds a sound database, but the one
    // of systemdata.
    for (const char* name :
         {"Sizedata2024-03-05.mdb", "sizedata.mdb", "sizedata2024-03-04.mdb", "systemdata2024-03-04.mdb"}) {
        SCOPED_TRACE(name);
        rec.clear();
        rec.yes_no = {true};
        EXPECT_EQ(maintenance::data_restore(home.file(QStringLiteral("other/") + QString::fromUtf8(name))),
                  Result::Refused);
        // One text only: the refusal comes before the question, so the prepared yes is not asked
        // for.
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("只能选择正常备份文件进行还原")});
    }
    EXPECT_EQ(bytes(home.system_db()), system_before);
    EXPECT_EQ(bytes(home.size_db()), size_before);
}

// A system file as the program shipped it before the table of confirmed
// reset addresses came: without that table and without its reserved name.
void make_previous_version_system_file(const QString& path)
{
    // The table and its row in Retain_data have to go together, since a list of reserved names
    // that still held mail_man_confirm would not match the older file.
    exec_sql(path, QStringLiteral(
                       "DROP TABLE \"mail_man_confirm\"; "
                       "DELETE FROM \"Retain_data\" WHERE \"表名\" = '程序保留' AND \"数据\" = 'mail_man_confirm'"));
}

QStringList tables_of(const QString& db_path)
{
    // A fresh connection reads the tables of the file that now lies at this path. A failed listing
    // gives an empty list, which does not compare equal to the tables of a real database.
    db::Connection::close_idle();
    db::Connection c = fun_ml::connect(db_path);
    QStringList names = db::table_names(c).value_or(QStringList());
    names.sort();
    return names;
}

// Every backup of systemdata.mdb that the version before the confirmed reset
// addresses wrote lacks their table; it restores, and the restored file has
// every table of the current one (the missing one empty) before anything
// reads it. A file that lacks a table no version was without stays refused.
TEST_F(MenusMaintenance, RestoreTakesABackupOfTheVersionBeforeTheConfirmedResetAddresses)
{
    const QStringList current_tables = tables_of(home.system_db());
    ASSERT_TRUE(current_tables.contains(QStringLiteral("mail_man_confirm")));
    // The earlier version's program folder, backed up there by 数据备份.
    const QString earlier = home.file(QStringLiteral("earlier/systemdata.mdb"));
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("earlier"))));
    // The copy keeps the name systemdata.mdb in its own folder, because the name of a backup is
    // made from the name of its source.
    ASSERT_TRUE(QFile::copy(home.system_db(), earlier));
    make_previous_version_system_file(earlier);
    exec_sql(earlier,
             QStringLiteral("INSERT INTO \"顾客名称\" (\"序号\", \"系列\", \"名称\") VALUES (1, 'A', '旧版本的')"));
    ASSERT_EQ(maintenance::data_backup(earlier), Result::Done);
    const QString old_backup = backup(QStringLiteral("systemdata2024-03-05.mdb"));
    // Makes sure that the backup did not add the table itself. If it had, the restore below would
    // have nothing to make up for.
    ASSERT_FALSE(tables_of(old_backup).contains(QStringLiteral("mail_man_confirm")));
    const QByteArray old_bytes = bytes(old_backup);

    add_customer(QStringLiteral("还原后消失"));
    rec.clear();
    rec.yes_no = {true};
    EXPECT_EQ(maintenance::data_restore(old_backup), Result::Done);
    EXPECT_EQ(rec.texts(),
              (QStringList{QStringLiteral("还原后将覆盖原有数据，确定还原吗?"), QStringLiteral("数据已经成功还原")}));
    EXPECT_TRUE(has_customer(home.system_db(), QStringLiteral("旧版本的")));
    EXPECT_FALSE(has_customer(home.system_db(), QStringLiteral("还原后消失")));
    // The same list as before the restore, so the missing table was added and no other one was
    // lost or left over.
    EXPECT_EQ(tables_of(home.system_db()), current_tables);
    // 0 and not −1: the table can be queried and is empty.
    EXPECT_EQ(count(home.system_db(), QStringLiteral("mail_man_confirm")), 0);
    EXPECT_EQ(bytes(old_backup), old_bytes) << "the backup itself is only read";
    // The restored file is a system file by the program's own check, and so is the old backup still.
    EXPECT_TRUE(maintenance::is_valid_database(home.system_db(), QStringLiteral("systemdata")));
    // The old backup passes the same check although it still lacks the table, which is why it can
    // be restored again.
    EXPECT_TRUE(maintenance::is_valid_database(old_backup, QStringLiteral("systemdata")));

    // Without a table that every version had it is no system file.
    const QString broken = home.file(QStringLiteral("earlier/systemdata2024-03-04.mdb"));
    ASSERT_TRUE(QFile::copy(old_backup, broken));
    // The copy lacks mail_man_confirm as well, which alone is accepted, so the refusal must come
    // from MSysCaoZuo.
    exec_sql(broken, QStringLiteral("DROP TABLE \"MSysCaoZuo\""));
    const QByteArray system_before = bytes(home.system_db());
    rec.clear();
    rec.yes_no = {true};
    EXPECT_EQ(maintenance::data_restore(broken), Result::Refused);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("只能选择正常备份文件进行还原")});
    EXPECT_EQ(bytes(home.system_db()), system_before);
}

TEST_F(MenusMaintenance, RestoreRefusalsBeforeTheQuestion)
{
    ASSERT_EQ(maintenance::data_backup(home.size_db()), Result::Done);
    const QString file = backup(QStringLiteral("sizedata2024-03-05.mdb"));

    // An empty path passed in means that nothing was chosen. It does not open the chooser: the
    // list of texts below has no 选择还原文件.
    EXPECT_EQ(maintenance::data_restore(QString()), Result::NothingChosen);
    EXPECT_EQ(maintenance::data_restore(home.file(QStringLiteral("backup")) + QChar(QChar::Null) +
                                        QStringLiteral("a.mdb") + QChar(QChar::Null) + QStringLiteral("b.mdb")),
              Result::Refused);
    {
        // The holder lives only to the end of this block, so the next call finds the file free
        // again and gets as far as the question.
        Holder holder(home.size_db());
        EXPECT_EQ(maintenance::data_restore(file), Result::Refused);
    }
    rec.yes_no = {false};
    const QByteArray before = bytes(home.size_db());
    EXPECT_EQ(maintenance::data_restore(file), Result::Declined);
    EXPECT_EQ(bytes(home.size_db()), before);
    // The recorder was not cleared, so the list starts with the notice of the backup made at the
    // top. After that comes one text per call, in the order of the calls.
    EXPECT_EQ(rec.texts(),
              (QStringList{QStringLiteral("数据已备份到  ") + home.path() + QStringLiteral("/backup/"),
                           QStringLiteral("没有选择文件"), QStringLiteral("只能逐个选择文件进行还原"),
                           QStringLiteral("文件已打开不能操作"), QStringLiteral("还原后将覆盖原有数据，确定还原吗?")}));
    // No copy of the database was made for a restore that the user declined.
    EXPECT_EQ(backup_files(), QStringList{QStringLiteral("sizedata2024-03-05.mdb")});
}

TEST_F(MenusMaintenance, CompactionShrinksBothFilesAndKeepsTheDaysSafetyCopies)
{
    // 3000 rows of 500 characters are written and deleted again. The rows are gone, but the file
    // keeps some 1.5 MB of free pages, and these are what the compaction has to give back.
    exec_sql(home.system_db(),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO \"mail_man_set\" (\"收件人姓名\") SELECT printf('%0500d', i) FROM n; "
                            "DELETE FROM \"mail_man_set\""));
    add_customer(QStringLiteral("留下"));
    const qint64 before = QFileInfo(home.system_db()).size();

    std::vector<bool> busy;
    EXPECT_EQ(maintenance::data_compact([&](bool b) { busy.push_back(b); }), Result::Done);
    // The callback is told true at the start and false at the end, once for the whole run and not
    // once per file.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_LT(QFileInfo(home.system_db()).size(), before / 4);
    EXPECT_TRUE(has_customer(home.system_db(), QStringLiteral("留下")));
    // 0 shows that the compacted file opens and still has the table; −1 would mean that it does
    // not.
    EXPECT_EQ(count(home.size_db(), QStringLiteral("mail_data")), 0);
    EXPECT_EQ(backup_files(),
              (QStringList{QStringLiteral("sizedata2024-03-05.mdb"), QStringLiteral("systemdata2024-03-05.mdb")}));
    EXPECT_TRUE(has_customer(backup(QStringLiteral("systemdata2024-03-05.mdb")), QStringLiteral("留下")));
    // The compacted output carries this dated name in the program folder while the work goes on.
    // It must have taken the place of the database and not stay beside it.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("systemdata2024-03-05.mdb"))));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("工程数据库压缩成功！"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("压缩数据文件"));
}

// A compacted output already there is overwritten only on Yes: No cancels the
// command before it touches a file of that database (its day's backup
// included) or the next one, and no failure is told.
TEST_F(MenusMaintenance, CompactionAnsweredNoTouchesNoFileAndTellsNoFailure)
{
    ASSERT_EQ(maintenance::data_backup(nul_choice({QStringLiteral("systemdata.mdb"), QStringLiteral("sizedata.mdb")})),
              Result::Done);
    // Makes systemdata.mdb differ from its backup of the day, so a backup renewed too early would
    // show in the comparison.
    add_customer(QStringLiteral("备份之后"));
    const QStringList files = {home.system_db(), home.size_db(), backup(QStringLiteral("systemdata2024-03-05.mdb")),
                               backup(QStringLiteral("sizedata2024-03-05.mdb"))};
    // On systemdata.mdb, the first: nothing is compacted.
    QFile::copy(home.size_db(), home.file(QStringLiteral("systemdata2024-03-05.mdb")));
    QList<QByteArray> files_before;
    for (const QString& f : files) files_before << bytes(f);
    rec.clear();
    rec.yes_no = {false};
    EXPECT_EQ(maintenance::data_compact(), Result::Declined);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("此压缩文件已存在是否将其覆盖？")});
    for (int i = 0; i < files.size(); ++i) EXPECT_EQ(bytes(files[i]), files_before[i]) << files[i].toStdString();
    EXPECT_EQ(bytes(home.file(QStringLiteral("systemdata2024-03-05.mdb"))), bytes(home.size_db()));

    // On sizedata.mdb, the last: systemdata.mdb is compacted, sizedata.mdb and its backup stay.
    QFile::remove(home.file(QStringLiteral("systemdata2024-03-05.mdb")));
    QFile::copy(home.system_db(), home.file(QStringLiteral("sizedata2024-03-05.mdb")));
    rec.clear();
    rec.yes_no = {false};
    EXPECT_EQ(maintenance::data_compact(), Result::Declined);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("此压缩文件已存在是否将其覆盖？")});
    // The backup of the day now holds the customer added after it was made, so the compaction of
    // the first file did renew it.
    EXPECT_TRUE(has_customer(backup(QStringLiteral("systemdata2024-03-05.mdb")), QStringLiteral("备份之后")));
    // Indexes 1 and 3 of files are sizedata.mdb and its backup, compared with the bytes taken
    // before the first run.
    EXPECT_EQ(bytes(home.size_db()), files_before[1]);
    EXPECT_EQ(bytes(backup(QStringLiteral("sizedata2024-03-05.mdb"))), files_before[3]);

    // Yes overwrites it.
    rec.clear();
    rec.yes_no = {true};
    EXPECT_EQ(maintenance::data_compact(), Result::Done);
    EXPECT_EQ(rec.texts(),
              (QStringList{QStringLiteral("此压缩文件已存在是否将其覆盖？"), QStringLiteral("工程数据库压缩成功！")}));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("sizedata2024-03-05.mdb"))));
    EXPECT_TRUE(maintenance::is_valid_database(home.size_db(), QStringLiteral("sizedata")));
}

TEST_F(MenusMaintenance, CompactionFailuresNeverLeaveADatabaseMissing)
{
    {
        // One held database refuses the command. The block lets go of it again before the next
        // part.
        Holder holder(home.size_db());
        EXPECT_EQ(maintenance::data_compact(), Result::Refused);
        EXPECT_EQ(rec.last()->text, QStringLiteral("文件已打开不能操作"));
        EXPECT_EQ(rec.last()->timeout_ms, 2000);
    }
    EXPECT_TRUE(maintenance::is_valid_database(home.system_db(), QStringLiteral("systemdata")));

    // No backup folder can be made: no safety copy, so nothing is touched.
    QDir(home.file(QStringLiteral("backup"))).removeRecursively();
    // A plain file with the name of the folder stands in its way, so the folder cannot be created.
    QFile blocker(home.file(QStringLiteral("backup")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray system_before = bytes(home.system_db()), size_before = bytes(home.size_db());
    rec.clear();
    EXPECT_EQ(maintenance::data_compact(), Result::Failed);
    EXPECT_EQ(bytes(home.system_db()), system_before);
    EXPECT_EQ(bytes(home.size_db()), size_before);
    // Both files are tried and both are named, joined by 、 after the line break.
    EXPECT_EQ(rec.last()->text, QStringLiteral("压缩和修复数据库失败！\r未能压缩：systemdata.mdb、sizedata.mdb"));
    EXPECT_EQ(rec.last()->caption, QStringLiteral("运行错误"));
}

TEST_F(MenusMaintenance, CompactionAfterACrashedSaveKeepsTheLastCommittedState)
{
    commit_mails(home.size_db(), 20);
    // After this 20 mails are committed, and some of the 3000 uncommitted rows already lie in the
    // file. Only the journal beside it can tell the two apart.
    kill_save_inside_its_transaction(home.size_db());

    EXPECT_EQ(maintenance::data_compact(), Result::Done);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("工程数据库压缩成功！")});
    expect_sound_with_mails(home.size_db(), 20);
    // The safety copy has to hold the recovered state too. A plain copy of the file without its
    // journal would have kept the torn pages.
    expect_sound_with_mails(backup(QStringLiteral("sizedata2024-03-05.mdb")), 20);
}

TEST_F(MenusMaintenance, RestoreOverACrashedSaveLeavesNoJournalOfTheOldFile)
{
    commit_mails(home.size_db(), 20);
    ASSERT_EQ(maintenance::data_backup(home.size_db()), Result::Done);
    // Gives three states to tell apart: 20 mails in the backup, 5 committed in the database, and
    // the unfinished rows of the killed save on top.
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM \"mail_data\" WHERE \"序号\" > 5"));
    kill_save_inside_its_transaction(home.size_db());

    rec.clear();
    rec.yes_no = {true};
    EXPECT_EQ(maintenance::data_restore(backup(QStringLiteral("sizedata2024-03-05.mdb"))), Result::Done);
    EXPECT_EQ(rec.last()->text, QStringLiteral("数据已经成功还原"));
    // If the journal of the old file stayed beside the restored one, SQLite could play its pages
    // back into the new file at the next opening and damage it.
    expect_sound_with_mails(home.size_db(), 20);
    // The copy kept of the replaced database holds its last committed state.
    expect_sound_with_mails(maintenance::replaced_copy_path(QStringLiteral("sizedata"), wallclock::now()), 5);
}

TEST_F(MenusMaintenance, RestoreOverAFileThatIsNoLongerADatabaseKeepsItsBytes)
{
    ASSERT_EQ(maintenance::data_backup(home.size_db()), Result::Done);
    const QByteArray junk(8192, 'x');
    QFile damaged(home.size_db());
    // Truncate replaces the whole content, so nothing of the database is left for SQLite to
    // recognise.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate) && damaged.write(junk) == junk.size());
    damaged.close();
    rec.yes_no = {true};
    // A damaged database is no reason to refuse, since replacing it is just what a restore is for.
    EXPECT_EQ(maintenance::data_restore(backup(QStringLiteral("sizedata2024-03-05.mdb"))), Result::Done);
    expect_sound_with_mails(home.size_db(), 0);
    const QString kept = maintenance::replaced_copy_path(QStringLiteral("sizedata"), wallclock::now());
    // Junk cannot be exported as a database, so the copy has to be the bytes themselves.
    EXPECT_EQ(bytes(kept), junk);
    // Qt reports the rights of the current user beside those of the owner, so read and write for
    // the owner alone shows up as four flags.
    EXPECT_EQ(QFileInfo(kept).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(MenusMaintenance, RestoreChooserTakesSeveralFilesAndRefusesThem)
{
    // Neither file exists in the backup folder. The refusal comes from the number of files, before
    // any of them is opened.
    rec.files = {backup(QStringLiteral("sizedata2024-03-05.mdb")) + QLatin1Char('\n') +
                 backup(QStringLiteral("systemdata2024-03-05.mdb"))};
    const QByteArray before = bytes(home.size_db());
    EXPECT_EQ(maintenance::data_restore(), Result::Refused);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("open_files"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("选择还原文件"));
    EXPECT_EQ(rec.calls[1].text, QStringLiteral("只能逐个选择文件进行还原"));
    EXPECT_EQ(rec.calls[1].style, dialogs::Information);
    EXPECT_EQ(rec.calls[1].timeout_ms, 3000);
    EXPECT_EQ(bytes(home.size_db()), before);
}

// The day's backups are made; then a compaction meets writes that fail
// (set up by fail_writes, which returns the object that keeps them failing).
// Nothing may be lost: the day's backups, the databases and the folders stay
// as they were, and the failure names the cause.
template <typename MakeWritesFail>
void expect_failed_compaction_loses_nothing(MenusMaintenance& t, MakeWritesFail fail_writes, const QString& cause)
{
    // This run makes the day's backups that the failing run could spoil. An ASSERT leaves only
    // this helper, not the test that called it.
    ASSERT_EQ(maintenance::data_compact(), Result::Done);
    // The database grows well beyond its backup of the day.
    exec_sql(t.home.system_db(),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                            "INSERT INTO \"mail_man_set\" (\"收件人姓名\") SELECT printf('%0500d', i) FROM n"));
    const QString day_backup = t.backup(QStringLiteral("systemdata2024-03-05.mdb"));
    const QByteArray system_before = bytes(t.home.system_db()), size_before = bytes(t.home.size_db());
    const QByteArray backup_before = bytes(day_backup);
    // Taken after the first compaction, with hidden files, so that a scratch file left in the
    // program folder by the failing run shows up as a difference.
    const QStringList folder_before = QDir(t.home.path()).entryList(QDir::Files | QDir::Hidden);
    t.rec.clear();
    {
        // The returned object must live until the compaction is over. For the full disk it is a
        // plain 0 and the disk itself keeps the failure going, hence maybe_unused.
        [[maybe_unused]] const auto failing = fail_writes();
        EXPECT_EQ(maintenance::data_compact(), Result::Failed);
    }
    EXPECT_EQ(bytes(day_backup), backup_before) << "the day's backup is kept";
    EXPECT_EQ(bytes(t.home.system_db()), system_before);
    EXPECT_EQ(bytes(t.home.size_db()), size_before);
    EXPECT_EQ(QDir(t.home.path()).entryList(QDir::Files | QDir::Hidden), folder_before);
    EXPECT_EQ(QDir(t.home.file(QStringLiteral("backup"))).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
              QStringList())
        << "no scratch file is left";
    // One box with the cause for each of the two databases, then the closing notice that names
    // both.
    ASSERT_EQ(t.rec.calls.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const dialogs::Recorder::Call& call = t.rec.calls[i];
        EXPECT_EQ(call.kind, QStringLiteral("message"));
        EXPECT_EQ(call.caption, QStringLiteral("运行错误"));
        EXPECT_TRUE(call.text.contains(cause)) << call.text.toStdString();
        EXPECT_FALSE(call.text.contains(QStringLiteral("Unknown error")));
        EXPECT_FALSE(call.text.contains(fun_ml::db_password()));
    }
    EXPECT_EQ(t.rec.calls[2].text, QStringLiteral("压缩和修复数据库失败！\r未能压缩：systemdata.mdb、sizedata.mdb"));
}

TEST_F(MenusMaintenance, CompactionOnAFullDiskKeepsTheDaysBackupAndSaysTheDiskIsFull)
{
    // Mounted before the helper runs, so its first compaction puts the backups of the day on this
    // disk. The disk is filled only afterwards, when the second one starts.
    SmallDisk disk(home.file(QStringLiteral("backup")));
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    expect_failed_compaction_loses_nothing(
        *this, [&] { return (disk.fill(), 0); }, QStringLiteral("磁盘空间已满"));
    // Checked once more because a failed ASSERT in the helper returns here, and the next lines
    // index into the calls.
    ASSERT_EQ(rec.calls.size(), 3u);
    expect_told_full_disk(rec.calls[0]);
    expect_told_full_disk(rec.calls[1]);
}

TEST_F(MenusMaintenance, CompactionWhoseWritesFailKeepsTheDaysBackupAndNamesTheCause)
{
    // WritesFail is handed over by pointer, so there is a single object, and the limit is put back
    // once, when the helper's block ends.
    expect_failed_compaction_loses_nothing(
        *this, [] { return std::make_unique<WritesFail>(); }, QStringLiteral("磁盘读写出错"));
}

// A compaction in which one file fails ends with the failure of that file,
// whichever of the two it is and whatever the other did; the file that failed
// is as it was, the other compacted. The failure is made by the check of the
// compacted copy: it holds a table that the database does not.
TEST_F(MenusMaintenance, CompactionInWhichAFileFailsEndsWithThatFilesFailure)
{
    const struct {
        QStringList failing;
        const char* closing;
    } cases[] = {
        {{QStringLiteral("systemdata")}, "压缩和修复数据库失败！\r未能压缩：systemdata.mdb"},
        {{QStringLiteral("sizedata")}, "压缩和修复数据库失败！\r未能压缩：sizedata.mdb"},
        {{QStringLiteral("systemdata"), QStringLiteral("sizedata")},
         "压缩和修复数据库失败！\r未能压缩：systemdata.mdb、sizedata.mdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing.join(QLatin1Char('+')).toStdString());
        // The hook is called with the path of a copy before that copy is checked. The extra table
        // it creates there makes the check fail. The name test limits this to the compacted copies
        // of the chosen databases, so the safety copies, which end in .part, stay sound.
        db_maintenance::set_before_verify_hook([&](const QString& path) {
            const QString name = QFileInfo(path).fileName();
            for (const QString& base : c.failing)
                if (name.startsWith(QLatin1Char('.') + base) && name.endsWith(QStringLiteral(".compacting")))
                    fun_ml::connect(path).exec(QStringLiteral("CREATE TABLE \"多余\" (x)"));
        });
        add_customer(QStringLiteral("压缩前"));
        const QByteArray system_before = bytes(home.system_db()), size_before = bytes(home.size_db());
        rec.clear();
        EXPECT_EQ(maintenance::data_compact(), Result::Failed);
        // The hook is shared by the whole test program and refers to local variables, so it is
        // cleared before an ASSERT can leave the test.
        db_maintenance::set_before_verify_hook(nullptr);

        ASSERT_FALSE(rec.texts().isEmpty());
        EXPECT_FALSE(rec.texts().contains(QStringLiteral("工程数据库压缩成功！")))
            << rec.texts().join('|').toStdString();
        EXPECT_EQ(rec.last()->text, QString::fromUtf8(c.closing));
        EXPECT_EQ(rec.last()->caption, QStringLiteral("运行错误"));
        EXPECT_EQ(rec.last()->timeout_ms, 2000);
        // Each failure is told with its cause before the closing notice.
        EXPECT_EQ(rec.calls.size(), size_t(c.failing.size()) + 1);
        // Written as i + 1 < size so that an empty list does not wrap round the unsigned size. The
        // last call, the closing notice, is left out.
        for (size_t i = 0; i + 1 < rec.calls.size(); ++i)
            EXPECT_TRUE(rec.calls[i].text.contains(QStringLiteral("多出表 多余"))) << rec.calls[i].text.toStdString();
        // Two truths are compared: the bytes are unchanged exactly when this database is among the
        // failing ones. A file that compacted well must have changed.
        EXPECT_EQ(bytes(home.system_db()) == system_before, c.failing.contains(QStringLiteral("systemdata")));
        EXPECT_EQ(bytes(home.size_db()) == size_before, c.failing.contains(QStringLiteral("sizedata")));
        EXPECT_TRUE(has_customer(home.system_db(), QStringLiteral("压缩前")));
        EXPECT_TRUE(maintenance::is_valid_database(home.size_db(), QStringLiteral("sizedata")));
        EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
        // Empties the table so that the next pass adds its customer to the same starting state.
        exec_sql(home.system_db(), QStringLiteral("DELETE FROM \"顾客名称\""));
    }
}

// A run that a No to overwriting ends after a file failed still ends with that failure.
TEST_F(MenusMaintenance, CompactionEndedByNoAfterAFailureEndsWithThatFailure)
{
    db_maintenance::set_before_verify_hook([](const QString& path) {
        // Spoils only the compacted copy of systemdata.mdb, the first file. sizedata.mdb is
        // stopped by the question instead.
        if (QFileInfo(path).fileName().startsWith(QStringLiteral(".systemdata")) && path.endsWith(".compacting"))
            fun_ml::connect(path).exec(QStringLiteral("CREATE TABLE \"多余\" (x)"));
    });
    ASSERT_TRUE(QFile::copy(home.size_db(), home.file(QStringLiteral("sizedata2024-03-05.mdb"))));
    const QByteArray size_before = bytes(home.size_db());
    rec.yes_no = {false};
    // Failed and not Declined: the earlier failure outweighs the No that ended the run.
    EXPECT_EQ(maintenance::data_compact(), Result::Failed);
    db_maintenance::set_before_verify_hook(nullptr);
    ASSERT_EQ(rec.calls.size(), 3u) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("多出表 多余"))) << rec.calls[0].text.toStdString();
    EXPECT_EQ(rec.calls[1].text, QStringLiteral("此压缩文件已存在是否将其覆盖？"));
    // sizedata.mdb is not named, because it did not fail; the user kept it from being compacted.
    EXPECT_EQ(rec.calls[2].text, QStringLiteral("压缩和修复数据库失败！\r未能压缩：systemdata.mdb"));
    EXPECT_EQ(bytes(home.size_db()), size_before);
}

// The case of the field: the backup folder has room for the copy of the
// small sizedata.mdb but not for that of systemdata.mdb.
TEST_F(MenusMaintenance, CompactionWithRoomForOnlyTheSmallFileEndsWithTheFailureOfTheLargeOne)
{
    exec_sql(home.system_db(),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                            "INSERT INTO \"mail_man_set\" (\"收件人姓名\") SELECT printf('%0500d', i) FROM n"));
    const qint64 system_size = QFileInfo(home.system_db()).size(), size_size = QFileInfo(home.size_db()).size();
    // The sum below needs this distance between the sizes. Without it there might be no amount of
    // room that fits one file and not the other.
    ASSERT_GT(system_size, 4 * size_size);
    SmallDisk disk(home.file(QStringLiteral("backup")), "4m");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // The room is half of the large file plus the small one. Sizes of 400 and 50 would leave 250.
    // Given the ratio above it is more than three times the small file and less than three
    // quarters of the large one.
    disk.fill_leaving((system_size + 2 * size_size) / 2);
    const QByteArray system_before = bytes(home.system_db());
    rec.clear();
    EXPECT_EQ(maintenance::data_compact(), Result::Failed);
    EXPECT_EQ(bytes(home.system_db()), system_before);
    // The failure of the first file does not end the run: sizedata.mdb still gets its safety copy.
    EXPECT_TRUE(QFileInfo::exists(backup(QStringLiteral("sizedata2024-03-05.mdb"))));
    EXPECT_FALSE(QFileInfo::exists(backup(QStringLiteral("systemdata2024-03-05.mdb"))));
    // One cause and the closing notice, with no box for the file that went well.
    ASSERT_EQ(rec.calls.size(), 2u) << rec.texts().join('|').toStdString();
    expect_told_full_disk(rec.calls[0]);
    EXPECT_EQ(rec.calls[1].text, QStringLiteral("压缩和修复数据库失败！\r未能压缩：systemdata.mdb"));
}

// Whatever a killed backup or compaction was writing stays behind; it was
// owner-only from the start, even where the database is not, and the next run
// of the same kind removes it.
TEST_F(MenusMaintenance, ScratchFilesOfAKilledRunAreOwnerOnlyAndGoWithTheNextRun)
{
    // The databases are opened to group and others on purpose. A scratch file that took over the
    // rights of its source would then fail the owner-only check.
    ASSERT_TRUE(QFile::setPermissions(
        home.size_db(), QFileInfo(home.size_db()).permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(
        home.system_db(), QFileInfo(home.system_db()).permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const struct {
        const char* what;
        std::function<void()> run;
        QString folder;
        const char* pattern;
    } runs[] = {
        {"backup", [&] { maintenance::data_backup(home.size_db()); }, home.file(QStringLiteral("backup")),
         ".sizedata2024-03-05.mdb.*.part"},
        {"compaction", [] { maintenance::data_compact(); }, home.path(), ".systemdata2024-03-05.mdb.*.compacting"},
    };
    const QFileDevice::Permissions owner_only =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        // The part after the last dot of the pattern, so part for the backup and compacting for
        // the compaction.
        const QString kind = QString::fromLatin1(r.pattern).section(QLatin1Char('.'), -1);
        ASSERT_TRUE(kill_when_ready([&](const std::function<void()>& ready) {
            db_maintenance::set_before_verify_hook([&](const QString& path) {
                // The kind decides when the child may be killed. A compaction also writes safety
                // copies ending in .part, and being killed at one of those would leave the wrong
                // file behind.
                if (path.endsWith(QLatin1Char('.') + kind)) ready();
            });
            r.run();
        }));
        const QStringList left = QDir(r.folder).entryList({QString::fromLatin1(r.pattern)}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(QFileInfo(r.folder + QLatin1Char('/') + left[0]).permissions(), owner_only);
        QFile journal(r.folder + QLatin1Char('/') + left[0] + QStringLiteral("-journal"));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));  // as if it was killed in the middle of the export
        journal.close();

        rec.clear();
        // The same command in this process, where the hook was not set since that happened in the
        // child, so it runs to its end.
        r.run();
        // Information is the style of the success notices; a failure would be told with Error.
        EXPECT_EQ(rec.last()->style, dialogs::Information) << rec.last()->text.toStdString();
        // Neither the scratch file nor its journal is left, and the finished run has left none of
        // its own.
        EXPECT_EQ(QDir(r.folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// A restore killed while it writes the copy of the database it replaces
// leaves that copy half-written in the backup folder, and it may be long
// before the next backup, restore or compaction: the next start removes it,
// with its journal, and nothing else.
TEST_F(MenusMaintenance, TheNextStartRemovesWhatAKilledRestoreLeftInTheBackupFolder)
{
    ASSERT_EQ(maintenance::data_backup(home.size_db()), Result::Done);
    const QString folder = home.file(QStringLiteral("backup"));
    // Set before the child starts, because the restore inside it asks its question there.
    rec.yes_no = {true};
    ASSERT_TRUE(kill_when_ready([&](const std::function<void()>& ready) {
        db_maintenance::set_before_verify_hook([&](const QString& path) {
            // A restore also writes a .part file beside the databases, when it brings in the
            // chosen backup. The folder test picks the copy of the replaced database, which lies
            // in the backup folder.
            if (path.startsWith(folder + QLatin1Char('/')) && path.endsWith(QStringLiteral(".part"))) ready();
        });
        maintenance::data_restore(backup(QStringLiteral("sizedata2024-03-05.mdb")));
    }));
    const QStringList left = QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    QFile journal(folder + QLatin1Char('/') + left[0] + QStringLiteral("-journal"));
    // An empty journal is planted, since the kill came after the export was written and left none.
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    QFile own(folder + QStringLiteral("/.notes"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();

    fun_ml::remove_half_written_copies();
    // The finished backup and the hidden .notes have to survive; only the scratch copy and its
    // journal go.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".notes"), QStringLiteral("sizedata2024-03-05.mdb")}));
    expect_sound_with_mails(home.size_db(), 0);
}

// Hidden files of the backup folder that only look like scratch files are the
// user's: the start (and every backup, restore and compaction) removes there
// only the scratch copies of what the program writes into it, its backups
// (dated, of any file 数据备份 took) and the copies a restore keeps.
TEST_F(MenusMaintenance, TheStartRemovesInTheBackupFolderOnlyTheScratchFilesOfItsOwnCopies)
{
    const QDir folder(home.file(QStringLiteral("backup")));
    // Makes the folder itself in case it is not there yet, since plant only creates files.
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    // Each name breaks the pattern in one place: no .mdb in it, no date, a capital hex digit, more
    // text after .part, or the ending .compacting, which does not belong in this folder. The last
    // one has the date and time of a kept copy but not the name of one of the two databases.
    const QStringList users = {
        QStringLiteral(".report.docx.0123456789abcdef.part"),
        QStringLiteral(".report.docx.0123456789abcdef.part-journal"),
        QStringLiteral(".notes.0123456789abcdef.part"),
        QStringLiteral(".systemdata.mdb.0123456789abcdef.part"),
        QStringLiteral(".sizedata2024-03-05.docx.0123456789abcdef.part"),
        QStringLiteral(".sizedata2024-03-05.mdb.0123456789ABCDEF.part"),
        QStringLiteral(".sizedata2024-03-05.mdb.0123456789abcdef.part.old"),
        QStringLiteral(".sizedata2024-03-05.mdb.0123456789abcdef.compacting"),
        QStringLiteral(".notes2024-03-05-101500.mdb.0123456789abcdef.part"),
    };
    // 客户资料 is no database of the program, yet its scratch file goes, since 数据备份 can copy any
    // chosen file under a dated name. The form with a time is accepted for the two databases only.
    const QStringList left_by_killed_runs = {
        QStringLiteral(".sizedata2024-03-05.mdb.0123456789abcdef.part"),
        QStringLiteral(".sizedata2024-03-05.mdb.0123456789abcdef.part-journal"),
        QStringLiteral(".systemdata2024-03-05-101500.mdb.fedcba9876543210.part"),
        QStringLiteral(".客户资料2024-03-05.mdb.fedcba9876543210.part"),
    };
    ASSERT_TRUE(plant(folder, users + left_by_killed_runs));
    const auto hidden = [&] { return hidden_files(folder).join(QLatin1Char(' ')).toStdString(); };
    QStringList sorted = users;
    sorted.sort();
    // Joined into one text so that a failed comparison prints the names.
    const std::string expected = sorted.join(QLatin1Char(' ')).toStdString();

    fun_ml::remove_half_written_copies();
    EXPECT_EQ(hidden(), expected);

    // A backup leaves them too.
    EXPECT_EQ(maintenance::data_backup(home.size_db()), Result::Done);
    EXPECT_EQ(hidden(), expected);
}

// A compaction killed while it writes the compacted copy leaves it, with its
// journal, beside the databases; the next start removes these two and leaves
// every other file of the program folder, scratch-like names included.
TEST_F(MenusMaintenance, TheNextStartRemovesWhatAKilledCompactionLeftInTheProgramFolder)
{
    ASSERT_TRUE(kill_when_ready([&](const std::function<void()>& ready) {
        db_maintenance::set_before_verify_hook([&](const QString& path) {
            // The safety copies end in .part and come earlier, so the child runs on until the
            // first compacted copy exists.
            if (path.endsWith(QStringLiteral(".compacting"))) ready();
        });
        maintenance::data_compact();
    }));
    const QDir folder(home.path());
    const QStringList left = folder.entryList({QStringLiteral(".*.compacting")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    // Checks the name of a real scratch file, with its 16 small hex digits, against the form of
    // the planted names. Otherwise the names below might test a form the program does not write.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\.systemdata2024-03-05\\.mdb\\.[0-9a-f]{16}\\.compacting$"))
                    .match(left[0])
                    .hasMatch())
        << left[0].toStdString();
    // Near misses again: a database of another name, no date, an ending after .compacting, capital
    // hex digits, no leading dot.
    const QStringList others = {
        QStringLiteral(".notes"),
        QStringLiteral(".other2024-03-05.mdb.0123456789abcdef.compacting"),
        QStringLiteral(".systemdata.mdb.0123456789abcdef.compacting"),
        QStringLiteral(".sizedata2024-03-05.mdb.0123456789abcdef.compacting.old"),
        QStringLiteral(".sizedata2024-03-05.mdb.0123456789ABCDEF.compacting"),
        QStringLiteral("sizedata2024-03-05.mdb.0123456789abcdef.compacting"),
    };
    QStringList made = others;
    made << left[0] + QStringLiteral("-journal");  // as if it was killed in the middle of the export
    ASSERT_TRUE(plant(folder, made));
    const auto hidden = [&] {
        // The first pattern has stars on both sides, so it also finds the name without a leading
        // dot and the journal.
        return hidden_files(folder, {QStringLiteral("*compacting*"), QStringLiteral(".notes")})
            .join(QLatin1Char(' '))
            .toStdString();
    };
    QStringList expected = others;
    expected.sort();

    fun_ml::remove_half_written_copies();
    EXPECT_EQ(hidden(), expected.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(QFileInfo::exists(home.system_db()));
    EXPECT_TRUE(QFileInfo::exists(home.size_db()));
    expect_sound_with_mails(home.size_db(), 0);
}

// Hidden files of the program folder that only look like scratch files are
// the user's: 数据压缩 removes what a killed run of its own left (the
// compacted copies of the two databases' dated names, the copies a restore
// writes over the two databases) and nothing else.
TEST_F(MenusMaintenance, CompactionRemovesOnlyTheScratchFilesOfItsOwnNames)
{
    const QDir folder(home.path());
    // The last name would be a real scratch file in the backup folder. In the program folder no
    // dated copy is written as .part, so here it counts as the user's.
    const QStringList users = {
        QStringLiteral(".notes.0123456789abcdef.compacting"),
        QStringLiteral(".other2024-03-05.mdb.0123456789abcdef.compacting"),
        QStringLiteral(".systemdata.mdb.0123456789abcdef.compacting"),
        QStringLiteral(".report.docx.0123456789abcdef.part"),
        QStringLiteral(".systemdata2024-03-05.mdb.0123456789abcdef.part"),
    };
    // Two forms belong to this folder: dated names ending in .compacting from a compaction, and
    // the undated database names ending in .part from a restore. Either can have a journal.
    const QStringList left_by_killed_runs = {
        QStringLiteral(".systemdata2024-03-05.mdb.0123456789abcdef.compacting"),
        QStringLiteral(".systemdata2024-03-05.mdb.0123456789abcdef.compacting-journal"),
        QStringLiteral(".sizedata2024-03-05.mdb.fedcba9876543210.compacting"),
        QStringLiteral(".sizedata.mdb.0123456789abcdef.part"),
        QStringLiteral(".systemdata.mdb.0123456789abcdef.part-journal"),
    };
    ASSERT_TRUE(plant(folder, users + left_by_killed_runs));
    const auto hidden = [&] { return hidden_files(folder); };
    QStringList expected = users;
    expected.sort();

    EXPECT_EQ(maintenance::data_compact(), Result::Done);
    // The leftovers are removed without a word; the only text is the closing notice.
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("工程数据库压缩成功！")});
    EXPECT_EQ(hidden(), expected);

    // The start leaves them too.
    fun_ml::remove_half_written_copies();
    EXPECT_EQ(hidden(), expected);
}

// Adds to the maintenance fixture what an exit needs: a shell with an operator and a window for
// the log row, and a Progress whose status texts are collected in banner. The helpers write
// straight to the settings and the mail queue, which the exit then reads from the files.
struct MenusExit : MenusMaintenance {
    ShellState shell;
    Progress progress;
    QStringList banner;

    void SetUp() override
    {
        // The base part has to run too, since it sets the fixed clock from which the log row gets
        // its date and time.
        MenusMaintenance::SetUp();
        shell.operator_department = QStringLiteral("质检部");
        shell.operator_name = QStringLiteral("张三");
        shell.window_name = QStringLiteral("顾客名称");
        shell.drawing_caption_shown = QStringLiteral("图号");
        shell.drawing_number = QStringLiteral("A-100");
        shell.current_operation = QStringLiteral("新增");
        shell.command_path = QStringLiteral("退出系统\\打开");
        progress.status = [this](const QString& t) { banner << t; };
    }
    db::RowSet log_rows()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return c.query(QStringLiteral("SELECT * FROM \"使用日志\""));
    }
    // Writes the values into the four columns in this order; columns beyond the given values keep
    // what they had. The tests use three rows: the fourth value of row 5 holds the option digits,
    // the third of row 6 the mail server, and the second of row 7 the pause between mails in
    // seconds. Values go into the SQL as they are, so they must not contain a quote.
    void set_settings_row(int row, const QStringList& values)
    {
        const QStringList names = {QStringLiteral("超上偏差"), QStringLiteral("超上内控"), QStringLiteral("超下内控"),
                                   QStringLiteral("超下偏差")};
        for (int i = 0; i < values.size(); ++i)
            exec_sql(home.system_db(), QStringLiteral("UPDATE \"颜色设置\" SET \"%1\" = '%2' WHERE \"序号\" = %3")
                                           .arg(names[i], values[i])
                                           .arg(row));
    }
    // The recipient is stored as a name and an address with one backslash between them; the second
    // backslash in the code is only the C++ escape. 发送状态 False is what unsent() counts.
    void queue_mail(const QString& subject)
    {
        exec_sql(
            home.size_db(),
            QStringLiteral("INSERT INTO \"mail_data\" (\"序号\", \"收件人\", \"抄送\", \"主题\", \"内容\", \"附件\", "
                           "\"发送状态\", \"日期\", \"邮件类型\") VALUES (1, '李四\\lisi@example.com', '', '%1', "
                           "'超差', '', 'False', '2024-03-05', '超差数据')")
                .arg(subject));
    }
    qint64 unsent()
    {
        db::Connection c = fun_ml::connect(home.size_db());
        return c.query(QStringLiteral("SELECT count(*) FROM \"mail_data\" WHERE \"发送状态\" = 'False'"))
            .at(0, 0)
            .toInt();
    }
};

TEST_F(MenusExit, NoKeepsTheProgramWithPanel9EmptyAndYesWritesOneExitRow)
{
    rec.yes_no = {false};
    EXPECT_FALSE(maintenance::system_exit(shell, progress, QString()));
    // The answer No clears the command path but keeps the running operation, so the user goes on
    // where he was.
    EXPECT_TRUE(shell.command_path.isEmpty());
    EXPECT_EQ(shell.current_operation, QStringLiteral("新增"));
    EXPECT_EQ(log_rows().recordCount(), 0);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("确认要退出系统吗?"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));

    rec.yes_no = {true};
    queue_mail(QStringLiteral("A-100超差数据(03-05)"));  // option 8 is off in the shipped settings
    EXPECT_TRUE(maintenance::system_exit(shell, progress, QString()));
    const db::RowSet rows = log_rows();
    ASSERT_EQ(rows.recordCount(), 1);
    const QStringList expected = {QStringLiteral("质检部"),   QStringLiteral("张三"),     QStringLiteral("2024-03-05"),
                                  QStringLiteral("10:00:00"), QStringLiteral("顾客名称"), QString(),
                                  QStringLiteral("A-100"),    QStringLiteral("退出")};
    // text takes the field first and the row second. Field 0 is not compared, so field f belongs
    // to expected[f − 1].
    for (int f = 1; f <= 8; ++f) EXPECT_EQ(rows.text(f, 0), expected[f - 1]) << f;
    EXPECT_EQ(unsent(), 1);
    // Two questions and nothing else: with option 8 off the queued mail is not even mentioned.
    EXPECT_EQ(rec.calls.size(), 2u);
}

TEST_F(MenusExit, QueuedMailGoesOutThroughTheTransportWhenOption8IsOn)
{
    test_smtp::Server smtp;
    ASSERT_TRUE(smtp.ready()) << "python3 -m aiosmtpd did not start";
    // Only the eighth digit is 1, which is option 8 alone.
    set_settings_row(5, {QStringLiteral("8080"), QStringLiteral("127.0.0.1"), QString(), QStringLiteral("00000001")});
    set_settings_row(
        6, {QStringLiteral("qc@example.com"), QStringLiteral("qc"), smtp.host_and_port(), QStringLiteral("secret")});
    set_settings_row(7, {QStringLiteral("质检"), QStringLiteral("0"), QStringLiteral("CDO")});
    queue_mail(QStringLiteral("A-100超差数据(03-05)"));
    queue_mail(QStringLiteral("B-200超差数据(03-05)"));

    rec.yes_no = {true};
    EXPECT_TRUE(maintenance::system_exit(shell, progress, QString()));  // no probe host: the mail server is tried
    EXPECT_EQ(unsent(), 0);
    const QStringList mails = smtp.messages();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_TRUE(mails[0].contains(QStringLiteral("lisi@example.com")));
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("超差数据邮件发送完毕")));
    // The status text is shown while mails are sent and then cleared with an empty text.
    EXPECT_EQ(banner, (QStringList{QStringLiteral("超差数据邮件发送过程中，请稍候......"), QString()}));
    EXPECT_EQ(log_rows().recordCount(), 1);
}

TEST_F(MenusExit, QueuedMailWaitsWhenTheNetworkIsNotThere)
{
    set_settings_row(5, {QStringLiteral("8080"), QStringLiteral("127.0.0.1"), QString(), QStringLiteral("00000001")});
    set_settings_row(6, {QStringLiteral("qc@example.com"), QStringLiteral("qc"), QStringLiteral("127.0.0.1:1"),
                         QStringLiteral("secret")});
    queue_mail(QStringLiteral("A-100超差数据(03-05)"));
    rec.yes_no = {true};
    // The probe host is a local port on which nothing listens, so the connection is refused at
    // once and the test needs no network.
    EXPECT_TRUE(maintenance::system_exit(shell, progress, QStringLiteral("127.0.0.1:%1").arg(loopback::free_port())));
    // The mail stays queued for the next exit, while this exit still returns true and writes its
    // log row.
    EXPECT_EQ(unsent(), 1);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1].text, QStringLiteral("邮件发送需联网，下次联网再发送"));
    EXPECT_EQ(rec.calls[1].caption, QStringLiteral("没有连接网络"));
    EXPECT_EQ(log_rows().recordCount(), 1);
}

TEST_F(MenusExit, Option8DecidesAndThePauseFallsBetweenTwoMailsSent)
{
    test_smtp::Server smtp;
    ASSERT_TRUE(smtp.ready()) << "python3 -m aiosmtpd did not start";
    set_settings_row(
        6, {QStringLiteral("qc@example.com"), QStringLiteral("qc"), smtp.host_and_port(), QStringLiteral("secret")});
    set_settings_row(7, {QStringLiteral("质检"), QStringLiteral("4"), QStringLiteral("CDO")});
    for (const char* subject : {"A-100超差数据(03-05)", "B-200超差数据(03-05)", "C-300超差数据(03-05)"})
        queue_mail(QString::fromUtf8(subject));
    QList<double> pauses;
    // The pause is recorded instead of waited for, so the test takes no seconds to check it.
    progress.wait = [&](double seconds) { pauses << seconds; };
    // A second run started from the message loop of the first does nothing.
    int nested = 0;
    // Stands for a user action that comes in while the message loop is served during sending. The
    // counter starts the second run only once, as that run might call pump itself. If the second
    // run were let through, mails would go out twice.
    progress.pump = [&] {
        if (nested++ == 0) mail_tool::send_tolerance_mail(progress, QString());
    };
    const struct {
        const char* options;
        int sent;
    } cases[] = {{"1111111", 0}, {"11111110", 0}, {"00000001", 3}};  // a short text reads as "0" at 8
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // Set anew for each case with the same queue. The first two cases send nothing, so all
        // three mails are still there for the last.
        set_settings_row(
            5, {QStringLiteral("8080"), QStringLiteral("127.0.0.1"), QString(), QString::fromLatin1(c.options)});
        rec.clear();
        mail_tool::send_tolerance_mail(progress, QString());
        // The server keeps its messages over the whole test, so this number is a running total.
        EXPECT_EQ(int(smtp.messages().size()), c.sent);
        EXPECT_EQ(unsent(), 3 - c.sent);
    }
    // Three mails have two gaps, so there are two pauses and none after the last mail. The runs
    // that sent nothing have not waited.
    EXPECT_EQ(pauses, (QList<double>{4, 4}));
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("超差数据邮件发送完毕")});
    // More than one call shows that the second run was really started and that the first went on
    // serving the message loop afterwards.
    EXPECT_GT(nested, 1);
}

TEST_F(MenusExit, AMailWhoseSentMarkIsNotStoredStopsTheExitRunWithANoticeNamingIt)
{
    test_smtp::Server smtp;
    ASSERT_TRUE(smtp.ready()) << "python3 -m aiosmtpd did not start";
    set_settings_row(5, {QStringLiteral("8080"), QStringLiteral("127.0.0.1"), QString(), QStringLiteral("00000001")});
    set_settings_row(
        6, {QStringLiteral("qc@example.com"), QStringLiteral("qc"), smtp.host_and_port(), QStringLiteral("secret")});
    set_settings_row(7, {QStringLiteral("质检"), QStringLiteral("0"), QStringLiteral("CDO")});
    for (const char* subject : {"A-100超差数据(03-05)", "B-200超差数据(03-05)", "C-300超差数据(03-05)"})
        queue_mail(QString::fromUtf8(subject));
    // The trigger rejects the update that would mark B-200 as sent. The mail itself has gone out
    // by then, which gives the case of a sent mail that still looks unsent.
    exec_sql(home.size_db(), QStringLiteral("CREATE TRIGGER no_mark BEFORE UPDATE ON mail_data WHEN NEW.主题 = "
                                            "'B-200超差数据(03-05)' BEGIN SELECT RAISE(ABORT, 'locked'); END;"));
    rec.yes_no = {true};
    EXPECT_TRUE(maintenance::system_exit(shell, progress, QString()));
    // A-100 and B-200 reached the server. Going on after a mark that cannot be stored could pile
    // up more mails that would be sent again.
    EXPECT_EQ(smtp.messages().size(), 2);  // the third waits for the next exit
    // B-200, whose mark failed, and C-300, which was not tried.
    EXPECT_EQ(unsent(), 2);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_TRUE(rec.calls[1].text.contains(QStringLiteral("B-200超差数据(03-05)"))) << rec.calls[1].text.toStdString();
    EXPECT_FALSE(rec.texts().contains(QStringLiteral("超差数据邮件发送完毕")));
    EXPECT_EQ(log_rows().recordCount(), 1);  // the exit goes on
}

}  // namespace
