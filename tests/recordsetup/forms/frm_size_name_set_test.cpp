// 表结构设置 in the real main window: opened from its menu, the three pages,
// the default archive columns of a new series, the pick for 修改 and the moves.
#include "recordsetup/forms/frm_size_name_set.h"

#include "entry/focus_overlay.h"
#include "support/focus.h"
#include "support/list_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Fixture whose seed sets an empty series against a filled one: S1 has no row on the three pages,
// S2 has two head rows and one tail row but no archive row. The helpers pass the window's list on
// to the shared fixture, so the tests speak in rows and columns.
class StructureWindow : public ListWindowTest {
protected:
    QString seed() const override
    {
        // The values go in by position, so a column added to one of these tables needs a value
        // here too. 炉号 ends in NULL and 班组 in an empty text, so both kinds of blank get read back.
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', '');
            INSERT INTO 检验表头 VALUES (1, 'S2', '炉号', 50, NULL);
            INSERT INTO 检验表头 VALUES (2, 'S2', '班组', 50, '');
            INSERT INTO 检验表尾 VALUES (1, 'S2', '检验员', 50, '');
        )");
    }
    // 记录管理 → 表结构设置.
    Frm_size_name_set* open() { return ListWindowTest::open<Frm_size_name_set>("product_report_3"); }
    QStringList column(Frm_size_name_set* w, int c) { return ListWindowTest::column(w->ListView1(), c); }
    void select(Frm_size_name_set* w, int row) { ListWindowTest::select(w->ListView1(), row); }
    void choose(Frm_size_name_set* w, const QString& series)
    {
        // findText gives -1 for an unknown series, which would leave the box without a choice. The
        // click handler is called by hand after the index is set.
        w->Combo1()->setCurrentIndex(w->Combo1()->findText(series));
        w->Combo1_Click();
    }
};

// The order counts: the tests pick rows by their place in this list, such as 3 for 图号 and 6 for
// 备注, and an added column comes at 7.
const QStringList kDefaults = {"序号", "系列", "名称", "图号", "图片", "图片路径", "备注"};

TEST_F(StructureWindow, OpensOnTheArchivePageWithTheDefaultColumnsOfANewSeries)
{
    Frm_size_name_set* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    const ShellState& shell = main->shell();
    EXPECT_EQ(shell.window_name, QStringLiteral("表结构设置"));
    EXPECT_EQ(shell.sub_page, QStringLiteral("档案表头"));
    EXPECT_EQ(shell.current_series, QStringLiteral("S1"));
    EXPECT_EQ(shell.entry_cell_count, 6);
    EXPECT_EQ(column(w, 2), kDefaults);
    // The default structure lives in two places that must agree: seven rows in Tablewidth and
    // seven columns in the table named after the series.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tablewidth WHERE 系列 = 'S1'")), 7);
    EXPECT_EQ(columns_of(QStringLiteral("S1")), kDefaults);
    // The next free row number: seven default rows, so 8.
    EXPECT_EQ(cell(0), QStringLiteral("8"));
    EXPECT_EQ(cell(1), QStringLiteral("S1"));
    EXPECT_TRUE(main->Text1(1)->isReadOnly());
    EXPECT_TRUE(shell.command_path.isEmpty());

    // The picture goes under the working directory, and its save result is not checked, so a
    // failed save does not fail the test.
    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_size_name_set.png"));
}

TEST_F(StructureWindow, ThePagesShowTheirFieldsAndNothingIsWrittenForThem)
{
    Frm_size_name_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("S2"));  // S2's archive page gets its defaults as it is shown
    // Mode 3 is set first, so that the 0 read below can only come from the page button.
    w->select_mode(3);
    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(w->selected_mode(), 0) << "a page button returns to 新增";
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("检验表头"));
    EXPECT_EQ(column(w, 2), (QStringList{"炉号", "班组"}));
    EXPECT_EQ(column(w, 4), (QStringList{"", ""})) << "Null shows as empty";
    EXPECT_EQ(main->shell().entry_cell_count, 5);
    EXPECT_EQ(cell(0), QStringLiteral("3"));
    w->Toolbar1_ButtonClick(3);
    EXPECT_EQ(column(w, 2), QStringList{"检验员"});
    // S1 has no tail rows. Unlike the archive page, this one stays empty, offers number 1 and
    // writes no defaults, as the count of 0 shows.
    choose(w, QStringLiteral("S1"));
    EXPECT_TRUE(column(w, 2).isEmpty());
    EXPECT_EQ(cell(0), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 检验表尾 WHERE 系列 = 'S1'")), 0);
    w->Toolbar1_ButtonClick(1);
    EXPECT_EQ(column(w, 2), kDefaults);
}

