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

// Runs the record window's delete button on a real main window over a fresh program folder for
// each test. A test opens drawing A1 through the picker, ticks lines, lets press() answer the
// question with Yes, then compares what the window shows with the tables read back by query(). The
// window is built by a factory that uses the shared events object, so that object has to exist
// before open() is called. Two tests delete today's or two days' inspection records, one declines
// the question, and one deletes process rows.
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
        // The factory reads events only when the window is built, so a test that opens the window
        // needs events alive at that moment.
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
        // events was built on the shell, cells and labels of main, so it is destroyed while they
        // still exist.
        events.reset();
        main.reset();
        wallclock::set_now(QDateTime());
    }

    // Opens the drawing A1 through the picker.
    Frm_size_input* open()
    {
        // The picker is modal, so it is rejected after the double click to make the record window
        // reachable. The result can be null, which is why callers assert on it before use. Column
        // 3 of the picker's list holds the drawing number.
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
        // Opens a connection for the query instead of borrowing one from the window, so the checks
        // rest on the stored tables and not on the window's own state.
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
        // Each usage-log row becomes one string, window/sub-page/drawing/operation, so a test can
        // compare the whole log in one step. RowSet::text takes the field first and the row
        // second.
        const db::RowSet rows =
            query(home.system_db(), QStringLiteral("SELECT 窗口, 子页面, 图号, 操作 FROM 使用日志"));
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out << QStringList{rows.text(0, r), rows.text(1, r), rows.text(2, r), rows.text(3, r)}.join('/');
        return out;
    }
    void press(Frm_size_input* w)
    {
        // The answer is queued before the click because the question is asked while click() is
        // still running.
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
    // Record 2 is the audited one of today. Its mark has to go first, since one audited record
    // blocks deletion for its whole day.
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
    // After the run the first remaining line is selected, so the list is not left without a
    // selection.
    EXPECT_TRUE(w->ListView1()->selectionModel()->isRowSelected(0, QModelIndex()));
    const db::RowSet rows =
        query(home.size_db(), QStringLiteral("SELECT 序号, 日期, tab1 FROM A1 ORDER BY 日期, 序号"));
    ASSERT_EQ(rows.recordCount(), 2);
    // Yesterday's record also has number 1 and must keep it: numbering runs per day, so deleting
    // from today may not touch it.
    EXPECT_EQ(rows.text(0, 0) + rows.text(1, 0), QStringLiteral("1") + fixture::yesterday_text());
    // The stored row is renumbered as well: today's former 2, recognised by its 10.11, is now 1 in
    // the table.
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
    // The first call is the question answered with Yes, the second is the refusal, so the audit is
    // reported only after the confirmation.
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].caption, QStringLiteral("不能删除数据提示"));
    EXPECT_EQ(dialogs.calls[1].text,
              QStringLiteral("日期") + fixture::today_text() + QStringLiteral("数据已审核，需反审后才能删除"));
    EXPECT_EQ(query(home.size_db(), QStringLiteral("SELECT count(*) FROM A1")).text(0, 0), QStringLiteral("2"));
    // The refused run is logged too: one row from the first press and one from this.
    EXPECT_EQ(log().size(), 2);

    // Outside the mode 删除 the button does nothing.
    w->select_mode(0);
    dialogs.clear();
    // The handler is called directly, so the mode check inside it is what gets tested, whatever
    // state the button is in.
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
    // These ticks are made before select_mode(3), so the count of 2 in the question proves that
    // the change of mode keeps them.
    for (int line : {0, 2}) list->setData(list->index(line, 0), Qt::Checked, Qt::CheckStateRole);
    w->select_mode(3);
    dialogs.clear();
    dialogs.yes_no = {false};
    w->Commdel()->click();
    ASSERT_EQ(dialogs.calls.size(), 1u) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("question"));
    EXPECT_EQ(dialogs.calls[0].text.toStdString(), "删除不可撤销，确定要删除吗？（将删除2条记录）");
    EXPECT_EQ(list->line_count(), 3);
    // All four remain: three of today, which the list shows, and one of yesterday, which it does
    // not.
    EXPECT_EQ(query(home.size_db(), QStringLiteral("SELECT count(*) FROM A1")).text(0, 0), QStringLiteral("4"));
}

