// 项目设置 in the real main window: opened from its menu, the archive page of
// a series, the pick for 修改 and 审核, and the double-click into the items.
#include "archive/forms/frm_size_check_set.h"
#include "support/drawing_fixture.h"
#include "support/list_window_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Drives the 项目设置 window inside a real main window, over a seeded archive with one filled series
// and one bare one. The tests act through the window's own handlers and then compare three places:
// the columns of its list, the shell state of the main window and the rows in the database. The
// helpers set a selection first and call the click handler after it, because the handler works on
// whatever is selected at that moment. Notices and yes/no answers go through the recorder rec,
// which is cleared before a checked step so that earlier notices do not count.
class CheckSetWindow : public ListWindowTest {
protected:
    // The rows carry the cases the tests rely on. The numbers of S1 run 1, 2, 2, 3, so A2 and A3
    // collide; 审核 is NULL for A2 and an empty text for A3, the two forms of "not audited"; A1 and
    // A4 are audited. S2 has neither column rows nor a table of its own. The Tablewidth order also
    // fixes the column indexes used below: 0 is 序号, 3 is 图号, 4 is 审核.
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', '');
            INSERT INTO Tablewidth VALUES (1, 'S1', '序号', 50, '隐藏', '');
            INSERT INTO Tablewidth VALUES (2, 'S1', '系列', 50, '隐藏', '');
            INSERT INTO Tablewidth VALUES (3, 'S1', '名称', 50, '显示', '');
            INSERT INTO Tablewidth VALUES (4, 'S1', '图号', 50, '显示', '');
            INSERT INTO Tablewidth VALUES (5, 'S1', '审核', 50, '显示', '');
            CREATE TABLE "S1" (序号 INTEGER, 系列 TEXT(50) COLLATE JET, 名称 TEXT(50) COLLATE JET,
                               图号 TEXT(50) COLLATE JET, 审核 TEXT(50) COLLATE JET);
            INSERT INTO "S1" VALUES (1, 'S1', '轴', 'A1', 'Admin');
            INSERT INTO "S1" VALUES (2, 'S1', '套', 'A2', NULL);
            INSERT INTO "S1" VALUES (2, 'S1', '盘', 'A3', '');
            INSERT INTO "S1" VALUES (3, 'S1', '盖', 'A4', 'Admin');
            INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '轴', 'A1');
        )");
    }
    // Hides the base class's template of the same name, hence the qualified call. The result can
    // be null when the window does not open, so tests assert on it before use.
    Frm_size_check_set* open() { return ListWindowTest::open<Frm_size_check_set>("product_report_2"); }
    QStringList column(Frm_size_check_set* w, int c) { return ListWindowTest::column(w->ListView1(), c); }
    void pick(Frm_size_check_set* w, int row)
    {
        ListWindowTest::select(w->ListView1(), row);
        w->ListView1_Click();
    }
    // findText gives -1 for a series that is not in the box, which would leave the box without a
    // selection; pass a seeded one.
    void choose(Frm_size_check_set* w, const QString& series)
    {
        w->Combo1()->setCurrentIndex(w->Combo1()->findText(series));
        w->Combo1_Click();
    }
    QStringList notices() const
    {
        QStringList out;
        for (const auto& c : rec.calls) out << c.text;
        return out;
    }
};

TEST_F(CheckSetWindow, OpensOnTheArchivePageOfTheFirstSeriesInModeAdd)
{
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr) << notices().join('|').toStdString();
    const ShellState& shell = main->shell();
    EXPECT_EQ(shell.window_name, QStringLiteral("项目设置"));
    EXPECT_EQ(shell.sub_page, QStringLiteral("档案目录"));
    EXPECT_EQ(shell.current_operation, QStringLiteral("新增"));
    EXPECT_EQ(shell.current_series, QStringLiteral("S1"));
    EXPECT_EQ(column(w, 3), (QStringList{"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(column(w, 4), (QStringList{"Admin", "", "", "Admin"})) << "Null shows as empty";
    EXPECT_EQ(shell.entry_cell_count, 5);
    // Four rows are listed, so the next number is 5. The largest stored number plus one would give
    // 4, because 2 is stored twice.
    EXPECT_EQ(cell(0), QStringLiteral("5"));
    EXPECT_EQ(cell(1), QStringLiteral("S1"));
    EXPECT_TRUE(main->Text1(1)->isReadOnly());
    EXPECT_TRUE(w->Option1(4)->isEnabled()) << "the series table has a column 审核";
    EXPECT_TRUE(w->Combo1()->isVisible());
    // The folder is relative to the working directory, and the result of save() is not checked, so
    // a picture that cannot be written does not fail the test.
    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_size_check_set_archive.png"));
}

TEST_F(CheckSetWindow, ANewSeriesGetsItsDefaultArchiveColumnsAndNoAuditMode)
{
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr);
    // The seed has no table for S2, so the columns read back below exist because choosing the
    // series created them. 审核 is not among these defaults, which is why the audit mode ends up
    // disabled.
    choose(w, QStringLiteral("S2"));
    EXPECT_EQ(columns_of(QStringLiteral("S2")),
              (QStringList{"序号", "系列", "名称", "图号", "图片", "图片路径", "备注"}));
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 0);
    EXPECT_EQ(cell(0), QStringLiteral("1"));
    EXPECT_EQ(cell(1), QStringLiteral("S2"));
    EXPECT_FALSE(w->Option1(4)->isEnabled());
}

