// The notice list of the realtime controller, and the notices staff dismissed.
#include "features/realtime/application/pos_realtime_controller.h"

#include "core/json_readers.h"
#include "features/realtime/domain/pos_realtime_notice_list.h"
#include "core/pos_async.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/preferences/pos_preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace quorvale {

namespace {

// The notice stays in the list as a resolved entry that the popup no longer shows; taking it out
// of the list is left to dismissNotice.
PosRealtimeNotice resolvedNotice(const PosRealtimeNotice &notice)
{
    return notice.copyWith({.hiddenFromPopup = true, .resolved = true});
}

} // namespace

bool PosRealtimeController::isNoticeAcknowledged(const PosRealtimeNotice &notice) const
{
    return m_acknowledgedKeys.contains(PosRealtimeNoticeList::acknowledgementKey(notice));
}

// The notice is taken by value because the task can outlive the list entry it came from:
// dismissNotice replaces the list right after spawning this.
QCoro::Task<> PosRealtimeController::rememberNoticeAcknowledged(PosRealtimeNotice notice)
{
    // The key enters memory before the write is awaited, so isNoticeAcknowledged and pushNotice
    // take it into account while the preference is still being stored.
    m_acknowledgedKeys = PosRealtimeNoticeList::remember(
        m_acknowledgedKeys, PosRealtimeNoticeList::acknowledgementKey(notice));
    // The complete key list is written each time as one JSON array, for example ["a","b"], so a
    // later write also carries the keys of an earlier one that failed.
    const QString text = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(m_acknowledgedKeys)).toJson(QJsonDocument::Compact));
    auto awaited = preferences().setString(acknowledgedNoticeKeysPrefsKey(), text);
    co_await std::move(awaited);
}

// Starting from a copy of m_state carries the connected flag and processingOrderIds over; only the
// notices change.
void PosRealtimeController::replaceNoticeState(QList<PosRealtimeNotice> notices)
{
    PosRealtimeState next = m_state;
    next.notices = std::move(notices);
    setState(std::move(next));
}

// The list that push returns is published in either case; the result only tells the caller whether
// this notice should be announced.
bool PosRealtimeController::pushNotice(const PosRealtimeNotice &incoming)
{
    PosRealtimeNoticeList::Push pushed
        = PosRealtimeNoticeList::push(m_state.notices, incoming, m_acknowledgedKeys);
    replaceNoticeState(std::move(pushed.notices));
    return pushed.announce;
}

// The match function is called exactly once per notice, in list order, and may therefore collect
// results of its own, as markItemBatchNoticeResolved does. The loop works on a copy, so the state
// is published once with all changes, and also when nothing matched.
void PosRealtimeController::resolveNotices(
    const std::function<bool(const PosRealtimeNotice &)> &match)
{
    QList<PosRealtimeNotice> next = m_state.notices;
    for (PosRealtimeNotice &notice : next) {
        if (match(notice))
            notice = resolvedNotice(notice);
    }
    replaceNoticeState(std::move(next));
}

// Other kinds of notice for the same order stay open, because the event type has to match too. The
// reminder stops even if no notice is found.
void PosRealtimeController::markOrderNoticeResolved(qint64 orderId)
{
    stopNoticeReminder();
    resolveNotices([orderId](const PosRealtimeNotice &notice) {
        return notice.orderId == orderId && notice.eventType == QLatin1String("order.created");
    });
}

// Returns true only if an open notice of the batch was found, so a second call for the same batch
// gives false. Unlike the other resolving methods, it leaves the reminder running when nothing
// matched.
bool PosRealtimeController::markItemBatchNoticeResolved(const QString &batchNo)
{
    // An empty number would match the notices that carry no batch at all.
    if (batchNo.isEmpty())
        return false;
    bool matched = false;
    resolveNotices([&](const PosRealtimeNotice &notice) {
        const bool hit = !notice.resolved && notice.batchNo == batchNo;
        matched = matched || hit;
        return hit;
    });
    if (matched)
        stopNoticeReminder();
    return matched;
}

// Expects a real call id; resolveWaiterCallNotice turns away ids of 0 and below before it gets
// here.
void PosRealtimeController::markWaiterCallResolved(qint64 waiterCallId)
{
    stopNoticeReminder();
    resolveNotices([waiterCallId](const PosRealtimeNotice &notice) {
        return notice.waiterCallId == waiterCallId;
    });
}

// Returns the order the request belongs to, so that a caller knowing only the request can go on
// with the order. A given orderId of 1 or more is returned as it is; otherwise the first notice of
// the request with an order supplies it, and 0 means none was found. With request 7 and notices
// holding orders 0 and 42, the result is 42.
qint64 PosRealtimeController::resolveManualTransferNotice(qint64 requestId, qint64 orderId)
{
    stopNoticeReminder();
    if (orderId < 1) {
        orderId = 0;
        for (const PosRealtimeNotice &notice : std::as_const(m_state.notices)) {
            if (notice.manualTransferRequestId == requestId && notice.orderId > 0) {
                orderId = notice.orderId;
                break;
            }
        }
    }
    QList<PosRealtimeNotice> next = m_state.notices;
    for (PosRealtimeNotice &notice : next) {
        // The request's own notices are resolved, while notices held back because of this request
        // are released and otherwise keep their state. Those suppressed by another request are not
        // touched.
        if (notice.manualTransferRequestId == requestId)
            notice = resolvedNotice(notice);
        else if (notice.suppressedByManualTransferRequestId == requestId)
            notice = notice.copyWith({.suppressedByManualTransferRequestId = 0});
    }
    replaceNoticeState(std::move(next));
    return orderId;
}

