/*
 * Drives drawing_open::on_double_click with hand-built picker rows and checks what it leaves
 * behind: the returned outcome and layout, the dialogs it showed, and the fields of the shared
 * ShellState. The data come from a program folder filled by fixture::build, and some tests alter
 * its tables first. The purpose in the shell decides how far an opening goes: it may lay out the
 * record window, merely make the drawing current, or stop after writing the series. The last tests
 * call record_grid directly and work out captions, column widths and cell geometry by hand.
 */
#include "archive/drawing_open.h"
#include "archive/record_grid.h"
#include "archive/whole_numbers.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"

#include <gtest/gtest.h>

namespace {

using drawing_open::Outcome;

// Captions are 100 twips per character in these tests.
mod_mdimain_set::PanelMetrics metrics(int panel_width = 8000)
{
    // A fixed 100 per character makes the expected geometry computable without a font: a caption
    // of 10 characters measures 1000.
    return {panel_width, 9000, [](const QString& c) { return int(c.size()) * 100; }};
}

class OpenDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::build(home);
        shell.picker_purpose = QStringLiteral("数据记录");
        shell.current_series = QStringLiteral("S1");
        shell.drawing_number_caption = QStringLiteral("零件号");
        shell.window_name = QStringLiteral("工作台");
        // Differs from the 7 cells a successful opening gives, so a test can tell an untouched
        // count from a rewritten one.
        shell.entry_cell_count = 4;
    }
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // Headers and values run in parallel and must stay equally long. The drawing stands at index 3
    // under the caption the shell holds in drawing_number_caption, and 审核 comes last, so a test
    // can drop it with removeLast. An empty audit text stands for a drawing not yet audited.
    drawing_open::PickerRow row(const QString& drawing, const QString& audit = QStringLiteral("王审"))
    {
        return {3,
                {"序号", "系列", "名称", "零件号", "图片", "图片路径", "备注", "审核"},
                {"1", "S1", "轴", drawing, "", "", "", audit}};
    }
    drawing_open::Opening open(const drawing_open::PickerRow& r)
    {
        return drawing_open::on_double_click(r, QStringLiteral("S1"), shell, metrics());
    }

    // Declared first, so the folder is made before the shell and the recorder and goes after them.
    ProgramFolder home;
    ShellState shell;
    dialogs::Recorder dialogs;
};

// The plain successful opening. The layout 2/0/2/1 brings two header and two footer fields, and
// the three items stored for A1 fill the gap between them: 2 + 3 + 2 = 7 cells, which is also
// where the column counts 2/3/2 come from.
TEST_F(OpenDrawing, AnAuditedDrawingWithMatchingItemsOpensWithItsLayout)
{
    // Emptied so that the S1 expected below can come only from the opening itself.
    shell.current_series.clear();
    const drawing_open::Opening o = open(row(QStringLiteral("A1")));
    // The layout checks that follow make no sense without an opened record, so the test stops here
    // on any other outcome.
    ASSERT_EQ(o.outcome, Outcome::Opened);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(shell.current_series, QStringLiteral("S1"));
    EXPECT_EQ(shell.record_layout, QStringLiteral("2/0/2/1"));
    EXPECT_EQ(shell.window_name, QStringLiteral("数据记录"));
    EXPECT_EQ(shell.drawing_panel(), QStringLiteral("零件号：A1"));
    EXPECT_EQ(shell.entry_cell_count, 7);
    EXPECT_EQ(shell.column_counts.text(), QStringLiteral("2/3/2"));
    EXPECT_FALSE(shell.no_date_flag);
    EXPECT_TRUE(o.audit_mode);
    EXPECT_EQ(o.missing_items, 0);
    // The count in the shell from before the opening (4 from SetUp), handed on because
    // entry_cell_count already holds the new 7.
    EXPECT_EQ(o.layout.previous_cell_count, 4);

    QStringList captions;
    std::vector<bool> locked;
    for (const auto& r : o.layout.panel.rows) {
        captions << r.caption;
        locked.push_back(r.locked);
    }
    // Header and footer cells are numbered by their place among all cells, while the items count
    // from 1 again. The first footer cell is therefore (6), after two headers and three items.
    EXPECT_EQ(captions, (QStringList{"(1)检验员", "(2)班次", "(1)Φ10(+0.1,-0.1)", "(2)L20(0.2,-0.2)", "(3)▲外观",
                                     "(6)文件夹路径", "(7)审核"}));
    EXPECT_EQ(locked, (std::vector<bool>{false, false, false, false, false, false, true}));
    // Runs parallel to the rows: two headers, three items, two footers.
    EXPECT_EQ(o.layout.item_cells, (std::vector<bool>{false, false, true, true, true, false, false}));
    QStringList columns;
    for (const auto& c : o.layout.columns) {
        columns << c.caption;
        EXPECT_EQ(c.width, 1000);
    }
    // 序号 and 日期 come before the seven cells' columns and have no cell of their own. Item columns
    // are headed by the bare item number, not by the field name or the item caption.
    EXPECT_EQ(columns, (QStringList{"序号", "日期", "检验员", "班次", "1", "2", "3", "文件夹路径", "审核"}));
}

