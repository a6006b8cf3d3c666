#include "features/checkout/application/settlement_controller.h"

#include "core/pos_async.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>

#include <utility>

// Sending a payment, and the wait for a pending online payment and its checks.

namespace quorvale {

namespace {

// Writes that nobody waits for: their outcome changes nothing on screen.
QCoro::Task<> printConfirmationLater(std::shared_ptr<PosApiClient> client, qint64 orderId)
{
    QCoro::Task<QJsonObject> print = client->printPaymentConfirmation(orderId);
    co_await std::move(print);
}

// The service's refusal of a payment larger than what the bill asks now.
constexpr const char *amountBeyondDueCode = "PAYMENT_AMOUNT_INVALID";

} // namespace

// ---- Paying -----------------------------------------------------------------------------------

QCoro::Task<> SettlementController::pay(std::optional<CheckoutFiscalRecipient> recipient)
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    // A payment that paid the bill waits only for the order's record: nothing more is taken.
    if (!source || !m_state.bill || !m_state.selectedMethod || m_unconfirmed
        || m_state.phase == SettlementPhase::submitting)
        co_return;
    if (m_state.fiscalPolicy && m_state.fiscalPolicy->identityRequired
        && (!recipient || !recipient->isComplete())) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::fiscalRecipientIdentityRequired),
             SettlementPhase::ready);
        co_return;
    }
    const CheckoutPaymentMethod method = *m_state.selectedMethod;
    if (method.isCash() && (!m_state.cashTender || !m_state.cashTender->covers())) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::cashReceivedInsufficient),
             SettlementPhase::ready);
        co_return;
    }
    QPointer<SettlementController> self(this);
    if (m_posted || m_state.bill->pendingMinor() > 0) {
        QCoro::Task<bool> settling = settleDoubtBeforePaying(source, method);
        const bool mayPay = co_await std::move(settling);
        if (!self || !mayPay)
            co_return;
    }
    CheckoutBill bill = *m_state.bill;
    if (bill.dueMinor() <= 0)
        co_return;
    const std::optional<CashTenderState> tender =
        method.isCash() ? m_state.cashTender : std::optional<CashTenderState>();
    const quint64 generation = m_generation;
    if (!m_paymentKey || !m_posted || !m_posted->sent) {
        // A new payment takes what the bill asks now: when that moved since it was shown (a dish
        // added at another terminal, say), staff confirm the new amount first.
        setState(m_state.copyWith({.phase = SettlementPhase::submitting, .clearError = true}));
        QCoro::Task<CheckoutResult<CheckoutBill>> reread = source->getBill(bill.id);
        const CheckoutResult<CheckoutBill> now = co_await std::move(reread);
        if (!self || !isCurrent(generation))
            co_return;
        if (now.isFailure()) {
            fail(now.failure(), SettlementPhase::ready);
            co_return;
        }
        if (now.value().id != bill.id
            || (!now.value().isOpenOrLocked() && now.value().dueMinor() > 0)) {
            // The bill ended meanwhile (its orders rejected or cancelled): nothing is taken on it.
            publishBill(now.value());
            fail(checkoutLocalFailure(CheckoutLocalFailure::billAsksMore));
            co_return;
        }
        if (now.value().pendingMinor() > 0) {
            // Another payment of this bill started meanwhile (a code or a card elsewhere): it
            // may still pay it, so nothing is asked beside it until it ends.
            publishBill(now.value());
            notePending(now.value());
            showPendingPayment(now.value());
            co_return;
        }
        if (now.value().dueMinor() != bill.dueMinor()) {
            publishBill(now.value());
            readyAgainWith(now.value(), checkoutLocalFailure(CheckoutLocalFailure::billChanged));
            co_return;
        }
        bill = now.value();
        const qint64 due = bill.dueMinor();
        m_paymentKey = createPosIdempotencyKey(
            QStringLiteral("payment-%1-%2-%3").arg(bill.id).arg(method.id).arg(due));
        m_posted = PostedPayment{bill.id, bill.paidMinor, due, method};
        m_posted->sent = SentPayment{*m_paymentKey, due, bill.id, method.id,
                                     tender ? tender->receivedMinor : std::optional<qint64>(),
                                     recipient, std::nullopt};
    }
    // A kept key repeats its first request exactly: the service answers it with the payment it
    // made, or makes it once.
    const PostedPayment posted = *m_posted;
    const SentPayment sent = *posted.sent;
    SettlementStateChanges submitting{.phase = SettlementPhase::submitting, .clearError = true};
    if (tender)
        submitting.submittedCashTender = tender;
    else
        submitting.clearSubmittedCashTender = true;
    setState(m_state.copyWith(submitting));

    QCoro::Task<CheckoutResult<CheckoutPaymentReceipt>> request =
        source->createPayment(sent.amountMinor, sent.billId, sent.recipient, sent.key,
                              sent.methodId, sent.receivedMinor);
    const CheckoutResult<CheckoutPaymentReceipt> answer = co_await std::move(request);
    if (!self || !isCurrent(generation))
        co_return;

    if (answer.isFailure()) {
        const CheckoutFailure failure = answer.failure();
        if (failure.kind == CheckoutFailureKind::unauthenticated && m_services.onUnauthorized)
            m_services.onUnauthorized();
        if (leavesWriteInDoubt(failure)) {
            // The key stays: anything posted for this payment from now on is the same write. A
            // request turned away unread tells nothing of an earlier send the network repeated.
            QCoro::Task<> settle = settleUncertainPayment(posted, tender, failure);
            co_await std::move(settle);
            co_return;
        }
        dropPaymentKey();
        if (failure.code == QLatin1String(amountBeyondDueCode)) {
            // The bill changed under the dialog (a void or a discount elsewhere): what is due
            // now is read, shown and asked for next, with the refusal that said why.
            QCoro::Task<CheckoutResult<CheckoutBill>> reread = source->getBill(posted.billId);
            const CheckoutResult<CheckoutBill> after = co_await std::move(reread);
            if (!self || !isCurrent(generation))
                co_return;
            if (after.isSuccess()) {
                publishBill(after.value());
                readyAgainWith(after.value());
            }
        }
        fail(failure, SettlementPhase::ready);
        co_return;
    }

    const CheckoutPaymentReceipt receipt = answer.value();
    if (receipt.isConfirmed()) {
        QCoro::Task<CheckoutResult<CheckoutBill>> reread = source->getBill(posted.billId);
        const CheckoutResult<CheckoutBill> after = co_await std::move(reread);
        if (!self || !isCurrent(generation))
            co_return;
        const CheckoutBill paid = after.isSuccess() ? after.value() : bill;
        QCoro::Task<> completion = complete(paid, method, receipt, tender);
        co_await std::move(completion);
        co_return;
    }
    if (receipt.isPending() && m_posted) {
        m_posted->seenPending = true;
        m_posted->paymentId = receipt.id;
    }
    if (receipt.isPending() && !receipt.qrPayload.isEmpty()) {
        awaitCode(method, receipt);
        co_return;
    }
    if (receipt.isPending()) {
        // Held by its provider with no code to show: the key stays, and the bill tells how it
        // ends before anything else is taken.
        fail(checkoutLocalFailure(CheckoutLocalFailure::paymentPending),
             SettlementPhase::reconciliationRequired);
        handOverIfDisposed();
        co_return;
    }
    // Neither paid nor pending: whatever happens to it now is settled by re-reading the bill,
    // which the kept figures compare with.
    m_paymentKey.reset();
    fail(checkoutLocalFailure(CheckoutLocalFailure::paymentPendingUnsupported),
         SettlementPhase::reconciliationRequired);
}

