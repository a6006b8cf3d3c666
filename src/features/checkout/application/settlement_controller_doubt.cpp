#include "features/checkout/application/settlement_controller.h"

#include "core/pos_async.h"
#include "features/checkout/data/checkout_repository.h"

#include <QPointer>

#include <utility>

// A payment in doubt: settling it before paying again, and reconciling it by its own record.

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

} // namespace

bool SettlementController::unmovedSince(const CheckoutBill &bill, const PostedPayment &posted)
{
    // A payment shows on its bill as money paid or pending; dishes added or taken off since
    // move only what the bill asks, which no payment explains.
    return bill.paidMinor == posted.paidBeforeMinor && bill.pendingMinor() == 0;
}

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
    const std::optional<CheckoutPaymentFact> own = bill.paymentFact(posted.paymentId);
    const bool sameRequest = m_paymentKey && posted.sent && posted.method.id == method.id;
    if (own && own->isTaken()) {
        QCoro::Task<> completion =
            complete(bill, posted.method, std::nullopt, m_state.submittedCashTender);
        co_await std::move(completion);
        co_return false;
    }
    if ((own && own->isPending()) || (!own && bill.pendingMinor() > 0 && !posted.sent)) {
        notePending(bill);
        showPendingPayment(bill);
        co_return false;
    }
    if (own) {
        // It ended without the money (a code that ran out, a card declined): paying goes on.
        dropPaymentKey();
    } else if (posted.sent && !unmovedSince(bill, posted)) {
        // The bill moved: whether this payment moved it, only its own record tells.
        QCoro::Task<> judging = judgeOwnPayment(source, posted, bill, m_state.submittedCashTender,
                                                checkoutLocalFailure(
                                                    CheckoutLocalFailure::paymentStatusUnknown));
        co_await std::move(judging);
        co_return false;
    } else if (!sameRequest && posted.seenPending) {
        showPendingPayment(bill);
        co_return false;
    } else if (!sameRequest) {
        // It never reached the bill: another way of paying takes a new key. Paying the same way
        // repeats the kept request under its key, which the service takes once.
        dropPaymentKey();
    }
    if (!m_paymentKey && bill.dueMinor() != dueBefore) {
        // What is due moved meanwhile: staff confirm the new amount.
        readyAgainWith(bill, checkoutLocalFailure(CheckoutLocalFailure::billChanged));
        co_return false;
    }
    setState(m_state.copyWith({.bill = bill}));
    co_return true;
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

void SettlementController::readyAgainWith(const CheckoutBill &bill,
                                          std::optional<CheckoutFailure> why)
{
    SettlementStateChanges changes{
        .phase = SettlementPhase::ready, .bill = bill, .error = why, .clearError = !why};
    if (m_state.selectedMethod && m_state.selectedMethod->isCash())
        changes.cashTender = CashTenderState::exact(bill.dueMinor(), bill.currency);
    setState(m_state.copyWith(changes));
}

void SettlementController::notTaken(const CheckoutBill &bill)
{
    const bool cash = m_posted && m_posted->method.isCash();
    dropPaymentKey();
    readyAgainWith(bill, checkoutLocalFailure(CheckoutLocalFailure::paymentNotTaken,
                                              cash ? QStringLiteral("settlement.cash_not_taken")
                                                   : QString()));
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
    QCoro::Task<> judging = judgeOwnPayment(source, posted, bill.value(), tender, failure);
    co_await std::move(judging);
}

