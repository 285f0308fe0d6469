// 数据导入 of inspection records of one drawing from a CSV file of GB18030
// bytes (one record in 50 out of tolerance), on the page 数据记录/检验记录 in
// the mode 新增: the reading (decoding, the column mapping, every item cell
// classified) and the import run (key check, required items, entry gate, the
// record saver in the mode "Insert" with its outbox rows, one transaction),
// beside the bare work that gives the same records and outbox rows with the
// same checks (see "Bare" below, which also lists what each record of the
// run does that the bare does not). The cases:
//   spread   10,000 records, 100 days of 100
//   outbox   the same into an outbox of 50,000 sent rows (nothing removes
//            them): the day's open row and the number of a new one are
//            found among the unsent rows alone
//   day      10,000, 40,000 and 200,000 records of one day, and the growth
//            from 10,000 to 200,000 beside the bare's
//   undated  100,000 records of a drawing without dates (one day to the saver)
//   window   50,000 records of a drawing of 40 items through the import
//            window (its list, progress, outcome marks and the record list
//            taking the lines) beside the run alone: time and peak memory
//
// Before the timed runs of the spread and outbox cases one import runs with
// every statement of the process traced: a statement on the record table or
// the outbox that steps through a full scan of it fails the benchmark (the
// day's count and the key check must go through the table's (日期, 序号)
// index, the outbox reads through its indexes); the plans of those
// statements and the statements that took most of the time are printed. Every
// import and bare run is checked (rows stored, outbox rows alike, no notice); a
// failed check ends the benchmark with 1, a missed target is printed as MISSED.
// The import and its bare are timed by turns: a case reports the least time
// of each and the median of the runs' ratios, which its target holds (see
// time_case). The growth line holds the growth of the import from 10,000 to
// 200,000 records of one day against the bare's, each the growth of its
// median time, as the line shows them: their quotient, the growth of the
// ratio of the median times, may reach 1.1, so that an import that grows as
// the bare does or slower never misses it, and no single fast or slow run of
// either (which a least time is) tips it.
//
//   import_bench [runs] [case ...]
#include "app/window_registry.h"
#include "archive/record_grid.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/record_tables.h"
#include "exchange/excel_input.h"
#include "exchange/forms/frm_system_excel_input.h"
#include "exchange/import_columns.h"
#include "exchange/import_run.h"
#include "inspection/classify.h"
#include "platform/desktop/dialogs.h"
#include "platform/sheets/sheet.h"
#include "program_folder_support.h"
#include "record_open.h"
#include "series_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace bench;

constexpr int kOutOfToleranceEvery = 50;  // records 7, 57, 107, ... of the file
constexpr int kSentMails = 50000;         // the sent rows of the outbox case
constexpr int kHeader = 3, kItems = 10, kFooter = 2;
constexpr int kTextItemCount = 2;  // the last two items of a drawing are text items with their value lists
constexpr int kWindowItems = 40;   // the drawing the import window fills
const QString kSeries = QStringLiteral("S1");
const QString kDrawing = QStringLiteral("IMP1");
const QString kBareTable = QStringLiteral("IMP2");
const QString kUndatedDrawing = QStringLiteral("IMP3");
const QString kWindowDrawing = QStringLiteral("IMP40");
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
    int items = kItems;  // kWindowItems: the drawing of the window's case

    int records() const { return days * per_day; }
    const QString& drawing() const
    {
        return items == kWindowItems ? kWindowDrawing : undated ? kUndatedDrawing : kDrawing;
    }
};

std::vector<db::ColumnDef> record_columns(int items = kItems)
{
    std::vector<db::ColumnDef> cols = {{QStringLiteral("序号"), db::JetType::Integer},
                                       {QStringLiteral("日期"), db::JetType::DateTime}};
    for (const QString& f : kHeaderFields) cols.push_back({f, db::JetType::Text, 50});
    for (int k = 1; k <= items; ++k) cols.push_back({QStringLiteral("tab%1").arg(k), db::JetType::Text, 50});
    cols.push_back({kFooterFields.at(0), db::JetType::Text, 255});
    cols.push_back({kFooterFields.at(1), db::JetType::Text, 50});
    return cols;
}

// Measured items (10 ±0.1, inner ±0.05) and the two text items last.
std::vector<ItemDef> item_defs(int count)
{
    std::vector<ItemDef> items;
    for (int k = 1; k <= count - kTextItemCount; ++k)
        items.push_back({QStringLiteral("尺寸%1").arg(k), QStringLiteral("Φ"), QStringLiteral("10"),
                         QStringLiteral("+0.1"), QStringLiteral("0.05"), QStringLiteral("-0.05"),
                         QStringLiteral("-0.1")});
    for (const QString& t : kTextItems)
        items.push_back({t, QStringLiteral("▲") + t, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("0"), QStringLiteral("0")});
    return items;
}

