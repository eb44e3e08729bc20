// SPDX-License-Identifier: MIT
#pragma once
// Runs the GUI thread's event loop until a condition holds; a generous timeout only keeps a
// broken build from hanging.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QTimer tick; // wakes the loop so the condition is looked at even with no other event
    tick.start(5);
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets the event loop run for a while (to see that nothing more happens).
inline void runEventsFor(int ms)
{
    waitUntil([] { return false; }, ms);
}
