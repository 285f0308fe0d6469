// The operator list and its editor as an administrator meets them: 系统设置 →
// 操作员管理 over the real main window, a new operator, an edit, a role's
// defaults and a delete; the editor's modes as it loads them.
#include "admin/forms/frm_safe_czy.h"
#include "admin/forms/frm_safe_czy_set.h"
#include "app/main_wiring.h"
#include "data/db_files.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/modal.h"
#include "support/operators.h"
#include "support/program_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One digit for each of the 125 rights. The digit of catalogue row n is at index n - 1, so row 23
// is at index 22.
const QString kAll = QString(125, QLatin1Char('1'));

void save_screenshot(QWidget& w, const QString& name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(w.grab().save(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

// Reads every column, including the rights in column 6, which has width 0 on the screen.
QStringList line(QTreeWidget* list, int row)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->topLevelItem(row)->text(c);
    return out;
}

// Making an item current in code is not a click, so the click handler is called by hand. It puts
// the row's number in Label2, which the commands on a picked operator then work from.
void pick(frm_safe_CZY& list, int row)
{
    QTreeWidgetItem* it = list.ListView1()->topLevelItem(row);
    list.ListView1()->setCurrentItem(it);
    list.ListView1_Click();
}

// A click on a node's tick box, as the user gives it.
void click_tick(QTreeWidget* tree, QTreeWidgetItem* item, Qt::CheckState state)
{
    // Setting the check state emits the tree's itemChanged signal, as a user's tick does, so the
    // code that passes ticks on to parent nodes runs here too.
    tree->scrollToItem(item);
    item->setCheckState(0, state);
}

class OperatorWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '工作部门', '质检', '');"
                                                  "INSERT INTO 基础资料 VALUES (2, '工作部门', '系统管理', '');"));
        // 张三 is not in use and has no right at all, although his role has defaults. That lets the
        // tests tell his own rights from those of his role.
        test_operators::add(home, QStringLiteral("张三"), QStringLiteral("质检"), QStringLiteral("zs123"), false,
                            QStringLiteral("部门管理员"), QString(125, QLatin1Char('0')));
        // 仓库 is left out of the departments inserted above, so editing 赵六 must be refused.
        test_operators::add(home, QStringLiteral("赵六"), QStringLiteral("仓库"), QStringLiteral("zl123"));
        main = std::make_unique<MDImain>(administrator_login());
        main->set_agreement([] { return true; });
        main_wiring::wire_main_window(*main);
        main->resize(1200, 800);
        main->show();
        QApplication::processEvents();
    }
    db::RowSet query(const QString& sql)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        return c.query(sql);
    }

    // Destruction runs in reverse order: the main window goes first, then the recorder, and the
    // program folder with its database last.
    ProgramFolder home;
    dialogs::Recorder rec;
    std::unique_ptr<MDImain> main;
};

