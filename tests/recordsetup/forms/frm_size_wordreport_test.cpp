// 报告设置 in the real main window: opened from its menu, its two pages, the
// template box, the pick for 修改, a move, a delete and 空格定位 up to the locator.
#include "recordsetup/forms/frm_size_wordreport.h"
#include "platform/desktop/document_opener.h"
#include "support/box_probe.h"
#include "support/docx_fixture.h"
#include "support/focus.h"
#include "support/list_window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Fixture for the two pages of the report window: the template list, kept per series in
// wordreport, and the cell map, kept per template in reportlist. Its helpers read both the list on
// screen and the stored rows, so a test can tell a change that was only shown from one that was
// saved.
class ReportWindow : public ListWindowTest {
protected:
    QString seed() const override
    {
        // The rows are chosen for their oddities. A.docx serves two products, so the template box
        // has a duplicate to drop; B.docx is known to reportlist alone; the range 9-3 runs
        // backwards; only S1 gives 图号 another caption.
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', '');
            INSERT INTO Tablewidth VALUES (4, 'S1', '图号', 50, '显示', '零件号');
            INSERT INTO wordreport VALUES (1, 'S1', '轴', 'D1', 'A.docx', '', NULL);
            INSERT INTO wordreport VALUES (2, 'S1', '套', 'D2', 'C.docx', '', NULL);
            INSERT INTO wordreport VALUES (3, 'S1', '盘', 'D3', 'A.docx', '', NULL);
            INSERT INTO wordreport VALUES (1, 'S2', '轴', 'E1', 'E.docx', '', NULL);
            INSERT INTO reportlist VALUES (1, 'B.docx', '2', '2', '检验表尾', '结论', '', '', 10);
            INSERT INTO reportlist VALUES (1, 'A.docx', '1', '2', '检验表头', '炉号', '', '', 11);
            INSERT INTO reportlist VALUES (2, 'A.docx', '9-3', '1', '检验项目', '序号', '', '', 12);
            INSERT INTO reportlist VALUES (3, 'A.docx', '3', '2', '检验表头', '班组', '', '', 13);
        )");
    }
    // 记录管理 → 报告设置.
    Frm_size_wordreport* open() { return ListWindowTest::open<Frm_size_wordreport>("product_report_4"); }
    // The template of the first line, C.docx, in the templates folder.
    void put_template()
    {
        // The folder must exist before the file is written. C.docx belongs to D2, which is row 1
        // of S1's list counting from 0.
        QDir(home.path()).mkpath(QStringLiteral("Template"));
        docx::report_template(home.file(QStringLiteral("Template/C.docx")));
    }
    QStringList column(Frm_size_wordreport* w, int c) { return ListWindowTest::column(w->ListView1(), c); }
    void select(Frm_size_wordreport* w, int row) { ListWindowTest::select(w->ListView1(), row); }
    QStringList combo(Frm_size_wordreport* w)
    {
        QStringList out;
        for (int i = 0; i < w->Combo1()->count(); ++i) out << w->Combo1()->itemText(i);
        return out;
    }
    QStringList stored_cells(const QString& name)
    {
        // Reads through a connection of its own, so the result is what the database holds and not
        // what the window shows. Each row comes back as 序号:自动编号, such as 1:11 for 炉号 in the seed.
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT 序号, 自动编号 FROM reportlist WHERE 报告模板 = ? ORDER BY 序号"), {name});
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r) out << rs.text(0, r) + QLatin1Char(':') + rs.text(1, r);
        return out;
    }
};

