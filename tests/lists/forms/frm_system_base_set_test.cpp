// 系统基础数据 driven through the real main window: opened from the menu, its
// modes, the pick for 修改, the moves with the stored order, the saves of the
// save button and the deletes.
#include "lists/forms/frm_system_base_set.h"
#include "support/list_window_fixture.h"
#include "support/search_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Common ground of the tests for this window: a small set of lists and short forms of the base
// helpers that take the window instead of its tree. The checks compare three places: the list, the
// entry cells of the main window and the stored rows.
class BaseSetWindow : public ListWindowTest {
protected:
    // The 系列 column says which list a row belongs to, and a row under 新增序列 declares a list, here
    // 颜色. The colours are numbered 1, 2 and 5 so that a renumbering, or a number taken from the
    // wrong source, can be seen. S2 has a Null remark.
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '轴');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', NULL);
            INSERT INTO 基础资料 VALUES (3, '新增序列', '颜色', '');
            INSERT INTO 基础资料 VALUES (1, '颜色', '红', '');
            INSERT INTO 基础资料 VALUES (2, '颜色', '绿', '');
            INSERT INTO 基础资料 VALUES (5, '颜色', '蓝', '');
        )");
    }
    // 系统设置 → 系统基础数据.
    Frm_system_base_set* open() { return ListWindowTest::open<Frm_system_base_set>("system_set_0"); }
    // The base has to be named in the call: this method hides the base's method of the same name.
    QStringList column(Frm_system_base_set* w, int c) { return ListWindowTest::column(w->ListView1(), c); }
    void select(Frm_system_base_set* w, int row) { ListWindowTest::select(w->ListView1(), row); }
    // Reads the table through a connection of its own, so the result does not depend on what the
    // window shows. Each row becomes number and name in one string, such as "1绿"; rowid settles
    // the order of rows with equal numbers.
    QStringList stored(const QString& list)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT 序号, 名称 FROM 基础资料 WHERE 系列 = ? ORDER BY 序号, rowid"), {list});
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + rs.text(1, r);
        return out;
    }
    // Setting the index from code does not send the combo box's activated signal, which Qt keeps
    // for a choice by the user, so the handler is called by hand. An unknown category gives index
    // -1.
    void choose(Frm_system_base_set* w, const QString& category)
    {
        w->Combo1()->setCurrentIndex(w->Combo1()->findText(category));
        w->Combo1_Click();
    }
};

TEST_F(BaseSetWindow, OpensFromTheMenuWithTheDeclaredListsAndTheFirstOneFilled)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    const ShellState& shell = main->shell();
    EXPECT_EQ(shell.window_name, QStringLiteral("系统基础数据"));
    EXPECT_TRUE(shell.sub_page.isEmpty());
    EXPECT_EQ(shell.current_operation, QStringLiteral("新增"));
    EXPECT_EQ(shell.entry_cell_count, 4);
    EXPECT_TRUE(w->Option1(0)->isChecked());
    // isHidden asks for the button's own state; isVisible would also depend on the windows around
    // it.
    EXPECT_TRUE(w->Commdel()->isHidden());

    // The declared lists in 序号 order, 新增序列 last and once.
    QStringList entries;
    for (int i = 0; i < w->Combo1()->count(); ++i) entries << w->Combo1()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"系列", "工作部门", "颜色", "新增序列"}));
    EXPECT_EQ(column(w, 2), (QStringList{"S1", "S2"}));
    EXPECT_EQ(column(w, 3), (QStringList{"轴", ""})) << "Null shows as empty";
    // The proposed number is the count of lines plus one, here 2 + 1.
    EXPECT_EQ(cell(0), QStringLiteral("3"));
    EXPECT_EQ(cell(1), QStringLiteral("系列"));
    EXPECT_TRUE(main->Text1(1)->isReadOnly());

    // The window inside the main window, for the eye.
    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_system_base_set.png"));
}

