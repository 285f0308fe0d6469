/*
 * A set time decides today's date until a null QDateTime hands it back to the system clock.
 */
#include "platform/desktop/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, CanBeFixedAndReleased)
{
    wallclock::set_now(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 0)));
    EXPECT_EQ(wallclock::today(), QDate(2026, 2, 28));
    wallclock::set_now(QDateTime());
    EXPECT_EQ(wallclock::today(), QDate::currentDate());
}

}  // namespace
