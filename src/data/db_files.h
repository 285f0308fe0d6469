// Small shared helpers: the database key and the files' places.
#pragma once

#include "platform/db.h"

#include <QString>

namespace fun_ml {

// The database key (64 hex digits): QUENVOR_DB_KEY, else the file "dbkey"
// beside the program. Empty when neither holds one.
QString db_password();

QString system_db_path();  // systemdata.mdb in the program folder
QString size_db_path();    // sizedata.mdb in the program folder

// Opens a database file with the key; check isOpen().
db::Connection connect(const QString& path);

}  // namespace fun_ml
