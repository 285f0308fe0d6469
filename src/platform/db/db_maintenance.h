// Copies of whole database files: an export into a new file that is checked
// before anything relies on it, the checks themselves, and the replacement of
// a file by another.
//
// A database file is never copied byte by byte: a crashed write leaves it torn
// with a journal beside it that undoes the damage, and only a connection puts
// the two together again. So the file is opened through the db layer (which
// rolls a hot journal back), checked, and exported from that connection with
// sqlcipher_export into a new file (which also compacts it); the export copies
// the user_version that sqlcipher_export leaves out and verifies the copy: it
// opens with the key, passes PRAGMA integrity_check, and holds the same tables
// with the same row counts and the same user_version. A copy that fails is
// removed.
//
// Failures are described in the user's words, with the cause where the system
// names one (a full disk, a missing right); the key is never part of them.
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
    QString error;  // what failed and why; never holds the key
    explicit operator bool() const { return ok; }
};

// The cause of a failed system call (errno), in the user's words; a failed
// SQLite call tells its own (db::Connection::error).
QString system_cause(int error_number);

// The census of an open connection, or nullopt (with the reason in error).
std::optional<Census> census(db::Connection& c, QString* error = nullptr);
// The census of a file opened with a key (64 hex digits, or empty for a plain file).
std::optional<Census> census(const QString& path, const QString& key, QString* error = nullptr);

// Whether the file opens with the key, passes the integrity check and holds
// exactly the expected tables, row counts and user_version. Idle connections
// are closed first, so that the check reads what the file holds.
Outcome verify(const QString& path, const QString& key, const Census& expected);

// Exports source into a new file at destination, which must not exist yet,
// under the same key. The source must pass the integrity check first; the
// copy is verified against the source's census. The new file is owner-only
// while it is written and checked, and takes the source's permissions once it
// has passed. On any failure the destination is removed again; the source is
// only read (a hot journal beside it is rolled back, as every open does).
Outcome export_verified(const QString& source, const QString& destination, const QString& key);

// Moves replacement to the name target in one step (rename), replacing a file
// that is there: target is never missing, it is either the old or the new file.
// A journal beside the old file is first rolled back by an open with the key,
// and whatever journal is left of it is removed before the rename, so that no
// journal of the old file is ever replayed onto the new one. Idle connections
// are closed first.
Outcome replace_by_rename(const QString& replacement, const QString& target, const QString& key);

// Files written under a scratch name and moved to their real name when done:
// "." + name + "." + 16 hex digits + "." + kind, in folder, created by nobody yet.
QString scratch_path(const QString& folder, const QString& name, const QString& kind);
// Removes the scratch files of that kind in folder, and their journals, that a
// run killed before it finished has left behind. With a name_pattern (a regular
// expression), only those whose name, the part before the hex digits, matches
// it whole.
void remove_stale_scratch(const QString& folder, const QString& kind, const QString& name_pattern = QString());

// Tests only: runs between the export and its verification with the new file's path.
void set_before_verify_hook(std::function<void(const QString& path)> hook);

}  // namespace db_maintenance
