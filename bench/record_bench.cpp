// Cost of the record window's delete: 1,000 ticked records (every tenth) of a
// day of 10,000, deleted from the last up with the audit lock looked at and
// every later piece of the day closed up, beside the same statements run on
// one already-open connection in one transaction with bare prepared statements.
// The table is put back before every run, outside the timing. Then the
// opening of big drawings beside its bare work (record_open.h).
//
//   record_bench [runs]
//   record_bench --open [runs]     the openings alone
//   RECORD_BENCH_KEEP=1 keeps the program folder of the run (for a profiler on one child)
#include "app/window_registry.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "data/record_tables.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "record_open.h"
#include "records/record_delete.h"
#include "records/size_input.h"
#include "shipgen.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace bench;

constexpr int kDay = 10000;
constexpr int kEvery = 10;
const QString kTable = QStringLiteral("B1");
const QString kToday = QStringLiteral("2026-12-15");

void step_reset(sqlite3_stmt* st)
{
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
}

// The record table of the drawing with the program's columns and index, and
// a copy of its 10,000 records of the day to put back from.
void make_table(db::Connection& c)
{
    using db::JetType;
    std::vector<db::ColumnDef> cols = {{QStringLiteral("序号"), JetType::Integer, 0},
                                       {QStringLiteral("日期"), JetType::DateTime, 0},
                                       {QStringLiteral("检验员"), JetType::Text, 50}};
    for (int k = 1; k <= 5; ++k) cols.push_back({QStringLiteral("tab%1").arg(k), JetType::Text, 50});
    cols.push_back({QStringLiteral("审核"), JetType::Text, 50});
    db::Transaction t(c);
    if (!record_table::create(c, kTable, cols)) {
        std::fprintf(stderr, "record table: %s\n", qPrintable(c.error()));
        std::exit(1);
    }
    exec_or_die(c, db::create_table_sql(QStringLiteral("B1_saved"), cols));
    for (int n = 1; n <= kDay; ++n)
        exec_or_die(c,
                    QStringLiteral("INSERT INTO B1_saved VALUES (?, ?, '张三', '10.01', '20.02', '良', '/', '', '')"),
                    {n, kToday});
    t.commit();
}

void reset(db::Connection& c)
{
    if (!c.execScript(QStringLiteral("DELETE FROM B1; INSERT INTO B1 SELECT * FROM B1_saved"))) {
        std::fprintf(stderr, "reset: %s\n", qPrintable(c.error()));
        std::exit(1);
    }
}

// The bare delete: the day's audit read, then per ticked record from the last
// up the day's presence, the delete and the closing up.
void bare_delete(sqlite3* db, sqlite3_stmt* audited, sqlite3_stmt* present, sqlite3_stmt* del, sqlite3_stmt* close)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bind_text(audited, 1, kToday);
    step_reset(audited);
    for (int n = kDay - kEvery + 1; n >= 1; n -= kEvery) {
        bind_text(present, 1, kToday);
        step_reset(present);
        bind_text(del, 1, kToday);
        sqlite3_bind_int(del, 2, n);
        step_reset(del);
        sqlite3_bind_int(close, 1, -1);
        sqlite3_bind_int(close, 2, n);
        bind_text(close, 3, kToday);
        step_reset(close);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--open-child") == 0) {
        QApplication gui(argc, argv);
        return record_open::child(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const bool open_only = argc > 1 && qstrcmp(argv[1], "--open") == 0;
    const int runs_arg = open_only ? 2 : 1;
    const int runs = argc > runs_arg ? std::max(3, atoi(argv[runs_arg])) : 7;
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("RECORD_BENCH_KEEP"));
    const shipgen::Result made = shipgen::create_databases(dir.path());
    if (!made.ok) {
        std::fprintf(stderr, "databases: %s\n", qPrintable(made.error));
        return 1;
    }
    qputenv("QUENVOR_HOME", dir.path().toLocal8Bit());
    if (open_only) {
        record_open::run(QCoreApplication::applicationFilePath(), std::clamp(runs, 3, 5));
        return 0;
    }
    window_registry::register_window_rules();
    db::Connection open = fun_ml::connect(fun_ml::size_db_path());
    make_table(open);

    // The record window in 删除 on the day's list, every tenth record ticked.
    ShellState shell;
    shell.window_name = size_input::kWindow;
    shell.sub_page = size_input::kRecordsPage;
    shell.current_operation = QStringLiteral("删除");
    shell.operator_department = QStringLiteral("系统管理");
    shell.operator_name = QStringLiteral("Admin");
    shell.operator_id = 1;
    shell.role = QStringLiteral("系统管理员");
    shell.authority = QString(125, QLatin1Char('1'));
    shell.drawing_caption_shown = QStringLiteral("图号");
    shell.drawing_number = kTable;
    record_delete::ListState list;
    list.delete_mode = true;
    list.audit_offered = true;
    for (int n = 1; n <= kDay; ++n) {
        list.lines.push_back({QString::number(n), kToday, QStringLiteral("张三"), QStringLiteral("10.01")});
        list.ticked.push_back(n % kEvery == 1);
    }
    dialogs::Recorder answers;

    sqlite3* db = open.handle();
    sqlite3_stmt* audited =
        prepare(db, QStringLiteral("SELECT 1 FROM \"B1\" WHERE \"日期\" = ? AND length(\"审核\") > 0 LIMIT 1"));
    sqlite3_stmt* present = prepare(db, QStringLiteral("SELECT 1 FROM \"B1\" WHERE \"日期\" = ? LIMIT 1"));
    sqlite3_stmt* del = prepare(db, QStringLiteral("DELETE FROM \"B1\" WHERE \"日期\" = ? AND \"序号\" = ?"));
    sqlite3_stmt* close =
        prepare(db, QStringLiteral("UPDATE \"B1\" SET \"序号\" = \"序号\" + ? WHERE \"序号\" > ? AND \"日期\" = ?"));

    record_delete::Outcome last;
    const Pair t = paired_medians(
        runs, [&] { reset(open); },
        [&] {
            answers.yes_no.push_back(true);
            last = record_delete::Commdel_Click(shell, list);
        },
        [&] { bare_delete(db, audited, present, del, close); });
    for (sqlite3_stmt* st : {audited, present, del, close}) sqlite3_finalize(st);
    if (last.kind != record_delete::Outcome::Ran || last.removed.size() != std::size_t(kDay / kEvery)) {
        std::fprintf(stderr, "the delete removed %zu lines\n", last.removed.size());
        return 1;
    }
    report("delete 1,000 ticked of a 10,000-record day", t, 1.5);

    record_open::run(QCoreApplication::applicationFilePath(), std::clamp(runs, 3, 5));
    return 0;
}
