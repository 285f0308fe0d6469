/*
 * Waits in slices of at most 20 ms and runs the message loop before each, so that windows go on
 * drawing during a pause.
 */
#include "platform/desktop/progress.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

void Progress::pause(double seconds, const std::function<bool()>& until) const
{
    // Written as a negation so that NaN, which fails the comparison, returns here too.
    if (!(seconds > 0)) return;
    if (wait) {
        wait(seconds);
        return;
    }
    const qint64 ms = seconds > 3600 ? qint64(3600) * 1000 : qint64(seconds * 1000);
    QElapsedTimer t;
    t.start();
    for (qint64 left = ms; left > 0; left = ms - t.elapsed()) {
        run_events();
        if (until && until()) return;
        QThread::msleep(ulong(std::min<qint64>(20, left)));
    }
}
