// 数据导入 of inspection records of one drawing from a CSV file of GB18030
// bytes (one record in 50 out of tolerance), on the page 数据记录/检验记录 in
// the mode 新增: the reading (decoding, the column mapping, every item cell
// classified) and the import run (key check, required items, entry gate, the
// record saver in the mode "Insert" with its outbox rows, one transaction),
// beside the bare work: the same file decoded and split, its rows written by
// one prepared INSERT in one transaction into an identical record table of
// sizedata.mdb. The cases:
//   spread   10,000 records, 100 days of 100
//   day      10,000, 40,000 and 100,000 records of one day, and the growth
//            from 10,000 to 100,000
//   undated  100,000 records of a drawing without dates (one day to the saver)
//
// Before the timed runs of the spread case one import runs with every
// statement of the process traced: a statement on the record table that steps
// through a full scan of it fails the benchmark (the day's count and the key
// check must go through the table's (日期, 序号) index); the plans of those
// statements and the statements that took most of the time are printed. Every
// import and bare run is checked (rows stored, outbox rows, no notice); a
// failed check ends the benchmark with 1, a missed target is printed as MISSED.
//
//   import_bench [runs] [case ...]
#include "app/window_registry.h"
#include "archive/record_grid.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/record_tables.h"
#include "exchange/excel_input.h"
#include "exchange/import_columns.h"
#include "exchange/import_run.h"
#include "platform/desktop/dialogs.h"
#include "platform/sheets/sheet.h"
#include "program_folder_support.h"
#include "series_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace bench;

constexpr int kOutOfToleranceEvery = 50;  // records 7, 57, 107, ... of the file
constexpr int kHeader = 3, kItems = 10, kFooter = 2;
constexpr int kNumericItems = 8;  // items 9 and 10 are text items with their value lists
const QString kSeries = QStringLiteral("S1");
const QString kDrawing = QStringLiteral("IMP1");
const QString kBareTable = QStringLiteral("IMP2");
const QString kUndatedDrawing = QStringLiteral("IMP3");
const QDate kFirstDay(2026, 1, 5);
const QStringList kHeaderFields = {QStringLiteral("检验员"), QStringLiteral("班次"), QStringLiteral("炉号")};
const QStringList kFooterFields = {QStringLiteral("备注"), QStringLiteral("审核")};
const QStringList kTextItems = {QStringLiteral("外观"), QStringLiteral("毛刺")};
const QStringList kTextValues[] = {{QStringLiteral("良"), QStringLiteral("可")},
                                   {QStringLiteral("无"), QStringLiteral("轻微")}};

// ---- Statement trace ----------------------------------------------------------

struct Traced {
    int runs = 0;
    qint64 scan_steps = 0;  // steps of full table scans
    qint64 ns = 0;
};
std::map<std::string, Traced> g_traced;  // by statement text
bool g_tracing = false;

int on_trace(unsigned type, void*, void* statement, void* elapsed)
{
    if (type != SQLITE_TRACE_PROFILE || !g_tracing) return 0;
    auto* st = static_cast<sqlite3_stmt*>(statement);
    const char* sql = sqlite3_sql(st);
    Traced& t = g_traced[sql ? sql : ""];
    ++t.runs;
    t.scan_steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    t.ns += *static_cast<const sqlite3_int64*>(elapsed);
    return 0;
}

// Installed for every connection the process opens; traces only the
// connections opened while the trace is on.
int trace_new_connection(sqlite3* db, char**, const void*)
{
    if (g_tracing) sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, on_trace, nullptr);
    return SQLITE_OK;
}

// ---- The drawing and the file -------------------------------------------------

// What one case imports: `days` days of `per_day` records, into the dated
// drawing or into the drawing without dates (whose records all fall on its
// no-date day, numbered through).
struct Case {
    int days = 0, per_day = 0;
    bool undated = false;

    int records() const { return days * per_day; }
    const QString& drawing() const { return undated ? kUndatedDrawing : kDrawing; }
};

