/*
 * Tests the delete and move rules of table_structure_steps, where each page lists the fields of a
 * series and the 档案表头 page also decides the columns of the archive table named after the series. A
 * test reads a page with shown() or ticked(), sends it through list_frame with the page's steps,
 * and compares the stored rows and the archive columns with what they should be. The 档案表头 rows and
 * the archive table have to change together or not at all. Rows already entered, in the archive
 * table or in 检验数量, lock the lists that depend on them.
 */
#include "recordsetup/table_structure_steps.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/series_tables.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using list_frame::Direction;
using list_frame::Line;
using list_frame::ListState;

// These are page names and not always table names: 档案表头 is kept in Tablewidth, which is why the
// triggers below name that table.
const QString kArchive = QStringLiteral("档案表头");
const QString kHeader = QStringLiteral("检验表头");
const QString kFooter = QStringLiteral("检验表尾");

// Series S1 with the seven default archive columns and three of its own
// (材料, 规格, 颜色) and its empty archive table; three header fields and two
// footer fields. Series S2 with header fields of its own.
class TableStructureSteps : public ::testing::Test {
protected:
    // The three columns of S1's own stand at places 8 to 10, so index 7, 8 and 9 in the tests mean
    // 材料, 规格 and 颜色. S2 has a 炉号 too, because a change keyed by name alone would reach into the
    // other series.
    void SetUp() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', '');
            INSERT INTO Tablewidth VALUES (1, 'S1', '序号', '50', '隐藏', '');
            INSERT INTO Tablewidth VALUES (2, 'S1', '系列', '50', '隐藏', '');
            INSERT INTO Tablewidth VALUES (3, 'S1', '名称', '50', '显示', '');
            INSERT INTO Tablewidth VALUES (4, 'S1', '图号', '50', '显示', '');
            INSERT INTO Tablewidth VALUES (5, 'S1', '图片', '255', '隐藏', '');
            INSERT INTO Tablewidth VALUES (6, 'S1', '图片路径', '255', '隐藏', '');
            INSERT INTO Tablewidth VALUES (7, 'S1', '备注', '255', '隐藏', '');
            INSERT INTO Tablewidth VALUES (8, 'S1', '材料', '50', '显示', '');
            INSERT INTO Tablewidth VALUES (9, 'S1', '规格', '50', '显示', '');
            INSERT INTO Tablewidth VALUES (10, 'S1', '颜色', '50', '显示', '');
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', '50', '');
            INSERT INTO 检验表头 VALUES (2, 'S1', '批号', '50', '');
            INSERT INTO 检验表头 VALUES (3, 'S1', '班次', '50', '');
            INSERT INTO 检验表头 VALUES (1, 'S2', '炉号', '50', '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '结论', '50', '');
            INSERT INTO 检验表尾 VALUES (2, 'S1', '签字', '50', '');
        )"));
        // Comes after the inserts, because the archive table takes its columns from the Tablewidth
        // rows. A fatal failure in SetUp keeps the test body from running on a half-made database.
        ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), series_table::SeriesTable::Rebuilt);
    }

    static QString table(const QString& page) { return table_structure_steps::table_of(page); }

    // The page's lines of the series as the window lists them, none ticked.
    ListState shown(const QString& page, const QString& series = QStringLiteral("S1"))
    {
        ListState list;
        list.combo_text = series;
        list.delete_mode = true;
        // The query below picks four columns by name, so cell 2 is 名称 on each page whatever else
        // its table holds; ticked(), stored() and names() rely on that.
        list.headers = {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"),
                        QStringLiteral("数据长")};
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(
            QStringLiteral("SELECT 序号, 系列, 名称, 数据长 FROM %1 WHERE 系列 = ? ORDER BY 序号").arg(table(page)),
            {series});
        for (int r = 0; r < rs.recordCount(); ++r)
            list.lines.push_back({rs.text(0, r), rs.text(1, r), rs.text(2, r), rs.text(3, r)});
        list.ticked.assign(list.lines.size(), false);
        return list;
    }
    ListState ticked(const QString& page, const QStringList& names)
    {
        ListState list = shown(page);
        // A name that the page lacks ticks nothing and raises no error, so a misspelt one shows up
        // later as a different outcome.
        for (std::size_t i = 0; i < list.lines.size(); ++i) list.ticked[i] = names.contains(list.lines[i].value(2));
        return list;
    }
    // The stored rows of the page as "序号:名称", in 序号 order.
    QStringList stored(const QString& page, const QString& series = QStringLiteral("S1"))
    {
        QStringList out;
        for (const Line& l : shown(page, series).lines) out << l.value(0) + QLatin1Char(':') + l.value(2);
        return out;
    }
    // Keeps 序号 order, so it can be compared directly with archive_columns(): after a rebuild both
    // hold the same names in the same order.
    QStringList names(const QString& page)
    {
        QStringList out;
        for (const Line& l : shown(page).lines) out << l.value(2);
        return out;
    }
    // The columns of the series' archive table; empty when it is missing.
    QStringList archive_columns(const QString& series = QStringLiteral("S1"))
    {
        const auto fields = accessfield::table_field_list(home.system_db(), series);
        return fields ? fields->names : QStringList();
    }
    // Counts the whole log and not one window's entries, so a test takes the number first and
    // compares the difference.
    int use_log_rows()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return int(c.query(QStringLiteral("SELECT count(*) FROM 使用日志")).at(0, 0).toInt());
    }
    list_frame::DeleteOutcome run_delete(const QString& page, const ListState& list, bool confirm = true)
    {
        ShellState shell = test_shell::admin(QStringLiteral("表结构设置"), page, QStringLiteral("删除"));
        dialogs_seen.yes_no.push_back(confirm);
        return list_frame::run_delete(shell, list, table_structure_steps::delete_steps(page));
    }
    bool refused_move(const QString& page, int selected, Direction direction, const QString& series = "S1")
    {
        return table_structure_steps::move_refusal(page, series)(shown(page, series).lines, selected, direction);
    }
    // Moves the line and stores the order as the window does.
    list_frame::OrderStore move(const QString& page, int from, int to)
    {
        const auto moved = list_frame::moved_lines(shown(page).lines, from, to);
        // after_order_store() is handed in so that the archive rebuild belongs to the same save as
        // the order. move_refusal() is not asked here, which lets a test reach the rebuild's own
        // refusal.
        return list_frame::save_row_order(home.system_db(), table(page), list_frame::series_and_name(), moved,
                                          table_structure_steps::after_order_store(page, QStringLiteral("S1")));
    }
    QString last_text() const { return dialogs_seen.last() ? dialogs_seen.last()->text : QString(); }

    ProgramFolder home;
    dialogs::Recorder dialogs_seen;
};

