/*
 * Tests how a measured value is classed against the limits of its item, first through
 * entry::classify_value and then through check_input_value, which acts on a panel. The
 * Classification fixture stores four items and a value list in a fresh system database and reads
 * them back as row sets, and the tests pass these or empty sets to show what happens when an input
 * is absent. Classes run from -3 to 3, with 0 for within limits. The recorder holds the notices
 * raised, so tests can also assert silence. MeasuredValue extends the fixture with a panel.
 */
#include "inspection/classify.h"
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "entry/check_input_value.h"
#include "entry/entry_cells.h"
#include "fake_panel.h"
#include "platform/dialogs.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRed = 255, kLightRed = 8421631, kLightBlue = 16744576, kBlue = 16711680;  // shipped class colours

// Supplies the inputs of the classification: items holds the limits, colours the settings row with
// the class colours, and list the accepted texts of 外观. The four items differ on purpose: signed
// limits with two decimals, a text item with zero limits, plain limits, and an item without a
// nominal value.
class Classification : public ::testing::Test {
protected:
    void SetUp() override
    {
        // For 外径 the limits come to 10.10 and 10.05 above and 9.95 and 9.90 below. The limits are
        // stored as text, with or without a plus sign, and both spellings have to be understood.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, 下偏差, 图号, 系列)
              VALUES (1, '外径', '', '10.00', '+0.10', '+0.05', '-0.05', '-0.10', 'A1', 'S1'),
                     (2, '外观', '▲', '0', '0', '0', '0', '0', 'A1', 'S1'),
                     (3, '长度', '', '10', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1'),
                     (4, '孔距', '', '', '0.1', '0.05', '-0.05', '-0.1', 'A1', 'S1');
            INSERT INTO 记录基础资料 (序号, 系列, 名称, 备注) VALUES (1, '外观', '合格', ''), (2, '外观', '轻微划伤', '');
        )"));
        // Two header fields, four items and one footer field. The first item is record column
        // header + 2 = 4, so column 7 is the last item and column 8 has no item row.
        shell.column_counts = {2, 4, 1};  // items are record columns 4-7
        const QString sys = home.system_db();
        items = accessfield::select_rows(sys, accessfield::keys::kInspectionItems, QStringLiteral("A1"),
                                         accessfield::ReadContext());
        colours =
            accessfield::select_rows(sys, accessfield::keys::kColourSettings, QString(), accessfield::ReadContext());
        db::Connection c = fun_ml::connect(sys);
        list = c.query(QStringLiteral("SELECT 序号, 名称, 备注 FROM 记录基础资料 WHERE 系列 = ? ORDER BY 序号"),
                       {QStringLiteral("外观")});
        // A fatal failure in SetUp keeps the test body from running, so no test works on
        // incomplete rows.
        ASSERT_EQ(items.recordCount(), 4);
        ASSERT_EQ(list.recordCount(), 2);
    }

    ProgramFolder home;
    ShellState shell;
    db::RowSet items, colours, list;
    dialogs::Recorder rec;
};

