/*
 * Checks the computed layout of a window's list and entry panel: source table, captions, column
 * widths, cell places, locks, hidden rows and scroll range, all in twips. shell_for names the
 * window and sub-page, and mdimain_grid_set reads the fields from the databases of a temporary
 * program folder and gives a GridLayout or nothing. On success it also writes the cell count,
 * column counts and mode back into the shell; on refusal the shell must stay as it was, so the
 * tests put telltale values there first. Message boxes land in a recorder. The last tests call
 * entry_panel and list_helpers directly, without a database.
 */
#include "mainwindow/layout_engine.h"
#include "data/db_files.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/dialogs.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace mod_mdimain_set;

// Captions measured as 150 twips per character, so that the cell left is easy to follow.
PanelMetrics metrics(int panel_width = 6000, int main_height = 9000)
{
    // The caption (1)序号 has 5 characters and so measures 750.
    return {panel_width, main_height, [](const QString& caption) { return int(caption.size()) * 150; }};
}

// The caption 零件号 differs from the field name 图号, so a test can see where the shell's caption
// replaces the field's. The count 7 must be overwritten by a layout that succeeds and survive one
// that is refused.
ShellState shell_for(const QString& window, const QString& sub_page = QString())
{
    ShellState s = test_shell::at(window, sub_page, QStringLiteral("新增"));
    s.drawing_number_caption = QStringLiteral("零件号");
    s.entry_cell_count = 7;  // of some earlier layout
    return s;
}

QStringList captions(const GridLayout& g)
{
    QStringList out;
    for (const EntryRow& r : g.panel.rows) out << r.caption;
    return out;
}

std::vector<double> widths(const GridLayout& g)
{
    std::vector<double> out;
    for (const ListColumn& c : g.columns) out.push_back(c.width);
    return out;
}

// GoogleTest builds a new fixture for each test, so tables and widths changed by one test are not
// seen by the next.
class LayoutEngine : public ::testing::Test {
protected:
    ProgramFolder home;
    dialogs::Recorder dialogs;
};

TEST_F(LayoutEngine, FirstOpeningGivesNumberedCaptionsLocksDefaultWidthsAndTheCounts)
{
    ShellState shell = shell_for(QStringLiteral("系统基础数据"));
    // Mode and counts start with values the layout has to reset: the checks at the end expect Add
    // and 0/0/0.
    shell.mode = EntryMode::Modify;
    shell.column_counts = {3, 4, 5};
    const auto g = mdimain_grid_set(shell, QString(), metrics());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->source.table, QStringLiteral("基础资料"));
    EXPECT_EQ(captions(*g), (QStringList{"(1)序号", "(2)系列", "(3)名称", "(4)备注"}));
    EXPECT_EQ(widths(*g), (std::vector<double>{2000, 2000, 2000, 2000}));
    // The number belongs to the entry panel only; the list column carries the bare name.
    EXPECT_EQ(g->columns[2].caption, QStringLiteral("名称"));
    EXPECT_TRUE(g->panel.rows[0].locked);
    EXPECT_FALSE(g->panel.rows[1].locked);
    for (const EntryRow& r : g->panel.rows) EXPECT_FALSE(r.hidden);

    // Rows 400 twips apart; cells start 300 twips right of the widest caption.
    EXPECT_EQ(g->panel.rows[3].cell.top, 900 + 3 * 400);
    EXPECT_EQ(g->panel.rows[3].caption_top, 945 + 3 * 400);
    // The widest caption has 5 characters: 750 + 120 + 300 = 1170. The cell then gets 6000 − 1170
    // − 200 = 4630.
    EXPECT_EQ(g->panel.cell_left, 5 * 150 + 120 + 300);
    EXPECT_EQ(g->panel.rows[0].cell.width, 6000 - g->panel.cell_left - 200);
    EXPECT_EQ(g->panel.rows[0].frame, list_helpers::shape_around(g->panel.rows[0].cell));
    // The last of four cells starts at 900 + 1200 = 2100, and the save button stands 800 below
    // that, at 2900.
    EXPECT_EQ(g->panel.save_top, 900 + 3 * 400 + 800);

    EXPECT_EQ(shell.entry_cell_count, 4);
    EXPECT_EQ(shell.column_counts.text(), QStringLiteral("0/0/0"));
    EXPECT_EQ(shell.mode, EntryMode::Add);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(LayoutEngine, StoredWidthsAreUsedOnlyWhenOneRowPerFieldIsStored)
{
    // Widths of another window and of another list key do not count.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 字段宽度 VALUES (1, '系统基础数据', '系统基础数据', '序号', 1500);
        INSERT INTO 字段宽度 VALUES (2, '系统基础数据', '系统基础数据', '系列', 300);
        INSERT INTO 字段宽度 VALUES (3, '系统基础数据', '系统基础数据', '名称', NULL);
        INSERT INTO 字段宽度 VALUES (4, '系统基础数据', '系统基础数据', '备注', 2600);
        INSERT INTO 字段宽度 VALUES (1, '顾客名称', '系统基础数据', '序号', 100);
        INSERT INTO 字段宽度 VALUES (1, '系统基础数据', '其他', '序号', 100);
    )"));
    ShellState shell = shell_for(QStringLiteral("系统基础数据"));
    auto g = mdimain_grid_set(shell, QString(), metrics());
    ASSERT_TRUE(g);
    // 300 is raised to the narrowest width of 600, and NULL is treated the same way. The two
    // foreign rows must be filtered out before counting, or six rows would stand against four
    // fields and the defaults would be taken.
    EXPECT_EQ(widths(*g), (std::vector<double>{1500, 600, 600, 2600}));

    // A field added since the widths were stored: all columns take the default.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 字段宽度 WHERE 序号 = 4 AND 操作 = '系统基础数据'"));
    // Three stored rows now face four fields. The stored widths are dropped as a whole, not filled
    // up with one default.
    g = mdimain_grid_set(shell, QString(), metrics());
    ASSERT_TRUE(g);
    EXPECT_EQ(widths(*g), (std::vector<double>{2000, 2000, 2000, 2000}));
}

