#include "features/checkout/application/settlement_controller.h"

#include "features/checkout/data/checkout_repository.h"

#include <QPointer>

#include <utility>

// A payment in doubt: settling it before paying again, and reconciling it from the bill.

namespace quorvale {

namespace {

// A payment the bill lists as pending that this settlement did not send, or whose own record
// went with an earlier dialog: named by its number, since no method of ours sent it.
CheckoutPaymentMethod methodNaming(const CheckoutBill &bill)
{
    for (const CheckoutPaymentFact &fact : bill.paymentFacts) {
        if (fact.isPending())
            return checkoutMethodNaming(fact);
    }
    return {};
}

bool showsPaid(const CheckoutBill &bill, qint64 paidBeforeMinor, qint64 amountMinor)
{
    return bill.paidMinor >= paidBeforeMinor + amountMinor || bill.dueMinor() == 0;
}

} // namespace

QCoro::Task<bool>
SettlementController::settleDoubtBeforePaying(std::shared_ptr<CheckoutRepository> source,
                                              CheckoutPaymentMethod method)
{
    if (!m_posted)
        notePending(*m_state.bill);
    const PostedPayment posted = *m_posted;
    const qint64 dueBefore = m_state.bill->dueMinor();
    const quint64 generation = m_generation;
    QPointer<SettlementController> self(this);
    setState(m_state.copyWith({.phase = SettlementPhase::submitting, .clearError = true}));
    QCoro::Task<CheckoutResult<CheckoutBill>> read = source->getBill(posted.billId);
    const CheckoutResult<CheckoutBill> answer = co_await std::move(read);
    if (!self || !isCurrent(generation))
        co_return false;
    if (answer.isFailure()) {
        // Nothing was sent: the doubt stays for the next try.
        fail(answer.failure(), SettlementPhase::ready);
        co_return false;
    }
    const CheckoutBill bill = answer.value();
    publishBill(bill);
    if (showsPaid(bill, posted.paidBeforeMinor, posted.amountMinor)) {
        QCoro::Task<> completion =
            complete(bill, posted.method, std::nullopt, m_state.submittedCashTender);
        co_await std::move(completion);
        co_return false;
    }
    if (bill.pendingMinor() > 0) {
        notePending(bill);
        showPendingPayment(bill);
        co_return false;
    }
    // Paying the same way repeats the kept request under its key: the service takes it once.
    // Another way needs the first to have ended without the money, or never to have arrived.
    const bool sameRequest = m_paymentKey && posted.method.id == method.id;
    if (endedUnpaid(bill, posted)) {
        dropPaymentKey();
    } else if (!sameRequest && posted.seenPending) {
        showPendingPayment(bill);
        co_return false;
    } else if (!sameRequest) {
        dropPaymentKey();
    }
    if (!m_paymentKey && bill.dueMinor() != dueBefore) {
        // What is due moved meanwhile: staff confirm the new amount.
        readyAgainWith(bill);
        co_return false;
    }
    setState(m_state.copyWith({.bill = bill}));
    co_return true;
}

bool SettlementController::endedUnpaid(const CheckoutBill &bill, const PostedPayment &posted) const
{
    return posted.seenPending && bill.paymentEndedUnpaid(posted.paymentId);
}

void SettlementController::notePending(const CheckoutBill &bill)
{
    if (!m_posted || m_posted->billId != bill.id) {
        m_paymentKey.reset();
        m_posted = PostedPayment{bill.id, bill.paidMinor, bill.pendingMinor(),
                                 methodNaming(bill)};
    }
    m_posted->seenPending = true;
    if (m_posted->paymentId <= 0)
        m_posted->paymentId = bill.pendingPaymentId();
}

void SettlementController::showPendingPayment(const CheckoutBill &bill)
{
    const CheckoutFailure pending = checkoutLocalFailure(CheckoutLocalFailure::paymentPending);
    setState(m_state.copyWith(
        {.phase = SettlementPhase::reconciliationRequired, .bill = bill, .error = pending}));
}

void SettlementController::readyAgainWith(const CheckoutBill &bill)
{
    SettlementStateChanges changes{
        .phase = SettlementPhase::ready, .bill = bill, .clearError = true};
    if (m_state.selectedMethod && m_state.selectedMethod->isCash())
        changes.cashTender = CashTenderState::exact(bill.dueMinor(), bill.currency);
    setState(m_state.copyWith(changes));
}

QCoro::Task<> SettlementController::settleUncertainPayment(PostedPayment posted,
                                                           std::optional<CashTenderState> tender,
                                                           CheckoutFailure failure)
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source) {
        fail(failure, SettlementPhase::reconciliationRequired);
        co_return;
    }
    const quint64 generation = m_generation;
    QPointer<SettlementController> self(this);
    QCoro::Task<CheckoutResult<CheckoutBill>> read = source->getBill(posted.billId);
    const CheckoutResult<CheckoutBill> bill = co_await std::move(read);
    if (!self || !isCurrent(generation))
        co_return;
    if (bill.isFailure()) {
        // Not handed to the session: the payment simply stays unsettled.
        fail(failure, SettlementPhase::reconciliationRequired);
        co_return;
    }
    publishBill(bill.value());
    // Only money the bill shows counts: more paid than before is not enough when another
    // payment could account for it.
    const bool recorded = showsPaid(bill.value(), posted.paidBeforeMinor, posted.amountMinor);
    if (recorded) {
        QCoro::Task<> completion = complete(bill.value(), posted.method, std::nullopt, tender);
        co_await std::move(completion);
        co_return;
    }
    if (bill.value().pendingMinor() > 0) {
        notePending(bill.value());
        showPendingPayment(bill.value());
        co_return;
    }
    if (endedUnpaid(bill.value(), posted)) {
        // The service ended it without the money (a code that ran out, a card declined).
        dropPaymentKey();
        readyAgainWith(bill.value());
        co_return;
    }
    if (posted.seenPending) {
        showPendingPayment(bill.value());
        co_return;
    }
    setState(m_state.copyWith({.phase = SettlementPhase::reconciliationRequired,
                               .bill = bill.value(),
                               .error = failure}));
}