TEST_F(BaseSetWindow, ModesSwitchTicksAndTheDeleteButtonAndNewReloadsTheCategory)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("颜色"));
    // The modes go by number in these tests: 0 is 新增, 2 is 修改 and 3 is 删除.
    w->select_mode(3);
    EXPECT_EQ(main->shell().mode, EntryMode::Delete);
    EXPECT_EQ(main->shell().current_operation, QStringLiteral("删除"));
    EXPECT_FALSE(w->Commdel()->isHidden());
    EXPECT_EQ(w->ListView1()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(cell(0).isEmpty());

    // 查询 opens the search dialog; what it finds stands in the list until 新增 reloads the category.
    ASSERT_TRUE(search_with(w, {{"名称", "S"}}, [&](Frm_Query&) {
        EXPECT_EQ(main->shell().mode, EntryMode::Query);
        EXPECT_TRUE(w->Commdel()->isHidden());
    }));
    // The category was 颜色, yet the series are found: the search is not bound to the chosen
    // category.
    EXPECT_EQ(column(w, 2), (QStringList{"S1", "S2"}));
    // The role itself is read because checkState also answers Unchecked for a line that has no
    // tick box at all.
    EXPECT_FALSE(w->ListView1()->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
    w->select_mode(0);
    EXPECT_EQ(column(w, 2), (QStringList{"红", "绿", "蓝"}));
    // Three lines give 4, although the highest stored number is 5: the cell follows the count of
    // lines, not their numbers.
    EXPECT_EQ(cell(0), QStringLiteral("4"));
    EXPECT_EQ(cell(1), QStringLiteral("颜色"));
}

TEST_F(BaseSetWindow, PickLoadsTheStoredRowAndRefusesDuplicatePositions)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(2);
    // Selecting alone loads nothing; the click handler brings the row into the four cells and
    // keeps its name as picked_key, under which the row is known until the save.
    select(w, 1);
    w->ListView1_Click();
    EXPECT_EQ((QStringList{cell(0), cell(1), cell(2), cell(3)}), (QStringList{"2", "系列", "S2", ""}));
    EXPECT_EQ(main->shell().picked_key, QStringLiteral("S2"));
    // A keyboard user picks with the arrow keys and Enter.
    w->ListView1()->setFocus();
    QTest::keyClick(w->ListView1(), Qt::Key_Up);
    QTest::keyClick(w->ListView1(), Qt::Key_Return);
    EXPECT_EQ((QStringList{cell(0), cell(1), cell(2), cell(3)}), (QStringList{"1", "系列", "S1", "轴"}));
    EXPECT_EQ(main->shell().picked_key, QStringLiteral("S1"));

    // Two lines with one 序号: the picked position is named first, nothing loads.
    w->replace_rows({{"1", "系列", "S1", ""}, {"1", "系列", "S2", ""}, {"3", "系列", "S3", ""}});
    select(w, 0);
    rec.clear();
    w->ListView1_Click();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("第1行和第2行序号相同\r\r请将数据先上移一行或下移一行再修改"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 2000);
    EXPECT_EQ(cell(2), QStringLiteral("S1"));

    // With no lines at all a pick must end in a message, not in a read of a line that is not
    // there.
    w->replace_rows({});
    rec.clear();
    w->ListView1_Click();
    EXPECT_EQ(rec.texts(), QStringList{"没有记录可修改"});
}