TEST_F(OpenDrawing, AnEmptyListOnlySaysSo)
{
    drawing_open::PickerRow empty = row(QStringLiteral("A1"));
    // The count alone decides: the headers and values are still filled, yet nothing is opened.
    empty.row_count = 0;
    EXPECT_EQ(open(empty).outcome, Outcome::Nothing);
    EXPECT_EQ(dialogs.texts(), QStringList{"没有录入记录"});
    EXPECT_EQ(dialogs.last()->timeout_ms, 1500);
    EXPECT_EQ(shell.window_name, QStringLiteral("工作台"));
}

TEST_F(OpenDrawing, AnUnauditedDrawingIsRefusedForBothCallersAndClosesThePicker)
{
    for (const QString& purpose : {QStringLiteral("数据记录"), QStringLiteral("检验项目")}) {
        // Without this the second pass would find two texts, its own and that of the first.
        dialogs.clear();
        shell.picker_purpose = purpose;
        // A refusal for the missing audit gives ClosePicker, not Refused, so the caller cannot
        // tell it from the item page's success by the outcome alone.
        EXPECT_EQ(open(row(QStringLiteral("B-2"), QString())).outcome, Outcome::ClosePicker);
        EXPECT_EQ(dialogs.texts(), QStringList{"需在【项目设置→档案目录】对B-2审核确认后才能录入数据"});
        EXPECT_EQ(dialogs.last()->timeout_ms, 3000);
        EXPECT_TRUE(shell.drawing_number.isEmpty());
    }
    // Without a column 审核 there is no audit check.
    shell.picker_purpose = QStringLiteral("数据记录");
    drawing_open::PickerRow r = row(QStringLiteral("A1"), QString());
    // Header and value go together to keep the two lists parallel. The audit text is empty here
    // too, so the opening succeeds because the column is gone, not because of its content.
    r.headers.removeLast();
    r.values.removeLast();
    EXPECT_EQ(open(r).outcome, Outcome::Opened);
}

// With the purpose 检验项目 a successful choice also ends in ClosePicker, but the drawing is now in
// the shell. Window name, cell count and date flag stay as they were, since no record is laid out.
TEST_F(OpenDrawing, ForTheItemPageOnlyTheDrawingBecomesCurrent)
{
    shell.picker_purpose = QStringLiteral("检验项目");
    EXPECT_EQ(open(row(QStringLiteral("A1"))).outcome, Outcome::ClosePicker);
    EXPECT_EQ(shell.drawing_panel(), QStringLiteral("零件号：A1"));
    EXPECT_EQ(shell.window_name, QStringLiteral("工作台"));
    EXPECT_EQ(shell.entry_cell_count, 4);
    EXPECT_FALSE(shell.no_date_flag);

    // An empty purpose still writes the series but takes neither the drawing nor a layout.
    shell.picker_purpose.clear();
    shell.drawing_number.clear();
    shell.current_series.clear();
    EXPECT_EQ(open(row(QStringLiteral("A1"))).outcome, Outcome::Nothing);
    EXPECT_EQ(shell.current_series, QStringLiteral("S1"));
    EXPECT_TRUE(shell.drawing_number.isEmpty());
}

