// The one clock of the program: "today" and "now". Tests can set it.
#pragma once

#include <QDate>
#include <QDateTime>

namespace wallclock {

QDateTime now();
QDate today();

// Fixes the clock at a moment (tests); an invalid value returns to the system clock.
void set_now(const QDateTime& fixed);

}  // namespace wallclock
