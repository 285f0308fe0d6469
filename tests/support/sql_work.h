// The work SQLite does for the program, counted in steps of its virtual
// machine: a measure of how the cost of an operation grows with the data that
// does not depend on how busy the machine is.
#pragma once

#include "platform/db/db.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <map>
#include <string>

// The steps of the statements run on the connections opened while one is
// alive, by statement text. The idle connections are closed on both ends, so
// that every connection of the work is one it sees opened.
class SqlWork {
public:
    SqlWork()
    {
        by_text().clear();
        db::Connection::close_idle();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&on_open));
    }
    ~SqlWork()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&on_open));
        db::Connection::close_idle();
    }
    SqlWork(const SqlWork&) = delete;
    SqlWork& operator=(const SqlWork&) = delete;

    std::map<std::string, qint64> steps() const { return by_text(); }
    qint64 total() const
    {
        qint64 n = 0;
        for (const auto& [sql, steps] : by_text()) n += steps;
        return n;
    }

private:
    static std::map<std::string, qint64>& by_text()
    {
        static std::map<std::string, qint64> steps;
        return steps;
    }
    static int on_statement(unsigned, void*, void* statement, void*)
    {
        auto* st = static_cast<sqlite3_stmt*>(statement);
        const char* sql = sqlite3_sql(st);
        by_text()[sql ? sql : ""] += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }
    static int on_open(sqlite3* db, char**, const void*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, on_statement, nullptr);
        return SQLITE_OK;
    }
};

// The statements whose steps grew from `before` to `after` by more than `slack`, one a line, for a failure message.
inline std::string grown_statements(const std::map<std::string, qint64>& before,
                                    const std::map<std::string, qint64>& after, qint64 slack)
{
    std::string grown;
    for (const auto& [sql, steps] : after) {
        const auto it = before.find(sql);
        const qint64 was = it == before.end() ? 0 : it->second;
        if (steps > was + slack)
            grown += sql + ": " + std::to_string(was) + " -> " + std::to_string(steps) + " steps\n";
    }
    return grown;
}