TEST_F(OpenDrawing, EachRefusalShowsItsMessageAndLeavesWindowAndDrawingAlone)
{
    // setup_system runs on the system database and setup_size on the size database, each skipped
    // when empty. no_date is the expected date flag: "1" means set, anything else not set.
    struct Case {
        QString setup_system, setup_size, drawing, message, no_date;
    } cases[] = {
        // No 检验数量 row.
        {"", "", "C3", "需先在【记录管理→项目设置→检验项目】设置C3检验项目", ""},
        // No record table.
        {"INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期) VALUES ('S1', 'C3', 0, 0);", "", "C3",
         "需先在【记录管理→项目设置→检验项目】设置C3检验项目", ""},
        // Two item columns without items.
        {"INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期) VALUES ('S1', 'C3', 2, 1);",
         "CREATE TABLE C3 (序号 INTEGER, 日期 DATETIME, 检验员 TEXT, 班次 TEXT, tab1 TEXT, tab2 TEXT, 文件夹路径 TEXT, "
         "审核 TEXT);",
         "C3", "C3需先在【记录管理→项目设置→检验项目】录入2项检验项目", "1"},
        // Five set items, three entered.
        {"UPDATE 检验数量 SET 检验数量 = 5 WHERE 图号 = 'A1';", "", "A1",
         "A1检验项目录入为：3项\r\r设定为：5项，录入与设定不符，请核对", "0"},
        // A stored count past any int: read up to the bound of whole numbers.
        {"UPDATE 检验数量 SET 检验数量 = 99999999999 WHERE 图号 = 'A1';", "", "A1",
         "A1检验项目录入为：3项\r\r设定为：" + QString::number(whole_numbers::kBound) + "项，录入与设定不符，请核对",
         "0"},
        // No column headed by the drawing-number caption: an empty drawing.
        {"", "", "", "需先在【记录管理→项目设置→检验项目】设置检验项目", ""},
    };
    for (const Case& c : cases) {
        // on_double_click is given no folder, so the test relies on the newest ProgramFolder being
        // the one read. A new one per case keeps one case's rows and tables out of the next.
        ProgramFolder fresh;
        fixture::build(fresh);
        if (!c.setup_system.isEmpty()) exec_sql(fresh.system_db(), c.setup_system);
        if (!c.setup_size.isEmpty()) exec_sql(fresh.size_db(), c.setup_size);
        dialogs.clear();
        // The shell is shared by the cases and the third one sets this flag, so it must be put
        // back before each run.
        shell.no_date_flag = false;
        drawing_open::PickerRow r = row(c.drawing);
        // Renames the header at the drawing's place, so no column matches 零件号 and the message
        // names no drawing.
        if (c.drawing.isEmpty()) r.headers[3] = QStringLiteral("图号");
        EXPECT_EQ(open(r).outcome, Outcome::Refused) << c.message.toStdString();
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("message"));
        EXPECT_EQ(dialogs.calls[0].text, c.message);
        EXPECT_EQ(dialogs.calls[0].style, dialogs::None);
        // The flag is written before the item count is compared: the third case is refused and
        // still leaves it set. Where no 检验数量 row exists it stays false.
        EXPECT_EQ(shell.no_date_flag, c.no_date == QStringLiteral("1")) << c.message.toStdString();
        EXPECT_EQ(shell.window_name, QStringLiteral("工作台"));
        EXPECT_TRUE(shell.drawing_number.isEmpty());
        EXPECT_EQ(shell.entry_cell_count, 4);
        EXPECT_EQ(shell.current_series, QStringLiteral("S1"));  // written before the checks
    }
}

TEST_F(OpenDrawing, ADrawingWithoutDatesListsAllAndHidesTheDateColumn)
{
    exec_sql(home.system_db(), QStringLiteral("UPDATE 检验数量 SET 不显示日期 = 1 WHERE 图号 = 'A1';"));
    const drawing_open::Opening o = open(row(QStringLiteral("A1")));
    ASSERT_EQ(o.outcome, Outcome::Opened);
    EXPECT_TRUE(shell.no_date_flag);
    // The date column is narrowed to 1 rather than left out, so the indexes of the columns after
    // it do not move.
    EXPECT_EQ(o.layout.columns[1].width, 1);
    EXPECT_EQ(o.layout.columns[0].width, 1000);
}

