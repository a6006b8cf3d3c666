/*
 * Converts realtime events between JSON and envelopes, and works out from a notice's fields which
 * staff decision it still waits for. An envelope is refused only for a bad "event_id" or
 * "requires_ack"; other odd values fall back to defaults. The four decision checks exclude one
 * another, so a notice asks for at most one thing at a time, and for none once it is resolved.
 */
#include "features/realtime/domain/pos_realtime_models.h"

#include "core/json_readers.h"

#include <cmath>

namespace quorvale {

namespace {

bool isUnpaidPaymentStatus(const QString &status)
{
    return status == QLatin1String("unpaid") || status == QLatin1String("partial")
        || status == QLatin1String("partially_paid");
}

} // namespace

// An unset optional keeps the field, while a set false or 0 is written, so a change can also lift
// a mark.
PosRealtimeNotice PosRealtimeNotice::copyWith(const Changes &changes) const
{
    PosRealtimeNotice next = *this;
    if (changes.hiddenFromPopup)
        next.hiddenFromPopup = *changes.hiddenFromPopup;
    if (changes.orderConfirmationPrint)
        next.orderConfirmationPrint = *changes.orderConfirmationPrint;
    if (changes.resolved)
        next.resolved = *changes.resolved;
    if (changes.suppressedByManualTransferRequestId)
        next.suppressedByManualTransferRequestId = *changes.suppressedByManualTransferRequestId;
    return next;
}

bool PosRealtimeNotice::requiresPaymentBeforeAcceptance() const
{
    return !resolved && eventType == QLatin1String("order.created") && orderId > 0
        && orderStatus == QLatin1String("submitted")
        && acceptanceMode == QLatin1String("auto_paid") && isUnpaidPaymentStatus(paymentStatus);
}

// Takes the submitted orders the payment check leaves over. With "auto_paid", a "partial" payment
// status asks for payment, while "paid" ends up here.
bool PosRealtimeNotice::requiresOrderAcceptance() const
{
    return !resolved && eventType == QLatin1String("order.created") && orderId > 0
        && orderStatus == QLatin1String("submitted") && !requiresPaymentBeforeAcceptance();
}

bool PosRealtimeNotice::requiresItemBatchDecision() const
{
    return !resolved && eventType == QLatin1String("order.item_batch.submitted") && orderId > 0
        && !batchNo.isEmpty() && batchStatus == QLatin1String("submitted");
}

bool PosRealtimeNotice::requiresManualTransferReview() const
{
    return !resolved && eventType == QLatin1String("payment.manual_transfer.proof_submitted")
        && manualTransferRequestId > 0;
}

std::optional<PosRealtimeEnvelope> PosRealtimeEnvelope::fromJson(const QJsonObject &event)
{
    PosRealtimeEnvelope envelope;
    const QJsonValue id = event.value(QLatin1String("event_id"));
    // Only a missing key counts as absent and leaves the id at 0. An explicit null is not a number
    // and refuses the event.
    if (!id.isUndefined()) {
        // A text, a list or an out-of-range number is not an id; "absent" is 0.
        if (!id.isDouble())
            return std::nullopt;
        // Whole numbers keep every digit (beyond 2^53 a double would round them).
        const double number = id.toDouble();
        const qint64 whole = id.toInteger(0);
        // Asking with two different defaults shows whether the number is whole: 7 gives 7 both
        // times, but 7.5 gives 0 and then 1 and goes on to the general reader.
        if (std::isfinite(number) && std::fabs(number) < 9.2e18 && whole == id.toInteger(1)) {
            envelope.eventId = whole;
        } else {
            const std::optional<qint64> parsed = json::intValue(id);
            if (!parsed)
                return std::nullopt;
            envelope.eventId = *parsed;
        }
    }
    const QJsonValue ack = event.value(QLatin1String("requires_ack"));
    // Unlike the id, a null here is treated as absent and leaves the flag false.
    if (!ack.isUndefined() && !ack.isNull()) {
        if (!ack.isBool())
            return std::nullopt;
        envelope.requiresAck = ack.toBool();
    }
    const QJsonValue type = event.value(QLatin1String("event_type"));
    if (type.isString())
        envelope.eventType = type.toString();
    envelope.payload = json::objectValue(event.value(QLatin1String("payload")));
    if (const auto priority = json::stringValue(event.value(QLatin1String("priority"))))
        envelope.priority = *priority;
    if (const auto created = json::stringValue(event.value(QLatin1String("created_at")))) {
        const QDateTime parsed = QDateTime::fromString(*created, Qt::ISODateWithMs);
        if (parsed.isValid())
            envelope.createdAt = parsed;
    }
    return envelope;
}

QJsonObject PosRealtimeEnvelope::toJson() const
{
    QJsonObject out{
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("event_type"), eventType},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("requires_ack"), requiresAck},
        {QStringLiteral("priority"), priority},
    };
    // An invalid time is left out, so reading the object back gives an empty time again.
    if (createdAt.isValid())
        out.insert(QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs));
    return out;
}

// The text for what() is built once and kept as a member, so the returned pointer stays valid as
// long as the exception does. It is built from the members because the arguments have already been
// moved from.
RealtimeActionFailure::RealtimeActionFailure(QString code, QString message)
    : m_code(std::move(code)), m_message(std::move(message)),
      m_what(QStringLiteral("%1: %2").arg(m_code, m_message).toUtf8())
{
}

} // namespace quorvale
