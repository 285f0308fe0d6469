/*
 * Runs the deletion of drawings and of inspection items against two real database files, one for
 * the system tables and one for the record tables, and checks what is left in both. A test queues
 * its yes/no answers in the recorder, describes the page and the listed lines, and passes them
 * through run, which joins the steps under test to the general list deletion. The outcome is then
 * judged by counting rows and tables and by reading the messages recorded. The answers must be
 * queued before the run, and ticks are given as positions in the list of drawings.
 */
#include "archive/check_set_steps.h"

#include "archive/record_setup.h"
#include "data/db_files.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using list_frame::DeleteOutcome;
using list_frame::ListState;

// Series S1 with four drawings: A1 and A2 laid out with record tables (A1
// holding a record), A3 in its archive table but not catalogued (a table A3
// exists all the same), and MAIL_DATA, catalogued under the name of a fixed
// table. A1 has two items, a stored column layout and a process step.
class CheckSetSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 序号 of the S1 rows run from 1 to 4 in the same order as the drawings member, which
        // lets a list line stand for its stored row. A3 has no 档案目录 row on purpose.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            CREATE TABLE "S1" (序号 INTEGER, 系列 TEXT(50) COLLATE JET, 名称 TEXT(50) COLLATE JET,
                               图号 TEXT(50) COLLATE JET, 审核 TEXT(50) COLLATE JET);
            INSERT INTO "S1" VALUES (1, 'S1', '轴', 'A1', '');
            INSERT INTO "S1" VALUES (2, 'S1', '套', 'A2', '');
            INSERT INTO "S1" VALUES (3, 'S1', '盘', 'A3', '');
            INSERT INTO "S1" VALUES (4, 'S1', '盖', 'MAIL_DATA', '');
            INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '轴', 'A1'), ('S1', '套', 'A2'),
                                                       ('S1', '盖', 'MAIL_DATA');
            INSERT INTO 检验数量 (系列, 图号, 检验数量) VALUES ('S1', 'A1', 2), ('S1', 'A2', 1);
            INSERT INTO sizebase_data (序号, 项目名称, 图号, 系列) VALUES (1, '外径', 'A1', 'S1'), (2, '长度', 'A1', 'S1'),
                                                                     (1, '外径', 'A2', 'S1');
            INSERT INTO 字段宽度 VALUES (1, '数据记录', 'A1', '序号', 600), (1, '数据记录', 'A2', '序号', 600);
            INSERT INTO 过程参数 (序号, 操作, 图号, 工序编号, 检验序号) VALUES (1, '数据记录', 'A1', 1, 1);
        )"));
        // A record table has 序号, 日期 and one tab column for each item: A1 has a 检验数量 of 2 and so
        // tab1 and tab2, A2 has 1 and so tab1. Deletion compares these columns with the layout, so
        // a change to the counts above needs a change here too.
        exec_sql(home.size_db(), QStringLiteral(R"(
            CREATE TABLE "A1" (序号 INTEGER, 日期 DATETIME, tab1 TEXT(50), tab2 TEXT(50));
            INSERT INTO "A1" VALUES (1, '2026-12-15', '1', '2');
            CREATE TABLE "A2" (序号 INTEGER, 日期 DATETIME, tab1 TEXT(50));
            CREATE TABLE "A3" (序号 INTEGER, 日期 DATETIME);
        )"));
    }

    // The archive page covers a whole series, so the place of the drawing stays empty; the item
    // pages below put A1 there. With audit set, a drawing with an entry in 审核 may not be deleted.
    check_set_steps::Page archive(bool audit = false) const
    {
        return {QStringLiteral("档案目录"),
                QStringLiteral("S1"),
                QString(),
                QStringLiteral("图号"),
                {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"), QStringLiteral("图号"),
                 QStringLiteral("审核")},
                audit};
    }
    // The archive page as listed, the drawings at `ticked` ticked.
    ListState archive_list(std::initializer_list<int> ticked) const
    {
        // Lines and ticks are parallel lists and must keep the same length. The name and 审核 cells
        // are left blank, so a guard that speaks of an audited drawing must have read the stored
        // row.
        ListState list;
        list.combo_text = QStringLiteral("S1");
        list.delete_mode = true;
        list.headers = archive().headers;
        for (int r = 0; r < drawings.size(); ++r) {
            list.lines.push_back({QString::number(r + 1), "S1", "", drawings[r], ""});
            list.ticked.push_back(std::find(ticked.begin(), ticked.end(), r) != ticked.end());
        }
        return list;
    }
    DeleteOutcome run(const check_set_steps::Page& page, const ListState& list)
    {
        return list_frame::run_delete(shell, list, check_set_steps::delete_steps(page));
    }
    // Reads the first cell of the first row as a number, so the query has to return a row: a count
    // does so by itself, a query for a 序号 needs its drawing to be still there.
    int count(const QString& path, const QString& sql) const
    {
        db::Connection c = fun_ml::connect(path);
        return int(c.query(sql).at(0, 0).toInt());
    }
    int system(const QString& sql) const { return count(home.system_db(), sql); }
    bool has_table(const QString& name) const
    {
        // SQLite compares this name with regard to case, although it finds a table under any case.
        // The name must therefore be written as the table was created: mail_data, not MAIL_DATA.
        return count(home.size_db(),
                     QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                         .arg(name)) == 1;
    }
    // Every trace of a drawing in both files.
    int traces(const QString& d) const
    {
        // With the rows of SetUp, A1 gives 1 + 1 + 1 + 2 + 1 and 1 for its table, 7 in all; A2 has
        // one item fewer and gives 6. Process steps are not counted, since they outlive their
        // drawing.
        return system(QStringLiteral("SELECT count(*) FROM S1 WHERE 图号 = '%1'").arg(d)) +
               system(QStringLiteral("SELECT count(*) FROM 档案目录 WHERE 图号 = '%1'").arg(d)) +
               system(QStringLiteral("SELECT count(*) FROM 检验数量 WHERE 图号 = '%1'").arg(d)) +
               system(QStringLiteral("SELECT count(*) FROM sizebase_data WHERE 图号 = '%1'").arg(d)) +
               system(QStringLiteral("SELECT count(*) FROM 字段宽度 WHERE 表名 = '%1'").arg(d)) +
               (has_table(d) ? 1 : 0);
    }
    // The total of the log, so tests take it before the run and compare the difference.
    int logged() const { return system(QStringLiteral("SELECT count(*) FROM 使用日志")); }

    // The position here is the line number that archive_list ticks. A test that adds a drawing
    // also stores its row in S1, because the deletion refuses a list that shows fewer lines than
    // the series has.
    QStringList drawings = {"A1", "A2", "A3", "MAIL_DATA"};
    ProgramFolder home;
    dialogs::Recorder rec;
    // The item test changes the sub page before it runs; the archive tests use this state as it
    // is.
    ShellState shell =
        test_shell::admin(QStringLiteral("项目设置"), QStringLiteral("档案目录"), QStringLiteral("删除"));
};

