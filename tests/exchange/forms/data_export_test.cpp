// 数据导出 from the 常用工具 menu of the real main window, on a list window and
// on the record window; the workbook is read back by the office program.
#include "lists/forms/frm_system_customer.h"
#include "records/forms/frm_size_input.h"
#include "records/record_list_model.h"
#include "support/drawing_window_fixture.h"
#include "support/fake_spreadsheet.h"
#include "support/modal.h"
#include "support/sheet_reading.h"

#include <gtest/gtest.h>

namespace {

// Triggers the export command of the main window's menu and checks the workbook it leaves in the
// export folder. Customers are put into the database first, then a window is opened, run_export
// fires the menu action, and the path noted by the fake spreadsheet program leads to the file that
// is read back. The notices recorded up to then are cleared before an export, so that what rec
// holds belongs to that run.
class DataExportFromMenu : public SharedDrawingTest {
protected:
    void arrange() override
    {
        exec_sql(home.system_db(),
                 QStringLiteral(
                     "INSERT INTO 顾客名称 VALUES (1, 'S1', '甲厂', '007', ''), (2, 'S1', '乙厂', '1-2', '=1+1');"));
    }
    void run_export()
    {
        // An ASSERT that fails here leaves run_export but not the calling test, which goes on to
        // its own checks.
        QAction* item = main->menuBar()->findChild<QAction*>(QStringLiteral("caozhuo_3"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QApplication::processEvents();
    }
    FakeSpreadsheet env;
};

TEST_F(DataExportFromMenu, ListWindowExportsEveryLine)
{
    ASSERT_NE(open<Frm_system_customer>("system_set_1"), nullptr);
    rec.clear();
    run_export();
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    ASSERT_EQ(env.opened, QStringList{home.file(QStringLiteral("export/顾客名称.xlsx"))})
        << rec.texts().join('|').toStdString();
    const std::vector<QStringList> cells = sheet_reading::xlsx_cells(env.opened[0]);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], (QStringList{"序号", "系列", "名称", "要求", "备注"}));
    EXPECT_EQ(cells[1], (QStringList{"1", "S1", "甲厂", "007", ""}));
    // 007, 1-2 and =1+1 must come back as typed: a cell stored as number, date or formula would
    // read differently.
    EXPECT_EQ(cells[2], (QStringList{"2", "S1", "乙厂", "1-2", "=1+1"}));
}

TEST_F(DataExportFromMenu, RecordWindowExportsTheTickedRecordsColoured)
{
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    auto* w = main->window<Frm_size_input>();
    ASSERT_NE(w, nullptr);
    rec.clear();
    run_export();
    // With nothing ticked the export stops at this notice and opens no file.
    EXPECT_EQ(rec.texts(), QStringList{"请勾选要导出的数据"});
    EXPECT_TRUE(env.opened.isEmpty());

    w->records()->set_ticked(1, true);
    w->records()->set_ticked(2, true);
    rec.clear();
    run_export();
    ASSERT_EQ(env.opened, QStringList{home.file(QStringLiteral("export/A1.xlsx"))})
        << rec.texts().join('|').toStdString();
    const std::vector<QStringList> cells = sheet_reading::xlsx_cells(env.opened[0]);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1].mid(0, 7), (QStringList{"2", fixture::today_text(), "张三", "白", "10.11", "19.85", "划伤"}));
    EXPECT_EQ(cells[2].value(4), QStringLiteral("/"));
    // 10.11 and 划伤 take the colour of field 1, 19.85 that of field 3 (超下内控).
    QStringList fills = sheet_reading::fill_colours(env.opened[0]);
    fills.sort();
    EXPECT_EQ(fills, (QStringList{"8080FF", "FF0000"}));
}

}  // namespace