TEST_F(CheckSetWindow, APickLoadsTheStoredRowUnlessItsNumberRepeats)
{
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr);
    // Mode numbers as used in these tests: 0 is 新增, 2 is 修改, 3 is 删除, 4 is 审核.
    w->select_mode(2);
    EXPECT_EQ(cell(0), QString()) << "the mode empties the cells";

    const struct {
        int row;
        QString notice;  // empty: the row loads
    } cases[] = {
        {1, QStringLiteral("第2行和第3行序号相同\r\r请将数据先上移一行或下移一行再修改")},
        {2, QStringLiteral("第3行和第2行序号相同\r\r请将数据先上移一行或下移一行再修改")},
        {3, QString()},
        {0, QString()},
    };
    for (const auto& c : cases) {
        rec.calls.clear();
        // Emptied in each round, so a key left by an earlier pick can neither satisfy a loading
        // case nor spoil a refused one.
        main->shell().picked_key.clear();
        pick(w, c.row);
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(rec.calls.empty()) << c.row;
            EXPECT_EQ(cell(3), column(w, 3).at(c.row)) << c.row;
            EXPECT_EQ(main->shell().picked_key, column(w, 3).at(c.row));
        } else {
            ASSERT_EQ(rec.calls.size(), 1u) << c.row;
            EXPECT_EQ(rec.calls[0].text, c.notice);
            EXPECT_EQ(rec.calls[0].timeout_ms, 2000);
            EXPECT_TRUE(main->shell().picked_key.isEmpty());
        }
    }
}

TEST_F(CheckSetWindow, AuditLeavesOnlyTheAuditCellOpenAndAnEmptyListRefusesThePick)
{
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(4);
    EXPECT_EQ(w->selected_mode(), 4);
    EXPECT_EQ(main->shell().current_operation, QStringLiteral("审核"));
    pick(w, 0);
    EXPECT_EQ(cell(4), QStringLiteral("Admin"));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(main->Text1(i)->isEnabled()) << i;
    EXPECT_TRUE(main->Text1(4)->isEnabled());

    // Going back to 新增 must reopen the four cells that the audit pick locked.
    w->select_mode(0);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(main->Text1(i)->isEnabled()) << i;

    choose(w, QStringLiteral("S2"));
    w->select_mode(2);
    // Cleared after the series and mode changes, so the single call counted below comes from the
    // click. The handler is called directly because the empty list has no row to select.
    rec.calls.clear();
    w->ListView1_Click();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("没有记录可修改"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 800);
}

TEST_F(CheckSetWindow, AnOperatorWithoutTheRightFallsBackToAdd)
{
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr);
    // The rights are taken away after the window has opened, so the refusal comes from the mode
    // change and not from the menu.
    main->shell().authority = QString(125, QLatin1Char('0'));
    w->select_mode(4);
    EXPECT_EQ(w->selected_mode(), 0);
    EXPECT_EQ(main->shell().current_operation, QStringLiteral("新增"));
    EXPECT_TRUE(notices().contains(QStringLiteral("你没有操作权限")));
}

TEST_F(CheckSetWindow, ADoubleClickOnADrawingNotAuditedStaysOnTheArchivePage)
{
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr);
    // Row 1 is A2, whose 审核 is NULL.
    ListWindowTest::select(w->ListView1(), 1);
    rec.calls.clear();
    w->ListView1_DblClick();
    EXPECT_TRUE(notices().contains(QStringLiteral("需在【项目设置→档案目录】对A2审核确认后才能录入数据")));
    EXPECT_EQ(main->shell().sub_page, QStringLiteral("档案目录"));
    EXPECT_TRUE(main->shell().drawing_number.isEmpty());
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 4);
}

