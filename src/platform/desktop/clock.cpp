/*
 * Gives the date and time from the moment set by set_now while that is valid, otherwise from the
 * system clock.
 */
#include "platform/desktop/clock.h"

namespace wallclock {

namespace {
QDateTime& fixed_moment()
{
    static QDateTime moment;
    return moment;
}
}  // namespace

QDateTime now()
{
    const QDateTime& f = fixed_moment();
    return f.isValid() ? f : QDateTime::currentDateTime();
}

QDate today() { return now().date(); }

void set_now(const QDateTime& fixed) { fixed_moment() = fixed; }

}  // namespace wallclock
