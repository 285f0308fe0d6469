/*
 * Checks the list export from the choice of what to export down to the written file, with fakes
 * for the lists, the spreadsheet and the notices. Each test builds a shell state for a window and
 * page and fills the fake list. It then asks list_export for the chosen member or the coloured
 * table, or runs data_export whole. Results are read from the recorded notices, from the paths the
 * fake spreadsheet was handed and from the files themselves. The record tests build on the plain
 * fixture and add a drawing with limits and allowed texts, because cell colours depend on both.
 */
#include "exchange/list_export.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/fake_list_tools.h"
#include "support/fake_spreadsheet.h"
#include "support/file_bytes.h"
#include "support/program_folder.h"
#include "support/sheet_reading.h"
#include "support/shell_builder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A list of six columns and two lines.
FakeList six_columns()
{
    FakeList l;
    l.captions = {"c0", "c1", "c2", "c3", "c4", "c5"};
    // No two cells hold the same text, so a shifted, swapped or wrongly dropped column changes the
    // CSV.
    l.rows = {{"1", "a", "b", "c", "d", "e"}, {"2", "f", "g", "h", "i", "j"}};
    return l;
}

// The CSV of the first `columns` columns of six_columns().
QByteArray csv_of(int columns)
{
    // The cells are one flat run, captions first, and the column count alone tells where a row
    // ends: 4 columns give 4 + 2 * 4 = 12 cells, which is 3 rows. The text comes from the same
    // encoder library, so comparisons with it check which cells are exported rather than the CSV
    // format.
    sheet::Table t;
    t.columns = columns;
    const FakeList l = six_columns();
    for (int c = 0; c < columns; ++c) t.cells.push_back(l.captions[c].toStdString());
    for (const QStringList& row : l.rows)
        for (int c = 0; c < columns; ++c) t.cells.push_back(row[c].toStdString());
    return sheet::encode_csv(t);
}

// GoogleTest builds a new fixture object for each test, so lists, notices and opened files do not
// carry over between tests. They do carry over between the cases of a loop inside one test.
class ListExportTest : public testing::Test {
protected:
    ProgramFolder home;
    dialogs::Recorder rec;
    FakeSpreadsheet env;
    FakeListTools tools;
};

TEST_F(ListExportTest, MemberTableChoosesListColumnsAndSheet)
{
    struct Case {
        const char *window, *page;
        const char* list;  // nullptr: nothing is exported
        // Columns left off at the right end: with six columns, 2 keeps the first 4.
        int dropped;
        // The page name, or the window name where there is no page, except on the pages that are
        // named after the open drawing.
        const char* sheet;
        bool coloured;
    } cases[] = {
        {"系统基础数据", "", "ListView1", 0, "系统基础数据", false},
        {"顾客名称", "", "ListView1", 0, "顾客名称", false},
        {"产品要求", "", "ListView1", 0, "产品要求", false},
        {"使用日志", "", "ListView1", 0, "使用日志", false},
        {"记录基础数据", "", "ListView1", 0, "记录基础数据", false},
        {"分发邮件", "超差数据", "ListView1", 2, "超差数据", false},
        {"分发邮件", "群发数据", "ListView1", 2, "群发数据", false},
        {"分发邮件", "人员管理", "ListView1", 0, "人员管理", false},
        {"数据记录", "检验记录", "ListView1", 0, "A1", true},
        {"数据记录", "过程参数", "ListView2", 0, "A1", false},
        {"数据记录", "检验用图", nullptr, 0, "", false},
        {"项目设置", "档案目录", "ListView1", 0, "档案目录", false},
        {"项目设置", "检验项目", "ListView1", 4, "A1", false},
        {"表结构设置", "检验表尾", "ListView1", 0, "检验表尾", false},
        {"报告设置", "模板清单", "ListView1", 1, "模板清单", false},
        {"报告设置", "模板设置", "ListView1", 1, "模板设置", false},
        {"颜色设置", "", nullptr, 0, "", false},
    };
    for (const Case& c : cases) {
        ShellState s = test_shell::admin(QString::fromUtf8(c.window), QString::fromUtf8(c.page));
        s.drawing_caption_shown = QStringLiteral("图号");
        // Set for every case, so the rows that expect a page or window name also show that an open
        // drawing does not replace it.
        s.drawing_number = QStringLiteral("A1");
        const auto m = list_export::member_of(s);
        SCOPED_TRACE(std::string(c.window) + "/" + c.page);
        // Ends the test on a mismatch, since the checks below dereference m.
        ASSERT_EQ(m.has_value(), c.list != nullptr);
        if (!m) continue;
        EXPECT_EQ(m->list, QString::fromUtf8(c.list));
        EXPECT_EQ(m->dropped_columns, c.dropped);
        EXPECT_EQ(m->sheet_name, QString::fromUtf8(c.sheet));
        EXPECT_EQ(m->coloured, c.coloured);
    }
}

