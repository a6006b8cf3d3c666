#pragma once

#include "features/cashier/application/cashier_behaviour.h"
#include "features/cashier/application/cashier_order_submission_attempt.h"
#include "features/cashier/domain/cashier_benefit_approval.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <exception>
#include <optional>

namespace quorvale {

// The order a submission created or appended to.
struct SubmittedOrderReference {
    qint64 id = 0;

    bool operator==(const SubmittedOrderReference &) const = default;
};

// The ticket sent as a new order or as additions to the loaded order, idempotently and with one
// automatic retry; its benefits applied; the ticket cleared or reloaded. A ticket becomes at
// most one order: once the service has created it, a later failure shows that order instead of
// leaving the draft to be sent again.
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

    CashierOrderSubmissionAttempt &attempt() { return m_attempt; }
    // The state is discarded: an attempt of another staff member or restaurant never carries
    // over to the next ticket.
    void disposeOrderSubmission();

private:
    // The submission of an order the service created earlier: that order is shown.
    QCoro::Task<> showCreatedOrder();
    // After the service created the order, a later step failed: the order is shown with the
    // failure's text, or kept for the next submission when it cannot be shown.
    QCoro::Task<> endWithCreatedOrder(qint64 orderId, QString label, QString failure);
    // The text of a failure of the submission, or none when it signed the staff member out.
    std::optional<QString> failureText(std::exception_ptr failure, bool partyTicket);

    CashierOrderSubmissionAttempt m_attempt;
};

} // namespace quorvale