TEST_F(LayoutEngine, StoredWidthTextIsReadByItsLeadingNumber)
{
    // The width column holds whole numbers, but the reader takes any text that starts with a number.
    const db::RowSet none;
    EXPECT_EQ(list_columns({"a", "b"}, none, 0).front().width, 2000);
    db::Connection c = fun_ml::connect(home.system_db());
    // Text values reach the reader as they would from a width column. In the first one the leading
    // space is skipped and the letters after 1200.5 are ignored.
    const db::RowSet stored =
        c.query(QStringLiteral("SELECT ' 1200.5twips' UNION ALL SELECT '2500' UNION ALL SELECT 'abc'"));
    const auto cols = list_columns({"a", "b", "c"}, stored, 0);
    EXPECT_EQ(cols[0].width, 1200.5);
    EXPECT_EQ(cols[1].width, 2500);
    EXPECT_EQ(cols[2].width, 600);  // no number: 0, raised to the narrowest column
}

TEST_F(LayoutEngine, WindowsWithCaptionNarrowColumnsAndHiddenRows)
{
    struct Case {
        QString window, sub_page;
        int fields;
        int narrow;               // trailing 1-twip columns
        std::vector<int> hidden;  // rows
        int save_offset;          // from the top of the last cell
        int caption_field = -1;   // the field shown as 零件号
    } cases[] = {
        {"产品要求", "", 9, 1, {8}, 400, 4},
        {"分发邮件", "超差数据", 10, 2, {8, 9}, 0},
        {"分发邮件", "群发数据", 10, 2, {8, 9}, 0},
        {"分发邮件", "人员管理", 6, 0, {}, 800},
        {"项目设置", "检验项目", 17, 4, {16}, -800, 14},
        {"表结构设置", "档案表头", 6, 0, {}, 800},
        {"表结构设置", "检验表尾", 5, 0, {}, 800},
        {"报告设置", "模板清单", 7, 1, {6}, 400, 3},
        {"报告设置", "模板设置", 9, 1, {8}, 400},
        {"记录基础数据", "", 4, 0, {}, 800},
        {"颜色设置", "", 5, 0, {}, 800},
        {"使用日志", "", 9, 0, {}, 800},
        {"顾客名称", "", 5, 0, {}, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.window + "/" + c.sub_page).toStdString());
        ShellState shell = shell_for(c.window, c.sub_page);
        const auto g = mdimain_grid_set(shell, QString(), metrics());
        ASSERT_TRUE(g);
        // Asserted, not expected: the loop below indexes columns and rows up to this count.
        ASSERT_EQ(int(g->fields.size()), c.fields);
        for (int i = 0; i < c.fields; ++i) {
            // Narrow columns are counted from the end: with 17 fields and 4 narrow ones, indexes
            // 13 to 16 are 1 twip wide.
            const bool narrow = i >= c.fields - c.narrow;
            EXPECT_EQ(g->columns[std::size_t(i)].width, narrow ? 1 : 2000) << i;
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), i) != c.hidden.end();
            EXPECT_EQ(g->panel.rows[std::size_t(i)].hidden, hidden) << i;
        }
        // For 产品要求 this is 900 + 8 × 400 + 400 = 4500. For 检验项目 the offset is negative, so the
        // button lies above the last cell.
        EXPECT_EQ(g->panel.save_top, 900 + (c.fields - 1) * 400 + c.save_offset);
        if (c.caption_field >= 0) {
            EXPECT_EQ(g->columns[std::size_t(c.caption_field)].caption, QStringLiteral("零件号"));
            // Indexes start at 0 and shown numbers at 1, so index 4 reads (5)零件号.
            EXPECT_EQ(g->panel.rows[std::size_t(c.caption_field)].caption,
                      QStringLiteral("(%1)零件号").arg(c.caption_field + 1));
        }
        EXPECT_EQ(shell.entry_cell_count, c.fields);
    }
}

