// 颜色设置 through the real main window: opened from the menu, the stored
// colours in the list line and the entry cells, the save button storing the
// cells' backgrounds, and the resize rule.
#include "lists/forms/frm_system_colour.h"
#include "mainwindow/list_helpers.h"
#include "platform/desktop/colour_numbers.h"
#include "support/list_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

constexpr int kRed = 0x0000FF, kYellow = 0x00FFFF, kGreen = 0x00FF00, kBlue = 0xFF0000;
const QStringList kTexts = {"1", "超上偏差颜色", "超上内控颜色", "超下内控颜色", "超下偏差颜色"};

QColor colour(int number)
{
    return colour_numbers::colour_of_number(number);
}

class ColourWindow : public ListWindowTest {
protected:
    QString seed() const override
    {
        return QStringLiteral(
            "UPDATE 颜色设置 SET 超上偏差 = '255', 超上内控 = '65535', 超下内控 = '65280', "
            "超下偏差 = '16711680' WHERE 序号 = 1;");
    }
    // 系统设置 → 颜色设置.
    Frm_system_colour* open() { return ListWindowTest::open<Frm_system_colour>("system_set_3"); }
    static QStringList line(const Frm_system_colour* w)
    {
        QStringList out;
        const QTreeWidgetItem* item = w->ListView1()->topLevelItem(0);
        for (int c = 0; item && c < w->ListView1()->columnCount(); ++c) out << item->text(c);
        return out;
    }
    static QVariant text_colour(const Frm_system_colour* w, int c)
    {
        return w->ListView1()->topLevelItem(0)->data(c, Qt::ForegroundRole);
    }
    QStringList cells() const
    {
        QStringList out;
        for (int i = 0; i < main->shell().entry_cell_count; ++i) out << cell(i);
        return out;
    }
    QStringList stored_row()
    {
        db::Connection c = fun_ml::connect(home.system_db());
        const db::RowSet rs = c.query(QStringLiteral("SELECT * FROM 颜色设置 WHERE 序号 = 1"));
        QStringList out;
        for (int f = 0; f < rs.fieldCount() && rs.recordCount() == 1; ++f) out << rs.text(f, 0);
        return out;
    }
    // Each coloured list cell i has the colour of entry cell i's background and the given one.
    void expect_colours(const Frm_system_colour* w, const std::vector<int>& colours)
    {
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(text_colour(w, i).value<QBrush>().color(), colour(colours[std::size_t(i - 1)])) << i;
            EXPECT_EQ(main->cell_background(i), colour(colours[std::size_t(i - 1)])) << i;
        }
    }
    void press() { QTest::mouseClick(main->Cmd_input(), Qt::LeftButton); }
};

TEST_F(ColourWindow, OpensFromTheMenuWithTheStoredColoursInTheLineAndTheCells)
{
    Frm_system_colour* w = open();
    ASSERT_NE(w, nullptr) << rec.texts().join('|').toStdString();
    const ShellState& shell = main->shell();
    EXPECT_EQ(shell.window_name, QStringLiteral("颜色设置"));
    EXPECT_TRUE(shell.sub_page.isEmpty());
    EXPECT_EQ(shell.current_operation, QStringLiteral("执行"));
    EXPECT_EQ(shell.mode, EntryMode::Add);
    EXPECT_EQ(shell.entry_cell_count, 5);
    // Of the list base only the list is shown.
    EXPECT_FALSE(w->Combo1()->isVisible());
    EXPECT_FALSE(w->Option1(0)->isVisible());
    EXPECT_FALSE(w->Commdel()->isVisible());

    ASSERT_EQ(w->ListView1()->topLevelItemCount(), 1);
    EXPECT_EQ(line(w), kTexts);
    EXPECT_EQ(cells(), kTexts);
    expect_colours(w, {kRed, kYellow, kGreen, kBlue});
    EXPECT_FALSE(text_colour(w, 0).isValid());

    // The window inside the main window, for the eye: the four colours, wide
    // enough for the list to show all of them.
    main->showNormal();
    main->resize(1280, 800);
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/frm_system_colour.png"));
}

