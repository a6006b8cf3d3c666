#pragma once

#include "core/pos_spawned_tasks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>

namespace quorvale::test {

// The positive sign a test waits for before it checks that something did NOT happen: every task
// an action started in the background (posSpawn) has finished, down to `background` tasks that
// live as long as the object under test (a link's read loop, say), and the events they posted
// have been delivered. False when that does not happen within `timeoutMs`. Where a dialog or a
// held answer keeps a task open meanwhile, count the tasks before the action:
//     const int running = posSpawnedTasksInFlight();
//     ...the action...
//     QVERIFY(settled(running));
inline bool settled(int background = 0, int timeoutMs = 10000)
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
        // Deliver what the finished tasks posted (queued calls; timers are not among them). If
        // that set nothing more going, the action has run its course.
        const int running = quorvale::posSpawnedTasksInFlight();
        QCoreApplication::sendPostedEvents();
        if (quorvale::posSpawnedTasksInFlight() <= std::max(running, background))
            break;
        if (deadline.hasExpired())
            return false;
    }
    QCoreApplication::processEvents();
    return true;
}

} // namespace quorvale::test