TEST_F(TableStructureSteps, ArchiveDeleteGoesBottomUpAndRebuildsTheTable)
{
    const int logged = use_log_rows();
    const auto out = run_delete(kArchive, ticked(kArchive, {"材料", "颜色"}));
    ASSERT_EQ(out.kind, list_frame::DeleteOutcome::Deleted) << last_text().toStdString();
    // 颜色 at index 9 goes before 材料 at index 7, so removing the first does not shift the second. 规格
    // then moves up from place 9 to 8.
    EXPECT_EQ(out.removed, (std::vector<int>{9, 7}));
    EXPECT_EQ(stored(kArchive),
              (QStringList{"1:序号", "2:系列", "3:名称", "4:图号", "5:图片", "6:图片路径", "7:备注", "8:规格"}));
    EXPECT_EQ(archive_columns(), names(kArchive));
    EXPECT_EQ(use_log_rows(), logged + 1);
    ASSERT_FALSE(dialogs_seen.calls.empty());
    EXPECT_EQ(dialogs_seen.calls.front().text, QStringLiteral("删除不可撤销，确定要删除吗？（将删除2条记录）"));
    EXPECT_EQ(dialogs_seen.calls.front().caption, QStringLiteral("提示"));
}

TEST_F(TableStructureSteps, ArchiveDeleteMakesAMissingTable)
{
    // Without the table there are no entered rows to protect, so the delete is not refused, and
    // the rebuild creates the table from the nine rows left.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE S1"));
    ASSERT_EQ(run_delete(kArchive, ticked(kArchive, {"规格"})).kind, list_frame::DeleteOutcome::Deleted)
        << last_text().toStdString();
    EXPECT_EQ(archive_columns(), names(kArchive));
    EXPECT_FALSE(names(kArchive).contains(QStringLiteral("规格")));
}

