// 顾客名称 driven through the real main window: opened from the menu, the
// column sort by header clicks, the moves and deletes storing the order shown,
// and the saves of the save button.
#include "lists/forms/frm_system_customer.h"

#include "support/focus.h"
#include "support/list_window_fixture.h"
#include "support/search_dialog.h"
#include "support/table_rows.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window's customers as the file stores them.
class CustomerTest : public ListWindowTest {
protected:
    // A series' 序号 and names in stored 序号 order.
    QStringList stored(const QString& series) { return stored_customers(home.system_db(), series); }
};

// Series 甲 with eleven customers whose names run against their positions
// (序号 1 is k, 序号 11 is a), and series 乙 holding a customer also named a.
class CustomerWindow : public CustomerTest {
protected:
    QString seed() const override
    {
        QString sql;
        for (int i = 1; i <= 11; ++i)
            sql += QStringLiteral("INSERT INTO 顾客名称 VALUES (%1, '甲', '%2', '', '');\n")
                       .arg(i)
                       .arg(QChar('k' - i + 1));
        sql += QStringLiteral(
            "INSERT INTO 顾客名称 VALUES (1, '乙', 'a', '', '');\n"
            "INSERT INTO 顾客名称 VALUES (2, '乙', 'z', '', '');\n");
        return sql;
    }
    // 系统设置 → 顾客名称.
    Frm_system_customer* open() { return ListWindowTest::open<Frm_system_customer>("system_set_1"); }
    QStringList column(Frm_system_customer* w, int c) { return ListWindowTest::column(w->ListView1(), c); }
    QString header(Frm_system_customer* w, int c) { return w->ListView1()->headerItem()->text(c); }
    // A mouse click on the header of column c.
    void click_header(Frm_system_customer* w, int c)
    {
        QHeaderView* h = w->ListView1()->header();
        const QPoint at(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
    void choose(Frm_system_customer* w, const QString& series)
    {
        w->Combo1()->setCurrentIndex(w->Combo1()->findText(series));
        w->Combo1_Click();
    }
    void type(int i, const QString& text) { main->Text1(i)->setText(text); }
    void press() { QTest::mouseClick(main->Cmd_input(), Qt::LeftButton); }
    static QStringList numbered(const QString& names)
    {
        QStringList out;
        for (int i = 0; i < names.size(); ++i) out << QString::number(i + 1) + names.at(i);
        return out;
    }
};

TEST_F(CustomerWindow, OpensFromTheMenuWithTheStoredSeries)
{
    Frm_system_customer* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    EXPECT_EQ(main->shell().window_name, QStringLiteral("顾客名称"));
    QStringList entries;
    for (int i = 0; i < w->Combo1()->count(); ++i) entries << w->Combo1()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"乙", "甲"}));  // ascending, no 新增序列
    EXPECT_EQ(column(w, 2), (QStringList{"a", "z"}));
    EXPECT_EQ(cell(0), QStringLiteral("3"));
    EXPECT_EQ(cell(1), QStringLiteral("乙"));
    EXPECT_FALSE(main->Text1(1)->isReadOnly());  // a new series is typed here

    choose(w, QStringLiteral("甲"));
    EXPECT_EQ(cell(0), QStringLiteral("12"));
    w->select_mode(2);
    EXPECT_TRUE(main->Text1(1)->isReadOnly());
    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_system_customer.png"));
}

TEST_F(CustomerWindow, HeaderClicksSortByStringOrderWithMarks)
{
    Frm_system_customer* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("甲"));

    // 序号 is the sort column from the start: the first click flips to descending.
    click_header(w, 0);
    EXPECT_EQ(header(w, 0), QStringLiteral("序号▼"));
    EXPECT_EQ(column(w, 0), (QStringList{"9", "8", "7", "6", "5", "4", "3", "2", "11", "10", "1"}));
    click_header(w, 0);
    EXPECT_EQ(header(w, 0), QStringLiteral("序号▲"));
    EXPECT_EQ(column(w, 0), (QStringList{"1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9"}));

    click_header(w, 2);
    EXPECT_EQ(header(w, 2), QStringLiteral("名称▲"));
    EXPECT_EQ(header(w, 0), QStringLiteral("序号"));
    EXPECT_EQ(column(w, 2).join(QString()), QStringLiteral("abcdefghijk"));
    click_header(w, 1);
    EXPECT_EQ(header(w, 1), QStringLiteral("系列▲"));
    EXPECT_EQ(header(w, 2), QStringLiteral("名称"));

    // Sorting stores nothing, and a reload keeps the marks.
    EXPECT_EQ(stored(QStringLiteral("甲")), numbered(QStringLiteral("kjihgfedcba")));
    choose(w, QStringLiteral("乙"));
    EXPECT_EQ(header(w, 1), QStringLiteral("系列▲"));
}