TEST_F(ReportWindow, OpensOnTheTemplateListOfTheFirstSeries)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    const ShellState& shell = main->shell();
    EXPECT_EQ(shell.window_name, QStringLiteral("报告设置"));
    EXPECT_EQ(shell.sub_page, QStringLiteral("模板清单"));
    EXPECT_EQ(shell.current_operation, QStringLiteral("新增"));
    EXPECT_EQ(shell.current_series, QStringLiteral("S1"));
    // The caption comes from the last value of S1's 图号 row in Tablewidth. S2 has no such row and
    // falls back to 图号 further down.
    EXPECT_EQ(shell.drawing_number_caption, QStringLiteral("零件号"));
    EXPECT_EQ(combo(w), (QStringList{"S1", "S2"}));
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("系列"));
    EXPECT_EQ(column(w, 3), (QStringList{"D1", "D2", "D3"}));
    EXPECT_EQ(w->ListView1()->headerItem()->text(3), QStringLiteral("零件号"));
    EXPECT_EQ(main->Label1(3)->text(), QStringLiteral("(4)零件号"));

    // Seven cells: 0 to 4 locked, 备注 open, 自动编号 not shown.
    ASSERT_EQ(shell.entry_cell_count, 7);
    // Cells 0 to 4 must be read-only and cell 5, 备注, writable. Cell 6 is left out of the loop
    // because it is hidden.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(main->Text1(i)->isReadOnly(), i <= 4) << i;
    EXPECT_TRUE(main->Text1(6)->isHidden());
    // S1 has three rows, so the next one is number 4; S2 has a single row and gives 2.
    EXPECT_EQ(cell(0), QStringLiteral("4"));
    EXPECT_EQ(cell(1), QStringLiteral("S1"));

    // Another series re-captions the cell and the column.
    w->Combo1()->setCurrentIndex(1);
    w->Combo1_Click();
    EXPECT_EQ(column(w, 3), QStringList{"E1"});
    EXPECT_EQ(main->Label1(3)->text(), QStringLiteral("(4)图号"));
    EXPECT_EQ(w->ListView1()->headerItem()->text(3), QStringLiteral("图号"));
    EXPECT_EQ(cell(0), QStringLiteral("2"));

    EXPECT_EQ(w->Label1()->text(), QStringLiteral("程序运行中，请稍后……"));
    EXPECT_TRUE(w->Picture1()->isHidden());
    // Back to S1, so that the picture shows the fuller list.
    w->Combo1()->setCurrentIndex(0);
    w->Combo1_Click();
    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_size_wordreport.png"));
}

TEST_F(ReportWindow, TheCellMapPageOffersEveryTemplateOnce)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    // Starts from the delete mode, so the return to mode 0 is the page button's doing.
    w->select_mode(3);
    w->Toolbar1_ButtonClick(2);
    const ShellState& shell = main->shell();
    EXPECT_EQ(w->selected_mode(), 0) << "a page button returns to 新增";
    EXPECT_EQ(shell.sub_page, QStringLiteral("模板设置"));
    EXPECT_TRUE(shell.command_path.isEmpty());
    EXPECT_TRUE(shell.current_series.isEmpty());
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("模板"));
    // The templates of wordreport come first, over both series and each once, then B.docx, which
    // only reportlist knows.
    EXPECT_EQ(combo(w), (QStringList{"A.docx", "C.docx", "E.docx", "B.docx"}));
    // A.docx is chosen at once as the first entry, so the list shows its three cells in the order
    // of 序号.
    EXPECT_EQ(column(w, 5), (QStringList{"炉号", "序号", "班组"}));
    ASSERT_EQ(shell.entry_cell_count, 9);
    for (int i : {0, 1, 4, 5}) EXPECT_TRUE(main->Text1(i)->isReadOnly()) << i;
    for (int i : {2, 3, 6, 7}) EXPECT_FALSE(main->Text1(i)->isReadOnly()) << i;
    EXPECT_TRUE(main->Text1(8)->isHidden());
    EXPECT_EQ(cell(0), QStringLiteral("4"));
    EXPECT_EQ(cell(1), QStringLiteral("A.docx"));

    // 测试 does nothing.
    rec.clear();
    w->Toolbar1_ButtonClick(4);
    EXPECT_EQ(column(w, 5), (QStringList{"炉号", "序号", "班组"}));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(shell.command_path.isEmpty());

    // Back to the template list of the first series.
    w->Toolbar1_ButtonClick(1);
    EXPECT_EQ(shell.sub_page, QStringLiteral("模板清单"));
    EXPECT_EQ(combo(w), (QStringList{"S1", "S2"}));
    EXPECT_EQ(column(w, 3), (QStringList{"D1", "D2", "D3"}));
}

