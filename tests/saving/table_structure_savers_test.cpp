/*
 * Exercises the savers that add, modify and reset the layout rows in Tablewidth, 检验表头 and 检验表尾,
 * and checks that a series' archive table keeps the columns its layout rows describe. A fixture
 * fills a database and the window state the savers read; its page(), add() and modify() helpers
 * set sub-page, mode, cells and selection before calling a saver. page() has to run before add()
 * or modify(), because the sub-page decides which layout table is written and how many cells a row
 * has. Tests then compare the outcome with three independent witnesses: the stored rows, the
 * columns of the archive table and the recorded dialogs.
 */
#include "saving/table_structure_savers.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/series_tables.h"
#include "platform/desktop/dialogs.h"
#include "saving/data_input.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using saving::ListChange;

// The order counts: it is the expected column order of a fresh archive table, and entry r is also
// the name expected in the default row numbered r + 1.
const QStringList kDefaultColumns = {QStringLiteral("序号"), QStringLiteral("系列"), QStringLiteral("名称"),
                                     QStringLiteral("图号"), QStringLiteral("图片"), QStringLiteral("图片路径"),
                                     QStringLiteral("备注")};

// Series S1 with the seven default archive columns and its own column 材质
// (eighth), its archive table, the header field 炉号 and the footer field 审核;
// series S2 without layout. The window shows S1 on 档案表头.
class TableStructureSavers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The series go in first because reset_tablewidth reads 基础资料 and gives up when it cannot.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', '');
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 50, '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '审核', 50, '');
        )"));
        // Runs before 材质 is inserted: a reset replaces the series' rows with the seven defaults,
        // so a column of its own added earlier would be lost.
        ASSERT_TRUE(saving::reset_tablewidth(QStringLiteral("S1")));
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO Tablewidth VALUES (8, 'S1', '材质', 50, '显示', '')"));
        // The 材质 row was written straight into Tablewidth, past the savers, so the table has to be
        // rebuilt here to gain its eighth column.
        ASSERT_EQ(series_table::create_series_table(QStringLiteral("S1")), series_table::SeriesTable::Rebuilt);
        ASSERT_EQ(columns(QStringLiteral("S1")), (kDefaultColumns + QStringList{QStringLiteral("材质")}));
        shell = test_shell::admin(QStringLiteral("表结构设置"), QString(), QStringLiteral("新增"));
        view.selector_text = QStringLiteral("S1");
        // Must not be zero: with an empty series selector an add is refused before anything is
        // stored.
        view.selector_count = 2;
        page(QStringLiteral("档案表头"));
    }

    // The sub-page with its cells: 档案表头 has 显示 before 备注.
    void page(const QString& sub_page)
    {
        shell.sub_page = sub_page;
        const bool archive = sub_page == QStringLiteral("档案表头");
        // The captions are quoted in refusal texts, so an empty second cell is reported as
        // 【(2)系列】没有录入数据. Their numbers count from 1, while cell indexes count from 0.
        cells.captions = {QStringLiteral("(1)序号"), QStringLiteral("(2)系列"), QStringLiteral("(3)名称"),
                          QStringLiteral("(4)数据长")};
        cells.captions << (archive ? QStringLiteral("(5)显示") : QStringLiteral("(5)备注"));
        if (archive) cells.captions << QStringLiteral("(6)备注");
        // Kept equal to the captions: 6 cells on 档案表头, 5 on the header and footer pages.
        shell.entry_cell_count = int(cells.captions.size());
    }

    db::RowSet query(const QString& sql)
    {
        // A new connection for each call, so the result shows what is stored in the file and not
        // the state of a saver's own connection.
        db::Connection c = fun_ml::connect(home.system_db());
        return c.query(sql);
    }
    QStringList columns(const QString& table)
    {
        const auto f = accessfield::table_field_list(home.system_db(), table);
        // A failed field read becomes an empty list, which then fails a comparison with expected
        // columns instead of crashing the test.
        return f ? f->names : QStringList();
    }
    // The rows of a layout table for a series, each as its texts joined by "/".
    QStringList rows(const QString& table, const QString& series = QStringLiteral("S1"))
    {
        db::Connection c = fun_ml::connect(home.system_db());
        // A table name cannot be bound as a parameter, so it is pasted in as a quoted identifier;
        // the series is bound. Sorting by 序号 lets the tests take last() for the newest row.
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT * FROM \"%1\" WHERE 系列 = ? ORDER BY 序号").arg(table), {series});
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList texts;
            // text() takes the field first and the row second. An empty closing 备注 leaves a
            // trailing slash, as in 8/S1/材质/50/显示/.
            for (int f = 0; f < rs.fieldCount(); ++f) texts << rs.text(f, r);
            out << texts.join(QLatin1Char('/'));
        }
        return out;
    }
    void products(int n)
    {
        // Each %1 is replaced in one arg() call, so i = 3 gives number 3 and drawing A3. These
        // rows are what freezes the archive columns of S1.
        for (int i = 1; i <= n; ++i)
            exec_sql(home.system_db(),
                     QStringLiteral("INSERT INTO S1 (序号, 系列, 名称, 图号) VALUES (%1, 'S1', '轴', 'A%1')").arg(i));
    }
    void record_table_made()
    {
        // No record table is created: a row for the series in 检验数量 is what the savers take as the
        // sign that one exists.
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) "
                                "VALUES ('S1', 'A1', 3, 0, 0, 0, 0)"));
    }

    // row holds the cell texts in caption order; lines is the number of rows the window's list is
    // said to show.
    saving::SaveOutcome add(const QStringList& row, int lines)
    {
        shell.mode = EntryMode::Add;
        view.row_count = lines;
        cells.texts = row;
        saving::SaveContext ctx{shell, cells, view};
        // The saver works on this member and not on the caller's list, so a test can read what it
        // writes back: a typed number 99 comes back as 9.
        added_row = row;
        return saving::save_size_table(ctx, added_row);
    }
    // Modifies the row picked as (series, kept, length) into the cells' texts.
    saving::SaveOutcome modify(const QString& kept, const QString& kept_length, const QStringList& texts)
    {
        shell.mode = EntryMode::Modify;
        shell.current_operation = QStringLiteral("修改");
        shell.picked_key = kept;
        // The picked row is remembered as series, old name and old length joined by backslashes,
        // for example S1\材质\50.
        shell.picked_structure_row = QStringLiteral("S1\\") + kept + QStringLiteral("\\") + kept_length;
        QStringList picked = texts;
        // The selected row gets the old name but otherwise the new texts. A changed length
        // therefore differs from the old one only in picked_structure_row, not in the selection.
        picked[2] = kept;
        view.selected = saving::ListRow{picked, {}};
        cells.texts = texts;
        saving::SaveContext ctx{shell, cells, view};
        return saving::sizetablechange(ctx);
    }
    // Needs at least one recorded dialog, so use it only after a step that is expected to show
    // one.
    const dialogs::Recorder::Call& last() const { return *seen.last(); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    ProgramFolder home;
    ShellState shell;
    saving::EntryCells cells;
    saving::WindowView view;
    QStringList added_row;
    // Already recording during SetUp, and it accumulates over a whole test. Tests that count calls
    // or look for one particular dialog clear it first.
    dialogs::Recorder seen;
};

