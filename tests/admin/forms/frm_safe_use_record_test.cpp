// 使用日志 driven through the real main window: opened from its menu on this
// month's rows, a save button that reads "禁用" and never saves, the pick in
// 修改 only, and the delete of ticked rows that keeps the others' numbers
// and writes no log row.
#include "admin/forms/frm_safe_use_record.h"

#include "lists/forms/frm_system_customer.h"
#include "platform/desktop/clock.h"
#include "support/list_window_fixture.h"
#include "support/search_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class UseLogWindow : public ListWindowTest {
protected:
    // Today is 2026-12-15: rows of November and of tomorrow stay out of the list.
    void SetUp() override
    {
        wallclock::set_now(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        ListWindowTest::SetUp();
    }
    void TearDown() override
    {
        ListWindowTest::TearDown();
        wallclock::set_now(QDateTime());
    }
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 使用日志 VALUES (3, '系统管理', 'Admin', '2026-11-30', '17:00:00', '顾客名称', '', '', '新增');
            INSERT INTO 使用日志 VALUES (5, '系统管理', 'Admin', '2026-12-01', '08:00:00', '顾客名称', '', '', '删除');
            INSERT INTO 使用日志 VALUES (8, '质量部', '张三', '2026-12-10', '09:30:00', '数据记录', '检验记录', NULL, '新增');
            INSERT INTO 使用日志 VALUES (9, '质量部', '张三', '2026-12-16', '08:00:00', '', '', '', '登录');
        )");
    }
    // 系统设置 → 使用日志 (the main window's login row is 序号 10, dated today).
    Frm_safe_use_Record* open() { return ListWindowTest::open<Frm_safe_use_Record>("system_data_input_3"); }
    QStringList stored() const
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT 序号 FROM 使用日志 ORDER BY 序号"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r);
        return out;
    }
    QStringList cells() const
    {
        QStringList out;
        for (int i = 0; i < main->shell().entry_cell_count; ++i) out << cell(i);
        return out;
    }
    bool all_locked() const
    {
        for (int i = 0; i < main->shell().entry_cell_count; ++i)
            if (!main->Text1(i)->isReadOnly()) return false;
        return main->shell().entry_cell_count == 9;
    }
    static bool has_boxes(const QTreeWidget* list)
    {
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->data(0, Qt::CheckStateRole).isValid()) return true;
        return false;
    }
    void click_row(QTreeWidget* list, int row)
    {
        select(list, row);
        // On the first column: the line is wider than the list.
        const QRect at = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(at.left() + 20, at.center().y()));
    }
};

TEST_F(UseLogWindow, OpensOnThisMonthWithEveryCellLockedAndTheSaveButtonOff)
{
    Frm_safe_use_Record* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    QTreeWidget* list = w->ListView1();
    const ShellState& shell = main->shell();
    EXPECT_EQ(shell.window_name, QStringLiteral("使用日志"));
    EXPECT_TRUE(shell.sub_page.isEmpty());
    EXPECT_EQ(column(list, 0), (QStringList{"5", "8", "10"}));
    EXPECT_EQ(column(list, 2), (QStringList{"Admin", "张三", "Admin"}));
    EXPECT_EQ(column(list, 7).at(1), QString()) << "Null shows as empty";
    EXPECT_EQ(list->columnCount(), 9);
    EXPECT_TRUE(w->Combo1()->isHidden());
    EXPECT_TRUE(main->Label10()->isHidden());

    // In every mode but 查询: no save, every cell locked, cell 0 the next number.
    for (int mode : {0, 2, 3, 0}) {
        w->select_mode(mode);
        EXPECT_EQ(shell.current_operation, w->Option1(mode)->text()) << mode;
        EXPECT_EQ(main->Cmd_input()->text(), QStringLiteral("禁用")) << mode;
        EXPECT_FALSE(main->Cmd_input()->isEnabled()) << mode;
        EXPECT_TRUE(all_locked()) << mode;
        EXPECT_EQ(cell(0), QStringLiteral("4")) << mode;
        EXPECT_EQ(has_boxes(list), mode == 3) << mode;
        EXPECT_EQ(w->Commdel()->isVisible(), mode == 3) << mode;
    }
    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_safe_use_record.png"));

    // The next window's save button is 保存 again.
    ASSERT_NE(ListWindowTest::open<Frm_system_customer>("system_set_1"), nullptr);
    EXPECT_EQ(main->Cmd_input()->text(), QStringLiteral("保存"));
}