TEST_F(OperatorWindows, AnAdministratorsRoadThroughTheListAndTheEditor)
{
    QAction* item = main->menuBar()->findChild<QAction*>(QStringLiteral("system_safe_set_3"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled()) << "操作员管理 is offered once its window is registered";
    ShellState& shell = main->shell();

    // The first function opens the dialog and does not return until it closes; the second runs in
    // the meantime and drives it. The editor is opened the same way from inside the list. An
    // ASSERT in such a function leaves that function only, so the result is asserted again after
    // the call.
    const bool shown = with_modal<frm_safe_CZY>(
        [item] { item->trigger(); },
        [&](frm_safe_CZY& list) {
            EXPECT_EQ(list.windowTitle(), QStringLiteral("操作员管理"));
            QTreeWidget* lv = list.ListView1();
            ASSERT_EQ(lv->topLevelItemCount(), 3);
            // The sixth cell shows the use flag as True or False, while the table stores it as 1
            // or 0.
            EXPECT_EQ(line(lv, 1), (QStringList{"2", "张三", "质检", "", "部门管理员", "False", QString(125, '0')}));
            EXPECT_EQ(lv->columnWidth(0), 53);
            EXPECT_EQ(lv->columnWidth(3), 167);
            EXPECT_EQ(lv->columnWidth(6), 0) << "the rights travel in a column nobody sees";
            EXPECT_EQ(lv->headerItem()->text(3), QStringLiteral("用户描叙"));
            // Equal cache keys mean the same shared icon and not just a similar picture.
            // account_icon therefore has to hand out the same icon for the same state on each
            // call.
            EXPECT_EQ(lv->topLevelItem(1)->icon(0).cacheKey(), frm_safe_CZY::account_icon(false).cacheKey());
            EXPECT_EQ(lv->topLevelItem(0)->icon(0).cacheKey(), frm_safe_CZY::account_icon(true).cacheKey());
            save_screenshot(list, QStringLiteral("frm_safe_CZY"));

            // 新增: a new operator of 质检 with the defaults of 普通用户 and one right more.
            ASSERT_TRUE(with_modal<Frm_safe_czy_set>(
                [&] { QTest::mouseClick(list.Cmd_new(), Qt::LeftButton); },
                [&](Frm_safe_czy_set& ed) {
                    // Label1 holds this word while the editor is open for a new operator and is
                    // emptied once it closes.
                    EXPECT_EQ(list.Label1()->text(), QStringLiteral("新建"));
                    EXPECT_EQ(ed.windowTitle(), QStringLiteral("新建操作员"));
                    EXPECT_EQ(shell.command_path, QStringLiteral("操作员管理\\新增"));
                    EXPECT_TRUE(ed.Check2()->isChecked());
                    // No role is chosen yet, but the tree already shows the defaults of the first
                    // one. The role still has to be picked before the save.
                    EXPECT_EQ(ed.Combo2()->currentIndex(), -1);
                    QStringList departments;
                    for (int i = 0; i < ed.Combo1()->count(); ++i) departments << ed.Combo1()->itemText(i);
                    EXPECT_EQ(departments, (QStringList{"质检", "系统管理"}));
                    ASSERT_EQ(ed.TreeView1()->topLevelItemCount(), 3);
                    EXPECT_EQ(ed.rights().left(10), QStringLiteral("1000000011")) << "the first role's defaults";
                    // Tab goes down the fields as the screen shows them, then to the rights.
                    std::vector<QWidget*> tabbed{ed.Text1()};
                    // Six steps from Text1 give the seven widgets compared below. The chain is
                    // followed without moving the focus, so the check does not depend on which
                    // window is active.
                    for (int i = 0; i < 6; ++i) tabbed.push_back(tabbed.back()->nextInFocusChain());
                    EXPECT_EQ(tabbed, (std::vector<QWidget*>{ed.Text1(), ed.Text2(), ed.Combo1(), ed.Combo2(),
                                                             ed.text3(), ed.Check2(), ed.TreeView1()}));
                    ed.Text1()->setText(QStringLiteral("王五"));
                    QTest::keyClicks(ed.Text2(), QStringLiteral("ww123"));
                    ed.Combo1()->setCurrentIndex(0);
                    ed.Combo2()->setCurrentIndex(2);
                    // Setting the index in code does not emit the signal of a user's choice, so
                    // the handler that loads the role's defaults is called directly.
                    ed.Combo2_Click();
                    ed.text3()->setText(QStringLiteral("检验员"));
                    // 颜色设置 (row 23) under 系统设置.
                    QTreeWidgetItem* colour = ed.TreeView1()->topLevelItem(0)->child(3);
                    ASSERT_EQ(colour->text(0), QStringLiteral("颜色设置"));
                    click_tick(ed.TreeView1(), colour, Qt::Checked);
                    // 常用工具 → 分发邮件 → 打开: the click ticks its parent and grandparent, nothing else.
                    QTreeWidgetItem* open = ed.TreeView1()->topLevelItem(1)->child(0)->child(0);
                    click_tick(ed.TreeView1(), open, Qt::Checked);
                    // Index 35 is the grandparent, 36 the parent and 37 the ticked 打开. The 0 at
                    // index 38 shows that the next right was not ticked along with them.
                    EXPECT_EQ(ed.rights().mid(35, 4), QStringLiteral("1110"));
                    EXPECT_EQ(ed.TreeView1()->topLevelItem(1)->checkState(0), Qt::Checked);
                    save_screenshot(ed, QStringLiteral("Frm_safe_czy_set_new"));
                    QTest::mouseClick(ed.Command1(), Qt::LeftButton);
                    EXPECT_FALSE(ed.isVisible()) << rec.texts().join('|').toStdString();
                }));
            EXPECT_TRUE(list.Label1()->text().isEmpty());
            // The row count goes from three to four while the same list window stays open.
            ASSERT_EQ(lv->topLevelItemCount(), 4) << "the new line without a reload";
            const QStringList added = line(lv, 3);
            EXPECT_EQ(added.mid(0, 6), (QStringList{"4", "王五", "质检", "检验员", "普通用户", "True"}));
            // Index 22 is row 23, 颜色设置, the right ticked by hand on top of the role's defaults, so
            // the list carries the edited string and not the plain defaults.
            EXPECT_EQ(added.at(6).at(22), QLatin1Char('1'));

            // 修改 on 张三, by Enter on his line: his own rights, a role picked replaces them.
            pick(list, 1);
            EXPECT_EQ(list.Label2()->text(), QStringLiteral("2"));
            ASSERT_TRUE(with_modal<Frm_safe_czy_set>(
                [&] { QTest::keyClick(lv, Qt::Key_Return); },
                [&](Frm_safe_czy_set& ed) {
                    EXPECT_EQ(ed.windowTitle(), QStringLiteral("编辑操作员"));
                    // Name and department are locked in this mode. The password box starts empty,
                    // and left empty it keeps the stored password.
                    EXPECT_FALSE(ed.Text1()->isEnabled());
                    EXPECT_FALSE(ed.Combo1()->isEnabled());
                    EXPECT_TRUE(ed.Text2()->text().isEmpty());
                    EXPECT_EQ(ed.Combo2()->currentText(), QStringLiteral("部门管理员"));
                    EXPECT_FALSE(ed.Check2()->isChecked());
                    EXPECT_EQ(ed.rights(), QString(125, QLatin1Char('0'))) << "the preset role does not re-tick";
                    // This box ticks the whole tree, which gives 125 ones. The role picked next
                    // then has to clear some of them, as the 0 at index 5 shows.
                    ed.Check1()->click();
                    EXPECT_EQ(ed.rights(), kAll);
                    EXPECT_TRUE(ed.TreeView1()->topLevelItem(2)->isExpanded());
                    ed.Combo2()->setCurrentIndex(1);
                    ed.Combo2_Click();
                    EXPECT_EQ(ed.rights().left(10), QStringLiteral("1111101111")) << "the role's defaults";
                    ed.Check2()->setChecked(true);
                    save_screenshot(ed, QStringLiteral("Frm_safe_czy_set_edit"));
                    QTest::mouseClick(ed.Command1(), Qt::LeftButton);
                    EXPECT_FALSE(ed.isVisible()) << rec.texts().join('|').toStdString();
                }));
            EXPECT_TRUE(list.Label2()->text().isEmpty());
            // Index 1 is the role he already had, so the role's cell is unchanged. The use flag
            // turns from False to True, and the icon with it.
            EXPECT_EQ(line(lv, 1).mid(0, 6), (QStringList{"2", "张三", "质检", "", "部门管理员", "True"}));
            EXPECT_EQ(lv->topLevelItem(1)->icon(0).cacheKey(), frm_safe_CZY::account_icon(true).cacheKey());

            // 角色 on 张三's line: the defaults of 部门管理员, only name, remark and tree shown.
            pick(list, 1);
            // Label2 was emptied when the editor closed, so the line had to be picked again before
            // this command.
            ASSERT_TRUE(with_modal<Frm_safe_czy_set>(
                [&] { list.Command1_Click(); },
                [&](Frm_safe_czy_set& ed) {
                    EXPECT_EQ(ed.windowTitle(), QStringLiteral("角色编辑"));
                    EXPECT_EQ(ed.Label(1)->text(), QStringLiteral("角色名称"));
                    EXPECT_EQ(ed.Text1()->text(), QStringLiteral("部门管理员"));
                    EXPECT_FALSE(ed.Text1()->isEnabled());
                    EXPECT_FALSE(ed.Text2()->isVisible());
                    EXPECT_FALSE(ed.Combo1()->isVisible());
                    EXPECT_FALSE(ed.Combo2()->isVisible());
                    EXPECT_FALSE(ed.Check2()->isVisible());
                    EXPECT_TRUE(ed.text3()->text().startsWith(QStringLiteral("维护本部门数据")));
                    save_screenshot(ed, QStringLiteral("Frm_safe_czy_set_role"));
                    // The editor has to be ended from in here, or the call that opened it would
                    // not return.
                    ed.Command2_Click();
                }));

            // 修改 on 赵六 of a department no longer listed: refused with its box.
            pick(list, 2);
            rec.clear();
            list.Cmd_xiugai_Click();
            EXPECT_EQ(rec.texts(),
                      QStringList{QStringLiteral("仓库在【系统设置→系统基础数据→工作部门】中不存在，请设置")});
            // The refusal keeps the pick, and the delete below relies on it: 赵六 is not picked a
            // second time.
            EXPECT_EQ(list.Label2()->text(), QStringLiteral("3"));

            // 删除 of 赵六: the line goes, the rest renumbered.
            rec.clear();
            // Queues the answer yes for the question that the delete asks.
            rec.yes_no = {true};
            QTest::mouseClick(list.Cmd_del(), Qt::LeftButton);
            EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("将删除数据，确定删除吗？")});
            ASSERT_EQ(lv->topLevelItemCount(), 3);
            // 王五 moves up from number 4 to number 3, so a number belongs to the line's place in
            // the list and not to the account.
            EXPECT_EQ(line(lv, 2).mid(0, 2), (QStringList{"3", "王五"}));
            EXPECT_TRUE(list.Label2()->text().isEmpty());
            // Closes the list, which lets the menu action above return and the rest of the test
            // run.
            list.Cmd_close_Click();
        });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shell.command_path.isEmpty()) << "emptied as the list closes";

    // The list showed the changes from memory, so the table is read as well. Cells are addressed
    // by field first and then by row, both from 0: text(3, 1) is the use flag of 张三, which the
    // edit turned on.
    const db::RowSet rs =
        query(QStringLiteral("SELECT UserName, Department, PartName, IsUser FROM MSysCaoZuo ORDER BY ID_one"));
    ASSERT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.text(0, 2) + rs.text(1, 2) + rs.text(2, 2), QStringLiteral("王五质检普通用户"));
    EXPECT_EQ(rs.text(3, 1), QStringLiteral("1"));
}

