/*
 * Copies a database through SQLCipher, proves the copy against a census of the source, and swaps
 * files by rename. export_verified takes the census first, fills a newly created file through an
 * attached database, closes the source and passes the census to verify. verify reopens the copy
 * and takes a second census, so both sides are counted by the same code. Errors travel back as
 * text in an Outcome, or through the optional error pointer of census. replace_by_rename does no
 * checking of content, so a caller runs it on a file that has already passed.
 */
#include "platform/db_maintenance.h"

#include "platform/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace db_maintenance {

namespace {

std::function<void(const QString&)>& before_verify_hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void set_error(QString* out, const QString& text)
{
    if (out) *out = text;
}

Outcome failed(const QString& text)
{
    return Outcome{false, text};
}

// The journal goes with its file: left behind, it could be rolled back into a later database of
// the same name.
void remove_file_and_journal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Makes a finished rename durable: the folder entry is written to disk.
void sync_folder(const QString& file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // The rename has already happened by now, so a folder that cannot be opened or synced is not
    // reported as a failure.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// Counts the rows of each table with a query of its own. One failed query discards the whole
// result, so a partial census is never compared.
std::optional<Census> census(db::Connection& c, QString* error)
{
    db::RowSet names = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (names.failed()) {
        set_error(error, names.error());
        return std::nullopt;
    }
    Census out;
    for (int r = 0; r < names.recordCount(); ++r) {
        const QString name = names.text(0, r);
        // A table name cannot be bound as a parameter, so it is quoted into the statement.
        db::RowSet n = c.query(QStringLiteral("SELECT count(*) FROM ") + db::quote_ident(name));
        if (n.failed() || n.isEmpty()) {
            set_error(error, QStringLiteral("count of %1: %2").arg(name, n.error()));
            return std::nullopt;
        }
        out.tables.push_back({name, n.at(0, 0).toInt()});
    }
    // Census equality compares the vectors position by position; without the sort, the same tables
    // listed in another order would count as a difference.
    std::sort(out.tables.begin(), out.tables.end(),
              [](const TableCount& a, const TableCount& b) { return a.name < b.name; });
    db::RowSet v = c.query(QStringLiteral("PRAGMA user_version"));
    if (v.failed() || v.isEmpty()) {
        set_error(error, QStringLiteral("user_version: ") + v.error());
        return std::nullopt;
    }
    out.user_version = int(v.at(0, 0).toInt());
    return out;
}

std::optional<Census> census(const QString& path, const QString& key, QString* error)
{
    db::Connection c = db::Connection::open(path, key);
    if (!c.isOpen()) {
        set_error(error, QStringLiteral("cannot open %1: %2").arg(QFileInfo(path).fileName(), c.error()));
        return std::nullopt;
    }
    return census(c, error);
}

Outcome verify(const QString& path, const QString& key, const Census& expected)
{
    // The check reads the file itself, not pages an idle connection still holds.
    db::Connection::close_idle();
    db::Connection c = db::Connection::open(path, key);
    if (!c.isOpen()) return failed(QStringLiteral("cannot open %1: %2").arg(QFileInfo(path).fileName(), c.error()));
    db::RowSet check = c.query(QStringLiteral("PRAGMA integrity_check"));
    if (check.failed()) return failed(QStringLiteral("integrity check: ") + check.error());
    // A sound database answers with the single row "ok"; otherwise each row describes a problem,
    // and the first five go into the message.
    if (check.recordCount() != 1 || check.text(0, 0) != QLatin1String("ok")) {
        QStringList problems;
        for (int r = 0; r < check.recordCount() && r < 5; ++r) problems << check.text(0, r);
        return failed(QStringLiteral("integrity check: ") + problems.join(QStringLiteral("; ")));
    }
    QString error;
    const std::optional<Census> found = census(c, &error);
    if (!found) return failed(error);
    // Equality alone decides the result; everything below only words the differences.
    if (*found == expected) return Outcome{true, QString()};

    QStringList diffs;
    // This pass finds missing tables and wrong counts, the next one tables that nobody expected.
    // Expecting A with 3 rows and finding A with 2 and B gives one entry from each pass.
    for (const TableCount& want : expected.tables) {
        auto it = std::find_if(found->tables.begin(), found->tables.end(),
                               [&](const TableCount& t) { return t.name == want.name; });
        if (it == found->tables.end())
            diffs << QStringLiteral("table %1 missing").arg(want.name);
        else if (it->rows != want.rows)
            diffs << QStringLiteral("table %1 holds %2 rows instead of %3").arg(want.name).arg(it->rows).arg(want.rows);
    }
    for (const TableCount& have : found->tables)
        if (std::none_of(expected.tables.begin(), expected.tables.end(),
                         [&](const TableCount& t) { return t.name == have.name; }))
            diffs << QStringLiteral("table %1 not expected").arg(have.name);
    if (found->user_version != expected.user_version)
        diffs << QStringLiteral("user_version %1 instead of %2").arg(found->user_version).arg(expected.user_version);
    return failed(QStringLiteral("copy differs: ") + diffs.join(QStringLiteral("; ")));
}

Outcome export_verified(const QString& source, const QString& destination, const QString& key)
{
    // An early answer before the source is opened; the NewOnly open below is what settles a race
    // for the name.
    if (QFileInfo::exists(destination)) return failed(QStringLiteral("%1 exists already").arg(destination));

    QString error;
    db::Connection src = db::Connection::open(source, key);
    if (!src.isOpen())
        return failed(QStringLiteral("cannot open %1: %2").arg(QFileInfo(source).fileName(), src.error()));
    const std::optional<Census> expected = census(src, &error);
    if (!expected) return failed(error);

    // The connection opens existing files only: the new file is made empty
    // first, and only if no other file took the name meanwhile.
    {
        // The block closes the empty file before SQLite opens it through ATTACH.
        QFile f(destination);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failed(QStringLiteral("cannot create %1: %2").arg(destination, f.errorString()));
    }
    // The x'...' form gives SQLCipher the hex digits as the raw key, so no key is derived from
    // them as from a passphrase.
    const QString attach_key = key.isEmpty() ? QString() : QStringLiteral("x'") + key + QLatin1Char('\'');
    // Path and key are bound as parameters, so a quote in the path cannot break the statement.
    bool ok = src.exec(QStringLiteral("ATTACH DATABASE ? AS exported KEY ?"), {destination, attach_key});
    if (ok) {
        ok = !src.query(QStringLiteral("SELECT sqlcipher_export('exported')")).failed() &&
             src.exec(QStringLiteral("PRAGMA exported.user_version = %1").arg(expected->user_version));
        // The message is taken before DETACH runs, since that statement can replace the
        // connection's error.
        if (!ok) error = QStringLiteral("export: ") + src.error();
        // DETACH also runs after a failed export. Its own failure counts only if the export
        // succeeded, so the first cause is the one reported.
        if (!src.exec(QStringLiteral("DETACH DATABASE exported")) && ok) {
            ok = false;
            error = QStringLiteral("detach: ") + src.error();
        }
    } else {
        error = QStringLiteral("attach: ") + src.error();
    }
    src.close();
    if (!ok) {
        remove_file_and_journal(destination);
        return failed(error);
    }
    QFile::setPermissions(destination, QFileInfo(source).permissions());

    // The source is closed and the copy complete at this point, so a test can alter the copy and
    // see verify reject it.
    if (before_verify_hook()) before_verify_hook()(destination);
    Outcome checked = verify(destination, key, *expected);
    if (!checked) remove_file_and_journal(destination);
    return checked;
}

// rename works only within one file system, so replacement and target must share one; across two
// it fails and target stays as it was.
Outcome replace_by_rename(const QString& replacement, const QString& target)
{
    if (!QFileInfo(replacement).isFile()) return failed(QStringLiteral("%1 does not exist").arg(replacement));
    // No idle connection may stay on the file that is replaced.
    db::Connection::close_idle();
    if (::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(target).constData()) != 0)
        return failed(QStringLiteral("cannot move %1 to %2: %3")
                          .arg(replacement, target, QString::fromLocal8Bit(std::strerror(errno))));
    sync_folder(target);
    return Outcome{true, QString()};
}

// An empty function switches the hook off again, as export_verified tests it before the call.
void set_before_verify_hook(std::function<void(const QString&)> hook)
{
    before_verify_hook() = std::move(hook);
}

}  // namespace db_maintenance
