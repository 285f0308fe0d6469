// Days as the records keep them: read from the forms the users and the files
// give, written as yyyy-mm-dd.
#include "saving/day_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DayText, ReadsTheStoredFormAndItsVariantsAndNothingElse)
{
    // An invalid QDate() marks text that must not be read as a day: month 13, February 30, a
    // letter among the digits, underscores as separators, or no text at all.
    const struct {
        const char* text;
        QDate day;
    } cases[] = {
        {"2026-01-05", QDate(2026, 1, 5)},
        {"1900-01-01", QDate(1900, 1, 1)},
        {"2026-1-5", QDate(2026, 1, 5)},
        {"2026/01/05", QDate(2026, 1, 5)},
        {" 2026-01-05 ", QDate(2026, 1, 5)},
        {"2026-01-05 08:30:00", QDate(2026, 1, 5)},
        {"2026-13-01", QDate()},
        {"2026-02-30", QDate()},
        {"20a6-01-05", QDate()},
        {"2026-01-0x", QDate()},
        {"2026_01_05", QDate()},
        {"", QDate()},
    };
    for (const auto& c : cases) EXPECT_EQ(saving::read_day(QString::fromUtf8(c.text)), c.day) << c.text;
}

TEST(DayText, WritesFourDigitYearsAndTwoDigitMonthsAndDays)
{
    EXPECT_EQ(saving::day_text(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
    EXPECT_EQ(saving::day_text(QDate(1900, 1, 1)), QStringLiteral("1900-01-01"));
    // Year 987 has three digits and must be padded to 0987.
    EXPECT_EQ(saving::day_text(QDate(987, 12, 31)), QStringLiteral("0987-12-31"));
    EXPECT_EQ(saving::day_text(QDate()), QString());
    // 2024 is a leap year, so the walk takes 366 days and includes February 29. Qt's own ISO text
    // is the yardstick, and ASSERT stops at the first day that differs.
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1))
        ASSERT_EQ(saving::day_text(d), d.toString(Qt::ISODate));
}

}  // namespace