TEST_F(TableStructureSavers, AnAddedArchiveColumnIsNumberedShownAndBuiltIntoTheTable)
{
    // The typed number 99 and the empty 显示 are both there to be replaced: the row must be stored
    // with 9, the next number after the eight existing columns, and with 显示.
    const auto outcome = add({"99", "S1", "硬度", "30", "", "布氏"}, 8);
    ASSERT_EQ(outcome.result, SaveResult::Saved);
    EXPECT_EQ(outcome.list_change, ListChange::Append);
    EXPECT_EQ(outcome.row.texts, (QStringList{"9", "S1", "硬度", "30", "显示", "布氏"}));
    EXPECT_EQ(added_row.value(0), QStringLiteral("9"));
    EXPECT_EQ(cells.text(4), QStringLiteral("显示"));
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).last(), QStringLiteral("9/S1/硬度/30/显示/布氏"));
    EXPECT_EQ(columns(QStringLiteral("S1")),
              (kDefaultColumns + QStringList{QStringLiteral("材质"), QStringLiteral("硬度")}));
    // A successful save is silent; this also covers the dialogs of SetUp, as nothing has cleared
    // the recorder.
    EXPECT_TRUE(seen.calls.empty());

    // The window's add slot is this saver.
    cells.texts = QStringList{"", "S1", "布氏", "50", "隐藏", ""};
    // The list would now show the column added above. The mode is still Add from add(), so only
    // the cells and the row count are renewed.
    view.row_count = 9;
    saving::SaveContext ctx{shell, cells, view};
    ASSERT_TRUE(saving::data_input(ctx).saved());
    EXPECT_EQ(columns(QStringLiteral("S1")).last(), QStringLiteral("布氏"));

    // A row of another series keeps the series it carries and is numbered within it.
    ASSERT_TRUE(add({"", "S2", "图号", "50", "隐藏", ""}, 8).saved());
    EXPECT_EQ(rows(QStringLiteral("Tablewidth"), QStringLiteral("S2")), QStringList{"1/S2/图号/50/隐藏/"});
    // S2 had neither layout rows nor defaults, so its table is made with this single column.
    EXPECT_EQ(columns(QStringLiteral("S2")), QStringList{QStringLiteral("图号")});
}