TEST_F(CheckSetWindow, TheMainWindowsMovesReorderTheArchiveAndStoreIt)
{
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr);
    ListWindowTest::select(w->ListView1(), 1);
    main->Cmd_up_Click();
    EXPECT_EQ(column(w, 3), (QStringList{"A2", "A1", "A3", "A4"})) << notices().join('|').toStdString();
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(count(QStringLiteral("SELECT 序号 FROM S1 WHERE 图号 = 'A3'")), 3) << "1, 2, 2, 3 stored as 1…4";
    EXPECT_EQ(w->selected_line(), 0);

    // A line whose row is gone stores nothing and the list keeps its order.
    w->ListView1()->topLevelItem(3)->setText(3, QStringLiteral("ZZ"));
    // Moving A3 down would swap it with the line now called ZZ, for which S1 has no row. A3 must
    // keep its stored 3, so a half-done swap would show here.
    ListWindowTest::select(w->ListView1(), 2);
    rec.calls.clear();
    main->Cmd_down_Click();
    EXPECT_TRUE(notices().contains(QStringLiteral("找不到该记录")));
    EXPECT_EQ(column(w, 3), (QStringList{"A2", "A1", "A3", "ZZ"}));
    EXPECT_EQ(count(QStringLiteral("SELECT 序号 FROM S1 WHERE 图号 = 'A3'")), 3);

    w->select_mode(2);
    rec.calls.clear();
    main->Cmd_up_Click();
    EXPECT_EQ(notices(), QStringList{QStringLiteral("仅在选中新增后才执行命令")});
}

TEST_F(CheckSetWindow, ADeletedDrawingLeavesTheListRenumberedWithOneLogRow)
{
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr);
    w->select_mode(3);
    EXPECT_TRUE(w->Commdel()->isVisible());
    ListWindowTest::tick(w->ListView1(), 2);
    // Taken before the deletion and compared as a difference, since the log may already hold rows
    // from opening the window.
    const int logged = count(QStringLiteral("SELECT count(*) FROM 使用日志"));
    rec.yes_no = {true, true};
    w->Commdel_Click();
    EXPECT_EQ(column(w, 3), (QStringList{"A1", "A2", "A4"})) << notices().join('|').toStdString();
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM S1 WHERE 图号 = 'A3'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM 使用日志")), logged + 1);
    EXPECT_EQ(w->selected_line(), 0);

    // An audited drawing stays, with its notice.
    ListWindowTest::tick(w->ListView1(), 2);
    rec.calls.clear();
    rec.yes_no = {true, true};
    w->Commdel_Click();
    EXPECT_TRUE(notices().contains(QStringLiteral("A4数据已审核，需反审后才能删除")));
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 3);
}

// A nominal value typed with the blank a Chinese input method types (U+3000)
// or with a no-break space passes the number test and is stored as that
// number, on the item page of an audited drawing whose record table exists.
TEST_F(CheckSetWindow, ItemValuesTypedWithUnicodeBlanksAreStoredAsTheirNumbers)
{
    using db::JetType;
    fixture::create_table(home.size_db(), QStringLiteral("A1"),
                          {{QStringLiteral("序号"), JetType::Integer, 0},
                           {QStringLiteral("日期"), JetType::DateTime, 0},
                           {QStringLiteral("tab1"), JetType::Text, 50},
                           {QStringLiteral("tab2"), JetType::Text, 50}});
    Frm_size_check_set* w = open();
    ASSERT_NE(w, nullptr);
    ListWindowTest::select(w->ListView1(), 0);
    w->ListView1_DblClick();
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("检验项目")) << notices().join('|').toStdString();
    ASSERT_EQ(main->shell().drawing_number, QStringLiteral("A1"));

    // The nominal value alone, then every value, with such blanks.
    const QStringList items[] = {{"外径", "", "\u300010.5", "0.1", "0.05", "-0.05", "-0.1"},
                                 {"内径", "", "\u00a010.5\u3000", "\u30000.1", "0.05", "-0.05", "-0.1\u00a0"}};
    for (const QStringList& item : items) {
        // Cell 0 holds the running number, so the values start at cell 1 and the nominal value,
        // item[2], lands in cell 3.
        for (int i = 0; i < item.size(); ++i) type(i + 1, item[i]);
        rec.calls.clear();
        save();
        EXPECT_FALSE(notices().join('|').contains(QStringLiteral("偏差"))) << notices().join('|').toStdString();
    }
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 2) << notices().join('|').toStdString();
    EXPECT_EQ(column(w, 3), (QStringList{"10.5", "10.5"}));
    // The values are compared as text, so one stored with its blank would not match and the count
    // would fall below 2.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sizebase_data WHERE 图号 = 'A1' AND 基准值 = '10.5' AND "
                                   "上偏差 = '0.1' AND 下偏差 = '-0.1'")),
              2);
}

}  // namespace