TEST_F(ReportWindow, WithoutTemplatesTheCellMapPageSaysSoAndStaysLaidOut)
{
    // Both tables are emptied because the template box draws on both; a row left in either would
    // still fill it.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM wordreport; DELETE FROM reportlist;"));
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    rec.clear();
    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(rec.texts(), QStringList{"无报告模板数据：在【检验报告设置→模板清单→报告模板】设置"});
    EXPECT_EQ(rec.last()->timeout_ms, 3000);
    EXPECT_EQ(w->Combo1()->count(), 0);
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 0);
    // The message must not cut the page change short: the nine cells are laid out and the
    // numbering starts at 1.
    EXPECT_EQ(main->shell().entry_cell_count, 9);
    EXPECT_EQ(cell(0), QStringLiteral("1"));
}

TEST_F(ReportWindow, ModeChangesKeepTypedCellsOnlyWhenTheOptionSaysSo)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    // A leading 1 keeps typed cells over a mode change. The row number in cell 0 is emptied even
    // so, while 备注 in cell 5 stays.
    main->shell().option_flags = QStringLiteral("1000");
    main->Text1(5)->setText(QStringLiteral("横向"));
    w->select_mode(2);
    EXPECT_TRUE(cell(0).isEmpty());
    EXPECT_EQ(cell(5), QStringLiteral("横向"));
    EXPECT_TRUE(main->Text1(5)->isEnabled() && !main->Text1(5)->isReadOnly()) << "a mode change locks nothing";

    // With a leading 0 the same kind of change empties 备注 too.
    main->shell().option_flags = QStringLiteral("0000");
    w->select_mode(3);
    EXPECT_TRUE(cell(5).isEmpty());
    EXPECT_TRUE(w->Commdel()->isVisible());
}

TEST_F(ReportWindow, APickLoadsTheStoredRowThroughTheEntryCells)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(2);
    select(w, 1);
    w->ListView1_Click();
    // On the template list the key of a pick is its 图号.
    EXPECT_EQ(main->shell().picked_key, QStringLiteral("D2"));
    EXPECT_EQ(cell(3), QStringLiteral("D2"));
    EXPECT_EQ(cell(4), QStringLiteral("C.docx"));

    w->Toolbar1_ButtonClick(2);
    w->select_mode(2);
    select(w, 1);
    rec.clear();
    w->ListView1_Click();
    // On the cell map four fields joined by backslashes make the key. It keeps the stored 9-3
    // although the cell is turned into 3-9 below, so the key still matches the row in the table.
    EXPECT_EQ(main->shell().picked_key, QStringLiteral("9-3\\1\\检验项目\\序号"));
    EXPECT_EQ(cell(4), QStringLiteral("检验项目"));
    EXPECT_EQ(cell(5), QStringLiteral("序号"));
    // The hidden last cell carries the 自动编号 of the picked row.
    EXPECT_EQ(cell(8), QStringLiteral("12"));
    // The focus passed through 行号, and its leave check put the range in order.
    EXPECT_EQ(cell(2), QStringLiteral("3-9")) << rec.texts().join('|').toStdString();
    // Loading the row sends the focus through the entry cells, and it has to end up back on the
    // list.
    EXPECT_TRUE(focus::on(w->ListView1()));
}