TEST_F(ColourWindow, TheSaveButtonStoresTheBackgroundsAndTheLineFollows)
{
    Frm_system_colour* w = open();
    ASSERT_NE(w, nullptr);
    // Two equal colours: nothing stored, the line stays.
    events->panel().set_background(4, kRed);
    press();
    EXPECT_EQ(rec.texts(), QStringList{"【(2)超上偏差】和【(5)超下偏差】背景色相同不能保存"});
    EXPECT_EQ(stored_row(), (QStringList{"1", "255", "65535", "65280", "16711680"}));
    EXPECT_EQ(text_colour(w, 4).value<QBrush>().color(), colour(kBlue));

    const int purple = 0x800080, orange = 0x0080FF;
    events->panel().set_background(1, purple);
    events->panel().set_background(4, orange);
    rec.clear();
    press();
    EXPECT_TRUE(rec.calls.empty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(stored_row(), (QStringList{"1", "8388736", "65535", "65280", "33023"}));
    ASSERT_EQ(w->ListView1()->topLevelItemCount(), 1);
    EXPECT_EQ(line(w), kTexts);
    expect_colours(w, {purple, kYellow, kGreen, orange});
    EXPECT_EQ(cells(), kTexts) << "the cells keep their texts";

    // Opened again, the window shows what was saved.
    Frm_system_colour* again = open();
    ASSERT_NE(again, nullptr);
    expect_colours(again, {purple, kYellow, kGreen, orange});
}

TEST_F(ColourWindow, TheListFollowsTheWindowSizeButNeverBelowZero)
{
    using list_helpers::to_pixels;
    using list_helpers::to_twips;
    Frm_system_colour* w = open();
    ASSERT_NE(w, nullptr);
    w->resize(900, 600);
    EXPECT_EQ(w->ListView1()->width(), to_pixels(to_twips(900) - 480));
    EXPECT_EQ(w->ListView1()->height(), to_pixels(to_twips(600) - 900));
    // 30 × 50 pixels are 450 × 750 twips: both cuts would fall below zero.
    w->resize(30, 50);
    EXPECT_EQ(w->ListView1()->width(), to_pixels(to_twips(900) - 480));
    EXPECT_EQ(w->ListView1()->height(), to_pixels(to_twips(600) - 900));
}

// A Null and a non-numeric colour leave their cells in the default colours.
class ColourWindowWithoutSomeColours : public ColourWindow {
protected:
    QString seed() const override
    {
        return ColourWindow::seed() +
               QStringLiteral("UPDATE 颜色设置 SET 超上内控 = NULL, 超下内控 = 'abc' WHERE 序号 = 1;");
    }
};

TEST_F(ColourWindowWithoutSomeColours, ShowsTheTextsAndColoursTheOthers)
{
    Frm_system_colour* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(line(w), kTexts);
    EXPECT_EQ(cells(), kTexts);
    for (int i : {2, 3}) {
        EXPECT_FALSE(text_colour(w, i).isValid()) << i;
        EXPECT_EQ(main->cell_background(i), QColor(Qt::white)) << i;
    }
    EXPECT_EQ(text_colour(w, 1).value<QBrush>().color(), colour(kRed));
    EXPECT_EQ(main->cell_background(4), colour(kBlue));
}

// Stored values that are no colour numbers (negative, past white, past every
// integer) leave their cells in the default colours; a fraction is rounded.
class ColourWindowWithColoursOutOfRange : public ColourWindow {
protected:
    QString seed() const override
    {
        return ColourWindow::seed() + QStringLiteral(
                                          "UPDATE 颜色设置 SET 超上偏差 = '-1', 超上内控 = '2147483648', "
                                          "超下内控 = '16777216', 超下偏差 = '254.6' WHERE 序号 = 1;");
    }
};

TEST_F(ColourWindowWithColoursOutOfRange, ShowsTheTextsAndColoursOnlyTheColourNumbers)
{
    Frm_system_colour* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(line(w), kTexts);
    for (int i : {1, 2, 3}) {
        EXPECT_FALSE(text_colour(w, i).isValid()) << i;
        EXPECT_EQ(main->cell_background(i), QColor(Qt::white)) << i;
    }
    EXPECT_EQ(main->cell_background(4), colour(255));
}

}  // namespace
