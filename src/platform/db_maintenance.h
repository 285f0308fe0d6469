// Copies of whole database files: an export into a new file that is checked
// before anything relies on it, and the checks themselves.
//
// An export writes every table, index, row and autonumber of an open file into
// a new file with sqlcipher_export (which also compacts it), copies the
// user_version that the export leaves out, and verifies the copy: it opens
// with the key, passes PRAGMA integrity_check, and holds the same tables with
// the same row counts and the same user_version. A copy that fails is removed.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace db_maintenance {

struct TableCount {
    QString name;
    qint64 rows = 0;
    bool operator==(const TableCount&) const = default;
};

// What a file holds: its tables (SQLite's own sqlite_sequence included, which
// carries the autonumbers) in name order with their row counts, and its
// user_version.
struct Census {
    std::vector<TableCount> tables;
    int user_version = 0;
    bool operator==(const Census&) const = default;
};

struct Outcome {
    bool ok = false;
    QString error;  // what failed; never holds the key
    explicit operator bool() const { return ok; }
};

// The census of an open connection, or nullopt (with the reason in error).
std::optional<Census> census(db::Connection& c, QString* error = nullptr);
// The census of a file opened with a key (64 hex digits, or empty for a plain file).
std::optional<Census> census(const QString& path, const QString& key, QString* error = nullptr);

// Whether the file opens with the key, passes the integrity check and holds
// exactly the expected tables, row counts and user_version. Idle connections
// are closed first, so that the check reads what the file holds.
Outcome verify(const QString& path, const QString& key, const Census& expected);

// Exports source into a new file at destination, which must not exist yet,
// under the same key, and verifies it against the source's census. On any
// failure the destination is removed again; the source is only read.
Outcome export_verified(const QString& source, const QString& destination, const QString& key);

// Moves replacement to the name target in one step (rename), replacing a file
// that is there: target is never missing, it is either the old or the new file.
// Idle connections are closed first.
Outcome replace_by_rename(const QString& replacement, const QString& target);

// Tests only: runs between the export and its verification with the new file's path.
void set_before_verify_hook(std::function<void(const QString& path)> hook);

}  // namespace db_maintenance