TEST_F(BaseSetWindow, MovesStorePositionsOneToNAndAMissingRowChangesNothing)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("颜色"));  // stored 1, 2, 5: a gap
    select(w, 1);
    w->Cmd_up_Click();
    EXPECT_EQ(column(w, 2), (QStringList{"绿", "红", "蓝"}));
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(w->ListView1()->topLevelItem(0)->isSelected());
    // 蓝 did not move, yet its number went from 5 to 3: a move stores the whole list anew as 1 to
    // n, not just the two lines that changed places.
    EXPECT_EQ(stored(QStringLiteral("颜色")), (QStringList{"1绿", "2红", "3蓝"}));

    rec.clear();
    // No new selection is needed, since the moved line is still selected and now stands first.
    w->Cmd_up_Click();
    EXPECT_EQ(rec.texts(), QStringList{"已经是第一行了"});
    select(w, 2);
    rec.clear();
    w->Cmd_down_Click();
    EXPECT_EQ(rec.texts(), QStringList{"已经是最后一行了"});

    // A row deleted behind the window's back: the move is refused and nothing is stored.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 基础资料 WHERE 名称 = '蓝'"));
    select(w, 0);
    rec.clear();
    w->Cmd_down_Click();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("找不到该记录"));
    EXPECT_EQ(column(w, 2), (QStringList{"绿", "红", "蓝"}));
    // Both remaining rows keep their numbers: the refusal leaves no half-stored order behind.
    EXPECT_EQ(stored(QStringLiteral("颜色")), (QStringList{"1绿", "2红"}));

    // Only in 新增, forwarded by the main window's command.
    w->select_mode(2);
    rec.clear();
    // Called on the main window, not on the list window, to show that the command is passed on and
    // the mode is still checked.
    main->Cmd_up_Click();
    EXPECT_EQ(rec.texts(), QStringList{"仅选中新增才执行命令"});
    EXPECT_EQ(rec.calls[0].timeout_ms, 800);
}

