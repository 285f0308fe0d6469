/*
 * Drives the save, modify and audit functions of the 档案目录 and 检验项目 pages against freshly built
 * databases and checks three things: the returned outcome, the dialogs shown and the rows left in
 * the tables. SetUp fills the tables and puts the shell on the archive page. A test may then
 * switch page, and add or change loads the mode, cells and list line and calls the save function.
 * Shell, cells, view and the dialog recorder live on between steps of one test, so they have to be
 * reset or cleared before the next expectation. The check of nominal value and deviations is also
 * tested by itself, without a database.
 */
#include "saving/size_check_savers.h"

#include "data/db_files.h"
#include "data/record_tables.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/lock_probe.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"
#include "support/table_rows.h"

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// Expected when a modification finds no stored row to change, as with drawing Z8 in S2 or 自动编号
// 9999 on the item page.
const QString kGuard = QStringLiteral("修改保存出错：多次保存请先选中待修改行，修改后再保存");

// Series S1 with two header and two footer fields and an archive table with
// 录入 and 审核: A1 (items and record table, entered by Admin), B2 (neither,
// entered by 王工 of 质检), C3 (a record table without items, audited).
// Series S2 has an archive table without 审核 and the drawing Z9. The drawing
// D2 of S1 has a record table with two item columns and no item yet.
class SizeCheckSavers : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', ''), (2, '系列', 'S2', '');"));
        // The seven texts of the single item are name, prefix, nominal value and the four
        // deviations from largest to smallest. ItemModifyWritesTheCellsAsTyped relies on these
        // very values.
        fixture::Drawing a1{QStringLiteral("S1"),
                            QStringLiteral("轴"),
                            QStringLiteral("A1"),
                            1,
                            {{QStringLiteral("检验员")}, {QStringLiteral("班次")}},
                            {{QStringLiteral("结论")}, {QStringLiteral("备注")}},
                            {{QStringLiteral("直径"), QStringLiteral("Φ"), QStringLiteral("10"), QStringLiteral("0.1"),
                              QStringLiteral("0.05"), QStringLiteral("-0.05"), QStringLiteral("-0.1")}}};
        fixture::add_drawing(home, a1);
        using db::JetType;
        // The names arrive as narrow literals, so they must be decoded as UTF-8 to match the
        // QStringLiteral names used in the SQL.
        const auto text = [](const char* name) { return db::ColumnDef{QString::fromUtf8(name), JetType::Text, 50}; };
        // The column order matters three times: the INSERT below is positional, SELECT * in
        // series_rows returns it, and cell n of the archive page stands for column n. 审核 is
        // therefore index 5 in texts and the last field of a row.
        fixture::create_table(home.system_db(), QStringLiteral("S1"),
                              {{QStringLiteral("序号"), JetType::Integer, 0},
                               text("系列"),
                               text("名称"),
                               text("图号"),
                               text("录入"),
                               text("审核")});
        // Five columns ending in 备注, so the tests can reach the paths for a series without an
        // audit column.
        fixture::create_table(
            home.system_db(), QStringLiteral("S2"),
            {{QStringLiteral("序号"), JetType::Integer, 0}, text("系列"), text("名称"), text("图号"), text("备注")});
        // 审核 is an empty text for A1 but NULL for B2, and both count as not audited. C3 and D2
        // carry a stamp. The reading order of the S1 rows is fixed here too: A1 is at(0) and B2 is
        // at(1).
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO S1 VALUES (1, 'S1', '轴', 'A1', 'Admin', ''), (2, 'S1', '套', 'B2', '王工', NULL),
                                  (3, 'S1', '座', 'C3', 'Admin', '王审'), (4, 'S1', '盘', 'D2', 'Admin', '李审');
            INSERT INTO S2 VALUES (1, 'S2', '杆', 'Z9', '');
            INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '套', 'B2'), ('S1', '座', 'C3'), ('S1', '盘', 'D2'),
                                                        ('S2', '杆', 'Z9');
            INSERT INTO MSysCaoZuo (UserName, Department, PartName, IsUser) VALUES ('王工', '质检', '部门管理员', 1);
        )"));
        // C3 gets a record table but no item, which is the case where the table alone must block a
        // change of the number.
        record_table(QStringLiteral("C3"), 1);
        // Two item columns give D2 room for exactly two items; the add tests fill them and then
        // expect a refusal.
        record_table(QStringLiteral("D2"), 2);

        shell = test_shell::admin(QStringLiteral("项目设置"), QStringLiteral("档案目录"), QStringLiteral("新增"));
        shell.current_series = QStringLiteral("S1");
        // The tables name this column 图号, while the captions here say 零件号. The expected messages
        // about a missing or malformed number use the caption.
        shell.drawing_number_caption = QStringLiteral("零件号");
        view.selector_text = QStringLiteral("S1");
        // Must not be zero, because a count of zero makes a save stop with the box that asks for a
        // series to be added.
        view.selector_count = 2;
        view.selector_caption = QStringLiteral("系列");
        archive_page();
    }

    // A record table of S1's layout with n item columns.
    void record_table(const QString& drawing, int n)
    {
        using db::JetType;
        // The order is fixed fields, header fields, tab1 to tabn, then footer fields. 检验员, 班次, 结论
        // and 备注 repeat the fields given to A1, so a change there has to be made here as well.
        std::vector<db::ColumnDef> columns{{QStringLiteral("序号"), JetType::Integer, 0},
                                           {QStringLiteral("日期"), JetType::DateTime, 0},
                                           {QStringLiteral("检验员"), JetType::Text, 50},
                                           {QStringLiteral("班次"), JetType::Text, 50}};
        for (int i = 1; i <= n; ++i) columns.push_back({QStringLiteral("tab%1").arg(i), JetType::Text, 50});
        columns.push_back({QStringLiteral("结论"), JetType::Text, 50});
        columns.push_back({QStringLiteral("备注"), JetType::Text, 50});
        db::Connection c = fun_ml::connect(home.size_db());
        // The name before :: is looked up among namespaces and types only, so this method does not
        // hide the record_table that owns create. A failed ASSERT leaves just this helper; SetUp
        // goes on, with the test marked as failed.
        ASSERT_TRUE(record_table::create(c, drawing, columns)) << c.error().toStdString();
    }

    // Sets page, cell count and captions together, since they have to agree. A caption's number is
    // one more than its index: (4)零件号 is cell 3.
    void archive_page()
    {
        shell.sub_page = QStringLiteral("档案目录");
        shell.entry_cell_count = 6;
        cells.captions = {"(1)序号", "(2)系列", "(3)名称", "(4)零件号", "(5)录入", "(6)审核"};
    }
    // D2 is the default because it has item columns but no items. Indexes used by the tests: 3 to
    // 7 are the nominal value and deviations, 13 is 审核, 14 the drawing number, 15 the series and
    // 16 自动编号.
    void item_page(const QString& drawing = QStringLiteral("D2"))
    {
        shell.sub_page = QStringLiteral("检验项目");
        shell.drawing_number = drawing;
        shell.drawing_caption_shown = QStringLiteral("零件号");
        shell.entry_cell_count = 17;
        cells.captions = {"(1)序号",   "(2)项目名称", "(3)前缀",    "(4)基准值",    "(5)上偏差",    "(6)上内控",
                          "(7)下内控", "(8)下偏差",   "(9)自定义",  "(10)检测工具", "(11)检验方法", "(12)备注",
                          "(13)录入",  "(14)审核",    "(15)零件号", "(16)系列",     "(17)自动编号"};
    }
    void mode(EntryMode m, const char* caption)
    {
        shell.mode = m;
        shell.current_operation = QString::fromUtf8(caption);
    }

    // Saves a new row as if the list already showed the given number of lines. The selection is
    // cleared because nothing is picked while adding. The row goes in both as cells and as
    // added_row, a member so that a test can read what the save wrote back into it.
    saving::SaveOutcome add(const QStringList& row, int lines)
    {
        mode(EntryMode::Add, "新增");
        view.row_count = lines;
        view.selected.reset();
        cells.texts = row;
        added_row = row;
        saving::SaveContext ctx{shell, cells, view};
        return saving::save_size_check(ctx, added_row);
    }
    // Picks a line (its key kept in Label8) and saves the cells as a modification or audit.
    saving::SaveOutcome change(EntryMode m, const QStringList& line, const QString& key, const QStringList& texts)
    {
        // The picked key, the selected line and the cells are set independently, so a test can let
        // them disagree and show which one the save goes by.
        mode(m, m == EntryMode::Audit ? "审核" : "修改");
        shell.picked_key = key;
        view.selected = saving::ListRow{line, {}};
        cells.texts = texts;
        saving::SaveContext ctx{shell, cells, view};
        // Audit has its own entry point; a modification goes to the same function on both pages.
        return m == EntryMode::Audit ? saving::sizedatacheck(ctx) : saving::sizedatachange(ctx);
    }

    // Every row of a table as its texts joined by "|", in rowid order.
    QStringList rows(const QString& path, const QString& sql) { return table_rows(path, sql); }
    // rowid order keeps the rows of SetUp at fixed positions and puts a newly added row at last().
    QStringList series_rows() { return rows(home.system_db(), QStringLiteral("SELECT * FROM S1 ORDER BY rowid")); }
    QStringList index_rows()
    {
        return rows(home.system_db(), QStringLiteral("SELECT 系列, 名称, 图号 FROM 档案目录 ORDER BY 序号"));
    }
    // Returns ten fields per item. 自动编号 comes last so that tests can cut it off with section(-1)
    // and compare the rest with fixed text.
    QStringList items_of(const QString& drawing)
    {
        return rows(
            home.system_db(),
            QStringLiteral("SELECT 序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, 下偏差, 审核, 自动编号 "
                           "FROM sizebase_data WHERE 图号 = '%1' ORDER BY 序号")
                .arg(drawing));
    }

    ProgramFolder home;
    ShellState shell;
    saving::EntryCells cells;
    saving::WindowView view;
    QStringList added_row;
    // Collects dialogs until cleared, so a test that counts or compares them calls clear() before
    // each step.
    dialogs::Recorder seen;
};

