// Cost of deleting ticked records in the record window of a drawing of
// 200,000 records kept without dates, opened through the picker: 1,000 of its
// records ticked (the next line where a record to tick is audited), 删除
// pressed and answered Yes; timed from the press to the list numbered anew,
// with the peak of the resident memory during the delete and what stays
// resident after it. Two drawings:
// - the records of the openings (record_open.h), 100 a day: one in 200 lines
//   ticked, each closing up the rest of its day;
// - all records on 1900-01-01, numbered 1 to 200,000: one in 200 lines
//   ticked, spread over the whole table (most of them numbered above 32,767),
//   every later record of the table and the list numbered anew.
//
// The bare is the same list (bare_list.h) opened the same way, and the least
// the delete must do: the database work of bare_delete.h on connections of its
// own, then the list without the ticked rows and with the later pieces
// numbered down, told to the view at once. The opening and the delete are
// each held to their bare (the median of the runs' ratios), not to a time of
// their own, which a loaded machine makes the bare miss too; the memory in
// all to a bound of its own.
//
// Each measurement runs in a child process of its own, as the openings do
// (record_open.h); before each child the record table is put back as it was.
#pragma once

#include "bare_delete.h"
#include "record_open.h"

#include <QPushButton>
#include <QSet>

namespace window_delete {

using namespace bench;
using namespace record_open;

constexpr int kRecords = kBig, kTicked = 1000;
constexpr int kAuditColumn = 10;
// What ours may take against its bare: the opening as the openings may, the
// delete half as long again; and the memory in all, whatever the bare needs.
constexpr double kOpeningRatio = 2.0, kDeleteRatio = 1.5;

inline void print_against_bare(const char* what, double ratio, double target, long total_kib)
{
    const bool ok = ratio <= target && total_kib / 1024.0 <= kBoundMiB;
    std::printf("%-9d %-34s ratio %5.2f %8.1f MiB in all   target <= %.1f and <= %.0f MiB  %s\n", kBig, what, ratio,
                total_kib / 1024.0, target, kBoundMiB, ok ? "ok" : "MISSED");
}

struct Case {
    const char* what;
    QString drawing;
    int every;  // one line in `every` ticked
};
inline const Case kCases[] = {
    {"100 a day", drawing_of(kBig), 200},
    {"all on one day", QStringLiteral("N200000"), 200},
};

inline const Case& case_named(const char* drawing)
{
    for (const Case& c : kCases)
        if (c.drawing == QLatin1String(drawing)) return c;
    return kCases[0];
}

inline QString copy_of(const QString& drawing)
{
    return db::quote_ident(drawing + QStringLiteral("_copy"));
}

// The drawing with all its records on one day (the other is made with the
// openings' drawings), and the copies every child starts again from.
inline void make_drawings()
{
    db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    add_drawing(sys, kCases[1].drawing);
    add_records(size, kCases[1].drawing, kRecords, true);
    for (const Case& c : kCases)
        exec_or_die(
            size,
            QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2").arg(copy_of(c.drawing), db::quote_ident(c.drawing)));
}

inline void put_back(const QString& drawing)
{
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    db::Transaction t(size);
    exec_or_die(size, QStringLiteral("DELETE FROM %1").arg(db::quote_ident(drawing)));
    exec_or_die(size,
                QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(db::quote_ident(drawing), copy_of(drawing)));
    t.commit();
}

// The lines to tick: one in `every`, the next one where that one is audited.
inline std::vector<int> lines_to_tick(const std::function<QString(int)>& audit_text, int lines, int every)
{
    std::vector<int> out;
    for (int r = 0; r < lines && int(out.size()) < kTicked; r += every) {
        int t = r;
        while (t + 1 < lines && !audit_text(t).isEmpty()) ++t;
        out.push_back(t);
    }
    return out;
}

struct Figures {
    double open_us = 0, delete_us = 0;
    long open_total_kib = 0;  // peak resident memory in all during the opening
    long peak_kib = 0;        // peak resident memory during the delete, above the memory before it
    long total_kib = 0;       // the same peak in all
    long kept_kib = 0;        // resident memory after the delete, above the memory before it
};

// The delete from `press` on, measured.
inline void measure(Figures& f, const std::function<void()>& press)
{
    reset_peak();
    const long before = status_kib("VmRSS:");
    f.delete_us = time_us(press);
    f.total_kib = status_kib("VmHWM:");
    f.peak_kib = f.total_kib - before;
    f.kept_kib = status_kib("VmRSS:") - before;
}

// Whether the list holds what the delete leaves: a line for each record the
// table keeps, named by its 日期 and 序号 as the table numbers it now.
inline bool numbered_anew(const QAbstractItemModel& model, const QString& drawing, std::size_t ticked)
{
    if (model.rowCount() != kRecords - int(ticked)) return false;
    QSet<QString> listed;
    for (int r = 0; r < model.rowCount(); ++r)
        listed.insert(model.data(model.index(r, 1)).toString() + QLatin1Char('/') +
                      model.data(model.index(r, 0)).toString());
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    QSet<QString> kept;
    size.read_rows(QStringLiteral("SELECT 日期, 序号 FROM %1").arg(db::quote_ident(drawing)), {},
                   [&kept](const db::RowCursor& r) {
                       kept.insert(QString::fromUtf8(r.utf8(0)) + QLatin1Char('/') + QString::fromUtf8(r.utf8(1)));
                   });
    return listed == kept;
}

inline Figures ours(const Case& c, dialogs::Recorder& answers)
{
    MDImain main(administrator());
    set_up(main);
    open_drawing(main, kWarmUp, nullptr);
    Figures f;
    record_open::Figures opening;
    f.open_us = open_drawing(main, c.drawing, &opening);
    f.open_total_kib = opening.total_kib;
    Frm_size_input* w = main.window<Frm_size_input>();
    record_list::Model* list = w->records();
    w->select_mode(3);
    const std::vector<int> ticks =
        lines_to_tick([list](int r) { return list->text(r, kAuditColumn); }, list->line_count(), c.every);
    for (int r : ticks) list->setData(list->index(r, 0), Qt::Checked, Qt::CheckStateRole);
    QApplication::processEvents();
    answers.yes_no.push_back(true);
    measure(f, [&] {
        w->Commdel()->click();
        QApplication::processEvents();
    });
    if (!numbered_anew(*list, c.drawing, ticks.size())) {
        std::fprintf(stderr, "ours: the list holds %d lines after the delete\n", list->line_count());
        for (const auto& call : answers.calls) std::fprintf(stderr, "  %s\n", qPrintable(call.text));
        std::exit(1);
    }
    return f;
}

inline Figures bare(const Case& c)
{
    BareWindow bare;
    BareList& model = bare.model;
    Figures f;
    reset_peak();
    f.open_us = bare.open(c.drawing, nullptr);
    f.open_total_kib = status_kib("VmHWM:");
    const std::vector<int> ticks =
        lines_to_tick([&model](int r) { return model.text(r, kAuditColumn); }, model.rowCount(), c.every);
    for (int r : ticks) model.ticks[std::size_t(r)] = 1;
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
    measure(f, [&] {
        std::vector<RecordKey> keys;
        keys.reserve(ticks.size());
        for (int r : ticks) keys.push_back({model.text(r, 1), model.text(r, 0).toInt()});
        bare_delete_records(size.handle(), sys.handle(), c.drawing, true, keys);
        model.remove_ticked();
        QApplication::processEvents();
    });
    if (!numbered_anew(model, c.drawing, ticks.size())) {
        std::fprintf(stderr, "bare: the list holds %d lines after the delete\n", model.rowCount());
        std::exit(1);
    }
    return f;
}

// The child: record_bench --delete-child ours|bare <drawing>, with
// QUENVOR_HOME set; prints one line of figures.
inline int child(int argc, char** argv)
{
    if (argc < 4) return 2;
    dialogs::Recorder answers;
    const Case& c = case_named(argv[3]);
    const Figures f = qstrcmp(argv[2], "ours") == 0 ? ours(c, answers) : bare(c);
    std::printf("%.1f %.1f %ld %ld %ld %ld\n", f.open_us, f.delete_us, f.peak_kib, f.total_kib, f.kept_kib,
                f.open_total_kib);
    return 0;
}

inline Figures run_child(const QString& self, const QString& home, const char* kind, const Case& c)
{
    put_back(c.drawing);
    db::Connection::close_idle();
    const QList<QByteArray> v =
        child_figures(self, home, {QStringLiteral("--delete-child"), QString::fromLatin1(kind), c.drawing},
                      QStringLiteral("the %1 delete of %2").arg(QString::fromLatin1(kind), c.drawing));
    Figures f;
    f.open_us = v.value(0).toDouble();
    f.delete_us = v.value(1).toDouble();
    f.peak_kib = v.value(2).toLong();
    f.total_kib = v.value(3).toLong();
    f.kept_kib = v.value(4).toLong();
    f.open_total_kib = v.value(5).toLong();
    return f;
}

// Builds the drawing of one day in the program folder of QUENVOR_HOME (the
// series, the warm-up drawing and the drawing of 100 a day are there already)
// and prints the figures of both cases.
inline void run(const QString& self, int runs)
{
    const QString home = qEnvironmentVariable("QUENVOR_HOME");
    make_drawings();
    db::Connection::close_idle();
    std::printf(
        "\nopening a drawing of %d records kept without dates, then deleting %d ticked ones "
        "(删除 to the list numbered anew)\n",
        kRecords, kTicked);
    std::printf("%-16s %-9s %10s %10s %7s   %10s %10s %10s\n", "", "", "ours ms", "bare ms", "ratio", "peak MiB",
                "in all MiB", "kept MiB");
    for (const Case& c : kCases) {
        std::vector<Figures> os, bs;
        for (int i = 0; i < runs; ++i) {
            os.push_back(run_child(self, home, "ours", c));
            bs.push_back(run_child(self, home, "bare", c));
        }
        const auto mid = [](const std::vector<Figures>& all, auto field) {
            std::vector<double> v;
            for (const Figures& f : all) v.push_back(double(f.*field));
            return median(v);
        };
        const double oo = mid(os, &Figures::open_us), bo = mid(bs, &Figures::open_us);
        const double od = mid(os, &Figures::delete_us), bd = mid(bs, &Figures::delete_us);
        std::printf("%-16s %-9s %10.1f %10.1f %7.2f   %10s %10.1f   bare %.1f MiB in all\n", c.what, "opening",
                    oo / 1000, bo / 1000, oo / bo, "", mid(os, &Figures::open_total_kib) / 1024,
                    mid(bs, &Figures::open_total_kib) / 1024);
        std::printf("%-16s %-9s %10.1f %10.1f %7.2f   %10.1f %10.1f %10.1f   bare %.1f, %.1f, %.1f\n", "", "delete",
                    od / 1000, bd / 1000, od / bd, mid(os, &Figures::peak_kib) / 1024,
                    mid(os, &Figures::total_kib) / 1024, mid(os, &Figures::kept_kib) / 1024,
                    mid(bs, &Figures::peak_kib) / 1024, mid(bs, &Figures::total_kib) / 1024,
                    mid(bs, &Figures::kept_kib) / 1024);
        // Each against its bare, by the median of the runs' ratios: a child of
        // ours against the bare's child run just after it.
        const auto ratio = [&](double Figures::*field) {
            std::vector<double> v;
            for (std::size_t i = 0; i < os.size(); ++i) v.push_back(os[i].*field / bs[i].*field);
            return median(v);
        };
        const QByteArray what = QStringLiteral("%1: opening, ours").arg(QString::fromLatin1(c.what)).toUtf8();
        print_against_bare(what.constData(), ratio(&Figures::open_us), kOpeningRatio,
                           long(mid(os, &Figures::open_total_kib)));
        const QByteArray del = QStringLiteral("%1: delete, ours").arg(QString::fromLatin1(c.what)).toUtf8();
        print_against_bare(del.constData(), ratio(&Figures::delete_us), kDeleteRatio,
                           long(mid(os, &Figures::total_kib)));
    }
}

}  // namespace window_delete
