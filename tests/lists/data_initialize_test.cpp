// 数据初始化 on copies of the shipped program folder with its own Dict_ClearData.
#include "lists/data_initialize.h"

#include "data/db_files.h"
#include "mainwindow/maintenance.h"
#include "platform/db/db_maintenance.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/file_holder.h"
#include "support/killed_child.h"
#include "support/operators.h"
#include "support/program_folder.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

using data_initialize::Command2_Click;
using data_initialize::Report;

// Rows per table of both files ("sys:" or "size:" + name); a table that is
// gone does not appear.
using State = std::map<QString, qint64>;

// Tail of the dated copies' names, as in systemdata2026-12-15.mdb or sizedata2026-12-15.mdb. The
// expected names hold only while the program takes this day as today.
const QString kBackup2026 = QStringLiteral("2026-12-15.mdb");

// Two series with archive tables and drawings with records (S1: A1, B-2, C3;
// S2: D4), their items and layouts, outbox rows of both kinds, a second
// operator and a row in every other table the data sets name.
class DataInitialize : public ::testing::Test {
protected:
    // Builds one known starting point for each test. The folder has to exist first, because the
    // later steps write into its two files.
    void SetUp() override
    {
        fixture::build(home);
        fixture::Drawing d4 = fixture::shared_drawing();
        d4.series = QStringLiteral("S2");
        d4.number = QStringLiteral("D4");
        fixture::add_drawing(home, d4);
        // The series table has to be there before the INSERT INTO S2 that follows.
        fixture::create_table(home.system_db(), QStringLiteral("S2"), fixture::archive_columns());
        // The three 字段宽度 rows tell two data sets apart: two belong to drawing A1 and go with the
        // catalogue, the third belongs to 顾客名称 and goes only with 列宽设置.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO S2 (序号, 系列, 名称, 图号) VALUES (1, 'S2', '轴', 'D4');
            INSERT INTO 顾客名称 (序号, 系列, 名称) VALUES (1, 'S1', '甲厂');
            INSERT INTO 产品要求 (序号, 系列, 顾客名称) VALUES (1, 'S1', '甲厂');
            INSERT INTO wordreport (序号, 系列) VALUES (1, 'S1');
            INSERT INTO reportlist (序号, 报告模板) VALUES (1, 'a.docx');
            INSERT INTO mail_man_set (序号, 工作部门) VALUES (1, '质检');
            INSERT INTO 使用日志 (序号) VALUES (1);
            INSERT INTO 过程参数 (序号, 操作, 图号) VALUES (1, '数据记录', 'A1');
            INSERT INTO 字段宽度 (序号, 操作, 表名) VALUES (1, '项目设置', 'A1'), (1, '数据记录', 'A1'), (1, '顾客名称', '顾客名称');
        )"));
        // One mail of each type, so that clearing one kind must leave exactly one row.
        exec_sql(home.size_db(), QStringLiteral(R"(
            INSERT INTO D4 (序号, 日期) VALUES (1, '2026-12-15');
            INSERT INTO mail_data (序号, 邮件类型) VALUES (1, '超差数据'), (2, '群发数据');
        )"));
        // This operator becomes number 2 beside the built-in Admin, number 1. Clearing the base
        // data removes the account, which one test uses by running as that operator.
        test_operators::add(home, QStringLiteral("王五"), QStringLiteral("质检"), QStringLiteral("pw"));
        // With another role Command2_Click refuses before it asks anything, so the runs need this
        // one.
        shell.role = QStringLiteral("系统管理员");
        shell.operator_id = 1;
        // A value that differs from "0000", so a test can see whether a run took the operator's
        // rights away.
        shell.authority = QStringLiteral("1111");
        rec.yes_no = {true};
    }

    // Snapshot to compare before and after a run. It holds row counts, not cell values, so
    // rewriting a stored statement list leaves it equal; tests that need values query them
    // directly.
    State state()
    {
        State out;
        for (const auto& [prefix, path] : {std::pair{QStringLiteral("sys:"), home.system_db()},
                                           std::pair{QStringLiteral("size:"), home.size_db()}}) {
            db::Connection c = fun_ml::connect(path);
            const QStringList tables = db::table_names(c).value_or(QStringList());
            // Quoting keeps a table name from being read as SQL, for instance one that is a
            // keyword or contains a hyphen.
            for (const QString& t : tables)
                out[prefix + t] =
                    c.query(QStringLiteral("SELECT count(*) FROM ") + db::quote_ident(t)).at(0, 0).toInt();
        }
        return out;
    }

    // The ticked paths of the tree as the dialog hands them over, every node ticked.
    QStringList all_paths()
    {
        // Paths come in the order of the model, which a changed 序号 in Dict_ClearData can alter;
        // the refused layout test checks that order.
        const check_tree::Built b = data_initialize::treelistinput();
        QStringList out;
        for (int i = 0; i < b.model.count(); ++i) out << b.model.full_path(i);
        return out;
    }

