/*
 * Computes the notice list that results from a new notice, and keeps the keys of dismissed
 * matters. A push first looks for open repeats, then links transfer proofs with order notices,
 * then rebuilds the list with the new notice in front. The caller's lists are never changed: it
 * gets a new list and a flag saying whether to announce the notice.
 */
#include "features/realtime/domain/pos_realtime_notice_list.h"

#include "core/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvale {

namespace {

const QString kOrderCreated = QStringLiteral("order.created");

// The same event, waiter call, transfer request or addition.
bool sameMatter(const PosRealtimeNotice &a, const PosRealtimeNotice &b)
{
    // The guards matter because 0 and an empty batch number mean "none"; without them, two notices
    // that both lack a waiter call would count as the same matter.
    return a.eventId == b.eventId || (a.waiterCallId >= 1 && a.waiterCallId == b.waiterCallId)
        || (a.manualTransferRequestId >= 1
            && a.manualTransferRequestId == b.manualTransferRequestId)
        || (!a.batchNo.isEmpty() && a.batchNo == b.batchNo);
}

} // namespace

PosRealtimeNoticeList::Push PosRealtimeNoticeList::push(const QList<PosRealtimeNotice> &listed,
                                                        const PosRealtimeNotice &incoming,
                                                        const QStringList &acknowledgedKeys,
                                                        const QList<PosRealtimeNotice> &held)
{
    const bool acknowledged = acknowledgedKeys.contains(acknowledgementKey(incoming));
    bool duplicate = false;
    // An open matter brought again (a recovery pass, a replay) keeps what staff did to it: a
    // snoozed notice stays off the shelf.
    bool snoozed = false;
    // Resolved notices are skipped, so a matter that comes back after its decision is announced as
    // new.
    for (const QList<PosRealtimeNotice> *list : {&listed, &held}) {
        for (const PosRealtimeNotice &notice : *list) {
            if (notice.resolved || !sameMatter(notice, incoming))
                continue;
            duplicate = true;
            snoozed = snoozed || notice.hiddenFromPopup;
        }
    }
    PosRealtimeNotice inserted = incoming;
    if (acknowledged || snoozed)
        inserted.hiddenFromPopup = true;

    // A transfer proof hides the open order notice of its order until the proof is decided.
    QList<PosRealtimeNotice> others = listed;
    // The proof and the order notice can arrive in either order. This branch marks order notices
    // already listed; the next one marks an order notice that arrives after its proof.
    if (incoming.requiresManualTransferReview() && incoming.orderId > 0) {
        for (PosRealtimeNotice &notice : others) {
            if (!notice.resolved && notice.eventType == kOrderCreated
                && notice.orderId == incoming.orderId) {
                notice = notice.copyWith(
                    {.suppressedByManualTransferRequestId = incoming.manualTransferRequestId});
            }
        }
    } else if (incoming.eventType == kOrderCreated && incoming.orderId > 0) {
        for (const PosRealtimeNotice &notice : std::as_const(others)) {
            if (!notice.resolved
                && notice.eventType == QLatin1String("payment.manual_transfer.proof_submitted")
                && notice.manualTransferRequestId > 0 && notice.orderId == incoming.orderId) {
                // The list is newest first, so the newest open proof of the order is the one
                // recorded.
                inserted.suppressedByManualTransferRequestId = notice.manualTransferRequestId;
                break;
            }
        }
    }

    Push out;
    out.notices.append(inserted);
    for (const PosRealtimeNotice &notice : std::as_const(others)) {
        // This is wider than the duplicate test. A second addition to order 815 with another event
        // id and batch number takes the place of the first, yet is still announced because it is a
        // different matter.
        const bool replaced = sameMatter(notice, incoming)
            || (incoming.orderId > 0 && notice.orderId == incoming.orderId
                && notice.eventType == incoming.eventType);
        if (!replaced)
            out.notices.append(notice);
    }
    // Cuts from the tail, which holds the oldest: with 50 listed and none replaced, the list
    // reaches 51 and the last one goes.
    if (out.notices.size() > maxNotices)
        out.notices.resize(maxNotices);
    out.announce = !duplicate && !acknowledged;
    return out;
}

QString PosRealtimeNoticeList::acknowledgementKey(const PosRealtimeNotice &notice)
{
    // The most specific id comes first. A proof that also names an order is keyed by its transfer
    // request, so dismissing it does not silence a later request for the same order.
    if (notice.manualTransferRequestId > 0)
        return QStringLiteral("manual-transfer:%1").arg(notice.manualTransferRequestId);
    if (notice.waiterCallId > 0)
        return QStringLiteral("waiter-call:%1").arg(notice.waiterCallId);
    if (!notice.batchNo.isEmpty())
        return QStringLiteral("item-batch:") + notice.batchNo;
    if (notice.orderId < 1)
        return QStringLiteral("%1:event:%2").arg(notice.eventType).arg(notice.eventId);
    return QStringLiteral("%1:order:%2").arg(notice.eventType).arg(notice.orderId);
}

QStringList PosRealtimeNoticeList::decodeAcknowledgedKeys(const std::optional<QString> &text)
{
    QStringList keys;
    if (!text || text->trimmed().isEmpty())
        return keys;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    // Text that is not valid JSON gives a null document, which is not an array either, so it also
    // ends here with no keys.
    if (!document.isArray())
        return keys;
    for (const QJsonValue &value : document.array()) {
        const auto key = json::stringValue(value);
        if (!key || keys.contains(*key))
            continue;
        keys.append(*key);
        if (keys.size() == maxAcknowledgedKeys)
            break;
    }
    return keys;
}

QStringList PosRealtimeNoticeList::remember(QStringList keys, const QString &key)
{
    // Removing the key before adding it keeps it unique. With 100 keys stored, a known key only
    // moves to the end, while a new one pushes out the first.
    keys.removeAll(key);
    keys.append(key);
    while (keys.size() > maxAcknowledgedKeys)
        keys.removeFirst();
    return keys;
}

} // namespace quorvale
