// Small shared helpers: the database key and the files' places.
#pragma once

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

namespace fun_ml {

// The database key (64 hex digits): QUENVOR_DB_KEY, else the file "dbkey"
// beside the program. Empty when neither holds one.
QString db_password();

QString system_db_path();  // systemdata.mdb in the program folder
QString size_db_path();    // sizedata.mdb in the program folder

// The folder of the backups: the program folder + "/backup".
QString backup_folder();

// Removes what a backup, restore, compaction or 数据初始化 killed while it
// wrote a copy left behind, and nothing else: the scratch files
// (db_maintenance::scratch_path of the kind "part"), with their journals, of
// the two databases beside them and, in the backup folder, of the dated
// backups (of any file) and of the copies a restore keeps; the
// compacted copies (kind "compacting") of the databases' dated names beside
// the databases; and in the backup sets of 数据初始化 the scratch copies of
// the two databases, and a set folder that holds nothing once they are gone.
void remove_half_written_copies();
inline const QString kCopyScratchKind = QStringLiteral("part");

// The folder of one 数据初始化 run's backups inside the backup folder is named
// by this and the time of the run: yyyy-mm-dd-hhmmss, then "-2", "-3", … for
// a second run of the same second.
inline const QString kInitialisationSetPrefix = QStringLiteral("数据初始化");

// The tables of systemdata.mdb that later versions brought: a file written
// before them is a system file all the same, and gets them (empty) when the
// program opens it.
QStringList tables_added_to_older_files();
// What a file written by an earlier version lacks, added as at every start:
// the system file gets the tables that came later (empty), the record file the
// day index of its record tables and the outbox its indexes. A file that cannot take them now works on
// without them and gets them at a later start.
void bring_system_file_up_to_date(const QString& system_db_path);
void bring_size_file_up_to_date(const QString& size_db_path);

// Opens a database file with the key; check isOpen().
db::Connection connect(const QString& path);

// Opens a run (db::Run) on a database file with the key: until it ends,
// every operation on that file joins its one transaction.
db::Run open_run(const QString& path, const QString& name);

// Attaches the other database file under `alias`, with the key, so that one
// transaction commits both files; false when it could not be attached (the
// connection's error tells why). Attaching is refused inside a transaction,
// and on the connection of a run with an error that names the run.
bool attach(db::Connection& c, const QString& path, const QString& alias);
// Detaches it again. A connection that would keep the file attached is
// closed, so that it never goes back to the idle ones that way.
void detach(db::Connection& c, const QString& alias);

}  // namespace fun_ml