// ---- 档案目录: add ---------------------------------------------------------------------

TEST_F(SizeCheckSavers, ArchiveAddRefusalsWriteNothing)
{
    // Makes R1 a reserved name by data, as opposed to msyscaozuo and sqlite_x below, which must be
    // refused without such a row.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO Retain_data VALUES ('程序保留', '程序保留', 'R1')"));
    const QStringList before = series_rows(), index = index_rows();
    // Each row breaks one rule and has sound values elsewhere, so the text, style and display time
    // belong to that rule alone.
    struct Case {
        QStringList row;
        const char* text;
        int style, timeout_ms;
    } cases[] = {
        {{"", "S2", "件", "N1", "", ""}, "导入系列【S2】与设定不同，不能导入本行数据", dialogs::None, 2500},
        {{"", "S1", "", "N1", "", ""}, "【(3)名称】没有录入数据", dialogs::None, 1200},
        {{"", "S1", "件", "", "", ""}, "【(4)零件号】没有录入数据", dialogs::None, 1200},
        {{"", "S1", "件", "N 1", "", ""},
         "【零件号】含特殊字符【./*:!@#&-?】或空格，不能录入数据",
         dialogs::None,
         1500},
        {{"", "S1", "件", "R1", "", ""}, "R1为系统保留名称，不能录入", dialogs::Question, 2000},
        // Names of fixed tables, in any letter case, would name a record table.
        {{"", "S1", "件", "msyscaozuo", "", ""}, "msyscaozuo为系统保留名称，不能录入", dialogs::Question, 2000},
        {{"", "S1", "件", "sqlite_x", "", ""}, "sqlite_x为系统保留名称，不能录入", dialogs::Question, 2000},
        // Taken in this series (letter case aside) or in another one.
        {{"", "S1", "件", "b2", "", ""}, "b2当前或其它系列已录入，不能录入数据", dialogs::None, 2000},
        {{"", "S1", "件", "Z9", "", ""}, "Z9当前或其它系列已录入，不能录入数据", dialogs::None, 2000},
    };
    for (const Case& c : cases) {
        const std::string what = c.row.join(QLatin1Char('|')).toStdString();
        seen.clear();
        EXPECT_EQ(add(c.row, 4).result, SaveResult::Refused) << what;
        ASSERT_EQ(seen.calls.size(), 1u) << what;
        EXPECT_EQ(seen.last()->text, QString::fromUtf8(c.text)) << what;
        EXPECT_EQ(seen.last()->style, c.style) << what;
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms) << what;
    }

    // No series at all: the modal box, on either page.
    view.selector_count = 0;
    // The row itself would be acceptable; only the zero count is wrong. Both pages must answer
    // with a box of kind message, not with a timed notice.
    for (const char* page : {"档案目录", "检验项目"}) {
        shell.sub_page = QString::fromUtf8(page);
        seen.clear();
        EXPECT_EQ(add({"", "S1", "件", "N1", "", ""}, 4).result, SaveResult::Refused);
        ASSERT_EQ(seen.calls.size(), 1u);
        EXPECT_EQ(seen.last()->kind, QStringLiteral("message"));
        EXPECT_EQ(seen.last()->text, QStringLiteral("系列无数据：在【系统设置→系统基础数据→系列】中添加"));
    }
    // A series named as a fixed table is no table of drawings.
    view.selector_count = 2;
    archive_page();
    // The selector and the row name the same series, so the mismatch test from the first case
    // cannot answer and the reserved name has to be caught.
    view.selector_text = QStringLiteral("档案目录");
    seen.clear();
    EXPECT_EQ(add({"", "档案目录", "件", "N1", "", ""}, 4).result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{"档案目录为系统保留名称，不能录入"});

    // One comparison at the end is enough: a stray row from any refused add above would still be
    // there.
    EXPECT_EQ(series_rows(), before);
    EXPECT_EQ(index_rows(), index);
}

