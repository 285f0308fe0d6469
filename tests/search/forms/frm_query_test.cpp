// The search dialog over the real main window: its set-up for the window that
// opens it, the four condition rows, the date range and its check box, the
// drawing-number keys, and what one opening leaves behind.
#include "search/forms/frm_query.h"

#include "lists/forms/frm_system_base_set.h"
#include "lists/forms/frm_system_product_require.h"
#include "mainwindow/list_helpers.h"
#include "records/forms/frm_size_input.h"
#include "records/record_list_model.h"
#include "support/drawing_window_fixture.h"
#include "support/focus.h"
#include "support/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using list_helpers::to_pixels;

// Chooses a field in row i as the user does.
void choose(Frm_Query& d, int i, const QString& field)
{
    QComboBox* c = d.Combo1(i);
    const int k = c->findText(field);
    ASSERT_GE(k, 0) << field.toStdString();
    c->setCurrentIndex(k);
    Q_EMIT c->activated(k);
}

// Types a text key by key, as the keyboard or an input method delivers it.
void keys_into(QLineEdit* box, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box, &press);
    }
}

QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

class QueryDialog : public SharedDrawingTest {
protected:
    void arrange() override
    {
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '颜色', '红', ''), (2, '颜色', '绿', 'S色');
            INSERT INTO 产品要求 VALUES (1, 'S1', '甲厂', '轴', 'B－2．1', '镀锌', '', '', 1),
                                        (2, 'S1', '乙厂', '套', 'C3', '发黑', '', '', 2);
        )"));
    }
    // Opens the dialog by the window's mode 查询 and drives it.
    template <class W>
    bool query(W* w, const std::function<void(Frm_Query&)>& drive)
    {
        return with_modal<Frm_Query>([w] { w->select_mode(1); }, drive);
    }
};

TEST_F(QueryDialog, ListWindowWithoutDatesSearchesAsConditionsAreTyped)
{
    auto* w = open<Frm_system_base_set>("system_set_0");
    ASSERT_NE(w, nullptr);
    const QStringList before = column(w->ListView1(), 2);
    const bool shown = query(w, [&](Frm_Query& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("查询"));
        EXPECT_TRUE(d.findChildren<QPushButton*>().isEmpty());
        EXPECT_EQ(main->shell().command_path, QStringLiteral("查询"));
        EXPECT_EQ(d.Label25()->text(), QStringLiteral("字段名称"));
        // Four columns: three rows take the fields, the fourth is disabled.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items(d.Combo1(i)), (QStringList{"系列", "名称", "备注"}));
            EXPECT_EQ(d.Combo1(i)->currentIndex(), -1);
            EXPECT_TRUE(d.Combo1(i)->isEnabled() && d.Text1(i)->isEnabled());
        }
        EXPECT_FALSE(d.Combo1(3)->isEnabled() || d.Text1(3)->isEnabled());
        // No date range: the section is cut off and 日期查询 unticked.
        EXPECT_FALSE(d.range_offered());
        EXPECT_FALSE(d.Check1()->isChecked());
        EXPECT_GE(d.Shape3(0)->y(), d.height()) << "the date section lies below the dialog's edge";
        EXPECT_GE(d.height(), d.Shape1()->geometry().bottom());
        EXPECT_EQ(column(w->ListView1(), 2), before) << "nothing is searched before a condition is typed";

        // A text in a row without a field searches nothing.
        keys_into(d.Text1(1), QStringLiteral("S"));
        EXPECT_EQ(column(w->ListView1(), 2), before);

        // Typed in a row with a field: the rows of every list, live.
        choose(d, 0, QStringLiteral("名称"));
        keys_into(d.Text1(0), QStringLiteral("S"));
        EXPECT_EQ(column(w->ListView1(), 2), (QStringList{"S1", "S2"}));
        keys_into(d.Text1(0), QStringLiteral("2"));
        EXPECT_EQ(column(w->ListView1(), 2), QStringList{"S2"});
        // Choosing a field clears its row's text: the search runs again without it.
        choose(d, 1, QStringLiteral("备注"));
        EXPECT_TRUE(d.Text1(1)->text().isEmpty());
        keys_into(d.Text1(1), QStringLiteral("色"));
        EXPECT_TRUE(column(w->ListView1(), 2).isEmpty());
        d.Text1(0)->clear();
        EXPECT_EQ(column(w->ListView1(), 2), QStringList{"绿"});
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(main->shell().command_path.isEmpty());
    EXPECT_EQ(column(w->ListView1(), 2), QStringList{"绿"}) << "the list keeps the last search";
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();

    // The next opening starts afresh.
    ASSERT_TRUE(query(w, [](Frm_Query& d) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d.Combo1(i)->currentIndex(), -1);
            EXPECT_TRUE(d.Text1(i)->text().isEmpty());
        }
    }));
}

