#include "inspection/captions.h"
#include "inspection/colours.h"
#include "inspection/mail_subject.h"
#include "inspection/numbers.h"
#include "platform/db/db.h"

#include <QStringList>

#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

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

// Both readers share one blank rule (every Unicode space, as a Chinese input
// method types U+3000) and one range rule (beyond a double's range is no
// number, below it is 0), and is_numeric says yes exactly when numeric_value
// gives a value.
TEST(Numbers, BothReadersShareTheBlankAndRangeRules)
{
    const QString many_nines(310, QLatin1Char('9'));
    const QString tiny = QStringLiteral("0.") + QString(330, QLatin1Char('0')) + QLatin1Char('1');
    const QString largest = QLatin1Char('1') + QString(308, QLatin1Char('0'));
    struct Case {
        QString text;
        std::optional<double> numeric;  // numeric_value, nullopt: not a number
        double leading;
    } cases[] = {
        // ASCII and Unicode blanks around the number
        {u" 10.5 "_s, 10.5, 10.5},
        {u"\t10.5\r\n"_s, 10.5, 10.5},
        {u"\v10.5\f"_s, 10.5, 10.5},
        {u"\u300010.5"_s, 10.5, 10.5},
        {u"10.5\u3000"_s, 10.5, 10.5},
        {u"\u00a010.5"_s, 10.5, 10.5},
        {u"10.5\u00a0"_s, 10.5, 10.5},
        {u"\u2002-10.5\u202f"_s, -10.5, -10.5},
        {u"\u3000\u00a0 \u3000"_s, std::nullopt, 0},
        // blanks inside: the leading number skips them, the number test does not
        {u"1\u30002"_s, std::nullopt, 12},
        {u"-\u00a01.5"_s, std::nullopt, -1.5},
        // no blank: the zero-width space and the full-width digits
        {u"\u200b10.5"_s, std::nullopt, 0},
        {u"\uff11\uff10"_s, std::nullopt, 0},
        // signs in front and behind
        {u"-10.5"_s, -10.5, -10.5},
        {u"10.5-"_s, -10.5, 10.5},
        {u"+.5"_s, 0.5, 0.5},
        // exponents are no part of a number
        {u"1e3"_s, std::nullopt, 1},
        {u"2.5E-3"_s, std::nullopt, 2.5},
        {u"1e400"_s, std::nullopt, 1},
        // range
        {many_nines, std::nullopt, 0},
        {u"-"_s + many_nines, std::nullopt, 0},
        {u"\u3000"_s + many_nines + u"mm"_s, std::nullopt, 0},
        {largest, 1e308, 1e308},
        {u"-"_s + largest + u".5"_s, -1e308, -1e308},
        {tiny, 0, 0},
        {u"-"_s + tiny, 0, 0},
        {QStringLiteral("0.") + QString(310, QLatin1Char('0')) + QLatin1Char('1'), 1e-311, 1e-311},
    };
    for (const Case& c : cases) {
        const std::string shown = c.text.size() > 40
                                      ? c.text.left(12).toStdString() + "… of " + std::to_string(c.text.size())
                                      : c.text.toStdString();
        const std::optional<double> v = entry::numeric_value(c.text);
        EXPECT_EQ(entry::is_numeric(c.text), c.numeric.has_value()) << shown;
        EXPECT_EQ(v, c.numeric) << shown;
        EXPECT_EQ(entry::leading_number(c.text), c.leading) << shown;
    }
}

// What the savers store as a number's text reads back as that number.
TEST(Numbers, StoredNumberTextsReadBackAsTheirNumbers)
{
    for (double v : {1.5, -0.05, 100000.0, 1e6, 0.0001, -0.00005, 1e21, 1e-7, 1e300, 5e-324}) {
        const QString text = db::shortest_decimal(v);
        EXPECT_EQ(entry::leading_number(text), v) << text.left(30).toStdString();
        EXPECT_EQ(entry::numeric_value(text), v) << text.left(30).toStdString();
    }
}

// A number becomes a whole number only within the range asked for.
TEST(Numbers, WholeWithinCutsTheFractionAndRefusesTheRest)
{
    struct Case {
        double v;
        qint64 lo, hi;
        std::optional<qint64> whole;
    } cases[] = {
        {255.9, 0, 16777215, 255},
        {-0.5, 0, 10, 0},
        {16777215, 0, 16777215, 16777215},
        {16777216, 0, 16777215, std::nullopt},
        {-1, 0, 16777215, std::nullopt},
        {2147483648.0, INT32_MIN, INT32_MAX, std::nullopt},
        {-2147483648.0, INT32_MIN, INT32_MAX, INT32_MIN},
        {9223372036854775808.0, INT64_MIN, INT64_MAX, std::nullopt},
        {-9223372036854775808.0, INT64_MIN, INT64_MAX, INT64_MIN},
        {1e300, INT64_MIN, INT64_MAX, std::nullopt},
        {std::numeric_limits<double>::infinity(), 0, 10, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), 0, 10, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(entry::whole_within(c.v, c.lo, c.hi), c.whole) << c.v;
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
