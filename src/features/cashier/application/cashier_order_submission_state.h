#pragma once

#include "features/cashier/application/cashier_behaviour.h"
#include "features/cashier/application/cashier_order_submission_attempt.h"
#include "features/cashier/domain/cashier_benefit_approval.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <exception>
#include <optional>

namespace quorvale {

// A change of the draft ticket, as far as an order already made of it is concerned.
enum class DraftChange {
    add, // a dish added, or a line raised
    lower, // a line's quantity lowered by one
    remove, // a line taken off
    benefit, // a discount, gift, promotion code or member of a line or of the whole draft
    context, // the order type, table or guest count
};

// The order a submission created or appended to.
struct SubmittedOrderReference {
    qint64 id = 0;

    bool operator==(const SubmittedOrderReference &) const = default;
};

// The ticket sent as a new order or as additions to the loaded order, idempotently and with one
// automatic retry; its benefits applied; the ticket cleared or reloaded. A draft becomes at most
// one order: from its creation until the ticket shows it or lets the draft go, the order is
// remembered, and every later submission of the draft shows and continues it, sending only what
// the draft gained since as additions.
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

    // A dialog that sent the draft as `orderId` is done with it: the ticket shows that order,
    // with what was added to the draft meanwhile as additions. Nothing happens once the ticket
    // let that draft go; a failed read leaves the draft with the order still remembered.
    QCoro::Task<> showOrderMadeOfDraft(qint64 orderId);

    // Why the draft cannot take this change now, or none: the lines that went out with an order
    // the ticket does not show yet are that order's (a new dish goes to it as an addition, what
    // was sent is changed on the order once it shows), and a draft whose last send was not
    // confirmed is sent again unchanged before anything else. `lineId` names the line changed,
    // empty for the draft as a whole.
    std::optional<QString> draftChangeRefusal(DraftChange change, const QString &lineId = {}) const;
    // The same, written into the state as the submission's error; true when refused.
    bool refuseDraftChange(DraftChange change, const QString &lineId = {});

    CashierOrderSubmissionAttempt &attempt() { return m_attempt; }
    // The state is discarded: an attempt of another staff member or restaurant never carries
    // over to the next ticket.
    void disposeOrderSubmission();

private:
    // Whether the draft's pending lines are the ones an order was already created of.
    bool draftWasSent(const QList<TicketLine> &pending) const;
    // The remembered order of the draft shown in the ticket, with what the draft gained since as
    // additions; true when the ticket shows it. `busy` holds the ticket while the order is read.
    QCoro::Task<bool> showCreatedOrder(bool busy);
    // After the service created the order, a later step failed: the order is shown with the
    // failure's text, or kept for the next submission when it cannot be shown.
    QCoro::Task<> endWithCreatedOrder(QString failure);
    // The ids of the ticket's lines not sent yet.
    QList<QString> pendingLineIds() const;
    // Additions (the lines `sent`, shown sent since the order took them) went to the order the
    // ticket shows: it is read back into the ticket as `label`, which ends the busy state the
    // additions left. True when read; else the lines stay on as sent.
    QCoro::Task<bool> showOrderAfterAdditions(QString label, QList<QString> sent);
    // The text of a failure of the submission, or none when it signed the staff member out.
    std::optional<QString> failureText(std::exception_ptr failure, bool partyTicket);

    CashierOrderSubmissionAttempt m_attempt;
};

} // namespace quorvale
