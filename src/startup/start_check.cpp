/*
 * Holds the tests and preparations that run before the main window: the instance lock, the working
 * folders, the version and file checks, the operators probe, the splash timer's rule and the start
 * picture. The checks are independent functions that report their own failure and answer false or
 * null, so the caller decides the order and must stop on such an answer. Only the splash rule
 * keeps state between calls, in a counter that the caller owns.
 */
#include "startup/start_check.h"

#include "data/db_files.h"
#include "data/settings_store.h"
#include "data/statements.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "startup/version_gate.h"

#include <QDir>
#include <QFileInfo>

namespace start_check {

std::unique_ptr<sys::FileLock> single_instance()
{
    // The lock file lies in the program folder, so copies of the program in different folders do
    // not block one another.
    const QString path = paths::in_program_folder(dialogs::program_caption() + QStringLiteral(".lock"));
    auto lock = std::make_unique<sys::FileLock>(path);
    switch (lock->state()) {
        case sys::FileLock::State::Held:
            // Ownership passes to the caller, who must keep the pointer while the program runs;
            // destroying it gives up the lock.
            return lock;
        case sys::FileLock::State::Busy:
            dialogs::notice(QStringLiteral("程序已经运行！退出再次打开请稍等"), dialogs::None, 800);
            return nullptr;
        case sys::FileLock::State::Failed:
            break;
    }
    dialogs::message(QStringLiteral("程序文件夹中不能建立锁文件，程序不能启动：\r") + path + QStringLiteral("（") +
                         lock->error() + QStringLiteral("）"),
                     QString(), dialogs::Error);
    return nullptr;
}

QStringList working_folders()
{
    return {QStringLiteral("backup"), QStringLiteral("export"), QStringLiteral("picture"), QStringLiteral("Template")};
}

void create_working_folders()
{
    QDir home(paths::program_folder());
    for (const QString& name : working_folders())
        if (!QFileInfo(home.filePath(name)).isDir()) home.mkdir(name);  // a folder that cannot be made is ignored
}

QStringList required_files()
{
    QStringList files{QStringLiteral("sizedata.mdb"), QStringLiteral("systemdata.mdb")};
    // The key file is needed unless the key comes from the environment.
    if (qgetenv("QUENVOR_DB_KEY").isEmpty()) files << QStringLiteral("dbkey");
    return files;
}

bool startup_check()
{
    const db::RowSet grid = settings_store::grid();
    const QString recorded = settings_store::cell(grid, settings_store::cells::kDatabaseVersion);
    // Only a newer database stops the start. An older one passes here and is met later by
    // version_check, and a text without a version reads as 0.0 and passes too.
    if (version_value(recorded) > program_version()) {
        dialogs::notice(QStringLiteral("程序已升级，请使用最新版本"), dialogs::None, 3000);
        return false;
    }
    return component_check();
}

bool component_check()
{
    for (const QString& name : required_files()) {
        if (!QFileInfo(paths::in_program_folder(name)).isFile()) {
            dialogs::message(QStringLiteral("请保持程序完整"), QString(), dialogs::Question);
            return false;
        }
    }
    return true;
}

bool operators_probe()
{
    const db::RowSet rs = statement::read(fun_ml::system_db_path(),
                                          QStringLiteral("SELECT DISTINCT \"Department\" FROM \"MSysCaoZuo\" LIMIT 1"));
    // Failure is tested before emptiness, so that an unreadable table is not reported as one
    // without operators.
    if (rs.failed()) {
        dialogs::message(QStringLiteral("操作员表无法读取，程序不能启动：\r") + rs.error(), QString(), dialogs::Error);
        return false;
    }
    if (rs.isEmpty()) {
        dialogs::message(QStringLiteral("操作员表中没有操作员，程序不能启动"), QString(), dialogs::Error);
        return false;
    }
    return true;
}

// From 0, two ticks count up to 2, the third opens the login, three more count from 3 to 6, and
// the seventh opens the main window. The counter is already 3 when OpenLogin is returned, so a
// tick during the login cannot open it twice. OpenMain leaves the counter alone, so further ticks
// repeat that answer.
SplashStep splash_tick(int& counter)
{
    switch (counter) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
            ++counter;
            return SplashStep::Count;
        case 2:
            counter = 3;
            return SplashStep::OpenLogin;
        default:
            return SplashStep::OpenMain;
    }
}

QString start_picture_path()
{
    const QString name = settings_store::cell(settings_store::cells::kSplashPicture).trimmed();
    if (name.isEmpty()) return QString();
    const QString path = paths::resolve_inside(paths::in_program_folder(QStringLiteral("picture")), name);
    // An empty path from resolve_inside means no picture, and isFile also turns away the name of a
    // folder.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

}  // namespace start_check