void SettlementController::awaitCode(CheckoutPaymentMethod method, CheckoutPaymentReceipt receipt)
{
    setState(m_state.copyWith({.phase = SettlementPhase::awaitingPayment,
                               .pendingReceipt = receipt,
                               .clearError = true}));
    const quint64 wait = ++m_pendingWait;
    posSpawn(printPendingPaymentConfirmation());
    posSpawn(waitForPendingPayment(method, receipt, wait));
    // Answered after the dialog went: followed without it.
    handOverIfDisposed();
}

// ---- A pending online payment -----------------------------------------------------------------

QCoro::Task<> SettlementController::waitForPendingPayment(CheckoutPaymentMethod method,
                                                          CheckoutPaymentReceipt receipt,
                                                          quint64 wait)
{
    QPointer<SettlementController> self(this);
    QDateTime deadline = QDateTime::fromString(receipt.expiresAt, Qt::ISODateWithMs);
    deadline = deadline.isValid() ? deadline.toUTC()
                                  : now().toUTC().addSecs(pendingDefaultLifetime.count());
    const auto waiting = [this, &self, wait] {
        return self && !m_disposed && wait == m_pendingWait
            && m_state.phase == SettlementPhase::awaitingPayment;
    };

    while (waiting() && now() < deadline) {
        QCoro::Task<> pause = sleep(pendingCheckInterval);
        co_await std::move(pause);
        if (!waiting())
            co_return;
        QCoro::Task<PaymentCheck> check = runPaymentCheck(method);
        const PaymentCheck result = co_await std::move(check);
        if (result == PaymentCheck::completed || !waiting())
            co_return;
    }
    if (!waiting())
        co_return;
    // A guest who paid in the last seconds is not asked to pay again.
    QCoro::Task<PaymentCheck> lastCheck = runPaymentCheck(method);
    const PaymentCheck result = co_await std::move(lastCheck);
    if (result == PaymentCheck::completed || !waiting())
        co_return;
    if (result == PaymentCheck::pending) {
        // The service still waits for the guest: the code may yet be paid.
        notePending(*m_state.bill);
        showPendingPayment(*m_state.bill);
        co_return;
    }
    dropPaymentKey();
    fail(checkoutLocalFailure(CheckoutLocalFailure::paymentLinkExpired), SettlementPhase::ready);
}

