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
    const CheckoutBill bill = *m_state.bill;
    const std::optional<CashTenderState> tender =
        method.isCash() ? m_state.cashTender : std::optional<CashTenderState>();
    if (!m_paymentKey || !m_posted) {
        const qint64 due = bill.dueMinor();
        m_paymentKey = createPosIdempotencyKey(
            QStringLiteral("payment-%1-%2-%3").arg(bill.id).arg(method.id).arg(due));
        m_posted = PostedPayment{bill.id, bill.paidMinor, due, method};
    }
    const QString key = *m_paymentKey;
    // A kept key repeats its first request exactly; the bill must then show that request's
    // amount on top of what was paid before it.
    const PostedPayment posted = *m_posted;
    const qint64 amount = posted.amountMinor;
    const quint64 generation = m_generation;
    SettlementStateChanges submitting{.phase = SettlementPhase::submitting, .clearError = true};
    if (tender)
        submitting.submittedCashTender = tender;
    else
        submitting.clearSubmittedCashTender = true;
    setState(m_state.copyWith(submitting));

    const std::optional<qint64> received =
        tender ? tender->receivedMinor : std::optional<qint64>();
    QCoro::Task<CheckoutResult<CheckoutPaymentReceipt>> request =
        source->createPayment(amount, posted.billId, recipient, key, method.id, received);
    const CheckoutResult<CheckoutPaymentReceipt> answer = co_await std::move(request);
    if (!self || !isCurrent(generation))
        co_return;

    if (answer.isFailure()) {
        const CheckoutFailure failure = answer.failure();
        if (failure.kind == CheckoutFailureKind::unauthenticated && m_services.onUnauthorized)
            m_services.onUnauthorized();
        if (failure.kind == CheckoutFailureKind::reconciliationRequired) {
            // The key stays: anything posted for this payment from now on is the same write.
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
        setState(m_state.copyWith({.phase = SettlementPhase::awaitingPayment,
                                   .pendingReceipt = receipt,
                                   .clearError = true}));
        const quint64 wait = ++m_pendingWait;
        posSpawn(printPendingPaymentConfirmation());
        posSpawn(waitForPendingPayment(method, receipt, wait));
        // Answered after the dialog went: followed without it.
        handOverIfDisposed();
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
    if (bill.value().dueMinor() != 0) {
        if (bill.value().pendingMinor() == 0)
            co_return PaymentCheck::notYet;
        // Shown as the service lists it, in case the wait ends with the payment still pending.
        setState(m_state.copyWith({.bill = bill.value()}));
        co_return PaymentCheck::pending;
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