void PosRealtimeController::updateOrderConfirmationPrint(
    qint64 orderId, const OrderConfirmationPrintSummary &summary)
{
    QList<PosRealtimeNotice> next = m_state.notices;
    for (PosRealtimeNotice &notice : next) {
        if (notice.orderId == orderId)
            notice = notice.copyWith({.orderConfirmationPrint = summary});
    }
    replaceNoticeState(std::move(next));
}

void PosRealtimeController::dismissNotice(qint64 eventId)
{
    QList<PosRealtimeNotice> next;
    // Several notices may share the event id: all of them leave the list, but only the first one's
    // key is remembered.
    bool remembered = false;
    for (const PosRealtimeNotice &notice : std::as_const(m_state.notices)) {
        if (notice.eventId != eventId) {
            next.append(notice);
        } else if (!remembered) {
            remembered = true;
            // A failed write keeps the key in memory until the next start.
            posSpawn(rememberNoticeAcknowledged(notice));
        }
    }
    cancelNoticeReminder();
    // The list is replaced after the loop, since the loop reads m_state.notices itself.
    replaceNoticeState(std::move(next));
}

// Snoozing only hides the notice from the popup. It stays unresolved in the list and no key is
// remembered, in contrast to dismissNotice.
void PosRealtimeController::snoozeNotice(qint64 eventId)
{
    cancelNoticeReminder();
    QList<PosRealtimeNotice> next = m_state.notices;
    for (PosRealtimeNotice &notice : next) {
        if (notice.eventId == eventId)
            notice = notice.copyWith({.hiddenFromPopup = true});
    }
    replaceNoticeState(std::move(next));
}

void PosRealtimeController::snoozeAllNotices()
{
    cancelNoticeReminder();
    QList<PosRealtimeNotice> next = m_state.notices;
    for (PosRealtimeNotice &notice : next)
        notice = notice.copyWith({.hiddenFromPopup = true});
    replaceNoticeState(std::move(next));
}

// Brings notices that wait for acceptance or payment in line with the service. One listing of
// submitted orders answers for most of them at once; each order missing from it is then asked for
// singly before its notice may be resolved.
QCoro::Task<> PosRealtimeController::reconcileOrderAcceptanceNotices(
    std::shared_ptr<PosApiClient> client)
{
    if (!client)
        co_return;
    // The ids are collected before the first wait, because the notice list can change while a
    // request is running. Two notices of one order lead to one lookup.
    QList<qint64> orderIds;
    for (const PosRealtimeNotice &notice : std::as_const(m_state.notices)) {
        if ((notice.requiresOrderAcceptance() || notice.requiresPaymentBeforeAcceptance())
            && notice.orderId > 0 && !orderIds.contains(notice.orderId)) {
            orderIds.append(notice.orderId);
        }
    }
    if (orderIds.isEmpty())
        co_return;
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    QJsonObject page;
    try {
        auto awaited2 = client->listOrders(1, 100, QStringLiteral("submitted"));
        page = co_await std::move(awaited2);
    } catch (const PosApiException &) {
        // Without the listing nothing is known, so all notices stay as they are; recoverRealtime
        // comes back here on a later pass.
        co_return;
    }
    if (!self || !isCurrent(generation))
        co_return;
    QHash<qint64, QJsonObject> submitted;
    for (const QJsonValue &item : page.value(QLatin1String("items")).toArray()) {
        const QJsonValue id = item.toObject().value(QLatin1String("id"));
        // Only a JSON number counts as an id: 12 is kept, while the text "12" becomes 0 and the
        // entry is skipped.
        const qint64 orderId = id.isDouble() ? json::intValue(id).value_or(0) : 0;
        if (item.isObject() && orderId >= 1)
            submitted.insert(orderId, item.toObject());
    }
    for (const qint64 orderId : std::as_const(orderIds)) {
        const auto listed = submitted.constFind(orderId);
        // A listed order still awaits a decision, so its notice stays open and only takes over the
        // current print summary.
        if (listed != submitted.constEnd()) {
            updateOrderConfirmationPrint(orderId, OrderConfirmationPrintSummary::fromJson(listed->value(
                                                      QLatin1String("order_confirmation_print"))));
            continue;
        }
        // Absence from the listing is no proof of a decision: the order may be pending or lie
        // beyond the page that was asked for.
        bool settled = false;
        try {
            auto awaited3 = client->getOrder(orderId);
            const QJsonObject order = co_await std::move(awaited3);
            const QString status = order.value(QLatin1String("status")).toString().trimmed();
            settled = status != QLatin1String("submitted") && status != QLatin1String("pending");
        } catch (const PosApiException &error) {
            // An order the service no longer knows needs no decision. Any other API error, such as
            // a 500, leaves the notice open for a later pass.
            settled = error.statusCode() == 404 || error.code() == QLatin1String("NOT_FOUND");
        }
        // Checked again for each order, since every getOrder is a wait during which the controller
        // may go away or be rebuilt.
        if (!self || !isCurrent(generation))
            co_return;
        if (settled)
            markOrderNoticeResolved(orderId);
    }
}

} // namespace quorvale
