// 产品要求 driven through the real main window: opened from the menu, the
// series labels, the keep-values option, the saves with their 自动编号, the
// pick, the delete and the folder a row's double-click opens.
#include "lists/forms/frm_system_product_require.h"
#include "support/list_window_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The tests follow one path: seed() supplies the rows, open() brings up the window, choose(),
// type() and press() act on it, and the outcome is compared in up to three places. These are the
// list through column(), the entry cells through cell() and the database through stored(). A sort,
// for instance, changes the list but must leave stored() as it was, so a check of one does not
// stand in for the other.
class ProductRequireWindow : public ListWindowTest {
protected:
    // The 自动编号 values 7, 9 and 30 differ from every 序号, so a mix-up of the two shows in the
    // assertions. 30, the highest, belongs to S2, which is why the next rows added under S1 get 31
    // and 32. Only S1 has a Tablewidth row for 图号, so S2 covers the default caption, and row 9 has
    // a NULL 文件夹路径.
    QString seed() const override
    {
        return QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 基础资料 VALUES (2, '系列', 'S2', '');
            INSERT INTO Tablewidth (序号, 系列, 名称, 数据长, 显示, 备注) VALUES (1, 'S1', '图号', 50, '显示', '件号');
            INSERT INTO 产品要求 VALUES (1, 'S1', '甲', '轴', 'A1', '镀锌', '', '', 7);
            INSERT INTO 产品要求 VALUES (2, 'S1', '乙', '套', 'B1', '发黑', NULL, '', 9);
            INSERT INTO 产品要求 VALUES (1, 'S2', '甲', '轴', 'A1', '镀锌', '', '', 30);
        )");
    }
    // 系统设置 → 产品要求.
    Frm_system_product_require* open() { return ListWindowTest::open<Frm_system_product_require>("system_set_2"); }
    // This overload hides the base's column(), hence the qualified call. c counts from 0: 2 is
    // 顾客名称, 5 is 要求, 8 is 自动编号.
    QStringList column(Frm_system_product_require* w, int c) { return ListWindowTest::column(w->ListView1(), c); }
    static std::string headers(Frm_system_product_require* w)
    {
        QStringList out;
        for (int c = 0; c < w->ListView1()->columnCount(); ++c) out << w->ListView1()->headerItem()->text(c);
        return out.join('|').toStdString();
    }
    // Combo1_Click() is called explicitly so that the handler also runs when the series is already
    // the current one, as with S1 right after opening.
    void choose(Frm_system_product_require* w, const QString& series)
    {
        w->Combo1()->setCurrentIndex(w->Combo1()->findText(series));
        w->Combo1_Click();
    }
    // setText() also writes into read-only cells, so the tests can fill cells 2 to 4, which a user
    // cannot type into.
    void type(int i, const QString& text) { main->Text1(i)->setText(text); }
    void press() { QTest::mouseClick(main->Cmd_input(), Qt::LeftButton); }
    // Reads the table over its own connection, so it shows what was really stored and not what the
    // list displays. Each row becomes 序号, 顾客名称 and 要求 run together, then # and 自动编号: the first
    // seeded row reads "1甲镀锌#7".
    QStringList stored(const QString& series)
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs =
            c.query(QStringLiteral("SELECT 序号, 顾客名称, 要求, 自动编号 FROM 产品要求 WHERE 系列 = ? ORDER BY 序号"),
                    {series});
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(0, r) + rs.text(1, r) + rs.text(2, r) + "#" + rs.text(3, r);
        return out;
    }
};

