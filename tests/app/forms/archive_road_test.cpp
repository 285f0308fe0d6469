// A new drawing taken from its archive row to its first record, as a user
// goes: 记录管理 → 项目设置, the drawing typed and saved, audited, its item page
// opened with a double-click and laid out in 初始设置, its items entered, and
// then 记录管理 → 数据记录 with a record typed and saved.
#include "archive/forms/frm_size_check_firstset.h"
#include "archive/forms/frm_size_check_set.h"
#include "records/forms/frm_size_input.h"
#include "support/list_window_fixture.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fixture seeds the series S1 with an empty archive table, one header field and one footer
// field, so what the test finds about drawing ZC01 was entered through the windows. The single
// test drives menu actions, entry cells and list rows, and checks the shell's state, the widgets
// and the databases as it goes. Its steps depend on their order: the audit opens the way to the
// item page, and the items give the record its measured cells.
class ArchiveRoad : public ListWindowTest {
protected:
    QString seed() const override
    {
        // The column order here fixes the cell numbers used later: 序号 is cell 0, 系列 1, 名称 2, 图号 3
        // and 审核 4, whether the column is shown or hidden.
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO Tablewidth VALUES (1, 'S1', '序号', 50, '隐藏', '');
            INSERT INTO Tablewidth VALUES (2, 'S1', '系列', 50, '隐藏', '');
            INSERT INTO Tablewidth VALUES (3, 'S1', '名称', 50, '显示', '');
            INSERT INTO Tablewidth VALUES (4, 'S1', '图号', 50, '显示', '');
            INSERT INTO Tablewidth VALUES (5, 'S1', '审核', 50, '显示', '');
            CREATE TABLE "S1" (序号 INTEGER, 系列 TEXT(50) COLLATE JET, 名称 TEXT(50) COLLATE JET,
                               图号 TEXT(50) COLLATE JET, 审核 TEXT(50) COLLATE JET);
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 50, '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '检验员', 50, '');
        )");
    }
    void TearDown() override
    {
        main->set_close_switch(false);
        ListWindowTest::TearDown();
    }

    // Finds the action by its object name and gives null if there is none, so the result is
    // checked before it is used.
    QAction* menu(const char* name) const { return main->menuBar()->findChild<QAction*>(QString::fromLatin1(name)); }
    int count_in(const QString& path, const QString& sql) const
    {
        // Reads the first field of the first row, which a count(*) query returns even for an empty
        // table.
        db::Connection c = fun_ml::connect(path);
        return int(c.query(sql).at(0, 0).toInt());
    }
    void shot(const QString& name)
    {
        // Saving an image does not create its folder, so the folder is made first.
        QDir().mkpath(QStringLiteral("screenshots"));
        main->grab().save(QStringLiteral("screenshots/") + name);
    }
};

