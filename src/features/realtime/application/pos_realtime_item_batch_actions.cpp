// Guests' additions to open orders: the review staff read before deciding, and the decision.
#include "features/realtime/application/pos_realtime_controller.h"

#include "core/pos_async.h"
#include "features/realtime/domain/pos_alert_sounds.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/data/api/pos_api_exception.h"

#include <QPointer>

#include <stdexcept>

namespace quorvale {

namespace {

// Both values are needed to address an addition on the server. Without them `loadItemBatchReview`
// throws, while `decideItemBatch` dismisses the notice.
bool namesAddition(const PosRealtimeNotice &notice)
{
    return notice.orderId > 0 && !notice.batchNo.isEmpty();
}

} // namespace

// Reads the order afresh and picks the addition out of it, so staff decide on its present content
// and not on the notice. API errors are passed on as `RealtimeActionFailure`.
QCoro::Task<PosItemBatchReview> PosRealtimeController::loadItemBatchReview(
    PosRealtimeNotice notice)
{
    if (!namesAddition(notice))
        throw RealtimeActionFailure(QStringLiteral("BAD_REQUEST"),
                                    QStringLiteral("The addition reference is incomplete"));
    std::shared_ptr<PosApiClient> client = actionClient();
    if (!client)
        throw RealtimeActionFailure(QStringLiteral("POS_SESSION_REQUIRED"),
                                    QStringLiteral("POS client is not ready"));
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    QJsonObject order;
    try {
        auto reading = client->getOrder(notice.orderId);
        order = co_await std::move(reading);
    } catch (const PosApiException &error) {
        // The status is acted on only if the build that sent the request is still current;
        // otherwise an old session's refusal would affect the new one.
        if (self && isCurrent(generation))
            handleActionUnauthorized(error.statusCode());
        throw RealtimeActionFailure(error.code(), error.message());
    }
    try {
        PosItemBatchReview review = PosItemBatchReview::fromOrder(order, notice);
        co_return review;
    } catch (const RealtimeActionFailure &failure) {
        // Another terminal decided meanwhile: the notices of this addition are done.
        if (failure.code() == QLatin1String("ORDER_BATCH_ALREADY_DECIDED") && self
            && isCurrent(generation))
            markItemBatchNoticeResolved(notice.batchNo);
        // Thrown on even after the notices are resolved, so the caller learns that there is
        // nothing left to decide.
        throw;
    }
}

// Accepts the addition when `reason` has no value and rejects it otherwise. False means nothing
// was sent; true means the server took the decision.
QCoro::Task<bool> PosRealtimeController::decideItemBatch(PosRealtimeNotice notice,
                                                         std::optional<QString> reason)
{
    const qint64 orderId = notice.orderId;
    if (!namesAddition(notice)) {
        dismissNotice(notice.eventId);
        co_return false;
    }
    if (reason) {
        *reason = reason->trimmed();
        // A reason of blanks only is empty after trimming and is refused. This check comes before
        // `beginOrderAction`, so throwing here leaves no flag behind.
        if (reason->isEmpty())
            throw RealtimeActionFailure(QStringLiteral("BAD_REQUEST"),
                                        QStringLiteral("A rejection reason is required"));
    }
    // From here on, each way out within the same build has to call `endOrderAction` with this
    // order id, or the order stays marked as busy.
    if (!beginOrderAction(orderId))
        co_return false;
    std::shared_ptr<PosApiClient> client = actionClient();
    if (!client) {
        endOrderAction(orderId);
        throw std::logic_error("POS client is not ready");
    }
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    // Only this build's state may change; a session change has already dropped the flag.
    auto current = [&] { return self && isCurrent(generation); };
    try {
        // The client refuses a batch number that is not a plain id before sending anything.
        auto sending = reason ? client->rejectOrderItemBatch(orderId, notice.batchNo, *reason)
                              : client->acceptOrderItemBatch(orderId, notice.batchNo);
        co_await std::move(sending);
    } catch (const PosApiException &error) {
        if (current()) {
            endOrderAction(orderId);
            handleActionUnauthorized(error.statusCode());
        }
        throw RealtimeActionFailure(error.code(), error.message());
    } catch (...) {
        // Other exceptions are passed on unchanged, but the order's flag still has to be released
        // first.
        if (current())
            endOrderAction(orderId);
        throw;
    }
    // The server has already taken the decision, so the answer is true, yet the notices and flags
    // of a newer build are left alone.
    if (!current())
        co_return true;
    // Done only after the server has answered, so a failed request leaves the notice open for
    // another try.
    markItemBatchNoticeResolved(notice.batchNo);
    if (reason)
        posSpawn(playAlertSound(posAlertRejectSoundAsset()));
    notifyOperationalRefresh(true);
    endOrderAction(orderId);
    co_return true;
}

QCoro::Task<bool> PosRealtimeController::acceptItemBatchNotice(PosRealtimeNotice notice)
{
    auto deciding = decideItemBatch(notice, std::nullopt);
    const bool sent = co_await std::move(deciding);
    co_return sent;
}

// A blank reason still counts as a rejection: the optional holds a value, so `decideItemBatch`
// throws and never falls through to accepting.
QCoro::Task<bool> PosRealtimeController::rejectItemBatchNotice(PosRealtimeNotice notice,
                                                               QString reason)
{
    auto deciding = decideItemBatch(notice, reason);
    const bool sent = co_await std::move(deciding);
    co_return sent;
}

} // namespace quorvale