TEST_F(LayoutEngine, ItemPageLocksEntryAndAuditCellsAndScrollsInSteps)
{
    ShellState shell = shell_for(QStringLiteral("项目设置"), QStringLiteral("检验项目"));
    const auto g = mdimain_grid_set(shell, QStringLiteral("S1"), metrics());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->source.list_key, QStringLiteral("检验项目"));
    QStringList locked;
    for (const EntryRow& r : g->panel.rows)
        if (r.locked) locked << r.field;
    // 录入 and 审核 are locked beside 序号 although the operation is 新增: the lock follows the field and
    // stands apart from the enabled flag tested below.
    EXPECT_EQ(locked, (QStringList{"序号", "录入", "审核"}));
    // The save button 800 above the last cell: 900 + 16 × 400 − 800 = 6500, so t = 500.
    EXPECT_EQ(g->panel.save_top, 6500);
    // The 500 twips that stick out are rounded down to whole steps of 400.
    EXPECT_EQ(g->panel.scroll_max, 400);
}

TEST_F(LayoutEngine, ArchivePageReadsTheSeriesTableAndAMissingOneKeepsThePreviousPanel)
{
    // The archive page uses the series as its table name, so a table S1 has to exist. 图号2 is there
    // to show that only the exact name 图号 is replaced.
    exec_sql(home.system_db(),
             QStringLiteral("CREATE TABLE \"S1\" (序号 INTEGER, 系列 TEXT, 名称 TEXT, 图号 TEXT, 图号2 TEXT)"));
    ShellState shell = shell_for(QStringLiteral("项目设置"), QStringLiteral("档案目录"));
    auto g = mdimain_grid_set(shell, QStringLiteral("S1"), metrics());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->source.list_key, QStringLiteral("S1"));
    EXPECT_EQ(g->fields, (QStringList{"序号", "系列", "名称", "零件号", "图号2"}));
    EXPECT_EQ(shell.entry_cell_count, 5);

    // A series without a table and an empty series end alike: one message and no layout.
    for (const QString& series : {QStringLiteral("S9"), QString()}) {
        dialogs.clear();
        shell.mode = EntryMode::Modify;
        EXPECT_FALSE(mdimain_grid_set(shell, series, metrics()));
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("message"));
        EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("请不要更改数据库"));
        EXPECT_EQ(dialogs.calls[0].caption, dialogs::program_caption());
        // Still the 5 of the S1 layout, because a refused call must not touch the count or the
        // mode of the panel on screen.
        EXPECT_EQ(shell.entry_cell_count, 5);
        EXPECT_EQ(shell.mode, EntryMode::Modify);
    }
}