    // Runs the command with the confirmation answered yes. The callback stands in for closing the
    // windows: it counts the calls and keeps the messages shown up to then, so a test can check
    // what was told first. Messages pile up over several runs until the test calls rec.clear().
    Report run(const QStringList& paths)
    {
        // Set anew for each run. A test that needs the answer no has to call Command2_Click
        // itself, as the guards test does.
        rec.yes_no = {true};
        return Command2_Click(shell, paths, [this] {
            ++closed;
            told_before_close = rec.texts();
        });
    }

    // Replaces the stored statements of one data set, found by its full path.
    void set_list(const QString& path, const QString& list)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        ASSERT_TRUE(
            c.exec(QStringLiteral("UPDATE Dict_ClearData SET 清除语句 = ? WHERE FunctionName = ?"), {list, path}));
        // A mistyped path would update no row and leave the old statements in place. A failed
        // ASSERT here returns from this helper only, not from the test that called it.
        ASSERT_EQ(c.changes(), 1);
    }

    // Looks at the last message alone and compares the whole text, so it is false when nothing was
    // shown or when another message came after the notice.
    bool finished() const { return rec.last() && rec.last()->text == QStringLiteral("数据初始化已执行完成"); }

    // Declared first and therefore destroyed last, after the recorder and the shell state.
    ProgramFolder home;
    dialogs::Recorder rec;
    ShellState shell;
    // Adds up over the runs of one test; run() does not reset it.
    int closed = 0;
    QStringList told_before_close;  // what was shown when the windows closed
};

