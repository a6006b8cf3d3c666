#pragma once

#include "core/scope.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_types.h"

#include <QFuture>

namespace quorvale {

// The one local database; its file opens on the first statement and closes with the scope.
extern const Provider<POSLocalDatabase> posLocalDatabaseProvider;

// The durable job queue over that database.
extern const Provider<POSLocalQueueRepository> posLocalQueueRepositoryProvider;

// The queue's summary, asked once when first read and kept until the provider is invalidated
// (processors do so after every run, screens when they refresh).
class POSLocalQueueSummaryValue
{
public:
    explicit POSLocalQueueSummaryValue(POSLocalQueueRepository &repository);

    QFuture<POSLocalQueueSummary> future() const { return m_future; }
    QCoro::Task<POSLocalQueueSummary> value() const;

private:
    QFuture<POSLocalQueueSummary> m_future;
};

extern const Provider<POSLocalQueueSummaryValue> posLocalQueueSummaryProvider;

} // namespace quorvale