std::vector<db::ColumnDef> record_columns()
{
    std::vector<db::ColumnDef> cols = {{QStringLiteral("序号"), db::JetType::Integer},
                                       {QStringLiteral("日期"), db::JetType::DateTime}};
    for (const QString& f : kHeaderFields) cols.push_back({f, db::JetType::Text, 50});
    for (int k = 1; k <= kItems; ++k) cols.push_back({QStringLiteral("tab%1").arg(k), db::JetType::Text, 50});
    cols.push_back({kFooterFields.at(0), db::JetType::Text, 255});
    cols.push_back({kFooterFields.at(1), db::JetType::Text, 50});
    return cols;
}

// Series S1 with three header fields, two footer fields (审核 among them) and
// a recipient of its out-of-tolerance mail; a dated drawing and one without
// dates, each with eight measured items (10 ±0.1, inner ±0.05) and two text
// items with their value lists; their record tables and the bare's identical
// one, all empty.
void make_drawing()
{
    make_series(1, kSeries, 0);
    db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
    std::vector<ItemDef> items;
    for (int k = 1; k <= kNumericItems; ++k)
        items.push_back({QStringLiteral("尺寸%1").arg(k), QStringLiteral("Φ"), QStringLiteral("10"),
                         QStringLiteral("+0.1"), QStringLiteral("0.05"), QStringLiteral("-0.05"),
                         QStringLiteral("-0.1")});
    for (const QString& t : kTextItems)
        items.push_back({t, QStringLiteral("▲") + t, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("0"), QStringLiteral("0")});
    register_drawing(sys, kSeries, kDrawing, items, false);
    register_drawing(sys, kSeries, kUndatedDrawing, items, true);
    for (int i = 0; i < kHeader; ++i)
        exec_or_die(sys, QStringLiteral("INSERT INTO 检验表头 VALUES (?, ?, ?, 50, '')"),
                    {i + 1, kSeries, kHeaderFields.at(i)});
    exec_or_die(sys, QStringLiteral("INSERT INTO 检验表尾 VALUES (1, ?, ?, 255, ''), (2, ?, ?, 50, '')"),
                {kSeries, kFooterFields.at(0), kSeries, kFooterFields.at(1)});
    for (int t = 0; t < kTextItems.size(); ++t) {
        exec_or_die(sys, QStringLiteral("INSERT INTO 记录基础资料 VALUES (?, '新增序列', ?, '')"),
                    {t + 10, kTextItems.at(t)});
        for (int v = 0; v < kTextValues[t].size(); ++v)
            exec_or_die(sys, QStringLiteral("INSERT INTO 记录基础资料 VALUES (?, ?, ?, '')"),
                        {v + 1, kTextItems.at(t), kTextValues[t].at(v)});
    }
    exec_or_die(sys, QStringLiteral("INSERT INTO mail_man_set VALUES (1, '系统管理', '质检', 'qc@example.com', ?, '')"),
                {kSeries});
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    for (const QString& table : {kDrawing, kUndatedDrawing, kBareTable})
        if (!record_table::create(size, table, record_columns())) {
            std::fprintf(stderr, "record table %s: %s\n", qPrintable(table), qPrintable(size.error()));
            std::exit(1);
        }
}

bool out_of_tolerance(int r)
{
    return r % kOutOfToleranceEvery == 7;
}

// The file: the record table's field names, then the records of the case's
// days, 序号 1… within each day, every line ended by CR LF. The records of the
// drawing without dates carry its no-date day already, so that the bare
// stores what the import does.
QByteArray csv_bytes(const Case& c)
{
    std::string text;
    QStringList names;
    for (const db::ColumnDef& c : record_columns()) names << c.name;
    text += names.join(QLatin1Char(',')).toStdString() + "\r\n";
    for (int r = 0; r < c.records(); ++r) {
        QStringList v;
        v << QString::number(r % c.per_day + 1)
          << (c.undated ? QStringLiteral("1900-01-01") : kFirstDay.addDays(r / c.per_day).toString(Qt::ISODate))
          << (r % 2 ? QStringLiteral("张三") : QStringLiteral("李四"))
          << (r % 3 ? QStringLiteral("白") : QStringLiteral("夜")) << QStringLiteral("L%1").arg(r % 13);
        for (int k = 1; k <= kNumericItems; ++k)
            v << (out_of_tolerance(r) && k == 3 ? QStringLiteral("10.25")
                                                : QString::number(10 + double((r * 7 + k) % 7 - 3) / 100, 'f', 2));
        for (int t = 0; t < kTextItems.size(); ++t) v << kTextValues[t].at((r + t) % 2);
        v << QStringLiteral("批%1").arg(r / c.per_day) << QString();
        text += v.join(QLatin1Char(',')).toStdString() + "\r\n";
    }
    return sheet::to_gb18030(text);
}

