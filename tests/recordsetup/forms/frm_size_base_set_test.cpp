// 记录基础数据 driven through the real main window: opened from the menu, the
// value lists with their reserved entries, the saves of the save button with
// the list rename, the deletes, and the lists as the record window reads them.
#include "recordsetup/forms/frm_size_base_set.h"

#include "archive/forms/frm_product_name.h"
#include "records/forms/frm_size_input.h"
#include "support/drawing_window_fixture.h"
#include "support/search_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The shipped lists 前缀 (its value ▲), the list 颜色 whose first value is
// named like the reserved list 前缀 and whose positions have a gap, and the
// list 形状.
class SizeBaseSetWindow : public ListWindowTest {
protected:
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 记录基础资料 VALUES (2, '新增序列', '颜色', '');
            INSERT INTO 记录基础资料 VALUES (3, '新增序列', '形状', '');
            INSERT INTO 记录基础资料 VALUES (1, '颜色', '前缀', '');
            INSERT INTO 记录基础资料 VALUES (2, '颜色', '红', '');
            INSERT INTO 记录基础资料 VALUES (5, '颜色', '绿', '');
            INSERT INTO 记录基础资料 VALUES (1, '形状', '圆', '');
            INSERT INTO 记录基础资料 VALUES (2, '形状', '方', '');
        )");
    }
    // 记录管理 → 记录基础数据.
    Frm_size_base_set* open() { return ListWindowTest::open<Frm_size_base_set>("product_report_5"); }
    QStringList column(Frm_size_base_set* w, int c) { return ListWindowTest::column(w->ListView1(), c); }
    void select(Frm_size_base_set* w, int row) { ListWindowTest::select(w->ListView1(), row); }
    void choose(Frm_size_base_set* w, const QString& list)
    {
        w->Combo1()->setCurrentIndex(w->Combo1()->findText(list));
        w->Combo1_Click();
    }
    QStringList entries(Frm_size_base_set* w)
    {
        QStringList out;
        for (int i = 0; i < w->Combo1()->count(); ++i) out << w->Combo1()->itemText(i);
        return out;
    }
    // A list's values in 序号 order, each as 序号 + 名称.
    QStringList stored(const QString& list)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT 序号, 名称 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号, rowid"), {list});
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(1, r);
        return out;
    }
    void type(int i, const QString& text) { main->Text1(i)->setText(text); }
    void press() { QTest::mouseClick(main->Cmd_input(), Qt::LeftButton); }
    // Ticks the lines in mode 删除 and presses the delete button, answering Yes.
    void delete_lines(Frm_size_base_set* w, std::initializer_list<int> lines)
    {
        w->select_mode(3);
        for (int line : lines) tick(w->ListView1(), line);
        rec.clear();
        rec.yes_no = {true};
        w->Commdel_Click();
    }
};

TEST_F(SizeBaseSetWindow, OpensFromTheMenuWithTheDeclaredLists)
{
    Frm_size_base_set* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().window_name, QStringLiteral("记录基础数据"));
    EXPECT_EQ(main->shell().current_operation, QStringLiteral("新增"));
    EXPECT_EQ(entries(w), (QStringList{"前缀", "颜色", "形状", "新增序列"}));
    EXPECT_EQ(column(w, 2), QStringList{"▲"});
    EXPECT_EQ(cell(0), QStringLiteral("2"));
    EXPECT_EQ(cell(1), QStringLiteral("前缀"));
    EXPECT_TRUE(main->Text1(1)->isReadOnly());

    choose(w, QStringLiteral("颜色"));
    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_size_base_set.png"));
}

TEST_F(SizeBaseSetWindow, NewReloadsTheListAndMovesOnlyRunInNew)
{
    Frm_size_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("颜色"));

    // After a search, 新增 shows the stored list again with its cells pre-filled.
    ASSERT_TRUE(search_with(w, {{"名称", "圆"}}));
    EXPECT_EQ(column(w, 1), QStringList{"形状"});
    w->select_mode(0);
    EXPECT_EQ(column(w, 2), (QStringList{"前缀", "红", "绿"}));
    EXPECT_EQ(cell(0), QStringLiteral("4"));
    EXPECT_EQ(cell(1), QStringLiteral("颜色"));
    EXPECT_TRUE(main->Text1(1)->isReadOnly());

    // A move over the gap stores 1..n.
    select(w, 2);
    main->Cmd_up_Click();
    EXPECT_EQ(column(w, 2), (QStringList{"前缀", "绿", "红"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("颜色")), (QStringList{"1前缀", "2绿", "3红"}));

    w->select_mode(2);
    rec.clear();
    main->Cmd_down_Click();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("仅在选中新增后才执行命令"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 800);
}