TEST_F(TableStructureSteps, HeaderAndFooterDeletesRebuildNoTable)
{
    // With the table gone, a rebuild would give itself away by creating S1 again; the last check
    // finds no columns.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE S1"));
    ASSERT_EQ(run_delete(kHeader, ticked(kHeader, {"炉号", "班次"})).kind, list_frame::DeleteOutcome::Deleted)
        << last_text().toStdString();
    EXPECT_EQ(stored(kHeader), QStringList{"1:批号"});
    EXPECT_EQ(stored(kHeader, QStringLiteral("S2")), QStringList{"1:炉号"}) << "another series keeps its field";
    ASSERT_EQ(run_delete(kFooter, ticked(kFooter, {"结论", "签字"})).kind, list_frame::DeleteOutcome::Deleted);
    EXPECT_TRUE(stored(kFooter).isEmpty());
    EXPECT_TRUE(archive_columns().isEmpty());
}

// Every refusal stops before anything is deleted, whichever lines were ticked.
struct LockCase {
    // Becomes the end of the test's name, so it may hold just letters, digits and underscores and
    // must differ from case to case.
    const char* what;
    QString page;
    QStringList ticks;
    // SQL run after SetUp to bring about the lock; empty where the fixture's rows are enough, as
    // for a reserved name.
    QString setup;
    QString text;  // the start of the last box shown
    QString kind;
    int timeout;
};

// WithParamInterface adds the parameter to the existing fixture, so the cases use its database and
// helpers unchanged.
class DeleteLock : public TableStructureSteps, public ::testing::WithParamInterface<LockCase> {};

TEST_P(DeleteLock, NothingIsDeleted)
{
    const LockCase& c = GetParam();
    if (!c.setup.isEmpty()) exec_sql(home.system_db(), c.setup);
    // Taken after the setup, because the setup itself may replace the archive table and the
    // comparison is to show what the delete did.
    const QStringList before = stored(c.page);
    const QStringList columns = archive_columns();
    const auto out = run_delete(c.page, ticked(c.page, c.ticks));
    EXPECT_EQ(out.kind, list_frame::DeleteOutcome::Refused);
    ASSERT_NE(dialogs_seen.last(), nullptr);
    // The texts for unreadable tables end in a colon and go on with a reason that is not fixed
    // here, so the start is compared.
    EXPECT_TRUE(last_text().startsWith(c.text)) << last_text().toStdString();
    EXPECT_EQ(dialogs_seen.last()->kind, c.kind);
    EXPECT_EQ(dialogs_seen.last()->timeout_ms, c.timeout);
    if (c.kind == QStringLiteral("message")) {
        EXPECT_EQ(dialogs_seen.last()->caption, dialogs::program_caption());
    }
    EXPECT_EQ(stored(c.page), before);
    EXPECT_EQ(archive_columns(), columns);
}

// %1 completes the 图号, so arg(1) gives A1 and arg(2) gives A2. Each result is a full statement,
// and two can be joined. The quantity is 3 in both, so the 2 in a refusal counts rows and not
// pieces.
const QString kInspectionRow = QStringLiteral(
    "INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) VALUES ('S1', 'A%1', 3, 0, 0, "
    "0, 0);");