TEST_F(ListExportTest, PlainMembersWriteTheirColumnsThroughTheWriter)
{
    // Without a spreadsheet program the table lands in export/<sheet>.csv, all lines, ticked or not.
    env.available = false;
    struct Case {
        const char *window, *page, *file;
        // Six less the dropped columns of the same member in the table test, such as 6 - 4 = 2 for
        // 检验项目.
        int columns;
    } cases[] = {
        {"顾客名称", "", "顾客名称", 6},         {"分发邮件", "超差数据", "超差数据", 4},
        {"分发邮件", "人员管理", "人员管理", 6}, {"项目设置", "检验项目", "A1", 2},
        {"报告设置", "模板设置", "模板设置", 5},
    };
    tools.lists[QStringLiteral("ListView1")] = six_columns();
    // Only the second line is ticked, yet csv_of() expects both.
    tools.lists[QStringLiteral("ListView1")].ticks = {false, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.page);
        ShellState s = test_shell::admin(QString::fromUtf8(c.window), QString::fromUtf8(c.page));
        s.command_path = QStringLiteral("数据导出");
        s.drawing_caption_shown = QStringLiteral("图号");
        s.drawing_number = QStringLiteral("A1");
        list_export::data_export(s, &tools, {}, env);
        const QString file = home.file(QStringLiteral("export/%1.csv").arg(QString::fromUtf8(c.file)));
        EXPECT_EQ(test_files::bytes(file), csv_of(c.columns));
        // The list grows with each case, so the newest entry counts. value() yields an empty
        // string for index -1, so an export that shows nothing fails the check instead of
        // crashing.
        EXPECT_EQ(env.shown_as_text.value(env.shown_as_text.size() - 1), file);
    }
}

TEST_F(ListExportTest, WindowGateComesBeforeTheRight)
{
    for (const char* window : {"工作台", "颜色设置"}) {
        // The recorder is shared by both passes, and the count below must cover one export only.
        rec.clear();
        ShellState s = test_shell::at(QString::fromUtf8(window));  // no rights at all
        s.command_path = QStringLiteral("数据导出");
        list_export::data_export(s, &tools, {}, env);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].text, QString::fromUtf8(window) + QStringLiteral("不支持数据导出"));
        EXPECT_EQ(rec.calls[0].timeout_ms, 1800);
        // An unsupported window leaves the command standing, unlike a refused right, which empties
        // it.
        EXPECT_EQ(s.command_path, QStringLiteral("数据导出"));
    }
}

TEST_F(ListExportTest, RefusedRightEmptiesTheCommandAndExportsNothing)
{
    // The list has lines, so the export stops because of the right and not for lack of data.
    tools.lists[QStringLiteral("ListView1")] = six_columns();
    ShellState s = test_shell::admin(QStringLiteral("顾客名称"));
    s.authority = QString(125, QLatin1Char('0'));
    s.command_path = QStringLiteral("数据导出");
    list_export::data_export(s, &tools, {}, env);
    EXPECT_EQ(rec.texts(), QStringList{"你没有操作权限"});
    EXPECT_TRUE(s.command_path.isEmpty());
    EXPECT_TRUE(env.opened.isEmpty());
}

TEST_F(ListExportTest, EmptyListAndPicturePage)
{
    FakeList empty = six_columns();
    // The captions stay, so it is the missing lines that make the list count as empty.
    empty.rows.clear();
    tools.lists[QStringLiteral("ListView1")] = empty;
    ShellState s = test_shell::admin(QStringLiteral("产品要求"));
    s.command_path = QStringLiteral("数据导出");
    list_export::data_export(s, &tools, {}, env);
    EXPECT_EQ(rec.texts(), QStringList{"没有要导出的数据"});

    rec.clear();
    // Filled again, so that the silence below comes from the picture page and not from an empty
    // list.
    tools.lists[QStringLiteral("ListView1")] = six_columns();
    ShellState pictures = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("检验用图"));
    pictures.command_path = QStringLiteral("数据导出");
    list_export::data_export(pictures, &tools, {}, env);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(env.opened.isEmpty());
}

// A drawing whose text item comes before a numeric one, with its list in
// 记录基础资料; its record list as the record window shows it.
class RecordExportTest : public ListExportTest {
protected:
    void SetUp() override
    {
        // 直径 is 10 with outer deviations of ±0.1 and inner ones of ±0.05. So 10.02 is inside both
        // limits, 10.07 passes only the inner 10.05, and 10.2 passes the outer 10.1.
        fixture::Drawing d{QStringLiteral("S1"),
                           QStringLiteral("轴"),
                           QStringLiteral("D1"),
                           3,
                           {{QStringLiteral("检验员")}},
                           {{QStringLiteral("备注")}},
                           {{QStringLiteral("外观"), QStringLiteral("▲外观"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
                            {QStringLiteral("直径"), QStringLiteral("Φ"), QStringLiteral("10"), QStringLiteral("0.1"),
                             QStringLiteral("0.05"), QStringLiteral("-0.05"), QStringLiteral("-0.1")}}};
        fixture::add_drawing(home, d);
        // Allowed texts exist for 外观 only; 直径 has none, which decides how 良 is judged in its
        // column.
        exec_sql(home.system_db(),
                 QStringLiteral("INSERT INTO 记录基础资料 VALUES (1, '外观', '良', ''), (2, '外观', '可', '');"));
        shell = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("检验记录"));
        // The counts stand for one column before the items, two items and one after them, matching
        // the four captions below.
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("图号"), QStringLiteral("D1"), {1, 2, 1});
        shell.command_path = QStringLiteral("数据导出");
        FakeList l;
        l.captions = {"序号", "日期", "检验员", "tab1", "tab2", "备注"};
        l.rows = {{"1", "2026-01-02", "张三", "良", "10.02", "甲"},
                  {"2", "2026-01-02", "张三", "划伤", "10.2", ""},
                  {"3", "2026-01-02", "李四", "可", "良", "/"},
                  {"4", "2026-01-02", "李四", "/", "10.07", "0.5"}};
        tools.lists[QStringLiteral("ListView1")] = l;
    }
    const QStringList captions{"(1)检验员", "(2)▲外观", "(3)直径", "(4)备注"};
    ShellState shell;
};

