// The pause of a long operation: the message loop runs while it lasts, and
// nothing waits for a pause that is no positive number.
#include "platform/desktop/progress.h"

#include <QElapsedTimer>
#include <QList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ProgressPause, RunsTheMessageLoopAndWaitsOnlyForAPositiveTime)
{
    // No positive time: the loop that waits never runs (it lets the message
    // loop run before each of its sleeps), and no pause of its own is asked.
    int pumped = 0;
    Progress p;
    p.pump = [&] { ++pumped; };
    for (double none : {0.0, -5.0, std::nan("")}) p.pause(none);
    EXPECT_EQ(pumped, 0);

    QElapsedTimer t;
    t.start();
    p.pause(0.1);
    EXPECT_GE(t.elapsed(), 100);
    EXPECT_GE(pumped, 2);

    // A pause of its own takes the place of the timed one, for positive times only.
    QList<double> asked;
    p.wait = [&](double s) { asked << s; };
    for (double s : {-1.0, 0.0, std::nan(""), 3600.0 * 24}) p.pause(s);
    EXPECT_EQ(asked, QList<double>{3600.0 * 24});
}

}  // namespace