TEST_F(TableStructureSavers, HeaderAndFooterFieldsAreAddedToTheirPage)
{
    for (const char* sub : {"检验表头", "检验表尾"}) {
        SCOPED_TRACE(sub);
        page(QString::fromUtf8(sub));
        const auto outcome = add({"", "S1", "班组", "255", "备"}, 1);
        ASSERT_EQ(outcome.result, SaveResult::Saved);
        EXPECT_EQ(outcome.row.texts, (QStringList{"2", "S1", "班组", "255", "备"}));
        EXPECT_EQ(rows(QString::fromUtf8(sub)).last(), QStringLiteral("2/S1/班组/255/备"));
        // Header and footer share one set of names per series. If 班组 stayed in 检验表头, the second
        // round would be refused on 检验表尾 as already entered.
        exec_sql(home.system_db(),
                 QStringLiteral("DELETE FROM \"%1\" WHERE 名称 = '班组'").arg(QString::fromUtf8(sub)));
    }
    EXPECT_EQ(columns(QStringLiteral("S1")).size(), 8) << "no archive table is touched";
}

TEST_F(TableStructureSavers, AddRefusalsStoreNothing)
{
    // The timeout tells the groups of checks apart: 1200 for a missing text, 1500 for a malformed
    // name or length and for an archive name already taken, 2000 for names that header and footer
    // fields may not use, 2500 for a series other than the one set. Two rows look odd on purpose:
    // 材质 with a trailing space still counts as a duplicate of 材质, and TAB12 shows that the
    // tab-and-digits rule ignores case.
    struct Case {
        const char* page;
        QStringList row;
        const char* text;
        int timeout;
    } cases[] = {
        {"档案表头", {"", "", "硬度", "50", "", ""}, "【(2)系列】没有录入数据", 1200},
        {"档案表头", {"", "S1", "", "50", "", ""}, "【(3)名称】没有录入数据", 1200},
        {"档案表头", {"", "S1", "硬度", "", "", ""}, "【(4)数据长】没有录入数据", 1200},
        {"档案表头", {"", "S1", "硬(度)", "50", "", ""}, "【(3)名称】含括号或控制字符，不能录入数据", 1500},
        {"档案表头", {"", "S1", "硬\t度", "50", "", ""}, "【(3)名称】含括号或控制字符，不能录入数据", 1500},
        {"档案表头", {"", "S1", "硬度", "0", "", ""}, "【(4)数据长】须为1至65535的整数，不能录入数据", 1500},
        {"档案表头", {"", "S1", "硬度", "65536", "", ""}, "【(4)数据长】须为1至65535的整数，不能录入数据", 1500},
        {"档案表头", {"", "S1", "硬度", "5.5", "", ""}, "【(4)数据长】须为1至65535的整数，不能录入数据", 1500},
        {"档案表头", {"", "S1", "硬度", "-50", "", ""}, "【(4)数据长】须为1至65535的整数，不能录入数据", 1500},
        {"档案表头", {"", "S1", "图号", "50", "", ""}, "图号已录入，不能录入数据", 1500},
        {"档案表头", {"", "S1", "材质 ", "50", "", ""}, "材质 已录入，不能录入数据", 1500},
        {"检验表头", {"", "S1", "日期", "50", ""}, "日期为程序专用，不能录入数据", 2000},
        {"检验表尾", {"", "S1", "序号", "50", ""}, "序号为程序专用，不能录入数据", 2000},
        {"检验表头", {"", "S1", "tab3", "50", ""}, "tab3与检验项目的列名相同，不能录入数据", 2000},
        {"检验表尾", {"", "S1", "TAB12", "50", ""}, "TAB12与检验项目的列名相同，不能录入数据", 2000},
        {"检验表头", {"", "S2", "班组", "50", ""}, "导入系列【S2】和设定【S1】不同，不能导入本行数据", 2500},
        {"检验表头", {"", "S1", "审核", "50", ""}, "审核检验表头或检验表尾已录入，不能录入数据", 2000},
        {"检验表尾", {"", "S1", "炉号", "50", ""}, "炉号检验表头或检验表尾已录入，不能录入数据", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        page(QString::fromUtf8(c.page));
        seen.clear();
        EXPECT_EQ(add(c.row, 8).result, SaveResult::Refused);
        // Exactly one dialog per refusal: the checks stop at the first one that fails.
        ASSERT_EQ(seen.calls.size(), 1u);
        EXPECT_EQ(last().kind, QStringLiteral("notice"));
        EXPECT_EQ(last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(last().timeout_ms, c.timeout);
    }
    // Names that merely contain a reserved word or digits pass.
    page(QStringLiteral("检验表头"));
    EXPECT_TRUE(add({"", "S1", "tab", "50", ""}, 1).saved());
    // 65535 is the largest length accepted; 65536 is refused in the table above.
    EXPECT_TRUE(add({"", "S1", "日期2", "65535", ""}, 2).saved());

    // The row added next would be valid, so the refusal can only come from the empty selector.
    view.selector_count = 0;
    seen.clear();
    EXPECT_EQ(add({"", "S1", "班组", "50", ""}, 3).result, SaveResult::Refused);
    EXPECT_EQ(last().kind, QStringLiteral("message"));
    EXPECT_EQ(last().text, QStringLiteral("系列无数据：请在【系统设置→系统基础数据→系列】中添加"));

    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).size(), 8);
    // 炉号 from SetUp plus the two names accepted above, tab and 日期2; none of the refused rows is
    // among them.
    EXPECT_EQ(rows(QStringLiteral("检验表头")).size(), 3);
    EXPECT_EQ(rows(QStringLiteral("检验表尾")).size(), 1);
    EXPECT_EQ(columns(QStringLiteral("S1")).size(), 8);
}

