#pragma once

#include "features/cashier/application/cashier_behaviour.h"
#include "features/cashier/domain/cashier_benefit_approval.h"

#include <QCoro/QCoroTask>

namespace quorvale {

// Price changes of a loaded order on the service: member, promotion code, order discount, item
// discount and item gift, each written back into the ticket from the order it answers with.
class CashierLoadedOrderBenefitsState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // True when the change is on the order.
    QCoro::Task<bool> updateLoadedOrderMember(CashierCouponVoidConfirmation confirmCouponVoid,
        qint64 couponId, qint64 membershipId, CashierMembershipApprovalCallback approve);
    QCoro::Task<bool> validateAndApplyLoadedOrderPromotionCode(QString code);
    QCoro::Task<> clearLoadedOrderPromotionCode();
    QCoro::Task<> applyLoadedOrderDiscount(qint64 amountMinor, QString discountType,
        qint64 rateBasisPoints, QString reason, CashierBenefitApprovalCallback approve);
    QCoro::Task<> clearLoadedOrderDiscount();
    QCoro::Task<> applyLoadedOrderItemDiscount(
        qint64 amountMinor, QString reason, CashierBenefitApprovalCallback approve);
    QCoro::Task<> clearLoadedOrderItemDiscount();
    QCoro::Task<bool> applyLoadedOrderItemGift(
        QString reason, QString reasonCode, CashierBenefitApprovalCallback approve);
    QCoro::Task<> clearLoadedOrderItemGift();
};

} // namespace quorvale
