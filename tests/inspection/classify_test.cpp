#include "inspection/classify.h"
#include "inspection/tolerance_items.h"

#include <gtest/gtest.h>

namespace {

using namespace tolerance_items;
using namespace Qt::Literals::StringLiterals;

TEST_F(Classification, WorkedExamplesAndLimitsExactlyHit)
{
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
        const auto r = entry::classify_value(QString::fromUtf8(c.value), 4, colours, items, db::RowSet(), shell.column_counts.header);
        ASSERT_TRUE(r) << c.value;
        EXPECT_EQ(r->value, QString::fromUtf8(c.value));
        EXPECT_EQ(r->tolerance_class, c.cls) << c.value;
        EXPECT_EQ(r->colour, c.colour) << c.value;
    }
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Classification, PlaceholderEmptyAndTextParts)
{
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
    EXPECT_FALSE(entry::classify_value(QStringLiteral("1-2-3"), 4, colours, items, db::RowSet(), shell.column_counts.header));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("1-2-3最多只能两个数据"));
    EXPECT_EQ(rec.calls[0].timeout_ms, 1200);
    EXPECT_EQ(rec.calls[0].style, 0);
    EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    rec.clear();

    EXPECT_FALSE(entry::classify_value(QStringLiteral("10"), 8, colours, items, db::RowSet(), shell.column_counts.header));  // no item row
    EXPECT_FALSE(entry::classify_value(QStringLiteral("10"), 7, colours, items, db::RowSet(), shell.column_counts.header));  // no 基准值
    EXPECT_FALSE(entry::classify_value(QStringLiteral("10.11"), 4, db::RowSet(), items, db::RowSet(), shell.column_counts.header));
    const auto inside = entry::classify_value(QStringLiteral("10.02"), 4, db::RowSet(), items, db::RowSet(), shell.column_counts.header);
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
    EXPECT_EQ(entry::combine_class(2, -2), 2);
    EXPECT_EQ(entry::combine_class(-2, 3), 3);
    EXPECT_EQ(entry::combine_class(3, -3), -3);
    EXPECT_EQ(entry::combine_class(-3, 2), -3);
}

// A stored colour is a colour number (0 to white) or no colour: a value that is
// negative, past white or past every integer gives none, and a class that
// needs it gets no result, as a missing colour does.
TEST_F(Classification, StoredColoursOutsideTheColourNumbersGiveNoColour)
{
    db::Connection c = fun_ml::connect(home.system_db());
    const db::RowSet bad =
        c.query(QStringLiteral("SELECT 1, '2147483648', '-1', ?, '16777216'"), {QString(400, QLatin1Char('9'))});
    for (int field = 1; field <= 4; ++field)
        EXPECT_EQ(entry::colour_of_field(bad, field), std::nullopt) << bad.text(field, 0).left(20).toStdString();
    EXPECT_FALSE(
        entry::classify_value(QStringLiteral("10.11"), 4, bad, items, db::RowSet(), shell.column_counts.header));
    EXPECT_FALSE(
        entry::classify_value(QStringLiteral("9.94"), 4, bad, items, db::RowSet(), shell.column_counts.header));

    // Colour numbers as the chooser writes them, and as a hand or an input
    // method might; the colour window reads them alike.
    const db::RowSet good =
        c.query(QStringLiteral("SELECT 1, '16777215', 0, '254.6', ?, '255abc', 'abc'"), {u"\u3000255\u00a0"_s});
    const std::optional<int> expected[] = {std::nullopt, 16777215, 0, 255, 255, std::nullopt, std::nullopt};
    for (int field = 1; field <= 6; ++field) EXPECT_EQ(entry::colour_of_field(good, field), expected[field]) << field;
}

// A list reads each column's rule once and classifies every cell of the column
// with it: the answers are those of classifying each value on its own, for
// every kind of column and whatever came before in the column.
TEST_F(Classification, OneRuleForAColumnAnswersEveryValueAsTheSingleValuePath)
{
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
        const entry::ItemRule rule = entry::item_rule(col.column, colour_rows, items, values_list, shell.column_counts.header);
        for (const char* v : values) {
            const QString value = QString::fromUtf8(v);
            rec.clear();
            const auto alone = entry::classify_value(value, col.column, colour_rows, items, values_list, shell.column_counts.header);
            const auto notices_alone = rec.calls.size();
            rec.clear();
            const auto by_rule = entry::classify_value(value, rule);
            EXPECT_EQ(rec.calls.size(), notices_alone) << v << " column " << col.column;
            ASSERT_EQ(bool(by_rule), bool(alone)) << v << " column " << col.column;
            if (!alone) continue;
            EXPECT_EQ(by_rule->value, alone->value);
            EXPECT_EQ(by_rule->colour, alone->colour) << v << " column " << col.column;
            EXPECT_EQ(by_rule->tolerance_class, alone->tolerance_class) << v << " column " << col.column;
        }
    }
    // Spot checks that the rule is the column's and not the first one built.
    const entry::ItemRule text_item = entry::item_rule(5, colours, items, list, shell.column_counts.header);
    EXPECT_EQ(entry::classify_value(QStringLiteral("划伤"), text_item)->colour, kRed);
    EXPECT_EQ(entry::classify_value(QStringLiteral("轻微划伤"), text_item)->colour, 0);
    EXPECT_FALSE(entry::classify_value(QStringLiteral("10"), entry::item_rule(7, colours, items, list, shell.column_counts.header)));
}

}  // namespace
