// What the benchmarks share: paired timings of our work and of the same work
// done bare, their report line, and bare statements on an open connection.
#pragma once

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "data/record_tables.h"
#include "platform/db/db.h"
#include "startup/login_result.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace bench {

inline double time_us(const std::function<void()>& work)
{
    const auto a = std::chrono::steady_clock::now();
    work();
    const auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(b - a).count();
}

struct Pair {
    double ours = 0, bare = 0;
};

// Medians of our work and of the bare work, run by turns, each after `reset` when one is given.
inline Pair paired_medians(int runs, const std::function<void()>& reset, const std::function<void()>& ours,
                           const std::function<void()>& bare)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        if (reset) reset();
        a.push_back(time_us(ours));
        if (reset) reset();
        b.push_back(time_us(bare));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

inline Pair paired_medians(int runs, const std::function<void()>& ours, const std::function<void()>& bare)
{
    return paired_medians(runs, nullptr, ours, bare);
}

inline void report(const char* what, const Pair& t, double target)
{
    std::printf("%-52s %10.1f us   bare %10.1f us   ratio %5.2f   target <= %.1f  %s\n", what, t.ours, t.bare,
                t.ours / t.bare, target, t.ours / t.bare <= target ? "ok" : "MISSED");
}

inline void exec_or_die(db::Connection& c, const QString& sql, const std::vector<db::Value>& params = {})
{
    if (!c.exec(sql, params)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(c.error()));
        std::exit(1);
    }
}

// The fields of a record table around its item columns tab1…tabN.
struct RecordLayout {
    QStringList header;
    int items = 0;
    QStringList footer;
};

// A record table of that layout holding `rows` records, `per_day` to a day
// numbered from 1, the last day being last_day; item k of record r (from 0)
// reads item_value(r, k), header or footer field i (header first, from 0)
// field_value(r, i).
inline void make_record_table(db::Connection& size, const QString& drawing, int rows, int per_day,
                              const QDate& last_day, const RecordLayout& layout,
                              const std::function<QString(int, int)>& item_value,
                              const std::function<QString(int, int)>& field_value)
{
    std::vector<db::ColumnDef> cols = {{QStringLiteral("序号"), db::JetType::Integer},
                                       {QStringLiteral("日期"), db::JetType::DateTime}};
    for (const QString& f : layout.header) cols.push_back({f, db::JetType::Text, 50});
    for (int i = 1; i <= layout.items; ++i) cols.push_back({QStringLiteral("tab%1").arg(i), db::JetType::Text, 50});
    for (const QString& f : layout.footer) cols.push_back({f, db::JetType::Text, 50});
    if (!record_table::create(size, drawing, cols)) {
        std::fprintf(stderr, "record table %s: %s\n", qPrintable(drawing), qPrintable(size.error()));
        std::exit(1);
    }
    QStringList marks;
    for (std::size_t i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    const QString ins = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(db::quote_ident(drawing), marks.join(','));
    const int days = (rows + per_day - 1) / per_day;
    const int header = int(layout.header.size()), footer = int(layout.footer.size());
    db::Transaction tx(size);
    for (int r = 0; r < rows; ++r) {
        std::vector<db::Value> v = {r % per_day + 1, last_day.addDays(r / per_day - days + 1).toString(Qt::ISODate)};
        for (int i = 0; i < header; ++i) v.emplace_back(field_value(r, i));
        for (int k = 1; k <= layout.items; ++k) v.emplace_back(item_value(r, k));
        for (int i = 0; i < footer; ++i) v.emplace_back(field_value(r, header + i));
        exec_or_die(size, ins, v);
    }
    tx.commit();
}

// A record table of the benchmarks' layout: 序号, 日期, 炉号, 录入, `items`
// item columns and 审核, holding `rows` records, `per_day` to a day, the last
// day being last_day; item k of record r (from 0) reads item_value(r, k).
inline void make_record_table(db::Connection& size, const QString& drawing, int rows, int per_day,
                              const QDate& last_day, int items, const std::function<QString(int, int)>& item_value)
{
    const RecordLayout layout{{QStringLiteral("炉号"), QStringLiteral("录入")}, items, {QStringLiteral("审核")}};
    make_record_table(size, drawing, rows, per_day, last_day, layout, item_value, [](int r, int i) {
        if (i == 0) return QStringLiteral("L%1").arg(r % 7);
        return i == 1 ? QStringLiteral("Admin") : QString();
    });
}

// The outbox as years of use leave it: `rows` sent 超差数据 rows, one a drawing
// and day, of drawings D0…D99 and `drawing` (every hundredth row) on the days
// up to last_day, their subjects as the record saver writes them, in one
// transaction. Nothing removes sent rows, so an outbox holds them for good.
inline void fill_sent_outbox(db::Connection& size, int rows, const QDate& last_day, const QString& drawing)
{
    exec_or_die(size, QStringLiteral(R"(
        INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, 邮件类型)
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1),
             m(i, d, who) AS (SELECT i, date(?2, '-' || (i / 100) || ' days'),
                                     CASE WHEN i % 100 = 0 THEN ?3 ELSE 'D' || (i % 100) END FROM n)
        SELECT i / 100 + 1, '李四\li@example.com', '', who || '超差数据(' || strftime('%m-%d', d) || ')',
               '要求值：(3)直径1，实际值：10.12，超上偏差；下一件：要求值：(3)直径1，实际值：9.88，超下偏差',
               '', 'True', d, '超差数据' FROM m
    )"),
                {rows, last_day.toString(Qt::ISODate), drawing});
}

inline sqlite3_stmt* prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", text.constData(), sqlite3_errmsg(db));
        std::exit(1);
    }
    return st;
}

// Column f of the current row of a prepared read.
inline QString text_of(sqlite3_stmt* st, int f)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, f)), sqlite3_column_bytes(st, f));
}

inline void bind_text(sqlite3_stmt* st, int i, const QString& text)
{
    const QByteArray u = text.toUtf8();
    sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// The built-in administrator with every right.
inline LoginResult administrator()
{
    LoginResult login;
    login.operator_id = 1;
    login.department = QStringLiteral("系统管理");
    login.user_name = QStringLiteral("Admin");
    login.role = QStringLiteral("系统管理员");
    login.authority = QString(125, QLatin1Char('1'));
    return login;
}

}  // namespace bench
