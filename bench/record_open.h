// Cost of opening a drawing for recording: the double click on the picker's
// row through the record window's listing, for drawings of 10,000, 50,000
// and 200,000 records (kept without dates, so every record is listed), beside
// the bare work: one prepared read of the same rows on a connection of its own,
// held compactly, and a plain model over them shown in a tree view whose cells
// take their class colour when they are drawn.
//
// Each measurement runs in a child process of its own (the benchmark starts
// itself again), so that the peak of the resident memory (VmHWM, reset before
// the opening) belongs to that opening alone. Before the measured openings a
// drawing of three records is opened once, so that the windows themselves are
// not counted; the first opening of the big drawing is timed and measured,
// the further ones are the reopenings.
//
// The bare is what a careful engineer writes for the same list (bare_list.h):
// the rows in fixed blocks (nothing copied to grow), each cell read once from
// SQLite, no item per cell, colours only for the cells drawn. At 10,000
// records our list needs less memory than the bare: the bare keeps its cell
// ends in arrays that grow by doubling, ours keeps them at the head of each
// line in the block; a bare that did the same would be our model over again.
#pragma once

#include "app/main_wiring.h"
#include "archive/forms/frm_product_name.h"
#include "bare_list.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/record_tables.h"
#include "inspection/classify.h"
#include "inspection/colours.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/db/db.h"
#include "platform/desktop/dialogs.h"
#include "records/forms/frm_size_input.h"
#include "saving/table_structure_savers.h"
#include "series_support.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTreeView>
#include <QTreeWidget>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace record_open {

using namespace bench;

inline const QString kSeries = QStringLiteral("S1");
inline const QString kWarmUp = QStringLiteral("W0");
constexpr int kSizes[] = {10000, 50000, 200000};

// What the record window may cost at the biggest size, whatever the bare costs.
constexpr int kBig = 200000;
constexpr double kBoundMs = 2000, kBoundMiB = 1024;

inline void print_bound(const char* what, double us, long total_kib)
{
    const bool ok = us / 1000 <= kBoundMs && total_kib / 1024.0 <= kBoundMiB;
    std::printf("%-9d %-34s %8.1f ms %8.1f MiB in all   target <= %.0f ms and <= %.0f MiB  %s\n", kBig, what, us / 1000,
                total_kib / 1024.0, kBoundMs, kBoundMiB, ok ? "ok" : "MISSED");
}

inline QString drawing_of(int records)
{
    return QStringLiteral("R%1").arg(records);
}