// A move changes the list where it moved: the moved line arrives as a line
// added (no tick, no colour of its own), its neighbour and every other line
// keep theirs, the moved line alone is selected, and the list stays where it
// was scrolled, the moved line kept in view.
TEST_F(BaseSetWindow, AMoveChangesOnlyTheLinesItMoved)
{
    db::Connection c = fun_ml::connect(home.system_db());
    // Eighty lines numbered 10, 20 and so on up to 800: far more than the view holds, and with
    // numbers that a move must turn into 1 to 80.
    for (int r = 1; r <= 80; ++r)
        ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO 基础资料 VALUES (?, '长', ?, '')"),
                           {r * 10, QStringLiteral("项%1").arg(r, 2, 10, QLatin1Char('0'))}));
    // The list has to be declared under 新增序列 as well, or choose would not find it in the combo
    // box.
    ASSERT_TRUE(c.exec(QStringLiteral("INSERT INTO 基础资料 VALUES (4, '新增序列', '长', '')")));
    c.close();
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("长"));
    QTreeWidget* list = w->ListView1();
    ASSERT_EQ(list->topLevelItemCount(), 80);
    // A low list makes sure there is something to scroll; the assertion on the scroll bar below
    // confirms it.
    list->resize(list->width(), 300);
    QApplication::processEvents();
    list->scrollToItem(list->topLevelItem(40), QAbstractItemView::PositionAtCenter);
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    // One move, with the line's index before and after it, counted from 0.
    struct Case {
        bool up;
        int from, to;
    };
    // The second round takes back the first: 项41 goes from index 40 to 39 and returns to 40. In
    // both rounds 项40 is the neighbour.
    for (const Case& k : {Case{true, 40, 39}, Case{false, 39, 40}}) {
        SCOPED_TRACE(k.up ? "up" : "down");
        // The item pointers are kept to compare them after the move. Equal texts would also come
        // from a list that was filled again; equal pointers show that these items were left in
        // place.
        QTreeWidgetItem* neighbour = list->topLevelItem(k.to);
        QTreeWidgetItem* far = list->topLevelItem(5);
        neighbour->setCheckState(0, Qt::Checked);
        neighbour->setForeground(2, Qt::red);
        // The moving line gets a tick and a colour too, so that their loss after the move can be
        // seen.
        list->topLevelItem(k.from)->setCheckState(0, Qt::Checked);
        list->topLevelItem(k.from)->setForeground(2, Qt::blue);
        const QString moving = list->topLevelItem(k.from)->text(2), staying = neighbour->text(2);
        select(w, k.from);
        rec.clear();
        k.up ? w->Cmd_up_Click() : w->Cmd_down_Click();
        EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();

        QTreeWidgetItem* moved = list->topLevelItem(k.to);
        EXPECT_EQ(moved->text(2), moving);
        // The neighbour has changed places with the moved line and is still the same item, with
        // its tick and colour.
        EXPECT_EQ(list->topLevelItem(k.from), neighbour);
        EXPECT_EQ(neighbour->text(2), staying);
        EXPECT_EQ(neighbour->checkState(0), Qt::Checked);
        EXPECT_EQ(neighbour->foreground(2).color(), QColor(Qt::red));
        // The moved line has no tick box at all, which is more than being unticked, and no brush
        // of its own.
        EXPECT_FALSE(moved->data(0, Qt::CheckStateRole).isValid());
        EXPECT_EQ(moved->foreground(2).style(), Qt::NoBrush);
        EXPECT_EQ(list->topLevelItem(5), far);
        QStringList positions;
        for (int r = 1; r <= 80; ++r) positions << QString::number(r);
        // After the first round this shows the step from 10, 20, 30 to 1, 2, 3; after the second,
        // that the numbers stay with the places and do not travel with the lines.
        EXPECT_EQ(column(w, 0), positions);

        EXPECT_EQ(w->selected_line(), k.to);
        EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{moved});
        EXPECT_EQ(list->currentItem(), moved);
        EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
        // An invalid value takes the tick box away altogether, so the next round meets this line
        // without one.
        neighbour->setData(0, Qt::CheckStateRole, QVariant());
    }
    // Two opposite moves restore the order, so 项39 to 项41 stand at 39 to 41, now with the new
    // numbers in the table.
    EXPECT_EQ(stored(QStringLiteral("长")).mid(38, 3), (QStringList{"39项39", "40项40", "41项41"}));

    // At the foot of the view the list scrolls by the moved line, no further.
    list->verticalScrollBar()->setValue(0);
    list->verticalScrollBar()->setValue(0);
    const int view = list->viewport()->height();
    // A line counts as shown only when it lies wholly inside the viewport; visualItemRect gives
    // viewport coordinates, so a line cut off at the foot does not count.
    const auto shown = [&](int r) {
        const QRect line = list->visualItemRect(list->topLevelItem(r));
        return line.top() >= 0 && line.bottom() < view;
    };
    // Walks down from the top to the last line that is wholly visible. Moving that line down puts
    // it just outside the view and forces the list to scroll.
    int last = 0;
    while (last + 1 < 80 && shown(last + 1)) ++last;
    ASSERT_GT(last, 2);
    ASSERT_LT(last, 70);
    select(w, last);
    w->Cmd_down_Click();
    EXPECT_EQ(w->selected_line(), last + 1);
    EXPECT_TRUE(shown(last + 1));
    EXPECT_TRUE(shown(2)) << "scrolled further than the moved line";
}

// A store that fails leaves the list as it was: its order, its numbers and its selection.
TEST_F(BaseSetWindow, AFailedStoreLeavesTheListAsItWas)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("颜色"));
    // The trigger makes every update of the table fail while reading still works, so the move gets
    // as far as the store and is stopped there.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER no_order BEFORE UPDATE ON 基础资料 "
                                              "BEGIN SELECT RAISE(ABORT, 'forced'); END;"));
    select(w, 1);
    rec.clear();
    w->Cmd_up_Click();
    ASSERT_EQ(rec.calls.size(), 1u);
    // The message joins a fixed beginning with the database's own error text, here the word given
    // to RAISE.
    EXPECT_TRUE(rec.calls[0].text.startsWith(QStringLiteral("顺序保存失败："))) << rec.calls[0].text.toStdString();
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("forced")));
    EXPECT_EQ(column(w, 2), (QStringList{"红", "绿", "蓝"}));
    // The gap before 5 is still there, so the list was not renumbered ahead of the store that
    // failed.
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "5"}));
    EXPECT_EQ(w->selected_line(), 1);
    EXPECT_EQ(stored(QStringLiteral("颜色")), (QStringList{"1红", "2绿", "5蓝"}));
}