TEST_F(CheckSetSteps, ADrawingGoesEverywhereAndItsProcessStepsStay)
{
    // The first yes is for the run as a whole, the second for drawing A1 by name; the two recorded
    // calls are checked at the end in that order.
    rec.yes_no = {true, true};
    const int log = logged();
    const DeleteOutcome out = run(archive(), archive_list({0}));
    ASSERT_EQ(out.kind, DeleteOutcome::Deleted) << rec.texts().join('|').toStdString();
    EXPECT_EQ(traces(QStringLiteral("A1")), 0);
    EXPECT_EQ(traces(QStringLiteral("A2")), 6) << "the other drawing is untouched";
    EXPECT_EQ(system(QStringLiteral("SELECT count(*) FROM 过程参数 WHERE 图号 = 'A1'")), 1);
    EXPECT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[0].value(0), QStringLiteral("1")) << "renumbered";
    // A2 was stored as 2 and moves up to 1 once A1 is gone, in the table and not just in the
    // returned lines.
    EXPECT_EQ(system(QStringLiteral("SELECT 序号 FROM S1 WHERE 图号 = 'A2'")), 1) << "the order is stored";
    EXPECT_EQ(logged(), log + 1);
    ASSERT_GE(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("删除不可撤销，确定删除吗？（将删除1条记录）"));
    EXPECT_EQ(rec.calls[1].caption, QStringLiteral("删除【A1】图号对应全部数据"));
}