QCoro::Task<> SettlementController::judgeOwnPayment(std::shared_ptr<CheckoutRepository> source,
                                                    PostedPayment posted, CheckoutBill bill,
                                                    std::optional<CashTenderState> tender,
                                                    CheckoutFailure failure)
{
    // The change comes from the cash that went with the request, whatever was typed since.
    if (posted.sent && posted.sent->receivedMinor && posted.method.isCash()) {
        CashTenderState sentCash;
        sentCash.dueMinor = posted.sent->amountMinor;
        sentCash.receivedMinor = posted.sent->receivedMinor;
        sentCash.status = *sentCash.receivedMinor > sentCash.dueMinor ? CashTenderStatus::changeDue
                                                                      : CashTenderStatus::exact;
        tender = sentCash;
    }
    // A payment the service named: the bill lists its own record.
    if (const std::optional<CheckoutPaymentFact> own = bill.paymentFact(posted.paymentId)) {
        if (own->isTaken()) {
            QCoro::Task<> completion = complete(bill, posted.method, std::nullopt, tender);
            co_await std::move(completion);
        } else if (own->isPending()) {
            notePending(bill);
            showPendingPayment(bill);
        } else {
            // The service ended it without the money (a code that ran out, a card declined).
            dropPaymentKey();
            readyAgainWith(bill);
        }
        co_return;
    }
    if (!posted.sent) {
        // Found pending on the bill, not sent here: the bill tells how it ends.
        if (posted.seenPending || bill.pendingMinor() > 0) {
            notePending(bill);
            showPendingPayment(bill);
            co_return;
        }
        setState(m_state.copyWith(
            {.phase = SettlementPhase::reconciliationRequired, .bill = bill, .error = failure}));
        co_return;
    }
    if (unmovedSince(bill, posted)) {
        // Not on the bill yet: still in doubt, under its key.
        setState(m_state.copyWith(
            {.phase = SettlementPhase::reconciliationRequired, .bill = bill, .error = failure}));
        co_return;
    }
    // The bill moved, and another till's payment could have moved it: the service is asked for
    // this payment itself, under its key.
    const quint64 generation = m_generation;
    QPointer<SettlementController> self(this);
    QCoro::Task<OwnPaymentRecord> asking = askOwnPayment(source, *posted.sent);
    const OwnPaymentRecord own = co_await std::move(asking);
    if (!self || !isCurrent(generation))
        co_return;
    QCoro::Task<> applying = applyOwnRecord(source, posted, bill, own, tender, failure);
    co_await std::move(applying);
}

QCoro::Task<> SettlementController::applyOwnRecord(std::shared_ptr<CheckoutRepository> source,
                                                   PostedPayment posted, CheckoutBill bill,
                                                   OwnPaymentRecord own,
                                                   std::optional<CashTenderState> tender,
                                                   CheckoutFailure failure)
{
    if (own.outcome == OwnPaymentOutcome::unknown) {
        setState(m_state.copyWith({.phase = SettlementPhase::reconciliationRequired,
                                   .bill = bill,
                                   .error = own.failure.value_or(failure)}));
        co_return;
    }
    if (own.outcome == OwnPaymentOutcome::pending && m_posted) {
        // The service answers a repeated key as it answered it first: the payment it made, as it
        // stood then. How it stands now is its record on the bill.
        m_posted->seenPending = true;
        m_posted->paymentId = own.receipt->id;
    }
    // Whatever the record says, another till may have moved the bill since: it is read again.
    const quint64 generation = m_generation;
    QPointer<SettlementController> self(this);
    QCoro::Task<CheckoutResult<CheckoutBill>> reread = source->getBill(posted.billId);
    const CheckoutResult<CheckoutBill> after = co_await std::move(reread);
    if (!self || !isCurrent(generation))
        co_return;
    const CheckoutBill now = after.isSuccess() ? after.value() : bill;
    switch (own.outcome) {
    case OwnPaymentOutcome::taken: {
        QCoro::Task<> completion = complete(now, posted.method, own.receipt, tender);
        co_await std::move(completion);
        co_return;
    }
    case OwnPaymentOutcome::pending: {
        publishBill(now);
        const std::optional<CheckoutPaymentFact> fact = now.paymentFact(own.receipt->id);
        if (fact && fact->isTaken()) {
            QCoro::Task<> completion = complete(now, posted.method, std::nullopt, tender);
            co_await std::move(completion);
            co_return;
        }
        if (fact && !fact->isPending()) {
            dropPaymentKey();
            readyAgainWith(now);
            co_return;
        }
        if (!own.receipt->qrPayload.isEmpty()) {
            awaitCode(posted.method, *own.receipt);
            co_return;
        }
        showPendingPayment(now);
        handOverIfDisposed();
        co_return;
    }
    case OwnPaymentOutcome::notMade:
        publishBill(now);
        notTaken(now);
        co_return;
    case OwnPaymentOutcome::unknown:
        co_return;
    }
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
    // The payment in doubt; without one, a payment the bill lists as pending.
    std::optional<PostedPayment> posted;
    if (m_posted && m_posted->billId == bill.id)
        posted = m_posted;
    else if (bill.pendingMinor() > 0) {
        notePending(bill);
        posted = m_posted;
    }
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
