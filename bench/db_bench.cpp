// Costs of the table-keyed reads, of single-row saves and of the record list,
// each beside the same work done on one already-open connection with a bare
// prepared statement (the drawing picker has its own benchmark, picker_bench).
//
//   db_bench [runs] [group]   groups: reads, saves, day, list, insert
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "bare_list.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/record_tables.h"
#include "platform/db/db.h"
#include "platform/desktop/clock.h"
#include "program_folder_support.h"
#include "records/record_list_model.h"
#include "records/size_input.h"
#include "saving/record_saver.h"
#include "shell/save_context.h"
#include "shipgen.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The median of `runs` timings of work; prepare runs untimed before each one.
double median_us(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {})
{
    std::vector<double> t;
    t.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        auto a = std::chrono::steady_clock::now();
        work();
        auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

struct Pair {
    double ours = 0, bare = 0;
};

// The medians of our work and of its bare work, run by turns so that both meet
// the same state of the machine; prepare runs untimed before each of them.
Pair paired_medians(int runs, const std::function<void()>& ours, const std::function<void()>& bare,
                    const std::function<void()>& prepare = {})
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(median_us(1, ours, prepare));
        b.push_back(median_us(1, bare, prepare));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// Reads every row of a prepared statement into values, as the row set does.
std::vector<db::Value> bare_values(sqlite3_stmt* st)
{
    std::vector<db::Value> values;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    values.emplace_back(qint64(sqlite3_column_int64(st, i)));
                    break;
                case SQLITE_FLOAT:
                    values.emplace_back(sqlite3_column_double(st, i));
                    break;
                case SQLITE_NULL:
                    values.emplace_back();
                    break;
                default:
                    values.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                          sqlite3_column_bytes(st, i)));
            }
        }
    sqlite3_reset(st);
    return values;
}

std::size_t bare_read(sqlite3_stmt* st)
{
    return bare_values(st).size();
}

sqlite3_stmt* prepare(db::Connection& c, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(c.handle(), text.constData(), int(text.size()), &st, nullptr);
    return st;
}

void bind_texts(sqlite3_stmt* st, const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        QByteArray u = texts[i].toUtf8();
        sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
}

// A case without a target prints no verdict.
void report(const char* what, double ours, double bare, double target)
{
    std::printf("%-52s %10.1f us   bare %10.1f us   ratio %5.2f", what, ours, bare, ours / bare);
    if (target > 0) std::printf("   target <= %.1f  %s", target, ours / bare <= target ? "ok" : "MISSED");
    std::printf("\n");
}

void exec_or_die(db::Connection& c, const QString& sql, const std::vector<db::Value>& params = {})
{
    if (!c.exec(sql, params)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(c.error()));
        std::exit(1);
    }
}

// ---- the drawing every record case uses ---------------------------------
//
// Series S1 with two header fields (炉号, 录入), 30 items (29 numeric ones,
// 10 ± 0.1, and the text item ▲外观 with a value list) and the footer 审核.

constexpr int kHeader = 2, kItems = 30, kFooter = 1;
constexpr int kRecordColumns = 2 + kHeader + kItems + kFooter;
const QDate kSaveDay(2026, 12, 15);

QStringList record_fields()
{
    QStringList f = {QStringLiteral("序号"), QStringLiteral("日期"), QStringLiteral("炉号"), QStringLiteral("录入")};
    for (int i = 1; i <= kItems; ++i) f << QStringLiteral("tab%1").arg(i);
    f << QStringLiteral("审核");
    return f;
}

QStringList entry_captions()
{
    QStringList c = {QStringLiteral("(1)炉号"), QStringLiteral("(2)录入")};
    for (int i = 1; i < kItems; ++i) c << QStringLiteral("(%1)直径%2").arg(i + 2).arg(i);
    c << QStringLiteral("(%1)▲外观").arg(kItems + 2) << QStringLiteral("(%1)审核").arg(kItems + 3);
    return c;
}

// The value of item k (1…) in record r: about one in eight out of tolerance.
QString item_value(int r, int k)
{
    if (k == kItems) return r % 9 == 0 ? QStringLiteral("划伤") : QStringLiteral("合格");
    const int step = (r * 31 + k * 17) % 48;  // 9.88 … 10.12 in 0.005 steps
    return QString::number(9.88 + step * 0.005, 'f', 3);
}