TEST_F(CustomerWindow, AMoveAfterASortStoresTheOrderShown)
{
    Frm_system_customer* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("甲"));
    click_header(w, 2);
    select(w->ListView1(), 0);
    w->Cmd_down_Click();
    EXPECT_EQ(column(w, 2).join(QString()), QStringLiteral("bacdefghijk")) << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 0).first(), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("甲")), numbered(QStringLiteral("bacdefghijk")));

    // Outside 新增 a move is refused.
    w->select_mode(2);
    rec.clear();
    w->Cmd_up_Click();
    ASSERT_NE(rec.last(), nullptr);
    EXPECT_EQ(rec.last()->text, QStringLiteral("仅在选中新增后才执行命令"));
    EXPECT_EQ(rec.last()->timeout_ms, 800);
}

TEST_F(CustomerWindow, DeleteChecksTheListThenDeletesBySeriesAndName)
{
    Frm_system_customer* w = open();
    ASSERT_NE(w, nullptr);
    choose(w, QStringLiteral("乙"));
    click_header(w, 1);  // the series check still finds 系列 under its mark
    // What a search found: names of both series, then fewer lines than 乙 has.
    ASSERT_TRUE(search_with(w, {{"名称", "a"}}));
    EXPECT_EQ(column(w, 1), (QStringList{"乙", "甲"}));
    w->select_mode(3);
    rec.clear();
    w->Commdel_Click();
    EXPECT_EQ(rec.texts(), QStringList{"仅对乙系列的数据进行删除"});

    ASSERT_TRUE(search_with(w, {{"名称", "a"}, {"系列", "乙"}}));
    w->select_mode(3);
    rec.clear();
    w->Commdel_Click();
    EXPECT_EQ(rec.texts(), QStringList{"乙系列实有2数据，显示1个，点击新增显示全部数据，再重新删除"});

    choose(w, QStringLiteral("甲"));
    w->select_mode(3);
    click_header(w, 2);  // names ascending: a b c ...
    tick(w->ListView1(), 0);
    tick(w->ListView1(), 2);
    rec.clear();
    rec.yes_no = {true};
    w->Commdel_Click();
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.front().text, QStringLiteral("将删除数据，确定删除吗？（将删除2条记录）"));
    EXPECT_EQ(rec.calls.front().style, int(dialogs::Exclamation));
    // The shown name order becomes the stored order; 乙's a stays.
    EXPECT_EQ(stored(QStringLiteral("甲")), numbered(QStringLiteral("bdefghijk")));
    EXPECT_EQ(stored(QStringLiteral("乙")), (QStringList{"1a", "2z"}));
    EXPECT_EQ(column(w, 0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(cell(0), QStringLiteral("10"));
}

TEST_F(CustomerWindow, TheSaveButtonAddsAndModifiesCustomers)
{
    Frm_system_customer* w = open();
    ASSERT_NE(w, nullptr);
    // A series typed over the chosen one makes a new series, numbered from 1,
    // which the selector then shows with its customers.
    type(1, QStringLiteral("丙"));
    type(2, QStringLiteral("a"));
    type(3, QStringLiteral("要求一"));
    press();
    EXPECT_EQ(stored(QStringLiteral("丙")), QStringList{"1a"}) << rec.texts().join('|').toStdString();
    EXPECT_EQ(w->Combo1()->currentText(), QStringLiteral("丙"));
    EXPECT_EQ(column(w, 2), QStringList{"a"});

    // A name taken in the series is refused.
    choose(w, QStringLiteral("乙"));
    type(2, QStringLiteral("z"));
    rec.clear();
    press();
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("z名称已录入，不能录入数据")))
        << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("乙")), (QStringList{"1a", "2z"}));

    // 修改: the picked row is found by 序号 and series and keeps its 序号.
    w->select_mode(2);
    select(w->ListView1(), 1);
    w->ListView1_Click();
    EXPECT_EQ(cell(2), QStringLiteral("z"));
    type(2, QStringLiteral("a"));
    rec.clear();
    press();
    EXPECT_TRUE(rec.texts().contains(QStringLiteral("a名称已录入，请保证名称是唯一的")))
        << rec.texts().join('|').toStdString();
    type(2, QStringLiteral("y"));
    type(4, QStringLiteral("备注二"));
    press();
    EXPECT_EQ(stored(QStringLiteral("乙")), (QStringList{"1a", "2y"})) << rec.texts().join('|').toStdString();
    EXPECT_EQ(column(w, 2), (QStringList{"a", "y"}));
    EXPECT_EQ(column(w, 4), (QStringList{"", "备注二"}));
}

