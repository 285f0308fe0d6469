/*
 * Builds the missing database files of a program folder from the fixed catalogue. create_databases
 * sets up libsodium, finds which files are absent, and obtains one key that both databases share
 * through the dbkey file. make_file then creates tables and rows under a temporary name, fills in
 * the cells that differ per installation, checks the result and renames it into place. The system
 * database is made first, and its administrator password travels back through Result and into a
 * file. Failures come back as a false return with the text in the caller's error string.
 */
#include "shipgen.h"

#include "data/outbox_indexes.h"
#include "data/password_hash.h"
#include "platform/db/db.h"
#include "schema_catalogue.h"
#include "startup/version_gate.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

namespace shipgen {

namespace {

db::JetType jet_type(schema::Type t)
{
    switch (t) {
        case schema::Type::Integer:
            return db::JetType::Integer;
        case schema::Type::Counter:
            return db::JetType::Counter;
        case schema::Type::Text:
            return db::JetType::Text;
        case schema::Type::Memo:
            return db::JetType::Memo;
        case schema::Type::DateTime:
            return db::JetType::DateTime;
        case schema::Type::Bit:
            return db::JetType::Bit;
        case schema::Type::Double:
            return db::JetType::Double;
    }
    // Reached only by a value outside the enumerators, since the switch covers each of them.
    return db::JetType::Text;
}

// Turns catalogue text into a bindable value of the column's kind: "12" in an Integer column binds
// as the number 12, in a Text column as the string. DateTime and Memo also stay text. Number text
// that does not parse becomes 0, not Null.
db::Value cell(const char* text, schema::Type t)
{
    if (!text) return db::Value();
    const QString s = QString::fromUtf8(text);
    switch (t) {
        case schema::Type::Integer:
        case schema::Type::Counter:
        case schema::Type::Bit:
            return db::Value(s.toLongLong());
        case schema::Type::Double:
            return db::Value(s.toDouble());
        default:
            return db::Value(s);
    }
}

bool write_private(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write or a failed flush counts as failure, so a full disk is reported here and not
    // lost when f closes.
    return f.write(data) == data.size() && f.flush();
}

QString read_or_make_key(const QString& folder, QString* error)
{
    const QString path = folder + QStringLiteral("/dbkey");
    QFile f(path);
    if (f.exists()) {
        // An existing key file that cannot be read is an error, not a reason to draw a new key: a
        // database already made with the old key would no longer open.
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + path;
            return QString();
        }
        // The file ends in a newline, which must be trimmed so that a later run gets the same key
        // text as the run that drew it.
        return QString::fromLatin1(f.readAll().trimmed());
    }
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 random bytes become 64 hex digits, and that text, not the raw bytes, is the key handed
    // on.
    QByteArray hex = QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex();
    sodium_memzero(raw, sizeof raw);
    if (!write_private(path, hex + '\n')) {
        *error = QStringLiteral("cannot write ") + path;
        return QString();
    }
    return QString::fromLatin1(hex);
}

bool make_file(const QString& path, const char* file_name, const QString& key, QString* admin_password, QString* error)
{
    const QString part = path + QStringLiteral(".part");
    // A leftover from an interrupted run would already hold tables and make the create statements
    // fail.
    QFile::remove(part);
    bool ok = false;
    {
        db::Connection c = db::Connection::open(part, key, db::Connection::Mode::Create);
        auto fail = [&](const QString& what) {
            *error = QStringLiteral("%1: %2 (%3)").arg(QString::fromUtf8(file_name), what, c.error());
            return false;
        };
        // Run on the spot, so any step can leave with return while c still ends with the enclosing
        // block, before the file is removed or renamed.
        ok = [&] {
            if (!c.isOpen()) return fail(QStringLiteral("open"));
            // SQLite cannot change these settings inside a transaction, so they come before tx.
            // DELETE mode keeps no separate write-ahead log, so renaming the one file moves the
            // whole database.
            if (!c.execScript(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;")))
                return fail(QStringLiteral("pragma"));
            db::Transaction tx(c);
            for (const schema::Table& t : schema::fixed_tables()) {
                if (qstrcmp(t.file, file_name) != 0) continue;
                const QString table = QString::fromUtf8(t.name);
                std::vector<db::ColumnDef> defs;
                QStringList names, marks;
                // defs, names and marks grow in step, so the nth placeholder belongs to the nth
                // column.
                for (const auto& col : t.columns) {
                    defs.push_back({QString::fromUtf8(col.name), jet_type(col.type), col.length});
                    names << db::quote_ident(QString::fromUtf8(col.name));
                    marks << QStringLiteral("?");
                }
                if (!c.exec(db::create_table_sql(table, defs))) return fail(table);
                const QString insert =
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(db::quote_ident(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
                for (const schema::Row& row : t.rows) {
                    std::vector<db::Value> values;
                    // Runs over the columns, not the row, so the value count matches the
                    // placeholders: a row of 3 entries in a 5-column table gets Null in the last
                    // two.
                    for (std::size_t i = 0; i < t.columns.size(); ++i)
                        values.push_back(cell(i < row.size() ? row[i] : nullptr, t.columns[i].type));
                    if (!c.exec(insert, values)) return fail(table);
                }
            }
            // The outbox is read by its unsent rows, however many sent rows it keeps.
            if (qstrcmp(file_name, "sizedata.mdb") == 0 && !outbox_index::add_missing(c))
                return fail(QStringLiteral("mail_data index"));
            if (qstrcmp(file_name, "systemdata.mdb") == 0) {
                // The recorded program version (settings row 4 field 1 and row 7 field 4).
                const QString v = program_version_text();
                if (!c.exec(QStringLiteral("UPDATE \"颜色设置\" SET \"超上偏差\" = ? WHERE \"序号\" = 4"), {v}) ||
                    !c.exec(QStringLiteral("UPDATE \"颜色设置\" SET \"超下偏差\" = ? WHERE \"序号\" = 7"), {v}))
                    return fail(QStringLiteral("version"));
                // The lists are read, picked and ordered by list and name; the blank keeps
                // the index name out of the names a series may take.
                if (!c.exec(QStringLiteral("CREATE INDEX \"基础资料 键\" ON \"基础资料\" (\"系列\", \"名称\")")))
                    return fail(QStringLiteral("基础资料 index"));
                *admin_password = password::random_password(12);
                const QString hash = password::password_hash(*admin_password);
                if (hash.isEmpty() ||
                    !c.exec(QStringLiteral("UPDATE \"MSysCaoZuo\" SET \"Passwod\" = ? WHERE \"UserName\" = 'Admin'"),
                            {hash}))
                    return fail(QStringLiteral("administrator"));
            }
            if (!tx.commit()) return fail(QStringLiteral("commit"));
            if (!c.execScript(QStringLiteral("PRAGMA user_version = 1;"))) return fail(QStringLiteral("user_version"));
            db::RowSet check = c.query(QStringLiteral("PRAGMA integrity_check"));
            // SQLite answers a sound file with the single text "ok"; no answer at all also counts
            // as failure.
            if (check.isEmpty() || check.text(0, 0) != QLatin1String("ok")) return fail(QStringLiteral("integrity"));
            return true;
        }();
    }
    if (!ok) {
        QFile::remove(part);
        return false;
    }
    // Only a finished file takes the name; a second run never replaces it.
    if (QFile::exists(path) || !QFile::rename(part, path)) {
        QFile::remove(part);
        *error = QStringLiteral("cannot place ") + path;
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

}  // namespace

QString program_version_text()
{
    return start_check::program_version_text();
}

Result create_databases(const QString& folder)
{
    Result r;
    // sodium_init returns 1 when it has already run, so only a negative value is a failure. It
    // must come before the key is drawn.
    if (sodium_init() < 0) {
        r.error = QStringLiteral("libsodium");
        return r;
    }
    QDir().mkpath(folder);
    const QString sys = folder + QStringLiteral("/systemdata.mdb");
    const QString size = folder + QStringLiteral("/sizedata.mdb");
    const bool need_sys = !QFile::exists(sys), need_size = !QFile::exists(size);
    // With both files present, the key file is neither read nor created.
    if (!need_sys && !need_size) {
        r.ok = true;
        return r;
    }
    const QString key = read_or_make_key(folder, &r.error);
    if (key.isEmpty()) return r;
    if (need_sys) {
        if (!make_file(sys, "systemdata.mdb", key, &r.admin_password, &r.error)) return r;
        // Set before the password file is written, so if that write fails the caller still sees
        // that the database exists and finds its password in the result.
        r.created_system = true;
        if (!write_private(folder + QStringLiteral("/initial-password"), r.admin_password.toUtf8() + '\n')) {
            r.error = QStringLiteral("cannot write initial-password");
            return r;
        }
    }
    if (need_size) {
        // Only the systemdata.mdb branch of make_file fills in a password, so this stays empty.
        QString unused;
        if (!make_file(size, "sizedata.mdb", key, &unused, &r.error)) return r;
        r.created_size = true;
    }
    r.ok = true;
    return r;
}

}  // namespace shipgen