void make_drawing_rows(db::Connection& sys, const QString& drawing)
{
    exec_or_die(sys, QStringLiteral("INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '轴', ?)"), {drawing});
    exec_or_die(sys,
                QStringLiteral("INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) "
                               "VALUES ('S1', ?, ?, 0, 0, 0, 0)"),
                {drawing, kItems});
    for (int k = 1; k <= kItems; ++k) {
        const bool text = k == kItems;
        exec_or_die(sys,
                    QStringLiteral("INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, "
                                   "下偏差, 图号, 系列) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'S1')"),
                    {k, text ? QStringLiteral("外观") : QStringLiteral("直径%1").arg(k),
                     text ? QStringLiteral("▲") : QString(), text ? "0" : "10", text ? "0" : "0.1", text ? "0" : "0.05",
                     text ? "0" : "-0.05", text ? "0" : "-0.1", drawing});
    }
}

ShellState record_shell(const QString& drawing, bool no_date_flag)
{
    ShellState s;
    s.window_name = QStringLiteral("数据记录");
    s.sub_page = QStringLiteral("检验记录");
    s.drawing_caption_shown = QStringLiteral("图号");
    s.drawing_number = drawing;
    s.drawing_number_caption = QStringLiteral("图号");
    s.current_series = QStringLiteral("S1");
    s.entry_cell_count = kHeader + kItems + kFooter;
    s.column_counts = {kHeader, kItems, kFooter};
    s.no_date_flag = no_date_flag;
    s.option_flags = QStringLiteral("00000000");
    return s;
}

// ---- cases --------------------------------------------------------------

void keyed_read_cases(int runs, const QString& sys, const QString& size)
{
    db::Connection open_sys = fun_ml::connect(sys);
    db::Connection open_size = fun_ml::connect(size);
    {
        sqlite3_stmt* st = prepare(open_sys, QStringLiteral("SELECT * FROM \"颜色设置\" ORDER BY \"序号\""));
        const Pair t = paired_medians(
            runs * 10,
            [&] {
                accessfield::select_rows(sys, accessfield::keys::kColourSettings, QString(),
                                         accessfield::ReadContext());
            },
            [&] { bare_read(st); });
        sqlite3_finalize(st);
        report("select_rows, settings grid (9 x 5)", t.ours, t.bare, 3.0);
    }
    {
        // The same statement as select_rows runs, its rows read into the same
        // values; the two run by turns, so that neither meets a page cache the
        // other has not (timed one after the other, the bare came out slower).
        sqlite3_stmt* st = prepare(open_size, QStringLiteral("SELECT * FROM \"F10000\" ORDER BY \"序号\""));
        const int n = std::max(5, runs / 10);
        const Pair t = paired_medians(
            n,
            [&] {
                accessfield::select_rows(size, accessfield::ReadKey::table(QStringLiteral("F10000")), QString(),
                                         accessfield::ReadContext());
            },
            [&] { bare_read(st); });
        sqlite3_finalize(st);
        report("select_rows, record table (10,000 x 35)", t.ours, t.bare, 1.5);
    }
}

// The INSERT of one record of the record table: a "?" for every column.
QString record_insert(const QString& table)
{
    QStringList marks;
    for (int i = 0; i < kRecordColumns; ++i) marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(db::quote_ident(table), marks.join(QLatin1Char(',')));
}

// The least a save must do: one record inserted and committed, by statements
// prepared once on the connection given, or, when `own`, on the connection the
// program's next operation on the file gets.
class BareInsert {
public:
    BareInsert(db::Connection& c, const QString& path, const QString& table, const QStringList& texts, bool own)
        : path_(path), insert_(record_insert(table)), texts_(texts), values_(texts.begin(), texts.end()), own_(own)
    {
        ins_ = prepare(c, insert_);
        begin_ = prepare(c, QStringLiteral("BEGIN IMMEDIATE"));
        commit_ = prepare(c, QStringLiteral("COMMIT"));
    }
    ~BareInsert()
    {
        for (sqlite3_stmt* st : {ins_, begin_, commit_}) sqlite3_finalize(st);
    }
    BareInsert(const BareInsert&) = delete;
    BareInsert& operator=(const BareInsert&) = delete;