// With four lines in the list the new 序号 is 5, although the cell held 99. The number is also
// written back into the caller's row. The 审核 text 王审 must reach neither the table, where the
// unwritten column reads as ~, nor the returned line.
TEST_F(SizeCheckSavers, ArchiveAddWritesTheSeriesRowAndTheIndexRow)
{
    // 序号 follows the list, whatever the cell held; the stamp is never written.
    const auto o = add({"99", "S1", "件", "N1", "张三", "王审"}, 4);
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::Append);
    EXPECT_EQ(o.row.texts, (QStringList{"5", "S1", "件", "N1", "张三", ""}));
    EXPECT_EQ(added_row.at(0), QStringLiteral("5"));
    EXPECT_EQ(series_rows().last(), QStringLiteral("5|S1|件|N1|张三|~"));
    EXPECT_EQ(index_rows().last(), QStringLiteral("S1|件|N1"));
    EXPECT_TRUE(seen.calls.empty());
}

// The trigger makes the insert into 档案目录 fail. RAISE(ABORT) undoes only the failing statement, so
// the save must roll back itself to keep the S1 row from staying without its index row.
TEST_F(SizeCheckSavers, ArchiveAddFailureLeavesNeitherRow)
{
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_index BEFORE INSERT ON 档案目录 "
                                              "BEGIN SELECT RAISE(ABORT, 'index locked'); END;"));
    const QStringList before = series_rows(), index = index_rows();
    // Takes over from the fixture's recorder here, which is why the dialog is read from probe and
    // not from seen.
    LockProbe probe(home.system_db());
    EXPECT_EQ(add({"", "S1", "件", "N1", "", ""}, 4).result, SaveResult::Failed);
    EXPECT_EQ(series_rows(), before);
    EXPECT_EQ(index_rows(), index);
    ASSERT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(probe.last()->kind, QStringLiteral("message"));
    EXPECT_EQ(probe.last()->caption, QStringLiteral("保存数据错误"));
    EXPECT_TRUE(probe.last()->text.contains(QStringLiteral("index locked")));
    // One flag for the one box: the database must be free while the error is on screen, so the
    // transaction has to end before the dialog opens.
    EXPECT_EQ(probe.free_at_box, std::vector<bool>{true});
}