// ---- Ours -----------------------------------------------------------------------

struct Import {
    ShellState shell;
    QStringList captions;
    int columns = 0;
    QString path;
};

// The record page with the case's drawing open, as the record window leaves
// the shell for the import window (数据导入 running), and what that window reads.
Import prepare_import(const QString& path, const Case& c)
{
    Import in;
    ShellState& s = in.shell;
    s.window_name = QStringLiteral("数据记录");
    s.sub_page = QStringLiteral("检验记录");
    s.current_operation = QStringLiteral("新增");
    s.mode = EntryMode::Add;
    s.command_path = QStringLiteral("数据导入");
    s.operator_department = QStringLiteral("系统管理");
    s.operator_name = QStringLiteral("Admin");
    s.operator_id = 1;
    s.role = QStringLiteral("系统管理员");
    s.authority = QString(125, QLatin1Char('1'));
    s.current_series = kSeries;
    s.drawing_number_caption = QStringLiteral("图号");
    s.drawing_caption_shown = QStringLiteral("图号");
    s.drawing_number = c.drawing();
    s.column_counts = {kHeader, kItems, kFooter};
    s.entry_cell_count = kHeader + kItems + kFooter;
    s.no_date_flag = c.undated;
    s.option_flags = QStringLiteral("00000000");
    s.import_file = path;
    s.spreadsheet_version = QStringLiteral("0");

    const db::RowSet items = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kInspectionItems,
                                                      c.drawing(), s.read_context());
    for (int j = 0; j < kHeader; ++j) in.captions << QStringLiteral("(%1)").arg(j + 1) + kHeaderFields.at(j);
    for (int k = 1; k <= items.recordCount(); ++k) in.captions << record_grid::item_caption(items, k - 1, k);
    for (int j = 0; j < kFooter; ++j)
        in.captions << QStringLiteral("(%1)").arg(kHeader + kItems + j + 1) + kFooterFields.at(j);
    in.columns = int(import_columns::import_columns_set(s, kSeries).columns.size());
    in.path = path;
    if (items.recordCount() != kItems || in.columns != 2 + kHeader + kItems + kFooter) {
        std::fprintf(stderr, "the drawing reads %d items and %d import columns\n", items.recordCount(), in.columns);
        std::exit(1);
    }
    return in;
}

struct Ran {
    int listed = 0, progress = 0;
    double reading_us = 0;  // import_file_open alone
    import_run::Result result;
};

Ran import_once(Import& in)
{
    excel_input::Setting setting;
    setting.path = in.path;
    setting.version = excel_input::version_of(in.shell.spreadsheet_version);
    setting.column_count = in.columns;
    setting.captions = in.captions;
    Ran ran;
    excel_input::Reading reading;
    ran.reading_us = time_us([&] { reading = excel_input::import_file_open(in.shell, setting); });
    ran.listed = int(reading.rows.size());
    import_run::Environment env;
    env.view.column_count = in.columns;
    env.entry_captions = in.captions;
    env.record_columns = in.columns;
    env.progress = [&ran](int row, int) { ran.progress = row; };
    ran.result = import_run::run(in.shell, reading.rows, in.columns, env);
    return ran;
}

// ---- Bare -----------------------------------------------------------------------

