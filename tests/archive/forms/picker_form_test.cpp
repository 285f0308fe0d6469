// The drawing picker on real widgets, offscreen.
#include "archive/forms/frm_product_name.h"
#include "mainwindow/forms/mdimain.h"
#include "platform/desktop/dialogs.h"
#include "records/forms/frm_size_input.h"
#include "support/drawing_fixture.h"
#include "support/gui_app.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Runs the drawing picker against a main window built directly from a login, and follows it into
// the record window it opens. The picker takes the current series and its purpose from the shell
// of the main window and writes the series, caption and chosen drawing back there. It already
// lists while being constructed, so tests set the shell fields first and create the picker
// afterwards. Notices land in the recorder, where their texts and timeouts can be compared.
class PickerForm : public ::testing::Test {
protected:
    // The application object must exist before any widget, and the program folder is built before
    // the main window. Registering Frm_size_input does not open it: window<Frm_size_input>() stays
    // null until a drawing is opened, which several tests rely on.
    void SetUp() override
    {
        ensure_gui_app();
        fixture::build(home);
        LoginResult login;
        login.authority = QString(125, QLatin1Char('1'));
        login.role = QStringLiteral("系统管理员");
        main = std::make_unique<MDImain>(login);
        main->register_window<Frm_size_input>();
        main->shell().picker_purpose = QStringLiteral("数据记录");
    }
    // The main window goes first, while the folder and the recorder still exist. The clock setting
    // outlives the fixture object, so it is overwritten with a null time to keep one test's time
    // out of the next.
    void TearDown() override
    {
        main.reset();
        wallclock::set_now(QDateTime());
    }
    // Lists hidden columns too, since a column of width 0 still has its header text.
    QStringList headers(const Frm_product_name& p)
    {
        QStringList out;
        for (int c = 0; c < p.ListView1()->columnCount(); ++c) out << p.ListView1()->headerItem()->text(c);
        return out;
    }
    // Matches on column 3, the drawing number. An unknown drawing leaves the current row as it was
    // without any failure, so a misspelt one shows up later as a wrong result.
    void select(Frm_product_name& p, const QString& drawing)
    {
        for (int r = 0; r < p.ListView1()->topLevelItemCount(); ++r)
            if (p.ListView1()->topLevelItem(r)->text(3) == drawing)
                p.ListView1()->setCurrentItem(p.ListView1()->topLevelItem(r));
    }

    // Members are destroyed in reverse order, so main must stay declared after the folder and the
    // recorder.
    ProgramFolder home;
    dialogs::Recorder dialogs;
    std::unique_ptr<MDImain> main;
};

TEST_F(PickerForm, OpensOnTheFirstSeriesWhenTheCurrentOneIsNotListed)
{
    main->shell().current_series = QStringLiteral("没有");
    Frm_product_name p(*main);
    p.set_open_records(Frm_size_input::opener(*main));
    EXPECT_EQ(p.windowTitle(), QStringLiteral("档案目录"));
    EXPECT_EQ(p.List1()->currentRow(), 0);
    // The fallback is written back to the shell, so the unlisted name does not stay current there.
    EXPECT_EQ(main->shell().current_series, QStringLiteral("S1"));
    EXPECT_EQ(main->shell().drawing_number_caption, QStringLiteral("零件号"));
    EXPECT_EQ(main->shell().record_layout, QStringLiteral("2/0/2/1"));
    EXPECT_EQ(headers(p), (QStringList{"序号", "系列", "名称", "零件号", "图片", "图片路径", "备注", "审核"}));
    EXPECT_EQ(p.ListView1()->header()->sectionSize(0), 0);
    // At 15 twips to the pixel, 2000 / 15 = 133.3, which is cut to 133.
    EXPECT_EQ(p.ListView1()->header()->sectionSize(2), 133);  // 2000 twips
    // Three of the eight columns are offered as search fields.
    EXPECT_EQ(p.Combo1()->count(), 3);
    EXPECT_EQ(p.Combo1()->currentText(), QStringLiteral("名称"));
    EXPECT_TRUE(p.Txt_search()->isEnabled());
}

// Counts the reads of a table's columns on the connection to systemdata that
// every operation is handed while it lies idle.
class SchemaReads {
public:
    // Idle connections are closed first so that the one traced here is the one left idle when c
    // goes out of scope. The trace stays on that connection, and the next operation that takes it
    // is counted.
    explicit SchemaReads(const QString& path)
    {
        db::Connection::close_idle();
        db::Connection c = fun_ml::connect(path);
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &SchemaReads::seen, this);
    }
    // The trace holds a pointer to this object. Closing the idle connection ends the trace before
    // the object is gone; otherwise a later statement would call back into freed memory.
    ~SchemaReads() { db::Connection::close_idle(); }
    int reads = 0;