// ---- 档案目录: modify ------------------------------------------------------------------

TEST_F(SizeCheckSavers, ArchiveModifyRefusals)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO Retain_data VALUES ('程序保留', '程序保留', 'R1')"));
    const QStringList before = series_rows(), index = index_rows();
    // Stays the selected line in each case, even where the key is A1 or C3. The refusals must
    // therefore follow the key and the stored data, not the line.
    const QStringList b2{"2", "S1", "套", "B2", "王工", ""};
    // focus is the zero-based cell expected to get the cursor, so 1 means (2)系列 and 2 means (3)名称;
    // -1 means that no cell is named. A caption is compared only where one is given. C3 is audited
    // in both of its cases, yet a new number is answered by the message about its items and only
    // the change of name by the audit lock.
    struct Case {
        QString key;
        QStringList texts;
        const char* text;
        int timeout_ms, focus;
        const char* caption = nullptr;
    } cases[] = {
        {"B2", {"2", "", "套", "B2", "王工", ""}, "(2)系列：请录入要保存的数据", 1500, 1},
        {"B2", {"2", "S1", "", "B2", "王工", ""}, "【(3)名称】字段没有录入数据", 1200, 2},
        {"B2", {"2", "S1", "套", "", "王工", ""}, "【(4)零件号】字段没有录入数据", 1200, 3},
        {"B2",
         {"2", "S1", "套", "B*2", "王工", ""},
         "【零件号】含特殊字符【./*:!@#&-?】或空格，不能录入数据",
         1500,
         -1},
        {"B2", {"2", "S1", "套", "R1", "王工", ""}, "R1为系统保留名称，不能录入", 2000, -1},
        {"B2", {"2", "S1", "套", "A1", "王工", ""}, "A1当前或其它系列已录入，不能录入数据", 2000, 1},
        // Items are filed under the number; so is the record table of a drawing without items yet.
        {"A1", {"1", "S1", "轴", "A7", "Admin", ""}, "A1检验项目已录入，图号不能修改", 3000, 1},
        {"C3", {"3", "S1", "座", "C7", "Admin", ""}, "C3检验项目已录入，图号不能修改", 3000, 1},
        {"C3",
         {"3", "S1", "座新", "C3", "Admin", "王审"},
         "图号【C3】已审核，需反审后才能修改",
         1500,
         -1,
         "不能修改审核数据"},
    };
    for (const Case& c : cases) {
        const std::string what = c.texts.join(QLatin1Char('|')).toStdString();
        seen.clear();
        const auto o = change(EntryMode::Modify, b2, c.key, c.texts);
        EXPECT_EQ(o.result, SaveResult::Refused) << what;
        EXPECT_EQ(o.focus_cell, c.focus) << what;
        ASSERT_EQ(seen.calls.size(), 1u) << what;
        EXPECT_EQ(seen.last()->text, QString::fromUtf8(c.text)) << what;
        EXPECT_EQ(seen.last()->timeout_ms, c.timeout_ms) << what;
        if (c.caption) {
            EXPECT_EQ(seen.last()->caption, QString::fromUtf8(c.caption)) << what;
        }
    }
    // A drawing that is not in the series table (any more) is left alone without a word.
    seen.clear();
    // Q1 passes the checks of the cells but has no row in S1. In a series with 审核 this ends
    // silently, whereas S2, which has none, shows kGuard for the same situation.
    EXPECT_EQ(change(EntryMode::Modify, b2, "Q1", {"2", "S1", "套", "Q1", "", ""}).result, SaveResult::Refused);
    EXPECT_TRUE(seen.calls.empty());

    EXPECT_EQ(series_rows(), before);
    EXPECT_EQ(index_rows(), index);
}

