#include "features/cashier/application/cashier_benefits_state.h"

// Until this behaviour is built the draft is never previewed.

namespace quorvale {

void CashierBenefitsState::invalidateCashierBenefits()
{
}

QCoro::Task<bool> CashierBenefitsState::refreshCashierBenefitsPreview(std::optional<QString>)
{
    co_return false;
}

void CashierBenefitsState::disposeCashierBenefitsState()
{
}

QCoro::Task<bool> CashierBenefitsState::validateAndApplyPromotionCode(QString)
{
    co_return false;
}

void CashierBenefitsState::clearPromotionCode()
{
}

} // namespace quorvale
