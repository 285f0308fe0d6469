// The least a delete of ticked records must do in the database: the ticked
// keys with their ranks in a temporary table, the audit look-up, one DELETE,
// one closing-up UPDATE and one commit on the open record file, and the
// usage-log row on the open system file.
#pragma once

#include "bench_support.h"

#include <QHash>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// A record as a list line names it.
struct RecordKey {
    QString date;  // yyyy-mm-dd
    int serial = 0;
};

inline void exec_bare(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), error);
        std::exit(1);
    }
}

// Deletes the records of `ticked` (each day's in 序号 order)
// from the drawing's record table and closes up the later pieces of their days.
inline void bare_delete_records(sqlite3* size, sqlite3* sys, const QString& drawing, bool no_dates,
                                const std::vector<RecordKey>& ticked)
{
    const QString t = db::quote_ident(drawing);
    exec_bare(size, QStringLiteral("BEGIN IMMEDIATE"));
    exec_bare(size, QStringLiteral("CREATE TEMP TABLE k (d DATETIME, s INTEGER, r INTEGER, PRIMARY KEY (d, s)) "
                                   "WITHOUT ROWID"));
    // The ticked keys, each with the number of ticked records of its day up to it.
    sqlite3_stmt* ins = prepare(size, QStringLiteral("INSERT INTO k VALUES (?, ?, ?)"));
    QHash<QString, int> ranks;
    for (const RecordKey& key : ticked) {
        bind_text(ins, 1, key.date);
        sqlite3_bind_int(ins, 2, key.serial);
        sqlite3_bind_int(ins, 3, ++ranks[key.date]);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // The audit lock: by record without dates, by day with them.
    const QString audited =
        no_dates
            ? QStringLiteral(
                  "SELECT 1 FROM k CROSS JOIN %1 ON %1.日期 = k.d AND %1.序号 = k.s WHERE "
                  "length(%1.审核) > 0 LIMIT 1")
                  .arg(t)
            : QStringLiteral("SELECT 1 FROM %1 WHERE 日期 IN (SELECT d FROM k) AND length(审核) > 0 LIMIT 1").arg(t);
    sqlite3_stmt* probe = prepare(size, audited);
    if (sqlite3_step(probe) == SQLITE_ROW) std::fprintf(stderr, "bare: audited\n");
    sqlite3_finalize(probe);
    exec_bare(size,
              QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT %1.rowid FROM k CROSS JOIN %1 ON %1.日期 = k.d "
                             "AND %1.序号 = k.s)")
                  .arg(t));
    exec_bare(size, QStringLiteral("UPDATE %1 SET 序号 = 序号 - (SELECT r FROM k WHERE %1.日期 = k.d AND %1.序号 > "
                                   "k.s ORDER BY k.s DESC LIMIT 1) WHERE 序号 > (SELECT min(s) FROM k WHERE %1.日期 = "
                                   "k.d) AND 日期 IN (SELECT d FROM k)")
                        .arg(t));
    exec_bare(size, QStringLiteral("DROP TABLE k"));
    exec_bare(size, QStringLiteral("COMMIT"));
    exec_bare(sys, QStringLiteral("INSERT INTO 使用日志 (部门, 用户名, 日期, 时间, 窗口, 子页面, 图号, 操作) VALUES "
                                  "('系统管理', 'Admin', '2026-12-15', '09:30:00', '数据记录', '检验记录', '%1', "
                                  "'删除')")
                       .arg(drawing));
}

}  // namespace bench