TEST_F(LayoutEngine, AWindowTheEngineDoesNotKnowIsLeftAloneSilently)
{
    // 分发邮件 and 报告设置 are known windows, here with a sub-page the engine has no layout for. Unlike a
    // missing table this brings no message.
    for (const auto& [window, page] : std::vector<std::pair<QString, QString>>{
             {"工作台", ""}, {"数据记录", "检验记录"}, {"分发邮件", ""}, {"报告设置", "其他"}}) {
        ShellState shell = shell_for(window, page);
        EXPECT_FALSE(mdimain_grid_set(shell, QString(), metrics()));
        EXPECT_EQ(shell.entry_cell_count, 7);
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST(EntryPanel, HeightScrollRangeAndNarrowPanels)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i) ten << QStringLiteral("f%1").arg(i);
    // 10 fields in a main window 9000 twips high: save at 5300, t = −700.
    EntryPanel p = entry_panel(ten, metrics(6000, 9000), 800, QStringLiteral("新增"));
    EXPECT_EQ(p.panel_height, 27000);
    EXPECT_EQ(p.save_top, 5300);
    EXPECT_EQ(p.scroll_max, 0);

    // A long table: the scroll range is a multiple of 400 and the panel holds the save button.
    QStringList many;
    for (int i = 0; i < 120; ++i) many << QStringLiteral("f%1").arg(i);
    p = entry_panel(many, metrics(6000, 9000), 800, QStringLiteral("新增"));
    // 900 + 47600 + 800 = 49300. Less 6000 that is 43300, or 108 whole steps, so the scroll range
    // is 43200. The save button also lies beyond the 27000 of the short panel, which therefore has
    // to grow.
    EXPECT_EQ(p.save_top, 900 + 119 * 400 + 800);
    EXPECT_EQ(p.scroll_max, (p.save_top - 6000) / 400 * 400);
    EXPECT_EQ(p.scroll_max % 400, 0);
    EXPECT_GE(p.panel_height, p.save_top + geometry::kSaveHeight);

    // A panel narrower than the cell left + 200: every cell 200 wide.
    p = entry_panel(ten, metrics(500, 9000), 800, QStringLiteral("新增"));
    // The widest caption, (10)f9, puts the cell left at 900 + 120 + 300 = 1320, so 500 − 1320 −
    // 200 would be negative without the lower bound.
    for (const EntryRow& r : p.rows) EXPECT_EQ(r.cell.width, 200);
}

TEST(EntryPanel, AuditOperationEnablesOnlyTheAuditCell)
{
    const QStringList fields{"序号", "图号", "审核"};
    EntryPanel p = entry_panel(fields, metrics(), 800, QStringLiteral("审核"));
    // The audit operation may change nothing but 审核; the other cells stay visible and are only
    // disabled.
    EXPECT_FALSE(p.rows[0].enabled);
    EXPECT_FALSE(p.rows[1].enabled);
    EXPECT_TRUE(p.rows[2].enabled);
    p = entry_panel(fields, metrics(), 800, QStringLiteral("修改"));
    for (const EntryRow& r : p.rows) EXPECT_TRUE(r.enabled);
}

TEST(ListHelpers, FrameFieldNamesAndAuditLock)
{
    // The frame stands 15 twips outside the cell on each side: left and top shrink by 15, width
    // and height grow by 30.
    EXPECT_EQ(list_helpers::shape_around({1280, 900, 1980, 270}), (list_helpers::Rect{1265, 885, 2010, 300}));

    using V = std::vector<bool>;
    const QStringList three{"(1)序号", "(2)图号", "(3)审核"};
    // The flags read like the enabled flags of the test above: true marks the one cell the audit
    // may fill in.
    EXPECT_EQ(list_helpers::grid_audit_lock(three, QStringLiteral("审核")), (V{false, false, true}));
    // The whole name after the number has to be equal. 审核人 only begins with 审核 and does not count.
    EXPECT_EQ(list_helpers::grid_audit_lock({"(1)序号", "(2)审核人"}, QStringLiteral("审核")), (V{false, false}));
    EXPECT_EQ(list_helpers::grid_audit_lock({"(4)长度(mm)"}, QStringLiteral("审核")), (V{false}));
    EXPECT_EQ(list_helpers::grid_audit_lock(three, QStringLiteral("修改")), (V{true, true, true}));
    EXPECT_TRUE(list_helpers::grid_audit_lock({}, QStringLiteral("审核")).empty());

    // Whole pixels: 200 twips read back as 195.
    EXPECT_EQ(list_helpers::read_back(200), 195);
    EXPECT_EQ(list_helpers::read_back(210), 210);
}

}  // namespace
