#include "inspection/captions.h"
#include "inspection/colours.h"
#include "inspection/mail_subject.h"
#include "inspection/numbers.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The number test of the entry cells: the forms it takes, and values read
// exactly as the decimal text says (as QString's own reading gives them).
TEST(Numbers, WholeTextNumberFormsAndExactValues)
{
    struct Case {
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"5.", true, 5},    {".5", true, 0.5},        {"+5", true, 5},          {"5+", true, 5},
        {"5-", true, -5},   {" -0.05 ", true, -0.05}, {"10.005", true, 10.005}, {"0009.90", true, 9.9},
        {"", false, 0},     {"+", false, 0},          {".", false, 0},          {"+.", false, 0},
        {"5.5.", false, 0}, {"1,000", false, 0},      {"1e3", false, 0},        {"5/", false, 0},
        {"+5-", false, 0},  {"１２", false, 0},       {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        const auto v = entry::numeric_value(QString::fromUtf8(c.text));
        EXPECT_EQ(entry::is_numeric(QString::fromUtf8(c.text)), c.number) << c.text;
        ASSERT_EQ(v.has_value(), c.number) << c.text;
        if (v) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
    // Long bodies, short ones and every step of a list's readings agree with QString's reading.
    QStringList texts = {QString(70, QLatin1Char('9')) + QStringLiteral(".5"), QStringLiteral("0.") + QString(80, '3')};
    for (int i = 0; i < 2000; ++i) texts << QString::number(9.88 + i * 0.00013, 'f', 5);
    for (const QString& t : texts) {
        const auto v = entry::numeric_value(t);
        ASSERT_TRUE(v) << qPrintable(t);
        EXPECT_EQ(*v, t.toDouble()) << qPrintable(t);
    }
}

// The leading number every stored or typed text is read by: blanks skipped
// wherever they stand, a sign, digits with one point; the rest ignored.
TEST(Numbers, LeadingNumber)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"2500", 2500},   {" 1200.5twips", 1200.5},
        {"1.5mm", 1.5},   {"-3", -3},
        {"+2.5", 2.5},    {".5", 0.5},
        {"5.", 5},        {"-.5x", -0.5},
        {"1 2", 12},      {" - 1 . 5", -1.5},
        {"\t7\r\n", 7},   {"1e3", 1},
        {"1,000", 1},     {"1.2.3", 1.2},
        {"0009.90", 9.9}, {"5-", 5},
        {"abc", 0},       {"", 0},
        {"-", 0},         {".", 0},
        {"+-1", 0},       {"x1", 0},
        {"１２", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(entry::leading_number(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(entry::leading_number(QString()), 0);
}

TEST(Captions, FieldIsBetweenTheFirstAndTheNextClosingBracket)
{
    struct Case {
        const char* caption;
        const char* field;
    } cases[] = {
        {"(4)长度(mm)", "长度(mm"}, {"(13)审核", "审核"}, {"(2)▲外观", "▲外观"}, {"(1)", ""}, {"审核", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry::field_of_caption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.field)) << c.caption;
    EXPECT_TRUE(entry::field_of_caption(QStringLiteral("审核")).isEmpty());
}

TEST(Colours, NumbersAndColoursRoundTrip)
{
    // The shipped class colours and the extremes.
    for (int n : {0, 255, 8421631, 16744576, 16711680, entry::kWhite}) {
        const QColor c = entry::colour_of_number(n);
        EXPECT_EQ(entry::number_of_colour(c), n) << n;
    }
    EXPECT_EQ(entry::colour_of_number(255), QColor(255, 0, 0));
    EXPECT_EQ(entry::colour_of_number(16711680), QColor(0, 0, 255));
    EXPECT_EQ(entry::colour_of_number(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(entry::number_of_colour(QColor(1, 2, 3)), 1 + 256 * 2 + 65536 * 3);
}

TEST(MailSubject, DrawingAndDayOfTheMonth)
{
    EXPECT_EQ(entry::out_of_tolerance_subject(QStringLiteral("A-1"), QDate(2026, 3, 7)),
              QStringLiteral("A-1超差数据(03-07)"));
    EXPECT_EQ(entry::out_of_tolerance_subject(QStringLiteral("图1"), QDate(2025, 12, 31)),
              QStringLiteral("图1超差数据(12-31)"));
}

}  // namespace