// Changing a drawing number touches the series table and 档案目录, which must stay in step. The first
// half blocks the second table and expects no change; the second half removes the block and
// expects both rows renamed.
TEST_F(SizeCheckSavers, ArchiveModifyRenamesBothRowsOrNeither)
{
    const QStringList line{"2", "S1", "套", "B2", "王工", ""};
    // The index row cannot change: the series row stays as it was too.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_rename BEFORE UPDATE ON 档案目录 "
                                              "BEGIN SELECT RAISE(ABORT, 'index locked'); END;"));
    // Taken after the trigger exists and before the save, so the comparison shows that the S1 row
    // was restored or never touched.
    const QStringList before = series_rows();
    EXPECT_EQ(change(EntryMode::Modify, line, "B2", {"2", "S1", "套筒", "B5", "王工", ""}).result, SaveResult::Failed);
    EXPECT_EQ(seen.last()->caption, QStringLiteral("保存数据错误"));
    EXPECT_TRUE(seen.last()->text.contains(QStringLiteral("index locked")));
    EXPECT_EQ(series_rows(), before);

    // Renamed: 序号 is never written, the line keeps its text.
    exec_sql(home.system_db(), QStringLiteral("DROP TRIGGER no_rename"));
    seen.clear();
    // 77 in the 序号 cell must have no effect: the table keeps 2, and the returned line takes its 2
    // from the selected line.
    const auto o = change(EntryMode::Modify, line, "B2", {"77", "S1", "套筒", "B5", "王工", ""});
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(o.row.texts, (QStringList{"2", "S1", "套筒", "B5", "王工", ""}));
    // The row ends in an empty field, not in ~, because the empty 审核 cell replaces the NULL that
    // SetUp stored for B2.
    EXPECT_EQ(series_rows().at(1), QStringLiteral("2|S1|套筒|B5|王工|"));
    // Both checks are needed: the new name must be present and the old one gone, which rules out a
    // second index row beside the first.
    EXPECT_TRUE(index_rows().contains(QStringLiteral("S1|套筒|B5")));
    EXPECT_FALSE(index_rows().contains(QStringLiteral("S1|套|B2")));
    EXPECT_TRUE(seen.calls.empty());

    // A series without 审核: no audit lock, and a drawing that is gone is told.
    view.selector_text = QStringLiteral("S2");
    // The selector alone does not make the page fit: S2 has five columns, so the cell count and
    // captions must follow. shell.current_series still says S1, hence the table cannot be taken
    // from there.
    shell.entry_cell_count = 5;
    cells.captions = {"(1)序号", "(2)系列", "(3)名称", "(4)零件号", "(5)备注"};
    EXPECT_EQ(change(EntryMode::Modify, {"1", "S2", "杆", "Z9", ""}, "Z9", {"1", "S2", "杆", "Z9", "改"}).result,
              SaveResult::Saved);
    EXPECT_EQ(rows(home.system_db(), QStringLiteral("SELECT * FROM S2")), QStringList{"1|S2|杆|Z9|改"});
    seen.clear();
    EXPECT_EQ(change(EntryMode::Modify, {"1", "S2", "杆", "Z8", ""}, "Z8", {"1", "S2", "杆", "Z8", ""}).result,
              SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{kGuard});
}

// ---- 档案目录: audit -------------------------------------------------------------------

TEST_F(SizeCheckSavers, ArchiveAuditStampsWithTheSessionOperator)
{
    const QStringList a1{"1", "S1", "轴", "A1", "Admin", ""};
    // Any text in the 审核 cell asks for an audit, but the text itself is not used: 伪造 goes in and
    // the session operator Admin is stored.
    auto o = change(EntryMode::Audit, a1, "A1", {"1", "S1", "轴", "A1", "Admin", "伪造"});
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(o.row.texts.at(5), QStringLiteral("Admin"));
    // The cell is corrected as well, so the window shows the stored stamp and not the typed one.
    EXPECT_EQ(cells.text(5), QStringLiteral("Admin"));
    EXPECT_EQ(series_rows().at(0), QStringLiteral("1|S1|轴|A1|Admin|Admin"));
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.last()->text, QStringLiteral("完成审核，不能修改数据"));
    EXPECT_EQ(seen.last()->timeout_ms, 1500);

    seen.clear();
    // An empty 审核 cell asks for the opposite, and the stamp is cleared to an empty text. The line
    // returned by the audit serves as the selected line, as it would in the window.
    o = change(EntryMode::Audit, o.row.texts, "A1", {"1", "S1", "轴", "A1", "Admin", ""});
    ASSERT_EQ(o.result, SaveResult::Saved);
    EXPECT_EQ(series_rows().at(0), QStringLiteral("1|S1|轴|A1|Admin|"));
    EXPECT_EQ(seen.texts(), QStringList{"完成反审，可以修改数据"});

    // Nothing to audit on the item page, nor in a series without 审核.
    const QStringList before = series_rows();
    seen.clear();
    // Only the page changes here, so the refusal without a dialog comes from the page and not from
    // the row.
    shell.sub_page = QStringLiteral("检验项目");
    EXPECT_EQ(change(EntryMode::Audit, a1, "A1", {"1", "S1", "轴", "A1", "Admin", "x"}).result, SaveResult::Refused);
    archive_page();
    view.selector_text = QStringLiteral("S2");
    EXPECT_EQ(change(EntryMode::Audit, {"1", "S2", "杆", "Z9", ""}, "Z9", {"1", "S2", "杆", "Z9", "x"}).result,
              SaveResult::Refused);
    EXPECT_TRUE(seen.calls.empty());
    EXPECT_EQ(series_rows(), before);
}