TEST_F(StructureWindow, PickKeepsTheStoredStructureOfTheRow)
{
    Frm_size_name_set* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("S2"));
    w->Toolbar1_ButtonClick(2);
    w->select_mode(2);
    select(w, 0);
    w->ListView1_Click();
    EXPECT_EQ(cell(2), QStringLiteral("炉号"));
    EXPECT_EQ(main->shell().picked_key, QStringLiteral("炉号"));
    // The stored row is kept as series, name and length joined by single backslashes. Going back
    // to mode 0 has to drop it, or a pick would outlive the mode it was made in.
    EXPECT_EQ(main->shell().picked_structure_row, QStringLiteral("S2\\炉号\\50"));
    w->select_mode(0);
    EXPECT_TRUE(main->shell().picked_structure_row.isEmpty());
}

// The length cell and its choice over it show the same value after a save,
// whether the save empties the cells or keeps them.
TEST_F(StructureWindow, TheLengthChoiceShowsTheCellsValueAfterASave)
{
    Frm_size_name_set* w = open();
    ASSERT_NE(w, nullptr);
    // isVisible is true only when the parent windows are shown too, so the main window has to be
    // up before the choice can be tested.
    main->show();
    QApplication::processEvents();
    w->Toolbar1_ButtonClick(2);
    QComboBox* choice = main->Combo1();
    // Picks a length as a user would: the focus handler puts the choice over cell 3, then the
    // entry is chosen. The ASSERT inside leaves only this lambda, not the test.
    const auto length = [&](int entry) {
        main->Text1(3)->setFocus();
        events->text1_got_focus(3);
        ASSERT_TRUE(choice->isVisible());
        choice->setCurrentIndex(entry);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        Q_EMIT choice->activated(entry);
    };
    type(2, QStringLiteral("新列"));
    length(1);
    save();
    const int row = w->ListView1()->topLevelItemCount() - 1;
    ASSERT_EQ(w->ListView1()->topLevelItem(row)->text(2), QStringLiteral("新列"));

    // The first flag decides what a save does with the cells: 0 empties them, 1 keeps them. The
    // first pass stores 2000 through entry 2 and the second 50 through entry 0, so each pass
    // really changes the stored length.
    for (const char* flags : {"00000000", "10000000"}) {
        SCOPED_TRACE(flags);
        main->shell().option_flags = QString::fromLatin1(flags);
        w->select_mode(2);
        select(w, row);
        w->ListView1_Click();
        length(flags[0] == '0' ? 2 : 0);
        save();
        const QString stored = flags[0] == '0' ? QStringLiteral("2000") : QStringLiteral("50");
        EXPECT_EQ(w->ListView1()->topLevelItem(row)->text(3), stored);
        EXPECT_EQ(cell(3), flags[0] == '0' ? QString() : stored);
        // A hidden choice has nothing to disagree with. A visible one is compared through
        // overlay_choice, which turns its text into the value meant for the cell.
        if (choice->isVisible()) {
            EXPECT_EQ(entry::overlay_choice(main->shell(), choice->currentText()), cell(3))
                << choice->currentText().toStdString();
        }
        w->select_mode(0);
    }
}

// A read of the archive page that fails writes no default columns.
class FailingRead : public Frm_size_name_set {
public:
    using Frm_size_name_set::Frm_size_name_set;
    // Takes effect only after construction: while the base constructor runs, a virtual call still
    // reaches the base version. The first load therefore reads the real table, and later loads
    // fail.
    db::RowSet page_rows(int, const QString&) const override { return db::RowSet::failure(QStringLiteral("x")); }
};

TEST_F(StructureWindow, AFailedReadWritesNoDefaultColumns)
{
    int resets = 0;
    // The callback counts the requests for default columns and reports success without writing
    // any.
    FailingRead w(*main, &events->panel(), nullptr, [&](const QString&) { return ++resets, true; });
    EXPECT_EQ(resets, 1) << "the window's own read found nothing for S1";
    // This load goes through the failing override. The count staying at 1 shows that a failed read
    // is not taken for an empty series.
    w.load_structure_list(0);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(w.ListView1()->topLevelItemCount(), 0);
}

TEST_F(StructureWindow, NoSeriesListsEveryArchiveRowAndEveryButtonSaysSo)
{
    // S9 has an archive row but is not in the series list, so the row can only show up when the
    // list is not narrowed to a series.
    exec_sql(home.system_db(), QStringLiteral("DELETE FROM 基础资料 WHERE 系列 = '系列';"
                                              "INSERT INTO Tablewidth (序号, 系列, 名称, 数据长, 显示, 备注) "
                                              "VALUES (1, 'S9', '名称', 50, '显示', '')"));
    Frm_size_name_set* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(column(w, 2), QStringList{"名称"});
    rec.clear();
    w->Toolbar1_ButtonClick(2);
    EXPECT_EQ(rec.texts(), QStringList{"系列无数据：在【系统设置→系统基础数据→系列】中添加"});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tablewidth")), 1);
}

