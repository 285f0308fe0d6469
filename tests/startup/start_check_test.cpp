/*
 * Checks the steps that decide whether the program may start: the lock against a second instance,
 * the working folders, the version recorded in the database, the required files and the operators
 * table. It also covers the tick counter of the splash and the choice of its picture. The
 * functions find their folder through QUENVOR_HOME, and the tests damage or change that folder and
 * then compare the result and the recorded boxes. One test runs the built program as separate
 * processes, because a killed owner of the lock cannot be shown from inside one process.
 */
#include "startup/start_check.h"
#include "data/db_files.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/sys.h"
#include "startup/version_gate.h"
#include "support/program_folder.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StartCheck : public ::testing::Test {
protected:
    ProgramFolder home;
    dialogs::Recorder recorder;
};

TEST_F(StartCheck, ASecondInstanceIsRefusedWhileTheFirstHoldsTheLock)
{
    // The result owns the lock, so it has to stay in a variable for as long as the second attempt
    // is to fail.
    auto first = start_check::single_instance();
    ASSERT_TRUE(first);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(start_check::single_instance());
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].kind, QStringLiteral("notice"));
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("程序已经运行！退出再次打开请稍等"));
    EXPECT_EQ(recorder.calls[0].timeout_ms, 800);
    EXPECT_EQ(recorder.calls[0].style, int(dialogs::None));
    EXPECT_EQ(recorder.calls[0].caption, dialogs::program_caption());
    // Giving up the owner frees the lock, and the next attempt succeeds at once.
    first.reset();
    EXPECT_TRUE(start_check::single_instance());
}

// A lock file left behind, or copied with the program folder while the program
// runs, holds a number of a living process; only a lock held on the file counts.
TEST_F(StartCheck, ALockFileThatNoProgramHoldsLetsTheProgramStart)
{
    const QString name = dialogs::program_caption() + QStringLiteral(".lock");
    auto running = start_check::single_instance();
    ASSERT_TRUE(running);
    QTemporaryDir copy;
    ASSERT_TRUE(QFile::copy(home.file(name), copy.filePath(name)));
    // The variable is turned to the copied folder for one call and then put back, as the remaining
    // steps need the fixture's own folder.
    const QByteArray own_home = qgetenv("QUENVOR_HOME");
    qputenv("QUENVOR_HOME", QFile::encodeName(copy.path()));
    EXPECT_TRUE(start_check::single_instance()) << "a copy of the running program's folder";
    qputenv("QUENVOR_HOME", own_home);
    running.reset();

    // Written by an earlier run that lost its power: the number is now this process's own.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    // The second content below names this very process in its number, program path and host name.
    // Even a full match with a living process must not pass for a held lock.
    const QByteArray program = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    for (const QByteArray& content :
         {pid + "\n\n\n", pid + "\n" + program + "\n" + QSysInfo::machineHostName().toUtf8() + "\n"}) {
        QFile stale(home.file(name));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stale.write(content);
        stale.close();
        // The result is a temporary, so the lock is released before the next round writes its
        // file.
        EXPECT_TRUE(start_check::single_instance()) << content.toStdString();
    }
    EXPECT_TRUE(recorder.calls.empty());
}

// The real program: its start removes what a killed restore left half-written,
// and a second start ends by itself while the first one waits at its login.
TEST_F(StartCheck, TheProgramStartedTwiceKeepsOnlyTheFirst)
{
    const QString tests = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString program = QDir(tests).filePath(QStringLiteral("../app/") + dialogs::program_caption());
    if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "program not built: " << program.toStdString();
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENVOR_HOME"), home.path());
    env.insert(QStringLiteral("QUENVOR_CONFIG_DIR"), config.path());
    // The offscreen platform lets the program open its windows on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A copy that a killed restore was writing, and its journal.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("backup")));
    const QString part = home.file(QStringLiteral("backup/.sizedata2024-03-05-101500.mdb.0123456789abcdef.part"));
    for (const QString& name : {part, part + QStringLiteral("-journal")}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QProcess first, second;
    first.setProcessEnvironment(env);
    second.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(waits::kBoundMs));
    const QString lock = home.file(dialogs::program_caption() + QStringLiteral(".lock"));
    // The second program may start only after the first one holds the lock; otherwise it could win
    // the race and the roles would be swapped.
    ASSERT_TRUE(waits::until([&] { return sys::lock_state(lock) == sys::LockState::Locked; }));
    // The clean-up may come a little after the lock, so the test waits for both files to go.
    EXPECT_TRUE(
        waits::until([&] { return !QFile::exists(part) && !QFile::exists(part + QStringLiteral("-journal")); }));

    second.start(program, {});
    EXPECT_TRUE(second.waitForFinished(waits::kBoundMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.state(), QProcess::Running);
    // Killed, it cannot remove its lock file; the lock on it went with it.
    first.kill();
    first.waitForFinished(waits::kBoundMs);
    EXPECT_TRUE(QFile::exists(lock));
    EXPECT_TRUE(start_check::single_instance());
}

TEST_F(StartCheck, MissingWorkingFoldersAreMadeAndPresentOnesLeftAlone)
{
    QDir dir(home.path());
    // mkdir returns false for a folder that exists, so this also shows that backup was not there
    // before. The marker file would be lost if the folder were made anew.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("backup")));
    QFile marker(dir.filePath(QStringLiteral("backup/keep.mdb")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    start_check::create_working_folders();
    for (const QString& name : start_check::working_folders())
        EXPECT_TRUE(QFileInfo(dir.filePath(name)).isDir()) << name.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("backup/keep.mdb"))));
    EXPECT_EQ(start_check::working_folders(), (QStringList{QStringLiteral("backup"), QStringLiteral("export"),
                                                           QStringLiteral("picture"), QStringLiteral("Template")}));
}