// The 3 in the text of archive_rows is the number of rows inserted. reserved_above_a_free_column
// ticks 图号 at place 4 and 材料 at place 8: going bottom up, 材料 would be gone before 图号 was met, so
// the names must be checked ahead of the first delete. archive_table_unreadable leaves S1 with 序号
// alone, and the other two unreadable cases rename a table away. A failed read refuses the delete
// instead of passing for an empty table.
INSTANTIATE_TEST_SUITE_P(
    Locks, DeleteLock,
    ::testing::Values(
        LockCase{
            "archive_rows",
            kArchive,
            {"材料", "颜色"},
            "INSERT INTO S1 (序号, 系列, 图号) VALUES (1, 'S1', 'A1'); INSERT INTO S1 (序号, 系列, 图号) VALUES (2, "
            "'S1', 'A2'); INSERT INTO S1 (序号, 系列, 图号) VALUES (3, 'S1', 'A3');",
            "S1已录入3组数据，不能调整【档案目录】结构\r\r调整请先删除【项目设置→档案目录】S1系列已录入数据，"
            "重新设置档案表头",
            "notice",
            3000},
        LockCase{"reserved_above_a_free_column",
                 kArchive,
                 {"图号", "材料"},
                 "",
                 "图号是系统保留名称，不能删除",
                 "message",
                 0},
        LockCase{"archive_table_unreadable",
                 kArchive,
                 {"材料"},
                 "DROP TABLE S1; CREATE TABLE S1 (序号 INTEGER);",
                 "系列【S1】的档案目录无法读取，不能删除：",
                 "notice",
                 3000},
        LockCase{"reserved_names_unreadable",
                 kArchive,
                 {"材料"},
                 "ALTER TABLE Retain_data RENAME TO Retain_old;",
                 "系统保留名称无法读取，不能删除：",
                 "notice",
                 3000},
        LockCase{"inspection_rows_header",
                 kHeader,
                 {"班次"},
                 kInspectionRow.arg(1),
                 "系列【S1】已录入数据，不能更改检验表头(表尾)\r\r导出本系列全部数据，再清空本系列的全部数据后\r\r"
                 "重新设置检验表头(表尾)，根据实际情况重新导入数据",
                 "message",
                 0},
        LockCase{"inspection_unreadable_footer",
                 kFooter,
                 {"签字"},
                 "ALTER TABLE 检验数量 RENAME TO 检验数量_old;",
                 "系列【S1】的检验数量无法读取，不能删除：",
                 "notice",
                 3000}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.what); });

TEST_F(TableStructureSteps, OnlyTheAdministratorDeletesLinesOfTheCombosSeries)
{
    // A search showed a line of S2 while S1 is chosen.
    ListState list = ticked(kHeader, {"批号"});
    // Added by hand, since shown() filters by series. This one foreign line refuses the whole
    // delete, the ticked 批号 of S1 included.
    list.lines.push_back({QStringLiteral("4"), QStringLiteral("S2"), QStringLiteral("炉号"), QStringLiteral("50")});
    list.ticked.push_back(true);
    EXPECT_EQ(run_delete(kHeader, list).kind, list_frame::DeleteOutcome::Refused);
    EXPECT_EQ(last_text(), QStringLiteral("仅对【S1】系列数据进行删除"));

    ShellState shell = test_shell::admin(QStringLiteral("表结构设置"), kHeader, QStringLiteral("删除"));
    shell.role = QStringLiteral("部门管理员");
    EXPECT_EQ(
        list_frame::run_delete(shell, ticked(kHeader, {"批号"}), table_structure_steps::delete_steps(kHeader)).kind,
        list_frame::DeleteOutcome::Refused);
    EXPECT_EQ(last_text(), QStringLiteral("本命令需系统管理员才可操作"));
    EXPECT_EQ(stored(kHeader), (QStringList{"1:炉号", "2:批号", "3:班次"}));
    EXPECT_EQ(stored(kHeader, QStringLiteral("S2")), QStringList{"1:炉号"});
}

// A statement that fails halfway through rolls the deletes, the order and the table back.
TEST_F(TableStructureSteps, FailureInTheMiddleOfADeleteChangesNothing)
{
    // With 材料 and 颜色 ticked, the first trigger fires when 颜色 is already deleted, the second after
    // both deletes, when 规格 is to go from place 9 to 8. Either way there is finished work that
    // must be rolled back.
    const char* triggers[] = {
        "CREATE TRIGGER stop BEFORE DELETE ON Tablewidth WHEN old.名称 = '材料' BEGIN SELECT RAISE(ABORT, 'stopped'); "
        "END;",
        "CREATE TRIGGER stop BEFORE UPDATE ON Tablewidth WHEN new.名称 = '规格' BEGIN SELECT RAISE(ABORT, 'stopped'); "
        "END;",
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        exec_sql(home.system_db(), QString::fromUtf8(trigger));
        const QStringList before = stored(kArchive);
        const QStringList columns = archive_columns();
        EXPECT_EQ(run_delete(kArchive, ticked(kArchive, {"材料", "颜色"})).kind, list_frame::DeleteOutcome::Failed);
        EXPECT_TRUE(last_text().contains(QStringLiteral("stopped"))) << last_text().toStdString();
        EXPECT_EQ(stored(kArchive), before);
        EXPECT_EQ(archive_columns(), columns);
        exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER stop"));
    }
}