TEST_F(RecordExportTest, HeaderMismatchAndNoTickStopWithTheirNotices)
{
    // 1 + 3 + 1 makes five columns against four captions. Nothing is ticked either, so the single
    // notice shows that the header is checked before the ticks.
    shell.column_counts = {1, 3, 1};
    list_export::data_export(shell, &tools, captions, env);
    EXPECT_EQ(rec.texts(), QStringList{"表头错误"});

    rec.clear();
    shell.column_counts = {1, 2, 1};
    list_export::data_export(shell, &tools, captions, env);
    EXPECT_EQ(rec.texts(), QStringList{"请勾选要导出的数据"});
    EXPECT_EQ(rec.calls[0].timeout_ms, 1800);
    EXPECT_TRUE(env.opened.isEmpty());
}

TEST_F(RecordExportTest, EachItemCellTakesTheColourOfItsOwnRule)
{
    tools.lists[QStringLiteral("ListView1")].ticks = {true, true, true, true};
    const auto t = list_export::record_table(shell, tools, captions);
    ASSERT_TRUE(t);
    const int red = fixture::kAboveUpper, inner = fixture::kAboveInnerUpper;
    // 良 is listed for 外观; 划伤 is not; 10.2 is above the upper deviation;
    // 良 under the numeric 直径 is no number and 直径 has no list; 10.07 is
    // above the inner limit; "/" is never classified; 检验员 and 备注 stay bare.
    const std::vector<int> expected = {0, 0, 0, 0,   0,     0,  //
                                       0, 0, 0, 0,   0,     0,  //
                                       0, 0, 0, red, red,   0,  //
                                       0, 0, 0, 0,   red,   0,  //
                                       0, 0, 0, 0,   inner, 0};
    // Colours run row by row alongside the cells, header included, with 0 for no colour. The 划伤 of
    // record 2 is entry 2 * 6 + 3 = 15, counted from zero.
    EXPECT_EQ(t->colours, expected);
    EXPECT_EQ(t->table.rows(), 5);
}

TEST_F(RecordExportTest, TickedRecordsAreExportedWithTheirClassColours)
{
    // Record 1 stays out, so record 2 moves up to the row right after the header.
    tools.lists[QStringLiteral("ListView1")].ticks = {false, true, true, true};
    list_export::data_export(shell, &tools, captions, env);
    ASSERT_EQ(env.opened, QStringList{home.file(QStringLiteral("export/D1.xlsx"))});
    const QString xlsx = env.opened[0];
    const std::vector<QStringList> cells = sheet_reading::xlsx_cells(xlsx);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], (QStringList{"序号", "日期", "检验员", "tab1", "tab2", "备注"}));
    EXPECT_EQ(cells[1], (QStringList{"2", "2026-01-02", "张三", "划伤", "10.2", ""}));
    EXPECT_EQ(cells[3], (QStringList{"4", "2026-01-02", "李四", "/", "10.07", "0.5"}));
    // 划伤 is not in its list (field 1), 10.2 above the upper deviation (field 1),
    // 良 under the numeric 直径 is no listed text there (field 1), 10.07 above
    // the inner limit (field 2); 可, "/" and the other columns have none.
    QStringList fills = sheet_reading::fill_colours(xlsx);
    // Sorted because the order of the fills does not matter. Three red cells and one inner cell
    // still give just two fills.
    fills.sort();
    EXPECT_EQ(fills, (QStringList{"FF0000", "FF8080"}));
    const QString sheet1 = sheet_reading::part(xlsx, "xl/worksheets/sheet1.xml");
    // One fill style per class colour, each used where its class is.
    EXPECT_EQ(sheet1.count(QRegularExpression(QStringLiteral("<c r=\"[A-Z]+[0-9]+\" s=\"(\\d+)\""))), 24);
    EXPECT_TRUE(sheet_reading::part(xlsx, "xl/styles.xml").contains(QLatin1String("<left style=\"thin\"")));
}

}  // namespace
