// 列宽设置 over the lists of a fake window: the key each window and sub-page
// stores under, the rows it writes and what the layout engine makes of them,
// and a failed write that keeps the rows stored before.
#include "exchange/column_width_store.h"

#include "data/db_files.h"
#include "mainwindow/layout_engine.h"
#include "platform/desktop/dialogs.h"
#include "support/fake_list_tools.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

namespace {

using column_widths::Stored;

// Works on the real table 字段宽度 in a program folder of its own, so a test sees just the rows it
// inserted itself or had saved.
class ColumnWidthStore : public ::testing::Test {
protected:
    // The rows stored for (window, key) in 序号 order: "序号|caption|width".
    QStringList stored(const QString& window, const QString& key) const
    {
        db::Connection c = fun_ml::connect(home.system_db());
        // The column 操作 holds the window and 表名 the key. The ORDER BY is needed for comparing
        // lists, as SQL promises no order without it.
        const db::RowSet rows = c.query(
            QStringLiteral("SELECT 序号, 字段名称, 列宽 FROM 字段宽度 WHERE 操作 = ? AND 表名 = ? ORDER BY 序号"),
            {window, key});
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out << rows.text(0, r) + '|' + rows.text(1, r) + '|' + rows.text(2, r);
        return out;
    }
    // Counts the table across windows and keys, which reveals rows lost or added outside the key
    // under test.
    int all_rows() const
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return c.query(QStringLiteral("SELECT COUNT(*) FROM 字段宽度")).at(0, 0).toInt();
    }

    ProgramFolder home;
    dialogs::Recorder rec;
};

// Windows without sub-pages use their own name as the key and most sub-pages theirs. The
// exceptions are 档案目录, which uses the series shown, and the record pages 检验记录 and 检验用图, which use
// the drawing's number.
TEST_F(ColumnWidthStore, EachWindowStoresUnderTheKeyItsListIsLaidOutBy)
{
    struct Case {
        const char* window;
        const char* sub_page;
        const char* key;   // nullptr: the window stores no widths
        const char* list;  // the list whose headers are stored
    };
    // An empty key and a missing one are different results: 其他 still gets a key, though an empty
    // one, while 工作台 gets none at all.
    const std::vector<Case> cases = {
        {"系统基础数据", "", "系统基础数据", "ListView1"},
        {"顾客名称", "", "顾客名称", "ListView1"},
        {"产品要求", "", "产品要求", "ListView1"},
        {"颜色设置", "", "颜色设置", "ListView1"},
        {"使用日志", "", "使用日志", "ListView1"},
        {"记录基础数据", "", "记录基础数据", "ListView1"},
        {"分发邮件", "超差数据", "超差数据", "ListView1"},
        {"分发邮件", "群发数据", "群发数据", "ListView1"},
        {"分发邮件", "人员管理", "人员管理", "ListView1"},
        {"项目设置", "档案目录", "S2", "ListView1"},  // the series the window shows
        {"项目设置", "检验项目", "检验项目", "ListView1"},
        {"项目设置", "其他", "", "ListView1"},
        {"表结构设置", "档案表头", "档案表头", "ListView1"},
        {"表结构设置", "检验表尾", "检验表尾", "ListView1"},
        {"报告设置", "模板清单", "模板清单", "ListView1"},
        {"报告设置", "模板设置", "模板设置", "ListView1"},
        {"数据记录", "检验记录", "A-7", "ListView1"},
        {"数据记录", "检验用图", "A-7", "ListView1"},
        {"数据记录", "过程参数", "过程参数", "ListView2"},
        {"数据记录", "其他", "", ""},
        {"工作台", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "/" + c.sub_page);
        ShellState shell = test_shell::at(QString::fromUtf8(c.window), QString::fromUtf8(c.sub_page));
        // The open drawing belongs to S1 and the call below passes S2, so the row for 档案目录 shows
        // that the passed series becomes the key and not the open one.
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A-7"),
                                 {1, 1, 1});
        const auto key = column_widths::store_key(shell, QStringLiteral("S2"));
        ASSERT_EQ(key.has_value(), c.key != nullptr);
        if (!key) continue;
        EXPECT_EQ(key->key, QString::fromUtf8(c.key));
        EXPECT_EQ(key->list, QString::fromLatin1(c.list));
    }

    // No drawing open: the record list's key is empty.
    const auto none =
        column_widths::store_key(test_shell::at(QStringLiteral("数据记录"), QStringLiteral("检验记录")), QString());
    // The key must be present before it is read; being empty is not the same as the window being
    // refused.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->key, QString());
}

