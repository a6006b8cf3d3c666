#pragma once

#include "features/cashier/application/cashier_behaviour.h"
#include "features/cashier/domain/cashier_benefit_approval.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace quorvale {

// Right after an order is created, the draft's gifts and discounts are put on it, with a
// manager's approval when the service asks for one. The idempotency keys of the steps derive
// from the submission's key, so a repeated submission repeats each step under the same key.
class CashierBenefitSubmissionState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // One price change: it takes the approval token ("" for none) and sends the change.
    using BenefitAction = std::function<QCoro::Task<QJsonObject>(QString approvalToken)>;

    // Gifts the created order's items of all gift lines; raises the first error.
    QCoro::Task<> applyGiftLines(std::shared_ptr<PosApiClient> client, qint64 orderId,
        QJsonObject order, QString key, CashierBenefitApprovalCallback approve);
    // The item discounts, then the bill discount; raises the first error.
    QCoro::Task<> applyDiscounts(std::shared_ptr<PosApiClient> client, qint64 orderId,
        QJsonObject order, QString key, CashierBenefitApprovalCallback approve);

    // Sends the change without a token; when the service asks for a manager's approval, asks
    // once and sends the same change once more with the token. Raises
    // CashierBenefitApprovalCancelled when no token came, and every other error unchanged.
    QCoro::Task<> runBenefitAdjustment(qint64 amountMinor, qint64 targetId, QString targetType,
        CashierBenefitOperation operation, QString reason, CashierBenefitApprovalCallback approve,
        BenefitAction action);

    // The order item the service created for each pending line, by line id: the n-th pending
    // line of a dish takes the n-th top-level item of that dish.
    QHash<QString, qint64> matchPendingOrderItemIds(const QJsonObject &order) const;
};

} // namespace quorvale
