// Cost of 数据初始化 with every data set ticked over 200 drawings of 1,000
// records each, beside the same statements run bare on one connection in one
// transaction. The verified backup of both files, which the run makes first,
// is timed on its own and kept out of the ratio.
//
//   data_init_bench [runs]
#include "bench_support.h"
#include "program_folder_support.h"
#include "series_support.h"

#include "data/db_files.h"
#include "lists/data_initialize.h"
#include "shell/shell_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The report label in main spells out these two counts as plain text, so change it together with
// them.
constexpr int kDrawings = 200;
constexpr int kRecords = 1000;
// Also the name of the series' own table, which bare_run() drops.
const QString kSeries = QStringLiteral("S1");

// Pads the number with zeros to four digits: 1 gives S1-0001 and 200 gives S1-0200.
QString drawing_of(int i)
{
    return kSeries + QStringLiteral("-%1").arg(i, 4, 10, QLatin1Char('0'));
}

void seed()
{
    bench::make_series(1, kSeries, 0);
    db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    const std::vector<bench::ItemDef> items(
        10, {QStringLiteral("直径"), QString(), QStringLiteral("10"), QStringLiteral("0.1"), QStringLiteral("0.05"),
             QStringLiteral("-0.05"), QStringLiteral("-0.1")});
    {
        // One transaction holds all the registrations, so the system file is committed once and
        // not once per drawing.
        db::Transaction t(sys);
        for (int i = 1; i <= kDrawings; ++i) bench::register_drawing(sys, kSeries, drawing_of(i), items, false);
        t.commit();
    }
    // 1,000 records at 50 a day fill 20 days, 2026-11-26 to 2026-12-15. With r % 7 from 0 to 6 and
    // k from 1 to 10, the values run from 10.01 to 10.16.
    for (int i = 1; i <= kDrawings; ++i)
        bench::make_record_table(size, drawing_of(i), kRecords, 50, QDate(2026, 12, 15), 10,
                                 [](int r, int k) { return QString::number(10 + (r % 7 + k) * 0.01); });
}

// The stored lists of the shipped rows with the markers replaced by what the
// run does for them, as one engineer would write them on one connection.
void bare_run()
{
    db::Connection c = fun_ml::connect(fun_ml::system_db_path());
    // With the record file attached as "size", one connection and one transaction reach both
    // files. Unqualified names below mean the system file.
    if (!fun_ml::attach(c, fun_ml::size_db_path(), QStringLiteral("size"))) std::exit(1);
    {
        db::Transaction t(c);
        // Read before anything is deleted: both emptying passes and the drop loop need this list,
        // and the script further down clears 档案目录.
        const db::RowSet drawings = c.query(QStringLiteral("SELECT 图号 FROM 档案目录 ORDER BY 序号"));
        // Called twice below; the second pass meets tables that are already empty, but its
        // statements still count towards the bare time.
        const auto empty_records = [&] {
            for (int r = 0; r < drawings.recordCount(); ++r)
                bench::exec_or_die(c, QStringLiteral("DELETE FROM size.") + db::quote_ident(drawings.text(0, r)));
        };
        bench::exec_or_die(c, QStringLiteral("DELETE FROM size.mail_data WHERE 邮件类型 = '超差数据'"));
        bench::exec_or_die(c, QStringLiteral("DELETE FROM size.mail_data WHERE 邮件类型 = '群发数据'"));
        empty_records();
        bench::exec_or_die(c, QStringLiteral("DELETE FROM 过程参数"));
        empty_records();
        bench::exec_or_die(c, QStringLiteral("DROP TABLE ") + db::quote_ident(kSeries));
        for (int r = 0; r < drawings.recordCount(); ++r)
            bench::exec_or_die(c, QStringLiteral("DROP TABLE size.") + db::quote_ident(drawings.text(0, r)));
        // The order matters. 档案目录 is empty by the time Tablewidth is filtered, and NOT IN over an
        // empty set is true, so that statement removes every row. The reserved rows of 记录基础资料 and
        // 基础资料 go in only after their tables are cleared.
        c.execScript(QStringLiteral(
            "DELETE FROM 档案目录; DELETE FROM 检验数量; DELETE FROM sizebase_data;"
            "DELETE FROM 字段宽度 WHERE 操作 = '项目设置'; DELETE FROM 字段宽度 WHERE 操作 = '数据记录';"
            "DELETE FROM 过程参数; DELETE FROM sizebase_data;"
            "DELETE FROM Tablewidth WHERE 系列 NOT IN (SELECT 系列 FROM 档案目录);"
            "DELETE FROM 检验表头; DELETE FROM 检验表尾; DELETE FROM 顾客名称; DELETE FROM 产品要求;"
            "DELETE FROM 记录基础资料;"
            "INSERT INTO 记录基础资料 (序号, 系列, 名称, 备注) VALUES (1, '新增序列', '前缀', "
            "'检验项目前缀（系统保留）');"
            "INSERT INTO 记录基础资料 (序号, 系列, 名称, 备注) VALUES (1, '前缀', '▲', '文本型检验项目标志');"
            "DELETE FROM wordreport; DELETE FROM reportlist; DELETE FROM mail_man_set; DELETE FROM 使用日志;"
            "DELETE FROM 字段宽度;"
            "DELETE FROM 档案目录; DELETE FROM 检验数量; DELETE FROM Tablewidth; DELETE FROM 检验表头;"
            "DELETE FROM 检验表尾; DELETE FROM 基础资料; DELETE FROM MSysCaoZuo WHERE UserName <> 'Admin';"
            "INSERT INTO 基础资料 (序号, 系列, 名称, 备注) VALUES (1, '新增序列', '系列', '产品系列（系统保留）');"
            "INSERT INTO 基础资料 (序号, 系列, 名称, 备注) VALUES (2, '新增序列', '工作部门', '工作部门（系统保留）');"
            "INSERT INTO 基础资料 (序号, 系列, 名称, 备注) VALUES (1, '工作部门', '系统管理', '系统管理员所在部门')"));
        t.commit();
    }
    // Stands outside the transaction's block, as SQLite will not detach a database that a
    // transaction is still using.
    fun_ml::detach(c, QStringLiteral("size"));
}