TEST_F(ProductRequireWindow, OpensWithTheSeriesLabelsAndLockedCells)
{
    Frm_system_product_require* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    QStringList entries;
    for (int i = 0; i < w->Combo1()->count(); ++i) entries << w->Combo1()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"S1", "S2"}));
    EXPECT_EQ(column(w, 2), (QStringList{"甲", "乙"}));
    EXPECT_EQ(column(w, 8), (QStringList{"7", "9"}));
    EXPECT_EQ(main->shell().current_series, QStringLiteral("S1"));
    // The caption comes from the 备注 of S1's Tablewidth row, and the label and the list header must
    // both follow it.
    EXPECT_EQ(main->shell().drawing_number_caption, QStringLiteral("件号"));
    // Labels are numbered from 1 and the controls from 0, so Text1(4) belongs to label (5).
    EXPECT_EQ(main->Label1(4)->text(), QStringLiteral("(5)件号"));
    EXPECT_EQ(headers(w), "序号|系列|顾客名称|名称|件号|要求|文件夹路径|备注|自动编号");
    for (int i = 0; i <= 4; ++i) EXPECT_TRUE(main->Text1(i)->isReadOnly()) << i;
    EXPECT_FALSE(main->Text1(5)->isReadOnly());
    // The next free 序号: S1 holds two rows, so a new one would be the third.
    EXPECT_EQ(cell(0), QStringLiteral("3"));
    EXPECT_EQ(cell(1), QStringLiteral("S1"));

    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_system_product_require.png"));

    // Another series: its own labels, its caption "图号" without a Tablewidth row.
    choose(w, QStringLiteral("S2"));
    EXPECT_EQ(main->shell().current_series, QStringLiteral("S2"));
    EXPECT_EQ(main->shell().drawing_number_caption, QStringLiteral("图号"));
    EXPECT_EQ(main->Label1(4)->text(), QStringLiteral("(5)图号"));
    EXPECT_EQ(headers(w), "序号|系列|顾客名称|名称|图号|要求|文件夹路径|备注|自动编号");
    // Back to the series with its own caption: only the drawing column changes.
    choose(w, QStringLiteral("S1"));
    EXPECT_EQ(headers(w), "序号|系列|顾客名称|名称|件号|要求|文件夹路径|备注|自动编号");
    EXPECT_EQ(main->shell().record_layout, fun_ml::inspection_series_lookup(QStringLiteral("S2")));
}

// The first character of option_flags decides: "1000" keeps the typed cells across a change of
// series, "0000" empties them. 序号 and 系列 follow the new series either way, so cell 0 becomes 2, as
// S2 holds one row.
TEST_F(ProductRequireWindow, KeepValuesOptionKeepsTheCellsOnlyInNew)
{
    Frm_system_product_require* w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* flags;
        bool kept;
    } cases[] = {{"1", true}, {"0", false}};
    for (const Case& c : cases) {
        main->shell().option_flags = QString::fromLatin1(c.flags) + QStringLiteral("000");
        choose(w, QStringLiteral("S1"));
        type(2, QStringLiteral("丙"));
        type(5, QStringLiteral("喷漆"));
        choose(w, QStringLiteral("S2"));
        EXPECT_EQ(cell(2), c.kept ? QStringLiteral("丙") : QString()) << c.flags;
        EXPECT_EQ(cell(5), c.kept ? QStringLiteral("喷漆") : QString()) << c.flags;
        EXPECT_EQ(cell(0), QStringLiteral("2")) << c.flags;
        EXPECT_EQ(cell(1), QStringLiteral("S2")) << c.flags;

        // Choosing 新增 again keeps them too; any other mode empties every cell.
        w->select_mode(0);
        EXPECT_EQ(cell(5), c.kept ? QStringLiteral("喷漆") : QString()) << c.flags;
        EXPECT_EQ(cell(0), QStringLiteral("2")) << c.flags;
        w->select_mode(2);
        EXPECT_EQ(cell(5), QString()) << c.flags;
        EXPECT_EQ(cell(1), QString()) << c.flags;
        // Back to 新增, so that the next flag value starts from the mode in which keeping applies.
        w->select_mode(0);
    }
}