TEST_F(TableStructureSavers, ArchiveColumnsFreezeOnceTheSeriesHasProducts)
{
    // Three products, the number quoted as 3组 in both refusal texts. The add and modify savers
    // word the refusal differently, so each is compared in full.
    products(3);
    EXPECT_EQ(add({"", "S1", "硬度", "50", "", ""}, 8).result, SaveResult::Refused);
    EXPECT_EQ(last().kind, QStringLiteral("message"));
    EXPECT_EQ(last().text, QStringLiteral("S1系列录入数据后，仅能修改“显示”和“备注”选项\r\r"
                                          "S1系列已录入3组数据，不能更新档案表头\r\r"
                                          "可先导出当前系列全部数据\r\r"
                                          "重新设置档案表头后，再根据实际情况重新导入数据"));

    // 显示 and 备注 still change, the table stays with its products.
    ASSERT_TRUE(
        modify(QStringLiteral("材质"), QStringLiteral("50"), {"8", "S1", "材质", "50", "隐藏", "钢号"}).saved());
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).last(), QStringLiteral("8/S1/材质/50/隐藏/钢号"));

    // The first row changes only the name and the second only the length: either one is a change
    // of structure and is refused once products exist.
    for (const QStringList& texts :
         {QStringList{"8", "S1", "材料", "50", "隐藏", ""}, QStringList{"8", "S1", "材质", "255", "隐藏", ""}}) {
        seen.clear();
        EXPECT_EQ(modify(QStringLiteral("材质"), QStringLiteral("50"), texts).result, SaveResult::Refused);
        EXPECT_EQ(last().kind, QStringLiteral("message"));
        EXPECT_EQ(last().text, QStringLiteral("档案目录录入数据后，仅能修改“显示”和“备注”选项\r\r"
                                              "档案目录已录入3组数据，不能更新【档案目录】结构\r\r"
                                              "可先导出全部数据\r\r"
                                              "重新设置档案表头后，再根据实际情况重新导入数据"));
    }
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).size(), 8);
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).last(), QStringLiteral("8/S1/材质/50/隐藏/钢号"));
    EXPECT_EQ(columns(QStringLiteral("S1")), (kDefaultColumns + QStringList{QStringLiteral("材质")}));
    // The products are still there, so the permitted change of 显示 and 备注 did not rebuild the
    // table.
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM S1")).text(0, 0), QStringLiteral("3"));
}

