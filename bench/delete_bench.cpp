// Deleting ticked records of the record window: 1,000 ticked of a day of
// 10,000 records (one drawing with dates and an audit column, one kept
// without dates), beside the same final rows, numbers and list done bare on
// open connections: the ticked keys with their ranks in a temporary table, the
// audit look-up, one DELETE, one closing-up UPDATE, one commit, the usage-log
// row and the list's lines numbered anew.
//
// Timed is the run after the guards (rights, the question): those are the
// same few reads whatever the day holds, and the bare has no part of them.
//
//   delete_bench [runs]
#include "bare_delete.h"
#include "bench_support.h"
#include "program_folder_support.h"

#include "data/db_files.h"
#include "data/record_tables.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "records/record_delete.h"
#include "shipgen.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRecords = 10000, kTicked = 1000, kItems = 30;
const QDate kToday(2026, 12, 15);

void make_table(db::Connection& size, const QString& drawing, const QDate& day)
{
    bench::make_record_table(size, drawing, kRecords, kRecords, day, kItems, [](int r, int k) {
        return QString::number(9.9 + (((r + 1) * 31 + k * 17) % 40) * 0.005);
    });
    // The copy every run starts again from.
    bench::exec_or_die(size, QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2")
                                 .arg(db::quote_ident(drawing + QStringLiteral("_copy")), db::quote_ident(drawing)));
}

ShellState shell_for(const QString& drawing, bool no_dates)
{
    ShellState s;
    s.window_name = QStringLiteral("数据记录");
    s.sub_page = QStringLiteral("检验记录");
    s.current_operation = QStringLiteral("删除");
    s.operator_department = QStringLiteral("系统管理");
    s.operator_name = QStringLiteral("Admin");
    s.operator_id = 1;
    s.role = QStringLiteral("系统管理员");
    s.authority = QString(125, QLatin1Char('1'));
    s.drawing_caption_shown = QStringLiteral("图号");
    s.drawing_number_caption = QStringLiteral("图号");
    s.drawing_number = drawing;
    s.no_date_flag = no_dates;
    s.option_flags = QStringLiteral("00000000");
    return s;
}

// The list as the record window shows the day: every column as text, every
// tenth record ticked.
record_delete::ListState list_of(db::Connection& size, const QString& drawing)
{
    record_delete::ListState s;
    s.delete_mode = true;
    s.audit_offered = true;
    const db::RowSet rows = size.query(QStringLiteral("SELECT * FROM %1 ORDER BY 序号").arg(db::quote_ident(drawing)));
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList texts;
        for (int f = 0; f < rows.fieldCount(); ++f) texts << rows.text(f, r);
        s.lines.push_back(texts);
        s.ticked.push_back(r % (kRecords / kTicked) == kRecords / kTicked / 2);
    }
    return s;
}

// The same run bare: one drawing's day, its lines in 序号 order.
struct Bare {
    sqlite3* size = nullptr;
    sqlite3* sys = nullptr;
    QString drawing;
    bool no_dates = false;

    std::vector<QStringList> run(const record_delete::ListState& list) const
    {
        std::vector<bench::RecordKey> keys;
        for (std::size_t i = 0; i < list.lines.size(); ++i)
            if (list.ticked[i]) keys.push_back({list.lines[i].value(1), list.lines[i].value(0).toInt()});
        bench::bare_delete_records(size, sys, drawing, no_dates, keys);
        // The lines left, numbered down by the ticked lines above them.
        std::vector<QStringList> left;
        left.reserve(list.lines.size());
        int gone = 0;
        for (std::size_t i = 0; i < list.lines.size(); ++i) {
            if (list.ticked[i]) {
                ++gone;
                continue;
            }
            left.push_back(list.lines[i]);
            if (gone > 0) left.back()[0] = QString::number(left.back()[0].toInt() - gone);
        }
        return left;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = bench::runs_asked(argc, argv, 3, 15);
    QTemporaryDir dir;
    bench::use_fresh_program_folder(dir);
    wallclock::set_now(QDateTime(kToday, QTime(9, 30)));
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
    dialogs::Recorder answers;

    struct Case {
        const char* what;
        QString drawing;
        bool no_dates;
    };
    const Case cases[] = {
        {"delete 1,000 ticked of a 10,000-record day", QStringLiteral("D1"), false},
        {"delete 1,000 ticked of 10,000 records without dates", QStringLiteral("N1"), true},
    };
    for (const Case& k : cases) {
        make_table(size, k.drawing, k.no_dates ? QDate(1900, 1, 1) : kToday);
        const record_delete::ListState list = list_of(size, k.drawing);
        const ShellState shell = shell_for(k.drawing, k.no_dates);
        const QString t = db::quote_ident(k.drawing), copy = db::quote_ident(k.drawing + QStringLiteral("_copy"));
        auto reset = [&] {
            bench::exec_or_die(size, QStringLiteral("DELETE FROM %1").arg(t));
            bench::exec_or_die(size, QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(t, copy));
        };
        const Bare bare{size.handle(), sys.handle(), k.drawing, k.no_dates};
        std::size_t ours_left = 0, bare_left = 0;
        const bench::Pair p = bench::paired_medians(
            runs, reset,
            [&] {
                ShellState s = shell;
                ours_left = record_delete::delete_records(s, list).lines.size();
            },
            [&] { bare_left = bare.run(list).size(); });
        if (ours_left != bare_left || ours_left != std::size_t(kRecords - kTicked)) {
            std::fprintf(stderr, "%s: %zu lines left, bare %zu\n", k.what, ours_left, bare_left);
            return 1;
        }
        bench::report(k.what, p, 2.0);
    }
    return 0;
}