// These two functions work on text alone, so this test needs no program folder.
TEST(DataInitializeText, SplitsOutsideQuotesAndRewritesJetDeletes)
{
    using data_initialize::split_statements;
    // Empty and blank pieces are dropped: the five pieces of "a;b; ;;c" leave three statements.
    EXPECT_EQ(split_statements(QStringLiteral("a;b; ;;c")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A semicolon inside a single-quoted value or a double-quoted name does not end the statement.
    EXPECT_EQ(split_statements(QStringLiteral("INSERT INTO t VALUES ('x;y');DELETE FROM \"a;b\"")),
              (QStringList{QStringLiteral("INSERT INTO t VALUES ('x;y')"), QStringLiteral("DELETE FROM \"a;b\"")}));
    EXPECT_TRUE(split_statements(QStringLiteral(" ; ")).isEmpty());

    // Only the "delete * from" form changes, in any case and spacing; its table name and WHERE
    // part stay. The plain DELETE and the SELECT come back as they were.
    const std::pair<const char*, const char*> cases[] = {
        {"delete * from 过程参数", "DELETE FROM 过程参数"},
        {"DELETE  *  FROM x WHERE a = 1", "DELETE FROM x WHERE a = 1"},
        {"DELETE FROM x", "DELETE FROM x"},
        {"SELECT * from x", "SELECT * from x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(data_initialize::sqlite_text(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// Checks how the coded rows become a tree, how ticks pass between child and parent, and which rows
// are refused a place.
TEST_F(DataInitialize, TreeOfTheShippedRowsAllTickedAndBadRowsLeftOut)
{
    check_tree::Built b = data_initialize::treelistinput();
    ASSERT_EQ(b.model.count(), 18);
    EXPECT_EQ(b.model.full_path(13), QStringLiteral("报告设置\\模板设置"));
    // Node 11 is 报告设置, the parent of 模板清单 (12) and 模板设置 (13).
    EXPECT_EQ(b.model.node(11).children, (std::vector<int>{12, 13}));
    EXPECT_EQ(b.model.flags(), QString(18, QLatin1Char('1')));
    // Unticking the only ticked child unticks its parent; ticking it again ticks it.
    b.model.check(12, false);
    // Child 13 is still ticked, so the parent keeps its tick.
    EXPECT_TRUE(b.model.ticked(11));
    b.model.check(13, false);
    EXPECT_FALSE(b.model.ticked(11));
    b.model.check(13, true);
    EXPECT_TRUE(b.model.ticked(11));

    // Codes take two digits per level. 09 is already in use, 9901 has no parent 99 and 1 is too
    // short, so these three are skipped; 120101 fits under 1201 and becomes the one new node, 18 +
    // 1 = 19.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO Dict_ClearData VALUES (19, '重复', '09', '', '重复');
        INSERT INTO Dict_ClearData VALUES (20, '孤儿', '9901', '', '孤儿');
        INSERT INTO Dict_ClearData VALUES (21, '长码', '1', '', '长码');
        INSERT INTO Dict_ClearData VALUES (22, '孙', '120101', '', '报告设置\模板清单\孙');
    )"));
    b = data_initialize::treelistinput();
    ASSERT_EQ(b.model.count(), 19);
    EXPECT_EQ(b.model.full_path(18), QStringLiteral("报告设置\\模板清单\\孙"));
    EXPECT_EQ(b.skipped.size(), 3u);
}

// Each data set alone: what it empties, and every other table as it was.
TEST_F(DataInitialize, EachDataSetEmptiesWhatItNamesAndNothingElse)
{
    // Nothing is laid out, so the layouts and the base data can go.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 检验数量"));
    // Taken after the delete above, so the expected states already count 检验数量 as empty.
    const State before = state();
    // Lists just the tables a data set changes; whatever is not listed must keep its count from
    // before.
    struct Case {
        const char* path;
        std::map<QString, qint64> after;  // -1: the table is gone
    };
    // 报告设置 ticked without its children changes nothing, as the work is in the two nodes below it.
    // The catalogue drops record and series tables, while the base data drops the series tables
    // but leaves the records in the size file. The counts 3, 2 and 1 near the end of some entries
    // are rows that survive the clearing.
    const Case cases[] = {
        {"邮件超差数据", {{"size:mail_data", 1}}},
        {"邮件群发数据", {{"size:mail_data", 1}}},
        {"数据记录", {{"size:A1", 0}, {"size:D4", 0}, {"sys:过程参数", 0}}},
        {"档案目录",
         {{"size:A1", -1},
          {"size:D4", -1},
          {"sys:S1", -1},
          {"sys:S2", -1},
          {"sys:档案目录", 0},
          {"sys:sizebase_data", 0},
          {"sys:字段宽度", 1},
          {"sys:过程参数", 0}}},
        {"检验项目", {{"sys:sizebase_data", 0}}},
        {"档案表头", {}},  // every series with archive columns has drawings
        {"检验表头", {{"sys:检验表头", 0}}},
        {"检验表尾", {{"sys:检验表尾", 0}}},
        {"顾客名称", {{"sys:顾客名称", 0}}},
        {"产品要求", {{"sys:产品要求", 0}}},
        {"记录基础数据", {{"sys:记录基础资料", 2}}},
        {"报告设置", {}},
        {"报告设置\\模板清单", {{"sys:wordreport", 0}}},
        {"报告设置\\模板设置", {{"sys:reportlist", 0}}},
        {"人员管理", {{"sys:mail_man_set", 0}}},
        {"使用日志", {{"sys:使用日志", 0}}},
        {"列宽设置", {{"sys:字段宽度", 0}}},
        {"系统基础数据",
         {{"sys:S1", -1},
          {"sys:S2", -1},
          {"sys:档案目录", 0},
          {"sys:Tablewidth", 0},
          {"sys:检验表头", 0},
          {"sys:检验表尾", 0},
          {"sys:基础资料", 3},
          {"sys:MSysCaoZuo", 1}}},
    };
    // Untouched copies of both files, taken before the first case, from which each case starts
    // again.
    const QString kept = home.file(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(kept));
    for (const QString& name : {QStringLiteral("systemdata.mdb"), QStringLiteral("sizedata.mdb")})
        ASSERT_TRUE(QFile::copy(home.file(name), kept + QLatin1Char('/') + name));
    for (const Case& k : cases) {
        // The files are replaced underneath the program. An idle connection left open would still
        // refer to the removed file or keep it from being removed.
        db::Connection::close_idle();
        for (const QString& name : {QStringLiteral("systemdata.mdb"), QStringLiteral("sizedata.mdb")})
            ASSERT_TRUE(QFile::remove(home.file(name)) && QFile::copy(kept + QLatin1Char('/') + name, home.file(name)));
        rec.clear();
        const Report r = run({QString::fromUtf8(k.path)});
        EXPECT_TRUE(r.reached_end && r.problems.isEmpty()) << k.path << " " << r.problems.join('|').toStdString();
        State expected = before;
        // Turns the changes into a full expected state: {"size:mail_data", 1} lowers 2 to 1, and
        // -1 erases the key, since a table that is gone has no entry.
        for (const auto& [table, rows] : k.after) {
            if (rows < 0)
                expected.erase(table);
            else
                expected[table] = rows;
        }
        // Comparing the whole maps also catches a change to a table the case does not name.
        EXPECT_EQ(state(), expected) << k.path;
        EXPECT_TRUE(finished()) << k.path;
    }
}

// Nothing is prepared here, so 检验数量 still has rows. The run succeeds because the catalogue comes
// before the layouts and the base data and empties that table for them.
TEST_F(DataInitialize, EveryShippedRowRunsAsItsStatements)
{
    const Report r = run(all_paths());
    EXPECT_TRUE(r.reached_end);
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('|').toStdString();
    const State s = state();
    // at() throws for a missing key, so these tables must be empty and still exist.
    for (const char* t :
         {"sys:档案目录", "sys:检验数量", "sys:sizebase_data", "sys:Tablewidth", "sys:检验表头", "sys:顾客名称",
          "sys:wordreport", "sys:reportlist", "sys:使用日志", "sys:字段宽度", "sys:过程参数", "size:mail_data"})
        EXPECT_EQ(s.at(QString::fromUtf8(t)), 0) << t;
    EXPECT_EQ(s.at(QStringLiteral("sys:基础资料")), 3);
    EXPECT_EQ(s.at(QStringLiteral("sys:记录基础资料")), 2);
    // count() tells whether the key exists; a sum of 0 means both tables are gone.
    EXPECT_EQ(s.count(QStringLiteral("sys:S1")) + s.count(QStringLiteral("size:A1")), 0u);
    db::Connection c = fun_ml::connect(home.system_db());
    EXPECT_EQ(c.query(QStringLiteral("SELECT UserName FROM MSysCaoZuo")).text(0, 0), QStringLiteral("Admin"));
    // The shell runs as operator 1, whose account survives, so the rights stay.
    EXPECT_EQ(shell.authority, QStringLiteral("1111"));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(finished());
}

// 检验数量 is full at the start. The catalogue step empties it, and the layout step then finds nothing
// laid out that would refuse it.
TEST_F(DataInitialize, CatalogueBeforeALayoutLetsItRun)
{
    const Report r = run({QStringLiteral("档案目录"), QStringLiteral("检验项目")});
    EXPECT_TRUE(r.problems.isEmpty());
    EXPECT_EQ(state().at(QStringLiteral("sys:sizebase_data")), 0);
}

TEST_F(DataInitialize, LayoutBeforeTheCatalogueIsRefused)
{
    // Number 0 puts the layout ahead of the catalogue, the reverse of the usual order.
    exec_sql(home.system_db(), QStringLiteral("UPDATE Dict_ClearData SET 序号 = 0 WHERE FunctionName = '检验表头'"));
    // The anchors keep to these two whole names, and filter() keeps the order of the tree, which
    // the next check confirms.
    const QStringList paths = all_paths().filter(QRegularExpression(QStringLiteral("^(档案目录|检验表头)$")));
    ASSERT_EQ(paths, (QStringList{QStringLiteral("检验表头"), QStringLiteral("档案目录")}));
    const Report r = run(paths);
    EXPECT_EQ(r.problems.size(), 1);
    ASSERT_GE(rec.calls.size(), 2u);
    const QString refusal = QStringLiteral("已设置2个记录，需清空【档案目录】才能初始化【检验表头】");
    // Call 0 is the confirmation question, so call 1 is the first message of the run itself.
    EXPECT_EQ(rec.calls.at(1).text, refusal);
    EXPECT_EQ(rec.calls.at(1).timeout_ms, 2000);
    // The check is made when the data set has its turn. Emptying the catalogue later in the same
    // run does not bring the refused layout back, so its 4 rows stay.
    EXPECT_EQ(state().at(QStringLiteral("sys:检验表头")), 4);
    EXPECT_EQ(state().at(QStringLiteral("sys:档案目录")), 0);
    // The catalogue was cleared: the windows closed after the refusal was
    // shown, the one left over is named, and the run tells it has ended.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(told_before_close.contains(refusal)) << told_before_close.join('|').toStdString();
    // The refused data set must not be listed as cleared.
    EXPECT_EQ(r.cleared, QStringList{QStringLiteral("档案目录")});
    EXPECT_TRUE(rec.texts()
                    .filter(QStringLiteral("以下数据没有全部清除："))
                    .join(QString())
                    .contains(QStringLiteral("检验表头")));
    // One data set was cleared, so a backup had to be written.
    EXPECT_TRUE(QDir(maintenance::backup_folder()).exists());
    EXPECT_TRUE(finished());
}

// A run that clears nothing changes nothing: no window closes, no backup is
// written, and it ends with its refusal or its failure, never with the notice
// that the initialisation ran.
TEST_F(DataInitialize, RunThatClearsNothingClosesNothingWritesNoBackupAndSaysNotThatItRan)
{
    const State before = state();
    const QString question = QStringLiteral("执行本操作将清除所选数据，确认进行数据初始化吗?");
    const QString layout_refusal = QStringLiteral("已设置2个记录，需清空【档案目录】才能初始化【检验表头】");
    const QString base_refusal = QStringLiteral("已设置2个记录，需清空【档案目录】才能初始化【系统基础数据】");

    // Refused alone: the question, then the refusal as its notice at once.
    Report r = run({QStringLiteral("检验表头")});
    // The exact list also proves that no closing notice follows the refusal.
    EXPECT_EQ(rec.texts(), (QStringList{question, layout_refusal}));
    EXPECT_EQ(rec.calls.at(1).kind, QStringLiteral("notice"));
    EXPECT_EQ(rec.calls.at(1).timeout_ms, 2000);
    EXPECT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.cleared.isEmpty());

    // Every ticked node refused.
    rec.clear();
    // Three refusals in tree order, each naming its own data set, with nothing after them.
    r = run({QStringLiteral("检验表头"), QStringLiteral("检验表尾"), QStringLiteral("系统基础数据")});
    EXPECT_EQ(rec.texts(),
              (QStringList{question, layout_refusal,
                           QStringLiteral("已设置2个记录，需清空【档案目录】才能初始化【检验表尾】"), base_refusal}));

    // A node whose statement fails, and one whose statement may not run: the
    // failure is what the run ends with.
    exec_sql(
        home.system_db(),
        QStringLiteral("CREATE TRIGGER forced BEFORE DELETE ON 顾客名称 BEGIN SELECT RAISE(ABORT, 'forced'); END"));
    // 产品要求 now asks for a delete on a table that is not its own, so it is refused for that reason
    // and not because of the trigger.
    set_list(QStringLiteral("产品要求"), QStringLiteral("DELETE FROM 顾客名称"));
    rec.clear();
    r = run({QStringLiteral("顾客名称"), QStringLiteral("产品要求")});
    EXPECT_EQ(r.problems.size(), 2);
    // Both problems come in a single message after the question.
    ASSERT_EQ(rec.calls.size(), 2u) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.calls[1].text.startsWith(QStringLiteral("没有清除任何数据："))) << rec.calls[1].text.toStdString();
    EXPECT_TRUE(rec.calls[1].text.contains(QStringLiteral("forced")));
    EXPECT_TRUE(rec.calls[1].text.contains(QStringLiteral("【产品要求】")));

    // The first snapshot still fits: a trigger is not a table, and set_list changed a cell without
    // adding a row.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(QDir(maintenance::backup_folder()).exists());
    EXPECT_EQ(shell.authority, QStringLiteral("1111"));
}

// Shows that a near match to a marker is passed over silently in the records data set but reported
// as a problem in the catalogue.
TEST_F(DataInitialize, MarkersMatchOnlyAsWholeExactTexts)
{
    // The records data set runs its marker and the process steps only; a
    // marker with a trailing blank is no marker.
    set_list(QStringLiteral("数据记录"),
             QStringLiteral("delete * from 数据记录 ;DELETE FROM 顾客名称;delete * from 过程参数"));
    State before = state();
    Report r = run({QStringLiteral("数据记录")});
    EXPECT_TRUE(r.problems.isEmpty());
    // Of the three stored pieces only the last takes effect: the record tables and 顾客名称 keep their
    // rows.
    before[QStringLiteral("sys:过程参数")] = 0;
    EXPECT_EQ(state(), before);

    // The capital letters make this no marker either. 过程参数 is already empty from the run before,
    // so the state has to stay the same.
    set_list(QStringLiteral("数据记录"), QStringLiteral("DELETE * FROM 数据记录;delete * from 过程参数"));
    r = run({QStringLiteral("数据记录")});
    EXPECT_EQ(state(), before);

    // In the catalogue a marker with a blank is an ordinary statement, here one it may not run.
    set_list(QStringLiteral("档案目录"), QStringLiteral("delete * from 档案目录 "));
    r = run({QStringLiteral("档案目录")});
    // Unlike the records data set, the catalogue reports a piece it does not run.
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].contains(QStringLiteral("不在允许范围内"))) << r.problems[0].toStdString();
    EXPECT_EQ(state(), before);
}

