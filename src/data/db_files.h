// Small shared helpers: the database key and the files' places.
#pragma once

#include "platform/db/db.h"

#include <QString>

namespace fun_ml {

// The database key (64 hex digits): QUENVOR_DB_KEY, else the file "dbkey"
// beside the program. Empty when neither holds one.
QString db_password();

QString system_db_path();  // systemdata.mdb in the program folder
QString size_db_path();    // sizedata.mdb in the program folder

// The folder of the backups: the program folder + "/backup".
QString backup_folder();

// Removes the scratch files (db_maintenance::scratch_path of the kind "part")
// and their journals that a backup, restore or compaction killed while it
// wrote a copy left beside the databases and in the backup folder, and the
// compacted copies (kind "compacting") of the databases' dated names, with
// their journals, that a compaction killed while it wrote them left beside
// the databases.
void remove_half_written_copies();
inline const QString kCopyScratchKind = QStringLiteral("part");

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
