// What the list tools read and change of the current window's lists, in the
// real main window: a list window's one list and both lists of the record
// window, found by the window the status bar names.
#include "app/list_tools_of.h"
#include "lists/forms/frm_system_customer.h"
#include "records/forms/frm_size_input.h"
#include "records/record_list_model.h"
#include "support/drawing_window_fixture.h"
#include "support/modal.h"

#include <QHeaderView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Checks the ListTools interface through which other code reads and changes the lists of the
// window in front. Each test gets it from main_wiring::list_tools_of, which goes by the window
// name in the shell state, and addresses a list by its name, ListView1 or ListView2. Widths come
// back in twips, rows as positions counted from 0, and cells as UTF-8 views handed to a callback,
// which visit() gathers into this struct. The tests then compare those answers with the widgets
// and the record model behind them.
struct Visited {
    std::vector<int> rows;
    std::vector<QStringList> cells;
};

// The callback turns each cell into a QString at once, so the result does not depend on how long
// the visited buffers stay valid. A row's entry in rows and its entry in cells share the same
// index.
Visited visit(const ListTools& tools, const QString& list, bool ticked_only)
{
    Visited v;
    tools.visit_rows(list, ticked_only, [&v](int row, const QByteArrayView* cells, int count) {
        v.rows.push_back(row);
        QStringList texts;
        for (int c = 0; c < count; ++c) texts << QString::fromUtf8(cells[c]);
        v.cells.push_back(texts);
    });
    return v;
}

class ListToolsOfWindows : public SharedDrawingTest {
protected:
    void arrange() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 顾客名称 VALUES (1, 'S1', '甲厂', '', ''), (2, 'S1', '乙厂', '备', '');
            INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', '10', '1', '1', ''), (2, '数据记录', 'A1', '20', '2', '2', '');
        )"));
    }
};

TEST_F(ListToolsOfWindows, ListWindowServesItsOneList)
{
    auto* w = open<Frm_system_customer>("system_set_1");
    ASSERT_NE(w, nullptr);
    ListTools* tools = main_wiring::list_tools_of(*main);
    // The tools are the window object itself seen through its ListTools base. The cast is needed
    // because a base pointer can differ in address from the pointer to the whole object.
    ASSERT_EQ(tools, static_cast<ListTools*>(w));
    const QString list = QStringLiteral("ListView1");
    // A name the window does not serve is answered with false and an empty list of captions.
    EXPECT_FALSE(tools->has_list(QStringLiteral("ListView2")));
    EXPECT_TRUE(tools->list_captions(QStringLiteral("ListView2")).isEmpty());

    QTreeWidget* view = w->ListView1();
    ASSERT_EQ(view->columnCount(), 5);
    EXPECT_EQ(tools->list_captions(list), (QStringList{"序号", "系列", "名称", "要求", "备注"}));
    // 51 pixels times 15 twips give the 765 expected below.
    view->header()->resizeSection(1, 51);
    view->header()->hideSection(3);
    const std::vector<int> widths = tools->list_widths(list);
    ASSERT_EQ(widths.size(), 5u);
    EXPECT_EQ(widths[1], 765);
    EXPECT_EQ(widths[3], 0) << "a column out of sight is 0 twips wide";

    ASSERT_EQ(tools->list_row_count(list), 2);
    EXPECT_FALSE(tools->list_has_ticks(list)) << "mode 新增 shows no tick boxes here";
    const Visited all = visit(*tools, list, false);
    EXPECT_EQ(all.rows, (std::vector<int>{0, 1}));
    EXPECT_EQ(all.cells[1], (QStringList{"2", "S1", "乙厂", "备", ""}));
    // Setting a check state on a tree item would make a box appear, so inverting has to pass over
    // lines that have none.
    tools->invert_ticks(list);
    EXPECT_FALSE(tools->list_has_ticks(list)) << "lines without a box get none";

    w->select_mode(3);
    ASSERT_TRUE(tools->list_has_ticks(list));
    // Ticking the second line shows that a ticked-only visit reports the line's place in the list,
    // 1, and not its place among the ticked ones, 0.
    tick(view, 1);
    EXPECT_EQ(tools->list_ticks(list), (std::vector<bool>{false, true}));
    EXPECT_EQ(visit(*tools, list, true).rows, std::vector<int>{1});
    tools->invert_ticks(list);
    EXPECT_EQ(tools->list_ticks(list), (std::vector<bool>{true, false}));
    EXPECT_EQ(view->topLevelItem(0)->checkState(0), Qt::Checked);
    tools->invert_ticks(list);
    EXPECT_EQ(tools->list_ticks(list), (std::vector<bool>{false, true}));
}

TEST_F(ListToolsOfWindows, RecordWindowServesBothLists)
{
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    auto* w = main->window<Frm_size_input>();
    ASSERT_NE(w, nullptr);
    ListTools* tools = main_wiring::list_tools_of(*main);
    ASSERT_EQ(tools, static_cast<ListTools*>(w));

    const QString records = QStringLiteral("ListView1");
    ASSERT_EQ(tools->list_row_count(records), 3);
    EXPECT_EQ(tools->list_captions(records), w->records()->captions());
    EXPECT_EQ(tools->list_widths(records).size(), 9u);
    w->ListView1()->header()->resizeSection(4, 70);
    // 70 pixels times 15 are 1050 twips.
    EXPECT_EQ(tools->list_widths(records)[4], 1050);
    EXPECT_TRUE(tools->list_has_ticks(records)) << "every record line has its box in every mode";
    w->records()->set_ticked(1, true);
    const Visited ticked = visit(*tools, records, true);
    // Position 1 is the record whose 序号 is 2, as positions start at 0 and the numbers at 1.
    ASSERT_EQ(ticked.rows, std::vector<int>{1});
    EXPECT_EQ(ticked.cells[0],
              (QStringList{"2", fixture::today_text(), "张三", "白", "10.11", "19.85", "划伤", "records/2", "李审"}));
    tools->invert_ticks(records);
    EXPECT_EQ(tools->list_ticks(records), (std::vector<bool>{true, false, true}));
    // Read through the model's own role, this shows that the inversion reached the data the view
    // paints from.
    EXPECT_EQ(w->records()->data(w->records()->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);

    const QString steps = QStringLiteral("ListView2");
    ASSERT_TRUE(tools->has_list(steps));
    ASSERT_EQ(tools->list_row_count(steps), 2);
    EXPECT_EQ(tools->list_captions(steps).size(), w->ListView2()->columnCount());
    // The step list answers before its page has been brought to the front. Cell 3 of its second
    // line is the 20 that arrange() stored.
    EXPECT_EQ(visit(*tools, steps, false).cells[1].value(3), QStringLiteral("20"));
    w->Toolbar1_ButtonClick(6);
    w->select_mode(3);
    ASSERT_TRUE(tools->list_has_ticks(steps));
    tools->invert_ticks(steps);
    EXPECT_EQ(tools->list_ticks(steps), (std::vector<bool>{true, true}));
    EXPECT_EQ(tools->list_ticks(records), (std::vector<bool>{true, false, true})) << "the other list is left alone";
}

TEST_F(ListToolsOfWindows, WorkbenchHasNoLists)
{
    // Changing the name in the shell state is enough to lose the tools, because the lookup goes by
    // that name and not by which window objects exist.
    main->shell().window_name = QStringLiteral("工作台");
    EXPECT_EQ(main_wiring::list_tools_of(*main), nullptr);
}

}  // namespace
