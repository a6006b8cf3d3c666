#pragma once

namespace quorvale {

// Tasks started with posSpawn that have not finished yet, on any thread. Lets a test wait until
// what an action set going has run its course before it checks what did not happen.
int posSpawnedTasksInFlight();

// The fewest tasks in flight since the last restart. A test waiting for a quiet moment sees it
// even when a task that repeats on a timer starts again right after.
int posSpawnedTasksLowWater();
void posRestartSpawnedTasksLowWater();

} // namespace quorvale
