// Staff decisions on notices: accept, reject and cancel an order, ask for its confirmation
// prints, resolve a waiter call.
#include "features/realtime/application/pos_realtime_controller.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/realtime/domain/pos_alert_sounds.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/data/api/pos_api_exception.h"

#include <QPointer>

#include <stdexcept>

namespace quorvale {

namespace {

// For order 42 and "accept" this gives /v2/pos/orders/42/accept.
QString orderPath(qint64 orderId, const char *action)
{
    return QStringLiteral("/v2/pos/orders/%1/%2").arg(orderId).arg(QLatin1String(action));
}

// Signals that no request was sent at all, as opposed to RealtimeActionFailure, which carries the
// service's error.
[[noreturn]] void failNotReady()
{
    throw std::logic_error("POS client is not ready");
}

} // namespace

// Claims the order so that one action at a time runs for it; deciding and printing share the
// claim, so a running print also holds off an accept. False means no valid order or one already
// claimed. Whoever gets true has to call endOrderAction on every way out within the same build.
bool PosRealtimeController::beginOrderAction(qint64 orderId)
{
    if (orderId <= 0 || m_state.processingOrderIds.contains(orderId))
        return false;
    PosRealtimeState next = m_state;
    next.processingOrderIds.insert(orderId);
    setState(std::move(next));
    return true;
}

void PosRealtimeController::endOrderAction(qint64 orderId)
{
    // Releasing an order that is not claimed publishes no state change.
    if (!m_state.processingOrderIds.contains(orderId))
        return;
    PosRealtimeState next = m_state;
    next.processingOrderIds.remove(orderId);
    setState(std::move(next));
}

// Gives null while the terminal is not signed in; callers must check before sending.
std::shared_ptr<PosApiClient> PosRealtimeController::actionClient()
{
    if (m_scope.read(posSessionStateProvider).phase != PosSessionPhase::authenticated)
        return nullptr;
    return m_scope.read(posApiClientProvider);
}

void PosRealtimeController::handleActionUnauthorized(int statusCode)
{
    if (statusCode == 401)
        m_scope.read(posSessionControllerProvider).handleUnauthorized();
}

// Sends one staff action and turns an API error into RealtimeActionFailure with the same code and
// message. Other exceptions pass through unchanged. The shared client is held by the task, so it
// lives until the answer is in.
QCoro::Task<QJsonObject> PosRealtimeController::runNoticeAction(
    std::shared_ptr<PosApiClient> client, QString path, QJsonObject body, QString scope)
{
    QPointer<PosRealtimeController> self(this);
    try {
        auto request = client->post(path, body, scope);
        QJsonObject answer = co_await std::move(request);
        co_return answer;
    } catch (const PosApiException &error) {
        // The controller may be gone by the time the error arrives; the failure is still thrown to
        // the caller, only the session handling is skipped.
        if (self)
            handleActionUnauthorized(error.statusCode());
        throw RealtimeActionFailure(error.code(), error.message());
    }
}

// Common path of accept, reject and cancel: claim the order, send, then resolve the notice. The
// notice is resolved only after the service has agreed, so a failed request leaves it open for
// another try.
QCoro::Task<> PosRealtimeController::decideOrder(PosRealtimeNotice notice, OrderDecision decision)
{
    const qint64 orderId = notice.orderId;
    // Without an order there is nothing to decide at the service, so the notice is simply
    // dismissed and the task ends without an error.
    if (orderId <= 0) {
        dismissNotice(notice.eventId);
        co_return;
    }
    // A second press while the first is still running ends here quietly and sends nothing.
    if (!beginOrderAction(orderId))
        co_return;
    std::shared_ptr<PosApiClient> client = actionClient();
    if (!client) {
        // The claim is given back before throwing; otherwise the order would stay in
        // processingOrderIds and later actions on it would be refused.
        endOrderAction(orderId);
        failNotReady();
    }
    QString path;
    QJsonObject body;
    QString scope;
    // Every decision sets its own path and scope; accept alone sends an empty body, the other two
    // give a reason.
    switch (decision) {
    case OrderDecision::accept:
        path = orderPath(orderId, "accept");
        scope = QStringLiteral("order-accept");
        break;
    case OrderDecision::reject:
        path = orderPath(orderId, "reject");
        body.insert(QStringLiteral("reason"), QStringLiteral("POS rejected from notification"));
        scope = QStringLiteral("order-reject");
        break;
    case OrderDecision::cancelUnpaid:
        path = orderPath(orderId, "cancel-unpaid");
        body.insert(QStringLiteral("reason"), QStringLiteral("customer_left_without_payment"));
        scope = QStringLiteral("order-cancel-unpaid");
        break;
    }
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    // Only this build's state may change; a session change has already dropped the flag.
    auto current = [&] { return self && isCurrent(generation); };
    try {
        auto sending = runNoticeAction(client, path, body, scope);
        co_await std::move(sending);
    } catch (...) {
        if (current())
            endOrderAction(orderId);
        // Passed on after the claim is released, so the caller learns of the failure and the order
        // can be tried again.
        throw;
    }
    if (!current())
        co_return;
    // From here on nothing waits. The notice is resolved before the claim is released, so no state
    // in between shows the order free with its notice still open.
    markOrderNoticeResolved(orderId);
    if (decision == OrderDecision::reject)
        posSpawn(playAlertSound(posAlertRejectSoundAsset()));
    notifyOperationalRefresh(true);
    endOrderAction(orderId);
}

QCoro::Task<> PosRealtimeController::acceptOrderNotice(PosRealtimeNotice notice)
{
    auto deciding = decideOrder(notice, OrderDecision::accept);
    co_await std::move(deciding);
}

QCoro::Task<> PosRealtimeController::rejectOrderNotice(PosRealtimeNotice notice)
{
    auto deciding = decideOrder(notice, OrderDecision::reject);
    co_await std::move(deciding);
}

QCoro::Task<> PosRealtimeController::cancelPendingPaymentOrderNotice(PosRealtimeNotice notice)
{
    auto deciding = decideOrder(notice, OrderDecision::cancelUnpaid);
    co_await std::move(deciding);
}

// Returns the number of print jobs the service queued. 0 also stands for a notice without an order
// and for an order that is already claimed; in both cases no request goes out.
QCoro::Task<int> PosRealtimeController::requestOrderPrint(PosRealtimeNotice notice,
                                                          bool paymentConfirmation)
{
    const qint64 orderId = notice.orderId;
    if (orderId <= 0 || !beginOrderAction(orderId))
        co_return 0;
    std::shared_ptr<PosApiClient> client = actionClient();
    if (!client) {
        endOrderAction(orderId);
        failNotReady();
    }
    const QString path = paymentConfirmation ? orderPath(orderId, "payment-confirmation-print")
                                             : orderPath(orderId, "confirmation-prints");
    const QString scope = paymentConfirmation ? QStringLiteral("payment-confirmation-print")
                                              : QStringLiteral("order-confirmation-print");
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    auto current = [&] { return self && isCurrent(generation); };
    QJsonObject answer;
    try {
        auto sending = runNoticeAction(client, path, QJsonObject(), scope);
        answer = co_await std::move(sending);
    } catch (...) {
        if (current())
            endOrderAction(orderId);
        throw;
    }
    // A missing or unusable count is taken as 0.
    const int queued =
        int(json::numberIntValue(answer.value(QStringLiteral("jobs_queued"))).value_or(0));
    // The jobs are queued at the service whatever happened here, so the count is still returned;
    // only the state of the newer build is left alone.
    if (!current())
        co_return queued;
    // The summary on the notices belongs to the order confirmation, so a payment confirmation does
    // not change it.
    if (!paymentConfirmation) {
        // With a count of 2, for example, the notices show pending at once instead of waiting for
        // news of the jobs. With 0 the current summary is fetched from the service.
        if (queued >= 1) {
            OrderConfirmationPrintSummary pending;
            pending.state = OrderConfirmationPrintState::pending;
            updateOrderConfirmationPrint(orderId, pending);
        } else {
            // Runs on its own, so the claim is released without waiting for the lookup. It covers
            // all waiting orders, not just this one.
            posSpawn(reconcileOrderAcceptanceNotices(client));
        }
    }
    endOrderAction(orderId);
    co_return queued;
}

QCoro::Task<int> PosRealtimeController::printOrderConfirmationNotice(PosRealtimeNotice notice)
{
    auto printing = requestOrderPrint(notice, false);
    const int queued = co_await std::move(printing);
    co_return queued;
}

QCoro::Task<int> PosRealtimeController::printPaymentConfirmationNotice(PosRealtimeNotice notice)
{
    auto printing = requestOrderPrint(notice, true);
    const int queued = co_await std::move(printing);
    co_return queued;
}

// Works by waiter call id and takes no order claim. A failed request leaves through the exception
// before the notice is marked, so the call stays open.
QCoro::Task<> PosRealtimeController::resolveWaiterCallNotice(PosRealtimeNotice notice)
{
    const qint64 waiterCallId = notice.waiterCallId;
    if (waiterCallId <= 0) {
        dismissNotice(notice.eventId);
        co_return;
    }
    std::shared_ptr<PosApiClient> client = actionClient();
    if (!client)
        failNotReady();
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    // The scope contains the id, for call 7 waiter-call-resolve-7, whereas the order actions use a
    // fixed text for each kind of action.
    auto sending = runNoticeAction(client,
        QStringLiteral("/v2/pos/waiter-calls/%1/resolve").arg(waiterCallId), QJsonObject(),
        QStringLiteral("waiter-call-resolve-%1").arg(waiterCallId));
    co_await std::move(sending);
    // After a rebuild the notices belong to another build, so the resolved call is not marked
    // there.
    if (!self || !isCurrent(generation))
        co_return;
    markWaiterCallResolved(waiterCallId);
    notifyOperationalRefresh(false);
}

} // namespace quorvale