TEST_F(UseLogWindow, AClickCopiesTheStoredRowInModifyOnly)
{
    Frm_safe_use_Record* w = open();
    ASSERT_NE(w, nullptr);
    QTreeWidget* list = w->ListView1();
    const QStringList untouched = {"4", "", "", "", "", "", "", "", ""};
    for (int mode : {0, 3}) {
        w->select_mode(mode);
        click_row(list, 1);
        EXPECT_EQ(cells(), untouched) << mode;
    }
    w->select_mode(2);
    click_row(list, 1);
    EXPECT_EQ(cells(),
              (QStringList{"8", "质量部", "张三", "2026-12-10", "09:30:00", "数据记录", "检验记录", "", "新增"}));
    EXPECT_TRUE(all_locked());
    EXPECT_FALSE(main->Cmd_input()->isEnabled());

    // A row gone from the table meanwhile leaves the cells as they are.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 使用日志 WHERE 序号 = 5"));
    click_row(list, 0);
    EXPECT_EQ(cell(0), QStringLiteral("8"));

    rec.clear();
    w->replace_rows({});
    w->ListView1_Click();
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text, QStringLiteral("没有记录可修改"));
    EXPECT_EQ(rec.last()->timeout_ms, 800);
}

TEST_F(UseLogWindow, DeletingTickedRowsLeavesGapsAndNoLogRow)
{
    Frm_safe_use_Record* w = open();
    ASSERT_NE(w, nullptr);
    QTreeWidget* list = w->ListView1();
    w->select_mode(3);

    // Nothing ticked: the question first, then the box.
    rec.yes_no = {true};
    QTest::mouseClick(w->Commdel(), Qt::LeftButton);
    EXPECT_EQ(rec.texts(), (QStringList{"将删除数据，确定删除吗？", "需先在序号选中待删除的数据，再执行删除命令"}));

    tick(list, 0);
    tick(list, 2);
    rec.clear();
    rec.yes_no = {true};
    QTest::mouseClick(w->Commdel(), Qt::LeftButton);
    EXPECT_EQ(rec.texts(), QStringList{"将删除数据，确定删除吗？（将删除2条记录）"});
    EXPECT_EQ(column(list, 0), QStringList{"8"});
    EXPECT_EQ(stored(), (QStringList{"3", "8", "9"})) << "no row for the delete itself";
    EXPECT_EQ(cell(0), QStringLiteral("4")) << "the next number is not rewritten";
    EXPECT_TRUE(w->Commdel()->isVisible());
    main->grab().save(QStringLiteral("screenshots/frm_safe_use_record_deleted.png"));
}

TEST_F(UseLogWindow, SearchListsTheMonthsRowsThenFiltersThemLive)
{
    Frm_safe_use_Record* w = open();
    ASSERT_NE(w, nullptr);
    // Opened, the dialog lists this month up to today; a name narrows it, and
    // unticking 日期查询 searches the whole log.
    QStringList opened, by_name, whole;
    ASSERT_TRUE(search_with(w, {}, [&](Frm_Query& d) {
        EXPECT_TRUE(d.range_offered());
        opened = column(w->ListView1(), 0);
        d.Combo1(0)->setCurrentIndex(d.Combo1(0)->findText(QStringLiteral("用户名")));
        Q_EMIT d.Combo1(0)->activated(d.Combo1(0)->currentIndex());
        d.Text1(0)->setText(QStringLiteral("张三"));
        by_name = column(w->ListView1(), 0);
        d.Check1()->setChecked(false);
        whole = column(w->ListView1(), 0);
    }));
    EXPECT_EQ(opened, (QStringList{"5", "8", "10"}));
    EXPECT_EQ(by_name, QStringList{"8"});
    EXPECT_EQ(whole, (QStringList{"8", "9"}));
    EXPECT_EQ(column(w->ListView1(), 0), (QStringList{"8", "9"})) << "the list keeps the last search";
    EXPECT_EQ(w->selected_mode(), 1);
}

}  // namespace
