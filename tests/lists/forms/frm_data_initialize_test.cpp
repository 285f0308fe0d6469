// 数据初始化 from the menu of the real main window, with a list window open.
#include "lists/forms/frm_data_initialize.h"

#include "app/main_wiring.h"
#include "data/db_files.h"
#include "lists/forms/check_tree_widget.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "support/drawing_fixture.h"
#include "support/gui_app.h"
#include "support/login.h"
#include "support/modal.h"
#include "support/program_folder.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Every node's tick, in the order the nodes were added.
QString ticks(QTreeWidget* tree)
{
    QString out;
    // The iterator visits a parent before its children, from top to bottom, so a character's place
    // in the string is the node's place in the fully opened tree. A state other than Checked, a
    // partial tick included, gives '0'.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) out += (*it)->checkState(0) == Qt::Checked ? '1' : '0';
    return out;
}

// Searches every level and returns the first node with exactly this text, or null. Some callers
// use the result unchecked, so their text has to name a real node.
QTreeWidgetItem* node(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Counts what is stored rather than what a window shows. The table name is pasted into the SQL as
// it stands, so a name that needs quoting must bring its own double quotes.
int rows(const QString& path, const QString& table)
{
    db::Connection c = fun_ml::connect(path);
    return int(c.query(QStringLiteral("SELECT count(*) FROM ") + table).at(0, 0).toInt());
}

TEST(FrmDataInitialize, FromTheMenuTicksSpreadAndTheRunClosesTheListWindows)
{
    ensure_gui_app();
    ProgramFolder home;
    dialogs::Recorder rec;
    // The same customer stands in 顾客名称 and in 产品要求, so a run with only 顾客名称 ticked has to empty
    // the one and leave the row of the other.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');"
                                              "INSERT INTO 顾客名称 (序号, 系列, 名称) VALUES (1, 'S1', '甲厂');"
                                              "INSERT INTO 产品要求 (序号, 系列, 顾客名称) VALUES (1, 'S1', '甲厂');"));
    MDImain main(administrator_login());
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    main.resize(1200, 800);
    main.show();
    QApplication::processEvents();

    // A list window is opened first and checked to be there; without it the later check that no
    // list window is left would prove nothing.
    QAction* customers = main.menuBar()->findChild<QAction*>(QStringLiteral("system_set_1"));
    ASSERT_NE(customers, nullptr);
    customers->trigger();
    ASSERT_NE(main.window(QStringLiteral("Frm_system_customer")), nullptr);

    QAction* item = main.menuBar()->findChild<QAction*>(QStringLiteral("system_safe_set_1"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    // The first function opens the dialog, the second works on it while it is open. The result is
    // asserted below because the checks inside count for nothing if the dialog never came up.
    const bool shown = with_modal<Frm_data_initialize>(
        [item] { item->trigger(); },
        [&](Frm_data_initialize& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("数据初始化"));
            EXPECT_EQ(main.shell().command_path, QStringLiteral("数据初始化\\执行"));
            QTreeWidget* tree = d.TreeView1();
            EXPECT_EQ(tree->topLevelItemCount(), 16);
            // 16 top nodes but 18 ticks: the two others are the children of 报告设置. Everything
            // starts ticked.
            EXPECT_EQ(ticks(tree), QString(18, '1'));
            QDir().mkpath(QStringLiteral("screenshots"));
            EXPECT_TRUE(d.grab().save(QStringLiteral("screenshots/Frm_data_initialize.png")));

            // A user's tick spreads down and up; 反选 spreads nothing.
            QTreeWidgetItem* reports = node(tree, QStringLiteral("报告设置"));
            ASSERT_NE(reports, nullptr);
            reports->setCheckState(0, Qt::Unchecked);
            EXPECT_EQ(reports->child(0)->checkState(0), Qt::Unchecked);
            EXPECT_EQ(reports->child(1)->checkState(0), Qt::Unchecked);
            // One ticked child is enough to tick the parent fully, although its sibling stays
            // unticked.
            reports->child(1)->setCheckState(0, Qt::Checked);
            EXPECT_EQ(reports->checkState(0), Qt::Checked);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
            // Before the click only child 0 of 报告设置 was unticked, so the inverse has a single '1',
            // at the 13th place. Had the inversion spread upwards, the parent just before it would
            // be ticked too.
            EXPECT_EQ(ticks(tree), QStringLiteral("000000000000100000"));
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);

            // Only 顾客名称 ticked, then 清除.
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
            // The third click has again left child 0 as the only ticked node, so unticking it
            // empties the tree.
            reports->child(0)->setCheckState(0, Qt::Unchecked);
            EXPECT_EQ(ticks(tree), QString(18, '0'));
            node(tree, QStringLiteral("顾客名称"))->setCheckState(0, Qt::Checked);
            // The answer must be laid ready before the click, since the question is asked while
            // the click is being handled.
            rec.yes_no = {true};
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open after the run";
        });
    ASSERT_TRUE(shown);
    QApplication::processEvents();
    EXPECT_EQ(main.window(QStringLiteral("Frm_system_customer")), nullptr);
    EXPECT_TRUE(main.mdi_area()->subWindowList().isEmpty());
    EXPECT_EQ(rows(home.system_db(), QStringLiteral("顾客名称")), 0);
    EXPECT_EQ(rows(home.system_db(), QStringLiteral("产品要求")), 1);
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("数据初始化已执行完成")));
}

// The record window closes as by its close box: the drawing it showed leaves the
// shell and the entry panel before its records go.
TEST(FrmDataInitialize, AnOpenDrawingIsClosedBeforeItsRecordsGo)
{
    ensure_gui_app();
    ProgramFolder home;
    fixture::build(home);
    dialogs::Recorder rec;
    MDImain main(administrator_login());
    main.set_agreement([] { return true; });
    main_wiring::wire_main_window(main);
    main.resize(1200, 800);
    main.show();
    QApplication::processEvents();
    ASSERT_TRUE(open_drawing(main, QStringLiteral("A1")));
    // Makes sure the shell really holds the drawing, so that the empty number checked later is the
    // work of the run.
    ASSERT_EQ(main.shell().drawing_number, QStringLiteral("A1"));

    QAction* item = main.menuBar()->findChild<QAction*>(QStringLiteral("system_safe_set_1"));
    ASSERT_NE(item, nullptr);
    const bool shown = with_modal<Frm_data_initialize>([item] { item->trigger(); }, [&](Frm_data_initialize& d) {
        QTreeWidget* tree = d.TreeView1();
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);  // none ticked
        node(tree, QStringLiteral("数据记录"))->setCheckState(0, Qt::Checked);
        rec.yes_no = {true};
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
        // Checked while the dialog is still open, so the closing of the dialog cannot be what
        // cleared the number.
        EXPECT_TRUE(main.shell().drawing_number.isEmpty()) << "the drawing is closed while the run goes on";
    });
    ASSERT_TRUE(shown);
    QApplication::processEvents();
    EXPECT_TRUE(main.mdi_area()->subWindowList().isEmpty());
    EXPECT_EQ(main.shell().entry_cell_count, 0);
    // The drawing's records are in a table named after it in the size database; the quotes belong
    // to the name handed to rows.
    EXPECT_EQ(rows(home.size_db(), QStringLiteral("\"A1\"")), 0);
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("数据初始化已执行完成"))) << rec.texts().join('|').toStdString();
}

}  // namespace
