// Costs of the table-keyed reads and of single-row saves, each beside the same
// work done on one already-open connection with a bare prepared statement.
//
//   db_bench [runs]
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "platform/db.h"
#include "shipgen.h"
#include "startup/accessfield.h"
#include "startup/fun_ml.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median_us(int runs, const std::function<void()>& work)
{
    std::vector<double> t;
    t.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        auto a = std::chrono::steady_clock::now();
        work();
        auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Reads every row of a prepared statement into values, as the row set does.
std::size_t bare_read(sqlite3_stmt* st)
{
    std::vector<db::Value> values;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: values.emplace_back(qint64(sqlite3_column_int64(st, i))); break;
            case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(st, i)); break;
            case SQLITE_NULL: values.emplace_back(); break;
            default:
                values.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                      sqlite3_column_bytes(st, i)));
            }
        }
    sqlite3_reset(st);
    return values.size();
}

sqlite3_stmt* prepare(db::Connection& c, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(c.handle(), text.constData(), int(text.size()), &st, nullptr);
    return st;
}

void report(const char* what, double ours, double bare, double target)
{
    std::printf("%-44s %10.1f us   bare %10.1f us   ratio %5.2f   target <= %.1f  %s\n", what, ours, bare, ours / bare,
                target, target <= 0 || ours / bare <= target ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 200;
    QTemporaryDir dir;
    shipgen::Result made = shipgen::create_databases(dir.path());
    if (!made.ok) {
        std::fprintf(stderr, "databases: %s\n", qPrintable(made.error));
        return 1;
    }
    qputenv("QUENVOR_HOME", dir.path().toLocal8Bit());
    const QString sys = fun_ml::system_db_path(), size = fun_ml::size_db_path();

    // A record table of 10,000 rows and 40 columns.
    const int kColumns = 40, kRows = 10000;
    {
        std::vector<db::ColumnDef> cols = {{QStringLiteral("序号"), db::JetType::Integer},
                                           {QStringLiteral("日期"), db::JetType::DateTime}};
        for (int i = 1; i <= kColumns - 2; ++i) cols.push_back({QStringLiteral("tab%1").arg(i), db::JetType::Text, 50});
        db::Connection c = fun_ml::connect(size);
        c.exec(db::create_table_sql(QStringLiteral("A-100"), cols));
        QStringList marks;
        for (int i = 0; i < kColumns; ++i) marks << QStringLiteral("?");
        db::Transaction tx(c);
        const QString ins = QStringLiteral("INSERT INTO \"A-100\" VALUES (%1)").arg(marks.join(QLatin1Char(',')));
        for (int r = 0; r < kRows; ++r) {
            std::vector<db::Value> v = {r % 50 + 1, QStringLiteral("2026-12-%1").arg(r % 28 + 1, 2, 10, QLatin1Char('0'))};
            for (int i = 2; i < kColumns; ++i) v.emplace_back(QString::number(10.0 + (r * i % 97) / 1000.0, 'f', 3));
            c.exec(ins, v);
        }
        tx.commit();
    }

    db::Connection open_sys = fun_ml::connect(sys);
    db::Connection open_size = fun_ml::connect(size);

    {
        sqlite3_stmt* st = prepare(open_sys, QStringLiteral("SELECT * FROM \"颜色设置\" ORDER BY \"序号\""));
        double bare = median_us(runs * 10, [&] { bare_read(st); });
        double ours = median_us(runs * 10, [&] { accessfield::select_rows(sys, QStringLiteral("颜色设置"), QString()); });
        sqlite3_finalize(st);
        report("select_rows, settings grid (9 x 5)", ours, bare, 3.0);
    }
    {
        sqlite3_stmt* st = prepare(open_size, QStringLiteral("SELECT * FROM \"A-100\" ORDER BY \"序号\""));
        const int n = std::max(5, runs / 10);
        double bare = median_us(n, [&] { bare_read(st); });
        double ours = median_us(n, [&] { accessfield::select_rows(size, QStringLiteral("A-100"), QString()); });
        sqlite3_finalize(st);
        report("select_rows, record table (10,000 x 40)", ours, bare, 1.5);
    }
    {
        QStringList marks;
        for (int i = 0; i < kColumns; ++i) marks << QStringLiteral("?");
        const QString ins = QStringLiteral("INSERT INTO \"A-100\" VALUES (%1)").arg(marks.join(QLatin1Char(',')));
        std::vector<db::Value> v = {1, QStringLiteral("2026-12-15")};
        for (int i = 2; i < kColumns; ++i) v.emplace_back(QStringLiteral("10.001"));
        const int n = 1000;
        double ours = median_us(n, [&] {
            db::Connection c = fun_ml::connect(size);
            db::Transaction tx(c);
            c.exec(ins, v);
            tx.commit();
        });
        sqlite3_stmt* st = prepare(open_size, ins);
        double bare = median_us(n, [&] {
            for (int i = 0; i < kColumns; ++i) {
                QByteArray u = v[i].toString().toUtf8();
                sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        });
        sqlite3_finalize(st);
        report("record insert, committed on its own", ours, bare, 0);
    }
    return 0;
}