// The right to audit depends on the role and on who entered the stored row. A department
// administrator may stamp B2, entered by 王工 of the same department 质检, but not A1; an ordinary
// user may not touch even a row entered under his own name.
TEST_F(SizeCheckSavers, ArchiveAuditNeedsTheRightOverTheStoredEnteredBy)
{
    const QStringList a1{"1", "S1", "轴", "A1", "Admin", ""};
    const QStringList b2{"2", "S1", "套", "B2", "王工", ""};
    shell.role = QStringLiteral("部门管理员");
    shell.operator_department = QStringLiteral("质检");
    shell.operator_name = QStringLiteral("王工");

    // A1 was entered by Admin of 系统管理; the cells claiming 王工 do not count.
    EXPECT_EQ(change(EntryMode::Audit, a1, "A1", {"1", "S1", "轴", "A1", "王工", "王工"}).result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{"你没有操作权限"});
    EXPECT_EQ(series_rows().at(0), QStringLiteral("1|S1|轴|A1|Admin|"));

    seen.clear();
    ASSERT_EQ(change(EntryMode::Audit, b2, "B2", {"2", "S1", "套", "B2", "王工", "王工"}).result, SaveResult::Saved);
    EXPECT_EQ(series_rows().at(1), QStringLiteral("2|S1|套|B2|王工|王工"));

    // The name and department stay those of 王工, so the role alone causes this refusal. The empty
    // cell would have removed the stamp, and the row must still carry it.
    shell.role = QStringLiteral("普通用户");
    seen.clear();
    EXPECT_EQ(change(EntryMode::Audit, b2, "B2", {"2", "S1", "套", "B2", "王工", ""}).result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{"你没有操作权限"});
    EXPECT_EQ(series_rows().at(1), QStringLiteral("2|S1|套|B2|王工|王工"));
}

// ---- 检验项目 --------------------------------------------------------------------------

TEST(CheckBaseValue, CasesOfPrefixNominalAndDeviations)
{
    // Messages quote these captions by position, so the list has to line up with the rows: index 3
    // is the nominal value, 4 to 7 the deviations.
    const QStringList captions{"(1)序号",   "(2)项目名称", "(3)前缀",   "(4)基准值",
                               "(5)上偏差", "(6)上内控",   "(7)下内控", "(8)下偏差"};
    // The four deviations may stay equal or fall from left to right but not rise: 0.1, 0.1, 0, 0
    // passes, while 0.1, 0.2, 0, 0 fails at the second value. The nominal value may carry a unit,
    // as 1.5mm does, but may not be negative unless the prefix holds ▲.
    struct Case {
        QStringList row;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {{"", "a", "Φ", "10", "0.2", "0.1", "-0.1", "-0.2"}, nullptr},
        {{"", "a", "Φ", "10", "0.1", "0.1", "0", "0"}, nullptr},  // equal neighbours pass
        {{"", "a", "Φ", "1.5mm", "0.1", "0", "0", "-0.1"}, nullptr},
        {{"", "a", "Φ", "10", "0.1", "0.2", "0", "0"}, "序号5-8偏差应依次减小"},
        {{"", "a", "Φ", "10", "0.1", "0.2", "0.3", "0.4"}, "序号5-8偏差应依次减小"},
        {{"", "a", "Φ", "-1", "0", "0", "0", "0"}, "基础值必须为数字"},
        // "▲" anywhere in the prefix skips the sign test of the nominal value.
        {{"", "a", "▲", "-1", "0", "0", "0", "0"}, nullptr},
        {{"", "a", "▲(A)", "-1", "0", "0", "0", "0"}, nullptr},
        {{"", "a", "(A)▲", "-1", "0", "0", "0", "0"}, nullptr},
        {{"", "a", "Φ", "10", "0.1", "", "0", "0"}, "【(6)上内控】没有录入数据"},
        {{"", "a", "Φ", "", "0.1", "0", "0", "0"}, "【(4)基准值】没有录入数据"},
    };
    for (const Case& c : cases) {
        const std::string what = c.row.join(QLatin1Char('|')).toStdString();
        // A new recorder for each case, so no clear() is needed.
        dialogs::Recorder seen;
        EXPECT_EQ(saving::check_base_value(c.row, captions), c.message == nullptr) << what;
        if (!c.message) {
            EXPECT_TRUE(seen.calls.empty()) << what;
            continue;
        }
        ASSERT_EQ(seen.calls.size(), 1u) << what;
        EXPECT_EQ(seen.last()->text, QString::fromUtf8(c.message)) << what;
        // A missing value is reported as a notice, with no style and 3000 ms. The other two
        // messages use the Question style, and their display time is not compared.
        const bool value_missing = seen.last()->kind == QStringLiteral("notice");
        EXPECT_EQ(seen.last()->style, value_missing ? int(dialogs::None) : int(dialogs::Question)) << what;
        if (value_missing) {
            EXPECT_EQ(seen.last()->timeout_ms, 3000) << what;
        }
    }
}

