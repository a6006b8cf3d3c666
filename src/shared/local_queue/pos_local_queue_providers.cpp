/*
 * Wires the database, the queue over it and the queue's summary into the scope, each provider
 * reading the one before it. The summary value starts its query on construction and shares the
 * answer through a future, so several readers cost one query.
 */
#include "shared/local_queue/pos_local_queue_providers.h"

#include "core/pos_async.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"

#include <QPromise>

namespace quorvale {

namespace {

QCoro::Task<> fulfil(QCoro::Task<POSLocalQueueSummary> summary,
    std::shared_ptr<QPromise<POSLocalQueueSummary>> promise)
{
    // Nobody awaits this task's own result, so an exception is handed to the future, where readers
    // of the summary meet it.
    try {
        promise->addResult(co_await std::move(summary));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Needed after success and failure alike: without it the future would never finish.
    promise->finish();
}

} // namespace

const Provider<POSLocalDatabase> posLocalDatabaseProvider { { "posLocalDatabaseProvider" },
    [](Scope &) { return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase()); } };

const Provider<POSLocalQueueRepository> posLocalQueueRepositoryProvider {
    { "posLocalQueueRepositoryProvider" },
    [](Scope &scope) -> std::unique_ptr<POSLocalQueueRepository> {
        return std::make_unique<SqlPOSLocalQueueRepository>(scope.read(posLocalDatabaseProvider));
    }
};

POSLocalQueueSummaryValue::POSLocalQueueSummaryValue(POSLocalQueueRepository &repository)
{
    auto promise = std::make_shared<QPromise<POSLocalQueueSummary>>();
    m_future = promise->future();
    promise->start();
    // The task keeps the promise, so a value that is dropped before the answer comes is safe.
    posSpawn(fulfil(repository.summary(), promise));
}

QCoro::Task<POSLocalQueueSummary> POSLocalQueueSummaryValue::value() const
{
    // The copy lives in the coroutine's frame, so the wait goes on even if this object is
    // destroyed meanwhile.
    QFuture<POSLocalQueueSummary> future = m_future;
    co_return co_await future;
}

const Provider<POSLocalQueueSummaryValue> posLocalQueueSummaryProvider {
    { "posLocalQueueSummaryProvider" },
    [](Scope &scope) {
        return std::make_unique<POSLocalQueueSummaryValue>(
            scope.read(posLocalQueueRepositoryProvider));
    }
};

} // namespace quorvale
