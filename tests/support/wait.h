// Waiting for something another program or the message loop makes happen.
// A test waits until it has happened, never for a fixed time, and the bound
// of the wait is reached only by a test that fails: it is generous, for a
// loaded machine running the sanitizers is many times slower than a quiet one.
#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace waits {

// The bound of every wait for something that comes.
constexpr int kBoundMs = 60000;

// Whether done() came true within bound_ms, asked every 20 ms; the message
// loop does not run meanwhile (for the window tests there is QTest::qWaitFor).
inline bool until(const std::function<bool()>& done, int bound_ms = kBoundMs)
{
    const QDeadlineTimer deadline(bound_ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace waits
