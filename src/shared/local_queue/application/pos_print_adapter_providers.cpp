/*
 * Asks a print adapter once whether it is available and keeps the answer in a future. Constructing
 * the status value starts the question, and a spawned coroutine fulfils the promise. Readers then
 * either peek with current() or wait with value().
 */
#include "shared/local_queue/application/pos_print_adapter_providers.h"

#include "core/pos_async.h"
#include "shared/printing/health/pos_printer_health_controller.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace quorvale {

namespace {

// Both pointers are taken by value, so the coroutine keeps the adapter and the promise alive even
// if the status value is destroyed first.
QCoro::Task<> answerAvailability(std::shared_ptr<POSPrintAdapter> adapter,
                                 std::shared_ptr<QPromise<POSPrintAdapterStatus>> promise)
{
    try {
        auto asking = adapter->isAvailable();
        const bool available = co_await std::move(asking);
        promise->addResult(POSPrintAdapterStatus{available});
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Reached after an answer and after an exception alike; without it those awaiting the future
    // would never resume.
    promise->finish();
}

} // namespace

const Provider<std::shared_ptr<POSPrintAdapter>> posPrintAdapterProvider{
    {"posPrintAdapterProvider"}, [](Scope &) -> std::unique_ptr<std::shared_ptr<POSPrintAdapter>> {
        throw std::runtime_error("The network print adapter is not built yet.");
    }};

POSPrintAdapterStatusValue::POSPrintAdapterStatusValue(std::shared_ptr<POSPrintAdapter> adapter)
{
    auto promise = std::make_shared<QPromise<POSPrintAdapterStatus>>();
    m_future = promise->future();
    promise->start();
    posSpawn(answerAvailability(std::move(adapter), promise));
}

POSPrintAdapterStatus POSPrintAdapterStatusValue::current() const
{
    // Asking an unfinished future for its result would block the thread, so the default status is
    // returned until the answer is in, and also after a failure.
    if (!m_future.isFinished() || m_future.resultCount() == 0)
        return {};
    try {
        return m_future.result();
    } catch (...) {
        return {};
    }
}

QCoro::Task<POSPrintAdapterStatus> POSPrintAdapterStatusValue::value() const
{
    // The copy lives in the coroutine, so waiting does not depend on this object. Unlike
    // current(), a failure reaches the caller as an exception.
    QFuture<POSPrintAdapterStatus> future = m_future;
    co_return co_await future;
}

const Provider<POSPrintAdapterStatusValue> posPrintAdapterStatusProvider{
    {"posPrintAdapterStatusProvider"}, [](Scope &scope) {
        return std::make_unique<POSPrintAdapterStatusValue>(scope.read(posPrintAdapterProvider));
    }};

} // namespace quorvale
