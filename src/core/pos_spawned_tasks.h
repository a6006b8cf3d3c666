#pragma once

namespace quorvale {

// Tasks started with posSpawn that have not finished yet, on any thread. Lets a test wait until
// what an action set going has run its course before it checks what did not happen.
int posSpawnedTasksInFlight();

} // namespace quorvale
