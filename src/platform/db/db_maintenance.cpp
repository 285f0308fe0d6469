/*
 * Makes checked copies of encrypted database files and swaps a finished file into the place of
 * another. An export tests the source, counts its tables and rows, writes them to a new file, then
 * opens that file afresh and compares the counts; a copy that fails on the way is deleted.
 * Swapping is a separate step that does not look at the content of the replacement, so the caller
 * must have checked it before. Failures travel back as an Outcome with a text for the user. The
 * writer and the cleaner of scratch files share one name format and must change together.
 */
#include "platform/db/db_maintenance.h"

#include "platform/db/db.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace db_maintenance {

namespace {

// Handing out a reference to the one static function lets the setter assign through it while the
// export reads the same object.
std::function<void(const QString&)>& before_verify_hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// A null target means that the caller does not want the cause.
void set_error(QString* out, const QString& text)
{
    if (out) *out = text;
}

Outcome failed(const QString& text)
{
    return Outcome{false, text};
}

const Outcome kDone{true, QString()};

QString name_of(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString journal_of(const QString& path)
{
    return path + QStringLiteral("-journal");
}

// The journal goes too: SQLite would otherwise take a leftover one for the journal of a later file
// with the same name. Results are ignored, since often there is no journal.
void remove_file_and_journal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(journal_of(path));
}

// Makes a finished rename durable: the folder entry is written to disk.
void sync_folder(const QString& file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // The rename has already happened at this point, so a folder that cannot be opened does not
    // turn it into a failure.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// An empty file, readable and writable by its owner only from the start; the
// connection opens existing files only, and this one only if no other file
// took the name meanwhile.
Outcome create_owner_only(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(
            QStringLiteral("不能在 %1 中写入文件：%2").arg(QFileInfo(path).absolutePath(), system_cause(errno)));
    ::close(fd);
    return kDone;
}

// Problems PRAGMA integrity_check finds in the file of c (the first few),
// empty when it is sound; nullopt with the cause when the check cannot run.
std::optional<QString> integrity_problems(db::Connection& c, QString* error)
{
    const db::RowSet check = c.query(QStringLiteral("PRAGMA integrity_check"));
    if (check.failed()) {
        set_error(error, check.error());
        return std::nullopt;
    }
    // SQLite reports a sound file as exactly one record reading "ok"; otherwise the records
    // describe the problems.
    if (check.recordCount() == 1 && check.text(0, 0) == QLatin1String("ok")) return QString();
    QStringList problems;
    for (int r = 0; r < check.recordCount() && r < 5; ++r) problems << check.text(0, r);
    return problems.join(QStringLiteral("; "));
}

// Whether the file of c is sound; the failure names the file.
Outcome check_integrity(db::Connection& c, const QString& path)
{
    QString error;
    const std::optional<QString> problems = integrity_problems(c, &error);
    if (!problems) return failed(QStringLiteral("不能检查 %1：%2").arg(name_of(path), error));
    if (!problems->isEmpty())
        return failed(QStringLiteral("%1 已损坏，未通过完整性检查：%2").arg(name_of(path), *problems));
    return kDone;
}

// Two passes: the first finds missing tables and different row counts, the second finds extra
// tables by name alone, so a wrong count is told once. With a:3 and b:2 expected and a:3 and c:1
// found, the text says that b is missing and c is extra.
QString census_differences(const Census& found, const Census& expected)
{
    QStringList diffs;
    for (const TableCount& want : expected.tables) {
        auto it = std::find_if(found.tables.begin(), found.tables.end(),
                               [&](const TableCount& t) { return t.name == want.name; });
        if (it == found.tables.end())
            diffs << QStringLiteral("缺少表 %1").arg(want.name);
        else if (it->rows != want.rows)
            diffs << QStringLiteral("表 %1 有 %2 行，应为 %3 行")
                         .arg(want.name, QString::number(it->rows), QString::number(want.rows));
    }
    for (const TableCount& have : found.tables)
        if (std::none_of(expected.tables.begin(), expected.tables.end(),
                         [&](const TableCount& t) { return t.name == have.name; }))
            diffs << QStringLiteral("多出表 %1").arg(have.name);
    if (found.user_version != expected.user_version)
        diffs << QStringLiteral("user_version 为 %1，应为 %2").arg(found.user_version).arg(expected.user_version);
    return diffs.join(QStringLiteral("; "));
}

// Writes every table of the open source into the existing empty file destination.
Outcome export_into(db::Connection& src, const QString& destination, const QString& key, int user_version)
{
    const QString folder = QFileInfo(destination).absolutePath();
    // Reads the connection's error when called, so it must run before another statement on src
    // replaces that error.
    auto write_failed = [&] { return failed(QStringLiteral("不能在 %1 中写入文件：%2").arg(folder, src.error())); };
    // SQLCipher takes a key written as x'...' as raw key bytes instead of a passphrase to derive
    // one from. An empty key is passed on empty, without the wrapping.
    const QString attach_key = key.isEmpty() ? QString() : QStringLiteral("x'") + key + QLatin1Char('\'');
    if (!src.exec(QStringLiteral("ATTACH DATABASE ? AS exported KEY ?"), {destination, attach_key}))
        return write_failed();
    Outcome done = kDone;
    // sqlcipher_export copies the schema and the rows but not user_version, which is therefore set
    // by hand. The census compares it later, so leaving this out would fail every export whose
    // source has a version other than 0.
    if (src.query(QStringLiteral("SELECT sqlcipher_export('exported')")).failed() ||
        !src.exec(QStringLiteral("PRAGMA exported.user_version = %1").arg(user_version)))
        done = write_failed();
    // Detaches after a failed export as well. The first failure keeps its text, because done is
    // already filled before this statement runs.
    if (!src.exec(QStringLiteral("DETACH DATABASE exported")) && done) done = write_failed();
    return done;
}

// The name pattern goes in as a regular expression, while the kind is escaped and matches
// literally. The group around the name keeps alternatives such as "a|b" inside the anchors. With
// the pattern "a" and the kind "tmp", ".a.00000000000000ff.tmp" and the same name with "-journal"
// match.
bool is_scratch_of_kind(const QString& file_name, const QString& kind, const QString& name_pattern)
{
    static const QString pattern = QStringLiteral("^\\.(?:%1)\\.[0-9a-f]{16}\\.%2(-journal)?$");
    const QString name = name_pattern.isEmpty() ? QStringLiteral(".+") : name_pattern;
    return QRegularExpression(pattern.arg(name, QRegularExpression::escape(kind))).match(file_name).hasMatch();
}

}  // namespace

QString system_cause(int error_number)
{
    switch (error_number) {
        case ENOSPC:
            return QStringLiteral("磁盘空间已满");
        case EDQUOT:
            return QStringLiteral("磁盘配额已用完");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有操作权限");
        case EROFS:
            return QStringLiteral("文件或磁盘只读，不能写入");
        case EIO:
            return QStringLiteral("磁盘读写出错");
        case ENOENT:
            return QStringLiteral("文件或文件夹不存在");
        case EEXIST:
            return QStringLiteral("文件已经存在");
        case EXDEV:
            return QStringLiteral("两个文件不在同一个磁盘上");
        case EFBIG:
            return QStringLiteral("文件超出允许的大小");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("文件正被其他程序使用");
        default:
            return QStringLiteral("系统错误（%1）").arg(QString::fromLocal8Bit(std::strerror(error_number)));
    }
}

// There is no filter on names, so SQLite's own tables, such as sqlite_sequence, are counted too.
// Any table that cannot be counted fails the whole census, so a partial one is never returned.
std::optional<Census> census(db::Connection& c, QString* error)
{
    db::RowSet names = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (names.failed()) {
        set_error(error, QStringLiteral("不能读取表的清单：") + names.error());
        return std::nullopt;
    }
    Census out;
    for (int r = 0; r < names.recordCount(); ++r) {
        const QString name = names.text(0, r);
        db::RowSet n = c.query(QStringLiteral("SELECT count(*) FROM ") + db::quote_ident(name));
        if (n.failed() || n.isEmpty()) {
            set_error(error, QStringLiteral("不能清点表 %1：%2").arg(name, n.error()));
            return std::nullopt;
        }
        out.tables.push_back({name, n.at(0, 0).toInt()});
    }
    // sqlite_master gives no promised order; sorting makes two files with the same tables list
    // them alike.
    std::sort(out.tables.begin(), out.tables.end(),
              [](const TableCount& a, const TableCount& b) { return a.name < b.name; });
    db::RowSet v = c.query(QStringLiteral("PRAGMA user_version"));
    if (v.failed() || v.isEmpty()) {
        set_error(error, QStringLiteral("不能读取 user_version：") + v.error());
        return std::nullopt;
    }
    out.user_version = int(v.at(0, 0).toInt());
    return out;
}

std::optional<Census> census(const QString& path, const QString& key, QString* error)
{
    db::Connection c = db::Connection::open(path, key);
    if (!c.isOpen()) {
        set_error(error, QStringLiteral("不能打开 %1：%2").arg(name_of(path), c.error()));
        return std::nullopt;
    }
    return census(c, error);
}

// Integrity comes before the counts, since counts from a damaged file prove little. The comparison
// covers table names, row counts and user_version, not the contents of the rows.
Outcome verify(const QString& path, const QString& key, const Census& expected)
{
    // The check reads the file itself, not pages an idle connection still holds.
    db::Connection::close_idle();
    db::Connection c = db::Connection::open(path, key);
    if (!c.isOpen()) return failed(QStringLiteral("不能打开 %1：%2").arg(name_of(path), c.error()));
    if (Outcome sound = check_integrity(c, path); !sound) return sound;
    QString error;
    const std::optional<Census> found = census(c, &error);
    if (!found) return failed(QStringLiteral("%1：%2").arg(name_of(path), error));
    if (*found == expected) return kDone;
    return failed(QStringLiteral("%1 与原文件不符：%2").arg(name_of(path), census_differences(*found, expected)));
}

Outcome export_verified(const QString& source, const QString& destination, const QString& key)
{
    if (QFileInfo::exists(destination)) return failed(QStringLiteral("%1 已经存在").arg(destination));

    db::Connection src = db::Connection::open(source, key);
    if (!src.isOpen()) return failed(QStringLiteral("不能打开 %1：%2").arg(name_of(source), src.error()));
    // A damaged source would give a copy that is just as damaged.
    if (Outcome sound = check_integrity(src, source); !sound) return sound;
    QString error;
    // The expected counts are taken before the copy. If another program adds a row in between, so
    // that 100 were counted and 101 copied, verify refuses the copy.
    const std::optional<Census> expected = census(src, &error);
    if (!expected) return failed(QStringLiteral("%1：%2").arg(name_of(source), error));

    // When creation fails nothing is removed, because the name may belong to someone else's file.
    // From here on the destination is this function's own, and each later failure deletes it.
    if (Outcome created = create_owner_only(destination); !created) return created;
    const Outcome exported = export_into(src, destination, key, expected->user_version);
    // Closed for good, so that a connection which had the copy attached is not kept for later
    // operations, and before the copy is deleted or verified.
    src.close();
    if (!exported) {
        remove_file_and_journal(destination);
        return exported;
    }

    // The copy is complete and closed here, so whatever the hook does to it is seen by the check
    // that follows.
    if (before_verify_hook()) before_verify_hook()(destination);
    const Outcome checked = verify(destination, key, *expected);
    if (!checked) {
        remove_file_and_journal(destination);
        return checked;
    }
    // Until the check has passed the copy stays readable by its owner only; then it takes over the
    // permissions of the source.
    QFile::setPermissions(destination, QFileInfo(source).permissions());
    return kDone;
}

Outcome replace_by_rename(const QString& replacement, const QString& target, const QString& key)
{
    if (!QFileInfo(replacement).isFile()) return failed(QStringLiteral("%1 不存在").arg(replacement));
    // No idle connection may stay on the file that is replaced.
    db::Connection::close_idle();
    const QString journal = journal_of(target);
    if (QFileInfo::exists(journal)) {
        // An open rolls a hot journal back; what it cannot use belongs to the old file alone.
        db::Connection::open(target, key).close();
        // ENOENT is the good case: the open above has already dealt with the journal. One that
        // stays must go before the rename, or SQLite could roll old pages into the new file.
        if (::unlink(QFile::encodeName(journal).constData()) != 0 && errno != ENOENT)
            return failed(QStringLiteral("不能删除 %1：%2").arg(journal, system_cause(errno)));
    }
    // On one file system the rename swaps the file in a single step, so the target is the old file
    // or the new one, never a part. Across disks it fails with EXDEV and the target stays as it
    // was.
    if (::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(target).constData()) != 0)
        return failed(QStringLiteral("不能把 %1 改名为 %2：%3").arg(replacement, target, system_cause(errno)));
    sync_folder(target);
    return kDone;
}

// Only picks a free name; the file is not created. The random number is padded to 16 hex digits,
// the length is_scratch_of_kind demands: 255 with the name "a" and the kind "tmp" gives
// ".a.00000000000000ff.tmp".
QString scratch_path(const QString& folder, const QString& name, const QString& kind)
{
    for (;;) {
        const QString path =
            folder + QStringLiteral("/.") + name + QLatin1Char('.') +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')) +
            QLatin1Char('.') + kind;
        if (!QFileInfo::exists(path)) return path;
    }
}

void remove_stale_scratch(const QString& folder, const QString& kind, const QString& name_pattern)
{
    const QDir dir(folder);
    // Scratch names start with a dot, so Hidden is needed to list them. Files are chosen by name
    // alone, including one still in use, so call this only when no work with that kind of file is
    // under way.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (is_scratch_of_kind(name, kind, name_pattern)) QFile::remove(dir.filePath(name));
}

void set_before_verify_hook(std::function<void(const QString&)> hook)
{
    // An empty function switches the hook off, as the export tests it before calling.
    before_verify_hook() = std::move(hook);
}

}  // namespace db_maintenance