TEST_F(StartCheck, OnlyADatabaseOfANewerProgramStopsTheStart)
{
    const start_check::Version p = start_check::program_version();
    // The start stops when the recorded version is above the program's own. A lower major number
    // wins over a high minor one, so the previous major with minor 10 passes, and an empty or
    // unreadable text does not stop the start. With a program at minor 2, a recorded minor 10
    // counts as newer.
    struct Case {
        QString recorded;
        bool ok;
    } cases[] = {
        {start_check::program_version_text(), true},
        {start_check::version_text({p.major - 1, 10}), true},
        {QString(), true},
        {QStringLiteral("abc"), true},
        {start_check::version_text({p.major, p.minor + 1}), false},
        {start_check::version_text({p.major, 10}), p.minor == 10},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(settings_store::system_set_save(settings_store::cells::kDatabaseVersion, c.recorded));
        recorder.clear();
        EXPECT_EQ(start_check::startup_check(), c.ok) << c.recorded.toStdString();
        if (c.ok) {
            EXPECT_TRUE(recorder.calls.empty());
        } else {
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0].text, QStringLiteral("程序已升级，请使用最新版本"));
            EXPECT_EQ(recorder.calls[0].timeout_ms, 3000);
        }
    }
}

TEST_F(StartCheck, MissingRequiredFilesAreReportedOnce)
{
    EXPECT_EQ(start_check::required_files(),
              (QStringList{QStringLiteral("sizedata.mdb"), QStringLiteral("systemdata.mdb"), QStringLiteral("dbkey")}));
    // Two of the three files are removed, yet a single box must appear.
    ASSERT_TRUE(QFile::remove(home.system_db()));
    ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("dbkey"))));
    EXPECT_FALSE(start_check::startup_check());
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("请保持程序完整"));
    EXPECT_EQ(recorder.calls[0].style, int(dialogs::Question));
}

TEST_F(StartCheck, TheOperatorsProbeNamesWhyTheStartCannotGoOn)
{
    EXPECT_TRUE(start_check::operators_probe());
    EXPECT_TRUE(recorder.calls.empty());

    // The key is read before the variable replaces it, because the message is searched for the
    // real key further down.
    const QString key = fun_ml::db_password();
    qputenv("QUENVOR_DB_KEY", QByteArray(64, '0'));
    EXPECT_FALSE(start_check::operators_probe());
    // The replacement must be gone before the table is opened again for the next case.
    qunsetenv("QUENVOR_DB_KEY");
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].text.startsWith(QStringLiteral("操作员表无法读取，程序不能启动：")));
    // The reason after the colon may vary, but it must not give away the database key in either
    // letter case.
    EXPECT_FALSE(recorder.calls[0].text.contains(key, Qt::CaseInsensitive));

    recorder.clear();
    // A table that can be read but is empty stops the start too, with a message of its own.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM MSysCaoZuo"));
    EXPECT_FALSE(start_check::operators_probe());
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].text, QStringLiteral("操作员表中没有操作员，程序不能启动"));
}

TEST(SplashTimer, LoginOnTheThirdTickAndMainWindowFourTicksAfterIt)
{
    using start_check::SplashStep;
    // splash_tick carries its state in this counter alone, so seven calls replay the whole splash
    // without a timer. Calls 1 and 2 count, call 3 opens the login, calls 4 to 6 count and call 7
    // opens the main window.
    int counter = 0;
    std::vector<SplashStep> steps;
    for (int tick = 0; tick < 7; ++tick) steps.push_back(start_check::splash_tick(counter));
    EXPECT_EQ(steps,
              (std::vector<SplashStep>{SplashStep::Count, SplashStep::Count, SplashStep::OpenLogin, SplashStep::Count,
                                       SplashStep::Count, SplashStep::Count, SplashStep::OpenMain}));
}

TEST_F(StartCheck, TheStartPictureIsTakenOnlyFromThePictureFolder)
{
    start_check::create_working_folders();
    QFile picture(home.file(QStringLiteral("picture/start.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    // The file stays empty: the path is chosen by name and place, without looking at the content.
    picture.close();
    // Blanks around a name are dropped, while a name that leads out of the picture folder gives an
    // empty path, whether it is relative or absolute. systemdata.mdb does exist, so it is refused
    // for its place and not for being absent.
    struct Case {
        QString name;
        QString path;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("nope.png"), QString()},
        {QStringLiteral("../systemdata.mdb"), QString()},
        {QStringLiteral("..\\dbkey"), QString()},
        {home.system_db(), QString()},
        {QStringLiteral(" start.png "), QFileInfo(home.file(QStringLiteral("picture/start.png"))).canonicalFilePath()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(settings_store::system_set_save(settings_store::cells::kSplashPicture, c.name));
        EXPECT_EQ(start_check::start_picture_path(), c.path) << c.name.toStdString();
    }
}

}  // namespace
