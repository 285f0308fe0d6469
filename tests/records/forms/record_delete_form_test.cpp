// The delete button of the record window on the real main window, offscreen:
// ticked records and process rows go from the list once their delete has
// committed, the lines left keep their colours and are numbered anew, an
// audited day stops the run, and every run writes one usage-log row.
#include "archive/forms/frm_product_name.h"
#include "entry/forms/entry_panel_events.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "records/forms/frm_size_input.h"
#include "support/drawing_fixture.h"
#include "support/gui_app.h"
#include "support/login.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordDeleteWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure_gui_app();
        fixture::build(home);
        main = std::make_unique<MDImain>(login_as(QStringLiteral("系统管理"), QStringLiteral("Admin")));
        main->resize(1400, 900);
        events = std::make_unique<EntryPanelEvents>(main->shell(), QList<QLineEdit*>{main->Text1(0)},
                                                    QList<QLabel*>{main->Label1(0)}, main->Combo1());
        main->register_window(QStringLiteral("Frm_size_input"), [this](ShellApi& m) -> QWidget* {
            auto* w = new Frm_size_input(m);
            w->set_entry_panel(&events->panel());
            return w;
        });
        main->shell().option_flags = QStringLiteral("00000000");
        main->shell().current_series = QStringLiteral("S1");
        main->shell().picker_purpose = QStringLiteral("数据记录");
    }
    void TearDown() override
    {
        events.reset();
        main.reset();
        wallclock::set_now(QDateTime());
    }

    // Opens the drawing A1 through the picker.
    Frm_size_input* open()
    {
        Frm_product_name picker(*main);
        picker.set_open_records(Frm_size_input::opener(*main));
        QTreeWidget* list = picker.ListView1();
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->topLevelItem(r)->text(3) == QStringLiteral("A1")) list->setCurrentItem(list->topLevelItem(r));
        picker.ListView1_DblClick();
        picker.reject();
        return main->window<Frm_size_input>();
    }
    db::RowSet query(const QString& path, const QString& sql)
    {
        db::Connection c = fun_ml::connect(path);
        return c.query(sql);
    }
    QStringList column(QTreeWidget* list, int c)
    {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r) out << list->topLevelItem(r)->text(c);
        return out;
    }
    QStringList log()
    {
        const db::RowSet rows =
            query(home.system_db(), QStringLiteral("SELECT 窗口, 子页面, 图号, 操作 FROM 使用日志"));
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out << QStringList{rows.text(0, r), rows.text(1, r), rows.text(2, r), rows.text(3, r)}.join('/');
        return out;
    }
    void press(Frm_size_input* w)
    {
        dialogs.yes_no.push_back(true);
        w->Commdel()->click();
    }

    ProgramFolder home;
    dialogs::Recorder dialogs;
    std::unique_ptr<MDImain> main;
    std::unique_ptr<EntryPanelEvents> events;
};

