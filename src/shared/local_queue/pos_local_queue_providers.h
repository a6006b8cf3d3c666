#pragma once

#include "core/scope.h"
#include "shared/local_queue/pos_local_queue_types.h"

namespace quorvale {

// Holds the queue's one SQLite connection; created on first read.
extern const Provider<POSLocalQueueRepository> posLocalQueueRepositoryProvider;

} // namespace quorvale
