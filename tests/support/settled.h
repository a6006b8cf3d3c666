#pragma once

#include "core/pos_spawned_tasks.h"
#include "support/patience.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <functional>

namespace quorvale::test {

// The positive sign a test waits for before it checks that something did NOT happen: every task
// an action started in the background (posSpawn) has finished, down to `background` tasks that
// live as long as the object under test (a link's read loop, say), and the events and the timers
// due at once that they left have been delivered. False when that does not happen within
// `timeoutMs`. Where a dialog or a held answer keeps a task open meanwhile, count the tasks
// before the action:
//     const int running = posSpawnedTasksInFlight();
//     ...the action...
//     QVERIFY(settled(running));
inline bool settled(int background = 0, int timeoutMs = patientTimeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The quiet moment counts even when it was brief: a pass on a timer may start again
        // before this looks.
        quorvale::posRestartSpawnedTasksLowWater();
        if (!QTest::qWaitFor(
                [background] { return quorvale::posSpawnedTasksLowWater() <= background; },
                int(deadline.remainingTime())))
            return false;
        // Deliver what the finished tasks left behind: queued calls, and timers that are already
        // due (a zero delay). If that set nothing more going, the action has run its course.
        const int running = quorvale::posSpawnedTasksInFlight();
        QCoreApplication::processEvents();
        if (quorvale::posSpawnedTasksInFlight() <= std::max(running, background))
            break;
        if (deadline.hasExpired())
            return false;
    }
    QCoreApplication::processEvents();
    return true;
}

// Work an action defers behind a timer (a debounce, a delay before a retry) is no task until the
// timer fires, so the tasks alone may look settled before it has begun. `deferred` is the sign
// that it still waits (the timer's state, a "scheduled" flag): this also waits until it is false
// with every task it set going finished, however often one starts the other again.
inline bool settled(const std::function<bool()> &deferred, int background = 0,
                    int timeoutMs = patientTimeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (!QTest::qWaitFor([&] { return !deferred(); }, int(deadline.remainingTime()))
            || !settled(background, int(deadline.remainingTime())))
            return false;
    } while (deferred());
    return true;
}

} // namespace quorvale::test