private:
    // Static because SQLite takes a plain function pointer; the object comes back through the
    // context argument. For this trace event the third argument is the prepared statement, whose
    // text may be null.
    static int seen(unsigned, void* self, void* statement, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && std::strstr(sql, "table_info")) ++static_cast<SchemaReads*>(self)->reads;
        return 0;
    }
};

TEST_F(PickerForm, TheSeriesTableIsReadOncePerOpeningAndNotPerKeystroke)
{
    main->shell().current_series = QStringLiteral("S1");
    // Created before the picker, so that the read made in the picker's constructor is counted.
    SchemaReads schema(home.system_db());
    Frm_product_name p(*main);
    EXPECT_EQ(schema.reads, 1);
    p.Txt_search()->setText(QStringLiteral("轴"));
    // The text becomes "轴x", which matches nothing, and the backspace brings back "轴" with its two
    // rows. That is three searches on top of the opening, and the count of reads must still be 1.
    QTest::keyClicks(p.Txt_search(), QStringLiteral("x"));
    EXPECT_EQ(p.ListView1()->topLevelItemCount(), 0);
    QTest::keyClick(p.Txt_search(), Qt::Key_Backspace);
    EXPECT_EQ(p.ListView1()->topLevelItemCount(), 2);
    EXPECT_EQ(schema.reads, 1);
}

TEST_F(PickerForm, SearchFieldAndSeriesChangesEmptyTheSearchAndRelist)
{
    main->shell().current_series = QStringLiteral("S1");
    Frm_product_name p(*main);
    p.set_open_records(Frm_size_input::opener(*main));
    p.Txt_search()->setText(QStringLiteral("轴"));
    EXPECT_EQ(p.ListView1()->topLevelItemCount(), 2);
    // "-" in another field than the drawing number stays a dash.
    QTest::keyClicks(p.Txt_search(), QStringLiteral("-"));
    EXPECT_EQ(p.Txt_search()->text(), QStringLiteral("轴-"));
    EXPECT_EQ(p.ListView1()->topLevelItemCount(), 0);

    p.Combo1()->setCurrentIndex(1);
    // The handler is called directly after the index is set, as a user's choice in the box would
    // do both.
    p.Combo1_Click();
    EXPECT_TRUE(p.Txt_search()->text().isEmpty());
    EXPECT_EQ(p.ListView1()->topLevelItemCount(), 3);

    // S2 has no archive columns: the default columns are asked for, then nothing is listed.
    QStringList reset;
    // Stands in for the creation of default columns and merely notes the series. Because it
    // creates nothing, S2 still has no columns afterwards and the picker must cope with an empty
    // header.
    p.set_reset_tablewidth([&](const QString& s) { reset << s; });
    // Leaves a text in the search box, so that the series changes below have something to empty.
    QTest::keyClicks(p.Txt_search(), QStringLiteral("A"));
    p.List1()->setCurrentRow(1);
    EXPECT_EQ(reset, QStringList{"S2"});
    EXPECT_EQ(main->shell().current_series, QStringLiteral("S2"));
    EXPECT_EQ(p.ListView1()->columnCount(), 0);
    EXPECT_EQ(p.ListView1()->topLevelItemCount(), 0);
    EXPECT_EQ(p.Combo1()->count(), 0);

    // Back to S1: columns, search fields and rows are rebuilt, the search text emptied.
    p.List1()->setCurrentRow(0);
    EXPECT_TRUE(p.Txt_search()->text().isEmpty());
    EXPECT_EQ(p.Combo1()->count(), 3);
    EXPECT_EQ(p.ListView1()->topLevelItemCount(), 3);
}

TEST_F(PickerForm, TheItemPageTakesTheDrawingAndClosesThePicker)
{
    main->shell().current_series = QStringLiteral("S1");
    // With this purpose the drawing is handed over through the shell and no record window is
    // opened, so window<Frm_size_input>() stays null although the class is registered.
    main->shell().picker_purpose = QStringLiteral("检验项目");
    Frm_product_name p(*main);
    p.set_open_records(Frm_size_input::opener(*main));
    select(p, QStringLiteral("C3"));
    p.ListView1_DblClick();
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_EQ(main->shell().drawing_panel(), QStringLiteral("零件号：C3"));
    EXPECT_EQ(main->window<Frm_size_input>(), nullptr);
    EXPECT_TRUE(main->shell().command_path.isEmpty());
}

