#pragma once

#include "features/cashier/application/cashier_behaviour.h"
#include "features/cashier/domain/cashier_benefit_approval.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <memory>

namespace quorvale {

// Right after an order is created, the draft's gifts and discounts are put on it, with a
// manager's approval when the service asks for one.
class CashierBenefitSubmissionState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // Gifts the created order's items of all gift lines; raises the first error.
    QCoro::Task<> applyGiftLines(std::shared_ptr<PosApiClient> client, qint64 orderId,
        QJsonObject order, QString key, CashierBenefitApprovalCallback approve);
    // The item discounts, then the bill discount; raises the first error.
    QCoro::Task<> applyDiscounts(std::shared_ptr<PosApiClient> client, qint64 orderId,
        QJsonObject order, QString key, CashierBenefitApprovalCallback approve);
};

} // namespace quorvale
