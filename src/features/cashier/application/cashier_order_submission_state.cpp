#include "features/cashier/application/cashier_order_submission_state.h"

// Until this behaviour is built nothing is submitted.

namespace quorvale {

QCoro::Task<> CashierOrderSubmissionState::submitOrder(CashierBenefitApprovalCallback)
{
    co_return;
}

QCoro::Task<std::optional<QJsonObject>> CashierOrderSubmissionState::createOrderForSettlement(
    CashierBenefitApprovalCallback)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<SubmittedOrderReference>>
CashierOrderSubmissionState::createOrderReferenceForSettlement(CashierBenefitApprovalCallback)
{
    co_return std::nullopt;
}

} // namespace quorvale
