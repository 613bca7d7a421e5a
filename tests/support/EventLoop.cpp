/*
 * Runs Qt events in slices of up to 5 ms on the calling thread, so timers and queued calls fire
 * while a test waits.
 */
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace orvo::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        // Tested after the condition, so one that already holds succeeds even with a zero limit.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void spin(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace orvo::test