TEST_F(OpenDrawing, ARecordTableShortOfColumnsStillOpensAfterTellingTheUser)
{
    // The new A1 has 8 fields where the layout counts 9: 序号, 日期, two headers, three items and two
    // footers. The missing one is 审核, which is why audit_mode ends up false below.
    exec_sql(home.size_db(), QStringLiteral("DROP TABLE A1; CREATE TABLE A1 (序号 INTEGER, 日期 DATETIME, 检验员 TEXT, "
                                            "班次 TEXT, tab1 TEXT, tab2 TEXT, tab3 TEXT, 文件夹路径 TEXT);"));
    // The item check counts this as no missing item (the difference is negative).
    const drawing_open::Opening o = open(row(QStringLiteral("A1")));
    EXPECT_EQ(o.outcome, Outcome::Opened);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].text.contains(QStringLiteral("缺少1列"))) << dialogs.calls[0].text.toStdString();
    EXPECT_FALSE(o.audit_mode);
}

// ---- The layout itself ------------------------------------------------------

db::RowSet items_of(ProgramFolder& home, const QString& sql)
{
    // Clears the fixture's items first, so the row indexes used by the tests count just the rows
    // given in sql.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM sizebase_data;") + sql);
    // The connection ends with this function while the rows are used afterwards, so the returned
    // RowSet has to hold its data itself.
    db::Connection c = fun_ml::connect(home.system_db());
    return c.query(QStringLiteral("SELECT * FROM sizebase_data ORDER BY 序号"));
}