TEST_F(StructureWindow, AMoveReordersTheArchiveTableColumns)
{
    Frm_size_name_set* w = open();
    ASSERT_NE(w, nullptr);
    select(w, 3);  // 图号
    w->Cmd_down_Click();
    EXPECT_EQ(column(w, 2), (QStringList{"序号", "系列", "名称", "图片", "图号", "图片路径", "备注"}))
        << rec.texts().join('|').toStdString();
    EXPECT_EQ(columns_of(QStringLiteral("S1")), column(w, 2));

    // 序号 and 系列 keep their places.
    select(w, 2);
    // 名称 stands right below 系列, so moving it up would push a fixed column down. The move must be
    // refused with a message and leave the first three as they are.
    rec.clear();
    w->Cmd_up_Click();
    EXPECT_FALSE(rec.calls.empty());
    EXPECT_EQ(column(w, 2).mid(0, 3), (QStringList{"序号", "系列", "名称"}));
}

TEST_F(StructureWindow, AnArchiveColumnAddedOrDeletedThroughTheWindowRebuildsTheTable)
{
    Frm_size_name_set* w = open();
    ASSERT_NE(w, nullptr);
    main->Text1(2)->setText(QStringLiteral("材质"));
    main->Text1(3)->setText(QStringLiteral("50"));
    QTest::mouseClick(main->Cmd_input(), Qt::LeftButton);
    // value(7) gives an empty string when the row is missing, so a failed save shows up as a
    // mismatch and not as a crash.
    EXPECT_EQ(column(w, 2).value(7), QStringLiteral("材质")) << rec.texts().join('|').toStdString();
    EXPECT_EQ(columns_of(QStringLiteral("S1")).value(7), QStringLiteral("材质"));
    EXPECT_EQ(cell(0), QStringLiteral("9"));

    w->select_mode(3);
    tick(w->ListView1(), 7);
    rec.clear();
    // The yes is queued before the click because the delete asks for confirmation.
    rec.yes_no = {true};
    w->Commdel_Click();
    EXPECT_EQ(column(w, 2), kDefaults) << rec.texts().join('|').toStdString();
    EXPECT_EQ(columns_of(QStringLiteral("S1")), kDefaults);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 使用日志 WHERE 窗口 = '表结构设置' AND 操作 = '删除'")), 1);

    // Once the series has products, its archive columns stay.
    exec_sql(home.system_db(), QStringLiteral("INSERT INTO \"S1\" (序号, 系列, 名称) VALUES (1, 'S1', '轴')"));
    // Row 6 is 备注. A yes is ready here as well, so the columns do not stay merely because the
    // question was declined.
    tick(w->ListView1(), 6);
    rec.clear();
    rec.yes_no = {true};
    w->Commdel_Click();
    EXPECT_EQ(column(w, 2), kDefaults);
    EXPECT_EQ(columns_of(QStringLiteral("S1")), kDefaults);
    ASSERT_FALSE(rec.calls.empty());
}

// Each page files the next row under the series after a save, so that rows
// can be saved one after another without choosing 新增 again.
TEST_F(StructureWindow, EveryPageKeepsTheSeriesForTheNextRowAfterASave)
{
    struct Case {
        int button;
        const char* table;
        int rows_before;  // S1's rows on the page when it is shown
    };
    Frm_size_name_set* w = open();
    ASSERT_NE(w, nullptr);
    for (const Case& c : {Case{1, "Tablewidth", 7}, Case{2, "检验表头", 0}, Case{3, "检验表尾", 0}}) {
        SCOPED_TRACE(c.table);
        // Moves the focus off the name cell, where the previous page's last save left it, so that
        // the focus check below proves something on each page.
        w->ListView1()->setFocus();
        w->Toolbar1_ButtonClick(c.button);
        for (int n = 1; n <= 2; ++n) {
            const QString name = QStringLiteral("%1字段%2").arg(c.button).arg(n);
            main->Text1(2)->setText(name);
            main->Text1(3)->setText(QStringLiteral("50"));
            rec.clear();
            QTest::mouseClick(main->Cmd_input(), Qt::LeftButton);
            EXPECT_EQ(column(w, 2).value(c.rows_before + n - 1), name) << rec.texts().join('|').toStdString();
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE 系列 = 'S1' AND 名称 = '%2'")
                                .arg(QString::fromUtf8(c.table), name)),
                      1)
                << rec.texts().join('|').toStdString();
            // On the archive page the two saves give 7 + 1 + 1 = 9 and then 10; on the other two
            // pages they give 2 and 3.
            EXPECT_EQ(cell(0), QString::number(c.rows_before + n + 1));
            EXPECT_EQ(cell(1), QStringLiteral("S1"));
            EXPECT_TRUE(main->Text1(1)->isReadOnly());
            EXPECT_TRUE(focus::on(main->Text1(2))) << "the name cell takes the next row";
        }
    }
    // Only the archive page's rows become columns of the series table. The fields saved on pages 2
    // and 3 must not appear after the seven defaults.
    EXPECT_EQ(columns_of(QStringLiteral("S1")).mid(7), (QStringList{"1字段1", "1字段2"}));
}

}  // namespace