TEST_F(Classification, WorkedExamplesAndLimitsExactlyHit)
{
    // A limit that is hit exactly belongs to the milder class: 10.05 is still 0 and 10.10 still 2,
    // while 10.11 is 3. In a pair the more severe class wins, as in 9.94-10.11; with both readings
    // in the inner-control bands the first one stays, so 10.06-9.94 gives 2 and 9.94-10.06 gives
    // -2.
    struct Case {
        const char* value;
        int cls, colour;
    } cases[] = {
        {"10.02", 0, 0},
        {"10.05", 0, 0},
        {"10.06", 2, kLightRed},
        {"10.10", 2, kLightRed},
        {"10.11", 3, kRed},
        {"9.95", 0, 0},
        {"9.94", -2, kLightBlue},
        {"9.90", -2, kLightBlue},
        {"9.89", -3, kBlue},
        {"10.06-9.94", 2, kLightRed},
        {"9.94-10.06", -2, kLightBlue},
        {"9.94-10.11", 3, kRed},
        {"10.11-9.89", -3, kBlue},
        {"+10.02", 0, 0},
        {"10.", 0, 0},
        {"10.2+", 3, kRed},
    };
    for (const auto& c : cases) {
        const auto r = entry::classify_value(QString::fromUtf8(c.value), 4, colours, items, db::RowSet(),
                                             shell.column_counts.header);
        ASSERT_TRUE(r) << c.value;
        // The value comes back as entered, so "10." keeps its point and "10.2+" its sign, although
        // both are classed as numbers.
        EXPECT_EQ(r->value, QString::fromUtf8(c.value));
        EXPECT_EQ(r->tolerance_class, c.cls) << c.value;
        EXPECT_EQ(r->colour, c.colour) << c.value;
    }
    // Classifying reports through its result; even values out of tolerance raise no notice here.
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Classification, PlaceholderEmptyAndTextParts)
{
    // Texts are compared whole: 划伤 is refused although 轻微划伤 is in the list. The number 5 in the
    // text item is measured against limits that are all zero and so lies above them, while 0 hits
    // them exactly and passes.
    struct Case {
        const char* value;
        int column;
        bool with_list;
        int colour;
    } cases[] = {
        {"/", 4, false, 0},
        {"/", 40, false, 0},  // "/" needs no item row
        {"", 4, false, 0},
        {"5-", 4, false, kRed},  // a trailing connector leaves an empty text part
        {"合格", 5, true, 0},
        {"合格", 5, false, kRed},  // no value list given
        {"划伤", 5, true, kRed},
        {"合格-10.11", 4, true, kRed},  // the last part decides: numeric, class 3
        {"10.02-合格", 4, true, 0},     // the last part is a listed text
        {"10.11-不良", 4, true, kRed},
        {"5", 5, false, kRed},  // a number in a text-type item is classed by its zero limits
        {"0", 5, false, 0},
    };
    for (const auto& c : cases) {
        const auto r = entry::classify_value(QString::fromUtf8(c.value), c.column, colours, items,
                                             c.with_list ? list : db::RowSet(), shell.column_counts.header);
        ASSERT_TRUE(r) << c.value;
        EXPECT_EQ(r->colour, c.colour) << c.value << " column " << c.column;
    }
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Classification, ThreePartsNoticeAndMissingInputsGiveNoResult)
{
    // Three parts are the one input in this test that raises a notice as well as giving no result.
    // The recorder is cleared afterwards so that the silence of the remaining cases can be checked
    // at the end.
    EXPECT_FALSE(
        entry::classify_value(QStringLiteral("1-2-3"), 4, colours, items, db::RowSet(), shell.column_counts.header));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("1-2-3最多只能两个数据"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 1200);
    EXPECT_EQ(rec.calls[0].style, 0);
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    rec.clear();

    EXPECT_FALSE(entry::classify_value(QStringLiteral("10"), 8, colours, items, db::RowSet(),
                                       shell.column_counts.header));  // no item row
    EXPECT_FALSE(entry::classify_value(QStringLiteral("10"), 7, colours, items, db::RowSet(),
                                       shell.column_counts.header));  // no 基准值
    // 10.11 is of class 3 and needs a colour from the settings row. With no such row there is no
    // result at all, rather than a class without a colour.
    EXPECT_FALSE(entry::classify_value(QStringLiteral("10.11"), 4, db::RowSet(), items, db::RowSet(),
                                       shell.column_counts.header));
    const auto inside = entry::classify_value(QStringLiteral("10.02"), 4, db::RowSet(), items, db::RowSet(),
                                              shell.column_counts.header);
    ASSERT_TRUE(inside);  // class 0 needs no colour
    EXPECT_EQ(inside->colour, 0);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Classification, ClassNamesAndColourFields)
{
    EXPECT_EQ(entry::tolerance_class_name(3), QStringLiteral("超上偏差"));
    EXPECT_EQ(entry::tolerance_class_name(2), QStringLiteral("超上内控"));
    EXPECT_EQ(entry::tolerance_class_name(-2), QStringLiteral("超下内控"));
    EXPECT_EQ(entry::tolerance_class_name(-3), QStringLiteral("超下偏差"));
    // The class of larger magnitude wins whichever side it comes from, so -2 with 3 gives 3 and -3
    // with 2 gives -3. For 2 with -2 the first is kept, whereas for 3 with -3 the result is the
    // second.
    EXPECT_EQ(entry::combine_class(2, -2), 2);
    EXPECT_EQ(entry::combine_class(-2, 3), 3);
    EXPECT_EQ(entry::combine_class(3, -3), -3);
    EXPECT_EQ(entry::combine_class(-3, 2), -3);
}

