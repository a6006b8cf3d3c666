#include "features/cashier/application/cashier_benefit_submission_state.h"

// Until this behaviour is built a created order keeps the service's prices.

namespace quorvale {

QCoro::Task<> CashierBenefitSubmissionState::applyGiftLines(
    std::shared_ptr<PosApiClient>, qint64, QJsonObject, QString, CashierBenefitApprovalCallback)
{
    co_return;
}

QCoro::Task<> CashierBenefitSubmissionState::applyDiscounts(
    std::shared_ptr<PosApiClient>, qint64, QJsonObject, QString, CashierBenefitApprovalCallback)
{
    co_return;
}

} // namespace quorvale