TEST_F(CheckSetSteps, AFailureHalfwayLeavesTheDrawingWhole)
{
    // The trigger makes the deletion fail at A1's column layout row, in the midst of the tables to
    // be cleared. It fires for a row being deleted, so it depends on SetUp having stored that
    // layout.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER stop BEFORE DELETE ON 字段宽度 BEGIN "
                                              "SELECT RAISE(ABORT, 'locked'); END;"));
    rec.yes_no = {true, true};
    const int log = logged();
    const DeleteOutcome out = run(archive(), archive_list({0}));
    EXPECT_NE(out.kind, DeleteOutcome::Deleted);
    // All 7 traces are back or were never touched, the record table in the other file among them:
    // a failure in one file must not leave the drawing half deleted in either.
    EXPECT_EQ(traces(QStringLiteral("A1")), 7);
    EXPECT_EQ(count(home.size_db(), QStringLiteral("SELECT count(*) FROM A1")), 1) << "its records stay";
    EXPECT_EQ(logged(), log);
    EXPECT_TRUE(rec.texts().join('|').contains(QStringLiteral("删除失败，数据未改变：")));
}

TEST_F(CheckSetSteps, OnlyACataloguedDrawingsOwnTableIsDropped)
{
    // One answer for the run and one for each of the two drawings, A3 and MAIL_DATA.
    rec.yes_no = {true, true, true};
    const DeleteOutcome out = run(archive(), archive_list({2, 3}));
    ASSERT_EQ(out.kind, DeleteOutcome::Deleted) << rec.texts().join('|').toStdString();
    EXPECT_EQ(system(QStringLiteral("SELECT count(*) FROM S1")), 2);
    EXPECT_TRUE(has_table(QStringLiteral("A3"))) << "not catalogued for the series";
    // SQLite takes MAIL_DATA and mail_data for the same table, so dropping by the drawing's number
    // would have removed the fixed one.
    EXPECT_TRUE(has_table(QStringLiteral("mail_data"))) << "a fixed table";
    EXPECT_EQ(system(QStringLiteral("SELECT count(*) FROM 档案目录 WHERE 图号 = 'MAIL_DATA'")), 0);
}

TEST_F(CheckSetSteps, NoForALaterDrawingKeepsItAndTheRunStillLogsWhatWent)
{
    // The ticked lines are worked from the bottom up, so A2 at position 1 is asked about before A1
    // at position 0.
    rec.yes_no = {true, true, false};  // the run, A2, then A1
    const int log = logged();
    const DeleteOutcome out = run(archive(), archive_list({0, 1}));
    ASSERT_EQ(out.kind, DeleteOutcome::Deleted);
    // The position is that of the list as it was passed in, before any line went.
    EXPECT_EQ(out.removed, std::vector<int>{1});
    EXPECT_EQ(traces(QStringLiteral("A2")), 0);
    EXPECT_EQ(traces(QStringLiteral("A1")), 7);
    EXPECT_EQ(logged(), log + 1);
    // A1 stays as 1 and A2 is gone, so A3 moves from 3 to 2.
    EXPECT_EQ(system(QStringLiteral("SELECT 序号 FROM S1 WHERE 图号 = 'A3'")), 2);
}