TEST_F(PickerForm, EnterOrSpaceOnARowOpensItAsADoubleClickDoes)
{
    main->shell().current_series = QStringLiteral("S1");
    main->shell().picker_purpose = QStringLiteral("检验项目");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // Emptied for each key, so a round cannot pass on the drawing shown by the round before.
        main->shell().drawing_caption_shown.clear();
        main->shell().drawing_number.clear();
        Frm_product_name p(*main);
        select(p, QStringLiteral("C3"));
        // Key_Enter is the key on the number pad, and a real press of it carries the keypad
        // modifier.
        QTest::keyClick(p.ListView1(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(p.result(), QDialog::Accepted) << int(key);
        EXPECT_EQ(main->shell().drawing_panel(), QStringLiteral("零件号：C3")) << int(key);
    }
}

// Reached by Tab the list shows the row the keys act on: Enter opens the row
// shown, and Down goes to the row below it and shows that one.
TEST_F(PickerForm, TabIntoTheListShowsItsCurrentRow)
{
    main->shell().current_series = QStringLiteral("S1");
    main->shell().picker_purpose = QStringLiteral("检验项目");
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "Down, then Enter" : "Enter");
        main->shell().drawing_caption_shown.clear();
        main->shell().drawing_number.clear();
        Frm_product_name p(*main);
        p.show();
        p.activateWindow();
        // Keyboard focus is given to widgets of the active window, so the hasFocus() check below
        // depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
        ASSERT_GE(p.ListView1()->topLevelItemCount(), 2);
        p.Txt_search()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(p.Txt_search(), Qt::Key_Tab);
        ASSERT_TRUE(p.ListView1()->hasFocus());
        QTreeWidgetItem* current = p.ListView1()->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(p.ListView1()->indexOfTopLevelItem(current), 0);
        // In Qt an item can be current without being selected, and then nothing is highlighted.
        // Both are compared, here and after Down, because the keys act on the current row while
        // the user sees the selected one.
        EXPECT_EQ(p.ListView1()->selectedItems(), QList<QTreeWidgetItem*>{current});
        if (down) {
            QTest::keyClick(p.ListView1(), Qt::Key_Down);
            EXPECT_EQ(p.ListView1()->indexOfTopLevelItem(p.ListView1()->currentItem()), 1);
            EXPECT_EQ(p.ListView1()->selectedItems(), QList<QTreeWidgetItem*>{p.ListView1()->currentItem()});
        } else {
            // Read before the key, since Enter closes the picker.
            const QString drawing = current->text(3);
            QTest::keyClick(p.ListView1(), Qt::Key_Return);
            EXPECT_EQ(main->shell().drawing_panel(), QStringLiteral("零件号：") + drawing);
        }
    }
}

TEST_F(PickerForm, AnUnauditedDrawingClosesThePickerAfterItsNotice)
{
    main->shell().current_series = QStringLiteral("S1");
    Frm_product_name p(*main);
    p.set_open_records(Frm_size_input::opener(*main));
    select(p, QStringLiteral("B-2"));
    p.ListView1_DblClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"需在【项目设置→档案目录】对B-2审核确认后才能录入数据"});
    // Accepted here means that the picker closed over a chosen row, not that a record window was
    // opened.
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_EQ(main->window<Frm_size_input>(), nullptr);
}

TEST_F(PickerForm, WithoutSeriesThePickerIsEmptyAndItsSearchDisabled)
{
    // Removed before the picker is created, because it reads the series in its constructor.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 基础资料 WHERE 系列 = '系列';"));
    Frm_product_name p(*main);
    p.set_open_records(Frm_size_input::opener(*main));
    EXPECT_EQ(dialogs.texts(), QStringList{"系列无数据：请在【系统设置→系统基础数据→系列】中添加"});
    EXPECT_EQ(p.List1()->count(), 0);
    EXPECT_EQ(p.ListView1()->columnCount(), 0);
    EXPECT_FALSE(p.Txt_search()->isEnabled());
    EXPECT_EQ(main->shell().command_path, QStringLiteral("打开"));
    // Drops the notice from the opening, so the next comparison sees the double-click's own.
    dialogs.clear();
    p.ListView1_DblClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"没有录入记录"});
    // Shown first so that close() acts on a visible window, as the close box does. The path 打开 set
    // at opening must be emptied on this way out as well.
    p.show();
    p.close();  // the close box
    EXPECT_TRUE(main->shell().command_path.isEmpty());
}