// ---- Moves ----------------------------------------------------------------------------

TEST_F(TableStructureSteps, ArchivePlacesOneAndTwoAreFixed)
{
    // The text names the upper of the two places that would be exchanged. Row 2 up and row 1 down
    // both exchange places 1 and 2 and report 序号; row 3 up and row 2 down exchange 2 and 3 and
    // report 系列. Row 4 up and row 3 down touch neither fixed place. Row 1 up and row 10 down have
    // no neighbour to change with and are not refused here.
    struct Case {
        int row;  // 1-based
        Direction direction;
        const char* text;  // empty: no refusal
    } cases[] = {
        {2, Direction::Up, "序号必须是第一列，不能调整"},
        {3, Direction::Up, "系列必须是第二列，不能调整"},
        {1, Direction::Down, "序号必须是第一列，不能调整"},
        {2, Direction::Down, "系列必须是第二列，不能调整"},
        {1, Direction::Up, ""},  // the window's own "已经是第一行了"
        {4, Direction::Up, ""},
        {3, Direction::Down, ""},
        {10, Direction::Down, ""},
    };
    for (const Case& c : cases) {
        dialogs_seen.calls.clear();
        const bool refused = refused_move(kArchive, c.row - 1, c.direction);
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.row);
        EXPECT_EQ(refused, !text.isEmpty());
        if (text.isEmpty()) {
            EXPECT_TRUE(dialogs_seen.calls.empty());
            continue;
        }
        ASSERT_NE(dialogs_seen.last(), nullptr);
        EXPECT_EQ(last_text(), text);
        EXPECT_EQ(dialogs_seen.last()->timeout_ms, 2000);
    }
}

TEST_F(TableStructureSteps, LockedListsRefuseEveryMove)
{
    struct Case {
        const char* what;
        QString page;
        QString setup;
        QString text;  // the start of the notice
        QString undo;  // lifts the lock for the next case
    } cases[] = {
        {"archive rows", kArchive,
         "INSERT INTO S1 (序号, 系列, 图号) VALUES (1, 'S1', 'A1'); INSERT INTO S1 (序号, 系列, 图号) VALUES (2, 'S1', "
         "'A2'); INSERT INTO S1 (序号, 系列, 图号) VALUES (3, 'S1', 'A3');",
         "S1已录入3组数据，不能调整【档案目录】结构\r\r调整请先删除【项目设置→档案目录】S1系列已录入数据，重新设置档案"
         "表头",
         "DELETE FROM S1;"},
        {"检验数量 rows", kHeader, kInspectionRow.arg(1) + kInspectionRow.arg(2),
         "系列【S1】已设置2个检验记录，不能调整", "DELETE FROM 检验数量;"},
        {"检验数量 unreadable", kFooter, "ALTER TABLE 检验数量 RENAME TO 检验数量_old;",
         "系列【S1】的检验数量无法读取，不能调整：", "ALTER TABLE 检验数量_old RENAME TO 检验数量;"},
        {"archive table unreadable", kArchive, "DROP TABLE S1; CREATE TABLE S1 (序号 INTEGER);",
         "系列【S1】的档案目录无法读取，不能调整：", "DROP TABLE S1;"},
    };
    // The last case ends by dropping S1 without building it again, so a case that needs the
    // archive table has to stand before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec_sql(home.system_db(), c.setup);
        const int rows = int(shown(c.page).lines.size());
        // These moves include row 0 down, which on an unlocked 档案表头 gives the text about 序号. Here
        // the text of the lock comes instead, so the lock is checked before the fixed places.
        for (int row : {0, rows - 1})
            for (Direction d : {Direction::Up, Direction::Down}) {
                dialogs_seen.calls.clear();
                EXPECT_TRUE(refused_move(c.page, row, d));
                EXPECT_TRUE(last_text().startsWith(c.text)) << last_text().toStdString();
                ASSERT_NE(dialogs_seen.last(), nullptr);
                EXPECT_EQ(dialogs_seen.last()->timeout_ms, 3000);
            }
        exec_sql(home.system_db(), c.undo);
    }
}