TEST_F(DataInitialize, BaseDataRefusedWhileDrawingsAreLaidOutThenClearedAfterTheCatalogue)
{
    // This operator's account goes with the base data, so the rights have to fall too once the
    // clearing succeeds.
    shell.operator_id = 2;  // 王五
    const State before = state();
    Report r = run({QStringLiteral("系统基础数据")});
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("已设置2个记录，需清空【档案目录】才能初始化【系统基础数据】")));
    // A refusal must not touch the rights of the running operator.
    EXPECT_EQ(shell.authority, QStringLiteral("1111"));
    EXPECT_FALSE(finished());

    // The base data is handed over first and is still not refused, so the run follows the order of
    // the stored rows and not that of the list.
    r = run({QStringLiteral("系统基础数据"), QStringLiteral("档案目录")});
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('|').toStdString();
    db::Connection c = fun_ml::connect(home.system_db());
    // Checked together with the name, this shows that Admin is the one account left.
    EXPECT_EQ(c.query(QStringLiteral("SELECT UserName FROM MSysCaoZuo")).recordCount(), 1);
    EXPECT_EQ(c.query(QStringLiteral("SELECT UserName FROM MSysCaoZuo")).text(0, 0), QStringLiteral("Admin"));
    EXPECT_EQ(c.query(QStringLiteral("SELECT 名称 FROM 基础资料 ORDER BY 系列, 序号")).recordCount(), 3);
    // Operator 2 no longer exists, so the rights drop from "1111" to "0000".
    EXPECT_EQ(shell.authority, QStringLiteral("0000"));
}