// A list reads each column's rule once and classifies every cell of the column
// with it: the answers are those of classifying each value on its own, for
// every kind of column and whatever came before in the column.
TEST_F(Classification, OneRuleForAColumnAnswersEveryValueAsTheSingleValuePath)
{
    // Mixes numbers, pairs, texts, the placeholder, an empty value and three parts. 10.11 stands
    // second and last, so a rule altered by the values in between would show up as a different
    // answer.
    const char* values[] = {"10.02", "10.11", "9.89",  "10.06-9.94", "9.94-10.11", "/",
                            "",      "5-",    "合格",  "划伤",       "合格-10.11", "10.02-合格",
                            "0",     "5",     "1-2-3", "abc",        "10.11"};
    struct Column {
        int column;
        bool with_list, with_colours;
    } columns[] = {
        {4, false, true},  {5, true, true},  {5, false, true},
        {6, true, true},   {7, false, true},  // no 基准值: nothing but "/" has a result
        {8, false, true},                     // no item row
        {4, false, false}, {5, true, false},  // no colour row: only class 0 and listed texts have one
    };
    for (const Column& col : columns) {
        const db::RowSet values_list = col.with_list ? list : db::RowSet();
        const db::RowSet colour_rows = col.with_colours ? colours : db::RowSet();
        // Built once per column and used for all values below, which is the use under test. The
        // single-value call gets the same row sets, so a difference can only come from the rule.
        const entry::ItemRule rule =
            entry::item_rule(col.column, colour_rows, items, values_list, shell.column_counts.header);
        for (const char* v : values) {
            const QString value = QString::fromUtf8(v);
            rec.clear();
            const auto alone =
                entry::classify_value(value, col.column, colour_rows, items, values_list, shell.column_counts.header);
            // The count is saved because the recorder is cleared before the second call. Both ways
            // must raise the same number of notices, as for 1-2-3.
            const auto notices_alone = rec.calls.size();
            rec.clear();
            const auto by_rule = entry::classify_value(value, rule);
            EXPECT_EQ(rec.calls.size(), notices_alone) << v << " column " << col.column;
            ASSERT_EQ(bool(by_rule), bool(alone)) << v << " column " << col.column;
            // Both results are absent at this point, so there is nothing to compare and nothing
            // that may be dereferenced.
            if (!alone) continue;
            EXPECT_EQ(by_rule->value, alone->value);
            EXPECT_EQ(by_rule->colour, alone->colour) << v << " column " << col.column;
            EXPECT_EQ(by_rule->tolerance_class, alone->tolerance_class) << v << " column " << col.column;
        }
    }
    // Spot checks that the rule is the column's and not the first one built.
    const entry::ItemRule text_item = entry::item_rule(5, colours, items, list, shell.column_counts.header);
    // The two texts differ in answer within the same column: the first is not in the list, the
    // second is.
    EXPECT_EQ(entry::classify_value(QStringLiteral("划伤"), text_item)->colour, kRed);
    EXPECT_EQ(entry::classify_value(QStringLiteral("轻微划伤"), text_item)->colour, 0);
    EXPECT_FALSE(entry::classify_value(QStringLiteral("10"),
                                       entry::item_rule(7, colours, items, list, shell.column_counts.header)));
}

// The measured-value check on cells of a record layout: 2 header fields, the
// four items, one footer field.
class MeasuredValue : public Classification {
protected:
    void SetUp() override
    {
        Classification::SetUp();
        shell.window_name = QStringLiteral("数据记录");
    }
    // The captions follow the record layout, with the items in cells 2 to 5 between header and
    // footer.
    FakePanel panel{shell,
                    {QStringLiteral("炉号"), QStringLiteral("班次"), QStringLiteral("外径10(+0.1,-0.1"),
                     QStringLiteral("▲外观0(0,0"), QStringLiteral("长度10(0.1,-0.1"), QStringLiteral("孔距(0.1,-0.1"),
                     QStringLiteral("检验员")}};

