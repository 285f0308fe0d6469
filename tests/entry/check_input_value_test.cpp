/*
 * Drives entry::check_input_value on a fake record panel and looks at what it leaves behind: the
 * cell's text and background, the focus, and the notices caught by the recorder. The item rows,
 * colours and value list come from the Classification fixture in tolerance_items. MeasuredValue
 * adds a panel of seven cells and check(), which resets the state, enters one value and runs the
 * check, so that the assertions after it concern that value alone.
 */
#include "entry/check_input_value.h"
#include "fake_panel.h"
#include "inspection/tolerance_items.h"

#include <gtest/gtest.h>

namespace {

using namespace tolerance_items;

// The measured-value check on cells of a record layout: 2 header fields, the
// four items, one footer field.
class MeasuredValue : public Classification {
protected:
    // The override replaces the base SetUp, so it is called explicitly; it loads the items,
    // colours and list that check() hands on.
    void SetUp() override
    {
        Classification::SetUp();
        shell.window_name = QStringLiteral("数据记录");
    }
    // Cells count from 0, so the items are cells 2 to 5. The panel can take shell here because
    // members of the base class are constructed first.
    FakePanel panel{shell,
                    {QStringLiteral("炉号"), QStringLiteral("班次"), QStringLiteral("外径10(+0.1,-0.1"),
                     QStringLiteral("▲外观0(0,0"), QStringLiteral("长度10(0.1,-0.1"), QStringLiteral("孔距(0.1,-0.1"),
                     QStringLiteral("检验员")}};

    // Enters value in a cell and runs the check. Cell numbers are two below record columns, so
    // cell 4 is passed as column 6, the item 长度. before is the colour the cell starts with; a
    // colour other than the expected one proves that the check repainted the cell, or left it
    // alone.
    void check(int cell, const QString& value, bool with_list = false, int before = entry::kWhite)
    {
        panel.texts[cell] = value;
        panel.colours[std::size_t(cell)] = before;
        rec.clear();
        panel.focus.clear();
        entry::check_input_value(panel, shell, cell + 2, items, colours, with_list ? list : db::RowSet());
    }
};

TEST_F(MeasuredValue, OutOfToleranceNoticeListsEachReadingAndTheLimits)
{
    check(4, QStringLiteral("10.12"));
    EXPECT_EQ(panel.colours[4], kRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("超上偏差提示"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Information);
    EXPECT_EQ(rec.calls[0].timeout_ms, 3500);
    // The bands are the nominal value plus each limit: 10+0.05 to 10+0.1 above, 10-0.1 to 10-0.05
    // below.
    EXPECT_EQ(rec.calls[0].text,
              QStringLiteral("实际值：10.12超上偏差\r\r基准值10\r超上偏差：>10.1\r超上内控：10.05－10.1\r"
                             "超下内控：9.9－9.95\r超下偏差：<9.9"));

    // Each reading has its own line, but the cell has one colour and the notice one caption. The
    // first reading decides here, as both lie in an inner-control band.
    check(4, QStringLiteral("10.06-9.94"));
    EXPECT_EQ(panel.colours[4], kLightRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("超上内控提示"));
    EXPECT_TRUE(
        rec.calls[0].text.startsWith(QStringLiteral("实际值：10.06超上内控\r实际值：9.94超下内控\r\r基准值10\r")));

    check(2, QStringLiteral("9.89"));  // the nominal value is shown as stored
    EXPECT_EQ(panel.colours[2], kBlue);
    EXPECT_EQ(rec.calls.at(0).caption, QStringLiteral("超下偏差提示"));
    EXPECT_TRUE(rec.calls.at(0).text.contains(QStringLiteral("\r\r基准值10.00\r")));

    check(4, QStringLiteral("10.1"));  // on N + 上偏差
    EXPECT_EQ(panel.colours[4], kLightRed);
    EXPECT_EQ(rec.calls.at(0).caption, QStringLiteral("超上内控提示"));

    check(4, QStringLiteral("9.95"), false, kRed);  // on N + 下内控: white, no notice
    EXPECT_EQ(panel.colours[4], entry::kWhite);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(MeasuredValue, EmptyPlaceholderTrailingCharacterAndThreeParts)
{
    check(4, QString(), false, kRed);
    EXPECT_EQ(panel.colours[4], entry::kWhite);
    check(4, QStringLiteral("/"), false, kBlue);
    EXPECT_EQ(panel.colours[4], entry::kWhite);
    EXPECT_TRUE(rec.calls.empty());

    // The last character is removed, the cell gets the focus back and its colour is not touched.
    // The notice counts cells from 1, so cell 4 appears as 序号(5).
    check(4, QStringLiteral("12."), false, kBlue);
    EXPECT_EQ(panel.texts[4], QStringLiteral("12"));
    EXPECT_EQ(panel.colours[4], kBlue);  // left as it was
    EXPECT_EQ(panel.focus, std::vector<int>{4});
    EXPECT_EQ(panel.caret_cell, 4);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("序号(5)中只能录入数字!"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 1200);

    check(4, QStringLiteral("10-10.1-10"), false, kBlue);
    EXPECT_EQ(panel.colours[4], kBlue);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("10-10.1-10最多只能两个数据"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 1200);
}

TEST_F(MeasuredValue, TextItemsAreTestedWholeAgainstTheirList)
{
    check(3, QStringLiteral("合格"), true, kRed);
    EXPECT_EQ(panel.colours[3], entry::kWhite);
    EXPECT_TRUE(rec.calls.empty());

    check(3, QStringLiteral("a-b-c"), true);  // "-" is no separator in a text item
    EXPECT_EQ(panel.colours[3], kRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("a-b-c不在【基础数据】设定值中"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 3000);
    EXPECT_EQ(rec.calls[0].style, dialogs::Information);

    // Without list rows even 合格 is refused, and the notice asks for the list to be stored rather
    // than calling the value wrong.
    check(3, QStringLiteral("合格"), false);
    EXPECT_EQ(panel.colours[3], kRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("设定的合格数据请预存【基础数据】中"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));

    check(3, QStringLiteral("5"), true);  // a number of a text item goes to the list too
    EXPECT_EQ(panel.colours[3], kRed);

    // A numeric item ending in a text part: the list check of that part, no reading lines.
    check(4, QStringLiteral("10.2-x"), false);
    EXPECT_EQ(panel.colours[4], kRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("设定的合格数据请预存【基础数据】中"));
}

TEST_F(MeasuredValue, MissingColourRowsLeaveTheBackgroundButStillTell)
{
    panel.texts[4] = QStringLiteral("10.2");
    panel.colours[4] = kBlue;
    // Called directly because check() always passes the colour rows. Column 6 is cell 4, and 10.2
    // lies above its upper limit of 10.1.
    entry::check_input_value(panel, shell, 6, items, db::RowSet(), db::RowSet());
    EXPECT_EQ(panel.colours[4], kBlue);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("超上偏差提示"));
}

}  // namespace
