#pragma once

#include "core/scope.h"
#include "features/cashier/data/cashier_benefits_repository.h"
#include "features/cashier/domain/cashier_state.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

// The thin service through which the cashier's benefit operations reach the service: the two
// previews built from a cashier state, and the repository's order operations unchanged.
class CashierBenefitsController
{
public:
    explicit CashierBenefitsController(std::shared_ptr<CashierBenefitsRepository> repository);

    CashierBenefitsRepository &repository() const { return *m_repository; }

    // The draft ticket's pending lines with the member, coupon, table context and the code
    // (trimmed, upper-cased, left out when empty), under a new "order-preview" key.
    QCoro::Task<CashierBenefitsPreview> preview(
        const CashierState &state, const QString &promotionCode) const;
    // The loaded order with another member (the state's when none is given) or code.
    QCoro::Task<CashierBenefitsPreview> previewExistingOrder(const CashierState &state,
        const QString &promotionCode, std::optional<qint64> membershipId = std::nullopt) const;

    // The request `preview` sends, without its key.
    static CashierOrderPreviewRequest previewRequest(
        const CashierState &state, const QString &promotionCode);

    QCoro::Task<QJsonObject> getOrder(qint64 orderId) const;
    QCoro::Task<> redeemMemberCoupon(qint64 couponId, qint64 orderId, QString key) const;
    QCoro::Task<QJsonObject> updateOrderMembership(
        qint64 orderId, qint64 membershipId, QString approvalToken, QString key) const;
    QCoro::Task<QJsonObject> updateOrderPromotionCode(
        qint64 orderId, QString promotionCode, QString key) const;
    QCoro::Task<QJsonObject> voidAdjustment(
        qint64 orderId, qint64 adjustmentId, QString reason, QString key) const;
    QCoro::Task<QJsonObject> applyDiscount(
        qint64 orderId, PosApiClient::OrderDiscount discount, QString key) const;
    QCoro::Task<QJsonObject> applyItemGift(qint64 orderId, qint64 orderItemId, QString reasonCode,
        QString reason, QString approvalToken, QString key) const;

private:
    std::shared_ptr<CashierBenefitsRepository> m_repository;
};

// A code as the service compares it: trimmed and upper case.
QString normalizedPromotionCode(const QString &code);

// None while there is no REST client (not signed in); a new one with every new client.
extern const Provider<std::shared_ptr<CashierBenefitsRepository>> cashierBenefitsRepositoryProvider;
// None while there is no repository.
extern const Provider<std::shared_ptr<CashierBenefitsController>> cashierBenefitsControllerProvider;

} // namespace quorvale
