// 查询 in the real main window, as a new user tries it: every list window
// opens the search dialog from its mode option and shows what it found; the
// record window searches its process steps; 项目设置 both of its pages.
#include "archive/forms/frm_size_check_set.h"
#include "records/forms/frm_size_input.h"
#include "shell/window_catalogue.h"
#include "support/drawing_window_fixture.h"
#include "support/modal.h"
#include "support/search_dialog.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Each test fills in the search dialog through search_with, as pairs of field and text, and then
// compares one column of the list left on screen with the rows that should have matched.
class SearchRoad : public SharedDrawingTest {
protected:
    void arrange() override
    {
        // The rows are laid so that a search has something to leave out: t1.docx beside t2.docx,
        // C3 beside B－2. The two customers belong to different series, and the third process step
        // belongs to B-2, not to A1.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '颜色', '红', '');
            INSERT INTO 顾客名称 VALUES (1, 'S1', '甲厂', '', ''), (1, 'S2', '乙厂', '', '');
            INSERT INTO 产品要求 VALUES (1, 'S1', '甲厂', '轴', 'B－2', '镀锌', '', '', 1),
                                        (2, 'S1', '乙厂', '套', 'C3', '发黑', '', '', 2);
            INSERT INTO wordreport VALUES (1, 'S1', '轴', 'A1', 't1.docx', '', 1), (1, 'S2', '套', 'B9', 't2.docx', '', 2);
            INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', '10', '1', '1', ''), (2, '数据记录', 'A1', '20', '2', '2', ''),
                                        (3, '数据记录', 'B-2', '20', '1', '1', '');
        )"));
    }
};

TEST_F(SearchRoad, EveryListWindowShowsWhatTheDialogFound)
{
    struct Case {
        const char* menu;
        const char* window;
        QString field, text;
        int column;
        QStringList found;
    };
    const QString caption = QStringLiteral("零件号");  // the drawing-number caption of S1
    // A text matches inside a field, not just the whole of it: 厂 finds 甲厂 and 乙厂, 图片 finds itself
    // and 图片路径. Columns count from 0, so 2 is the third one.
    const std::vector<Case> cases = {
        {"system_set_0", "系统基础数据", "名称", "S", 2, {"S1", "S2"}},
        {"system_set_1", "顾客名称", "名称", "厂", 2, {"甲厂", "乙厂"}},  // of every series
        {"system_set_2", "产品要求", caption, "B－", 4, {"B－2"}},
        {"product_report_3", "表结构设置", "名称", "图片", 2, {"图片", "图片路径"}},
        {"product_report_4", "报告设置", "报告模板", "t2", 4, {"t2.docx"}},
        {"product_report_5", "记录基础数据", "名称", "良", 2, {"良"}},
        {"product_report_2", "项目设置", "名称", "轴", 2, {"轴", "轴承座"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        QAction* item = main->menuBar()->findChild<QAction*>(QString::fromLatin1(c.menu));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QApplication::processEvents();
        ASSERT_EQ(main->shell().window_name, QString::fromUtf8(c.window));
        const window_rules::WindowRules* rules = window_catalogue::rules_of(main->shell().window_name);
        ASSERT_NE(rules, nullptr);
        auto* w = qobject_cast<ListWindow*>(main->window(rules->class_name));
        ASSERT_NE(w, nullptr);
        // Whatever opening the window recorded is dropped, so that the check for no calls below
        // speaks of the search alone.
        rec.clear();
        ASSERT_TRUE(search_with(w, {{c.field, c.text}}));
        EXPECT_EQ(column(w->ListView1(), c.column), c.found);
        // 查询 is mode 0; a finished search has to leave the option on 1.
        EXPECT_EQ(w->selected_mode(), 1);
        EXPECT_TRUE(main->shell().command_path.isEmpty());
        EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    }
}

TEST_F(SearchRoad, ItemSettingsSearchesBothPages)
{
    auto* w = open<Frm_size_check_set>("product_report_2");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(search_with(w, {{"零件号", "B"}}));
    EXPECT_EQ(column(w->ListView1(), 3), QStringList{"B-2"});

    // The search above left the option on 1, so it is put back to 0 before the double click that
    // opens the item page.
    w->select_mode(0);
    select(w->ListView1(), 0);
    w->ListView1_DblClick();
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("检验项目")) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(search_with(w, {{"项目名称", "长"}}));
    EXPECT_EQ(column(w->ListView1(), 1), QStringList{"长度"});
    w->select_mode(0);  // 查询 chosen again opens the dialog again
    // 外观 was not among the lines the search for 长 left, so this search has to cover the whole page
    // and not just what is shown.
    ASSERT_TRUE(search_with(w, {{"前缀", "▲"}}));
    EXPECT_EQ(column(w->ListView1(), 1), QStringList{"外观"});
}

TEST_F(SearchRoad, RecordWindowSearchesItsProcessSteps)
{
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    auto* w = main->window<Frm_size_input>();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(6);
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("过程参数"));
    ASSERT_EQ(w->ListView2()->topLevelItemCount(), 2);
    const int records = w->records()->line_count();
    // Of A1's two steps 20 contains a 2 and 10 does not. Step 3 has 20 as well, but under B-2.
    ASSERT_TRUE(search_with(w, {{"工序编号", "2"}}, [](Frm_Query& d) { EXPECT_FALSE(d.range_offered()); }));
    EXPECT_EQ(column(w->ListView2(), 3), QStringList{"20"}) << "only the steps of the open drawing";
    // The step found is stored with 序号 2 and shown as 1, so found lines are numbered afresh.
    EXPECT_EQ(column(w->ListView2(), 0), QStringList{"1"});
    EXPECT_EQ(w->records()->line_count(), records) << "the record list is left alone";
}

}  // namespace