TEST_F(CustomerWindow, LeavingTheSeriesCellMeetsTheSeriesSelector)
{
    Frm_system_customer* w = open();
    ASSERT_NE(w, nullptr);
    // A stored series: the selector shows it with its customers.
    type(1, QStringLiteral("甲"));
    rec.clear();
    events->text1_lost_focus(1);
    EXPECT_EQ(rec.texts(), QStringList{"系列【甲】已录入"});
    EXPECT_EQ(w->Combo1()->currentText(), QStringLiteral("甲"));
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 11);

    // A new series: the list of the old one is emptied.
    type(1, QStringLiteral("丙"));
    events->text1_lost_focus(1);
    EXPECT_EQ(w->ListView1()->topLevelItemCount(), 0);
    EXPECT_EQ(cell(1), QStringLiteral("丙"));
}

// Customers added one after another under a series that has none yet, as a
// new user does: the series typed into its cell (again whenever the cell does
// not show it), the name, 保存. The series of 系统基础数据 are not the
// window's: its selector offers the series the customers carry.
class NewCustomerSeries : public CustomerTest {
protected:
    QString seed() const override
    {
        return QStringLiteral(
            "INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');\n"
            "INSERT INTO 顾客名称 VALUES (1, '乙', 'a', '', '');\n");
    }
};

TEST_F(NewCustomerSeries, CustomersAddedInARowAreNumberedAndListedUnderTheirSeries)
{
    struct Case {
        const char* series;
        bool empty_table;  // no customer stored yet: the selector starts empty
    };
    for (const Case& k : {Case{"丙", false}, Case{"S1", true}}) {
        SCOPED_TRACE(k.series);
        if (k.empty_table) exec_sql(home.system_db(), QStringLiteral("DELETE FROM 顾客名称"));
        auto* w = open<Frm_system_customer>("system_set_1");
        ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
        EXPECT_EQ(w->Combo1()->count(), k.empty_table ? 0 : 1);
        const QString series = QString::fromUtf8(k.series);
        for (const QString& name : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}) {
            if (cell(1) != series) type(1, series);
            type(2, name);
            save();
        }
        EXPECT_EQ(stored(series).join(' ').toStdString(), "1甲 2乙 3丙") << rec.texts().join('|').toStdString();
        EXPECT_GE(w->Combo1()->findText(series), 0);
        // The list shows the series' own rows, and the next customer would be the fourth.
        EXPECT_EQ(column(w->ListView1(), 2).join(' ').toStdString(), "甲 乙 丙");
        EXPECT_EQ(cell(0).toStdString(), "4");
        if (!k.empty_table) {
            EXPECT_EQ(stored(QStringLiteral("乙")).join(' ').toStdString(), "1a");
        }
    }
}

// Two new series one after the other, three customers each, keyed in as a
// user does: the series into (2)系列 only where the cell does not show it, the
// name into the cell that holds the focus after the save, each cell left with
// Enter. After each save the selector shows the series saved in and (2)系列
// keeps it, so the next customer goes into the series the list shows.
TEST_F(NewCustomerSeries, ASecondNewSeriesIsShownAndKeptAfterEachSave)
{
    auto* w = open<Frm_system_customer>("system_set_1");
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(focus::activate(main.get()));
    ASSERT_EQ(w->Combo1()->currentText(), QStringLiteral("乙"));
    // Text an input method commits into the focused widget, then Enter.
    const auto key_in = [](const QString& text) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QInputMethodEvent ime;
        ime.setCommitString(text);
        QApplication::sendEvent(at, &ime);
        QTest::keyClick(at, Qt::Key_Return);
    };
    const QStringList names{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    // 法兰 sorts after the series shown, 丁 before every other.
    for (const QString& series : {QStringLiteral("法兰"), QStringLiteral("丁")}) {
        SCOPED_TRACE(series.toStdString());
        for (int i = 0; i < names.size(); ++i) {
            if (cell(1) != series) {
                QTest::mouseClick(main->Text1(1), Qt::LeftButton);
                main->Text1(1)->selectAll();
                key_in(series);
            }
            ASSERT_TRUE(focus::on(main->Text1(2)));
            key_in(names.at(i));
            save();
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(w->Combo1()->currentText().toStdString(), series.toStdString());
            EXPECT_EQ(cell(1).toStdString(), series.toStdString());
            EXPECT_EQ(cell(0).toStdString(), std::to_string(i + 2));
            EXPECT_EQ(column(w->ListView1(), 2).join(' ').toStdString(), names.mid(0, i + 1).join(' ').toStdString());
        }
        EXPECT_EQ(stored(series).join(' ').toStdString(), "1甲 2乙 3丙") << rec.texts().join('|').toStdString();
    }
    EXPECT_EQ(stored(QStringLiteral("乙")).join(' ').toStdString(), "1a");
    QStringList entries;
    for (int i = 0; i < w->Combo1()->count(); ++i) entries << w->Combo1()->itemText(i);
    EXPECT_EQ(entries.size(), 3) << entries.join(' ').toStdString();
    EXPECT_FALSE(rec.texts().join('|').contains(QStringLiteral("已录入"))) << rec.texts().join('|').toStdString();
}

}  // namespace
