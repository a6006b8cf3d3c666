#include "features/checkout/application/refund_controller.h"

#include "features/checkout/application/payment_own_record.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>

namespace quorvale {

RefundState RefundState::copyWith(const RefundStateChanges &changes) const
{
    RefundState copy = *this;
    if (changes.phase)
        copy.phase = *changes.phase;
    if (changes.order)
        copy.order = changes.order;
    if (changes.selected)
        copy.selected = changes.selected;
    if (changes.result)
        copy.result = changes.result;
    copy.error = changes.clearError ? std::nullopt : changes.error;
    return copy;
}

RefundController::RefundController(RepositorySource repository,
                                   std::function<void()> onUnauthorized, QObject *parent)
    : QObject(parent), m_repository(std::move(repository)),
      m_onUnauthorized(std::move(onUnauthorized))
{
}

RefundController::RefundController(QObject *parent) : RefundController({}, {}, parent) {}

void RefundController::setState(RefundState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

std::optional<qint64> RefundController::refundedOrder(const CheckoutPaymentFact &payment) const
{
    // A payment listed with this order's part paid other orders too: the service is told whose
    // part goes back.
    if (!payment.allocatedAmountMinor || !m_state.order)
        return std::nullopt;
    return m_state.order->id;
}

std::shared_ptr<CheckoutRepository> RefundController::repository() const
{
    return m_repository ? m_repository() : nullptr;
}

void RefundController::fail(const CheckoutFailure &failure, RefundPhase phase)
{
    setState(m_state.copyWith({.phase = phase, .error = failure}));
}

void RefundController::handleFailure(const CheckoutFailure &failure, RefundPhase phase)
{
    if (failure.kind == CheckoutFailureKind::unauthenticated && m_onUnauthorized)
        m_onUnauthorized();
    fail(failure, phase);
}

QCoro::Task<> RefundController::load(qint64 orderId)
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::refundAuthRequired));
        co_return;
    }
    const quint64 generation = ++m_generation;
    RefundState loading;
    loading.phase = RefundPhase::loading;
    setState(loading);

    QPointer<RefundController> self(this);
    QCoro::Task<CheckoutResult<CheckoutOrder>> reading = source->getOrder(orderId);
    const CheckoutResult<CheckoutOrder> order = co_await std::move(reading);
    if (!self || generation != m_generation)
        co_return;
    if (order.isFailure()) {
        handleFailure(order.failure());
        co_return;
    }
    RefundState ready;
    ready.phase = RefundPhase::ready;
    ready.order = order.value();
    for (const CheckoutPaymentFact &fact : order.value().paymentFacts) {
        if (fact.canRefund())
            ready.refundablePayments.append(fact);
    }
    if (ready.refundablePayments.size() == 1)
        ready.selected = ready.refundablePayments.first();
    if (!ready.refundablePayments.isEmpty()) {
        // Only the names depend on them: unread, the payments keep the service's codes.
        QCoro::Task<CheckoutResult<QList<CheckoutPaymentMethod>>> listing =
            source->listPaymentMethods();
        const CheckoutResult<QList<CheckoutPaymentMethod>> methods = co_await std::move(listing);
        if (!self || generation != m_generation)
            co_return;
        if (!methods.isFailure())
            ready.paymentMethods = methods.value();
    }
    setState(ready);
}

void RefundController::select(const CheckoutPaymentFact &payment)
{
    if (m_state.phase != RefundPhase::ready)
        return;
    // Another payment is a new refund. The same one chosen again keeps a refund of it in doubt
    // under its key: sent again as it was, the service makes it once.
    if (!m_state.selected || m_state.selected->id != payment.id) {
        m_refundKey.reset();
        m_completionKey.reset();
    }
    setState(m_state.copyWith({.selected = payment}));
}

QCoro::Task<> RefundController::submit(qint64 amountMinor, QString reason)
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source || !m_state.order || !m_state.selected || m_state.phase == RefundPhase::submitting)
        co_return;
    const QString trimmedReason = reason.trimmed();
    if (trimmedReason.isEmpty()) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::refundReasonRequired));
        co_return;
    }
    const CheckoutPaymentFact payment = *m_state.selected;
    // Of a payment that paid several orders, only this order's part is refunded here; what
    // refunds still under way hold is not refundable twice.
    if (amountMinor < 1 || amountMinor > payment.refundableMinor()) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::refundAmountInvalid));
        co_return;
    }
    // A refund sent again as it was goes under its kept key; another amount or reason is a
    // refund of its own.
    if (m_refundKey && (amountMinor != m_requestedAmountMinor || trimmedReason != m_requestedReason
                        || payment.id != m_requestedPaymentId))
        m_refundKey.reset();
    const bool again = m_refundKey.has_value();
    m_requestedAmountMinor = amountMinor;
    m_requestedReason = trimmedReason;
    m_requestedPaymentId = payment.id;
    if (!again) {
        m_refundedBeforeMinor = payment.refundedAmountMinor;
        m_reservedBeforeMinor = payment.reservedRefundAmountMinor;
    }
    if (!m_refundKey)
        m_refundKey =
            createPosIdempotencyKey(QStringLiteral("refund-%1-%2").arg(payment.id).arg(amountMinor));
    const QString key = *m_refundKey;
    const quint64 generation = m_generation;
    setState(m_state.copyWith({.phase = RefundPhase::submitting}));

    QPointer<RefundController> self(this);
    QCoro::Task<CheckoutResult<CheckoutRefundResult>> request =
        source->createRefund(amountMinor, key, payment.id, trimmedReason, refundedOrder(payment));
    const CheckoutResult<CheckoutRefundResult> refund = co_await std::move(request);
    if (!self || generation != m_generation)
        co_return;
    if (refund.isSuccess()) {
        m_refundKey.reset();
        m_completionKey.reset();
        setState(m_state.copyWith({.phase = RefundPhase::succeeded, .result = refund.value()}));
        co_return;
    }
    if (leavesWriteInDoubt(refund.failure())) {
        // The key stays: whatever is posted next for this refund is the same write.
        QCoro::Task<> settle = settleUncertainRefund(refund.failure());
        co_await std::move(settle);
        co_return;
    }
    m_refundKey.reset();
    handleFailure(refund.failure(), RefundPhase::ready);
}