// Builds the 17 cells of the item page: three leading cells, five values and nine trailing cells.
// values must hold exactly five texts, or the later cells shift. Cell 13 carries 审 on purpose, so
// that the add tests can show that it is dropped.
QStringList item(const char* name, const char* prefix, QStringList values)
{
    QStringList row{"", QString::fromUtf8(name), QString::fromUtf8(prefix)};
    row << values;
    row << QStringList{"", "卡尺", "", "", "Admin", "审", "D2", "S1", ""};
    return row;
}

// Whether an item is text depends on the prefix after its last ")". For ▲(A) that part is empty,
// so the item is numeric and needs its values, although check_base_value skips the sign test for
// the same prefix.
TEST_F(SizeCheckSavers, ItemAddRefusals)
{
    item_page();
    struct Case {
        QStringList row;
        const char* text;
    } cases[] = {
        {item("", "Φ", {"10", "0.1", "0", "0", "-0.1"}), "【(2)项目名称】没有定义，文本型数据“前缀”首字符设为“▲”标志"},
        {item("直径", "Φ", {"10", "", "0", "0", "-0.1"}), "【(5)上偏差】没有定义，文本型数据“前缀”首字符需设为“▲”标志"},
        // The part after the last ")" is empty: a numeric item.
        {item("直径", "▲(A)", {"", "", "", "", ""}), "【(4)基准值】没有定义，文本型数据“前缀”首字符需设为“▲”标志"},
        {item("直径", "Φ", {"-1", "0.1", "0", "0", "-0.1"}), "基础值必须为数字"},
        {item("直径", "Φ", {"10", "0.1", "0.2", "0", "-0.1"}), "序号5-8偏差应依次减小"},
    };
    for (const Case& c : cases) {
        const std::string what = c.row.join(QLatin1Char('|')).toStdString();
        seen.clear();
        EXPECT_EQ(add(c.row, 0).result, SaveResult::Refused) << what;
        ASSERT_EQ(seen.calls.size(), 1u) << what;
        EXPECT_EQ(seen.last()->text, QString::fromUtf8(c.text)) << what;
    }
    // A drawing without its record table has no item columns to fill.
    item_page(QStringLiteral("B2"));
    seen.clear();
    // Failed and not Refused: the cells are valid and the save stops on the absent record table.
    // The row still names D2 in its own cell while the shell says B2, so both drawings are checked
    // for stray items.
    EXPECT_EQ(add(item("直径", "Φ", {"10", "0.1", "0", "0", "-0.1"}), 0).result, SaveResult::Failed);
    EXPECT_EQ(seen.last()->caption, QStringLiteral("保存数据错误"));
    EXPECT_TRUE(items_of(QStringLiteral("D2")).isEmpty());
    EXPECT_TRUE(items_of(QStringLiteral("B2")).isEmpty());
}

// D2 has two item columns, so missing_items falls from 1 to 0 over two adds and the third is
// refused. The list is reported as empty for both adds, yet the second item gets 序号 2, so the
// number comes from the stored items and not from the list as on the archive page.
TEST_F(SizeCheckSavers, ItemsAreAddedUpToTheItemColumns)
{
    item_page();
    // Numbers stored in their shortest form, the stamp never; the new line carries 自动编号.
    auto o = add(item("直径", "Φ", {"1.50", "+0.10", "0.05", "-0.05", "-0.1"}), 0);
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::Append);
    EXPECT_EQ(o.missing_items, std::optional<int>(1));
    QStringList stored = items_of(QStringLiteral("D2"));
    ASSERT_EQ(stored.size(), 1);
    // The value is not known beforehand, so it is read from the stored row and joined to the
    // expected text.
    const QString first_id = stored.at(0).section(QLatin1Char('|'), -1);
    EXPECT_EQ(stored.at(0), QStringLiteral("1|直径|Φ|1.5|0.1|0.05|-0.05|-0.1|~|") + first_id);
    EXPECT_EQ(o.row.texts.mid(0, 8), (QStringList{"1", "直径", "Φ", "1.5", "0.1", "0.05", "-0.05", "-0.1"}));
    // item() put 审 into this cell; the new line must show it empty, in agreement with the ~ in the
    // table.
    EXPECT_EQ(o.row.texts.at(13), QString());
    EXPECT_EQ(o.row.texts.at(16), first_id);

    // A second item, numbered after the drawing's first though the list shows none, with its own 自动编号.
    o = add(item("外观", "(A)▲", {"", "", "", "", ""}), 0);
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.missing_items, std::optional<int>(0));
    // ▲ follows the last ")" in (A)▲, which makes this a text item. Its empty values are accepted
    // and turned into zeros, in the cells as well as in the table.
    EXPECT_EQ(cells.texts.mid(3, 5), (QStringList{"0", "0", "0", "0", "0"}));
    stored = items_of(QStringLiteral("D2"));
    ASSERT_EQ(stored.size(), 2);
    const QString second_id = stored.at(1).section(QLatin1Char('|'), -1);
    EXPECT_NE(second_id, first_id);
    EXPECT_EQ(stored.at(1), QStringLiteral("2|外观|(A)▲|0|0|0|0|0|~|") + second_id);
    EXPECT_EQ(o.row.texts.at(16), second_id);

    // Every item column has its item.
    seen.clear();
    // A valid numeric item, so only the lack of a free column can refuse it. missing_items is
    // reported on a refusal too.
    o = add(item("长度", "L", {"10", "0.1", "0", "0", "-0.1"}), 2);
    EXPECT_EQ(o.result, SaveResult::Refused);
    EXPECT_EQ(o.missing_items, std::optional<int>(0));
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.last()->kind, QStringLiteral("message"));
    EXPECT_EQ(seen.last()->text, QStringLiteral("检测项目按设置已录入完毕"));
    EXPECT_EQ(items_of(QStringLiteral("D2")).size(), 2);
}