TEST_F(DataInitialize, BaseDataRefusedWithoutTheBuiltInAdministrator)
{
    // Emptying 检验数量 takes away the other ground for refusal. Row 1 stays but is no longer called
    // Admin, and the search goes by that name.
    exec_sql(home.system_db(),
             QStringLiteral("DELETE FROM 检验数量; UPDATE MSysCaoZuo SET UserName = 'Boss' WHERE ID_one = 1"));
    const State before = state();
    const Report r = run({QStringLiteral("系统基础数据")});
    EXPECT_EQ(state(), before);
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].contains(QStringLiteral("找不到系统管理员Admin")));
}

TEST_F(DataInitialize, DrawingNamedLikeAFixedTableIsNeverTouched)
{
    // SQLite ignores the case of ASCII letters in table names, so a delete or drop for drawing
    // MAIL_DATA would hit the fixed table mail_data.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 档案目录 (序号, 系列, 图号) VALUES (9, 'S1', 'MAIL_DATA')"));
    // Both data sets work through the record tables of the drawings, one emptying and the other
    // dropping them. The clash is passed over without a problem.
    const Report r = run({QStringLiteral("数据记录"), QStringLiteral("档案目录")});
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('|').toStdString();
    EXPECT_EQ(state().at(QStringLiteral("size:mail_data")), 2);
}