    void operator()()
    {
        if (own_) {
            db::Connection w = fun_ml::connect(path_);
            w.begin();
            w.exec(insert_, values_);
            w.commit();
            return;
        }
        sqlite3_step(begin_);
        sqlite3_reset(begin_);
        bind_texts(ins_, texts_);
        sqlite3_step(ins_);
        sqlite3_reset(ins_);
        sqlite3_step(commit_);
        sqlite3_reset(commit_);
    }

private:
    QString path_, insert_;
    QStringList texts_;
    std::vector<db::Value> values_;
    bool own_;
    sqlite3_stmt* ins_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
};

// What a record save is handed: the colour settings, the recipients of series
// S1, the outbox's and the record table's fields; and record r of a day, its
// first item out of tolerance.
struct SaveInputs {
    db::RowSet settings, recipients;
    QStringList outbox_fields, fields = record_fields();

    SaveInputs(const QString& sys, const QString& size)
        : settings(
              accessfield::select_rows(sys, accessfield::keys::kColourSettings, QString(), accessfield::ReadContext())),
          recipients(accessfield::select_rows(sys, accessfield::keys::kRecipients, QStringLiteral("S1"),
                                              accessfield::ReadContext())),
          outbox_fields(accessfield::table_field_list(size, QStringLiteral("mail_data"))->names)
    {
    }

    saving::RecordInput out_of_tolerance(int r) const
    {
        saving::RecordInput record;
        record.values = {QString(), kSaveDay.toString(Qt::ISODate), QStringLiteral("L1"), QStringLiteral("Admin")};
        record.colours.assign(std::size_t(kRecordColumns), saving::kWhite);
        for (int k = 1; k <= kItems; ++k) record.values << (k == 1 ? QStringLiteral("10.12") : item_value(r, k));
        record.values << QString();
        record.colours[std::size_t(kHeader + 2)] = int(settings.at(1, 0).toInt());
        record.captions = entry_captions();
        return record;
    }

    saving::SaveOutcome save(const ShellState& shell, const saving::RecordInput& record) const
    {
        return saving::save_size_data(shell, record, fields, recipients, outbox_fields, settings, saving::kModeInput);
    }
};