TEST_F(ProductRequireWindow, AddedRowsCarryTheirAutonumberForModifyAndDelete)
{
    Frm_system_product_require* w = open();
    ASSERT_NE(w, nullptr);
    // The two rows agree in customer, name and drawing number and differ only in 要求, so the later
    // steps must tell them apart by 自动编号. All cells are typed anew on each pass, which makes the
    // test independent of what a save leaves in them.
    for (const char* requirement : {"喷漆", "包装"}) {
        type(2, QStringLiteral("丙"));
        type(3, QStringLiteral("盘"));
        type(4, QStringLiteral("C1"));
        type(5, QString::fromUtf8(requirement));
        press();
    }
    ASSERT_EQ(column(w, 2), (QStringList{"甲", "乙", "丙", "丙"})) << rec.texts().join('|').toStdString();
    const QStringList numbers = column(w, 8);
    EXPECT_EQ(numbers.mid(2), (QStringList{"31", "32"})) << "the ids of the inserted rows";
    EXPECT_EQ(stored(QStringLiteral("S1")), (QStringList{"1甲镀锌#7", "2乙发黑#9", "3丙喷漆#31", "4丙包装#32"}));

    // The pick and the modify find the second of the two by its 自动编号.
    w->select_mode(2);
    select(w->ListView1(), 3);
    w->ListView1_Click();
    EXPECT_EQ(cell(5), QStringLiteral("包装"));
    EXPECT_EQ(cell(8), QStringLiteral("32"));
    type(5, QStringLiteral("木箱"));
    press();
    EXPECT_EQ(stored(QStringLiteral("S1")).mid(2), (QStringList{"3丙喷漆#31", "4丙木箱#32"}))
        << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 5).last(), QStringLiteral("木箱"));

    // The delete removes the first of the two by its 自动编号 and renumbers the rest.
    w->select_mode(3);
    // Line index 2 is the row with 自动编号 31. Once it is gone, row 32 moves from 序号 4 to 3 and keeps
    // its 自动编号.
    tick(w->ListView1(), 2);
    rec.clear();
    rec.yes_no = {true};
    w->Commdel_Click();
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("将删除数据，确定删除吗？（将删除1条记录）"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Exclamation);
    EXPECT_EQ(stored(QStringLiteral("S1")), (QStringList{"1甲镀锌#7", "2乙发黑#9", "3丙木箱#32"}));
    // S2 also has a row with 序号 1 and customer 甲, which a delete under S1 must not touch.
    EXPECT_EQ(stored(QStringLiteral("S2")), QStringList{"1甲镀锌#30"});
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3"}));
}

TEST_F(ProductRequireWindow, LinesWithoutAutonumberRefusePickAndDeleteBeforeAnythingChanges)
{
    Frm_system_product_require* w = open();
    ASSERT_NE(w, nullptr);
    // The line without its number stands first: the run, from the last line up, would reach 7 before it.
    w->replace_rows(
        {{"1", "S1", "乙", "套", "B1", "发黑", "", "", ""}, {"2", "S1", "甲", "轴", "A1", "镀锌", "", "", "7"}});
    w->select_mode(2);
    select(w->ListView1(), 0);
    rec.clear();
    w->ListView1_Click();
    EXPECT_EQ(rec.texts(), QStringList{"请选择一次新增更新数据后，再修改数据"});
    // The refused pick must leave the entry cells empty.
    EXPECT_EQ(cell(2), QString());

    w->select_mode(3);
    // Both lines are ticked, so the run includes one that could be deleted. The refusal has to
    // come before any delete, or row 7 would be lost.
    tick(w->ListView1(), 0);
    tick(w->ListView1(), 1);
    rec.clear();
    rec.yes_no = {true};
    w->Commdel_Click();
    EXPECT_EQ(rec.texts().last(), QStringLiteral("请选择一次新增更新数据后，再删除数据"));
    EXPECT_EQ(stored(QStringLiteral("S1")), (QStringList{"1甲镀锌#7", "2乙发黑#9"})) << "row 7 is not deleted";
}