// A stored statement outside what its data set may do is not run and is named.
TEST_F(DataInitialize, StatementsOutsideTheAllowListAreNotRun)
{
    // The cases cover another table, another kind of statement on the data set's own table, a
    // table addressed through the wrong schema, and a function call inside an otherwise permitted
    // delete. Reading its own table in a subquery does not let a data set delete from another.
    const std::pair<const char*, const char*> cases[] = {
        {"顾客名称", "DROP TABLE 产品要求"},
        {"顾客名称", "DELETE FROM 产品要求"},
        {"顾客名称", "DELETE FROM size.mail_data"},
        {"顾客名称", "UPDATE 产品要求 SET 名称 = 'x'"},
        {"顾客名称", "INSERT INTO 顾客名称 (序号) VALUES (2)"},
        {"顾客名称", "PRAGMA writable_schema = 1"},
        {"顾客名称", "CREATE TABLE x (a)"},
        {"顾客名称", "SELECT sqlcipher_export('size')"},
        {"顾客名称", "DELETE FROM 顾客名称 WHERE 序号 = sqlcipher_export('size')"},
        {"顾客名称", "DELETE FROM 产品要求 WHERE 序号 IN (SELECT 序号 FROM 顾客名称)"},
        // A second statement hidden in one piece behind a comment.
        {"顾客名称", "DELETE FROM 顾客名称 WHERE 序号 = 9 -- '\n; DROP TABLE 产品要求"},
        {"邮件超差数据", "DELETE FROM 顾客名称"},
        {"邮件超差数据", "DELETE FROM main.mail_data"},
    };
    // One snapshot serves the whole loop, because set_list rewrites a cell and leaves the row
    // counts alone.
    const State before = state();
    for (const auto& [path, statement] : cases) {
        set_list(QString::fromUtf8(path), QString::fromUtf8(statement));
        const Report r = run({QString::fromUtf8(path)});
        EXPECT_EQ(r.problems.size(), 1) << statement;
        EXPECT_EQ(state(), before) << statement;
        // A refused statement is a problem to report, not a reason to break off the run.
        EXPECT_TRUE(r.reached_end);
    }
    // A data set the program does not know runs nothing.
    exec_sql(
        home.system_db(),
        QStringLiteral("INSERT INTO Dict_ClearData VALUES (19, '新数据', '17', 'DELETE FROM 产品要求', '新数据')"));
    const Report r = run({QStringLiteral("新数据")});
    EXPECT_EQ(r.problems.size(), 1);
    State with_row = before;
    // The row just inserted raises the count of Dict_ClearData itself by one; nothing else may
    // differ.
    ++with_row[QStringLiteral("sys:Dict_ClearData")];
    EXPECT_EQ(state(), with_row);
}

// The trigger stops the catalogue at one of its tables. What that data set did in either file must
// be undone, while the next data set still runs.
TEST_F(DataInitialize, FailureInsideADataSetLeavesItWholeAndTheRunGoesOn)
{
    exec_sql(
        home.system_db(),
        QStringLiteral("CREATE TRIGGER forced BEFORE DELETE ON 检验数量 BEGIN SELECT RAISE(ABORT, 'forced'); END"));
    State before = state();
    const Report r = run({QStringLiteral("档案目录"), QStringLiteral("顾客名称")});
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].contains(QStringLiteral("档案目录")));
    // 顾客名称 comes after the failed catalogue and is cleared all the same.
    before[QStringLiteral("sys:顾客名称")] = 0;
    EXPECT_EQ(state(), before);  // the record tables and series tables whole as well
    // One data set was cleared, so the run ends with the usual notice in spite of the problem.
    EXPECT_TRUE(finished());
}