TEST_F(RecordDeleteWindow, TickedRecordsLeaveTheListOnceDeletedAndAnAuditedDayStopsTheRun)
{
    exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET 审核 = '' WHERE 序号 = 2"));
    Frm_size_input* w = open();
    ASSERT_NE(w, nullptr);
    record_list::Model* list = w->records();
    ASSERT_EQ(list->line_count(), 3);
    w->select_mode(3);
    EXPECT_FALSE(w->Commdel()->isHidden());
    const auto tick = [list](int line) { list->setData(list->index(line, 0), Qt::Checked, Qt::CheckStateRole); };

    // Records 1 and 3 of today go; the former 2 becomes 1 and keeps its colours.
    tick(0);
    tick(2);
    press(w);
    ASSERT_EQ(list->line_count(), 1);
    EXPECT_EQ(list->text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(list->text(0, 4), QStringLiteral("10.11"));
    EXPECT_EQ(w->cell_colour(0, 4), fixture::kAboveUpper);
    EXPECT_TRUE(w->ListView1()->selectionModel()->isRowSelected(0, QModelIndex()));
    const db::RowSet rows =
        query(home.size_db(), QStringLiteral("SELECT 序号, 日期, tab1 FROM A1 ORDER BY 日期, 序号"));
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.text(0, 0) + rows.text(1, 0), QStringLiteral("1") + fixture::yesterday_text());
    EXPECT_EQ(rows.text(0, 1) + rows.text(1, 1) + rows.text(2, 1),
              QStringLiteral("1") + fixture::today_text() + QStringLiteral("10.11"));
    EXPECT_EQ(log(), (QStringList{"数据记录/检验记录/A1/删除"}));
    EXPECT_TRUE(main->shell().command_path.isEmpty());

    // Audited now, the day's last record keeps every record of the day.
    exec_sql(home.size_db(), QStringLiteral("UPDATE A1 SET 审核 = '李审'"));
    tick(0);
    dialogs.clear();
    press(w);
    EXPECT_EQ(list->line_count(), 1);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].caption, QStringLiteral("不能删除数据提示"));
    EXPECT_EQ(dialogs.calls[1].text,
              QStringLiteral("日期") + fixture::today_text() + QStringLiteral("数据已审核，需反审后才能删除"));
    EXPECT_EQ(query(home.size_db(), QStringLiteral("SELECT count(*) FROM A1")).text(0, 0), QStringLiteral("2"));
    EXPECT_EQ(log().size(), 2);

    // Outside the mode 删除 the button does nothing.
    w->select_mode(0);
    dialogs.clear();
    w->Commdel_Click();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(log().size(), 2);
}

// Records ticked in 新增 for an export are still ticked in 删除: the question
// says how many the Yes would delete, and No keeps them all.
TEST_F(RecordDeleteWindow, TheQuestionCountsTheTicksLeftFromAnExport)
{
    Frm_size_input* w = open();
    ASSERT_NE(w, nullptr);
    record_list::Model* list = w->records();
    ASSERT_EQ(list->line_count(), 3);
    ASSERT_EQ(main->shell().mode, EntryMode::Add) << "the mode the export ticks are made in";
    for (int line : {0, 2}) list->setData(list->index(line, 0), Qt::Checked, Qt::CheckStateRole);
    w->select_mode(3);
    dialogs.clear();
    dialogs.yes_no = {false};
    w->Commdel()->click();
    ASSERT_EQ(dialogs.calls.size(), 1u) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("question"));
    EXPECT_EQ(dialogs.calls[0].text.toStdString(), "删除不可撤销，确定要删除吗？（将删除2条记录）");
    EXPECT_EQ(list->line_count(), 3);
    EXPECT_EQ(query(home.size_db(), QStringLiteral("SELECT count(*) FROM A1")).text(0, 0), QStringLiteral("4"));
}

TEST_F(RecordDeleteWindow, TickedProcessRowsGoAndTheListIsNumberedAgain)
{
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', 1, 1, '(1)', 'a'), (2, '数据记录', 'A1', 1, 2, '(2)', 'b'),
                                    (3, '数据记录', 'A1', 2, 3, '(3)', 'c');
    )"));
    Frm_size_input* w = open();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(6);
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("过程参数"));
    QTreeWidget* list = w->ListView2();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    w->select_mode(3);
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    press(w);
    EXPECT_EQ(column(list, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(column(list, 6), (QStringList{"a", "c"}));
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    EXPECT_EQ(query(home.system_db(), QStringLiteral("SELECT group_concat(备注, '') FROM 过程参数")).text(0, 0),
              QStringLiteral("ac"));
    EXPECT_EQ(query(home.size_db(), QStringLiteral("SELECT count(*) FROM A1")).text(0, 0), QStringLiteral("4"));
    EXPECT_EQ(log(), (QStringList{"数据记录/过程参数/A1/删除"}));
}

}  // namespace
