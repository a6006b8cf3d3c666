#include "features/cashier/application/cashier_loaded_order_benefits_state.h"

// Until this behaviour is built no change reaches the order.

namespace quorvale {

QCoro::Task<bool> CashierLoadedOrderBenefitsState::updateLoadedOrderMember(
    CashierCouponVoidConfirmation, qint64, qint64, CashierMembershipApprovalCallback)
{
    co_return false;
}

QCoro::Task<bool> CashierLoadedOrderBenefitsState::validateAndApplyLoadedOrderPromotionCode(QString)
{
    co_return false;
}

QCoro::Task<> CashierLoadedOrderBenefitsState::clearLoadedOrderPromotionCode()
{
    co_return;
}

QCoro::Task<> CashierLoadedOrderBenefitsState::applyLoadedOrderDiscount(
    qint64, QString, qint64, QString, CashierBenefitApprovalCallback)
{
    co_return;
}

QCoro::Task<> CashierLoadedOrderBenefitsState::clearLoadedOrderDiscount()
{
    co_return;
}

QCoro::Task<> CashierLoadedOrderBenefitsState::applyLoadedOrderItemDiscount(
    qint64, QString, CashierBenefitApprovalCallback)
{
    co_return;
}

QCoro::Task<> CashierLoadedOrderBenefitsState::clearLoadedOrderItemDiscount()
{
    co_return;
}

QCoro::Task<bool> CashierLoadedOrderBenefitsState::applyLoadedOrderItemGift(
    QString, QString, CashierBenefitApprovalCallback)
{
    co_return false;
}

QCoro::Task<> CashierLoadedOrderBenefitsState::clearLoadedOrderItemGift()
{
    co_return;
}

} // namespace quorvale
