// Payment methods, the fiscal policy, payments, settlement bills and refunds. Every write here
// takes the caller's key: checkout keeps one key for a whole attempt, so the service counts a
// repeated write once.
#include "shared/data/api/pos_api_client.h"

#include "shared/data/api/pos_request_fields.h"

namespace quorvale {

namespace {

// Covers money on the till: payment methods, fiscal policy, settlement bills, payments and
// refunds. A bill is created from order ids, may be merged, split into groups or given payers, and
// is then named as the target of a payment; a refund in turn names the payment transaction.
// Actions on an existing bill get their path from billPath, and the methods hand back the task
// from get, put or post without waiting on it.
QString billPath(qint64 settlementBillId, const char *action)
{
    return QStringLiteral("/v2/pos/settlement-bills/%1/%2")
        .arg(settlementBillId)
        .arg(QLatin1String(action));
}

} // namespace

QCoro::Task<QJsonObject> PosApiClient::listPaymentMethods()
{
    return get(QStringLiteral("/v2/pos/payment-methods"));
}

QCoro::Task<QJsonObject> PosApiClient::getFiscalPolicy(qint64 totalMinor)
{
    // The total is always sent, so a total of 0 is asked about as 0 and not treated as missing.
    return get(QStringLiteral("/v2/pos/fiscal-policy"),
               PosRequestFields().always("total_minor", totalMinor).query());
}

QCoro::Task<QJsonObject> PosApiClient::createPayment(PaymentRequest payment,
                                                     std::optional<QString> idempotencyKey)
{
    // Ties the payment to its bill. The payer id is added only when positive, so a bill paid
    // without separate payers has no payer field.
    const QJsonObject allocation = PosRequestFields()
                                       .always("target_type", QStringLiteral("settlement_bill"))
                                       .always("target_id", payment.settlementBillId)
                                       .always("amount_minor", payment.amountMinor)
                                       .ifPositive("settlement_bill_payer_id", payment.payerId)
                                       .body();
    // The amount appears twice, here and in the single allocation, and both come from
    // payment.amountMinor so they cannot differ. Paying 2500 on bill 31 with 3000 handed over
    // sends amount_minor 2500 in both places and received_amount_minor 3000; the 500 of change is
    // not computed here. Spreading one payment over several bills would need more allocations
    // whose amounts add up.
    const QJsonObject body = PosRequestFields()
                                 .always("payment_method_id", payment.paymentMethodId)
                                 .always("amount_minor", payment.amountMinor)
                                 .ifGiven("received_amount_minor", payment.receivedAmountMinor)
                                 .ifGiven("fiscal_recipient", payment.fiscalRecipient)
                                 .always("allocations", QJsonArray{allocation})
                                 .body();
    return post(QStringLiteral("/v2/pos/payment-transactions"), body,
                QStringLiteral("payment-create"), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject>
PosApiClient::createSettlementBill(QList<qint64> orderIds,
                                   std::optional<qint64> tableSessionPartyId,
                                   std::optional<QString> idempotencyKey)
{
    // An unset party id and one of 0 both leave the field out. The order list is sent even when
    // empty, so callers that need at least one order must check before calling.
    const QJsonObject body = PosRequestFields()
                                 .always("order_ids", posIdList(orderIds))
                                 .ifPositive("table_session_party_id", tableSessionPartyId)
                                 .body();
    return post(QStringLiteral("/v2/pos/settlement-bills"), body, QStringLiteral("bill-create"),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::getSettlementBill(qint64 settlementBillId)
{
    return get(QStringLiteral("/v2/pos/settlement-bills/%1").arg(settlementBillId));
}

QCoro::Task<QJsonObject> PosApiClient::mergeSettlementBills(qint64 targetBillId,
                                                            QList<qint64> sourceBillIds,
                                                            std::optional<QString> idempotencyKey)
{
    // The bill in the path is the target, and the bills in the body are merged into it: target 31
    // with sources 32 and 33 posts to /v2/pos/settlement-bills/31/merge. The fixed reason
    // describes undoing a split to edit the order again, so a merge for another purpose would need
    // its own reason.
    const QJsonObject body = PosRequestFields()
                                 .always("source_bill_ids", posIdList(sourceBillIds))
                                 .always("merge_strategy", QStringLiteral("merge"))
                                 .always("reason", QStringLiteral("split_return_to_edit"))
                                 .body();
    return post(billPath(targetBillId, "merge"), body, QStringLiteral("bill-merge"),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::splitBillGroups(qint64 settlementBillId, QString splitMode,
                                                       QJsonArray groups,
                                                       std::optional<QString> idempotencyKey)
{
    // The groups are passed on as the caller built them. Their layout, and whether it fits
    // splitMode, is not checked here.
    const QJsonObject body =
        PosRequestFields().always("split_mode", splitMode).always("groups", groups).body();
    return post(billPath(settlementBillId, "split-groups"), body,
                QStringLiteral("bill-split-groups"), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::replaceBillPayers(qint64 settlementBillId, QString splitMode,
                                                         QJsonArray payers,
                                                         std::optional<QString> idempotencyKey)
{
    // Sends the whole payer list with PUT. Existing payers are not read or combined here, so the
    // caller has to pass every payer the bill should keep.
    const QJsonObject body =
        PosRequestFields().always("split_mode", splitMode).always("payers", payers).body();
    return put(billPath(settlementBillId, "payers"), body, QStringLiteral("bill-payers"),
               std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::printGuestCheck(qint64 settlementBillId)
{
    // The request has no fields, and no caller key is accepted, unlike the bill changes above.
    return post(billPath(settlementBillId, "guest-check-prints"), {},
                QStringLiteral("guest-check-print"));
}

// The optional key comes before the optional order id, so a caller with an order but no key has to
// pass std::nullopt in between.
QCoro::Task<QJsonObject> PosApiClient::createRefund(qint64 paymentTransactionId, qint64 amountMinor,
                                                    QString reason,
                                                    std::optional<QString> idempotencyKey,
                                                    std::optional<qint64> orderId)
{
    // The amount is always stated, so a full refund needs the full amount; 0 does not stand for
    // "everything". The order id is added only when set and positive.
    const QJsonObject body = PosRequestFields()
                                 .always("payment_transaction_id", paymentTransactionId)
                                 .always("amount_minor", amountMinor)
                                 .always("reason", reason)
                                 .ifPositive("order_id", orderId)
                                 .body();
    return post(QStringLiteral("/v2/pos/payment-refunds"), body, QStringLiteral("refund-create"),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::completeManualRefund(qint64 refundId,
                                                            std::optional<QString> idempotencyKey)
{
    // Expects the id of the refund, not of the payment transaction that createRefund takes.
    return post(QStringLiteral("/v2/pos/payment-refunds/%1/complete").arg(refundId), {},
                QStringLiteral("refund-complete"), std::move(idempotencyKey));
}

} // namespace quorvale