TEST_F(ProductRequireWindow, DoubleClickOpensOnlyAnExistingFolder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("说明.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString missing = dir.filePath(QStringLiteral("无"));
    Frm_system_product_require* w = open();
    ASSERT_NE(w, nullptr);
    QList<QUrl> opened;
    // The replacement opener records the URL instead of launching a file manager, and returns true
    // to report success.
    w->set_folder_opener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    // Modes 0 and 1 open the folder, mode 2 does nothing and stays silent. A path that is a file
    // counts as a missing folder, and an empty path gives no notice. An empty notice here means
    // that no message at all may appear.
    struct Case {
        QString path;
        int mode;
        bool opens;
        QString notice;
    } cases[] = {
        {dir.path(), 0, true, {}},
        {dir.path(), 1, true, {}},
        {dir.path(), 2, false, {}},
        {file, 0, false, file + QStringLiteral("文件夹不存在")},
        {missing, 0, false, missing + QStringLiteral("文件夹不存在")},
        {QString(), 0, false, {}},
    };
    for (const Case& c : cases) {
        const std::string what = (c.path + QString::number(c.mode)).toStdString();
        if (c.mode != w->selected_mode()) {
            QRadioButton* o = w->Option1(c.mode);
            o->setChecked(true);  // without running the search dialog of 查询
        }
        w->replace_rows({{"1", "S1", "甲", "轴", "A1", "镀锌", c.path, "", "7"}});
        select(w->ListView1(), 0);
        // A real double click on the row, and Enter on it, each once.
        QTreeWidget* list = w->ListView1();
        // The point is in viewport coordinates, five pixels into column 1 and halfway down the
        // row, so the clicks below must go to viewport() and not to the list itself.
        const QPoint at(list->columnViewportPosition(1) + 5, list->visualItemRect(list->topLevelItem(0)).center().y());
        const std::function<void()> gestures[] = {
            [&] {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            },
            [&] {
                // Enter acts on the current item, so the row is made current first.
                list->setCurrentItem(list->topLevelItem(0));
                QTest::keyClick(list, Qt::Key_Return);
            },
        };
        for (const auto& gesture : gestures) {
            // The loop variable is a reference, so comparing its address with the first element
            // tells which gesture is running.
            SCOPED_TRACE(&gesture == &gestures[0] ? "double click" : "Enter");
            opened.clear();
            rec.clear();
            gesture();
            // Exactly one opening is expected, which also catches a gesture that triggers the
            // handler twice.
            EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << what;
            if (c.opens) {
                // value(0) gives an empty URL when nothing was opened, so the check fails with a
                // message instead of aborting on an index.
                EXPECT_EQ(opened.value(0).toLocalFile(), QFileInfo(dir.path()).absoluteFilePath()) << what;
            }
            EXPECT_EQ(rec.texts(), c.notice.isEmpty() ? QStringList{} : QStringList{c.notice}) << what;
        }
    }
    w->replace_rows({});
    rec.clear();
    w->Option1(0)->setChecked(true);
    // With no rows there is nothing to click, so the handler is called directly.
    w->ListView1_DblClick();
    EXPECT_EQ(rec.texts(), QStringList{"没有记录"});
}

}  // namespace

namespace {

TEST_F(ProductRequireWindow, AfterAHeaderSortAMoveStoresTheOrderShown)
{
    Frm_system_product_require* w = open();
    ASSERT_NE(w, nullptr);
    // 乙 is U+4E59 and 甲 is U+7532, so ascending order reverses the seeded rows.
    w->ListView1_ColumnClick(2);  // 顾客名称 ascending: 乙 before 甲 in code-unit order
    EXPECT_TRUE(w->ListView1()->headerItem()->text(2).endsWith(QChar(0x25B2)));
    EXPECT_EQ(column(w, 2), (QStringList{"乙", "甲"}));
    EXPECT_EQ(stored(QStringLiteral("S1")), (QStringList{"1甲镀锌#7", "2乙发黑#9"})) << "a sort stores nothing";
    select(w->ListView1(), 1);
    w->Cmd_up_Click();
    EXPECT_EQ(column(w, 2), (QStringList{"甲", "乙"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("S1")), (QStringList{"1甲镀锌#7", "2乙发黑#9"}));
    // No new selection is made: the move down relies on 甲 still being selected after the move up.
    // It ends at 序号 2, and each 自动编号 travels with its row, so #9 now comes first.
    w->Cmd_down_Click();
    EXPECT_EQ(stored(QStringLiteral("S1")), (QStringList{"1乙发黑#9", "2甲镀锌#7"}));
}

}  // namespace