TEST_F(OperatorWindows, ABrokenCatalogueLetsNothingBeSaved)
{
    // A code of one character breaks the rule of 2, 4 or 6, and a single bad row is enough to
    // leave the whole tree empty.
    exec_sql(home.system_db(), QStringLiteral("UPDATE T_System SET Code = '0' WHERE 序号 = 5;"));
    frm_safe_CZY list(*main);
    const QString before = query(QStringLiteral("SELECT Authority FROM T_Part WHERE 系列 = '部门管理员'")).text(0, 0);
    pick(list, 1);
    rec.clear();
    ASSERT_TRUE(with_modal<Frm_safe_czy_set>([&] { list.Command1_Click(); },
                                             [&](Frm_safe_czy_set& ed) {
                                                 EXPECT_EQ(ed.TreeView1()->topLevelItemCount(), 0);
                                                 EXPECT_FALSE(ed.Command1()->isEnabled());
                                                 // The disabled button cannot be clicked, so its
                                                 // handler is called directly. It has to refuse by
                                                 // itself, which is why the same message is recorded
                                                 // twice: once on loading and once here.
                                                 ed.Command1_Click();
                                             }));
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("权限目录有误（第5行：代码“0”不是2、4或6位），不能设置权限"));
    EXPECT_EQ(rec.calls[1].text, rec.calls[0].text);
    // The role's rights are unchanged. Saving from an empty tree would otherwise have overwritten
    // them.
    EXPECT_EQ(query(QStringLiteral("SELECT Authority FROM T_Part WHERE 系列 = '部门管理员'")).text(0, 0), before);
}