TEST_F(TableStructureSavers, HeaderAndFooterFieldsFreezeOnceARecordTableExists)
{
    // The freeze covers both pages: an add is tried on the footer, a modify on the header.
    record_table_made();
    page(QStringLiteral("检验表尾"));
    EXPECT_EQ(add({"", "S1", "班组", "50", ""}, 1).result, SaveResult::Refused);
    EXPECT_EQ(last().kind, QStringLiteral("message"));
    EXPECT_EQ(last().caption, dialogs::program_caption());
    EXPECT_EQ(last().text, QStringLiteral("系列【S1】已生成记录表，不能更改检验表头表尾，只可修改备注\r\r"
                                          "重新设置需先导出当前系列全部记录\r\r"
                                          "再次设置检验表头表尾后，根据实际情况重新录入数据"));

    page(QStringLiteral("检验表头"));
    // Name and length equal the picked ones and only 备注 differs, which stays allowed.
    ASSERT_TRUE(modify(QStringLiteral("炉号"), QStringLiteral("50"), {"1", "S1", "炉号", "50", "熔炼批"}).saved());
    EXPECT_EQ(rows(QStringLiteral("检验表头")), QStringList{"1/S1/炉号/50/熔炼批"});
    seen.clear();
    EXPECT_EQ(modify(QStringLiteral("炉号"), QStringLiteral("50"), {"1", "S1", "批号", "50", ""}).result,
              SaveResult::Refused);
    EXPECT_EQ(last().caption, dialogs::program_caption());
    EXPECT_EQ(last().text, QStringLiteral("系列【S1】生成数据表后，仅能修改“备注”选项\r\r"
                                          "系列【S1】已生成数据表，不能更改表头表尾\r\r"
                                          "可先导出本系列全部数据\r\r"
                                          "重新设置表头表尾后，再根据实际情况重新导入数据"));
    EXPECT_EQ(rows(QStringLiteral("检验表头")), QStringList{"1/S1/炉号/50/熔炼批"});
}

TEST_F(TableStructureSavers, AFreezeReadThatFailsRefusesAndAMissingTableCountsAsEmpty)
{
    // The archive table lost its 系列 column: its products cannot be counted.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE S1; CREATE TABLE S1 (序号 INTEGER, 图号 TEXT)"));
    // Counting products by 系列 now raises an error. An unreadable count must refuse the change;
    // taken as zero, it would let the structure change under existing products.
    EXPECT_EQ(add({"", "S1", "硬度", "50", "", ""}, 8).result, SaveResult::Refused);
    EXPECT_EQ(last().text, QStringLiteral("读取系列【S1】的档案目录失败，不能更改档案表头"));
    EXPECT_EQ(modify(QStringLiteral("材质"), QStringLiteral("50"), {"8", "S1", "材料", "50", "显示", ""}).result,
              SaveResult::Refused);
    EXPECT_EQ(last().text, QStringLiteral("读取系列【S1】的档案目录失败，不能更改档案表头"));
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).size(), 8);

    // Without its table the series has no products: the column is added and the table built.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE S1"));
    ASSERT_TRUE(add({"", "S1", "硬度", "50", "", ""}, 8).saved());
    EXPECT_EQ(columns(QStringLiteral("S1")).last(), QStringLiteral("硬度"));

    // Here a missing table is a failed read, unlike the missing archive table above: without 检验数量
    // nobody can tell whether records exist, so the change is refused.
    exec_sql(home.system_db(), QStringLiteral("ALTER TABLE 检验数量 RENAME TO 检验数量_旧"));
    page(QStringLiteral("检验表头"));
    EXPECT_EQ(add({"", "S1", "班组", "50", ""}, 1).result, SaveResult::Refused);
    EXPECT_EQ(last().text, QStringLiteral("读取系列【S1】的检验数量失败，不能更改检验表头表尾"));
    EXPECT_EQ(rows(QStringLiteral("检验表头")).size(), 1);
}

