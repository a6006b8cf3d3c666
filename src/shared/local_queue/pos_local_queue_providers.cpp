#include "shared/local_queue/pos_local_queue_providers.h"

#include <stdexcept>

namespace quorvale {

const Provider<POSLocalQueueRepository> posLocalQueueRepositoryProvider{
    {"posLocalQueueRepositoryProvider"},
    [](Scope &) -> std::unique_ptr<POSLocalQueueRepository> {
        throw std::runtime_error("the local queue is not available");
    }};

} // namespace quorvale
