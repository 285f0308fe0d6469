// What the files of the database layer share and its callers never see: what
// a connection holds (its SQLite handle, the file it names, its kept
// statements, its authorizer, its part in a run), the connections of the open
// runs, and the collation every connection is given.
#pragma once

#include "platform/db/db.h"

#include <sqlcipher/sqlite3.h>

#include <QString>

#include <sys/types.h>

#include <utility>
#include <vector>

namespace db {

struct Connection::Handle {
    sqlite3* db = nullptr;
    QString path, key;
    dev_t dev = 0;
    ino_t ino = 0;
    // Prepared statements kept with the connection, most recent last.
    // Keyed by the statement's text as the caller gave it, so that a statement
    // found again needs no conversion of its text.
    std::vector<std::pair<QString, sqlite3_stmt*>> statements;
    Authorizer authorizer;
    // While the connection is a run's: the run's name, the operations that
    // hold it, the savepoints open on it, and whether the run ended while
    // operations still held it (the last of them closes it then).
    QString run_name;
    int borrowers = 0;
    int depth = 0;
    bool run_ended = false;
    bool spoiled = false;  // a step without undo was rolled back after it had written

    ~Handle()
    {
        for (auto& s : statements) sqlite3_finalize(s.second);
        if (db) sqlite3_close_v2(db);
    }
};

// The connections of the open runs.
std::vector<Connection::Handle*>& open_runs();

// The collation JET (see jet_compare), as SQLite calls it.
int jet_collation(void*, int na, const void* a, int nb, const void* b);

}  // namespace db