// A table that answers to a drawing's number is the drawing's only when its
// columns are those of the drawing's layout: otherwise setting the drawing up
// refuses it and deleting the drawing keeps it, both naming it.
TEST_F(CheckSetSteps, ATableOfTheDrawingsNameIsItsOwnOnlyWithTheLayoutsColumns)
{
    const QString not_its_own = QStringLiteral("记录表数据库中的表【KEEP_ME】不是【keep_me】的记录表，没有删除：");
    // The %1 takes the reason of the case, which the deletion message also ends with; both sides
    // must explain the refusal in the same words.
    const QString refused =
        QStringLiteral("记录表数据库中已有表【KEEP_ME】，%1，不能作为【keep_me】的记录表，请核对后再次设置");
    const QString count_fault = QStringLiteral("【检验数量：keep_me】的检验数量为70000，须为0至253的整数");
    const QString columns_fault = QStringLiteral("其列与检验表头、检验表尾和检验项目不符");
    // The columns of a record table of the series (no fields) with one item.
    const char* record_table =
        "CREATE TABLE KEEP_ME (序号 INTEGER, 日期 DATETIME, tab1 TEXT(50)); "
        "INSERT INTO KEEP_ME VALUES (1, '', ''), (2, '', '');";
    // Without a stored count, a table with one tab column passes as the drawing's own; with a
    // count of 0 the same table has a column too many. A count of 70000 is refused for itself,
    // with its own reason instead of the one about columns. Each table holds two rows, which the
    // check for kept rows relies on.
    const struct {
        const char* name;
        const char* table;  // KEEP_ME and its two rows
        const char* count;  // the drawing's 检验数量 row, if any
        bool own;
        QString why;
    } cases[] = {
        {"another table",
         "CREATE TABLE KEEP_ME (名称 TEXT(50), 数量 INTEGER); INSERT INTO KEEP_ME VALUES ('a', 1), ('b', 2);", nullptr,
         false, columns_fault},
        {"one column short", "CREATE TABLE KEEP_ME (序号 INTEGER); INSERT INTO KEEP_ME VALUES (1), (2);", nullptr,
         false, columns_fault},
        {"more items than the drawing's count", record_table, "0", false,
         QStringLiteral("其列与检验表头、检验表尾和0项检验项目不符")},
        {"a stored count past the limit", record_table, "70000", false, count_fault},
        {"the layout's columns", record_table, nullptr, true, QString()},
        {"the layout's columns and count", record_table, "1", true, QString()},
    };
    drawings << QStringLiteral("keep_me");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same rows, whatever the one before left behind. 序号 5 matches
        // the fifth line of the list.
        exec_sql(home.system_db(),
                 QStringLiteral("DELETE FROM S1 WHERE 图号 = 'keep_me'; "
                                "DELETE FROM 档案目录 WHERE 图号 = 'keep_me'; "
                                "DELETE FROM 检验数量 WHERE 图号 = 'keep_me'; "
                                "INSERT INTO S1 VALUES (5, 'S1', '垫', 'keep_me', ''); "
                                "INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '垫', 'keep_me');"));
        if (c.count)
            exec_sql(home.system_db(),
                     QStringLiteral("INSERT INTO 检验数量 (系列, 图号, 检验数量) VALUES ('S1', 'keep_me', %1);")
                         .arg(c.count));
        // A table that was not the drawing's own is still there from the case before and has to go
        // before the next one can be created.
        exec_sql(home.size_db(), QStringLiteral("DROP TABLE IF EXISTS KEEP_ME; ") + QString::fromUtf8(c.table));

        rec.calls.clear();
        // The setup works on a copy, so the series set here does not carry over into the deletion
        // below.
        ShellState setup = shell;
        setup.current_series = QStringLiteral("S1");
        int dialog_calls = 0;
        // The callback stands for the setup dialog and counts its calls. With a table already
        // present, the decision has to fall without it, whether the answer is Ready or Refused.
        const record_setup::Setup got = record_setup::ensure_record_table(setup, QStringLiteral("keep_me"), [&] {
            ++dialog_calls;
            return false;
        });
        EXPECT_EQ(dialog_calls, 0);
        if (c.own) {
            EXPECT_EQ(got, record_setup::Setup::Ready);
            EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
        } else {
            EXPECT_EQ(got, record_setup::Setup::Refused);
            EXPECT_EQ(rec.texts(), QStringList{refused.arg(c.why)});
        }
        // The setup neither adds a count row nor removes one, even when it refuses the table
        // because of that count.
        EXPECT_EQ(system(QStringLiteral("SELECT count(*) FROM 检验数量 WHERE 图号 = 'keep_me'")), c.count ? 1 : 0);

        // The refusal of the setup is cleared away, so the messages read below come from the
        // deletion.
        rec.calls.clear();
        rec.yes_no = {true, true};
        const DeleteOutcome out = run(archive(), archive_list({4}));
        // Keeping a foreign table does not stop the deletion: the drawing's own rows go in either
        // case, and the message names the table left behind.
        ASSERT_EQ(out.kind, DeleteOutcome::Deleted) << rec.texts().join('|').toStdString();
        EXPECT_EQ(system(QStringLiteral("SELECT count(*) FROM 档案目录 WHERE 图号 = 'keep_me'")), 0);
        if (c.own) {
            EXPECT_FALSE(has_table(QStringLiteral("KEEP_ME")));
            EXPECT_FALSE(rec.texts().join('|').contains(QStringLiteral("没有删除")));
        } else {
            ASSERT_TRUE(has_table(QStringLiteral("KEEP_ME")));
            EXPECT_EQ(count(home.size_db(), QStringLiteral("SELECT count(*) FROM KEEP_ME")), 2) << "its rows stay";
            EXPECT_TRUE(rec.texts().contains(not_its_own + c.why)) << rec.texts().join('|').toStdString();
        }
        EXPECT_EQ(traces(QStringLiteral("A1")), 7) << "the other drawings are untouched";
    }
}