TEST_F(ArchiveRoad, ADrawingFromItsArchiveRowToItsFirstColouredRecord)
{
    // 1. 项目设置: a drawing typed and saved.
    QAction* check_set = menu("product_report_2");
    ASSERT_TRUE(check_set && check_set->isEnabled());
    check_set->trigger();
    QApplication::processEvents();
    auto* w = main->window<Frm_size_check_set>();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("档案目录"));
    type(2, QStringLiteral("轴承座"));
    type(3, QStringLiteral("ZC01"));
    save();
    ASSERT_EQ(w->ListView1()->topLevelItemCount(), 1) << rec.texts().join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 档案目录 WHERE 图号 = 'ZC01'")), 1);
    EXPECT_EQ(main->Text1(0)->text(), QStringLiteral("2")) << "the next row is pre-filled";

    // Not audited yet: neither the picker nor the double-click opens it.
    rec.clear();
    open_drawing(*main, QStringLiteral("ZC01"));
    EXPECT_EQ(main->window<Frm_size_input>(), nullptr);
    EXPECT_TRUE(rec.texts().join('|').contains(QStringLiteral("审核"))) << rec.texts().join('|').toStdString();
    // The refused opening may have replaced the child window, so the pointer is fetched anew, and
    // the menu opens the window again if it is gone.
    w = main->window<Frm_size_check_set>();
    if (!w) {
        check_set->trigger();
        QApplication::processEvents();
        w = main->window<Frm_size_check_set>();
    }
    ASSERT_NE(w, nullptr);
    w->ListView1()->setCurrentItem(w->ListView1()->topLevelItem(0));
    w->ListView1_DblClick();
    // Still on 档案目录: the double-click did not lead to the item page.
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("档案目录"));

    // 2. Audited, then double-clicked and laid out in 初始设置 with two items.
    w->select_mode(4);
    w->ListView1()->setCurrentItem(w->ListView1()->topLevelItem(0));
    // The click follows the change of mode and the choice of row, so that the name typed into cell
    // 4, 审核, is saved to this drawing.
    w->ListView1_Click();
    type(4, QStringLiteral("张三"));
    rec.clear();
    save();
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("完成审核，不能修改数据"))) << rec.texts().join('|').toStdString();
    w->select_mode(0);
    w->ListView1()->setCurrentItem(w->ListView1()->topLevelItem(0));
    // The double-click opens a modal dialog and does not return until it closes, so the second
    // function works on the dialog in the meantime. The result tells whether the dialog came up at
    // all.
    const bool dialog_seen = with_modal<Frm_size_check_FirstSet>(
        [w] { w->ListView1_DblClick(); },
        [](Frm_size_check_FirstSet& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("【ZC01】初始设置"));
            // The number of items to enter; it comes back below as 还需录入2项.
            d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText("2");
            d.grab().save(QStringLiteral("screenshots/frm_size_check_firstset_road.png"));
            d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        });
    ASSERT_TRUE(dialog_seen) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("检验项目")) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().drawing_number, QStringLiteral("ZC01"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 检验数量 WHERE 图号 = 'ZC01'")), 1);
    EXPECT_EQ(main->Label10()->text(), QStringLiteral("(还需录入2项)"));
    // isHidden() asks whether the widget itself was hidden, so the check does not depend on its
    // parents being on screen.
    EXPECT_FALSE(main->Label10()->isHidden());
    EXPECT_TRUE(main->Text1(14)->isHidden());
    EXPECT_EQ(main->Text1(14)->text(), QStringLiteral("ZC01"));
    EXPECT_EQ(main->Text1(15)->text(), QStringLiteral("S1"));

    // 3. The two items.
    const QStringList items[] = {{"外径", "Φ", "10", "0.1", "0.05", "-0.05", "-0.1"},
                                 {"长度", "", "20", "0.2", "0.1", "-0.1", "-0.2"}};
    for (const QStringList& item : items) {
        // Value i goes into cell i + 1; cell 0 is left as the window filled it.
        for (int i = 0; i < item.size(); ++i) type(i + 1, item[i]);
        save();
    }
    ASSERT_EQ(w->ListView1()->topLevelItemCount(), 2) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(w->ListView1()->topLevelItem(1)->text(16).isEmpty()) << "the new item carries its 自动编号";
    EXPECT_TRUE(main->Label10()->isHidden());
    shot(QStringLiteral("frm_size_check_set_items.png"));

    // 4. 数据记录: a record typed and saved, coloured in the list.
    rec.clear();
    open_drawing(*main, QStringLiteral("ZC01"));
    auto* records = main->window<Frm_size_input>();
    ASSERT_NE(records, nullptr) << rec.texts().join('|').toStdString();
    // One header field, two items and one footer field, which makes 炉号 cell 0, the items cells 1
    // and 2, and 检验员 cell 3.
    EXPECT_EQ(main->shell().column_counts.text(), QStringLiteral("1/2/1"));
    type(0, QStringLiteral("L1"));
    // Above the upper limit of 10.1, while the 20 in the next cell is exactly nominal.
    type(1, QStringLiteral("10.2"));
    type(2, QStringLiteral("20"));
    type(3, QStringLiteral("王五"));
    rec.clear();
    save();
    ASSERT_EQ(records->records()->line_count(), 1) << rec.texts().join('|').toStdString();
    // A cell appears two columns further on in the list: cell 1 is column 3 and cell 2 is column
    // 4.
    EXPECT_EQ(records->records()->text(0, 3), QStringLiteral("10.2"));
    EXPECT_NE(records->cell_colour(0, 3), 0) << "out of tolerance";
    EXPECT_EQ(records->cell_colour(0, 4), 0) << "inside its tolerance";
    // The record table bears the drawing's number, and the value of cell 1 is stored in tab1.
    EXPECT_EQ(count_in(home.size_db(), QStringLiteral("SELECT count(*) FROM ZC01 WHERE tab1 = '10.2'")), 1);
    shot(QStringLiteral("archive_road_record.png"));
}

}  // namespace