QCoro::Task<> RefundController::settleUncertainRefund(CheckoutFailure failure)
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source || !m_state.order || !m_state.selected || !m_refundKey) {
        // Never left in flight: without a login the refund stays unsettled, and says so.
        fail(failure, RefundPhase::reconciliationRequired);
        co_return;
    }
    const qint64 paymentId = m_state.selected->id;
    const qint64 orderId = m_state.order->id;
    const std::optional<qint64> refundedFor = refundedOrder(*m_state.selected);
    const qint64 amount = m_requestedAmountMinor;
    const QString key = *m_refundKey;
    const quint64 generation = m_generation;

    QPointer<RefundController> self(this);
    QCoro::Task<CheckoutResult<CheckoutOrder>> reading = source->getOrder(orderId);
    const CheckoutResult<CheckoutOrder> order = co_await std::move(reading);
    if (!self || generation != m_generation)
        co_return;
    if (order.isFailure()) {
        // A failed re-read is not handed to the session: the refund simply stays unsettled.
        fail(failure, RefundPhase::reconciliationRequired);
        co_return;
    }
    std::optional<CheckoutPaymentFact> payment;
    for (const CheckoutPaymentFact &fact : order.value().paymentFacts) {
        if (fact.id == paymentId)
            payment = fact;
    }
    if (payment && payment->refundedAmountMinor == m_refundedBeforeMinor
        && payment->reservedRefundAmountMinor == m_reservedBeforeMinor) {
        // Nothing was given back of the payment since it was asked: this refund was not made.
        // Staff send it again (the same request under the same key) or close.
        setState(m_state.copyWith({.phase = RefundPhase::ready,
                                   .order = order.value(),
                                   .selected = *payment,
                                   .error = checkoutLocalFailure(
                                       CheckoutLocalFailure::refundNotMade)}));
        co_return;
    }
    // The payment moved, and another till's refund could have moved it: the service is asked
    // for this refund itself, under its key. A service that made it answers with it (and
    // whether staff must complete it); one that never made it makes it now or says why not.
    QCoro::Task<CheckoutResult<CheckoutRefundResult>> asking =
        source->createRefund(amount, key, paymentId, m_requestedReason, refundedFor);
    const CheckoutResult<CheckoutRefundResult> refund = co_await std::move(asking);
    if (!self || generation != m_generation)
        co_return;
    if (refund.isSuccess()) {
        m_refundKey.reset();
        m_completionKey.reset();
        setState(m_state.copyWith(
            {.phase = RefundPhase::succeeded, .order = order.value(), .result = refund.value()}));
        co_return;
    }
    if (leavesWriteInDoubt(refund.failure())
        || refund.failure().kind == CheckoutFailureKind::unauthenticated) {
        fail(failure, RefundPhase::reconciliationRequired);
        co_return;
    }
    // Refused: it was never made. What the payment can still give back is as read now.
    m_refundKey.reset();
    setState(m_state.copyWith({.phase = RefundPhase::ready,
                               .order = order.value(),
                               .selected = payment.value_or(*m_state.selected),
                               .error = refund.failure()}));
}

QCoro::Task<> RefundController::reconcile()
{
    if (m_reconciling)
        co_return;
    if (m_completionKey && m_state.result && m_state.result->manualActionRequired) {
        QCoro::Task<> completing = completeManualRefund();
        co_await std::move(completing);
        co_return;
    }
    const CheckoutFailure failure =
        m_state.error.value_or(checkoutLocalFailure(CheckoutLocalFailure::refundStatusUnknown));
    m_reconciling = true;
    QPointer<RefundController> self(this);
    QCoro::Task<> settle = settleUncertainRefund(failure);
    co_await std::move(settle);
    if (self)
        m_reconciling = false;
}

QCoro::Task<> RefundController::completeManualRefund()
{
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source || !m_state.result || m_state.result->id <= 0
        || !m_state.result->manualActionRequired || m_state.phase == RefundPhase::submitting)
        co_return;
    const qint64 refundId = m_state.result->id;
    if (!m_completionKey)
        m_completionKey = createPosIdempotencyKey(QStringLiteral("refund-complete-%1").arg(refundId));
    const QString key = *m_completionKey;
    const quint64 generation = m_generation;
    setState(m_state.copyWith({.phase = RefundPhase::submitting}));

    QPointer<RefundController> self(this);
    QCoro::Task<CheckoutResult<CheckoutRefundResult>> request =
        source->completeManualRefund(key, refundId);
    const CheckoutResult<CheckoutRefundResult> completion = co_await std::move(request);
    if (!self || generation != m_generation)
        co_return;
    if (completion.isSuccess()) {
        m_completionKey.reset();
        setState(m_state.copyWith({.phase = RefundPhase::succeeded, .result = completion.value()}));
        co_return;
    }
    // The key stays, so that a retry cannot record the completion twice.
    handleFailure(completion.failure(), RefundPhase::reconciliationRequired);
}

} // namespace quorvale
