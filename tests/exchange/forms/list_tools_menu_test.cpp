// 数据反选 and 列宽设置 from the 常用工具 menu of the real main window, on a
// list window, on 项目设置 with its series and on both lists of the record
// window; stored widths come back when the list is laid out again.
#include "archive/forms/frm_size_check_set.h"
#include "lists/forms/frm_system_customer.h"
#include "records/forms/frm_size_input.h"
#include "records/record_list_model.h"
#include "support/drawing_window_fixture.h"
#include "support/modal.h"

#include <QHeaderView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Drives the menu commands for inverting ticks and storing column widths in the real main window,
// and checks their effect on the window in front. A test opens a window, fires the command through
// tool(), then looks at the recorded messages, at the list itself or at the rows of 字段宽度 that
// widths() reads back. Those rows are found by window name and a key, and hold the width as text
// in twips, 15 to a pixel here. Since tool() empties the recorder first, a check on rec sees what
// has been said since the latest command began.
class ListToolsMenu : public SharedDrawingTest {
protected:
    void arrange() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 顾客名称 VALUES (1, 'S1', '甲厂', '', ''), (2, 'S1', '乙厂', '', '');
            INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', '10', '1', '1', ''), (2, '数据记录', 'A1', '20', '2', '2', '');
        )"));
    }

    // 常用工具 item 4 数据反选 or 5 列宽设置.
    void tool(int index)
    {
        rec.clear();
        // The action is found by object name, so tool(4) needs an action called caozhuo_4. A
        // failed ASSERT leaves this helper alone, and the calling test still runs on.
        QAction* item = main->menuBar()->findChild<QAction*>(QStringLiteral("caozhuo_%1").arg(index));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(main->shell().command_path.isEmpty());
    }
    QStringList widths(const QString& window, const QString& key) const
    {
        db::Connection c = fun_ml::connect(home.system_db());
        // Ordering by 序号 makes the index in the result the column's position in the list:
        // stored[2] belongs to column 2.
        const db::RowSet rows = c.query(
            QStringLiteral("SELECT 列宽 FROM 字段宽度 WHERE 操作 = ? AND 表名 = ? ORDER BY 序号"), {window, key});
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r) out << rows.text(0, r);
        return out;
    }
    static std::vector<bool> ticks(const QTreeWidget* list)
    {
        std::vector<bool> out;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            out.push_back(list->topLevelItem(r)->checkState(0) == Qt::Checked);
        return out;
    }
};

TEST_F(ListToolsMenu, ListWindowInvertsInDeleteAndKeepsItsDraggedWidths)
{
    auto* w = open<Frm_system_customer>("system_set_1");
    ASSERT_NE(w, nullptr);
    tool(4);
    EXPECT_EQ(rec.texts(), QStringList{"选择删除才可反选"});

    w->select_mode(3);
    tick(w->ListView1(), 0);
    tool(4);
    EXPECT_EQ(ticks(w->ListView1()), (std::vector<bool>{false, true}));
    EXPECT_TRUE(rec.calls.empty());

    // 100 pixels times 15 give the 1500 expected in the table.
    w->ListView1()->header()->resizeSection(2, 100);
    tool(5);
    EXPECT_EQ(rec.texts(), QStringList{"当前窗口列宽设定完成"});
    const QStringList stored = widths(QStringLiteral("顾客名称"), QStringLiteral("顾客名称"));
    ASSERT_EQ(stored.size(), w->ListView1()->columnCount());
    EXPECT_EQ(stored[2], QStringLiteral("1500"));

    // Unloading forces the next open to build a new list, so the 100 pixels can come back from the
    // stored row alone.
    main->unload_window(QStringLiteral("Frm_system_customer"));
    w = open<Frm_system_customer>("system_set_1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ListView1()->header()->sectionSize(2), 100);
}

TEST_F(ListToolsMenu, ItemSettingsStoresTheCatalogueWidthsOfTheSeriesShown)
{
    auto* w = open<Frm_size_check_set>("product_report_2");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->current_series(), QStringLiteral("S1"));
    tool(5);
    EXPECT_EQ(widths(QStringLiteral("项目设置"), QStringLiteral("S1")).size(), w->ListView1()->columnCount());
}

TEST_F(ListToolsMenu, RecordWindowInvertsAndStoresEachOfItsLists)
{
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    auto* w = main->window<Frm_size_input>();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->records()->line_count(), 3);
    w->records()->set_ticked(2, true);
    tool(4);  // 检验记录 inverts in mode 新增 too
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(w->records()->ticked(0));
    EXPECT_FALSE(w->records()->ticked(2));

    w->ListView1()->header()->resizeSection(4, 80);
    tool(5);
    // The record list is stored under the drawing number, whereas the process list further down
    // uses its page name as the key.
    const QStringList stored = widths(QStringLiteral("数据记录"), QStringLiteral("A1"));
    ASSERT_EQ(stored.size(), 9);
    EXPECT_EQ(stored[4], QStringLiteral("1200"));

    w->Toolbar1_ButtonClick(6);
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("过程参数"));
    // The record list inverted without the delete mode, but on the process page the command asks
    // for it again.
    tool(4);
    EXPECT_EQ(rec.texts(), QStringList{"选择删除才可反选"});
    w->select_mode(3);
    tool(4);
    EXPECT_EQ(ticks(w->ListView2()), (std::vector<bool>{true, true}));
    tool(5);
    EXPECT_EQ(widths(QStringLiteral("数据记录"), QStringLiteral("过程参数")).size(), w->ListView2()->columnCount());

    // Opening the drawing again lays the record list out with the stored widths.
    w->Toolbar1_ButtonClick(1);
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    EXPECT_EQ(main->window<Frm_size_input>()->ListView1()->header()->sectionSize(4), 80);
}

}  // namespace