// The file decoded at once, split on CR LF and ",", each record's fields bound
// as they stand (序号 as a number) to one prepared INSERT, in one transaction.
void bare_import(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::exit(1);
    QByteArray in = f.readAll();
    std::string text(std::size_t(in.size()) * 2 + 16, '\0');
    {
        iconv_t cd = iconv_open("UTF-8", "GB18030");
        char* src = in.data();
        char* dst = text.data();
        std::size_t left = std::size_t(in.size()), room = text.size();
        if (iconv(cd, &src, &left, &dst, &room) == std::size_t(-1)) std::exit(1);
        iconv_close(cd);
        text.resize(text.size() - room);
    }
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    const int columns = 2 + kHeader + kItems + kFooter;
    QStringList marks;
    for (int i = 0; i < columns; ++i) marks << QStringLiteral("?");
    db::Transaction tx(c);
    sqlite3_stmt* st = prepare(
        c.handle(), QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(db::quote_ident(kBareTable), marks.join(',')));
    std::size_t at = text.find("\r\n") + 2;  // the header
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        const std::size_t line_end = end == std::string::npos ? text.size() : end;
        if (line_end > at && text[at] != ',') {
            std::size_t field = at;
            for (int i = 0; i < columns; ++i) {
                std::size_t comma = text.find(',', field);
                if (comma == std::string::npos || comma > line_end) comma = line_end;
                if (i == 0)
                    sqlite3_bind_int64(st, 1, std::atoll(text.c_str() + field));
                else
                    sqlite3_bind_text(st, i + 1, text.data() + field, int(comma - field), SQLITE_STATIC);
                field = std::min(comma + 1, line_end);
            }
            if (sqlite3_step(st) != SQLITE_DONE) {
                std::fprintf(stderr, "bare insert: %s\n", sqlite3_errmsg(c.handle()));
                std::exit(1);
            }
            sqlite3_reset(st);
        }
        at = line_end + 2;
    }
    sqlite3_finalize(st);
    if (!tx.commit()) std::exit(1);
}

// ---- Checks ---------------------------------------------------------------------

qint64 count_of(const QString& sql)
{
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    const db::RowSet rs = c.query(sql);
    if (rs.failed() || rs.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(rs.error()));
        std::exit(1);
    }
    return rs.at(0, 0).toInt();
}

void empty_tables()
{
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    for (const QString& table : {kDrawing, kUndatedDrawing, kBareTable})
        exec_or_die(c, QStringLiteral("DELETE FROM %1").arg(db::quote_ident(table)));
    exec_or_die(c, QStringLiteral("DELETE FROM mail_data"));
}