TEST_F(TableStructureSavers, RenamingAnArchiveColumnRenamesTheTablesColumn)
{
    const auto outcome = modify(QStringLiteral("材质"), QStringLiteral("50"), {"8", "S1", "材料", "30", "", "备"});
    ASSERT_EQ(outcome.result, SaveResult::Saved);
    EXPECT_EQ(outcome.list_change, ListChange::ReplaceSelected);
    EXPECT_EQ(outcome.row.texts, (QStringList{"8", "S1", "材料", "30", "显示", "备"}));
    EXPECT_EQ(cells.text(4), QStringLiteral("显示")) << "an empty 显示 shows the column on modify too";
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).last(), QStringLiteral("8/S1/材料/30/显示/备"));
    // The new name stands in the eighth place where 材质 was, so the column was renamed in place.
    EXPECT_EQ(columns(QStringLiteral("S1")), (kDefaultColumns + QStringList{QStringLiteral("材料")}));

    // Saving again without picking again: the kept name is still the old one.
    seen.clear();
    // The kept name 材质 no longer has a row, so the typed 材料 is not recognised as the row's own
    // name and collides with the stored one. The new 备注 is dropped with it.
    EXPECT_EQ(modify(QStringLiteral("材质"), QStringLiteral("50"), {"8", "S1", "材料", "30", "显示", "又"}).result,
              SaveResult::Refused);
    EXPECT_EQ(last().text, QStringLiteral("材料名称已录入，名称不能重复"));
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).last(), QStringLiteral("8/S1/材料/30/显示/备"));
}

TEST_F(TableStructureSavers, ArchiveModifyRefusals)
{
    // focus is the index of the cell the user is sent back to: 2 for the name, captioned (3), and
    // 3 for the length, captioned (4). It is -1 when no cell is to blame, as with a reserved
    // column or a picked name that has no row.
    struct Case {
        const char* kept;
        QStringList texts;
        const char* kind;
        const char* text;
        int focus;
    } cases[] = {
        {"材质", {"8", "S1", "图号", "50", "显示", ""}, "notice", "图号名称已录入，名称不能重复", 2},
        {"图号", {"4", "S1", "件号", "50", "显示", ""}, "message", "系统保留名称，不能修改", -1},
        {"材质", {"8", "S1", "材(质)", "50", "显示", ""}, "notice", "【(3)名称】含括号或控制字符，不能录入数据", 2},
        {"材质", {"8", "S1", "", "50", "显示", ""}, "notice", "【(3)名称】没有录入数据", 2},
        {"材质", {"8", "S1", "材质", "七十", "显示", ""}, "notice", "【(4)数据长】须为1至65535的整数，不能录入数据", 3},
        {"无此列",
         {"9", "S1", "新列", "50", "显示", ""},
         "notice",
         "修改保存出错：多次保存请先选中待修改行，修改后再保存",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        seen.clear();
        const auto outcome = modify(QString::fromUtf8(c.kept), QStringLiteral("50"), c.texts);
        EXPECT_EQ(outcome.result, SaveResult::Refused);
        EXPECT_EQ(outcome.focus_cell, c.focus);
        ASSERT_EQ(seen.calls.size(), 1u);
        EXPECT_EQ(last().kind, QString::fromUtf8(c.kind));
        EXPECT_EQ(last().text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(columns(QStringLiteral("S1")), (kDefaultColumns + QStringList{QStringLiteral("材质")}));
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).size(), 8);

    // A reserved column keeps its name; its 显示, 备注 and 数据长 still change.
    ASSERT_TRUE(
        modify(QStringLiteral("图号"), QStringLiteral("50"), {"4", "S1", "图号", "30", "隐藏", "件号"}).saved());
    // Index 3 is the row numbered 4, since the rows are sorted by 序号 from 1.
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).at(3), QStringLiteral("4/S1/图号/30/隐藏/件号"));
}