TEST_F(OperatorWindows, AFailedSaveKeepsTheEditorOpenWithItsInputAndTheListAsItWas)
{
    // The trigger makes the database refuse the insert, so the failure comes at the write itself,
    // after the input has passed its checks.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER locked BEFORE INSERT ON MSysCaoZuo "
                                              "BEGIN SELECT RAISE(ABORT, 'operators locked'); END;"));
    frm_safe_CZY list(*main);
    rec.clear();
    ASSERT_TRUE(with_modal<Frm_safe_czy_set>([&] { list.Cmd_new_Click(); },
                                             [&](Frm_safe_czy_set& ed) {
                                                 ed.Text1()->setText(QStringLiteral("王五"));
                                                 ed.Text2()->setText(QStringLiteral("ww123"));
                                                 ed.Combo1()->setCurrentIndex(0);
                                                 ed.Combo2()->setCurrentIndex(2);
                                                 ed.Command1_Click();
                                                 // After a failed write the editor stays open with
                                                 // what was typed, the password included, so the user
                                                 // can try again without entering it anew.
                                                 EXPECT_TRUE(ed.isVisible());
                                                 EXPECT_EQ(ed.Text1()->text(), QStringLiteral("王五"));
                                                 EXPECT_EQ(ed.Text2()->text(), QStringLiteral("ww123"));
                                             }));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_TRUE(rec.calls[0].text.contains(QStringLiteral("operators locked")));
    EXPECT_EQ(list.ListView1()->topLevelItemCount(), 3);
}

TEST_F(OperatorWindows, AListThatCannotBeReadShowsNoLine)
{
    exec_sql(home.system_db(),
             QStringLiteral("UPDATE MSysCaoZuo SET Authority = NULL; ALTER TABLE MSysCaoZuo RENAME TO x;"));
    // The list is read while the window is being built, so the error box is recorded without the
    // window being shown.
    frm_safe_CZY list(*main);
    EXPECT_EQ(list.ListView1()->topLevelItemCount(), 0);
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("数据库出错，请勿改变文件")});
    rec.clear();
    // With no line in the list the command stops before its question: one notice is recorded and
    // no yes/no box.
    list.Cmd_del_Click();
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("没有数据可删除")});
}

}  // namespace
