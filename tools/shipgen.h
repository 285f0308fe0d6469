// Creates the two shipped database files in a program folder.
#pragma once

#include <QString>

namespace shipgen {

struct Result {
    bool ok = false;
    QString error;
    bool created_system = false;  // systemdata.mdb was made (and with it the first password)
    bool created_size = false;
    QString admin_password;       // the first password, when systemdata.mdb was made
};

// The program version as the databases record it: major + minor / 10 as
// shortest decimal text ("1", "3.5").
QString program_version_text();

// Makes whichever of systemdata.mdb and sizedata.mdb is missing in the folder,
// with the key of its dbkey file (drawn and written first when missing). An
// existing database is never touched. The first password of the built-in
// administrator is written owner-only to initial-password.
Result create_databases(const QString& folder);

}  // namespace shipgen