TEST_F(QueryDialog, PickerRulesShowInTheRows)
{
    auto* w = open<Frm_system_base_set>("system_set_0");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(query(w, [&](Frm_Query& d) {
        keys_into(d.Text1(2), QStringLiteral("x"));
        choose(d, 2, QStringLiteral("名称"));
        EXPECT_EQ(d.Combo1(0)->currentText(), QStringLiteral("名称"));
        EXPECT_EQ(d.Combo1(1)->currentIndex(), -1);
        EXPECT_EQ(d.Combo1(2)->currentIndex(), -1);
        EXPECT_TRUE(d.Text1(2)->text().isEmpty());
        EXPECT_EQ(rec.texts(), QStringList{"前一选项不能为空"});

        rec.clear();
        choose(d, 1, QStringLiteral("名称"));
        EXPECT_EQ(rec.texts(), QStringList{"第2项名称不能与第1项名称相同，需更改"});
        EXPECT_EQ(d.Combo1(1)->currentIndex(), -1);
        EXPECT_EQ(items(d.Combo1(1)), items(d.Combo1(0)));
        EXPECT_TRUE(focus::on(d.Combo1(1)));
    }));
}

TEST_F(QueryDialog, DrawingNumberRowTakesFullWidthMarks)
{
    auto* w = open<Frm_system_product_require>("system_set_2");
    ASSERT_NE(w, nullptr);
    const QString caption = main->shell().drawing_number_caption;
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_TRUE(query(w, [&](Frm_Query& d) {
        ASSERT_TRUE(items(d.Combo1(0)).contains(caption));
        choose(d, 0, caption);
        choose(d, 1, QStringLiteral("要求"));
        keys_into(d.Text1(0), QStringLiteral("B-2."));
        EXPECT_EQ(d.Text1(0)->text(), QStringLiteral("B－2．"));
        EXPECT_EQ(column(w->ListView1(), 4), QStringList{"B－2．1"});
        d.Text1(0)->clear();
        d.Text1(0)->insert(QStringLiteral("2.1"));  // pasted text likewise
        EXPECT_EQ(d.Text1(0)->text(), QStringLiteral("2．1"));
        keys_into(d.Text1(1), QStringLiteral("a-b."));
        EXPECT_EQ(d.Text1(1)->text(), QStringLiteral("a-b.")) << "other rows keep what is typed";
    }));
}

class QueryRecords : public QueryDialog {
protected:
    Frm_size_input* records()
    {
        if (!open_drawing(*main, QStringLiteral("A1"))) return nullptr;
        return main->window<Frm_size_input>();
    }
    static QStringList keys(const record_list::Model* m)
    {
        QStringList out;
        for (int r = 0; r < m->line_count(); ++r) out << m->text(r, 1) + "/" + m->text(r, 0);
        return out;
    }
};

