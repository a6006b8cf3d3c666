#pragma once

#include "features/cashier/data/cashier_benefits_preview.h"
#include "shared/data/api/pos_api_client.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

// A draft ticket as the preview sends it; absent members are not sent.
struct CashierOrderPreviewRequest {
    PosApiClient::OrderRequest order;
    std::optional<qint64> memberCouponId {};
    QString idempotencyKey;
};

// The service calls behind every price benefit of the cashier: previews, member coupons, the
// member and promotion code of an order, and discounts, gifts and their voids. An order JSON is
// the order object the service answers with.
class CashierBenefitsRepository
{
public:
    virtual ~CashierBenefitsRepository() = default;

    // Both previews throw json::TypeError for a malformed answer.
    virtual QCoro::Task<CashierBenefitsPreview> previewOrder(CashierOrderPreviewRequest request)
        = 0;
    virtual QCoro::Task<CashierBenefitsPreview> previewExistingOrder(
        qint64 orderId, qint64 membershipId, QString promotionCode)
        = 0;
    virtual QCoro::Task<QJsonObject> getOrder(qint64 orderId) = 0;
    virtual QCoro::Task<> redeemMemberCoupon(
        qint64 couponId, qint64 orderId, QString idempotencyKey)
        = 0;
    // The one reason the terminal gives is "membership_changed_before_payment".
    virtual QCoro::Task<> voidMemberCoupon(qint64 couponId, QString idempotencyKey) = 0;
    // The token is sent only when not empty.
    virtual QCoro::Task<QJsonObject> updateOrderMembership(
        qint64 orderId, qint64 membershipId, QString approvalToken, QString idempotencyKey)
        = 0;
    virtual QCoro::Task<QJsonObject> updateOrderPromotionCode(
        qint64 orderId, QString promotionCode, QString idempotencyKey)
        = 0;
    virtual QCoro::Task<QJsonObject> voidAdjustment(
        qint64 orderId, qint64 adjustmentId, QString reason, QString idempotencyKey)
        = 0;
    // Amount, rate and item are sent only when above 0, the token only when not empty.
    virtual QCoro::Task<QJsonObject> applyDiscount(
        qint64 orderId, PosApiClient::OrderDiscount discount, QString idempotencyKey)
        = 0;
    virtual QCoro::Task<QJsonObject> applyItemGift(qint64 orderId, qint64 orderItemId,
        QString reasonCode, QString reason, QString approvalToken, QString idempotencyKey)
        = 0;
};

// The repository over the REST client of the signed-in terminal.
class ApiCashierBenefitsRepository : public CashierBenefitsRepository
{
public:
    explicit ApiCashierBenefitsRepository(std::shared_ptr<PosApiClient> client);

    const std::shared_ptr<PosApiClient> &client() const { return m_client; }

    QCoro::Task<CashierBenefitsPreview> previewOrder(CashierOrderPreviewRequest request) override;
    QCoro::Task<CashierBenefitsPreview> previewExistingOrder(
        qint64 orderId, qint64 membershipId, QString promotionCode) override;
    QCoro::Task<QJsonObject> getOrder(qint64 orderId) override;
    QCoro::Task<> redeemMemberCoupon(
        qint64 couponId, qint64 orderId, QString idempotencyKey) override;
    QCoro::Task<> voidMemberCoupon(qint64 couponId, QString idempotencyKey) override;
    QCoro::Task<QJsonObject> updateOrderMembership(qint64 orderId, qint64 membershipId,
        QString approvalToken, QString idempotencyKey) override;
    QCoro::Task<QJsonObject> updateOrderPromotionCode(
        qint64 orderId, QString promotionCode, QString idempotencyKey) override;
    QCoro::Task<QJsonObject> voidAdjustment(
        qint64 orderId, qint64 adjustmentId, QString reason, QString idempotencyKey) override;
    QCoro::Task<QJsonObject> applyDiscount(
        qint64 orderId, PosApiClient::OrderDiscount discount, QString idempotencyKey) override;
    QCoro::Task<QJsonObject> applyItemGift(qint64 orderId, qint64 orderItemId, QString reasonCode,
        QString reason, QString approvalToken, QString idempotencyKey) override;

private:
    std::shared_ptr<PosApiClient> m_client;
};

} // namespace quorvale