TEST_F(BaseSetWindow, DuplicatePositionsAreRenumberedByAMove)
{
    // All three colours now share number 1, as a damaged order would. Unlike the pick for 修改, a
    // move accepts this and repairs it.
    exec_sql(home.system_db(), QStringLiteral("UPDATE 基础资料 SET 序号 = 1 WHERE 系列 = '颜色'"));
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("颜色"));
    select(w, 2);
    w->Cmd_up_Click();
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(stored(QStringLiteral("颜色")).size(), 3);
    QStringList positions;
    // Only the leading digit is compared. With equal numbers to start from, the test does not fix
    // which colour gets which position.
    for (const QString& s : stored(QStringLiteral("颜色"))) positions << s.left(1);
    EXPECT_EQ(positions, (QStringList{"1", "2", "3"}));
}

}  // namespace

namespace {

// Adds what a save or delete of a series has to carry along: layout rows, a head row and an
// archive table. Only S1 gets them; S2 stays bare, so both kinds of series can be tested.
class BaseSetSaves : public BaseSetWindow {
protected:
    // The archive layout and table of series S1: three columns.
    void SetUp() override
    {
        BaseSetWindow::SetUp();
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO Tablewidth (序号, 系列, 名称, 数据长, 显示, 备注) VALUES
              (1, 'S1', '序号', 50, '隐藏', ''), (2, 'S1', '系列', 50, '隐藏', ''), (3, 'S1', '图号', 50, '显示', '');
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 50, '');
            CREATE TABLE "S1" (序号 INTEGER, 系列 TEXT(50), 图号 TEXT(50));
        )"));
    }
    // Typing goes into the main window's entry cells and press clicks its save button, so a save
    // takes the user's way through the main window to the open list window.
    void type(int i, const QString& text) { main->Text1(i)->setText(text); }
    void press() { QTest::mouseClick(main->Cmd_input(), Qt::LeftButton); }
};

TEST_F(BaseSetSaves, AddsThroughTheSaveButtonWithTheirRefusals)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("颜色"));
    // The list's numbers 1, 2 and 5 leave a gap: the new value takes the number
    // after the highest, which none of the list's values holds.
    type(2, QStringLiteral("紫"));
    press();
    EXPECT_EQ(column(w, 2), (QStringList{"红", "绿", "蓝", "紫"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 0).last(), QStringLiteral("6"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 基础资料 WHERE 系列 = '颜色' AND 名称 = '紫' AND 序号 = 6")),
              1);
    // The cell proposes 5 after four lines, while the value just saved got 6. The stored number is
    // worked out during the save and is not taken from the cell.
    EXPECT_EQ(cell(0), QStringLiteral("5"));
    EXPECT_EQ(cell(1), QStringLiteral("颜色"));

    // A taken name, and a series name with a blank: refused, the typed text stays.
    rec.clear();
    type(2, QStringLiteral("红"));
    press();
    EXPECT_EQ(rec.texts(), QStringList{"红已录入，不能录入数据"});
    EXPECT_EQ(column(w, 2).size(), 4);
    EXPECT_EQ(cell(2), QStringLiteral("红"));

    choose(w, QStringLiteral("系列"));
    rec.clear();
    // The blank is tried on a series, whose name also serves as the name of its archive table.
    type(2, QStringLiteral("S 3"));
    press();
    EXPECT_EQ(column(w, 2), (QStringList{"S1", "S2"}));
    // Only that something was said is checked here, not the wording.
    EXPECT_FALSE(rec.calls.empty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 基础资料 WHERE 名称 = 'S 3'")), 0);
}

TEST_F(BaseSetSaves, ModifyRewritesThePickedLine)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("颜色"));
    w->select_mode(2);
    // The pick must come before the typing, because it fills the cells with the stored row and
    // would overwrite the new text.
    select(w, 1);
    w->ListView1_Click();
    type(3, QStringLiteral("浅绿"));
    press();
    EXPECT_EQ(w->ListView1()->topLevelItem(1)->text(3), QStringLiteral("浅绿")) << rec.texts().join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 基础资料 WHERE 名称 = '绿' AND 备注 = '浅绿'")), 1);
}