TEST_F(QueryRecords, DateRangeCheckBoxAndSpinnersSearchTheRecords)
{
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    const QString today = fixture::today_text(), yesterday = fixture::yesterday_text();
    rec.clear();
    ASSERT_TRUE(query(w, [&](Frm_Query& d) {
        EXPECT_TRUE(d.range_offered());
        EXPECT_LT(d.Shape3(0)->geometry().bottom(), d.height()) << "the date section is shown whole";
        EXPECT_LT(d.Shape1()->geometry().right(), d.width());
        EXPECT_TRUE(d.Check1()->isChecked());
        const QStringList dates = {d.Text2(1)->text(), d.Text2(2)->text(), d.Text2(3)->text(),
                                   d.Text2(4)->text(), d.Text2(5)->text(), d.Text2(6)->text()};
        EXPECT_EQ(dates, (QStringList{"2026", "12", "1", "2026", "12", "15"}));
        for (int i = 1; i <= 6; ++i) EXPECT_TRUE(d.Text2(i)->isEnabled() && d.VScrol1(i)->isEnabled());
        EXPECT_EQ(d.VScrol1(6)->value(), 32 - 15);
        EXPECT_EQ(d.VScrol1(4)->maximum(), 1000);
        // The item columns by their numbers; the open searched this month, by date, then 序号.
        EXPECT_EQ(items(d.Combo1(0)), (QStringList{"检验员", "班次", "1", "2", "3", "文件夹路径", "审核"}));
        EXPECT_EQ(keys(w->records()), (QStringList{yesterday + "/1", today + "/1", today + "/2", today + "/3"}));

        // A step of the start day's spinner: from the 2nd on, today's records only.
        d.VScrol1(3)->setValue(d.VScrol1(3)->value() - 14);
        EXPECT_EQ(d.Text2(3)->text(), QStringLiteral("15"));
        EXPECT_EQ(keys(w->records()), (QStringList{today + "/1", today + "/2", today + "/3"}));

        // The end day typed as "15" over a start day of 15: its "1" is no date yet, the
        // whole day an equal end. Left at "1", the end is refused and raised to the start.
        d.Text2(6)->selectAll();
        keys_into(d.Text2(6), QStringLiteral("1"));
        EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
        keys_into(d.Text2(6), QStringLiteral("5"));
        EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
        EXPECT_EQ(keys(w->records()), (QStringList{today + "/1", today + "/2", today + "/3"}));
        d.Text2(6)->selectAll();
        keys_into(d.Text2(6), QStringLiteral("1"));
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(d.Text2(6), &leave);
        EXPECT_EQ(rec.texts(), QStringList{"结束日期不能早于开始日期"});
        EXPECT_EQ(d.Text2(6)->text(), QStringLiteral("15"));
        EXPECT_EQ(keys(w->records()), (QStringList{today + "/1", today + "/2", today + "/3"}));
        rec.clear();

        // Item 1 above its upper deviation: found and coloured.
        choose(d, 0, QStringLiteral("1"));
        keys_into(d.Text1(0), QStringLiteral("10.1"));
        ASSERT_EQ(keys(w->records()), QStringList{today + "/2"});
        EXPECT_EQ(w->records()->colour(0, 4), fixture::kAboveUpper);

        // Unticked: no range, every record; the boxes rest.
        d.Text1(0)->clear();
        QTest::mouseClick(d.Check1(), Qt::LeftButton);
        EXPECT_FALSE(d.Text2(1)->isEnabled() || d.VScrol1(1)->isEnabled());
        EXPECT_EQ(w->records()->line_count(), 4);
        d.Check1()->setChecked(true);
        EXPECT_EQ(w->records()->line_count(), 3);

        // A typed year waits for its fourth digit.
        d.Text2(1)->selectAll();
        keys_into(d.Text2(1), QStringLiteral("202"));
        EXPECT_EQ(d.Text2(1)->text(), QStringLiteral("202"));
        EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
        keys_into(d.Text2(1), QStringLiteral("5"));
        EXPECT_EQ(d.VScrol1(1)->value(), 3000 - 2025);

        QDir().mkpath(QStringLiteral("screenshots"));
        EXPECT_TRUE(d.grab().save(QStringLiteral("screenshots/frm_query.png")));
    }));
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

TEST_F(QueryRecords, UnreadableTableAndFailedSearchAreTold)
{
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    const int listed = w->records()->line_count();
    exec_sql(home.size_db(), QStringLiteral("DROP TABLE A1;"));
    rec.clear();
    ASSERT_TRUE(query(w, [&](Frm_Query& d) {
        EXPECT_EQ(rec.texts(), QStringList{"请不要更改系统设置"});
        EXPECT_EQ(d.Combo1(0)->count(), 0);
        EXPECT_TRUE(d.Check1()->isChecked());
        EXPECT_EQ(d.Text2(1)->text(), QStringLiteral("2000"));
        EXPECT_LT(d.Shape3(0)->geometry().bottom(), d.height()) << "the date section is shown whole";
        EXPECT_LT(d.Shape1()->geometry().right(), d.width());
    }));
    EXPECT_EQ(w->records()->line_count(), listed) << "no search ran";

    // A table gone after the set-up: the list empties and the user hears once which one.
    auto* base = open<Frm_system_base_set>("system_set_0");
    ASSERT_NE(base, nullptr);
    rec.clear();
    ASSERT_TRUE(query(base, [&](Frm_Query& d) {
        choose(d, 0, QStringLiteral("名称"));
        exec_sql(home.system_db(), QStringLiteral("ALTER TABLE 基础资料 RENAME TO 基础资料_x;"));
        keys_into(d.Text1(0), QStringLiteral("S"));
        EXPECT_EQ(base->ListView1()->topLevelItemCount(), 0);
        keys_into(d.Text1(0), QStringLiteral("1"));
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("message"));
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("无法查询【基础资料】"));
        exec_sql(home.system_db(), QStringLiteral("ALTER TABLE 基础资料_x RENAME TO 基础资料;"));
    }));
}

TEST_F(QueryRecords, PicturesPageSearchesNothing)
{
    Frm_size_input* w = records();
    ASSERT_NE(w, nullptr);
    w->Toolbar1_ButtonClick(2);
    ASSERT_EQ(main->shell().sub_page, QStringLiteral("检验用图"));
    const int listed = w->records()->line_count();
    ASSERT_TRUE(query(w, [&](Frm_Query& d) {
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(d.Combo1(i)->isEnabled() || d.Text1(i)->isEnabled());
        EXPECT_FALSE(d.range_offered());
    }));
    EXPECT_EQ(w->records()->line_count(), listed);
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
}

}  // namespace