TEST_F(ReportWindow, MovesStoreTheCellMapOrderAndNeedEveryAutonumber)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(2);
    select(w, 0);
    w->Cmd_down_Click();
    EXPECT_EQ(column(w, 5), (QStringList{"序号", "炉号", "班组"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3"}));
    // 炉号 (11) and 序号 (12) change places. The row numbers are given out anew from the top, while
    // each 自动编号 stays with its own row: 1:11, 2:12 becomes 1:12, 2:11.
    EXPECT_EQ(stored_cells(QStringLiteral("A.docx")), (QStringList{"1:12", "2:11", "3:13"}));
    // The selection follows the moved line, so a second press would move the same line on.
    EXPECT_EQ(w->selected_line(), 1);

    // A line without its 自动编号: the first row still says so first.
    w->ListView1()->topLevelItem(2)->setText(8, QString());
    select(w, 0);
    rec.clear();
    w->Cmd_up_Click();
    EXPECT_EQ(rec.texts(), QStringList{"已经是第一行了"});
    rec.clear();
    w->Cmd_down_Click();
    EXPECT_EQ(rec.texts(), QStringList{"新数据需重新加载才可上下移动"});
    EXPECT_EQ(rec.last()->caption, QStringLiteral("提示"));
    EXPECT_EQ(stored_cells(QStringLiteral("A.docx")), (QStringList{"1:12", "2:11", "3:13"}));

    // Outside mode 0 the mode message is the only one to appear, ahead of the first-row and 自动编号
    // checks.
    w->select_mode(2);
    rec.clear();
    w->Cmd_up_Click();
    EXPECT_EQ(rec.texts(), QStringList{"仅在选中新增后才执行命令"});
}

TEST_F(ReportWindow, ADeleteLeavesTheListAfterItCommitted)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(3);
    tick(w->ListView1(), 0);
    rec.yes_no = {true};
    QTest::mouseClick(w->Commdel(), Qt::LeftButton);
    EXPECT_EQ(column(w, 3), (QStringList{"D2", "D3"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM wordreport WHERE 系列 = 'S1'")), 2);
    // The count helper serves here to read a single number: D3 moves up from 3 to 2 once D1 is
    // gone, in the table as well as in the list.
    EXPECT_EQ(count(QStringLiteral("SELECT 序号 FROM wordreport WHERE 图号 = 'D3'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 使用日志 WHERE 窗口 = '报告设置' AND 子页面 = '模板清单'")),
              1);

    // A delete that fails keeps the list and the table.
    exec_sql(home.system_db(), QStringLiteral("CREATE TRIGGER stop BEFORE DELETE ON wordreport BEGIN SELECT "
                                              "RAISE(ABORT, 'stopped'); END;"));
    // The trigger makes SQLite abort the delete. D3 is ticked and confirmed, but it must stay in
    // the list, because a line may go only after its row is really deleted.
    tick(w->ListView1(), 1);
    rec.clear();
    rec.yes_no = {true};
    w->Commdel_Click();
    EXPECT_EQ(column(w, 3), (QStringList{"D2", "D3"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM wordreport WHERE 系列 = 'S1'")), 2);
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_TRUE(rec.last()->text.contains(QStringLiteral("stopped"))) << rec.last()->text.toStdString();
}

TEST_F(ReportWindow, BlankCellLocationTakesTheSelectedTemplateToTheLocator)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    QStringList located;
    bool busy_seen = false;
    // Puts a stub in place of the real locator, noting the name and driving the busy label itself.
    // It holds the test's locals by reference, so it must not be called after the test body ends.
    w->set_locator([&](const QString& name, std::function<void(bool)> busy) {
        located << name;
        busy(true);
        // The label has to be checked between the two busy calls, as it is hidden again
        // afterwards. Its top edge sits at half the height of the list.
        busy_seen = w->Picture1()->isVisible() && w->Picture1()->y() == w->ListView1()->height() / 2;
        EXPECT_EQ(main->shell().command_path, QStringLiteral("空格定位"));
        busy(false);
    });

    select(w, 1);
    w->Toolbar1_ButtonClick(3);
    EXPECT_EQ(located, QStringList{"C.docx"});
    EXPECT_TRUE(busy_seen);
    EXPECT_TRUE(w->Picture1()->isHidden());
    // 空格定位 is the current command only while the locator runs. Left in place, it would still name
    // a command that has ended.
    EXPECT_TRUE(main->shell().command_path.isEmpty());

    // On the cell map with nothing selected: the box, then back to the template list.
    w->Toolbar1_ButtonClick(2);
    w->ListView1()->clearSelection();
    rec.clear();
    w->Toolbar1_ButtonClick(3);
    EXPECT_EQ(rec.texts(), QStringList{"请先选择待定位报告模板再执行命令"});
    EXPECT_EQ(rec.last()->kind, QStringLiteral("message"));
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("模板清单"));
    EXPECT_EQ(main->shell().entry_cell_count, 7);
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("系列")) << "the template list whole, its series in the box";
    // The series box must hold the current series again, since the cell map had filled it with
    // template names and emptied current_series.
    EXPECT_NE(w->Combo1()->findText(main->shell().current_series), -1);
    // Still the one call from before: without a selected line the locator is not reached.
    EXPECT_EQ(located.size(), 1);

    // An empty list.
    w->ListView1()->clear();
    rec.clear();
    w->Toolbar1_ButtonClick(3);
    EXPECT_EQ(rec.texts(), QStringList{"无报告模板数据：在【检验报告设置→模板清单→报告模板】设置"});
    EXPECT_EQ(located.size(), 1);
}

TEST_F(ReportWindow, BlankCellLocationAsWiredMarksACopyAndHandsItToTheDesktop)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    put_template();
    // Takes the place of the desktop and notes the paths it is handed. It must exist before the
    // click, and no locator is set, so the window's own wiring runs.
    document_opener::Recorder opener;
    rec.yes_no = {true};
    select(w, 1);
    w->Toolbar1_ButtonClick(3);
    const QString copy = home.file(QStringLiteral("export/C_空格定位.docx"));
    ASSERT_EQ(opener.opened.size(), 1u) << rec.texts().join('|').toStdString();
    // Canonical paths are compared so that a symbolic link or another spelling of the folder makes
    // no difference.
    EXPECT_EQ(QFileInfo(opener.opened[0]).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("确认对“C.docx”空格定位吗？")));
    EXPECT_TRUE(w->Picture1()->isHidden());
}

// Without a program for .docx the copy is written and its place told: the
// busy label is down when the message is told and stays down.
TEST_F(ReportWindow, BlankCellLocationWithoutAProgramTellsWhereTheCopyLiesWithTheBusyLabelDown)
{
    Frm_size_wordreport* w = open();
    ASSERT_NE(w, nullptr);
    put_template();
    document_opener::Recorder opener;
    opener.program = false;
    // The answer to the attempt to open the copy: it fails, which leads to the message that tells
    // the place.
    opener.answers = {false};
    // The probe runs this check when a box comes up, which catches the label's state at that
    // moment. A look after the click could not tell when it went down.
    BoxProbe boxes([w] { return w->Picture1()->isVisible(); });
    boxes.yes_no = {true};
    select(w, 1);
    w->Toolbar1_ButtonClick(3);
    const QString copy = home.file(QStringLiteral("export/C_空格定位.docx"));
    EXPECT_EQ(boxes.texts(), (QStringList{"确认对“C.docx”空格定位吗？",
                                          "已保存到“" + QDir::toNativeSeparators(copy) + "”，但无法打开"}));
    // Two texts but a single state: the label was down at the message about the saved copy.
    EXPECT_EQ(boxes.at_box, std::vector<bool>{false});
    EXPECT_TRUE(w->Picture1()->isHidden());
    // Failing to open the copy must not remove it, since the message sends the user to that file.
    EXPECT_TRUE(QFileInfo(copy).isFile());
}

}  // namespace