// Peak resident memory since the last reset, and the resident memory now, in KiB.
inline long status_kib(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Hands the heap's free memory back and resets the peak, so that the next
// reading belongs to what follows (memory freed before is not counted as room).
inline void reset_peak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// ---- The drawings -----------------------------------------------------------

// Series S1 with two header fields, five items (four numeric, one text item
// with its value list) and two footer fields; the drawings kept without dates.
inline void add_drawing(db::Connection& sys, const QString& drawing)
{
    register_drawing(sys, kSeries, drawing,
                     {{"直径", "Φ", "10", "+0.1", "0.05", "-0.05", "-0.1"},
                      {"长度", "L", "20", "0.2", "0.1", "-0.1", "-0.2"},
                      {"宽度", "W", "5", "0.05", "0.02", "-0.02", "-0.05"},
                      {"高度", "H", "8", "0.1", "0.05", "-0.05", "-0.1"},
                      {"外观", "▲外观", "0", "0", "0", "0", "0"}},
                     true);
}

inline std::vector<db::ColumnDef> record_columns()
{
    using db::JetType;
    std::vector<db::ColumnDef> cols = {{QStringLiteral("序号"), JetType::Integer, 0},
                                       {QStringLiteral("日期"), JetType::DateTime, 0},
                                       {QStringLiteral("检验员"), JetType::Text, 50},
                                       {QStringLiteral("班次"), JetType::Text, 50}};
    for (int k = 1; k <= 5; ++k) cols.push_back({QStringLiteral("tab%1").arg(k), JetType::Text, 50});
    cols.push_back({QStringLiteral("文件夹路径"), JetType::Text, 255});
    cols.push_back({QStringLiteral("审核"), JetType::Text, 50});
    return cols;
}

// The record table with `records` records, 100 a day over the days up to
// 2026-12-15, numbered from 1 each day as the saver numbers them, or, `undated`,
// all of them on 1900-01-01 numbered 1 to `records`; readings spread over every
// class.
inline void add_records(db::Connection& size, const QString& drawing, int records, bool undated = false)
{
    db::Transaction t(size);
    if (!record_table::create(size, drawing, record_columns())) {
        std::fprintf(stderr, "record table: %s\n", qPrintable(size.error()));
        std::exit(1);
    }
    sqlite3_stmt* st = prepare(
        size.handle(),
        QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(db::quote_ident(drawing)));
    const QDate last(2026, 12, 15);
    const char* looks[] = {"良", "可", "划伤"};
    for (int n = 1; n <= records; ++n) {
        const int i = n % 97;
        sqlite3_bind_int(st, 1, undated ? n : (n - 1) % 100 + 1);
        bind_text(st, 2,
                  undated ? QStringLiteral("1900-01-01") : last.addDays(-(records - n) / 100).toString(Qt::ISODate));
        bind_text(st, 3, n % 3 ? QStringLiteral("张三") : QStringLiteral("李四"));
        bind_text(st, 4, n % 2 ? QStringLiteral("白") : QStringLiteral("夜"));
        bind_text(st, 5, QString::number(9.88 + 0.0025 * i, 'f', 3));
        bind_text(st, 6, QString::number(19.76 + 0.005 * i, 'f', 3));
        bind_text(st, 7, i % 11 ? QString::number(4.94 + 0.00125 * i, 'f', 4) : QStringLiteral("/"));
        bind_text(st, 8, QString::number(7.88 + 0.0025 * i, 'f', 3) + (i % 13 ? "" : "-8.01"));
        bind_text(st, 9, QString::fromUtf8(looks[n % 3]));
        bind_text(st, 10, n % 50 ? QString() : QStringLiteral("records/%1").arg(n));
        bind_text(st, 11, n % 7 ? QString() : QStringLiteral("王审"));
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(size.handle()));
            std::exit(1);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    t.commit();
}

inline std::vector<int> sizes()
{
    return {std::begin(kSizes), std::end(kSizes)};
}

// The series, the warm-up drawing of three records and a drawing of each of the sizes.
inline void make_drawings(const std::vector<int>& sizes)
{
    db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
    exec_or_die(sys, QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', ?, '')"), {kSeries});
    sys.close();
    if (!saving::reset_tablewidth(kSeries)) {
        std::fprintf(stderr, "the archive table was not made\n");
        std::exit(1);
    }
    sys = fun_ml::connect(fun_ml::system_db_path());
    exec_or_die(sys, QStringLiteral("INSERT INTO 检验表头 VALUES (1, ?, '检验员', 50, ''), (2, ?, '班次', 50, '')"),
                {kSeries, kSeries});
    exec_or_die(sys,
                QStringLiteral("INSERT INTO 检验表尾 VALUES (1, ?, '文件夹路径', 255, ''), (2, ?, '审核', 50, '')"),
                {kSeries, kSeries});
    exec_or_die(sys,
                QStringLiteral("INSERT INTO 记录基础资料 VALUES (2, '新增序列', '外观', ''), (1, '外观', '良', ''), "
                               "(2, '外观', '可', '')"));
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    add_drawing(sys, kWarmUp);
    add_records(size, kWarmUp, 3);
    for (int n : sizes) {
        add_drawing(sys, drawing_of(n));
        add_records(size, drawing_of(n), n);
    }
}

// ---- Ours -------------------------------------------------------------------

struct Figures {
    double first_us = 0, reopen_us = 0;  // the opening; the median of the reopenings
    double read_us = 0;                  // the bare only: the read alone (first opening)
    long peak_kib = 0;                   // peak resident memory above the memory before the first opening
    long total_kib = 0;                  // the same peak in all
    int rows = 0;
};

inline int listed_rows(Frm_size_input* w)
{
    return w ? w->records()->line_count() : -1;
}

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The main window as the openings use it: wired, shown, the series current.
inline void set_up(MDImain& main)
{
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    main.resize(1400, 900);
    main.show();
    main.shell().option_flags = QStringLiteral("00000000");
    main.shell().current_series = kSeries;
}

// One double click on the drawing's row of the picker; with f, the peak of the
// resident memory above the memory before it (and in all) goes into f.
inline double open_drawing(MDImain& main, const QString& d, Figures* f)
{
    main.shell().picker_purpose = QStringLiteral("数据记录");
    auto picker = std::make_unique<Frm_product_name>(main);
    picker->set_open_records(Frm_size_input::opener(main));
    QTreeWidget* list = picker->ListView1();
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(3) == d) list->setCurrentItem(list->topLevelItem(r));
    if (!list->currentItem() || list->currentItem()->text(3) != d) {
        std::fprintf(stderr, "the picker does not list %s\n", qPrintable(d));
        std::exit(1);
    }
    QApplication::processEvents();
    long before = 0;
    if (f) {
        reset_peak();
        before = status_kib("VmRSS:");
    }
    const double us = time_us([&] {
        picker->ListView1_DblClick();
        QApplication::processEvents();
    });
    if (f) {
        f->peak_kib = status_kib("VmHWM:") - before;
        f->total_kib = status_kib("VmHWM:");
    }
    picker.reset();
    QApplication::processEvents();
    return us;
}

inline Figures ours(const QString& drawing, int runs)
{
    MDImain main(administrator());
    set_up(main);
    open_drawing(main, kWarmUp, nullptr);
    Figures f;
    f.first_us = open_drawing(main, drawing, &f);
    std::vector<double> again;
    for (int i = 1; i < runs; ++i) again.push_back(open_drawing(main, drawing, nullptr));
    f.reopen_us = median(again);
    f.rows = listed_rows(main.window<Frm_size_input>());
    return f;
}

// ---- Bare -------------------------------------------------------------------

// One reading of the drawing into the model, shown.
inline double bare_open(BareList& model, QTreeView& view, const QString& drawing, double* read_us)
{
    return time_us([&] {
        const auto a = std::chrono::steady_clock::now();
        {
            db::Connection c = fun_ml::connect(fun_ml::size_db_path());
            sqlite3_stmt* st =
                prepare(c.handle(), QStringLiteral("SELECT * FROM %1 ORDER BY \"序号\"").arg(db::quote_ident(drawing)));
            model.read(st);
            sqlite3_finalize(st);
        }
        if (read_us) *read_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count();
        // The colour rules of the item columns, read once.
        const QString sys = fun_ml::system_db_path();
        const db::RowSet items =
            accessfield::select_rows(sys, accessfield::keys::kInspectionItems, drawing, accessfield::ReadContext());
        const db::RowSet colours =
            accessfield::select_rows(sys, accessfield::keys::kColourSettings, QString(), accessfield::ReadContext());
        db::Connection c = fun_ml::connect(sys);
        const db::RowSet looks =
            c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = '外观' ORDER BY 序号"));
        model.rules.clear();
        for (int k = 0; k < model.items; ++k)
            model.rules.push_back(
                entry::item_rule(model.header + 2 + k, colours, items, k == 4 ? looks : db::RowSet(), model.header));
        model.done();
        if (!view.model()) view.setModel(&model);
        QApplication::processEvents();
    });
}

// The bare list of the drawings' layout in a plain tree view, shown, the
// warm-up drawing opened once.
struct BareWindow {
    BareList model{2, 5};
    QTreeView view;

    BareWindow()
    {
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.resize(1360, 720);
        view.show();
        bare_open(model, view, kWarmUp, nullptr);
    }
    double open(const QString& drawing, double* read_us) { return bare_open(model, view, drawing, read_us); }
};

inline Figures bare(const QString& drawing, int runs)
{
    BareWindow bare;
    Figures f;
    reset_peak();
    const long before = status_kib("VmRSS:");
    f.first_us = bare.open(drawing, &f.read_us);
    f.peak_kib = status_kib("VmHWM:") - before;
    f.total_kib = status_kib("VmHWM:");
    std::vector<double> again;
    for (int i = 1; i < runs; ++i) again.push_back(bare.open(drawing, nullptr));
    f.reopen_us = median(again);
    f.rows = bare.model.rowCount();
    return f;
}

// ---- Driver -----------------------------------------------------------------

// The child: record_bench --open-child ours|bare <records> <runs>, with
// QUENVOR_HOME set; prints one line of figures.
inline int child(int argc, char** argv)
{
    if (argc < 5) return 2;
    const bool is_ours = qstrcmp(argv[2], "ours") == 0;
    const int records = atoi(argv[3]);
    const int runs = std::max(2, atoi(argv[4]));
    dialogs::Recorder answers;
    const Figures f = is_ours ? ours(drawing_of(records), runs) : bare(drawing_of(records), runs);
    if (f.rows != records) {
        std::fprintf(stderr, "%s lists %d of %d records\n", argv[2], f.rows, records);
        for (const auto& call : answers.calls) std::fprintf(stderr, "  %s\n", qPrintable(call.text));
        return 1;
    }
    std::printf("%.1f %.1f %.1f %ld %ld\n", f.first_us, f.reopen_us, f.read_us, f.peak_kib, f.total_kib);
    return 0;
}

// Runs the benchmark again as a child with these arguments and QUENVOR_HOME
// set; the child's line of figures. The run ends when the child fails.
inline QList<QByteArray> child_figures(const QString& self, const QString& home, const QStringList& args,
                                       const QString& what)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENVOR_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(what));
        std::exit(1);
    }
    return p.readAllStandardOutput().trimmed().split(' ');
}