// Saving deletes the rows of one window and key, then writes one row per column, numbered from 1
// in list order.
TEST_F(ColumnWidthStore, StoredWidthsReplaceTheKeysRowsAndComeBackInTheLayout)
{
    // Two old rows to be replaced and two that share either the window or the key, but not both,
    // and must therefore survive.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 字段宽度 VALUES (1, '顾客名称', '顾客名称', '旧', 100), (2, '顾客名称', '顾客名称', '旧', 100),
                                    (1, '顾客名称', '其他', '序号', 700), (1, '产品要求', '顾客名称', '序号', 700);
    )"));
    FakeListTools lists;
    // A reference into the fake window, so the changes made to it further down are what the next
    // save reads.
    FakeList& l = lists.list(QStringLiteral("ListView1"));
    l.captions = {"序号", "系列", "名称", "要求", "备注"};
    l.widths = {900, 0, 1500, 2415, 3000};
    ShellState shell = test_shell::at(QStringLiteral("顾客名称"), QString(), QStringLiteral("新增"));

    // The second round catches a save that adds rows instead of replacing them: the key would then
    // hold ten rows, not five.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        rec.clear();
        EXPECT_EQ(column_widths::column_width_save(shell, &lists, QString()), Stored::Saved);
        EXPECT_EQ(stored(QStringLiteral("顾客名称"), QStringLiteral("顾客名称")),
                  (QStringList{"1|序号|900", "2|系列|0", "3|名称|1500", "4|要求|2415", "5|备注|3000"}));
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("当前窗口列宽设定完成"));
        EXPECT_EQ(rec.calls[0].timeout_ms, 1200);
    }
    // Five rows just saved plus the two that match in window or key alone.
    EXPECT_EQ(all_rows(), 7) << "the rows of other windows and keys stay";

    // The layout reads them back, a column dragged shut at its least width.
    const mod_mdimain_set::PanelMetrics metrics{6000, 9000, [](const QString& t) { return int(t.size()) * 150; }};
    const auto g = mod_mdimain_set::mdimain_grid_set(shell, QString(), metrics);
    ASSERT_TRUE(g);
    std::vector<double> widths;
    for (const auto& column : g->columns) widths.push_back(column.width);
    // The stored widths return unchanged except for the 0 of 系列, which the layout raises to 600.
    // The table itself keeps the 0.
    EXPECT_EQ(widths, (std::vector<double>{900, 600, 1500, 2415, 3000}));

    // A list without columns leaves its key without rows.
    l.captions.clear();
    l.widths.clear();
    // Still a successful save: the old rows are deleted and there is nothing to insert.
    EXPECT_EQ(column_widths::column_width_save(shell, &lists, QString()), Stored::Saved);
    EXPECT_TRUE(stored(QStringLiteral("顾客名称"), QStringLiteral("顾客名称")).isEmpty());
}