TEST_F(BaseSetSaves, SeriesRenameMovesTheLayoutAndKeepsTheArchiveColumns)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(2);

    // With a drawing in the catalogue the rename is refused and nothing changes.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '轴', 'A1')"));
    select(w, 0);
    w->ListView1_Click();
    type(2, QStringLiteral("S9"));
    rec.clear();
    press();
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.back().text,
              QStringLiteral("已录入1条记录，【项目设置→档案目录】删除系列【S1】全部记录才能修改"));
    EXPECT_EQ(column(w, 2), (QStringList{"S1", "S2"}));
    EXPECT_EQ(columns_of(QStringLiteral("S1")), (QStringList{"序号", "系列", "图号"}));

    // Without drawings the table, the layout rows and the line take the new name.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 档案目录"));
    rec.clear();
    // Pressed again without a new pick: the refused save has left both the picked series and the
    // typed S9 in place.
    press();
    EXPECT_EQ(column(w, 2), (QStringList{"S9", "S2"})) << rec.texts().join('|').toStdString();
    // An empty column list means that there is no table of that name, so the table was renamed and
    // not copied.
    EXPECT_TRUE(columns_of(QStringLiteral("S1")).isEmpty());
    EXPECT_EQ(columns_of(QStringLiteral("S9")), (QStringList{"序号", "系列", "图号"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tablewidth WHERE 系列 = 'S9'")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 检验表头 WHERE 系列 = 'S9'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tablewidth WHERE 系列 = 'S1'")), 0);

    // A series without archive columns gets no table.
    select(w, 1);
    w->ListView1_Click();
    type(2, QStringLiteral("S8"));
    press();
    EXPECT_EQ(column(w, 2), (QStringList{"S9", "S8"}));
    EXPECT_TRUE(columns_of(QStringLiteral("S8")).isEmpty());
}

TEST_F(BaseSetSaves, DeletesRefuseReservedNamesAndSeriesWithArchiveRowsBeforeDeletingAnything)
{
    // This time the row is in the archive table itself; a delete counts the rows there, and one is
    // enough to refuse it.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO \"S1\" VALUES (1, 'S1', 'A1')"));
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(3);
    w->ListView1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w->ListView1()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    rec.clear();
    // The confirmation is answered with yes, so it is the refusal and not a "no" that stops the
    // run.
    rec.yes_no = {true};
    w->Commdel_Click();
    // The last text is compared because the question for confirmation is recorded before it.
    EXPECT_EQ(rec.texts().last(), QStringLiteral("已录入1条记录\r\r【项目设置→档案目录】删除【S1】全部记录才可删除"));
    EXPECT_EQ(column(w, 2), (QStringList{"S1", "S2"})) << "S2, further down, is not deleted either";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 基础资料 WHERE 系列 = '系列'")), 2);

    // A reserved list further up stops the run before the list below it is deleted.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO Retain_data VALUES ('基础资料', '新增序列', '工作部门')"));
    choose(w, QStringLiteral("新增序列"));
    w->select_mode(3);
    // Ticks 工作部门 and 颜色 and leaves out 系列. The reserved list stands above 颜色, so the run meets it
    // first.
    for (int r = 0; r < w->ListView1()->topLevelItemCount(); ++r)
        if (w->ListView1()->topLevelItem(r)->text(2) != QStringLiteral("系列"))
            w->ListView1()->topLevelItem(r)->setCheckState(0, Qt::Checked);
    rec.clear();
    rec.yes_no = {true};
    w->Commdel_Click();
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.back().kind, QStringLiteral("message"));
    EXPECT_EQ(rec.calls.back().text, QStringLiteral("系统保留名称，不能删除"));
    EXPECT_EQ(column(w, 2), (QStringList{"系列", "工作部门", "颜色"}));
    // The values of 颜色 are checked as well, since deleting a list would take them along with its
    // entry.
    EXPECT_EQ(stored(QStringLiteral("颜色")).size(), 3);
}

