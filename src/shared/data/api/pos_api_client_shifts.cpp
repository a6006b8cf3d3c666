// Cash shifts, the cash drawer and the review of bank-transfer payments.
#include "shared/data/api/pos_api_client.h"

#include "shared/data/api/pos_request_fields.h"

namespace quorvale {

QCoro::Task<QJsonObject> PosApiClient::getCurrentShift()
{
    return get(QStringLiteral("/v2/pos/shifts/current"));
}

QCoro::Task<QJsonObject> PosApiClient::getShiftXReport()
{
    return get(QStringLiteral("/v2/pos/shifts/current/x-report"));
}

QCoro::Task<QJsonObject> PosApiClient::getShiftOpeningPreview()
{
    return get(QStringLiteral("/v2/pos/shifts/opening-preview"));
}

// Opens a shift with its starting cash, given as a whole number of minor units so that no
// fractions are involved.
QCoro::Task<QJsonObject> PosApiClient::openShift(qint64 openingCashMinor,
                                                 QJsonArray openingPaymentSummaries,
                                                 std::optional<QString> idempotencyKey)
{
    // An opening cash of 0 is still sent, as an empty drawer is a valid count. Payment summaries
    // are left out when the array is empty, which closeShift does not do.
    const QJsonObject body = PosRequestFields()
                                 .always("opening_cash_minor", openingCashMinor)
                                 .ifNotEmpty("opening_payment_summaries", openingPaymentSummaries)
                                 .body();
    return post(QStringLiteral("/v2/pos/shifts"), body, QStringLiteral("shift-open"),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::closeShift(qint64 shiftId, qint64 countedCashMinor,
                                                  QJsonArray paymentSummaries,
                                                  std::optional<QString> idempotencyKey)
{
    // Both members are always present: a counted cash of 0 and an empty summary array are sent as
    // such, not dropped.
    const QJsonObject body = PosRequestFields()
                                 .always("counted_cash_minor", countedCashMinor)
                                 .always("payment_summaries", paymentSummaries)
                                 .body();
    // The shift id is only in the path; the scope "shift-close" is the same for every shift. A
    // caller that wants to tie a repeat to an earlier attempt passes its own key.
    return post(QStringLiteral("/v2/pos/shifts/%1/close").arg(shiftId), body,
                QStringLiteral("shift-close"), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::createCashDrawerEvent(QString eventType, QString reason,
                                                             qint64 amountMinor,
                                                             QString approvalToken,
                                                             std::optional<QString> idempotencyKey)
{
    // Only the event type is certain to be in the body. An amount of 0 is left out while a
    // negative one is sent, and an empty reason or approval token is omitted. The reason is not
    // trimmed, so one made of spaces still counts as given.
    const QJsonObject body = PosRequestFields()
                                 .always("event_type", eventType)
                                 .ifNonZero("amount_minor", amountMinor)
                                 .ifNotEmpty("reason", reason)
                                 .ifNotEmpty("approval_token", approvalToken)
                                 .body();
    return post(QStringLiteral("/v2/pos/cash-drawer-events"), body, QStringLiteral("cash-drawer"),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::getManualTransferSummary()
{
    return get(QStringLiteral("/v2/pos/terminals/manual-transfer-summary"));
}

// Lists transfer requests, optionally narrowed by a search text and a status.
QCoro::Task<QJsonObject> PosApiClient::listManualTransferRequests(QString searchText,
                                                                  QString status)
{
    // Page and size are fixed, so one call asks for the first 100 matches at most. Both filters
    // are trimmed before the emptiness test: a status of "  " drops the filter instead of
    // searching for blanks.
    const QUrlQuery query = PosRequestFields()
                                .always("page", 1)
                                .always("page_size", 100)
                                .ifNotEmpty("status", status.trimmed())
                                .ifNotEmpty("q", searchText.trimmed())
                                .query();
    return get(QStringLiteral("/v2/pos/terminals/manual-transfer-requests"), query);
}

QCoro::Task<QJsonObject> PosApiClient::getManualTransferRequest(qint64 requestId)
{
    return get(QStringLiteral("/v2/pos/terminals/manual-transfer-requests/%1").arg(requestId));
}

// Fetches the proof as raw bytes. It calls sendRaw directly because the answer is an image,
// whereas get delivers a JSON object.
QCoro::Task<QByteArray> PosApiClient::getManualTransferProof(qint64 requestId, qint64 proofId)
{
    // Keeps the client alive while the image is being transferred, since this coroutine may
    // outlast its caller's pointer.
    auto self = shared_from_this();
    // A local copy, so the added Accept header applies to this request only and leaves the
    // client's other requests unchanged.
    PosHttpHeaders imageHeaders = self->headers();
    imageHeaders.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("image/*")});
    // Request 12 with proof 3 ends in "/manual-transfer-requests/12/proofs/3". The two ids are
    // filled in that order, so swapping the arg calls would address another proof. The final
    // nullopt means that no body is sent.
    co_return co_await self->sendRaw(
        "GET",
        QStringLiteral("/v2/pos/terminals/manual-transfer-requests/%1/proofs/%2")
            .arg(requestId)
            .arg(proofId),
        {}, std::move(imageHeaders), std::nullopt);
}

QCoro::Task<QJsonObject> PosApiClient::reviewManualTransfer(qint64 requestId)
{
    // The request is fully named by its path, so the body has no members. The scope includes the
    // id, which keeps reviews of different requests apart.
    return post(
        QStringLiteral("/v2/pos/terminals/manual-transfer-requests/%1/review").arg(requestId), {},
        QStringLiteral("manual-transfer-review-%1").arg(requestId));
}

// Unlike review and reject, this step lets the caller pass an idempotency key, so a repeated
// confirmation can go out under the same key as the first.
QCoro::Task<QJsonObject> PosApiClient::confirmManualTransfer(qint64 requestId,
                                                             std::optional<QString> idempotencyKey)
{
    return post(
        QStringLiteral("/v2/pos/terminals/manual-transfer-requests/%1/confirm").arg(requestId), {},
        QStringLiteral("manual-transfer-confirm-%1").arg(requestId), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::rejectManualTransfer(qint64 requestId, QString reason)
{
    // The reason is always sent, trimmed; one of spaces only arrives as an empty text. Requiring a
    // reason is left to the caller or the service.
    const QJsonObject body = PosRequestFields().always("reason", reason.trimmed()).body();
    return post(
        QStringLiteral("/v2/pos/terminals/manual-transfer-requests/%1/reject").arg(requestId), body,
        QStringLiteral("manual-transfer-reject-%1").arg(requestId));
}

} // namespace quorvale
