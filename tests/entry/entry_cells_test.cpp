#include "entry/entry_cells.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The one number parser: the forms it takes, and values read exactly as the
// decimal text says (as QString's own reading gives them).
TEST(Numbers, FormsAndExactValues)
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

}  // namespace