TEST_F(TableStructureSavers, HeaderAndFooterModify)
{
    page(QStringLiteral("检验表头"));
    // The cases below build on this rename: 批号 is now the header's name, which makes it taken for
    // the footer and the kept name for the header.
    ASSERT_TRUE(modify(QStringLiteral("炉号"), QStringLiteral("50"), {"1", "S1", "批号", "255", "改"}).saved());
    EXPECT_EQ(rows(QStringLiteral("检验表头")), QStringList{"1/S1/批号/255/改"});

    struct Case {
        const char* page;
        const char* kept;
        QStringList texts;
        const char* text;
    } cases[] = {
        {"检验表尾", "审核", {"1", "S1", "批号", "50", ""}, "批号检验表头或表尾已录入，名称不能重复"},
        {"检验表头", "批号", {"1", "S1", "审核", "50", ""}, "审核检验表头或表尾已录入，名称不能重复"},
        {"检验表头", "批号", {"1", "S1", "日期", "50", ""}, "日期为程序专用，不能录入数据"},
        {"检验表尾", "审核", {"1", "S1", "tab1", "50", ""}, "tab1与检验项目的列名相同，不能录入数据"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        page(QString::fromUtf8(c.page));
        seen.clear();
        EXPECT_EQ(modify(QString::fromUtf8(c.kept), QStringLiteral("50"), c.texts).result, SaveResult::Refused);
        EXPECT_EQ(last().text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(rows(QStringLiteral("检验表头")), QStringList{"1/S1/批号/255/改"});
    EXPECT_EQ(rows(QStringLiteral("检验表尾")), QStringList{"1/S1/审核/50/"});
}

TEST_F(TableStructureSavers, AColumnAndItsTableChangeTogetherOrNotAtAll)
{
    // The new table cannot be made (an index holds the name): the added row goes too.
    exec_sql(home.system_db(), QStringLiteral("CREATE TABLE other (x TEXT); CREATE INDEX S2 ON other (x)"));
    EXPECT_EQ(add({"", "S2", "图号", "50", "显示", ""}, 0).result, SaveResult::Refused);
    EXPECT_EQ(last().text, QStringLiteral("建立档案目录出错，请注意系列名称不能包含空格或特殊字符"));
    // An empty result shows that the row's insert was undone along with the failed table.
    EXPECT_TRUE(rows(QStringLiteral("Tablewidth"), QStringLiteral("S2")).isEmpty());

    // The table's column cannot take the new name: the row keeps the old one.
    exec_sql(home.system_db(), QStringLiteral("ALTER TABLE S1 ADD COLUMN 多余 TEXT"));
    EXPECT_EQ(modify(QStringLiteral("材质"), QStringLiteral("50"), {"8", "S1", "多余", "50", "显示", ""}).result,
              SaveResult::Refused);
    EXPECT_EQ(last().text, QStringLiteral("系列【S1】档案目录的【材质】列不能改名为【多余】，表结构没有修改"));
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).last(), QStringLiteral("8/S1/材质/50/显示/"));
    EXPECT_TRUE(columns(QStringLiteral("S1")).contains(QStringLiteral("材质")));

    // A write the file refuses is a failure that says so.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_add BEFORE INSERT ON Tablewidth "
                                              "BEGIN SELECT RAISE(ABORT, 'layout locked'); END;"));
    EXPECT_EQ(add({"", "S1", "硬度", "50", "显示", ""}, 8).result, SaveResult::Failed);
    EXPECT_EQ(last().kind, QStringLiteral("message"));
    EXPECT_TRUE(last().text.contains(QStringLiteral("layout locked")));
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")).size(), 8);
    // The eight columns of SetUp and 多余; 硬度 did not get in.
    EXPECT_EQ(columns(QStringLiteral("S1")).size(), 9);
}

// ---- reset_tablewidth ----------------------------------------------------------------