TEST_F(CheckSetSteps, ADrawingNamedAsItsSeriesLosesItsRecordTableNotTheArchiveTable)
{
    // The name S1 now stands for two tables, the archive table of the series in the system file
    // and a record table in the size file. The drop has to reach the second one alone.
    drawings << QStringLiteral("S1");
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO S1 VALUES (5, 'S1', '环', 'S1', ''); "
                                              "INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '环', 'S1'); "
                                              "INSERT INTO 检验数量 (系列, 图号, 检验数量) VALUES ('S1', 'S1', 1);"));
    // One tab column for the stored count of 1; with other columns the table would be kept as not
    // the drawing's own.
    exec_sql(home.size_db(), QStringLiteral("CREATE TABLE S1 (序号 INTEGER, 日期 DATETIME, tab1 TEXT(50));"));
    rec.yes_no = {true, true};
    const DeleteOutcome out = run(archive(), archive_list({4}));
    ASSERT_EQ(out.kind, DeleteOutcome::Deleted) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(has_table(QStringLiteral("S1")));
    EXPECT_EQ(system(QStringLiteral("SELECT count(*) FROM S1")), 4) << "the archive table keeps its other drawings";
}

TEST_F(CheckSetSteps, TheArchiveGuardsRefuseBeforeAnythingGoes)
{
    // This holds for all three cases, but just the first passes audit as true, so the other two
    // are refused for their own reasons.
    exec_sql(home.system_db(), QStringLiteral("UPDATE S1 SET 审核 = 'Admin' WHERE 图号 = 'A2';"));
    const struct {
        const char* name;
        std::function<void(ListState&)> change;
        bool audit;
        QString text;
    } cases[] = {
        {"audited", [](ListState&) {}, true, QStringLiteral("A2数据已审核，需反审后才能删除")},
        {"another series", [](ListState& l) { l.lines[3][1] = QStringLiteral("S2"); }, false,
         QStringLiteral("仅对S1系列的数据进行删除")},
        {"narrowed list",
         [](ListState& l) {
             // Line and tick go together to keep the lists parallel. Three lines are then shown
             // against four stored, the numbers in the expected text.
             l.lines.pop_back();
             l.ticked.pop_back();
         },
         false, QStringLiteral("S1系列实际有4数据，显示为3个，点击新增刷新数据后再重新删除")},
    };
    for (const auto& c : cases) {
        rec.calls.clear();
        // Yes is ready for every question, so a run that deletes nothing was stopped by a guard
        // and not by an answer.
        rec.yes_no = {true, true};
        ListState list = archive_list({1});
        c.change(list);
        const DeleteOutcome out = run(archive(c.audit), list);
        EXPECT_NE(out.kind, DeleteOutcome::Deleted) << c.name;
        EXPECT_TRUE(rec.texts().contains(c.text)) << c.name << ": " << rec.texts().join('|').toStdString();
        EXPECT_EQ(traces(QStringLiteral("A2")), 6) << c.name;
    }
    ASSERT_FALSE(rec.calls.empty());
}

