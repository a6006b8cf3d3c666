#pragma once

#include "features/cashier/application/cashier_behaviour.h"
#include "features/cashier/domain/cashier_benefit_approval.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <optional>

namespace quorvale {

// The order a submission created or appended to.
struct SubmittedOrderReference {
    qint64 id = 0;

    bool operator==(const SubmittedOrderReference &) const = default;
};

// The ticket sent as a new order or as additions to the loaded order, idempotently and with one
// automatic retry; its benefits applied; the ticket cleared or reloaded.
class CashierOrderSubmissionState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // The outcome shows in the state (last order, error, lines).
    QCoro::Task<> submitOrder(CashierBenefitApprovalCallback approve);
    // The created order, or none (then the state's error says why).
    QCoro::Task<std::optional<QJsonObject>> createOrderForSettlement(
        CashierBenefitApprovalCallback approve);
    QCoro::Task<std::optional<SubmittedOrderReference>> createOrderReferenceForSettlement(
        CashierBenefitApprovalCallback approve);
};

} // namespace quorvale