// Follows three saves from one shell whose sub-page changes, and counts the whole table at the
// end.
TEST_F(ColumnWidthStore, RecordPagesShareTheDrawingsKeyAndOtherPagesStoreNone)
{
    // One row under the empty key and one under the drawing, so that replacing can be seen for
    // both.
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 字段宽度 VALUES (1, '数据记录', '', '序号', 100), (1, '数据记录', 'A1', '序号', 100);
    )"));
    FakeListTools lists;
    // No widths are given for these lists; the 1500 expected below is what the fake reports then.
    lists.list(QStringLiteral("ListView1")).captions = {"序号", "日期"};
    lists.list(QStringLiteral("ListView2")).captions = {"序号", "系列", "零件号"};
    ShellState shell = test_shell::at(QStringLiteral("数据记录"), QStringLiteral("检验用图"));
    test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("零件号"), QStringLiteral("A1"), {0, 0, 0});

    EXPECT_EQ(column_widths::column_width_save(shell, &lists, QString()), Stored::Saved);
    // 检验用图 stores under the drawing's number, and the old row with width 100 is gone.
    EXPECT_EQ(stored(QStringLiteral("数据记录"), QStringLiteral("A1")), (QStringList{"1|序号|1500", "2|日期|1500"}));
    shell.sub_page = QStringLiteral("过程参数");
    EXPECT_EQ(column_widths::column_width_save(shell, &lists, QString()), Stored::Saved);
    EXPECT_EQ(stored(QStringLiteral("数据记录"), QStringLiteral("过程参数")).size(), 3);
    shell.sub_page = QStringLiteral("其他");
    EXPECT_EQ(column_widths::column_width_save(shell, &lists, QString()), Stored::Saved);
    // A page with an empty key and no list still deletes what that key held, and writes nothing in
    // its place.
    EXPECT_TRUE(stored(QStringLiteral("数据记录"), QString()).isEmpty());
    // Two rows for the drawing, three for 过程参数 and none for the empty key.
    EXPECT_EQ(all_rows(), 5);
}

// Goes through the outcomes other than Saved; the row with width 800 shows whether a failed write
// left the table as it was.
TEST_F(ColumnWidthStore, RefusalsAndAFailedWriteChangeNothing)
{
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 字段宽度 VALUES (1, '顾客名称', '顾客名称', '序号', 800);"));
    FakeListTools lists;
    lists.list(QStringLiteral("ListView1")).captions = {"序号", "系列"};
    const ShellState customers = test_shell::at(QStringLiteral("顾客名称"));

    // 工作台 keeps no widths; a window whose list cannot be had neither.
    for (ListTools* window : {static_cast<ListTools*>(&lists), static_cast<ListTools*>(nullptr)}) {
        rec.clear();
        // Pairs each refusal with a cause of its own: a usable list with a window that stores
        // nothing, and a window that does store widths with no list.
        const ShellState shell = window ? test_shell::at(QStringLiteral("工作台")) : customers;
        EXPECT_EQ(column_widths::column_width_save(shell, window, QString()), Stored::Unsupported);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("当前窗口不支持本操作"));
        EXPECT_EQ(rec.calls[0].timeout_ms, 1800);
    }

    // The write fails part-way: the delete is rolled back and the cause told, with no completion notice.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_widths BEFORE INSERT ON 字段宽度 WHEN NEW.序号 = 2 "
                                              "BEGIN SELECT RAISE(ABORT, 'widths locked'); END;"));
    rec.clear();
    EXPECT_EQ(column_widths::column_width_save(customers, &lists, QString()), Stored::Failed);
    EXPECT_EQ(stored(QStringLiteral("顾客名称"), QStringLiteral("顾客名称")), QStringList{"1|序号|800"});
    ASSERT_EQ(rec.calls.size(), 1u) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_TRUE(rec.calls[0].text.startsWith(QStringLiteral("列宽没有保存\r错误描述：")));
    // The text raised by the trigger has to reach the user inside the message, after the fixed
    // opening.
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("widths locked")));

    // Without the table the box comes first, whatever the window.
    exec_sql(home.system_db(), QStringLiteral("DROP TABLE 字段宽度;"));
    rec.clear();
    // 工作台 would be answered with Unsupported if the window were looked at first, so NoTable proves
    // the order of the two checks.
    EXPECT_EQ(column_widths::column_width_save(test_shell::at(QStringLiteral("工作台")), &lists, QString()),
              Stored::NoTable);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("请不用自行修改程序"));
    EXPECT_EQ(rec.calls[0].style, dialogs::None);
}

}  // namespace