// A double-click as the mouse gives it (the first click, then the second as a
// double-click) on the row of the drawing or, with none, in the middle of the list.
void double_click(Frm_product_name& p, const QString& drawing = QString())
{
    QTreeWidget* list = p.ListView1();
    QPoint at = list->viewport()->rect().center();
    // The rectangle is in viewport coordinates, so the clicks are sent to the viewport and not to
    // the list itself. A row has to be laid out and in view for its centre to be hit.
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(3) == drawing) at = list->visualItemRect(list->topLevelItem(r)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(PickerForm, ADoubleClickOnAnEmptyListGivesItsNotice)
{
    struct Case {
        const char* name;
        // The action that leaves the list without rows, run on a picker that is already shown.
        std::function<void(Frm_product_name&)> empty;
    };
    const Case cases[] = {
        {"search finds nothing", [](Frm_product_name& p) { p.Txt_search()->setText(QStringLiteral("没有这个")); }},
        {"series without products", [](Frm_product_name& p) { p.List1()->setCurrentRow(1); }},
    };
    main->shell().current_series = QStringLiteral("S1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frm_product_name p(*main);
        p.set_open_records(Frm_size_input::opener(*main));
        // S2 has no archive columns and asks for defaults; doing nothing here keeps the list
        // empty.
        p.set_reset_tablewidth([](const QString&) {});
        p.show();
        QApplication::processEvents();
        c.empty(p);
        ASSERT_EQ(p.ListView1()->topLevelItemCount(), 0);
        dialogs.clear();
        // Sends a click and then a double-click, and exactly one notice may come of it. A handler
        // tied to both events would give two.
        double_click(p);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("notice"));
        EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("没有录入记录"));
        EXPECT_EQ(dialogs.calls[0].timeout_ms, 1500);
        EXPECT_TRUE(p.isVisible()) << "the picker stays open";
        EXPECT_EQ(main->window<Frm_size_input>(), nullptr);
    }
}

TEST_F(PickerForm, OpeningBuildsTheColumnsOnceAndEachDrawingIsListedOnce)
{
    main->shell().current_series = QStringLiteral("S1");
    main->shell().option_flags = QStringLiteral("00000000");
    Frm_product_name p(*main);
    p.set_open_records(Frm_size_input::opener(*main));
    EXPECT_EQ(p.column_builds(), 1);
    p.show();
    QApplication::processEvents();

    double_click(p, QStringLiteral("A1"));
    Frm_size_input* w = main->window<Frm_size_input>();
    ASSERT_NE(w, nullptr) << dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.calls.empty()) << dialogs.texts().join('|').toStdString();
    // The picker closes over the drawing it opened.
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    EXPECT_EQ(w->record_fills(), 1) << "first opening";
    EXPECT_EQ(w->records()->line_count(), 3);
    EXPECT_EQ(p.column_builds(), 1);

    // Opening again from any page and mode lists the drawing once more, and
    // only once; the list holds today's records of the drawing each time.
    struct Again {
        const char* name;
        int mode;
        int page_button;  // toolbar button of the page: 1 检验记录, 2 检验用图, 6 过程参数
    };
    const Again again[] = {
        {"检验记录 in 新增", 0, 1}, {"检验记录 in 删除", 3, 1}, {"过程参数 in 新增", 0, 6}, {"检验用图 in 删除", 3, 2}};
    for (const Again& a : again) {
        SCOPED_TRACE(a.name);
        // Page and mode are changed before the fill count is read, so a fill caused by either is
        // not charged to the reopening.
        w->Toolbar1_ButtonClick(a.page_button);
        w->select_mode(a.mode);
        const int before = w->record_fills();
        // Emptied so that the three lines found afterwards must come from the new fill and not
        // from the earlier one.
        w->records()->clear();
        // The same picker is used again: closing hid it but did not destroy it. Events are
        // processed before the click so that the rows have their positions.
        p.show();
        QApplication::processEvents();
        double_click(p, QStringLiteral("A1"));
        ASSERT_EQ(main->window<Frm_size_input>(), w) << "the open record window is refilled";
        EXPECT_EQ(w->record_fills(), before + 1);
        EXPECT_EQ(w->records()->line_count(), 3);
        // Whatever mode was set before, including 3, reopening a drawing returns the window to 新增.
        EXPECT_EQ(w->selected_mode(), 0);
    }
}

}  // namespace
