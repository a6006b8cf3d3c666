// Price benefits on orders, members and member coupons, and manager approvals.
#include "shared/data/api/pos_api_client.h"

#include "shared/data/api/pos_request_fields.h"

namespace quorvale {

namespace {

// Builds the requests for discounts, gifts, promotion codes, memberships, coupons and approvals,
// and returns each answer as a JSON object. Apart from approveApprovalToken, the methods are plain
// functions that fill PosRequestFields and hand back the task from get, put or post. Writes pass a
// label and, where the signature has one, the caller's idempotency key. Discount, gift and
// membership changes can carry an approval token; approving one needs its id, so it must have been
// created first.
QString orderPath(qint64 orderId, const QString &rest)
{
    return QStringLiteral("/v2/pos/orders/%1/%2").arg(orderId).arg(rest);
}

} // namespace

QCoro::Task<QJsonObject> PosApiClient::getDiscountPolicy()
{
    // The path holds no terminal id, because the method has none to put there.
    return get(QStringLiteral("/v2/pos/terminals/discount-policy"));
}

// Both fields go out whatever they hold, so an empty promotion code is sent as an empty value
// rather than left out. The method takes no caller key, unlike updateOrderPromotionCode below.
QCoro::Task<QJsonObject> PosApiClient::previewExistingOrderBenefits(qint64 orderId,
                                                                    qint64 membershipId,
                                                                    QString promotionCode)
{
    const QJsonObject body = PosRequestFields()
                                 .always("membership_id", membershipId)
                                 .always("promotion_code", promotionCode)
                                 .body();
    return post(orderPath(orderId, QStringLiteral("benefit-previews")), body,
                QStringLiteral("order-benefit-preview-%1").arg(orderId));
}

QCoro::Task<QJsonObject>
PosApiClient::updateOrderPromotionCode(qint64 orderId, QString promotionCode,
                                       std::optional<QString> idempotencyKey)
{
    // An empty code is still sent, so this call does not treat it as a missing argument.
    return put(orderPath(orderId, QStringLiteral("promotion-code")),
               PosRequestFields().always("promotion_code", promotionCode).body(),
               QStringLiteral("order-promotion-code-%1").arg(orderId), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::voidOrderAdjustment(qint64 orderId, qint64 adjustmentId,
                                                           QString reason,
                                                           std::optional<QString> idempotencyKey)
{
    // The inner arg fills in the adjustment id before orderPath sees the text. Order 42 with
    // adjustment 7 gives /v2/pos/orders/42/adjustments/7/void, while the label carries the
    // adjustment id alone.
    return post(orderPath(orderId, QStringLiteral("adjustments/%1/void").arg(adjustmentId)),
                PosRequestFields().always("reason", reason).body(),
                QStringLiteral("order-adjustment-void-%1").arg(adjustmentId),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::applyOrderDiscount(qint64 orderId, OrderDiscount discount,
                                                          std::optional<QString> idempotencyKey)
{
    // The ifPositive fields let one request serve several kinds of discount. With rateBasisPoints
    // 1000 (10 percent) and amountMinor 0, the body has rate_basis_points and no amount_minor.
    // Without a positive orderItemId no item is named. Type and reason are sent even when empty,
    // and nothing here checks that the type fits the amount or rate.
    const QJsonObject body = PosRequestFields()
                                 .always("discount_type", discount.discountType)
                                 .ifPositive("amount_minor", discount.amountMinor)
                                 .ifPositive("rate_basis_points", discount.rateBasisPoints)
                                 .ifPositive("order_item_id", discount.orderItemId)
                                 .always("reason", discount.reason)
                                 .ifNotEmpty("approval_token", discount.approvalToken)
                                 .body();
    return post(orderPath(orderId, QStringLiteral("discounts")), body,
                QStringLiteral("order-discount"), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::giftOrderItem(qint64 orderId, qint64 orderItemId,
                                                     QString reasonCode, QString reason,
                                                     QString approvalToken,
                                                     std::optional<QString> idempotencyKey)
{
    // The reason code and the free text are separate fields and both are sent even when empty; the
    // approval token is left out when there is none.
    const QJsonObject body = PosRequestFields()
                                 .always("reason_code", reasonCode)
                                 .always("reason", reason)
                                 .ifNotEmpty("approval_token", approvalToken)
                                 .body();
    return post(orderPath(orderId, QStringLiteral("items/%1/gift").arg(orderItemId)), body,
                QStringLiteral("order-gift"), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::getMembership(qint64 membershipId)
{
    return get(QStringLiteral("/v2/pos/memberships/%1").arg(membershipId));
}

QCoro::Task<QJsonObject> PosApiClient::searchMemberships(qint64 restaurantId, QString searchText)
{
    // Trimming turns "  4471 " into "4471", and a blank search still goes out with an empty q.
    // Page and size are fixed, so a caller gets at most the first 20 active matches and has to
    // narrow the text to reach others.
    const QUrlQuery query = PosRequestFields()
                                .always("q", searchText.trimmed())
                                .always("status", QStringLiteral("active"))
                                .always("page", 1)
                                .always("page_size", 20)
                                .query();
    return get(QStringLiteral("/v2/pos/restaurants/%1/memberships/search").arg(restaurantId),
               query);
}

QCoro::Task<QJsonObject> PosApiClient::redeemMemberCoupon(qint64 memberCouponId, qint64 orderId,
                                                          std::optional<QString> idempotencyKey)
{
    // The coupon is named in the path and the order in the body, so the order must already have an
    // id. The label joins both: coupon 5 on order 42 gives member-coupon-redeem-5-42.
    return post(QStringLiteral("/v2/pos/member-coupons/%1/redeem").arg(memberCouponId),
                PosRequestFields().always("order_id", orderId).body(),
                QStringLiteral("member-coupon-redeem-%1-%2").arg(memberCouponId).arg(orderId),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject>
PosApiClient::voidMemberCouponRedemption(qint64 memberCouponId,
                                         std::optional<QString> idempotencyKey)
{
    // The reason is fixed to a membership change before payment, so a caller that voids for
    // another cause would send the wrong reason. The redemption is addressed by the coupon id
    // alone, without the order.
    const QJsonObject body =
        PosRequestFields()
            .always("reason", QStringLiteral("membership_changed_before_payment"))
            .body();
    return post(QStringLiteral("/v2/pos/member-coupons/%1/redemption/void").arg(memberCouponId),
                body, QStringLiteral("member-coupon-void-%1").arg(memberCouponId),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::updateOrderMembership(qint64 orderId, qint64 membershipId,
                                                             QString approvalToken,
                                                             std::optional<QString> idempotencyKey)
{
    const QJsonObject body = PosRequestFields()
                                 .always("membership_id", membershipId)
                                 .ifNotEmpty("approval_token", approvalToken)
                                 .body();
    // The label holds order and membership, so moving order 42 from membership 8 to 9 uses a
    // different label for each target.
    return put(orderPath(orderId, QStringLiteral("membership")), body,
               QStringLiteral("order-membership-%1-%2").arg(orderId).arg(membershipId),
               std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::createApprovalToken(ApprovalRequest request)
{
    // Type and target are always sent, while a zero amount and empty currency, reason or context
    // are dropped. An amount given without a currency therefore goes out alone, as nothing here
    // ties the two together.
    const QJsonObject body = PosRequestFields()
                                 .always("approval_type", request.approvalType)
                                 .always("target_type", request.targetType)
                                 .always("target_id", request.targetId)
                                 .ifPositive("amount_minor", request.amountMinor)
                                 .ifNotEmpty("currency", request.currency)
                                 .ifNotEmpty("reason", request.reason)
                                 .ifNotEmpty("context", request.context)
                                 .body();
    return post(QStringLiteral("/v2/pos/approval-tokens"), body, QStringLiteral("approval-create"));
}

// Unlike its neighbours this is a coroutine that calls sendRaw itself, since the post calls used
// here take no extra headers and this request must carry the manager's session token. The string
// parameters are taken by value, so they live in the coroutine frame across the wait.
QCoro::Task<QJsonObject> PosApiClient::approveApprovalToken(qint64 approvalTokenId,
                                                            QString managerSessionToken,
                                                            QString reason)
{
    // Holds a shared reference so the client outlives the co_await even if the caller drops its
    // own. The client must already be owned by a shared_ptr, or shared_from_this throws.
    auto self = shared_from_this();
    // The manager's token goes even when empty; a null value would make the HTTP layer drop
    // the header.
    QByteArray managerToken = checkedHeaderValue(managerSessionToken);
    // In Qt a default QByteArray is null, while one built from "" is empty but not null, which is
    // the difference that matters here.
    if (managerToken.isNull())
        managerToken = QByteArray("");
    PosHttpHeaders headers = self->terminalHeaders();
    headers.append({"X-POS-Staff-Session-Token", managerToken});
    // With sendRaw the key header has to be added by hand. There is no caller key to pass on,
    // hence the nullopt.
    headers.append({"Idempotency-Key", checkedHeaderValue(idempotencyKeyFor(
                                           QStringLiteral("approval-approve"), std::nullopt))});
    const QByteArray answer = co_await self->sendRaw(
        "POST", QStringLiteral("/v2/pos/approval-tokens/%1/approve").arg(approvalTokenId), {},
        std::move(headers), PosRequestFields().ifNotEmpty("reason", reason).body());
    co_return asRecord(answer);
}

} // namespace quorvale