// One record saved through the record saver, an out-of-tolerance one, so that
// the day's outbox row is written with it; beside one bare committed insert.
// The last case saves into an outbox that years of use have filled.
void save_cases(int runs, const QString& sys, const QString& size)
{
    const SaveInputs in(sys, size);
    const saving::RecordInput record = in.out_of_tolerance(1);

    db::Connection open_size = fun_ml::connect(size);
    // The drawings of 0, 10,000 and 50,000 records with an empty outbox, then
    // the one of 10,000 again with an outbox of 50,000 sent rows: the save
    // finds the day's open row and the number of a new one among the unsent
    // rows alone.
    constexpr int kSentRows = 50000;
    const int cases[] = {0, 10000, 50000, -10000};
    std::vector<Pair> outbox_growth;
    for (const int c : cases) {
        const int rows = std::abs(c);
        const bool filled = c < 0;
        const QString drawing = QStringLiteral("S%1").arg(rows);
        if (filled) bench::fill_sent_outbox(open_size, kSentRows, kSaveDay, drawing);
        const ShellState shell = record_shell(drawing, false);
        const qint64 top =
            open_size.query(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM ") + db::quote_ident(drawing))
                .at(0, 0)
                .toInt();
        // Each save is the next piece of its day (a day holds 50 records) and the first out-of-tolerance one of the
        // day.
        const qint64 outbox_top =
            open_size.query(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM mail_data")).at(0, 0).toInt();
        // Both the record and the outbox row of a save go again, so that every case meets the outbox as it was.
        auto reset = [&] {
            open_size.exec(QStringLiteral("DELETE FROM %1 WHERE rowid > ?").arg(db::quote_ident(drawing)), {top});
            open_size.exec(QStringLiteral("DELETE FROM mail_data WHERE rowid > ?"), {outbox_top});
        };
        QStringList texts = record.values;
        texts[0] = QStringLiteral("51");
        BareInsert bare(open_size, size, drawing, texts, false);
        const Pair t = paired_medians(
            runs, [&] { in.save(shell, record); }, [&] { bare(); }, reset);
        reset();
        const QByteArray what =
            (filled ? QStringLiteral("save_size_data + outbox row, %1 rec., %2 sent").arg(rows).arg(kSentRows)
                    : QStringLiteral("save_size_data + outbox row, %1 records").arg(rows))
                .toUtf8();
        report(what.constData(), t.ours, t.bare, 2.0);
        if (rows == 10000) outbox_growth.push_back(t);
        if (filled) exec_or_die(open_size, QStringLiteral("DELETE FROM mail_data"));
    }
    // What the sent rows add to a save, beside what the machine adds to the bare insert, which never reads the
    // outbox: no more than the deeper trees of a bigger file cost (their upper pages read again after another
    // connection wrote), where a walk through the sent rows cost the save sixteen times its time.
    const double ours = outbox_growth[1].ours / outbox_growth[0].ours;
    const double bare = outbox_growth[1].bare / outbox_growth[0].bare;
    std::printf("%-52s x %5.2f   bare x %5.2f   target <= %.2f  %s\n", "save, outbox empty -> 50,000 sent mails", ours,
                bare, 1.5 * bare, ours <= 1.5 * bare ? "ok" : "MISSED");
}

// The saves of a day that has grown: save #1,000 of a day whose records are
// out of tolerance one in 50 (the day's outbox row holds 20 of them) and
// every one (it holds 999, about 80 KB), and a save into a drawing without
// dates of 200,000 records; each an out-of-tolerance record, beside one bare
// committed insert on the same connection.
void day_cases(int runs, const QString& sys, const QString& size)
{
    const SaveInputs in(sys, size);
    const saving::RecordInput record = in.out_of_tolerance(1000);

    struct Case {
        QString drawing;
        int every;  // one record in `every` out of tolerance; 0: the drawing has no dates
        const char* what;
        double target;
        bool foreign;  // whether another connection writes between two saves
    };
    // Between two saves the program's own connection puts the tables back, as
    // in use, where the saves follow each other on the connection used last;
    // the last case shows a save after another connection wrote, which empties
    // the saver's page cache.
    const Case cases[] = {{QStringLiteral("P50"), 50, "save #1,000 of a day, 1 in 50 out of tolerance", 1.5, false},
                          {QStringLiteral("P1"), 1, "save #1,000 of a day, all out of tolerance", 0, false},
                          {QStringLiteral("U200000"), 0, "save into a drawing without dates, 200,000", 2.0, false},
                          {QStringLiteral("U200000"), 0, "the same, another connection wrote before", 0, true}};
    db::Connection open_size = fun_ml::connect(size);
    for (const Case& c : cases) {
        const ShellState shell = record_shell(c.drawing, c.every == 0);
        // The day's open outbox row as the 999 saves before left it.
        QStringList parts;
        for (int r = 1; c.every > 0 && r <= 999; ++r)
            if (r % c.every == 0)
                parts << saving::record_mail_text(in.out_of_tolerance(r), kHeader, kItems, in.settings,
                                                  saving::kModeInput);
        const qint64 outbox_top =
            open_size.query(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM mail_data")).at(0, 0).toInt();
        if (!parts.isEmpty())
            exec_or_die(
                open_size,
                QStringLiteral("INSERT INTO mail_data (序号, 收件人, 抄送, 主题, 内容, 附件, 发送状态, 日期, "
                               "邮件类型) VALUES (1, '李四\\li@example.com', '', ?, ?, '', 'False', ?, '超差数据')"),
                {c.drawing + QStringLiteral("超差数据(12-15)"), parts.join(QStringLiteral("；下一件：")),
                 kSaveDay.toString(Qt::ISODate)});
        const qint64 outbox_row = open_size.query(QStringLiteral("SELECT MAX(rowid) FROM mail_data")).at(0, 0).toInt();
        const QString body = parts.join(QStringLiteral("；下一件："));
        const qint64 top =
            open_size.query(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM ") + db::quote_ident(c.drawing))
                .at(0, 0)
                .toInt();
        // The record goes again, and the outbox is put back as it was.
        auto reset = [&] {
            db::Connection own;
            if (!c.foreign) own = fun_ml::connect(size);
            db::Connection& w = c.foreign ? open_size : own;
            w.exec(QStringLiteral("DELETE FROM %1 WHERE rowid > ?").arg(db::quote_ident(c.drawing)), {top});
            if (parts.isEmpty())
                w.exec(QStringLiteral("DELETE FROM mail_data WHERE rowid > ?"), {outbox_top});
            else
                w.exec(QStringLiteral("UPDATE mail_data SET 内容 = ? WHERE rowid = ?"), {body, outbox_row});
        };
        QStringList texts = record.values;
        texts[0] = QStringLiteral("1000");
        // The bare insert is made on the connection the saves use, unless
        // another connection writes anyway.
        BareInsert bare(open_size, size, c.drawing, texts, !c.foreign);
        auto save = [&] { return in.save(shell, record); };
        // One save, checked: it numbers its piece after the table's records and grows the day's row.
        reset();
        const saving::SaveOutcome checked = save();
        const QString expected_piece = QString::number(top + 1);
        const db::RowSet grown =
            open_size.query(QStringLiteral("SELECT length(内容) FROM mail_data WHERE rowid = ?"), {outbox_row});
        if (!checked.saved() || checked.row.text(0) != expected_piece ||
            (!parts.isEmpty() && grown.at(0, 0).toInt() <= body.size())) {
            std::fprintf(stderr, "%s: the save stored piece %s, expected %s\n", c.what, qPrintable(checked.row.text(0)),
                         qPrintable(expected_piece));
            std::exit(1);
        }
        const Pair t = paired_medians(
            runs, [&] { save(); }, [&] { bare(); }, reset);
        reset();
        if (!parts.isEmpty()) open_size.exec(QStringLiteral("DELETE FROM mail_data WHERE rowid > ?"), {outbox_top});
        report(c.what, t.ours, t.bare, c.target);
    }
}

// The record window's list of a drawing without dates (all its records) filled
// again, as the window fills it, into the list of the fill before, and its first
// screen drawn with every item cell in its class colour; beside the bare list
// (bare_list.h) filled from one prepared read and drawn the same.
void list_fill_cases(int runs, const QString& size)
{
    const QStringList captions = entry_captions();
    const size_input::ValueListReader lists = [](const QString&) {
        db::Connection c = fun_ml::connect(fun_ml::system_db_path());
        return c.query(QStringLiteral("SELECT 1 AS 序号, '合格' AS 名称, '' AS 备注"));
    };
    constexpr int kScreen = 40;  // lines on a screen
    db::Connection open_size = fun_ml::connect(size);
    std::vector<Pair> growth;
    for (int rows : {10000, 50000}) {
        const QString drawing = QStringLiteral("F%1").arg(rows);
        const ShellState shell = record_shell(drawing, true);
        const int n = std::max(5, runs / (rows / 1000));
        record_list::Model list;
        list.set_captions(record_fields());
        bench::BareList bare(kHeader, kItems);
        sqlite3_stmt* st =
            prepare(open_size, QStringLiteral("SELECT * FROM %1 ORDER BY \"序号\"").arg(db::quote_ident(drawing)));
        const Pair t = paired_medians(
            n,
            [&] {
                size_input::fill_records(list, shell, captions, lists);
                bench::draw_screen(list, kScreen);
            },
            [&] {
                bare.read(st);
                const QString sys = fun_ml::system_db_path();
                const db::RowSet items = accessfield::select_rows(sys, accessfield::keys::kInspectionItems, drawing,
                                                                  accessfield::ReadContext());
                const db::RowSet colours = accessfield::select_rows(sys, accessfield::keys::kColourSettings, QString(),
                                                                    accessfield::ReadContext());
                const db::RowSet looks = lists(QStringLiteral("外观"));
                bare.rules.clear();
                for (int k = 0; k < kItems; ++k)
                    bare.rules.push_back(entry::item_rule(kHeader + 2 + k, colours, items,
                                                          k == kItems - 1 ? looks : db::RowSet(), kHeader));
                bare.done();
                bench::draw_screen(bare, kScreen);
            });
        sqlite3_finalize(st);
        if (list.line_count() != rows || bare.rowCount() != rows) {
            std::fprintf(stderr, "the list holds %d lines, the bare %d, of %d\n", list.line_count(), bare.rowCount(),
                         rows);
            std::exit(1);
        }
        const QByteArray what = QStringLiteral("record list fill, %1 coloured records").arg(rows).toUtf8();
        report(what.constData(), t.ours, t.bare, 1.5);
        growth.push_back(t);
    }
    // Linear: five times the records cost the fill no more than five times, or than they cost the bare.
    const double fill = growth[1].ours / growth[0].ours, read = growth[1].bare / growth[0].bare;
    std::printf("%-52s fill x %5.2f   bare x %5.2f   target fill <= max(5, bare) x 1.1  %s\n",
                "record list fill, growth 10,000 -> 50,000", fill, read,
                fill <= std::max(5.0, read) * 1.1 ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    bench::default_to_offscreen();
    QApplication app(argc, argv);
    const int runs = bench::runs_asked(argc, argv, 5, 200);
    QTemporaryDir dir;
    bench::use_fresh_program_folder(dir);
    wallclock::set_now(QDateTime(kSaveDay, QTime(9, 30)));
    const QString sys = fun_ml::system_db_path(), size = fun_ml::size_db_path();
    {
        db::Connection s = fun_ml::connect(sys);
        db::Connection z = fun_ml::connect(size);
        exec_or_die(s, QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '')"));
        exec_or_die(s,
                    QStringLiteral("INSERT INTO mail_man_set VALUES (1, '质检', '李四', 'li@example.com', 'S1', '')"));
        for (int rows : {0, 10000, 50000}) {
            make_drawing_rows(s, QStringLiteral("S%1").arg(rows));
            bench::make_record_table(z, QStringLiteral("S%1").arg(rows), rows, 50, kSaveDay, kItems, item_value);
        }
        for (const char* drawing : {"P50", "P1"}) {
            make_drawing_rows(s, QString::fromLatin1(drawing));
            bench::make_record_table(z, QString::fromLatin1(drawing), 999, 999, kSaveDay, kItems, item_value);
        }
        make_drawing_rows(s, QStringLiteral("U200000"));
        bench::make_record_table(z, QStringLiteral("U200000"), 200000, 200000, QDate(1900, 1, 1), kItems, item_value);
        for (int rows : {10000, 50000}) {
            make_drawing_rows(s, QStringLiteral("F%1").arg(rows));
            bench::make_record_table(z, QStringLiteral("F%1").arg(rows), rows, rows, QDate(1900, 1, 1), kItems,
                                     item_value);
        }
    }

    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    auto wanted = [&](const char* group) { return only.isEmpty() || only == QLatin1String(group); };
    if (wanted("reads")) keyed_read_cases(runs, sys, size);
    if (wanted("saves")) save_cases(runs, sys, size);
    if (wanted("day")) day_cases(runs, sys, size);
    if (wanted("list")) list_fill_cases(runs, size);
    if (wanted("insert")) {
        db::Connection open_size = fun_ml::connect(size);
        const QString ins = record_insert(QStringLiteral("S0"));
        std::vector<db::Value> v = {1, QStringLiteral("2026-12-16")};
        for (int i = 2; i < kRecordColumns; ++i) v.emplace_back(QStringLiteral("10.001"));
        const int n = 1000;
        double ours = median_us(n, [&] {
            db::Connection c = fun_ml::connect(size);
            db::Transaction tx(c);
            c.exec(ins, v);
            tx.commit();
        });
        sqlite3_stmt* st = prepare(open_size, ins);
        double bare = median_us(n, [&] {
            for (int i = 0; i < kRecordColumns; ++i) {
                QByteArray u = v[std::size_t(i)].toString().toUtf8();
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
