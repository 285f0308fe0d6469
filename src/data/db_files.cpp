#include "data/db_files.h"

#include "data/compaction.h"
#include "data/record_tables.h"
#include "data/reset_addresses.h"
#include "platform/db/db_maintenance.h"
#include "platform/desktop/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

namespace fun_ml {

namespace {

// The same file, unchanged since it was read: its identity, size and modification time.
bool same_file_state(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A file of the program folder, its path made again only when the folder changes.
struct FolderFile {
    const char* name;
    QString folder, path;

    const QString& in(const QString& program_folder)
    {
        if (path.isEmpty() || program_folder != folder) {
            folder = program_folder;
            path = program_folder + QLatin1Char('/') + QLatin1String(name);
        }
        return path;
    }
};

}  // namespace

QString db_password()
{
    if (const char* env = std::getenv("QUENVOR_DB_KEY"); env && *env)
        return QString::fromLatin1(QByteArray(env).trimmed());

    // The key file is read once per place and change, not on every operation:
    // one stat tells whether it is still the file read last, and within a
    // second of that check the file read last is taken as it is (an import
    // opens the file twice per record).
    static QString cached_path, cached_key;
    static struct stat cached_stat;  // zeroed: no file read yet
    static std::chrono::steady_clock::time_point checked;
    thread_local FolderFile key_file{"dbkey", {}, {}};
    const QString path = key_file.in(paths::program_folder());
    const auto now = std::chrono::steady_clock::now();
    if (!cached_key.isEmpty() && path == cached_path && now - checked < std::chrono::seconds(1)) return cached_key;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    if (path == cached_path && same_file_state(st, cached_stat)) {
        checked = now;
        return cached_key;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QString key = QString::fromLatin1(f.read(256).trimmed());
    for (QChar ch : key)
        if (!ch.isDigit() && !(ch.toLower() >= QLatin1Char('a') && ch.toLower() <= QLatin1Char('f'))) return QString();
    cached_path = path;
    cached_stat = st;
    cached_key = key;
    checked = now;
    return key;
}

QString system_db_path()
{
    thread_local FolderFile file{"systemdata.mdb", {}, {}};
    return file.in(paths::program_folder());
}
QString size_db_path()
{
    thread_local FolderFile file{"sizedata.mdb", {}, {}};
    return file.in(paths::program_folder());
}

QString backup_folder()
{
    return paths::in_program_folder(QStringLiteral("backup"));
}

void remove_half_written_copies()
{
    const QString dated_names = QStringLiteral("(?:systemdata|sizedata)[0-9]{4}-[0-9]{2}-[0-9]{2}\\.mdb");
    // 数据还原 writes the restored file beside the database it replaces.
    db_maintenance::remove_stale_scratch(paths::program_folder(), kCopyScratchKind,
                                         QStringLiteral("(?:systemdata|sizedata)\\.mdb"));
    // Into the backup folder go the dated backups of whatever file 数据备份 took
    // (the compaction's safety copies among them) and the copies a restore keeps
    // of the two databases; any other file there is the user's.
    db_maintenance::remove_stale_scratch(
        backup_folder(), kCopyScratchKind,
        QStringLiteral(
            ".+[0-9]{4}-[0-9]{2}-[0-9]{2}\\.mdb|(?:systemdata|sizedata)[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\\.mdb"));
    // 数据压缩 compacts each database into its dated name beside it.
    db_maintenance::remove_stale_scratch(paths::program_folder(), compaction::kScratchKind, dated_names);
    // 数据初始化 backs both databases up into a set folder of its own.
    const QDir backups(backup_folder());
    static const QRegularExpression set_name(QStringLiteral("^%1[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}(?:-[0-9]+)?$")
                                                 .arg(QRegularExpression::escape(kInitialisationSetPrefix)));
    for (const QString& name : backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (!set_name.match(name).hasMatch()) continue;
        db_maintenance::remove_stale_scratch(backups.filePath(name), kCopyScratchKind, dated_names);
        backups.rmdir(name);  // only when nothing is left in it
    }
}

QStringList tables_added_to_older_files()
{
    return {reset_address::kTable};
}

void bring_system_file_up_to_date(const QString& system_db_path)
{
    reset_address::add_missing_table(system_db_path);
}

void bring_size_file_up_to_date(const QString& size_db_path)
{
    record_table::add_missing_day_indexes(size_db_path);
}

db::Connection connect(const QString& path)
{
    return db::Connection::open(path, db_password());
}

db::Run open_run(const QString& path, const QString& name)
{
    return db::Run::open(path, db_password(), name);
}

bool attach(db::Connection& c, const QString& path, const QString& alias)
{
    // The file would stay attached to every later operation of the run.
    if (c.in_run())
        return c.refuse(QStringLiteral("“%1”进行中，不能同时打开%2").arg(c.run_name(), QFileInfo(path).fileName()));
    const QString key = db_password();
    const QString raw_key = key.isEmpty() ? QString() : QStringLiteral("x'") + key + QLatin1Char('\'');
    return c.exec(QStringLiteral("ATTACH DATABASE ? AS %1 KEY ?").arg(db::quote_ident(alias)), {path, raw_key});
}

void detach(db::Connection& c, const QString& alias)
{
    if (!c.exec(QStringLiteral("DETACH DATABASE %1").arg(db::quote_ident(alias)))) c.close();
}

}  // namespace fun_ml
