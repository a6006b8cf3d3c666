// Orders: listing, creation and preview, and the actions staff take on an order.
#include "shared/data/api/pos_api_client.h"

#include "shared/data/api/pos_request_fields.h"

namespace quorvale {

namespace {

// Lists, previews and creates orders, and sends the staff actions on them, from accepting and
// adjusting to printing and waiter calls. Creation and preview share one body builder, and actions
// on a single order share orderPath. Most methods return the task from get or post directly; the
// two item batch methods are coroutines, because they check a text id before sending.
QString orderPath(qint64 orderId, const char *action)
{
    return QStringLiteral("/v2/pos/orders/%1/%2").arg(orderId).arg(QLatin1String(action));
}

// Preview and creation send the same fields apart from the coupon, so what was previewed matches
// what is created. The ifGiven fields depend on whether a value is set, not on its size: a coupon
// id holding 0 is sent, while an unset one is left out. Items are always sent, even as an empty
// list.
QJsonObject orderBody(const PosApiClient::OrderRequest &order,
                      const std::optional<qint64> &memberCouponId)
{
    return PosRequestFields()
        .always("order_type", order.orderType)
        .always("lang_code", order.langCode)
        .ifGiven("membership_id", order.membershipId)
        .ifGiven("member_coupon_id", memberCouponId)
        .ifGiven("promotion_code", order.promotionCode)
        .ifGiven("table_id", order.tableId)
        .ifGiven("table_session_id", order.tableSessionId)
        .ifGiven("table_session_party_id", order.tableSessionPartyId)
        .ifGiven("guest_count", order.guestCount)
        .always("items", order.items)
        .body();
}

QString itemBatchPath(qint64 orderId, const QString &batchId, const char *action)
{
    return QStringLiteral("/v2/pos/orders/%1/item-batches/%2/%3")
        .arg(orderId)
        .arg(posPathSegment(batchId))
        .arg(QLatin1String(action));
}

} // namespace

QCoro::Task<QJsonObject> PosApiClient::listOrders(int page, int pageSize, QString status,
                                                  QString paymentStatus, qint64 tableSessionId,
                                                  bool pendingItemBatches)
{
    // Unused filters are left out, not sent as blanks: page 1, size 50, empty texts, session 0 and
    // false give just page and page_size. A false pendingItemBatches therefore means "do not
    // filter", not "orders without pending batches".
    const QUrlQuery query = PosRequestFields()
                                .always("page", page)
                                .always("page_size", pageSize)
                                .ifNotEmpty("status", status)
                                .ifNotEmpty("payment_status", paymentStatus)
                                .ifPositive("table_session_id", tableSessionId)
                                .ifTrue("pending_item_batches", pendingItemBatches)
                                .query();
    return get(QStringLiteral("/v2/pos/orders"), query);
}

QCoro::Task<QJsonObject> PosApiClient::getOrder(qint64 orderId)
{
    return get(QStringLiteral("/v2/pos/orders/%1").arg(orderId));
}

QCoro::Task<QJsonObject> PosApiClient::createOrder(OrderRequest order,
                                                   std::optional<QString> idempotencyKey)
{
    // Creation passes no coupon, whereas previewOrder can include one. A coupon is redeemed
    // through redeemMemberCoupon, which needs the id of an existing order.
    return post(QStringLiteral("/v2/pos/orders"), orderBody(order, std::nullopt),
                QStringLiteral("order-create"), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::previewOrder(OrderRequest order,
                                                    std::optional<qint64> memberCouponId,
                                                    std::optional<QString> idempotencyKey)
{
    return post(QStringLiteral("/v2/pos/order-previews"), orderBody(order, memberCouponId),
                QStringLiteral("order-preview"), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::addOrderItems(qint64 orderId, QJsonArray items,
                                                     std::optional<QString> idempotencyKey)
{
    // Only the new items belong in this list, as the fixed reason marks the request as an append.
    // Changes to items already on the order go through adjustOrderItems.
    const QJsonObject body = PosRequestFields()
                                 .always("items", items)
                                 .always("reason", QStringLiteral("pos_append"))
                                 .body();
    return post(orderPath(orderId, "items"), body, QStringLiteral("order-add-items"),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::acceptOrder(qint64 orderId)
{
    return post(orderPath(orderId, "accept"), {}, QStringLiteral("order-accept"));
}

QCoro::Task<QJsonObject> PosApiClient::rejectOrder(qint64 orderId, QString reason)
{
    // An empty reason is left out here, while rejectOrderItemBatch sends its reason even when
    // empty.
    return post(orderPath(orderId, "reject"),
                PosRequestFields().ifNotEmpty("reason", reason).body(),
                QStringLiteral("order-reject"));
}

QCoro::Task<QJsonObject> PosApiClient::completeOrder(qint64 orderId)
{
    // The same text is sent both as the reason and as the confirmation of fulfilment. It states
    // that the customer has collected the order, so the call suits pickup and not other ways of
    // finishing an order.
    const QJsonObject body =
        PosRequestFields()
            .always("reason", QStringLiteral("customer_picked_up"))
            .always("fulfillment_confirmation", QStringLiteral("customer_picked_up"))
            .body();
    return post(orderPath(orderId, "complete"), body, QStringLiteral("order-complete"));
}

QCoro::Task<QJsonObject> PosApiClient::cancelPendingPaymentOrder(qint64 orderId)
{
    // The reason is fixed to a customer leaving without paying; a cancellation for another cause
    // would need its own text.
    const QJsonObject body =
        PosRequestFields().always("reason", QStringLiteral("customer_left_without_payment")).body();
    return post(orderPath(orderId, "cancel-unpaid"), body, QStringLiteral("order-cancel-unpaid"));
}

// A coroutine, so whatever is thrown while checking the id reaches the caller through the task and
// not at the call itself. The batch id is text, unlike the numeric order id, and is taken by value
// so it lives in the coroutine frame.
QCoro::Task<QJsonObject> PosApiClient::acceptOrderItemBatch(qint64 orderId, QString batchId)
{
    // Keeps the client alive until the request has finished, even if the caller releases it while
    // waiting.
    auto self = shared_from_this();
    // The check comes first, so an id that makes it throw never leads to a request. The path and
    // the label then both use the checked value and not the raw argument.
    const QString batch = posCheckedTextId(batchId);
    co_return co_await self->post(itemBatchPath(orderId, batch, "accept"), {},
                                  QStringLiteral("order-item-batch-accept-") + batch);
}

QCoro::Task<QJsonObject> PosApiClient::rejectOrderItemBatch(qint64 orderId, QString batchId,
                                                            QString reason)
{
    auto self = shared_from_this();
    // Same order as in acceptOrderItemBatch: check the id, then build the path and label from the
    // result.
    const QString batch = posCheckedTextId(batchId);
    co_return co_await self->post(itemBatchPath(orderId, batch, "reject"),
                                  PosRequestFields().always("reason", reason).body(),
                                  QStringLiteral("order-item-batch-reject-") + batch);
}

QCoro::Task<QJsonObject> PosApiClient::adjustOrderItems(qint64 orderId, QJsonArray items,
                                                        QString reasonCode, QString reasonText,
                                                        QString approvalToken,
                                                        std::optional<QString> idempotencyKey)
{
    // The free text is called reason_text here, whereas most other requests use reason, so the
    // field names cannot be copied between them. The approval token is sent only when there is
    // one.
    const QJsonObject body = PosRequestFields()
                                 .always("items", items)
                                 .always("reason_code", reasonCode)
                                 .always("reason_text", reasonText)
                                 .ifNotEmpty("approval_token", approvalToken)
                                 .body();
    return post(orderPath(orderId, "item-adjustments"), body,
                QStringLiteral("order-item-adjust-%1").arg(orderId), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::printOrderConfirmation(qint64 orderId)
{
    return post(orderPath(orderId, "confirmation-prints"), {},
                QStringLiteral("order-confirmation-print"));
}

QCoro::Task<QJsonObject> PosApiClient::printPaymentConfirmation(qint64 orderId)
{
    // This path ends in the singular "print", while the order confirmation above uses
    // "confirmation-prints". The two spellings are separate paths and must not be made alike.
    return post(orderPath(orderId, "payment-confirmation-print"), {},
                QStringLiteral("payment-confirmation-print"));
}

QCoro::Task<QJsonObject> PosApiClient::reprintReceipt(qint64 orderId)
{
    return post(orderPath(orderId, "receipt-reprints"), {}, QStringLiteral("receipt-reprint"));
}

QCoro::Task<QJsonObject> PosApiClient::resolveWaiterCall(qint64 waiterCallId)
{
    // Waiter calls are addressed by their own id, outside the orders path, so orderPath does not
    // apply. Call 12 gives the label waiter-call-resolve-12.
    return post(QStringLiteral("/v2/pos/waiter-calls/%1/resolve").arg(waiterCallId), {},
                QStringLiteral("waiter-call-resolve-%1").arg(waiterCallId));
}

} // namespace quorvale