inline Figures run_child(const QString& self, const QString& home, const char* kind, int records, int runs)
{
    const QList<QByteArray> v = child_figures(
        self, home,
        {QStringLiteral("--open-child"), QString::fromLatin1(kind), QString::number(records), QString::number(runs)},
        QStringLiteral("the %1 opening of %2 records").arg(QString::fromLatin1(kind)).arg(records));
    Figures f;
    f.first_us = v.value(0).toDouble();
    f.reopen_us = v.value(1).toDouble();
    f.read_us = v.value(2).toDouble();
    f.peak_kib = v.value(3).toLong();
    f.total_kib = v.value(4).toLong();
    f.rows = records;
    return f;
}

// Prints the table of the openings of the drawings that make_drawings(sizes()) made
// in the program folder of QUENVOR_HOME.
inline void run(const QString& self, int runs)
{
    const QString home = qEnvironmentVariable("QUENVOR_HOME");
    db::Connection::close_idle();
    std::printf("\nopening a drawing (picker double click to the listed records), all records listed\n");
    std::printf("%-9s %-8s %10s %10s %10s %7s %6s   %9s %9s %6s %6s\n", "records", "", "ours ms", "bare ms", "read ms",
                "ratio", "<=2.0", "ours MiB", "bare MiB", "ratio", "<=1.5");
    Figures first_ours, first_bare;
    for (int n : kSizes) {
        // Three children of each by turns; the median of each figure.
        std::vector<Figures> os, bs;
        for (int i = 0; i < 3; ++i) {
            os.push_back(run_child(self, home, "ours", n, runs));
            bs.push_back(run_child(self, home, "bare", n, runs));
        }
        const auto mid = [](const std::vector<Figures>& all) {
            std::vector<double> first, reopen, read, peak, total;
            for (const Figures& f : all) {
                first.push_back(f.first_us);
                reopen.push_back(f.reopen_us);
                read.push_back(f.read_us);
                peak.push_back(double(f.peak_kib));
                total.push_back(double(f.total_kib));
            }
            Figures m;
            m.first_us = median(first);
            m.reopen_us = median(reopen);
            m.read_us = median(read);
            m.peak_kib = long(median(peak));
            m.total_kib = long(median(total));
            return m;
        };
        const Figures o = mid(os), b = mid(bs);
        const double mem = double(o.peak_kib) / double(std::max(1L, b.peak_kib));
        const auto line = [&](const char* what, double ours_us, double bare_us, bool memory) {
            const double ratio = ours_us / bare_us;
            std::printf("%-9d %-8s %10.1f %10.1f %10s %7.2f %6s", n, what, ours_us / 1000, bare_us / 1000,
                        memory ? qPrintable(QString::number(b.read_us / 1000, 'f', 1)) : "", ratio,
                        ratio <= 2.0 ? "ok" : "MISSED");
            if (memory)
                std::printf("   %9.1f %9.1f %6.2f %6s", o.peak_kib / 1024.0, b.peak_kib / 1024.0, mem,
                            mem <= 1.5 ? "ok" : "MISSED");
            std::printf("\n");
        };
        line("first", o.first_us, b.first_us, true);
        line("reopen", o.reopen_us, b.reopen_us, false);
        if (n == kBig) print_bound("first opening, ours", o.first_us, o.total_kib);
        if (n == kSizes[0]) {
            first_ours = o;
            first_bare = b;
        } else {
            const double rows = double(n) / kSizes[0];
            std::printf(
                "%-9s growth over %d records for %.0f× the rows: first ours %.1f×, bare %.1f× (read %.1f×); "
                "reopen ours %.1f×, bare %.1f×; memory ours %.1f×, bare %.1f×\n",
                "", kSizes[0], rows, o.first_us / first_ours.first_us, b.first_us / first_bare.first_us,
                b.read_us / first_bare.read_us, o.reopen_us / first_ours.reopen_us, b.reopen_us / first_bare.reopen_us,
                double(o.peak_kib) / std::max(1L, first_ours.peak_kib),
                double(b.peak_kib) / std::max(1L, first_bare.peak_kib));
        }
    }
}

}  // namespace record_open
