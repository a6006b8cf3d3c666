/*
 * Passes each benefit operation on to the REST client and waits for the answer. The two previews
 * are parsed into a value, order operations return the service's JSON as it came, and the coupon
 * operations return nothing. No failure is caught here, so whatever the client or the parsing
 * throws reaches the caller that awaits the task. Idempotency keys come from the caller and go
 * through unchanged; repeating an operation under its old key is therefore the caller's job.
 */
#include "features/cashier/data/cashier_benefits_repository.h"

namespace quorvale {

// Every operation copies the client before its first wait, so a repository dropped while a
// call is out does not take the call with it.

ApiCashierBenefitsRepository::ApiCashierBenefitsRepository(std::shared_ptr<PosApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<CashierBenefitsPreview> ApiCashierBenefitsRepository::previewOrder(
    CashierOrderPreviewRequest request)
{
    // A QCoro task runs at once up to its first wait, so the member is read while the repository
    // still exists. After the wait only locals and parameters are used, which live in the
    // coroutine's frame.
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call
        = client->previewOrder(request.order, request.memberCouponId, request.idempotencyKey);
    // The request was taken by value and stays in this frame until the answer is in, so the
    // caller's own copy may go away meanwhile.
    const QJsonObject answer = co_await std::move(call);
    co_return CashierBenefitsPreview::fromJson(answer);
}

// Unlike the draft preview this takes no idempotency key; the order is named by its id, and the
// member and code are the ones to try on it.
QCoro::Task<CashierBenefitsPreview> ApiCashierBenefitsRepository::previewExistingOrder(
    qint64 orderId, qint64 membershipId, QString promotionCode)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call
        = client->previewExistingOrderBenefits(orderId, membershipId, promotionCode);
    const QJsonObject answer = co_await std::move(call);
    co_return CashierBenefitsPreview::fromJson(answer);
}

QCoro::Task<QJsonObject> ApiCashierBenefitsRepository::getOrder(qint64 orderId)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call = client->getOrder(orderId);
    const QJsonObject order = co_await std::move(call);
    co_return order;
}

QCoro::Task<> ApiCashierBenefitsRepository::redeemMemberCoupon(
    qint64 couponId, qint64 orderId, QString idempotencyKey)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call = client->redeemMemberCoupon(couponId, orderId, idempotencyKey);
    // The answer is dropped, but the wait is still needed: it tells the caller when the redemption
    // is done and carries its failure. A caller that wants the order as it is afterwards has to
    // read it with getOrder.
    co_await std::move(call);
}

QCoro::Task<> ApiCashierBenefitsRepository::voidMemberCoupon(
    qint64 couponId, QString idempotencyKey)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call = client->voidMemberCouponRedemption(couponId, idempotencyKey);
    co_await std::move(call);
}

// The approval token is handed on even when empty; this method makes no check of its own and
// relies on the client to leave an empty one out.
QCoro::Task<QJsonObject> ApiCashierBenefitsRepository::updateOrderMembership(
    qint64 orderId, qint64 membershipId, QString approvalToken, QString idempotencyKey)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call
        = client->updateOrderMembership(orderId, membershipId, approvalToken, idempotencyKey);
    const QJsonObject order = co_await std::move(call);
    co_return order;
}

QCoro::Task<QJsonObject> ApiCashierBenefitsRepository::updateOrderPromotionCode(
    qint64 orderId, QString promotionCode, QString idempotencyKey)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call
        = client->updateOrderPromotionCode(orderId, promotionCode, idempotencyKey);
    const QJsonObject order = co_await std::move(call);
    co_return order;
}

QCoro::Task<QJsonObject> ApiCashierBenefitsRepository::voidAdjustment(
    qint64 orderId, qint64 adjustmentId, QString reason, QString idempotencyKey)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call
        = client->voidOrderAdjustment(orderId, adjustmentId, reason, idempotencyKey);
    const QJsonObject order = co_await std::move(call);
    co_return order;
}

QCoro::Task<QJsonObject> ApiCashierBenefitsRepository::applyDiscount(
    qint64 orderId, PosApiClient::OrderDiscount discount, QString idempotencyKey)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call = client->applyOrderDiscount(orderId, discount, idempotencyKey);
    const QJsonObject order = co_await std::move(call);
    co_return order;
}

QCoro::Task<QJsonObject> ApiCashierBenefitsRepository::applyItemGift(qint64 orderId,
    qint64 orderItemId, QString reasonCode, QString reason, QString approvalToken,
    QString idempotencyKey)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call = client->giftOrderItem(
        orderId, orderItemId, reasonCode, reason, approvalToken, idempotencyKey);
    const QJsonObject order = co_await std::move(call);
    co_return order;
}

} // namespace quorvale