TEST_F(TableStructureSavers, ResetTablewidthWritesTheSevenDefaultsAndTheirTable)
{
    // S1 starts with 材质 as an eighth row, so the seven rows counted below also show that a reset
    // discards the series' own columns.
    ASSERT_TRUE(saving::reset_tablewidth(QStringLiteral("S1")));
    const db::RowSet rs = accessfield::select_rows(home.system_db(), accessfield::keys::kTableWidths,
                                                   QStringLiteral("S1"), accessfield::ReadContext());
    ASSERT_EQ(rs.recordCount(), 7);
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(rs.text(0, r), QString::number(r + 1));
        EXPECT_EQ(rs.text(2, r), kDefaultColumns[r]);
        EXPECT_EQ(rs.text(5, r), QString());
    }
    // Field 3 of row index 4 is the length of 图片. That column is wider than a plain one and
    // hidden, while 图号 at index 3 is shown.
    EXPECT_EQ(rs.text(3, 4), QStringLiteral("255"));
    EXPECT_EQ(rs.text(4, 3), QStringLiteral("显示"));
    EXPECT_EQ(rs.text(4, 4), QStringLiteral("隐藏"));
    EXPECT_EQ(columns(QStringLiteral("S1")), kDefaultColumns);
    EXPECT_FALSE(saving::reset_tablewidth(QStringLiteral("mail_data")));
}

TEST_F(TableStructureSavers, ResetTablewidthChangesNothingWhenTheTableCannotBeRebuilt)
{
    // Taken before any fault is set up; each failed reset must leave exactly these rows and
    // columns, 材质 included.
    const QStringList own = rows(QStringLiteral("Tablewidth"));
    const QStringList table = columns(QStringLiteral("S1"));
    // setup causes the fault and undo removes it, so one case cannot affect the next. The trigger
    // strikes at 图片, the fifth default, so the reset breaks off partway and has to take back what
    // it had already changed.
    struct {
        const char* fault;
        const char* setup;
        const char* undo;
        const char* notice;
    } cases[] = {
        {"the table holds a product", "INSERT INTO S1 (序号, 图号) VALUES (1, 'A1')", "DELETE FROM S1",
         "系列【S1】的档案目录已有1条记录，不能重建"},
        {"the series list cannot be read", "ALTER TABLE 基础资料 RENAME TO 基础资料_旧",
         "ALTER TABLE 基础资料_旧 RENAME TO 基础资料", "读取系列【S1】的档案表头失败，档案目录未重建"},
        {"a default row cannot be written",
         "CREATE TRIGGER no_picture BEFORE INSERT ON Tablewidth WHEN NEW.名称 = '图片' "
         "BEGIN SELECT RAISE(ABORT, 'no pictures'); END",
         "DROP TRIGGER no_picture", "系列【S1】的档案目录重建失败，未作任何更改"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        exec_sql(home.system_db(), QString::fromUtf8(c.setup));
        seen.clear();
        EXPECT_FALSE(saving::reset_tablewidth(QStringLiteral("S1")));
        // Undone before the comparison, so the rows and columns are read from a working database.
        exec_sql(home.system_db(), QString::fromUtf8(c.undo));
        EXPECT_EQ(rows(QStringLiteral("Tablewidth")), own) << "the archive columns stay";
        EXPECT_EQ(columns(QStringLiteral("S1")), table);
        EXPECT_EQ(seen.texts(), QStringList{QString::fromUtf8(c.notice)});
    }
    // The table that cannot be made leaves the rows as they were.
    exec_sql(home.system_db(),
             QStringLiteral("DROP TABLE S1; CREATE TABLE other (x TEXT); CREATE INDEX S1 ON other (x)"));
    seen.clear();
    // With S1 dropped and an index holding its name, the table cannot be made again. No undo
    // follows, as this is the last step of the test.
    EXPECT_FALSE(saving::reset_tablewidth(QStringLiteral("S1")));
    EXPECT_EQ(rows(QStringLiteral("Tablewidth")), own);
    EXPECT_EQ(seen.texts(), QStringList{QStringLiteral("建立档案目录出错，请注意系列名称不能包含空格或特殊字符")});
}

}  // namespace