TEST_F(DataInitialize, BackupMadeBeforeTheDeletesOutlivesLaterBackupsAndRestoresTheData)
{
    // Counts the records of drawing A1 in any size file, live or copied.
    const auto records = [](const QString& size_file) {
        db::Connection c = fun_ml::connect(size_file);
        return c.query(QStringLiteral("SELECT count(*) FROM A1")).at(0, 0).toInt();
    };
    const Report r = run({QStringLiteral("数据记录")});
    ASSERT_TRUE(r.problems.isEmpty());
    EXPECT_EQ(state().at(QStringLiteral("size:A1")), 0);

    // 数据备份 of both files by hand on the same day, and a second run in the same second.
    ASSERT_EQ(maintenance::data_backup(home.path() + QChar(0) + QStringLiteral("systemdata.mdb") + QChar(0) +
                                       QStringLiteral("sizedata.mdb")),
              maintenance::Result::Done);
    // The copy made by hand lies directly in the backup folder and was taken after the clearing,
    // so it has no records. The set folder of the run must not be overwritten by it.
    EXPECT_EQ(records(maintenance::backup_folder() + QStringLiteral("/sizedata") + kBackup2026), 0);
    ASSERT_TRUE(run({QStringLiteral("数据记录")}).problems.isEmpty());

    // The folder name carries date and time to the second. The second run falls in the same second
    // and gets the ending -2 instead of writing into the first folder.
    const QString first = maintenance::backup_folder() + QStringLiteral("/数据初始化2026-12-15-093000/");
    const QString second = maintenance::backup_folder() + QStringLiteral("/数据初始化2026-12-15-093000-2/");
    const QString size_copy = first + QStringLiteral("sizedata") + kBackup2026;
    ASSERT_TRUE(maintenance::is_valid_database(first + QStringLiteral("systemdata") + kBackup2026,
                                               QStringLiteral("systemdata")));
    ASSERT_TRUE(maintenance::is_valid_database(size_copy, QStringLiteral("sizedata")));
    // Four records show that this copy was taken before the deletes; the second run's copy has 0,
    // as A1 was empty by then.
    EXPECT_EQ(records(size_copy), 4);
    EXPECT_EQ(records(second + QStringLiteral("sizedata") + kBackup2026), 0);

    // The restore asks for confirmation as well, so an answer has to be ready.
    rec.yes_no = {true};
    EXPECT_EQ(maintenance::data_restore(size_copy), maintenance::Result::Done);
    EXPECT_EQ(state().at(QStringLiteral("size:A1")), 4);
}

TEST_F(DataInitialize, NoBackupNoDelete)
{
    ASSERT_TRUE(QDir().mkpath(home.path()));
    // A plain file takes the path of the backup folder, so the folder cannot be made and the
    // backup must fail.
    QFile blocker(maintenance::backup_folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const State before = state();
    const Report r = run({QStringLiteral("数据记录")});
    // A failed backup ends the run before any data set has its turn.
    EXPECT_FALSE(r.reached_end);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(rec.last());
    EXPECT_TRUE(rec.last()->text.startsWith(QStringLiteral("数据备份失败，没有清除任何数据")));
}

// A run killed while it writes its backup has cleared nothing and leaves the
// half-written copy, with its journal, in its set folder. The next start
// removes that copy, and the set folder once nothing of it is left; a copy
// finished before the kill stays, and so does every other file and folder of
// the backup folder.
TEST_F(DataInitialize, TheNextStartRemovesTheHalfWrittenBackupOfAKilledRun)
{
    const QString backups = maintenance::backup_folder();
    const QString set = backups + QStringLiteral("/数据初始化2026-12-15-093000");
    // Folders the cleanup has to leave. The last has the form of a set folder's name but contains
    // a user's file.
    const QStringList planted_folders = {QStringLiteral("我的备份"), QStringLiteral("数据初始化-旧"),
                                         QStringLiteral("数据初始化2026-12-15-070000")};
    const QString user_file = backups + QStringLiteral("/数据初始化2026-12-15-070000/.notes");
    // Shaped like a half-written copy, but of a file the program does not back up, so it has to
    // stay.
    const QString user_copy = set + QStringLiteral("/.other.mdb.0123456789abcdef.part");
    // A run killed after it made its set folder and before its first copy.
    const QString killed_early = backups + QStringLiteral("/数据初始化2026-12-15-080000");
    // systemdata is copied before sizedata: a kill at the first leaves no finished copy, a kill at
    // the second leaves the finished systemdata copy.
    const struct {
        const char* killed_at;
        QStringList kept;  // what is left in the set folder; none: the folder goes
    } cases[] = {
        {"systemdata", {}},
        {"sizedata", {QStringLiteral("systemdata") + kBackup2026}},
    };
    const State before = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.killed_at);
        const QString killed_at = QString::fromLatin1(c.killed_at);
        ASSERT_TRUE(killed_child::kill_when_ready([&](const std::function<void()>& ready) {
            // The hook gets the path of the copy about to be verified. That copy still has its
            // hidden name with a leading dot, so a kill here leaves it unfinished.
            db_maintenance::set_before_verify_hook([&](const QString& path) {
                if (path.startsWith(set + QStringLiteral("/.") + killed_at)) ready();
            });
            run({QStringLiteral("数据记录")});
        }));
        EXPECT_EQ(state(), before) << "nothing is cleared without its backup";
        const QStringList part = QDir(set).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
        // Exactly one copy was in progress at the kill; its name is needed for the journal below.
        ASSERT_EQ(part.size(), 1);
        QFile journal(set + QLatin1Char('/') + part[0] + QStringLiteral("-journal"));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));  // as if it was killed in the middle of the export
        journal.close();
        // Made anew in each round, because the cleanup removes the folder of the run killed early.
        for (const QString& f : planted_folders + QStringList{killed_early}) QDir(backups).mkpath(f);
        QStringList user_files{user_file};
        if (!c.kept.isEmpty()) user_files << user_copy;  // a set folder that keeps a copy keeps this too
        for (const QString& f : user_files) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.toStdString();
        }

        fun_ml::remove_half_written_copies();
        QStringList kept = c.kept;
        // entryList sorts by name and the dot comes before the letters, so the user's file stands
        // first and the finished copy last.
        if (!kept.isEmpty()) kept.prepend(QFileInfo(user_copy).fileName());
        EXPECT_EQ(QDir(set).exists(), !kept.isEmpty());
        EXPECT_EQ(QDir(set).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), kept);
        EXPECT_FALSE(QDir(killed_early).exists());
        for (const QString& f : planted_folders) {
            EXPECT_TRUE(QDir(backups + QLatin1Char('/') + f).exists()) << f.toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(user_file));
        if (!kept.isEmpty()) {
            EXPECT_TRUE(
                maintenance::is_valid_database(set + QLatin1Char('/') + kept.last(), QStringLiteral("systemdata")));
        }
        // With the folder gone, the next round gets the same set folder name again without the
        // ending -2.
        QDir(set).removeRecursively();
    }
}