// Series S1 with three header fields, two footer fields (审核 among them) and
// a recipient of its out-of-tolerance mail; a dated drawing and one without
// dates, each with eight measured items and two text items with their value
// lists; the window's dated drawing of 38 measured items and the two text
// items; their record tables and the bare's identical one, all empty.
void make_drawing()
{
    make_series(1, kSeries, 0);
    db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
    register_drawing(sys, kSeries, kDrawing, item_defs(kItems), false);
    register_drawing(sys, kSeries, kUndatedDrawing, item_defs(kItems), true);
    register_drawing(sys, kSeries, kWindowDrawing, item_defs(kWindowItems), false);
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
    if (!record_table::create(size, kWindowDrawing, record_columns(kWindowItems))) {
        std::fprintf(stderr, "record table %s: %s\n", qPrintable(kWindowDrawing), qPrintable(size.error()));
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
    for (const db::ColumnDef& c : record_columns(c.items)) names << c.name;
    text += names.join(QLatin1Char(',')).toStdString() + "\r\n";
    for (int r = 0; r < c.records(); ++r) {
        QStringList v;
        v << QString::number(r % c.per_day + 1)
          << (c.undated ? QStringLiteral("1900-01-01") : kFirstDay.addDays(r / c.per_day).toString(Qt::ISODate))
          << (r % 2 ? QStringLiteral("张三") : QStringLiteral("李四"))
          << (r % 3 ? QStringLiteral("白") : QStringLiteral("夜")) << QStringLiteral("L%1").arg(r % 13);
        for (int k = 1; k <= c.items - kTextItemCount; ++k)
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
    s.column_counts = {kHeader, c.items, kFooter};
    s.entry_cell_count = kHeader + c.items + kFooter;
    s.no_date_flag = c.undated;
    s.option_flags = QStringLiteral("00000000");
    s.import_file = path;
    s.spreadsheet_version = QStringLiteral("0");

    const db::RowSet items = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kInspectionItems,
                                                      c.drawing(), s.read_context());
    for (int j = 0; j < kHeader; ++j) in.captions << QStringLiteral("(%1)").arg(j + 1) + kHeaderFields.at(j);
    for (int k = 1; k <= items.recordCount(); ++k) in.captions << record_grid::item_caption(items, k - 1, k);
    for (int j = 0; j < kFooter; ++j)
        in.captions << QStringLiteral("(%1)").arg(kHeader + c.items + j + 1) + kFooterFields.at(j);
    in.columns = int(import_columns::import_columns_set(s, kSeries).columns.size());
    in.path = path;
    if (items.recordCount() != c.items || in.columns != 2 + kHeader + c.items + kFooter) {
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

// The least work that gives the import's result with the import's checks: the
// file decoded at once and split on CR LF and ","; for each record the date
// checked, every text held to its column's length, every item present, the
// measured items parsed and classed against the drawing's limits and the text
// items against their value lists; the key checked by one prepared SELECT
// through the (日期, 序号) index and the record written by one prepared INSERT;
// whether a day is audited read once per day; the out-of-tolerance text of each
// day gathered and written as one outbox row per day at the end; all in one
// transaction. Its outbox rows go to a table of their own (bare_mail) so that
// they can be held against the import's.
//
// What each record of the import does that the bare does not:
//   - every cell becomes a QString (UTF-16) in the list rows, with the row's
//     list of them (the cells of a column that repeat a text share its
//     string, found by a hash of the cell); the saver's values, its written
//     record and the line it hands back share those texts, and only 序号 and a
//     日期 written otherwise than the file has it take texts of their own;
//   - every item cell is coloured for the list when the file is read, each
//     text of a column classed once and found by its bytes after; the saver
//     turns the colour of each cell out of tolerance back into its class
//     through the settings' colour row for the outbox text;
//   - every value is held against its entry cell's rule by the entry layer's
//     general check (its length and number form as a typed value), not by a
//     comparison fitted to the file;
//   - the key is read through the db layer only for a row whose 序号 is not
//     above the numbers its day holds (here the first row of each day): the
//     run carries each day's largest number from save to save, where the bare
//     asks its prepared SELECT for every record;
//   - the INSERT goes through the db layer: its field list is held against the
//     last one's to reuse its text and prepared statement, and every value is
//     bound from a QString encoded again as UTF-8 and copied by SQLite;
//   - each record is a step of the run through the saver kit: the run's
//     connection taken from the pool, the saver's checks of its drawing and
//     day, the day found in what the run carries (no savepoint: a refusal
//     comes before any write);
//   - the entry gate is asked, and the saver's outcome (the line for the list
//     with its colours) is kept for the window;
//   - the progress is told after the row.
const QString kBareMail = QStringLiteral("bare_mail");

void make_bare_mail()
{
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    exec_or_die(size, QStringLiteral("CREATE TABLE bare_mail (主题 TEXT, 内容 TEXT, 日期 TEXT, 收件人 TEXT)"));
}

// A date written yyyy-mm-dd that names a day.
bool is_day(std::string_view v)
{
    if (v.size() != 10 || v[4] != '-' || v[7] != '-') return false;
    int n[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, len[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = from[p]; i < from[p] + len[p]; ++i) {
            if (v[std::size_t(i)] < '0' || v[std::size_t(i)] > '9') return false;
            n[p] = n[p] * 10 + (v[std::size_t(i)] - '0');
        }
    return QDate(n[0], n[1], n[2]).isValid();
}

// Characters of UTF-8 text.
int char_count(std::string_view v)
{
    int n = 0;
    for (char ch : v) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

bool bare_import(const Import& in, const Case& cs)
{
    QFile f(in.path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    std::string text(std::size_t(bytes.size()) * 2 + 16, '\0');
    {
        iconv_t cd = iconv_open("UTF-8", "GB18030");
        char* src = bytes.data();
        char* dst = text.data();
        std::size_t left = std::size_t(bytes.size()), room = text.size();
        if (iconv(cd, &src, &left, &dst, &room) == std::size_t(-1)) return false;
        iconv_close(cd);
        text.resize(text.size() - room);
    }
    const std::vector<db::ColumnDef> cols = record_columns(cs.items);
    const int columns = int(cols.size());
    const int first_item = 2 + kHeader, text_items = first_item + cs.items - kTextItemCount;
    const int end_item = first_item + cs.items;
    const std::vector<ItemDef> defs = item_defs(cs.items);
    struct Limits {
        double upper, inner_upper, inner_lower, lower;
    };
    std::vector<Limits> limits;
    for (const ItemDef& d : defs) {
        const double base = d.base.toDouble();
        limits.push_back({base + d.upper.toDouble(), base + d.inner_upper.toDouble(), base + d.inner_lower.toDouble(),
                          base + d.lower.toDouble()});
    }
    std::vector<std::vector<std::string>> value_lists;
    for (const QStringList& l : kTextValues) {
        std::vector<std::string> v;
        for (const QString& t : l) v.push_back(t.toStdString());
        value_lists.push_back(v);
    }
    std::vector<std::string> captions;
    for (const QString& c : in.captions) captions.push_back(c.toStdString());
    std::string class_names[7];
    for (int c :
         {int(entry::kAboveUpper), int(entry::kAboveInnerUpper), int(entry::kBelowInnerLower), int(entry::kBelowLower)})
        class_names[c + 3] = entry::tolerance_class_name(c).toStdString();

    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    const QString table = db::quote_ident(kBareTable);
    QString recipients;
    {
        db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
        const db::RowSet r = sys.query(QStringLiteral("SELECT 收件人姓名, 收件人邮箱 FROM mail_man_set WHERE "
                                                      "instr(';' || 接收数据 || ';', ';' || ? || ';') > 0 "
                                                      "ORDER BY 序号"),
                                       {kSeries});
        QStringList pairs;
        for (int i = 0; i < r.recordCount(); ++i) pairs << r.text(0, i) + QLatin1Char('\\') + r.text(1, i);
        recipients = pairs.join(QLatin1Char(';'));
    }
    QStringList marks, names;
    for (int i = 1; i <= columns; ++i) marks << QStringLiteral("?%1").arg(i);
    db::Transaction tx(c);
    sqlite3_stmt* insert =
        prepare(c.handle(), QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(',')));
    sqlite3_stmt* taken =
        prepare(c.handle(), QStringLiteral("SELECT 1 FROM %1 WHERE 日期 = ? AND 序号 = ?").arg(table));
    sqlite3_stmt* audited = prepare(
        c.handle(),
        QStringLiteral("SELECT 1 FROM %1 WHERE 日期 = ? AND %2 LIMIT 1").arg(table, record_table::kAuditedCondition));
    std::map<std::string, std::string> mail;  // day → its outbox text
    std::string day, part;
    bool day_open = false;
    std::vector<std::string_view> v(static_cast<std::size_t>(columns));
    std::size_t at = text.find("\r\n") + 2;  // the header
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        const std::size_t line_end = end == std::string::npos ? text.size() : end;
        if (line_end > at) {
            std::size_t field = at;
            for (int i = 0; i < columns; ++i) {
                std::size_t comma = text.find(',', field);
                if (comma == std::string::npos || comma > line_end) comma = line_end;
                v[std::size_t(i)] = std::string_view(text).substr(field, comma - field);
                field = std::min(comma + 1, line_end);
            }
            bool ok = is_day(v[1]);
            for (int i = 2; ok && i < columns; ++i) ok = char_count(v[std::size_t(i)]) <= cols[std::size_t(i)].length;
            part.clear();
            for (int i = first_item; ok && i < end_item; ++i) {
                const std::string_view x = v[std::size_t(i)];
                if (x.empty()) {
                    ok = false;
                } else if (i < text_items) {
                    char* stop = nullptr;
                    const std::string number(x);
                    const double d = std::strtod(number.c_str(), &stop);
                    if (*stop != '\0') {
                        ok = false;
                        break;
                    }
                    const Limits& l = limits[std::size_t(i - first_item)];
                    const int cls = d > l.upper         ? entry::kAboveUpper
                                    : d > l.inner_upper ? entry::kAboveInnerUpper
                                    : d < l.lower       ? entry::kBelowLower
                                    : d < l.inner_lower ? entry::kBelowInnerLower
                                                        : 0;
                    if (cls != 0) {
                        if (!part.empty()) part += "；";
                        part += "要求值：" + captions[std::size_t(i - 2)] + "，实际值：";
                        part += x;
                        part += "，" + class_names[cls + 3];
                    }
                } else {
                    const auto& list = value_lists[std::size_t(i - text_items)];
                    if (std::find(list.begin(), list.end(), x) == list.end()) {
                        if (!part.empty()) part += "；";
                        part += "检查项：" + captions[std::size_t(i - 2)] + "，实际值：";
                        part += x;
                        part += "，与预设不同";
                    }
                }
            }
            if (ok && (!day_open || day != v[1])) {
                day.assign(v[1]);
                day_open = true;
                sqlite3_bind_text(audited, 1, day.data(), int(day.size()), SQLITE_STATIC);
                const int rc = sqlite3_step(audited);
                sqlite3_reset(audited);
                if (rc == SQLITE_ROW) return false;  // the case's days are never audited
            }
            const qint64 number = std::atoll(std::string(v[0]).c_str());
            if (ok) {
                sqlite3_bind_text(taken, 1, v[1].data(), int(v[1].size()), SQLITE_STATIC);
                sqlite3_bind_int64(taken, 2, number);
                ok = sqlite3_step(taken) == SQLITE_DONE;
                sqlite3_reset(taken);
            }
            if (ok) {
                sqlite3_bind_int64(insert, 1, number);
                for (int i = 1; i < columns; ++i)
                    sqlite3_bind_text(insert, i + 1, v[std::size_t(i)].data(), int(v[std::size_t(i)].size()),
                                      SQLITE_STATIC);
                if (sqlite3_step(insert) != SQLITE_DONE) {
                    std::fprintf(stderr, "bare insert: %s\n", sqlite3_errmsg(c.handle()));
                    return false;
                }
                sqlite3_reset(insert);
                if (!part.empty()) {
                    std::string& m = mail[day];
                    if (!m.empty()) m += "；下一件：";
                    m += part;
                }
            }
        }
        at = line_end + 2;
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(taken);
    sqlite3_finalize(audited);
    for (const auto& [d, body] : mail) {
        const QDate when = QDate::fromString(QString::fromStdString(d), Qt::ISODate);
        if (!c.exec(
                QStringLiteral("INSERT INTO bare_mail VALUES (?, ?, ?, ?)"),
                {cs.drawing() + QStringLiteral("超差数据(") + when.toString(QStringLiteral("MM-dd")) + QLatin1Char(')'),
                 QString::fromStdString(body), QString::fromStdString(d), recipients}))
            return false;
    }
    return tx.commit();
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
    for (const QString& table : {kDrawing, kUndatedDrawing, kBareTable, kWindowDrawing})
        exec_or_die(c, QStringLiteral("DELETE FROM %1").arg(db::quote_ident(table)));
    // The sent rows of the outbox stay, as they stay in use; the unsent rows are the imports'.
    exec_or_die(c, QStringLiteral("DELETE FROM mail_data WHERE 发送状态 = 'False'"));
    exec_or_die(c, QStringLiteral("DELETE FROM bare_mail"));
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
    const qint64 outbox =
        count_of(QStringLiteral("SELECT COUNT(*) FROM mail_data WHERE 邮件类型 = '超差数据' AND 发送状态 = 'False'"));
    if (outbox != cs.days) fail("超差数据 outbox rows", outbox, cs.days);
    // Each row holds its day's records out of tolerance: one "；下一件：" fewer than they are.
    const qint64 days = count_of(
        QStringLiteral("SELECT COUNT(DISTINCT 日期) FROM mail_data WHERE 邮件类型 = '超差数据' "
                       "AND 发送状态 = 'False' AND (length(内容) - length(replace(内容, '；下一件：', ''))) / 5 = %1")
            .arg(cs.per_day / kOutOfToleranceEvery - 1));
    if (days != cs.days) fail("days whose outbox row holds all their records out of tolerance", days, cs.days);
    const qint64 mail_differ = count_of(
        QStringLiteral("SELECT COUNT(*) FROM (SELECT 主题, 内容, 日期, 收件人 FROM mail_data WHERE 邮件类型 = "
                       "'超差数据' AND 发送状态 = 'False' EXCEPT SELECT 主题, 内容, 日期, 收件人 FROM bare_mail)"));
    if (mail_differ != 0) fail("outbox rows unlike the bare's", mail_differ, 0);
    const qint64 bare_mail = count_of(QStringLiteral("SELECT COUNT(*) FROM bare_mail"));
    if (bare_mail != cs.days) fail("outbox rows of the bare", bare_mail, cs.days);
    if (!answers.calls.empty()) {
        fail("notices shown", qint64(answers.calls.size()), 0);
        for (std::size_t i = 0; i < std::min<std::size_t>(answers.calls.size(), 5); ++i)
            std::fprintf(stderr, "  %s\n", qPrintable(answers.calls[i].text));
    }
    return ok;
}

// One import with every statement traced: the statements on the record table
// and on the outbox, each with its plan and whether it scanned its table; the
// statements that took the most time. False when one scanned either table.
bool check_statements(Import& in, const Case& cs)
{
    empty_tables();
    if (!bare_import(in, cs)) return false;
    db::Connection::close_idle();
    g_traced.clear();
    g_tracing = true;
    dialogs::Recorder answers;
    const Ran ran = import_once(in);
    g_tracing = false;
    db::Connection::close_idle();
    bool ok = check_written(ran, answers, cs);

    const std::string table = db::quote_ident(cs.drawing()).toStdString(), outbox = "\"mail_data\"";
    db::Connection c = fun_ml::connect(fun_ml::size_db_path());
    std::printf("\nstatements on the record table and the outbox during one import (runs, full-scan steps, plan):\n");
    for (const auto& [sql, t] : g_traced) {
        if (sql.find(table) == std::string::npos && sql.find(outbox) == std::string::npos) continue;
        const db::RowSet plan = c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromStdString(sql));
        QStringList details;
        for (int r = 0; r < plan.recordCount(); ++r) details << plan.text(plan.fieldCount() - 1, r);
        std::printf("  %6d  %8lld  %s\n          %s\n", t.runs, t.scan_steps, sql.c_str(),
                    details.isEmpty() ? "(no search)" : qPrintable(details.join(QStringLiteral("; "))));
        if (t.scan_steps > 0) {
            std::fprintf(stderr, "SCAN of the record table or the outbox: %s\n", sql.c_str());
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

// What a case gave: the least time of the import and of its bare over the
// runs, and the median of the ratios of the runs, each import held against
// the bare timed just before it.
struct Timed {
    double ours = 0, bare = 0, ratio = 0;
    double ours_median = 0, bare_median = 0;
};

// Times the import of a case beside its bare; the timed imports are checked
// as the first one was. Nothing when a check failed. The import and its bare
// are timed by turns, so that the two of a run meet the machine in the same
// state: the ratio of a run is what the machine does least to, and the median
// of the runs' ratios is one that no single slow run, of the import or of the
// bare, can move. A case of up to 40,000 records, which takes a tenth of a
// second or so, is run three times as often.
std::optional<Timed> time_case(const Case& cs, int asked_runs, bool trace, QTemporaryDir& dir)
{
    const int runs = cs.records() <= 40000 ? 3 * asked_runs : asked_runs;
    const QString path = dir.filePath(QStringLiteral("records.csv"));
    const QByteArray bytes = csv_bytes(cs);
    if (!sheet::write_file(path, bytes).isEmpty()) return std::nullopt;
    Import in = prepare_import(path, cs);
    std::printf(
        "\n%d records of drawing %s (%d days of %d, one in %d out of tolerance), %lld bytes of GB18030 CSV, "
        "%d runs (least times, median of the runs' ratios)\n",
        cs.records(), qPrintable(cs.drawing()), cs.days, cs.per_day, kOutOfToleranceEvery, qint64(bytes.size()), runs);
    std::fflush(stdout);
    bool ok = !trace || check_statements(in, cs);

    // By turns on emptied tables, the bare first: each import is checked
    // against the bare's rows, untimed.
    std::vector<double> ours, bare, reading, ratios;
    bool checked = true;
    for (int i = 0; i < runs; ++i) {
        empty_tables();
        bool bare_ok = false;
        bare.push_back(time_us([&] { bare_ok = bare_import(in, cs); }));
        if (!bare_ok) {
            std::fprintf(stderr, "the bare failed\n");
            checked = false;
        }
        dialogs::Recorder answers;
        Ran ran;
        ours.push_back(time_us([&] { ran = import_once(in); }));
        ratios.push_back(ours.back() / bare.back());
        reading.push_back(ran.reading_us);
        checked = check_written(ran, answers, cs) && checked;
    }
    for (std::vector<double>* v : {&ours, &bare, &reading, &ratios}) std::sort(v->begin(), v->end());
    const Timed t{ours.front(), bare.front(), ratios[ratios.size() / 2], ours[ours.size() / 2], bare[bare.size() / 2]};
    // The last bare run left its rows.
    const qint64 bare_rows = count_of(QStringLiteral("SELECT COUNT(*) FROM ") + db::quote_ident(kBareTable));
    if (bare_rows != cs.records()) {
        std::fprintf(stderr, "the bare wrote %lld records\n", bare_rows);
        ok = false;
    }
    std::printf("import %.1f ms (the reading alone: %.1f ms), bare %.1f ms; slowest %.1f ms and %.1f ms\n",
                t.ours / 1000, reading.front() / 1000, t.bare / 1000, ours.back() / 1000, bare.back() / 1000);
    if (!ok || !checked) return std::nullopt;
    return t;
}

// ---- Through the import window ------------------------------------------------

// The window's case: 50,000 records of the drawing of 40 items, 500 days of
// 100, imported once through the record window and the import window (the
// list shown as the window shows it, the progress after every row, the outcome
// marks and the record list gaining every line) and once by the import run
// alone; each in a child process of its own, so that its peak of resident
// memory is its own.
const Case kWindowCase{500, 100, false, kWindowItems};
constexpr double kRecordRatio = 2.5, kGrowthOverBare = 1.1;
constexpr double kWindowRatio = 1.5, kWindowMiB = 1024;

struct WindowFigures {
    double us = 0;
    long peak_kib = 0;   // VmHWM during the work
    long after_kib = 0;  // VmRSS once the window has closed (the run alone: after the run)
    long start_kib = 0;  // VmRSS before it
    long idle_kib = 0;   // VmRSS once the idle connections are closed too
    long lines_kib = 0;  // what the record list holds for its lines then
};

void print_figures(const WindowFigures& f)
{
    std::printf("%.1f %ld %ld %ld %ld %ld\n", f.us, f.peak_kib, f.after_kib, f.start_kib, f.idle_kib, f.lines_kib);
}

// The child of the window: the main window, the record window on the drawing,
// then the import window over the file, 开始 and the marks drawn; the window
// closes as 关闭 closes it.
int window_child(const QString& path)
{
    dialogs::Recorder answers;
    MDImain main(administrator());
    record_open::set_up(main);
    record_open::open_drawing(main, kWindowDrawing, nullptr);
    auto* records = main.window<Frm_size_input>();
    if (!records || main.shell().drawing_number != kWindowDrawing) {
        std::fprintf(stderr, "the record window did not open %s\n", qPrintable(kWindowDrawing));
        return 1;
    }
    main.shell().import_file = path;
    main.shell().spreadsheet_version = QStringLiteral("0");
    QApplication::processEvents();
    WindowFigures f;
    record_open::reset_peak();
    f.start_kib = record_open::status_kib("VmRSS:");
    import_run::Result result;
    int listed = 0;
    QIcon first, last;
    QString tip;
    std::unique_ptr<Frm_system_excel_input> w;
    f.us = time_us([&] {
        w.reset(qobject_cast<Frm_system_excel_input*>(main.create_window(QStringLiteral("Frm_system_excel_input"))));
        if (!w) return;
        w->show();
        QApplication::processEvents();
        result = w->Command2_Click();
        QApplication::processEvents();
    });
    f.peak_kib = record_open::status_kib("VmHWM:");
    if (!w) {
        std::fprintf(stderr, "no import window\n");
        return 1;
    }
    const QAbstractItemModel* model = w->ListView1()->model();
    listed = model->rowCount();
    first = model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>();
    last = model->data(model->index(listed - 1, 0), Qt::DecorationRole).value<QIcon>();
    tip = model->data(model->index(listed - 1, 3), Qt::ToolTipRole).toString();
    // What the run handed back shares the texts of the list's rows: it goes first.
    const bool committed = result.committed;
    const int saved = result.saved_count;
    result = {};
    w->Command3_Click();
    w.reset();
    QApplication::processEvents();
    f.after_kib = record_open::status_kib("VmRSS:");
    // The pages the idle connections of the pool keep cached are the database layer's, not the window's.
    db::Connection::close_idle();
    malloc_trim(0);
    f.idle_kib = record_open::status_kib("VmRSS:");
    f.lines_kib = long(records->records()->held_bytes() / 1024);

    bool ok = true;
    const auto fail = [&ok](const char* what, qint64 got, qint64 want) {
        std::fprintf(stderr, "window: %s: %lld, expected %lld\n", what, got, want);
        ok = false;
    };
    const qint64 n = kWindowCase.records();
    if (listed != n) fail("listed rows", listed, n);
    if (!committed) fail("import committed", 0, 1);
    if (saved != n) fail("rows saved", saved, n);
    if (records->records()->line_count() != n) fail("lines of the record list", records->records()->line_count(), n);
    if (first.isNull() || last.isNull() || first.cacheKey() != last.cacheKey()) fail("one saved mark for all", 0, 1);
    if (tip != QStringLiteral("已导入")) fail("tooltip of the last row", 0, 1);
    const qint64 stored = count_of(QStringLiteral("SELECT COUNT(*) FROM ") + db::quote_ident(kWindowDrawing));
    if (stored != n) fail("stored records", stored, n);
    if (!answers.calls.empty()) {
        fail("notices shown", qint64(answers.calls.size()), 0);
        for (std::size_t i = 0; i < std::min<std::size_t>(answers.calls.size(), 5); ++i)
            std::fprintf(stderr, "  %s\n", qPrintable(answers.calls[i].text));
    }
    if (!ok) return 1;
    print_figures(f);
    return 0;
}

// The child of the run alone: the reading and the import run of the same file.
int run_child(const QString& path)
{
    Import in = prepare_import(path, kWindowCase);
    dialogs::Recorder answers;
    WindowFigures f;
    record_open::reset_peak();
    f.start_kib = record_open::status_kib("VmRSS:");
    Ran ran;
    f.us = time_us([&] { ran = import_once(in); });
    f.peak_kib = record_open::status_kib("VmHWM:");
    const qint64 n = kWindowCase.records();
    if (ran.listed != n || !ran.result.committed || ran.result.saved_count != n || !answers.calls.empty()) {
        std::fprintf(stderr, "run alone: %d listed, %d saved, %d notices\n", ran.listed, ran.result.saved_count,
                     int(answers.calls.size()));
        return 1;
    }
    ran = {};
    malloc_trim(0);
    f.after_kib = record_open::status_kib("VmRSS:");
    print_figures(f);
    return 0;
}

WindowFigures window_figures(const QString& self, const QString& home, const char* kind, const QString& path)
{
    empty_tables();
    const QList<QByteArray> v =
        record_open::child_figures(self, home, {QStringLiteral("--window-child"), QString::fromLatin1(kind), path},
                                   QStringLiteral("the %1 of the window's case").arg(QString::fromLatin1(kind)));
    return {v.value(0).toDouble(), v.value(1).toLong(), v.value(2).toLong(),
            v.value(3).toLong(),   v.value(4).toLong(), v.value(5).toLong()};
}

// Medians of the window's road and of the run alone, by turns; false when a check failed.
bool window_case(const QString& self, const QString& home, int runs, QTemporaryDir& dir, std::vector<std::string>& out)
{
    const QString path = dir.filePath(QStringLiteral("window.csv"));
    const QByteArray bytes = csv_bytes(kWindowCase);
    if (!sheet::write_file(path, bytes).isEmpty()) return false;
    std::printf(
        "\n%d records of drawing %s (%d items, %d days of %d), %lld bytes of GB18030 CSV, through the "
        "import window and by the run alone, %d runs (medians)\n",
        kWindowCase.records(), qPrintable(kWindowDrawing), kWindowItems, kWindowCase.days, kWindowCase.per_day,
        qint64(bytes.size()), runs);
    std::fflush(stdout);
    std::vector<WindowFigures> window, alone;
    for (int i = 0; i < runs; ++i) {
        alone.push_back(window_figures(self, home, "run", path));
        window.push_back(window_figures(self, home, "window", path));
    }
    const auto median_of = [](std::vector<WindowFigures> v) {
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.us < b.us; });
        return v[v.size() / 2];
    };
    const WindowFigures w = median_of(window), a = median_of(alone);
    long peak = 0;
    for (const WindowFigures& f : window) peak = std::max(peak, f.peak_kib);
    std::printf(
        "window %.1f ms, peak %.1f MiB (%.1f MiB before it, %.1f MiB once it closed, %.1f MiB with the idle "
        "connections closed too, of which the record list's %.1f MiB of new lines); run alone %.1f ms, "
        "peak %.1f MiB (%.1f MiB before it)\n",
        w.us / 1000, w.peak_kib / 1024.0, w.start_kib / 1024.0, w.after_kib / 1024.0, w.idle_kib / 1024.0,
        w.lines_kib / 1024.0, a.us / 1000, a.peak_kib / 1024.0, a.start_kib / 1024.0);
    char line[300];
    const bool ok = w.us <= kWindowRatio * a.us && peak / 1024.0 <= kWindowMiB;
    std::snprintf(
        line, sizeof line,
        "%-52s %10.1f us   alone %10.1f us   ratio %5.2f   peak %7.1f MiB   target <= %.1f and <= %.0f MiB  %s",
        "import window: 50,000 records of 40 items", w.us, a.us, w.us / a.us, peak / 1024.0, kWindowRatio, kWindowMiB,
        ok ? "ok" : "MISSED");
    out.emplace_back(line);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--window-child") == 0) {
        default_to_offscreen();
        QApplication gui(argc, argv);
        window_registry::register_window_rules();
        const QString path = QString::fromLocal8Bit(argv[3]);
        return qstrcmp(argv[2], "window") == 0 ? window_child(path) : run_child(path);
    }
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
    make_bare_mail();

    bool ok = true;
    std::vector<std::pair<std::string, Timed>> lines;
    const auto run_case = [&](const std::string& what, const Case& cs, bool trace) -> std::optional<Timed> {
        const std::optional<Timed> t = time_case(cs, runs, trace, dir);
        if (!t) {
            ok = false;
            return t;
        }
        lines.emplace_back(what, *t);
        return t;
    };
    if (wanted("spread")) run_case("import: 10,000 records, 100 days of 100", {100, 100, false}, true);
    if (wanted("outbox")) {
        // The same import into an outbox that years of use have filled: sent
        // rows of 100 drawings a day over 500 days, this drawing's among them
        // on each of the import's days.
        const Case spread{100, 100, false};
        {
            db::Connection size = fun_ml::connect(fun_ml::size_db_path());
            fill_sent_outbox(size, kSentMails, kFirstDay.addDays(spread.days - 1), kDrawing);
        }
        run_case("import: 10,000 records, 100 days, 50,000 sent mails", spread, true);
        db::Connection size = fun_ml::connect(fun_ml::size_db_path());
        exec_or_die(size, QStringLiteral("DELETE FROM mail_data"));
    }
    if (wanted("day")) {
        const std::optional<Timed> small = run_case("import: 10,000 records of one day", {1, 10000, false}, false);
        run_case("import: 40,000 records of one day", {1, 40000, false}, false);
        const std::optional<Timed> big = run_case("import: 200,000 records of one day", {1, 200000, false}, false);
        // The growth of each is that of its median time, and the import's over
        // the bare's is their quotient: the growth of the ratio of the median
        // times. An import that grows no faster than its bare reads 1 or less.
        if (small && big) {
            const double ours = big->ours_median / small->ours_median, bare = big->bare_median / small->bare_median;
            lines.emplace_back("growth", Timed{ours, bare, ours / bare});
        }
    }
    if (wanted("undated")) run_case("import: 100,000 records without dates", {1, 100000, true}, false);
    std::vector<std::string> window_lines;
    if (wanted("window"))
        ok = window_case(QCoreApplication::applicationFilePath(), dir.path(), runs, dir, window_lines) && ok;

    std::printf("\n");
    for (const auto& [what, t] : lines) {
        if (what == "growth") {
            // The import may grow with the day's records at most a tenth faster than the bare.
            std::printf("%-52s x %5.2f   bare x %5.2f   ratio x %5.2f   target <= %.2f  %s\n",
                        "import: one day, 10,000 -> 200,000 (median times)", t.ours, t.bare, t.ratio, kGrowthOverBare,
                        t.ratio <= kGrowthOverBare ? "ok" : "MISSED");
            continue;
        }
        // The figures of one day below 200,000 records are reported beside the bare without a target of their own.
        const bool targeted = what.find("100 days") != std::string::npos || what.find("200,000") != std::string::npos ||
                              what.find("100,000") != std::string::npos;
        std::printf("%-52s %10.1f us   bare %10.1f us   ratio %5.2f", what.c_str(), t.ours, t.bare, t.ratio);
        if (targeted) std::printf("   target <= %.1f  %s", kRecordRatio, t.ratio <= kRecordRatio ? "ok" : "MISSED");
        std::printf("\n");
    }
    for (const std::string& line : window_lines) std::printf("%s\n", line.c_str());
    return ok ? 0 : 1;
}