TEST_F(CheckSetSteps, ItemsStayWhileTheRecordTableHoldsRecords)
{
    shell.sub_page = QStringLiteral("检验项目");
    // The item lines carry the 自动编号 of their rows, which is assigned by the database and so has to
    // be read back instead of written down here.
    const db::RowSet ids = [this] {
        db::Connection c = fun_ml::connect(home.system_db());
        return c.query(QStringLiteral("SELECT 自动编号 FROM sizebase_data WHERE 图号 = 'A1' ORDER BY 序号"));
    }();
    ListState list;
    list.delete_mode = true;
    for (int r = 0; r < 2; ++r) {
        QStringList line;
        // An item line has 17 cells, of which the test fills three: 0 the number, 14 the drawing
        // and 16 the 自动编号 the row is found by.
        for (int f = 0; f < 17; ++f) line << QString();
        line[0] = QString::number(r + 1);
        line[14] = QStringLiteral("A1");
        line[16] = ids.text(0, r);
        list.lines.push_back(line);
        list.ticked.push_back(r == 0);
    }
    const check_set_steps::Page items{
        QStringLiteral("检验项目"), QStringLiteral("S1"), QStringLiteral("A1"), QStringLiteral("图号"), {}, false};
    // The item page asks once for the run; there is no second question for each line as there is
    // for drawings.
    rec.yes_no = {true};
    EXPECT_NE(run(items, list).kind, DeleteOutcome::Deleted);
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("A1已录入记录数据，不能删除检验项目")));
    EXPECT_EQ(system(QStringLiteral("SELECT count(*) FROM sizebase_data WHERE 图号 = 'A1'")), 2);

    // The table is emptied and not dropped: it is the records in it that block the deletion, not
    // its existence.
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM A1;"));
    rec.yes_no = {true};
    const DeleteOutcome out = run(items, list);
    ASSERT_EQ(out.kind, DeleteOutcome::Deleted) << rec.texts().join('|').toStdString();
    EXPECT_EQ(system(QStringLiteral("SELECT count(*) FROM sizebase_data WHERE 图号 = 'A1'")), 1);
    // The item left is 长度, stored as 2 before and as 1 now.
    EXPECT_EQ(system(QStringLiteral("SELECT 序号 FROM sizebase_data WHERE 图号 = 'A1'")), 1) << "renumbered and stored";

    // A line added since the page was read has no number to find its row by.
    list.lines.resize(1);
    // One line is left, so one tick. The records of A1 are gone by now, which leaves the missing
    // number as the reason for the refusal.
    list.ticked = {true};
    list.lines[0][16].clear();
    rec.calls.clear();
    rec.yes_no = {true};
    EXPECT_NE(run(items, list).kind, DeleteOutcome::Deleted);
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("请选择一次新增更新数据后，再删除数据")));
}

TEST_F(CheckSetSteps, ItemMovesAreRefusedOnceTheDrawingHasRecords)
{
    const check_set_steps::Page items{
        QStringLiteral("检验项目"), QStringLiteral("S1"), QStringLiteral("A1"), QStringLiteral("图号"), {}, false};
    // The same function object is asked before and after the records go, and its answer changes,
    // so it looks at the record table on each call and not once when it is made. True means the
    // move is refused.
    const list_frame::MoveRefusal refuse = check_set_steps::move_refusal(items);
    EXPECT_TRUE(refuse({}, 0, list_frame::Direction::Down));
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("A1已录入记录数据，不能调整")));
    exec_sql(home.size_db(), QStringLiteral("DELETE FROM A1;"));
    EXPECT_FALSE(refuse({}, 0, list_frame::Direction::Down));
    EXPECT_FALSE(check_set_steps::move_refusal(archive())({}, 0, list_frame::Direction::Up))
        << "archive lines move whatever their drawings hold";
}

}  // namespace