TEST_F(BaseSetSaves, SeriesDeleteCascadesAndWritesTheUsageLog)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    // Opening the window or earlier steps may already have logged something, so the count is taken
    // now and compared as a difference.
    const int logged = count(QStringLiteral("SELECT count(*) FROM 使用日志"));
    w->select_mode(3);
    // The archive table of S1 exists but is empty here, so nothing blocks the delete.
    w->ListView1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    rec.yes_no = {true};
    w->Commdel_Click();
    EXPECT_EQ(column(w, 2), (QStringList{"S2"})) << rec.texts().join('|').toStdString();
    // S2 moves up from number 2 to 1, in the list and in the table, and the entry cell proposes 2
    // again, one line plus one.
    EXPECT_EQ(column(w, 0), (QStringList{"1"}));
    EXPECT_EQ(cell(0), QStringLiteral("2"));
    EXPECT_TRUE(columns_of(QStringLiteral("S1")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tablewidth WHERE 系列 = 'S1'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 检验表头 WHERE 系列 = 'S1'")), 0);
    EXPECT_EQ(stored(QStringLiteral("系列")), (QStringList{"1S2"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 使用日志 WHERE 窗口 = '系统基础数据' AND 操作 = '删除'")), 1);
    // Together with the line above: the delete wrote one entry, and nothing else was logged beside
    // it.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 使用日志")), logged + 1);
}

TEST_F(BaseSetSaves, DeletingAUserListTakesItsValuesAndItsEntry)
{
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("新增序列"));
    w->select_mode(3);
    // The line is looked up by name, so the test does not depend on where 颜色 stands among the
    // declared lists.
    const int row = int(column(w, 2).indexOf(QStringLiteral("颜色")));
    ASSERT_GE(row, 0);
    w->ListView1()->topLevelItem(row)->setCheckState(0, Qt::Checked);
    rec.yes_no = {true};
    w->Commdel_Click();
    EXPECT_EQ(column(w, 2), (QStringList{"系列", "工作部门"})) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(stored(QStringLiteral("颜色")).isEmpty());
    // -1 means not found: the combo box is brought up to date along with the list, and 新增序列 stays
    // available.
    EXPECT_EQ(w->Combo1()->findText(QStringLiteral("颜色")), -1);
    EXPECT_GE(w->Combo1()->findText(QStringLiteral("新增序列")), 0);
}

TEST_F(BaseSetSaves, AFailureInTheMiddleOfADeleteLeavesEverythingAsItWas)
{
    // The trigger fires for each head row deleted. S1 has one, so its delete breaks off in the
    // middle of the cascade and not at the start.
    exec_sql(home.system_db(),
             QStringLiteral(
                 "CREATE TRIGGER no_head_delete BEFORE DELETE ON 检验表头 BEGIN SELECT RAISE(ABORT, 'forced'); END;"));
    Frm_system_base_set* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(3);
    w->ListView1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // S2 is ticked too, to show that a failure at S1 saves the other ticked lines as well.
    w->ListView1()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    rec.yes_no = {true};
    rec.clear();
    w->Commdel_Click();
    EXPECT_EQ(column(w, 2), (QStringList{"S1", "S2"}));
    // The entries, the layout rows and the archive table are checked one by one: a cascade that
    // was only partly undone would show in one of them.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 基础资料 WHERE 系列 = '系列'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tablewidth WHERE 系列 = 'S1'")), 3);
    EXPECT_EQ(columns_of(QStringLiteral("S1")), (QStringList{"序号", "系列", "图号"}));
    ASSERT_FALSE(rec.calls.empty());
    // The database's error text reaches the user, so the failure is not passed over in silence.
    EXPECT_TRUE(rec.calls.back().text.contains(QStringLiteral("forced"))) << rec.texts().join('|').toStdString();
}

}  // namespace