QCoro::Task<> SettlementController::checkPendingPayment()
{
    if (m_state.phase != SettlementPhase::awaitingPayment || !repository() || !m_state.bill
        || !m_state.selectedMethod)
        co_return;
    QCoro::Task<PaymentCheck> check = runPaymentCheck(*m_state.selectedMethod);
    co_await std::move(check);
}

QCoro::Task<SettlementController::PaymentCheck>
SettlementController::runPaymentCheck(CheckoutPaymentMethod method)
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source || !m_state.bill)
        co_return PaymentCheck::notYet;
    const quint64 generation = m_generation;
    QPointer<SettlementController> self(this);
    QCoro::Task<CheckoutResult<CheckoutBill>> read = source->getBill(m_state.bill->id);
    const CheckoutResult<CheckoutBill> bill = co_await std::move(read);
    if (!self || !isCurrent(generation))
        co_return PaymentCheck::notYet;
    // A failed read is "not yet": the wait goes on, and nobody is signed out for it.
    if (bill.isFailure())
        co_return PaymentCheck::notYet;
    publishBill(bill.value());
    // The code's own payment decides, as the bill lists it: another payment that made the bill
    // paid (at another terminal, say) is not this one, and a code for less than the bill asks
    // now (it grew meanwhile) is paid all the same.
    const qint64 paymentId = m_state.pendingReceipt ? m_state.pendingReceipt->id
                                                    : (m_posted ? m_posted->paymentId : 0);
    const std::optional<CheckoutPaymentFact> own = bill.value().paymentFact(paymentId);
    if (!own) {
        // A service that lists no payments on its bills: nothing due is the only sign.
        if (bill.value().dueMinor() != 0 || !bill.value().paymentFacts.isEmpty()) {
            if (bill.value().pendingMinor() == 0)
                co_return PaymentCheck::notYet;
            setState(m_state.copyWith({.bill = bill.value()}));
            co_return PaymentCheck::pending;
        }
    } else if (own->isPending()) {
        // Shown as the service lists it, in case the wait ends with the payment still pending.
        setState(m_state.copyWith({.bill = bill.value()}));
        co_return PaymentCheck::pending;
    } else if (!own->isTaken()) {
        // The code ran out or the guest's payment failed: nothing was taken.
        if (m_state.phase != SettlementPhase::awaitingPayment)
            co_return PaymentCheck::completed;
        dropPaymentKey();
        ++m_pendingWait;
        fail(checkoutLocalFailure(CheckoutLocalFailure::paymentLinkExpired),
             SettlementPhase::ready);
        readyAgainWith(bill.value(), m_state.error);
        co_return PaymentCheck::completed;
    }
    // Two checks can overlap; the payment completes once.
    if (m_state.phase != SettlementPhase::awaitingPayment)
        co_return PaymentCheck::completed;
    QCoro::Task<> completion = complete(bill.value(), method, m_state.pendingReceipt, std::nullopt);
    co_await std::move(completion);
    co_return PaymentCheck::completed;
}

QCoro::Task<> SettlementController::printPendingPaymentConfirmation()
{
    const std::shared_ptr<PosApiClient> rest = client();
    if (!m_state.order || !rest || !m_state.pendingReceipt
        || m_state.pendingReceipt->qrPayload.isEmpty())
        co_return;
    // The answer and any failure change nothing: the guest can still scan the screen.
    posSpawn(printConfirmationLater(rest, m_state.order->id));
}

} // namespace quorvale