// item_caption takes the zero-based row and then the number to show, which need not agree with 序号.
TEST_F(OpenDrawing, ItemCaptionsCarryPrefixNominalAndDeviations)
{
    const db::RowSet items = items_of(home, QStringLiteral(R"(
        INSERT INTO sizebase_data (序号, 前缀, 基准值, 上偏差, 下偏差) VALUES
          (1, 'Φ', '10', '+0.1', '-0.1'),
          (2, '▲外观', '0', '0', '0'),
          (3, '(9)M', '8', '0.1', '-0.1'),
          (4, NULL, NULL, NULL, NULL),
          (5, '▲色', '1', '0', '0');
    )"));
    EXPECT_EQ(record_grid::item_caption(items, 0, 2), QStringLiteral("(2)Φ10(+0.1,-0.1)"));
    // A ▲ prefix with nominal and deviations all 0 shows the prefix alone. The ▲ by itself is not
    // enough: row 4 has the nominal 1 and keeps "1(0,0)".
    EXPECT_EQ(record_grid::item_caption(items, 1, 3), QStringLiteral("(3)▲外观"));
    // A prefix that brings its own number in brackets suppresses the given one, here 1.
    EXPECT_EQ(record_grid::item_caption(items, 2, 1), QStringLiteral("(9)M8(0.1,-0.1)"));
    // Null fields count as empty text, which leaves the bare brackets and comma.
    EXPECT_EQ(record_grid::item_caption(items, 3, 4), QStringLiteral("(4)(,)"));
    EXPECT_EQ(record_grid::item_caption(items, 4, 5), QStringLiteral("(5)▲色1(0,0)"));
}

TEST_F(OpenDrawing, LayoutLocksNumbersWidthsAndGeometry)
{
    const db::RowSet items =
        items_of(home, QStringLiteral("INSERT INTO sizebase_data (序号, 前缀, 基准值, 上偏差, 下偏差) VALUES (1, 'A', "
                                      "'1', '0', '0'), (2, 'B', '1', '0', '0');"));
    shell.window_name = QStringLiteral("数据记录");
    const QStringList fields = {"序号", "日期", "录入", "tab1", "tab2", "备注"};
    record_grid::RecordLayout l =
        record_grid::record_grid_set({"录入"}, items, {"备注"}, fields, 0, QStringLiteral("A1"), 0, shell, metrics());
    ASSERT_EQ(l.panel.rows.size(), 4u);
    EXPECT_TRUE(l.panel.rows[0].locked);
    EXPECT_FALSE(l.panel.rows[1].locked);
    EXPECT_EQ(l.panel.rows[3].caption, QStringLiteral("(4)备注"));
    // Geometry: 400 apart from cell 0; cells 200 right of the widest caption
    // ("(1)A1(0,0)" and "(2)B1(0,0)" are 10 characters).
    EXPECT_EQ(l.panel.rows[0].cell.top, 900);
    // Cell 3 lies three steps below the first: 900 + 3 * 400.
    EXPECT_EQ(l.panel.rows[3].cell.top, 2100);
    EXPECT_EQ(l.panel.cell_left, 120 + 1000 + 200);
    // Another 200 stays free at the right edge: 8000 - 1320 - 200 = 6480.
    EXPECT_EQ(l.panel.rows[2].cell.width, 8000 - 1320 - 200);
    EXPECT_EQ(l.panel.rows[2].frame.left, 1305);
    // 800 below the top of the last cell: 2100 + 800.
    EXPECT_EQ(l.panel.save_top, 2900);
    EXPECT_EQ(l.panel.scroll_max, 0);

    // A panel exactly as wide as the caption column + 200 gives 200; a narrower
    // one keeps the cells' width.
    l = record_grid::record_grid_set({}, items, {}, fields, 0, QStringLiteral("A1"), 0, shell, metrics(1520));
    // 1520 - 1320 - 200 leaves 0, and the cell gets 200 instead.
    EXPECT_EQ(l.panel.rows[0].cell.width, 200);
    EXPECT_EQ(l.panel.rows[0].caption, QStringLiteral("(1)A1(0,0)"));  // with no header, item 1 is cell 0
    // Here the room is negative, 1000 - 1320 - 200 = -520, so the width passed as the last
    // argument is kept.
    l = record_grid::record_grid_set({}, items, {}, fields, 0, QStringLiteral("A1"), 0, shell, metrics(1000), 1980);
    EXPECT_EQ(l.panel.rows[0].cell.width, 1980);

    // Stored widths count with one row per column: 300 gives 600.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 字段宽度 VALUES (1, '数据记录', 'A1', '序号', 300), (2, '数据记录', 'A1', '日期', 3000),
          (3, '数据记录', 'A1', '录入', 700), (4, '数据记录', 'A1', '1', 800), (5, '数据记录', 'A1', '2', 900);
    )"));
    l = record_grid::record_grid_set({"录入"}, items, {"备注"}, fields, 0, QStringLiteral("A1"), 0, shell, metrics());
    EXPECT_EQ(l.columns[0].width, 1000);  // five rows for six columns
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 字段宽度 VALUES (6, '数据记录', 'A1', '备注', 1200);"));
    l = record_grid::record_grid_set({"录入"}, items, {"备注"}, fields, 0, QStringLiteral("A1"), 0, shell, metrics());
    std::vector<double> w;
    for (const auto& c : l.columns) w.push_back(c.width);
    // 600 is a lower limit, not a doubling: 300 is raised to it, while 700 and more are taken as
    // stored.
    EXPECT_EQ(w, (std::vector<double>{600, 3000, 700, 800, 900, 1200}));
}

TEST_F(OpenDrawing, ManyCellsGiveAScrollRangeInRowSteps)
{
    db::RowSet none;
    QStringList header;
    for (int i = 0; i < 20; ++i) header << QStringLiteral("h%1").arg(i);
    const record_grid::RecordLayout l =
        record_grid::record_grid_set(header, none, {}, {}, 0, QStringLiteral("A1"), 0, shell, metrics());
    EXPECT_EQ(l.panel.save_top, 900 + 19 * 400 + 800);
    // The division is on whole numbers and cuts to full row steps: 3300 / 400 gives 8, so the
    // range is 3200.
    EXPECT_EQ(l.panel.scroll_max, (9300 - 6000) / 400 * 400);
    EXPECT_GE(l.panel.panel_height, 9000 + 18000);
}

}  // namespace