// Numbers whose shortest form would carry an exponent are stored in plain
// digits, so that they read back as the numbers typed.
TEST_F(SizeCheckSavers, ItemNumbersAreStoredInPlainDigits)
{
    item_page();
    // 0.00005 is the telling value, as its shortest form would be 5e-05. The empty prefix is
    // allowed for a numeric item.
    const auto o = add(item("孔距", "", {"100000", "0.0001", "0.00005", "-0.00005", "-0.0001"}), 0);
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    const QStringList stored = items_of(QStringLiteral("D2"));
    ASSERT_EQ(stored.size(), 1);
    // Only the start is compared, because 审核 and the generated 自动编号 follow.
    EXPECT_TRUE(stored.at(0).startsWith(QStringLiteral("1|孔距||100000|0.0001|0.00005|-0.00005|-0.0001|")))
        << stored.at(0).toStdString();
    EXPECT_EQ(o.row.texts.mid(3, 5), (QStringList{"100000", "0.0001", "0.00005", "-0.00005", "-0.0001"}));
}

TEST_F(SizeCheckSavers, ItemModifyWritesTheCellsAsTyped)
{
    // A1 is used because the fixture already gave it one stored item to modify.
    item_page(QStringLiteral("A1"));
    const QStringList stored = items_of(QStringLiteral("A1"));
    ASSERT_EQ(stored.size(), 1);
    const QString id = stored.at(0).section(QLatin1Char('|'), -1);
    // Repeats the stored item, with its 自动编号 in cell 16. Each step below copies this line and
    // spoils or changes only what it tests.
    const QStringList line{"1", "直径", "Φ", "10", "0.1", "0.05", "-0.05", "-0.1", "",
                           "",  "",     "",  "",   "",    "A1",   "S1",    id};

    QStringList texts = line;
    // A numeric item may not lose a deviation. The refusal is a box of kind message here, and its
    // wording differs slightly from the one for adding.
    texts[4] = QString();
    seen.clear();
    EXPECT_EQ(change(EntryMode::Modify, line, "A1", texts).result, SaveResult::Refused);
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.last()->kind, QStringLiteral("message"));
    EXPECT_EQ(seen.last()->text, QStringLiteral("【(5)上偏差】没有定义，文本型数据“前缀”首字符设为“▲”标志"));

    texts = line;
    // An empty 自动编号 means that no stored item is picked any more, so the user is told to select
    // again. A number that matches no row, tried next, gets kGuard instead.
    texts[16] = QString();
    seen.clear();
    EXPECT_EQ(change(EntryMode::Modify, line, "A1", texts).result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{"原选择数据修改已完成，继续修改请重新选择待更改数据"});

    texts = line;
    texts[16] = QStringLiteral("9999");
    seen.clear();
    EXPECT_EQ(change(EntryMode::Modify, line, "A1", texts).result, SaveResult::Refused);
    EXPECT_EQ(seen.texts(), QStringList{kGuard});

    // As typed: 1.50 stays 1.50; 序号 is never written.
    texts = line;
    texts[0] = QStringLiteral("8");
    texts[3] = QStringLiteral("1.50");
    seen.clear();
    // Unlike adding, modifying does not shorten numbers: 1.50 is stored as 1.50. The typed 序号 8 is
    // ignored and both the table and the returned line keep 1.
    auto o = change(EntryMode::Modify, line, "A1", texts);
    ASSERT_EQ(o.result, SaveResult::Saved) << seen.texts().join('|').toStdString();
    EXPECT_EQ(o.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(o.row.texts.at(0), QStringLiteral("1"));
    EXPECT_EQ(o.row.texts.at(3), QStringLiteral("1.50"));
    EXPECT_EQ(items_of(QStringLiteral("A1")), QStringList{"1|直径|Φ|1.50|0.1|0.05|-0.05|-0.1||" + id});

    // A text item's values become zeros, empty cells or not.
    texts = line;
    // The new prefix turns the numeric item into a text item, so the five empty cells that follow
    // no longer cause a refusal. Zeros replace the values stored by the previous step, including
    // 1.50.
    texts[2] = QStringLiteral("▲");
    for (int i = 3; i <= 7; ++i) texts[i] = QString();
    ASSERT_EQ(change(EntryMode::Modify, line, "A1", texts).result, SaveResult::Saved);
    EXPECT_EQ(cells.texts.mid(3, 5), (QStringList{"0", "0", "0", "0", "0"}));
    EXPECT_EQ(items_of(QStringLiteral("A1")), QStringList{"1|直径|▲|0|0|0|0|0||" + id});
}

}  // namespace
