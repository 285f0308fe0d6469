// The maintenance commands of the menu 系统设置: backup, restore and compaction
// of the two database files, and the exit with the queued out-of-tolerance
// mail.
//
// No database file is copied byte by byte: every copy (backup, the safety
// copy of the compaction, the copy a restore keeps) is a verified export made
// through a connection, which first rolls back what a crashed save left in
// the file. A copy that does not open with the key, fails the integrity check
// or differs from its source never takes a backup's name, and a file that is
// there already is replaced only by a copy that has passed. A restore takes
// only a backup of one of the two files, checks it before it asks, keeps a
// dated copy of the database it replaces, and moves the restored file into
// place in one step; the database is never missing meanwhile, and no journal
// of the old file stays beside the new one. Copies are written under scratch
// names, owner-only; each command first removes the scratch files a killed
// run left behind.
#pragma once

#include "platform/desktop/progress.h"
#include "shell/shell_state.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace maintenance {

enum class Result {
    NothingChosen,  // the dialog was cancelled
    Refused,        // a rule or a file in use refused the command; its notice was shown
    Declined,       // the user answered No
    Failed,         // the work failed; its notice was shown
    Done,
};

// A verified export of a database file under a scratch name beside target,
// moved to target in one step only once it opens with the key, passes the
// integrity check and holds the source's rows; false and error otherwise.
bool export_file(const QString& source, const QString& target, QString* error);

// In use by another holder: the file exists and cannot be had alone.
bool held_elsewhere(const QString& path);

// The folder of the backups: the program folder + "/backup".
QString backup_folder();

// A backup's name: the file's name without its last 4 characters (".mdb"),
// the date as yyyy-mm-dd, ".mdb" (sizedata.mdb → sizedata2024-03-05.mdb).
QString backup_name(const QString& file_name, const QDate& date);

// The database a backup file restores: "sizedata" or "systemdata" when the
// name without its last 14 characters is exactly one of them, or when it is
// the name of a copy a restore kept (replaced_copy_path); else empty.
QString restore_base(const QString& file_name);

// The paths of a file dialog's result: one path, or the folder followed by the
// file names, all separated by NUL characters.
QStringList chosen_paths(const QString& dialog_result);

// 数据备份: the dialog, then each chosen file exported into the backup folder
// under its backup name, replacing a backup of that name.
Result data_backup();
Result data_backup(const QString& dialog_result);

// Whether a file is a database of that kind ("sizedata" or "systemdata"): it
// opens with the key, passes the integrity check and holds the fixed tables
// of that file that every version had (a file of an earlier version lacks
// those that came later).
bool is_valid_database(const QString& path, const QString& base);

// The dated copy that a restore keeps of the database it replaces, in the
// backup folder: base + yyyy-mm-dd + "-" + hhmmss + ".mdb". A restore takes
// the next free second where a file has that name already, and restores such
// a copy as any backup.
QString replaced_copy_path(const QString& base, const QDateTime& when);

// 数据还原: the dialog (opened in the backup folder, several files selectable),
// the name rule, the file in use, the check of the chosen file, the question,
// the dated copy of the current database (byte for byte only when it is no
// sound database any more), and the restored file moved into place and given
// what a file of an earlier version lacks, as at the start.
Result data_restore();
Result data_restore(const QString& dialog_result);

// 数据压缩: systemdata.mdb, then sizedata.mdb, each exported to its safety copy
// in the backup folder (that day's backup, replaced only by a verified copy),
// compacted from there and the result moved over the database. busy(true/false)
// shows and ends the hourglass. The closing notice tells success only when
// both were compacted; otherwise it names the file or files that were not.
Result data_compact(const std::function<void(bool busy)>& busy = {});

// 退出系统: the question, and on Yes the queued out-of-tolerance mail
// (mail_tool::send_tolerance_mail with the probe host), panel 8 "退出" and the
// usage-log row. True when the program must end now.
bool system_exit(ShellState& shell, const Progress& progress, const QString& probe_host);

}  // namespace maintenance
