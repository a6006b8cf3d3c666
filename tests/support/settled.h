#pragma once

#include "core/pos_spawned_tasks.h"

#include <QCoreApplication>
#include <QTest>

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
    const bool drained = QTest::qWaitFor(
        [background] { return quorvale::posSpawnedTasksInFlight() <= background; }, timeoutMs);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return drained && quorvale::posSpawnedTasksInFlight() <= background;
}

} // namespace quorvale::test