TEST_F(TableStructureSteps, UnlockedRecordPagesMoveFreelyAndWithoutSeriesNothingMoves)
{
    // 检验数量 is empty here and these two pages have no fixed places, so even the first row may move.
    EXPECT_FALSE(refused_move(kFooter, 1, Direction::Up));
    EXPECT_FALSE(refused_move(kHeader, 0, Direction::Down));
    EXPECT_TRUE(dialogs_seen.calls.empty());

    for (const QString& page : {kArchive, kHeader, kFooter}) {
        dialogs_seen.calls.clear();
        // With an empty series the page has no lines and index 3 points at nothing, so the series
        // must be checked before the line is looked at.
        EXPECT_TRUE(refused_move(page, 3, Direction::Up, QString()));
        EXPECT_EQ(last_text(), QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"));
        ASSERT_NE(dialogs_seen.last(), nullptr);
        EXPECT_EQ(dialogs_seen.last()->timeout_ms, 3000);
    }
}

TEST_F(TableStructureSteps, ArchiveMoveStoresTheOrderAndRebuildsTheTable)
{
    ASSERT_EQ(move(kArchive, 8, 7).kind, list_frame::OrderStore::Stored);  // 规格 above 材料
    EXPECT_EQ(stored(kArchive), (QStringList{"1:序号", "2:系列", "3:名称", "4:图号", "5:图片", "6:图片路径", "7:备注",
                                             "8:规格", "9:材料", "10:颜色"}));
    EXPECT_EQ(archive_columns(), names(kArchive));

    // A footer move stores its order and leaves the archive table alone.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE S1"));
    // A null function, so nothing runs after the order is stored. With S1 dropped, a rebuild would
    // be noticed by the last check.
    EXPECT_EQ(table_structure_steps::after_order_store(kFooter, QStringLiteral("S1")), nullptr);
    ASSERT_EQ(move(kFooter, 1, 0).kind, list_frame::OrderStore::Stored);
    EXPECT_EQ(stored(kFooter), (QStringList{"1:签字", "2:结论"}));
    EXPECT_TRUE(archive_columns().isEmpty());
}

// A failed order store or a rebuild that may not run leaves order and table as they were.
TEST_F(TableStructureSteps, FailedMoveChangesNothing)
{
    const QStringList before = stored(kArchive);
    const QStringList columns = archive_columns();

    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON Tablewidth WHEN new.名称 = '材料' "
                                              "BEGIN SELECT RAISE(ABORT, 'stopped'); END;"));
    // 颜色 and 规格 change places while 材料 keeps place 8, yet the trigger on 材料 fires: the store also
    // updates lines whose number stays the same.
    const list_frame::OrderStore failed = move(kArchive, 9, 8);
    EXPECT_EQ(failed.kind, list_frame::OrderStore::Failed);
    EXPECT_TRUE(failed.failure.contains(QStringLiteral("stopped"))) << failed.failure.toStdString();
    EXPECT_EQ(stored(kArchive), before);
    EXPECT_EQ(archive_columns(), columns);
    exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER stop"));

    // The table holds a product: the rebuild refuses, and the order with it.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO S1 (序号, 系列, 图号) VALUES (1, 'S1', 'A1')"));
    // No trigger stops this move, so the order itself could be stored. The rebuild refuses because
    // of the one row in S1, and the new order has to be given up with it.
    EXPECT_EQ(move(kArchive, 9, 8).kind, list_frame::OrderStore::Failed);
    EXPECT_EQ(stored(kArchive), before);
    EXPECT_EQ(archive_columns(), columns);
}

}  // namespace