    // Runs the panel check on one cell with a chosen starting colour. The recorder and the focus
    // list are emptied first, because the tests assert exact counts after each call. The value
    // list is passed only on request, so the default is an item without stored texts.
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
    // 10.12 is above 10 + 0.1, so it is of class 3: the deviation colour is set and the caption
    // names the class.
    check(4, QStringLiteral("10.12"));
    EXPECT_EQ(panel.colours[4], kRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("超上偏差提示"));
    EXPECT_EQ(rec.calls[0].style, dialogs::Information);
    EXPECT_EQ(rec.calls[0].timeout_ms, 3500);
    EXPECT_EQ(rec.calls[0].text,
              QStringLiteral("实际值：10.12超上偏差\r\r基准值10\r超上偏差：>10.1\r超上内控：10.05－10.1\r"
                             "超下内控：9.9－9.95\r超下偏差：<9.9"));

    // The classes 2 and -2 combine to 2, which sets colour and caption, yet the text still names
    // the class of each reading.
    check(4, QStringLiteral("10.06-9.94"));
    EXPECT_EQ(panel.colours[4], kLightRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("超上内控提示"));
    EXPECT_TRUE(
        rec.calls[0].text.startsWith(QStringLiteral("实际值：10.06超上内控\r实际值：9.94超下内控\r\r基准值10\r")));

    // Cell 2 is 外径, whose nominal value is stored as 10.00, while 长度 in cell 4 has 10. 9.89 lies
    // below 9.90 and is of class -3.
    check(2, QStringLiteral("9.89"));  // the nominal value is shown as stored
    EXPECT_EQ(panel.colours[2], kBlue);
    EXPECT_EQ(rec.calls.at(0).caption, QStringLiteral("超下偏差提示"));
    EXPECT_TRUE(rec.calls.at(0).text.contains(QStringLiteral("\r\r基准值10.00\r")));

    check(4, QStringLiteral("10.1"));  // on N + 上偏差
    EXPECT_EQ(panel.colours[4], kLightRed);
    EXPECT_EQ(rec.calls.at(0).caption, QStringLiteral("超上内控提示"));

    // The cell starts red, so white afterwards shows that a value back within limits clears an
    // earlier warning.
    check(4, QStringLiteral("9.95"), false, kRed);  // on N + 下内控: white, no notice
    EXPECT_EQ(panel.colours[4], entry::kWhite);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(MeasuredValue, EmptyPlaceholderTrailingCharacterAndThreeParts)
{
    // An empty cell and "/" both count as nothing measured: the old colour is cleared and no
    // notice appears.
    check(4, QString(), false, kRed);
    EXPECT_EQ(panel.colours[4], entry::kWhite);
    check(4, QStringLiteral("/"), false, kBlue);
    EXPECT_EQ(panel.colours[4], entry::kWhite);
    EXPECT_TRUE(rec.calls.empty());

    // Here the check is stricter than classify_value, which accepts "10." as a number. The point
    // is cut off and the user is sent back to the cell, with no colour decided yet.
    check(4, QStringLiteral("12."), false, kBlue);
    EXPECT_EQ(panel.texts[4], QStringLiteral("12"));
    EXPECT_EQ(panel.colours[4], kBlue);  // left as it was
    EXPECT_EQ(panel.focus, std::vector<int>{4});
    EXPECT_EQ(panel.caret_cell, 4);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("序号(5)中只能录入数字!"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 1200);

    // The user gets the notice about three parts, and the cell keeps the colour it had before.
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

    // Were the text split at "-", this would be the three-part case. It is looked up as one text
    // instead, and the notice quotes it whole.
    check(3, QStringLiteral("a-b-c"), true);  // "-" is no separator in a text item
    EXPECT_EQ(panel.colours[3], kRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("a-b-c不在【基础数据】设定值中"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 3000);
    EXPECT_EQ(rec.calls[0].style, dialogs::Information);

    check(3, QStringLiteral("合格"), false);
    EXPECT_EQ(panel.colours[3], kRed);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("设定的合格数据请预存【基础数据】中"));
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("提示"));

    // This differs from classify_value, which measures a number in this item against its zero
    // limits.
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
    // The two empty row sets are the colours and the value list. 10.2 is still classed and
    // reported, but without a settings row there is no colour to paint, so the cell stays blue.
    entry::check_input_value(panel, shell, 6, items, db::RowSet(), db::RowSet());
    EXPECT_EQ(panel.colours[4], kBlue);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].caption, QStringLiteral("超上偏差提示"));
}

}  // namespace