// A list of two days side by side, as a search lists them (in 序号 order):
// the ticked records of both days go, every later piece of each day shows its
// new number, and the lines that stay keep their own colours and ticks. An
// audited day stops the run there, with the lines above it still ticked.
TEST_F(RecordDeleteWindow, TickedRecordsOfTwoDaysGoAndEachDayIsNumberedAnewInTheList)
{
    // One run of the test: what is ticked, whether yesterday is audited, and what must remain.
    // Tags are y or t for yesterday or today, followed by the number the record had at first.
    struct Case {
        const char* name;
        QStringList ticks;  // tags of the lines ticked
        bool y_audited;
        QStringList left;  // 序号:tag of the lines left, in list order
        QStringList still_ticked;
    };
    // The run works from the bottom of the list upwards. In the second case t4 and t2 go first,
    // then y2 meets the audited day and stops it, so y2 stays ticked and yesterday keeps 1 to 5,
    // while t1, t3 and t5 become 1, 2 and 3.
    const std::vector<Case> cases = {
        {"both days", {"y2", "t2", "t4", "y5"}, false, {"1:y1", "1:t1", "2:y3", "2:t3", "3:y4", "3:t5"}, {}},
        {"stopped by an audited day",
         {"y2", "t2", "t4"},
         true,
         {"1:y1", "1:t1", "2:y2", "3:y3", "2:t3", "4:y4", "5:y5", "3:t5"},
         {"y2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one program folder, so records and log are emptied before each.
        exec_sql(home.size_db(), QStringLiteral("DELETE FROM A1"));
        exec_sql(home.system_db(), QStringLiteral("DELETE FROM 使用日志"));
        // Five passes insert ten records. The first arg() fills every %1 with the number, and the
        // second fills %2 to %4 together. Only y1 gets the auditor's mark, yet it must protect y2.
        // The tag is stored in 文件夹路径, which renumbering leaves alone.
        for (int n = 1; n <= 5; ++n)
            exec_sql(home.size_db(), QStringLiteral("INSERT INTO A1 VALUES (%1, '%2', '张三', '白', '10.02', '20', "
                                                    "'良', 'y%1', '%4'), (%1, '%3', '李四', '夜', '10.02', '20', "
                                                    "'良', 't%1', '')")
                                         .arg(n)
                                         .arg(fixture::yesterday_text(), fixture::today_text(),
                                              c.y_audited && n == 1 ? QStringLiteral("李审") : QString()));
        Frm_size_input* w = open();
        ASSERT_NE(w, nullptr);
        record_list::Model* list = w->records();
        // Both days listed as a search lists them: y1, t1, y2, t2, …
        const db::RowSet rows = query(home.size_db(), QStringLiteral("SELECT * FROM A1 ORDER BY 序号, 日期"));
        w->begin_found(QStringLiteral("检验记录"));
        for (int r = 0; r < rows.recordCount(); ++r) {
            std::vector<QByteArray> bytes;
            for (int f = 0; f < rows.fieldCount(); ++f) bytes.push_back(rows.text(f, r).toUtf8());
            // The views point into bytes, so they are made once it is completely filled and used
            // before it goes out of scope.
            const std::vector<QByteArrayView> cells(bytes.begin(), bytes.end());
            w->add_found(cells.data(), int(cells.size()));
        }
        w->end_found({});
        ASSERT_EQ(list->line_count(), 10);
        // Finds a line by its tag in column 7, since numbers repeat across the two days and change
        // with a deletion.
        const auto line_of = [list](const QString& tag) {
            for (int r = 0; r < list->line_count(); ++r)
                if (list->text(r, 7) == tag) return r;
            return -1;
        };
        list->set_colour(line_of(QStringLiteral("t5")), 4, fixture::kAboveUpper);
        w->select_mode(3);
        for (const QString& tag : c.ticks) list->setData(list->index(line_of(tag), 0), Qt::Checked, Qt::CheckStateRole);
        dialogs.clear();
        press(w);

        QStringList left, ticked;
        for (int r = 0; r < list->line_count(); ++r) {
            left << list->text(r, 0) + QLatin1Char(':') + list->text(r, 7);
            if (list->ticked(r)) ticked << list->text(r, 7);
            EXPECT_EQ(w->cell_colour(r, 4), list->text(r, 7) == QStringLiteral("t5") ? fixture::kAboveUpper : 0);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(ticked, c.still_ticked);
        EXPECT_EQ(w->ListView1()->model()->rowCount(), int(c.left.size()));
        EXPECT_TRUE(w->ListView1()->selectionModel()->isRowSelected(0, QModelIndex()));
        // The table holds what the list shows.
        const db::RowSet kept = query(home.size_db(), QStringLiteral("SELECT 序号, 文件夹路径 FROM A1"));
        QStringList stored;
        for (int r = 0; r < kept.recordCount(); ++r) stored << kept.text(0, r) + QLatin1Char(':') + kept.text(1, r);
        stored.sort();
        left.sort();
        EXPECT_EQ(stored, left);
        // One press writes one row, even when it covers two days or stops partway.
        EXPECT_EQ(log().size(), 1);
    }
}

TEST_F(RecordDeleteWindow, TickedProcessRowsGoAndTheListIsNumberedAgain)
{
    exec_sql(home.system_db(), QStringLiteral(R"(
        INSERT INTO 过程参数 VALUES (1, '数据记录', 'A1', 1, 1, '(1)', 'a'), (2, '数据记录', 'A1', 1, 2, '(2)', 'b'),
                                    (3, '数据记录', 'A1', 2, 3, '(3)', 'c');
    )"));
    Frm_size_input* w = open();
    ASSERT_NE(w, nullptr);
    // Button 6 switches to the process page, where the same delete button works on ListView2
    // instead of the records.
    w->Toolbar1_ButtonClick(6);
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("过程参数"));
    QTreeWidget* list = w->ListView2();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The mode is chosen before ticking because entering it gives the process rows their unticked
    // check boxes.
    w->select_mode(3);
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    press(w);
    // Row b is deleted, so a keeps 1 and c moves from 3 to 2.
    EXPECT_EQ(column(list, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(column(list, 6), (QStringList{"a", "c"}));
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    EXPECT_EQ(query(home.system_db(), QStringLiteral("SELECT group_concat(备注, '') FROM 过程参数")).text(0, 0),
              QStringLiteral("ac"));
    // The records of A1 must be untouched, since the button acts on the page that is showing.
    EXPECT_EQ(query(home.size_db(), QStringLiteral("SELECT count(*) FROM A1")).text(0, 0), QStringLiteral("4"));
    EXPECT_EQ(log(), (QStringList{"数据记录/过程参数/A1/删除"}));
}

}  // namespace