TEST_F(SizeBaseSetWindow, SavesAddAValueAndRenameAListWithItsValues)
{
    Frm_size_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("形状"));
    type(2, QStringLiteral("菱"));
    press();
    EXPECT_EQ(column(w, 2), (QStringList{"圆", "方", "菱"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("形状")), (QStringList{"1圆", "2方", "3菱"}));
    EXPECT_EQ(cell(0), QStringLiteral("4"));

    // The reserved list keeps its name.
    choose(w, QStringLiteral("新增序列"));
    w->select_mode(2);
    select(w, 0);
    w->ListView1_Click();
    ASSERT_EQ(cell(2), QStringLiteral("前缀"));
    type(2, QStringLiteral("首字"));
    rec.clear();
    press();
    EXPECT_EQ(rec.texts(), QStringList{"系统保留名称，不能修改"});
    EXPECT_EQ(column(w, 2), (QStringList{"前缀", "颜色", "形状"}));

    // 形状 becomes 图形, its values with it.
    select(w, 2);
    w->ListView1_Click();
    type(2, QStringLiteral("图形"));
    rec.clear();
    press();
    EXPECT_EQ(column(w, 2), (QStringList{"前缀", "颜色", "图形"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("图形")), (QStringList{"1圆", "2方", "3菱"}));
    EXPECT_TRUE(stored(QStringLiteral("形状")).isEmpty());
}

// A list declared or renamed under 新增序列 is in the selector once its line is
// stored; a refused declaration offers nothing.
TEST_F(SizeBaseSetWindow, TheSelectorFollowsTheDeclaringLinesAsTheyAreStored)
{
    Frm_size_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("新增序列"));
    type(2, QStringLiteral("材质"));
    press();
    EXPECT_EQ(column(w, 2), (QStringList{"前缀", "颜色", "形状", "材质"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(entries(w), (QStringList{"前缀", "颜色", "形状", "材质", "新增序列"}));
    EXPECT_EQ(w->Combo1()->currentText(), QStringLiteral("新增序列"));

    rec.clear();
    type(2, QStringLiteral("颜色"));
    press();
    EXPECT_FALSE(rec.calls.empty()) << "a taken name is refused";
    EXPECT_EQ(entries(w), (QStringList{"前缀", "颜色", "形状", "材质", "新增序列"}));

    // The new list takes its values at once.
    choose(w, QStringLiteral("材质"));
    EXPECT_EQ(cell(1), QStringLiteral("材质"));
    type(2, QStringLiteral("钢"));
    press();
    EXPECT_EQ(column(w, 2), QStringList{"钢"}) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("材质")), QStringList{"1钢"});

    // Renamed, the list keeps its place in the selector under its new name.
    choose(w, QStringLiteral("新增序列"));
    w->select_mode(2);
    select(w, 3);
    w->ListView1_Click();
    ASSERT_EQ(cell(2), QStringLiteral("材质"));
    type(2, QStringLiteral("材料"));
    press();
    EXPECT_EQ(column(w, 2).value(3), QStringLiteral("材料")) << rec.texts().join('|').toStdString();
    EXPECT_EQ(entries(w), (QStringList{"前缀", "颜色", "形状", "材料", "新增序列"}));
    EXPECT_EQ(stored(QStringLiteral("材料")), QStringList{"1钢"});
}

TEST_F(SizeBaseSetWindow, DeleteGuardsAndReservedEntriesRefuseBeforeAnythingIsDeleted)
{
    Frm_size_base_set* w = open();
    ASSERT_NE(w, nullptr);
    const int logged = count(QStringLiteral("SELECT count(*) FROM 使用日志"));

    // The marker in its own list.
    delete_lines(w, {0});
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.back().kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls.back().text, QStringLiteral("文本型检验项目标志，不能删除"));
    EXPECT_EQ(stored(QStringLiteral("前缀")), QStringList{"1▲"});

    // A reserved list name among the values, above a line that could go: nothing goes.
    choose(w, QStringLiteral("颜色"));
    delete_lines(w, {0, 2});
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.back().text, QStringLiteral("系统保留名称，不能删除"));
    EXPECT_EQ(column(w, 2), (QStringList{"前缀", "红", "绿"}));
    EXPECT_EQ(stored(QStringLiteral("颜色")), (QStringList{"1前缀", "2红", "5绿"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 使用日志")), logged);

    // Search results from two lists, or fewer lines than stored rows.
    ASSERT_TRUE(search_with(w, {{"名称", "前缀"}}));
    ASSERT_EQ(column(w, 1).size(), 2);
    ASSERT_TRUE(column(w, 1).contains(QStringLiteral("颜色")));
    delete_lines(w, {int(column(w, 1).indexOf(QStringLiteral("颜色")))});
    EXPECT_EQ(rec.texts(), QStringList{"仅对颜色系列的数据进行删除"});
    ASSERT_TRUE(search_with(w, {{"名称", "红"}}));
    delete_lines(w, {0});
    EXPECT_EQ(rec.texts(), QStringList{"颜色系列实有3数据，显示为1个，点击新增刷新数据，再进行删除"});
    EXPECT_EQ(stored(QStringLiteral("颜色")).size(), 3);

    // Reserved entries that cannot be read refuse the delete rather than count as none.
    exec_sql(home.system_db(), QStringLiteral("ALTER TABLE Retain_data RENAME TO Retain_gone"));
    choose(w, QStringLiteral("颜色"));
    delete_lines(w, {1});
    EXPECT_EQ(rec.texts(),
              (QStringList{"删除不可撤销，确定删除吗？（将删除1条记录）", "系统保留名称无法读取，不能删除"}));
    EXPECT_EQ(stored(QStringLiteral("颜色")).size(), 3);
}

TEST_F(SizeBaseSetWindow, DeletesTakeValuesWithTheirListAndRenumber)
{
    Frm_size_base_set* w = open();
    ASSERT_NE(w, nullptr);
    const int logged = count(QStringLiteral("SELECT count(*) FROM 使用日志"));

    // Values of an ordinary list: the declaring row and the combo stay.
    choose(w, QStringLiteral("颜色"));
    delete_lines(w, {1});
    EXPECT_EQ(column(w, 2), (QStringList{"前缀", "绿"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("颜色")), (QStringList{"1前缀", "2绿"}));
    EXPECT_EQ(cell(0), QStringLiteral("3"));
    EXPECT_GE(w->Combo1()->findText(QStringLiteral("颜色")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 使用日志 WHERE 窗口 = '记录基础数据' AND 操作 = '删除'")), 1);

    // Every value of a list: an empty list, cell 0 = 1.
    choose(w, QStringLiteral("形状"));
    delete_lines(w, {0, 1});
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 0) << rec.texts().join('|').toStdString();
    EXPECT_EQ(cell(0), QStringLiteral("1"));

    // A declaring row: its values and its combo entry go with it.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 记录基础资料 VALUES (1, '形状', '圆', '')"));
    choose(w, QStringLiteral("新增序列"));
    delete_lines(w, {2});
    EXPECT_EQ(column(w, 2), (QStringList{"前缀", "颜色"})) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(stored(QStringLiteral("形状")).isEmpty());
    EXPECT_EQ(entries(w), (QStringList{"前缀", "颜色", "新增序列"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 使用日志")), logged + 3);
}

// The record window and the entry cells read the value lists through the
// program's wiring: a value list hides a base list of the same name.
class ValueListsInRecords : public SharedDrawingTest {
protected:
    // The shared drawing's text item ▲外观 has the value list 外观 (良, 可).
    void arrange() override
    {
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (3, '新增序列', '外观', '');"
                                                  "INSERT INTO 基础资料 VALUES (1, '外观', '划伤', '');"));
    }
    // The drawing A1 opened from the picker; its cell 4 is the text item.
    Frm_size_input* open_drawing()
    {
        main->shell().option_flags = QStringLiteral("00000000");
        main->shell().current_series = QStringLiteral("S1");
        main->shell().picker_purpose = QStringLiteral("数据记录");
        Frm_product_name picker(*main);
        picker.set_open_records(Frm_size_input::opener(*main));
        QTreeWidget* list = picker.ListView1();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->text(3) == QStringLiteral("A1")) list->setCurrentItem(list->topLevelItem(r));
        picker.ListView1_DblClick();
        return main->window<Frm_size_input>();
    }
    // The colour the text item's cell takes when it is left with the text.
    int left_with(const QString& text)
    {
        main->Text1(4)->setText(text);
        events->text1_lost_focus(4);
        return events->background(4);
    }
};

TEST_F(ValueListsInRecords, TextItemsTakeTheValueListAndOnlyThenTheBaseList)
{
    Frm_size_input* w = open_drawing();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    ASSERT_EQ(w->records()->text(1, 6), QStringLiteral("划伤"));
    EXPECT_EQ(w->cell_colour(0, 6), 0);
    EXPECT_EQ(w->cell_colour(1, 6), fixture::kAboveUpper) << "划伤 of the base list does not count";
    ASSERT_TRUE(main->Label1(4)->text().contains(QStringLiteral("外观")));
    EXPECT_EQ(left_with(QStringLiteral("可")), entry::kWhite);
    EXPECT_EQ(left_with(QStringLiteral("划伤")), fixture::kAboveUpper);

    // Without its values in 记录基础资料 the base list of the name applies.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 记录基础资料 WHERE 系列 = '外观'"));
    EXPECT_EQ(left_with(QStringLiteral("划伤")), entry::kWhite);
    EXPECT_EQ(left_with(QStringLiteral("可")), fixture::kAboveUpper);
    main->unload_window(QStringLiteral("Frm_size_input"));
    w = open_drawing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cell_colour(1, 6), 0);
    EXPECT_EQ(w->cell_colour(0, 6), fixture::kAboveUpper);
}

}  // namespace