QCoro::Task<> SettlementController::reconcile()
{
    if (!repository() || !m_state.bill || m_state.phase == SettlementPhase::submitting)
        co_return;
    if (m_unconfirmed) {
        // The money is in: only the order's own record is still to be read.
        const UnconfirmedCompletion done = *m_unconfirmed;
        setState(m_state.copyWith({.phase = SettlementPhase::submitting, .clearError = true}));
        QCoro::Task<> completion = complete(*m_state.bill, done.method, done.answer, done.tender);
        co_await std::move(completion);
        co_return;
    }
    const CheckoutBill &bill = *m_state.bill;
    // The figures of the payment in doubt; without one, only a bill with nothing due settles it.
    std::optional<PostedPayment> posted;
    if (m_posted && m_posted->billId == bill.id)
        posted = m_posted;
    else if (bill.pendingMinor() > 0) {
        notePending(bill);
        posted = m_posted;
    } else if (m_state.selectedMethod)
        posted = PostedPayment{bill.id, bill.paidMinor, bill.dueMinor(), *m_state.selectedMethod};
    if (!posted)
        co_return;
    const CheckoutFailure failure =
        m_state.error.value_or(checkoutLocalFailure(CheckoutLocalFailure::paymentStatusUnknown));
    const std::optional<CashTenderState> tender =
        m_state.submittedCashTender ? m_state.submittedCashTender : m_state.cashTender;
    setState(m_state.copyWith({.phase = SettlementPhase::submitting, .clearError = true}));
    QCoro::Task<> settle = settleUncertainPayment(*posted, tender, failure);
    co_await std::move(settle);
}

} // namespace quorvale
