// Notices that must not be lost while the socket was down: additions awaiting approval and
// transfer proofs awaiting review, recreated from the service's lists.
#include "features/realtime/application/pos_realtime_controller.h"

#include "core/json_readers.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/realtime/domain/pos_realtime_events.h"
#include "features/realtime/domain/pos_realtime_notice_list.h"
#include "shared/data/api/pos_api_client.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace quorvale {

namespace {

using Events = PosRealtimeEvents;

} // namespace

// `announce` is the verdict of the push that put the notice in the list, so a notice that was no
// news stays silent here too.
void PosRealtimeController::announceIfLive(const PosRealtimeNotice &notice, bool announce,
                                           const QString &language)
{
    // The catch-up of a connection announces only its first open decision, afterwards.
    if (announce && !m_catchingUp)
        scheduleNoticeReminder(notice.message, language);
}

// Rebuilds from the full order the two figures of one batch. A parent item of 1200 with a child of
// 300 and a price line of -200 give an item_count of 1 and a batch_total_minor of 1300.
QJsonObject PosRealtimeController::recoveredBatchFacts(const QJsonObject &order,
                                                       const QString &batchNo)
{
    qint64 count = 0;
    qint64 total = 0;
    for (const QJsonObject &item : json::objectList(order.value(QLatin1String("items")))) {
        const QString status = item.value(QLatin1String("status")).toString();
        if (item.value(QLatin1String("add_batch_no")).toString() != batchNo
            || (status != QLatin1String("pending_acceptance") && status != QLatin1String("active")))
            continue;
        total += json::intValue(item.value(QLatin1String("total_minor"))).value_or(0);
        // A child's amount counts towards the total, but the child is no item of its own; a
        // missing parent id reads as 0 and so marks a parent.
        if (json::intValue(item.value(QLatin1String("parent_order_item_id"))).value_or(0) == 0)
            ++count;
    }
    for (const QJsonObject &line : json::objectList(order.value(QLatin1String("price_lines")))) {
        if (line.value(QLatin1String("add_batch_no")).toString() == batchNo)
            total += json::intValue(line.value(QLatin1String("amount_minor"))).value_or(0);
    }
    return {{QStringLiteral("item_count"), count}, {QStringLiteral("batch_total_minor"), total}};
}

// The same batch number gives the same id in every pass, so a batch found again is not given a new
// identity. The id is below zero: a magnitude of 41 becomes -42, and the largest, 2^63 - 1,
// becomes exactly the lowest qint64.
qint64 PosRealtimeController::forgedBatchEventId(const QString &batchNo)
{
    // A hash taken as 0 .. 2^63 - 1, so "minus one minus it" cannot overflow.
    const qint64 magnitude = static_cast<qint64>(qHash(batchNo) & 0x7fffffffffffffffULL);
    return -1 - magnitude;
}

// Reads the list once, then pushes a notice for each request that still waits and has no open
// notice yet. It only adds: a notice whose request is gone from the list is left as it is.
QCoro::Task<> PosRealtimeController::recoverPendingManualTransferNotices(
    std::shared_ptr<PosApiClient> client)
{
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    QJsonObject page;
    try {
        page = co_await client->listManualTransferRequests();
    } catch (const PosApiException &) {
        // A failed call, a 401 included, ends the pass with the notices untouched.
        co_return;
    }
    // The controller may have been destroyed or rebuilt during the call. `self` has to be tested
    // first, since isCurrent() is a member.
    if (!self || !isCurrent(generation))
        co_return;
    const QString language = currentLangCode();
    for (const QJsonObject &request : json::objectList(page.value(QLatin1String("items")))) {
        const QString status = Events::firstString(request, {"status"});
        const qint64 requestId = Events::firstInt(request, {"id", "request_id"});
        if ((status != QLatin1String("proof_submitted") && status != QLatin1String("reviewing"))
            || requestId < 1)
            continue;
        // A resolved notice does not count as listed, so a request that waits again gets a fresh
        // one.
        const bool listed = std::any_of(m_state.notices.cbegin(), m_state.notices.cend(),
                                        [requestId](const PosRealtimeNotice &notice) {
                                            return !notice.resolved
                                                && notice.manualTransferRequestId == requestId;
                                        });
        if (listed)
            continue;
        PosRealtimeEnvelope event;
        // The list gives no event id, so the negated request id stands in: request 42 becomes -42.
        // The check for ids below 1 above keeps this under zero.
        event.eventId = -requestId;
        event.eventType = QStringLiteral("payment.manual_transfer.proof_submitted");
        event.priority = QStringLiteral("high");
        // Only a null or absent submitted_at falls back to created_at.
        const QJsonValue submitted = request.value(QLatin1String("submitted_at"));
        const QString created = (submitted.isNull() || submitted.isUndefined())
            ? request.value(QLatin1String("created_at")).toString()
            : submitted.toString();
        event.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
        event.payload = request;
        if (const auto notice
            = Events::noticeFromEvent(event, language, QDateTime::currentDateTimeUtc()))
            announceIfLive(*notice, pushNotice(*notice), language);
    }
}