// What one import left: every record stored as the bare stores it, and one
// unsent 超差数据 row per day holding every record of the day out of tolerance.
bool check_written(const Ran& ran, const dialogs::Recorder& answers, const Case& cs)
{
    const qint64 records = cs.records();
    bool ok = true;
    const auto fail = [&ok](const char* what, qint64 got, qint64 want) {
        std::fprintf(stderr, "%s: %lld, expected %lld\n", what, got, want);
        ok = false;
    };
    if (ran.listed != records) fail("listed rows", ran.listed, records);
    if (!ran.result.committed) fail("import committed", 0, 1);
    if (ran.result.saved_count != records) fail("rows saved", ran.result.saved_count, records);
    if (ran.progress != records) fail("progress reached row", ran.progress, records);
    const QString ours = db::quote_ident(cs.drawing()), bare = db::quote_ident(kBareTable);
    const qint64 stored = count_of(QStringLiteral("SELECT COUNT(*) FROM ") + ours);
    if (stored != records) fail("records in the import's table", stored, records);
    const qint64 bare_stored = count_of(QStringLiteral("SELECT COUNT(*) FROM ") + bare);
    if (bare_stored != records) fail("records in the bare's table", bare_stored, records);
    const qint64 differ =
        count_of(QStringLiteral("SELECT COUNT(*) FROM (SELECT 序号, 日期, 检验员, 班次, 炉号, tab1, tab2, "
                                "tab3, tab4, tab5, tab6, tab7, tab8, tab9, tab10, 备注, "
                                "COALESCE(审核, '') FROM %1 EXCEPT SELECT 序号, 日期, 检验员, 班次, "
                                "炉号, tab1, tab2, tab3, tab4, tab5, tab6, tab7, tab8, tab9, tab10, "
                                "备注, COALESCE(审核, '') FROM %2)")
                     .arg(ours, bare));
    if (differ != 0) fail("imported records unlike the bare's", differ, 0);
    const qint64 outbox = count_of(QStringLiteral("SELECT COUNT(*) FROM mail_data WHERE 邮件类型 = '超差数据'"));
    if (outbox != cs.days) fail("超差数据 outbox rows", outbox, cs.days);
    // Each row holds its day's records out of tolerance: one "；下一件：" fewer than they are.
    const qint64 days =
        count_of(QStringLiteral("SELECT COUNT(DISTINCT 日期) FROM mail_data WHERE 邮件类型 = '超差数据' "
                                "AND (length(内容) - length(replace(内容, '；下一件：', ''))) / 5 = %1")
                     .arg(cs.per_day / kOutOfToleranceEvery - 1));
    if (days != cs.days) fail("days whose outbox row holds all their records out of tolerance", days, cs.days);
    if (!answers.calls.empty()) {
        fail("notices shown", qint64(answers.calls.size()), 0);
        for (std::size_t i = 0; i < std::min<std::size_t>(answers.calls.size(), 5); ++i)
            std::fprintf(stderr, "  %s\n", qPrintable(answers.calls[i].text));
    }
    return ok;
}

// One import with every statement traced: the statements on the record table,
// each with its plan and whether it scanned the table; the statements that
// took the most time. False when one scanned the record table.
bool check_statements(Import& in, const Case& cs)
{
    empty_tables();
    bare_import(in.path);
    db::Connection::close_idle();
    g_traced.clear();
    g_tracing = true;
    dialogs::Recorder answers;
    const Ran ran = import_once(in);
    g_tracing = false;
    db::Connection::close_idle();
    bool ok = check_written(ran, answers, cs);

    const std::string table = db::quote_ident(cs.drawing()).toStdString();
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    std::printf("\nstatements on the record table during one import (runs, full-scan steps, plan):\n");
    for (const auto& [sql, t] : g_traced) {
        if (sql.find(table) == std::string::npos) continue;
        const db::RowSet plan = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromStdString(sql));
        QStringList details;
        for (int r = 0; r < plan.recordCount(); ++r) details << plan.text(plan.fieldCount() - 1, r);
        std::printf("  %6d  %8lld  %s\n          %s\n", t.runs, t.scan_steps, sql.c_str(),
                    details.isEmpty() ? "(no search)" : qPrintable(details.join(QStringLiteral("; "))));
        if (t.scan_steps > 0) {
            std::fprintf(stderr, "SCAN of the record table: %s\n", sql.c_str());
            ok = false;
        }
    }
    std::vector<std::pair<std::string, Traced>> by_time(g_traced.begin(), g_traced.end());
    std::sort(by_time.begin(), by_time.end(), [](const auto& a, const auto& b) { return a.second.ns > b.second.ns; });
    qint64 total = 0;
    for (const auto& e : by_time) total += e.second.ns;
    std::printf("statements by time (%.1f ms in SQLite in all; runs, ms, full-scan steps):\n", total / 1e6);
    for (std::size_t i = 0; i < std::min<std::size_t>(by_time.size(), 10); ++i)
        std::printf("  %6d %8.1f %8lld  %s\n", by_time[i].second.runs, by_time[i].second.ns / 1e6,
                    by_time[i].second.scan_steps, by_time[i].first.c_str());
    return ok;
}

