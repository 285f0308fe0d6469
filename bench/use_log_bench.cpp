// The usage-log window listing a month of 20,000 rows (beside 5,000 rows of
// the month before), beside the bare keyed read of the same rows.
//
//   use_log_bench [runs]
#include "admin/forms/frm_safe_use_record.h"
#include "app/main_wiring.h"
#include "bench_support.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/clock.h"
#include "program_folder_support.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

using namespace bench;

constexpr int kMonthRows = 20000;
// These rows share the table but lie outside the month, so a listing that took them in would fail
// the count check in main.
constexpr int kEarlierRows = 5000;

void make_log(db::Connection& c, const QDate& today)
{
    const QDate first(today.year(), today.month(), 1);
    // The day count includes both ends: on the 1st daysTo gives 0 and days is 1, so it is never
    // zero.
    const int days = first.daysTo(today) + 1;
    // One transaction spans all 25,000 inserts, sparing a commit for each row.
    db::Transaction t(c);
    const QString ins = QStringLiteral(
        "INSERT INTO 使用日志 (部门, 用户名, 日期, 时间, 窗口, 子页面, 图号, 操作) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Dates run from 1 to 28 days before the 1st; as no month is shorter than 28 days, they all
    // stay in the month before.
    for (int r = 0; r < kEarlierRows; ++r)
        exec_or_die(c, ins,
                    {QStringLiteral("质量部"), QStringLiteral("张三"), first.addDays(-1 - r % 28).toString(Qt::ISODate),
                     QStringLiteral("08:00:00"), QStringLiteral("数据记录"), QStringLiteral("检验记录"),
                     QStringLiteral("A-100"), QStringLiteral("新增")});
    // Rows go in by rising date, spread evenly from the 1st to today: with days at 15, row 0 gets
    // offset 0 and row 19,999 gets 299,985 / 20,000 = 14, which is today. No row is dated later
    // than today.
    for (int r = 0; r < kMonthRows; ++r)
        exec_or_die(
            c, ins,
            {QStringLiteral("质量部"), QStringLiteral("操作员%1").arg(r % 40),
             first.addDays(r * days / kMonthRows).toString(Qt::ISODate),
             QStringLiteral("%1:%2:00").arg(8 + r % 10, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0')),
             QStringLiteral("数据记录"), QStringLiteral("检验记录"), QStringLiteral("A-%1").arg(r % 300),
             QStringLiteral("新增")});
    t.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin as it is constructed.
    bench::default_to_offscreen();
    QApplication app(argc, argv);
    const int runs = bench::runs_asked(argc, argv, 5, 15);
    QTemporaryDir dir;
    bench::use_fresh_program_folder(dir);
    const QString sys = fun_ml::system_db_path();
    // Read once, so that the seeded rows and the key of the bare read rest on the same day.
    const QDate today = wallclock::today();
    {
        db::Connection c = fun_ml::connect(sys);
        make_log(c, today);
    }

    MDImain main(administrator());
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    main.resize(1400, 900);
    main.show();
    // The cast gives null both for no window and for one of another class.
    auto* w = qobject_cast<Frm_safe_use_Record*>(main.load_window(QStringLiteral("Frm_safe_use_Record")));
    if (!w) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    const accessfield::ReadContext context = main.shell().read_context();
    const QString value = today.toString(Qt::ISODate);
    int bare_rows = 0;
    const Pair fill = paired_medians(
        runs, [&] { w->list_use_log(); },
        [&] { bare_rows = accessfield::select_rows(sys, accessfield::keys::kUseLog, value, context).recordCount(); });
    // The month's rows (with the main window's own login row, where it wrote one).
    const int listed = w->ListView1()->topLevelItemCount();
    // Equal counts show that both sides handled the same number of rows; bare_rows holds the count
    // of the last bare run.
    if (listed < kMonthRows || listed > kMonthRows + 1 || bare_rows != listed) {
        std::fprintf(stderr, "the window lists %d rows, the read %d\n", listed, bare_rows);
        return 1;
    }
    report("使用日志 listed, 20,000 rows of the month", fill, 3.0);
    return 0;
}
