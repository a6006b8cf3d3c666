/*
 * Builds the terminal's print adapter, wires its callbacks to the printer health controller and
 * publishes whether it can print. The status value starts one check on construction and keeps the
 * answer in a future, which can be read at once through current() or awaited through value().
 */
#include "shared/printing/adapter/pos_print_adapter_providers.h"

#include "core/pos_async.h"
#include "shared/printing/adapter/network_escpos_print_adapter.h"
#include "shared/printing/health/pos_printer_health_controller.h"

#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

namespace quorvale {

namespace {

// Turns the adapter's coroutine into a future. Both arguments are held by value, so adapter and
// promise last until the answer is in.
QCoro::Task<> answerAvailability(std::shared_ptr<POSPrintAdapter> adapter,
                                 std::shared_ptr<QPromise<POSPrintAdapterStatus>> promise)
{
    try {
        auto asking = adapter->isAvailable();
        const bool available = co_await std::move(asking);
        promise->addResult(POSPrintAdapterStatus{available});
    } catch (...) {
        // A failure is stored in the future, where value() rethrows it and current() reads it as
        // not available.
        promise->setException(std::current_exception());
    }
    // Needed on both paths; without it, whoever awaits the future would not be resumed.
    promise->finish();
}

QCoro::Task<QSet<qint64>> readyIdsOf(QPointer<POSPrinterHealthController> health)
{
    // Without a controller no printer counts as ready, and this is not an error.
    if (!health)
        co_return QSet<qint64>();
    auto asking = health->readyPrinterIds();
    co_return co_await std::move(asking);
}

} // namespace

const Provider<std::shared_ptr<POSPrintAdapter>> posPrintAdapterProvider{
    {"posPrintAdapterProvider"}, [](Scope &scope) {
        // A print that is still running when the scope goes away must not reach a controller
        // that went with it.
        QPointer<POSPrinterHealthController> health(
            &scope.read(posPrinterHealthControllerProvider));
        NetworkESCPOSPrintAdapterOptions options;
        options.readyPrinterIdsLoader = [health] { return readyIdsOf(health); };
        options.onPrinterHealthy = [health](const QString &profileId) {
            if (health)
                health->recordSuccess(profileId);
        };
        options.onPrinterFailure = [health](const QString &profileId, const QString &error) {
            if (health)
                health->recordPrintFailure(profileId, error);
        };
        return std::make_unique<std::shared_ptr<POSPrintAdapter>>(
            std::make_shared<NetworkESCPOSPrintAdapter>(std::move(options)));
    }};

POSPrintAdapterStatusValue::POSPrintAdapterStatusValue(std::shared_ptr<POSPrintAdapter> adapter)
{
    auto promise = std::make_shared<QPromise<POSPrintAdapterStatus>>();
    m_future = promise->future();
    // The promise is started before the check is spawned, because the check may finish
    // immediately.
    promise->start();
    posSpawn(answerAvailability(std::move(adapter), promise));
}

POSPrintAdapterStatus POSPrintAdapterStatusValue::current() const
{
    // Asking for the result of an unfinished future would block the thread, so this test has to
    // come first.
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
    // The copy shares the state of the member, so the wait does not depend on this object staying
    // alive.
    QFuture<POSPrintAdapterStatus> future = m_future;
    co_return co_await future;
}

const Provider<POSPrintAdapterStatusValue> posPrintAdapterStatusProvider{
    {"posPrintAdapterStatusProvider"}, [](Scope &scope) {
        return std::make_unique<POSPrintAdapterStatusValue>(scope.read(posPrintAdapterProvider));
    }};

} // namespace quorvale