// Times the import of a case beside its bare; the timed imports are checked
// as the first one was. The median times, or nothing when a check failed.
std::optional<Pair> time_case(const Case& cs, int runs, bool trace, QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("records.csv"));
    const QByteArray bytes = csv_bytes(cs);
    if (!sheet::write_file(path, bytes).isEmpty()) return std::nullopt;
    Import in = prepare_import(path, cs);
    std::printf(
        "\n%d records of drawing %s (%d days of %d, one in %d out of tolerance), %lld bytes of GB18030 CSV, "
        "%d runs (medians)\n",
        cs.records(), qPrintable(cs.drawing()), cs.days, cs.per_day, kOutOfToleranceEvery, qint64(bytes.size()), runs);
    std::fflush(stdout);
    bool ok = !trace || check_statements(in, cs);

    // By turns on emptied tables, the bare first: each import is checked
    // against the bare's rows, untimed.
    std::vector<double> ours, bare, reading;
    bool checked = true;
    for (int i = 0; i < runs; ++i) {
        empty_tables();
        bare.push_back(time_us([&] { bare_import(path); }));
        dialogs::Recorder answers;
        Ran ran;
        ours.push_back(time_us([&] { ran = import_once(in); }));
        reading.push_back(ran.reading_us);
        checked = check_written(ran, answers, cs) && checked;
    }
    for (std::vector<double>* v : {&ours, &bare, &reading}) std::sort(v->begin(), v->end());
    const Pair t{ours[ours.size() / 2], bare[bare.size() / 2]};
    // The last bare run left its rows.
    const qint64 bare_rows = count_of(QStringLiteral("SELECT COUNT(*) FROM ") + db::quote_ident(kBareTable));
    if (bare_rows != cs.records()) {
        std::fprintf(stderr, "the bare wrote %lld records\n", bare_rows);
        ok = false;
    }
    std::sort(reading.begin(), reading.end());
    std::printf("import %.1f ms (the reading alone: %.1f ms), bare %.1f ms\n", t.ours / 1000,
                reading[reading.size() / 2] / 1000, t.bare / 1000);
    if (!ok || !checked) return std::nullopt;
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = runs_asked(argc, argv, 1, 3);
    QStringList asked;
    for (int i = 2; i < argc; ++i) asked << QString::fromLocal8Bit(argv[i]);
    const auto wanted = [&](const char* name) { return asked.isEmpty() || asked.contains(QLatin1String(name)); };
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&trace_new_connection));
    QTemporaryDir dir;
    use_fresh_program_folder(dir);
    window_registry::register_window_rules();
    make_drawing();

    bool ok = true;
    std::vector<std::pair<std::string, Pair>> lines;
    const auto run_case = [&](const std::string& what, const Case& cs, bool trace) -> std::optional<Pair> {
        const std::optional<Pair> t = time_case(cs, runs, trace, dir);
        if (!t) {
            ok = false;
            return t;
        }
        lines.emplace_back(what, *t);
        return t;
    };
    if (wanted("spread")) run_case("import: 10,000 records, 100 days of 100", {100, 100, false}, true);
    if (wanted("day")) {
        const std::optional<Pair> small = run_case("import: 10,000 records of one day", {1, 10000, false}, false);
        run_case("import: 40,000 records of one day", {1, 40000, false}, false);
        const std::optional<Pair> big = run_case("import: 100,000 records of one day", {1, 100000, false}, false);
        if (small && big) lines.emplace_back("growth", Pair{big->ours / small->ours, 0});
    }
    if (wanted("undated")) run_case("import: 100,000 records without dates", {1, 100000, true}, false);

    std::printf("\n");
    for (const auto& [what, t] : lines) {
        if (what == "growth") {
            std::printf("%-52s x %5.2f   target <= 12.0  %s\n", "import: one day, 10,000 -> 100,000 records", t.ours,
                        t.ours <= 12.0 ? "ok" : "MISSED");
            continue;
        }
        // The figures of one day below 100,000 records are reported beside the bare without a target of their own.
        const bool targeted = what.find("100,000") != std::string::npos || what.find("100 days") != std::string::npos;
        if (targeted)
            report(what.c_str(), t, 5.0);
        else
            std::printf("%-52s %10.1f us   bare %10.1f us   ratio %5.2f\n", what.c_str(), t.ours, t.bare,
                        t.ours / t.bare);
    }
    return ok ? 0 : 1;
}