// Walks the tree by flat index and takes the full path of every node, which is how the run is told
// that everything is ticked.
QStringList all_paths()
{
    const check_tree::Built b = data_initialize::treelistinput();
    QStringList out;
    for (int i = 0; i < b.model.count(); ++i) out << b.model.full_path(i);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Three runs by default. Text that is no number reads as 0 and becomes 1, so the medians
    // always have a value to pick; 12 becomes 9.
    const int runs = std::clamp(argc > 1 ? atoi(argv[1]) : 3, 1, 9);
    QTemporaryDir dir, kept;
    bench::use_fresh_program_folder(dir);
    seed();
    // An SQLite connection left open across a file swap would keep working on the old file, so
    // idle ones are closed before the files are copied or replaced.
    db::Connection::close_idle();
    const QStringList files = {QStringLiteral("systemdata.mdb"), QStringLiteral("sizedata.mdb")};
    for (const QString& f : files) QFile::copy(dir.filePath(f), kept.filePath(f));
    const auto reset = [&] {
        db::Connection::close_idle();
        for (const QString& f : files) {
            // QFile::copy does not overwrite an existing file, so the used one has to go first.
            QFile::remove(dir.filePath(f));
            QFile::copy(kept.filePath(f), dir.filePath(f));
        }
    };
    const QStringList paths = all_paths();
    ShellState shell;
    shell.operator_id = 1;
    std::vector<double> backups;
    // The reset runs untimed before each side of each turn, so both clear the same full files;
    // three runs mean six resets.
    const bench::Pair t = bench::paired_medians(
        runs, reset,
        [&] {
            const data_initialize::Report r = data_initialize::clear_data_sets(shell, paths);
            // A run that stopped early or met problems ends the benchmark, since its time would
            // cover only part of the work.
            if (!r.reached_end || !r.problems.isEmpty()) {
                std::fprintf(stderr, "run: %s\n", qPrintable(r.problems.join(QLatin1Char('|'))));
                std::exit(1);
            }
        },
        bare_run);
    // Each backup also starts from the seeded files, because the last timed run left them cleared.
    for (int i = 0; i < runs; ++i) {
        reset();
        backups.push_back(bench::time_us([] {
            if (data_initialize::back_up()) std::exit(1);
        }));
    }
    std::sort(backups.begin(), backups.end());
    bench::report("数据初始化, 200 drawings x 1000 records", t, 1.5);
    // For an even number of runs this picks the upper of the two middle times, as the paired
    // medians do.
    std::printf("%-52s %10.1f us   (not in the ratio)\n", "backup of both files before the run",
                backups[backups.size() / 2]);
    return 0;
}