// Works in three steps: collects all pages of the order list, reads each order in full for its
// submitted batches, then publishes the result at once. Only a complete read may resolve notices,
// because a batch missing from a partial one may simply not have been reached.
QCoro::Task<> PosRealtimeController::recoverPendingItemBatchNotices(
    std::shared_ptr<PosApiClient> client)
{
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    // To be asked after every co_await, before any member is touched.
    auto current = [&] { return self && isCurrent(generation); };
    // The notices are gathered and pushed together once the orders are read, so that a pass
    // that finds only what the list already shows changes nothing: pushed one by one, each
    // addition would move to the top (two of one order even replace each other in turn, each
    // time as news) though nothing happened.
    QList<PosRealtimeNotice> recovered;
    QString language;
    // Pushes what was read, in order, and resolves the additions not among `seen` (when
    // given): the service no longer lists them as waiting.
    auto publish = [&](const std::optional<QSet<QString>> &seen) {
        // Built on a copy, because m_state.notices must stay unchanged as the baseline for each
        // push and for the comparison below.
        QList<PosRealtimeNotice> next = m_state.notices;
        QList<std::pair<PosRealtimeNotice, bool>> pushed;
        for (const PosRealtimeNotice &notice : std::as_const(recovered)) {
            PosRealtimeNoticeList::Push push
                = PosRealtimeNoticeList::push(next, notice, m_acknowledgedKeys, m_state.notices);
            next = std::move(push.notices);
            pushed.append({notice, push.announce});
        }
        bool resolved = false;
        if (seen) {
            for (PosRealtimeNotice &notice : next) {
                if (notice.requiresItemBatchDecision() && !seen->contains(notice.batchNo)) {
                    notice = notice.copyWith({.hiddenFromPopup = true, .resolved = true});
                    resolved = true;
                }
            }
        }
        // Order is ignored here: the same notices in another sequence count as no change, so
        // neither the list is replaced nor anything announced.
        if (std::is_permutation(next.cbegin(), next.cend(), m_state.notices.cbegin(),
                                m_state.notices.cend()))
            return;
        replaceNoticeState(std::move(next));
        // The announcements come after the new list is in place and use the verdicts kept from the
        // pushes.
        for (const auto &[notice, announce] : std::as_const(pushed))
            announceIfLive(notice, announce, language);
        if (resolved)
            stopNoticeReminder();
    };
    bool unauthorized = false;
    try {
        QList<QJsonObject> orders;
        for (int pageNo = 1;; ++pageNo) {
            auto awaited = client->listOrders(pageNo, 100, {}, {}, 0, true);
            const QJsonObject page = co_await std::move(awaited);
            if (!current())
                co_return;
            const QList<QJsonObject> items = json::objectList(page.value(QLatin1String("items")));
            orders.append(items);
            // Without a total the page's own size is used, which ends the loop after that page.
            // With a total of 250, full pages bring 100 and 200 orders and the third ends it at
            // 250; an empty page ends it even if the total was never reached.
            const qint64 total = json::intValue(page.value(QLatin1String("total")))
                                     .value_or(items.size());
            if (items.isEmpty() || orders.size() >= total)
                break;
        }
        QSet<QString> seen;
        // Still empty if a page failed to load, but then `recovered` is empty as well and
        // publish() changes nothing.
        language = currentLangCode();
        for (const QJsonObject &listed : std::as_const(orders)) {
            const qint64 orderId = Events::firstInt(listed, {"id", "order_id"});
            if (orderId <= 0)
                continue;
            auto awaited2 = client->getOrder(orderId);
            const QJsonObject order = co_await std::move(awaited2);
            if (!current())
                co_return;
            for (const QJsonObject &batch : json::objectList(order.value(QLatin1String("item_batches")))) {
                const QString batchNo = Events::firstString(batch, {"batch_no"});
                if (batch.value(QLatin1String("status")).toString() != QLatin1String("submitted")
                    || batchNo.isEmpty())
                    continue;
                // Noted before the notice is built, so that a batch that yields none still keeps
                // its existing notice from being resolved.
                seen.insert(batchNo);
                PosRealtimeEnvelope event;
                event.eventId = forgedBatchEventId(batchNo);
                event.eventType = QStringLiteral("order.item_batch.submitted");
                event.priority = QStringLiteral("high");
                event.createdAt = QDateTime::fromString(
                    batch.value(QLatin1String("submitted_at")).toString(), Qt::ISODateWithMs);
                // Later layers win: the batch's fields replace the order's of the same name, such
                // as status, and the computed figures replace both.
                QJsonObject payload = order;
                for (auto it = batch.constBegin(); it != batch.constEnd(); ++it)
                    payload.insert(it.key(), it.value());
                const QJsonObject facts = recoveredBatchFacts(order, batchNo);
                for (auto it = facts.constBegin(); it != facts.constEnd(); ++it)
                    payload.insert(it.key(), it.value());
                // Written last, so that no field of the batch can displace the id of the order it
                // belongs to.
                payload.insert(QStringLiteral("order_id"), orderId);
                event.payload = payload;
                if (const auto notice
                    = Events::noticeFromEvent(event, language, QDateTime::currentDateTimeUtc()))
                    recovered.append(*notice);
            }
        }
        publish(seen);
    } catch (const PosApiException &error) {
        // Only remembered here, so that the notices already read are published before the session
        // deals with the 401.
        unauthorized = error.statusCode() == 401;
        // What was read before the failure still counts; nothing is resolved on a partial read.
        if (current())
            publish(std::nullopt);
    }
    if (unauthorized && current())
        m_scope.read(posSessionControllerProvider).handleUnauthorized();
}

} // namespace quorvale