// A backup that fails on a full disk leaves no empty set folder either.
TEST_F(DataInitialize, ABackupThatFailsOnAFullDiskLeavesNoSetFolder)
{
    // Puts a small file system of its own at the backup folder, so that filling it does not touch
    // the program's files.
    SmallDisk disk(maintenance::backup_folder());
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    disk.fill();
    const State before = state();
    const Report r = run({QStringLiteral("数据记录")});
    EXPECT_FALSE(r.reached_end);
    EXPECT_EQ(state(), before);
    ASSERT_TRUE(rec.last());
    EXPECT_TRUE(rec.last()->text.startsWith(QStringLiteral("数据备份失败，没有清除任何数据")))
        << rec.last()->text.toStdString();
    EXPECT_TRUE(rec.last()->text.contains(QStringLiteral("磁盘空间已满"))) << rec.last()->text.toStdString();
    EXPECT_FALSE(rec.last()->text.contains(QStringLiteral("full"), Qt::CaseInsensitive)) << "told in Chinese alone";
    // The file that fills the disk is the one entry allowed to remain.
    EXPECT_EQ(QDir(maintenance::backup_folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("filler")});
}

// Goes through what stops a run early: a file in use, the answer no and the wrong role. The last
// part runs with nothing ticked.
TEST_F(DataInitialize, GuardsBeforeAnythingChanges)
{
    const State before = state();
    {
        // Keeps the size file in use for this block alone; leaving the block releases it before
        // the states are compared.
        Holder holder(home.size_db());
        const Report r = run({QStringLiteral("数据记录")});
        EXPECT_FALSE(r.reached_end);
    }
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("执行本操作将清除所选数据，确认进行数据初始化吗?"),
                                        QStringLiteral("文件已打开不能操作")}));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("系统提醒"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Information);

    rec.clear();
    // The answer no ends the run after the question, without a further message.
    rec.yes_no = {false};
    Command2_Click(shell, {QStringLiteral("数据记录")}, [this] { ++closed; });
    shell.role = QStringLiteral("普通用户");
    run({QStringLiteral("数据记录")});
    // The question appears once, from the declined run. The run with the wrong role is refused
    // before it is asked.
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("执行本操作将清除所选数据，确认进行数据初始化吗?"),
                                        QStringLiteral("本命令需系统管理员才可操作")}));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(QDir(maintenance::backup_folder()).exists());

    // Nothing ticked: the question and the closing notice, no backup.
    shell.role = QStringLiteral("系统管理员");
    rec.clear();
    // An empty choice counts as a completed run, unlike one in which every ticked data set was
    // refused.
    const Report r = run({});
    EXPECT_TRUE(r.reached_end);
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("执行本操作将清除所选数据，确认进行数据初始化吗?"),
                                        QStringLiteral("数据初始化已执行完成")}));
    EXPECT_FALSE(QDir(maintenance::backup_folder()).exists());
}

}  // namespace
