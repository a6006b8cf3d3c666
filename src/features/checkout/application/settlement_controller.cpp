#include "features/checkout/application/settlement_controller.h"

#include "core/pos_async.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>

#include <algorithm>
#include <utility>

// The settlement's state and life cycle, preparing the bill, and choosing and typing.

namespace quorvale {

SettlementState SettlementState::copyWith(const SettlementStateChanges &changes) const
{
    SettlementState copy = *this;
    if (changes.phase)
        copy.phase = *changes.phase;
    if (changes.order)
        copy.order = changes.order;
    if (changes.bill)
        copy.bill = changes.bill;
    if (changes.methods)
        copy.methods = *changes.methods;
    if (changes.selectedMethod)
        copy.selectedMethod = changes.selectedMethod;
    if (changes.error)
        copy.error = changes.error;
    if (changes.stepKey)
        copy.stepKey = *changes.stepKey;
    if (changes.changeMinor)
        copy.changeMinor = *changes.changeMinor;
    if (changes.paidWith)
        copy.paidWith = *changes.paidWith;
    if (changes.collectedMinor)
        copy.collectedMinor = *changes.collectedMinor;
    if (changes.owedMinor)
        copy.owedMinor = *changes.owedMinor;
    if (changes.cashTender)
        copy.cashTender = changes.cashTender;
    if (changes.submittedCashTender)
        copy.submittedCashTender = changes.submittedCashTender;
    if (changes.pendingReceipt)
        copy.pendingReceipt = changes.pendingReceipt;
    if (changes.fiscalPolicy)
        copy.fiscalPolicy = changes.fiscalPolicy;
    if (changes.ordersLeftOut)
        copy.ordersLeftOut = *changes.ordersLeftOut;
    if (changes.ordersOnBill)
        copy.ordersOnBill = *changes.ordersOnBill;
    if (changes.waitingMinor)
        copy.waitingMinor = *changes.waitingMinor;
    if (changes.ordersStillOwed)
        copy.ordersStillOwed = *changes.ordersStillOwed;
    if (changes.partyLeftOpen)
        copy.partyLeftOpen = *changes.partyLeftOpen;
    if (changes.foundRefunded)
        copy.foundRefunded = *changes.foundRefunded;
    if (changes.clearError)
        copy.error.reset();
    if (changes.clearCashTender)
        copy.cashTender.reset();
    if (changes.clearSubmittedCashTender)
        copy.submittedCashTender.reset();
    return copy;
}

bool SettlementState::isBusy() const
{
    switch (phase) {
    case SettlementPhase::preparing:
    case SettlementPhase::submitting:
    case SettlementPhase::awaitingPayment:
    case SettlementPhase::reconciliationRequired:
        return true;
    default:
        return false;
    }
}

SettlementController::SettlementController(SettlementServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

SettlementController::SettlementController(QObject *parent)
    : SettlementController(SettlementServices{}, parent)
{
}

SettlementController::~SettlementController()
{
    dispose();
}

void SettlementController::setState(SettlementState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QString SettlementController::langCode() const
{
    return m_services.cashier ? m_services.cashier->cashierState().langCode : QString();
}

void SettlementController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_pendingWait;
    handBackTicketOrder();
    handOverIfDisposed();
    if (m_moneyMoved && m_state.order && m_services.moneyMoved)
        m_services.moneyMoved(m_state.order->id);
}

void SettlementController::handOverIfDisposed()
{
    if (!m_disposed || !m_services.followPayment)
        return;
    if (const std::optional<FollowedPayment> pending = paymentLeftPending())
        m_services.followPayment(*pending);
}

std::optional<FollowedPayment> SettlementController::paymentLeftPending() const
{
    const bool waiting = m_state.phase == SettlementPhase::awaitingPayment
        || m_state.phase == SettlementPhase::reconciliationRequired;
    if (!waiting || !m_posted || !m_posted->seenPending || !m_state.order)
        return std::nullopt;
    FollowedPayment payment;
    payment.orderId = m_state.order->id;
    payment.billId = m_posted->billId;
    payment.paymentId = m_posted->paymentId;
    payment.paidBeforeMinor = m_posted->paidBeforeMinor;
    payment.amountMinor = m_posted->amountMinor;
    if (m_state.pendingReceipt && m_state.pendingReceipt->id == m_posted->paymentId)
        payment.expiresAt = m_state.pendingReceipt->expiresAt;
    return payment;
}

void SettlementController::handBackTicketOrder()
{
    // The cashier replaces only the draft that became the order; a ticket that moved on (a new
    // session, another order) is left as it is.
    showOrderMadeOfTicketLater(m_services.cashier, std::exchange(m_ticketOrderId, 0));
}

std::shared_ptr<CheckoutRepository> SettlementController::repository() const
{
    return m_services.repository ? m_services.repository() : nullptr;
}

std::shared_ptr<PosApiClient> SettlementController::client() const
{
    return m_services.client ? m_services.client() : nullptr;
}

QDateTime SettlementController::now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

QCoro::Task<> SettlementController::sleep(std::chrono::milliseconds duration) const
{
    if (m_services.sleep) {
        QCoro::Task<> wait = m_services.sleep(duration);
        co_await std::move(wait);
    } else {
        co_await posSleep(duration);
    }
}

void SettlementController::fail(const CheckoutFailure &failure, SettlementPhase phase)
{
    setState(m_state.copyWith({.phase = phase, .error = failure}));
}

void SettlementController::failHandingOver401(const CheckoutFailure &failure,
                                              SettlementPhase phase)
{
    if (failure.kind == CheckoutFailureKind::unauthenticated && m_services.onUnauthorized)
        m_services.onUnauthorized();
    fail(failure, phase);
}

void SettlementController::dropPaymentKey()
{
    m_paymentKey.reset();
    m_posted.reset();
}

bool SettlementController::ownsTicketOf(qint64 orderId) const
{
    if (!m_services.cashier || orderId <= 0)
        return false;
    if (m_services.cashier->cashierState().appendOrderId == orderId)
        return true;
    // The ticket became this order here; once the dialog is gone it may hold another one.
    return !m_state.existingOrder && !m_disposed;
}

void SettlementController::publishBill(const CheckoutBill &bill,
                                       std::optional<qint64> orderOwedMinor)
{
    if (!m_state.existingOrder || !m_state.order || !m_services.cashier)
        return;
    // A bill paid in full says the order is paid only once the order's own record agrees.
    if (bill.dueMinor() == 0 && !orderOwedMinor)
        return;
    // A paid bill of an order that still owes: the ticket shows what is left to collect.
    const qint64 owed = orderOwedMinor.value_or(0);
    const qint64 total = bill.dueMinor() == 0 && owed > 0
        ? std::max<qint64>(bill.totalMinor, bill.paidMinor) + owed
        : bill.totalMinor;
    // Another order's bill facts never stand for the order the ticket shows.
    if (m_services.cashier->cashierState().appendOrderId != m_state.order->id)
        return;
    try {
        m_services.cashier->updateLoadedBillFacts(bill.id, bill.paidMinor, bill.splitMode, total);
    } catch (...) {
        // The ticket's copy of the bill is a convenience; the settlement goes on without it.
    }
}

// ---- Preparation ------------------------------------------------------------------------------

QCoro::Task<> SettlementController::prepare(qint64 orderId, CashierBenefitApprovalCallback approve)
{
    if (m_state.phase == SettlementPhase::preparing || m_state.phase == SettlementPhase::submitting)
        co_return;
    if (!repository()) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::settlementAuthRequired));
        co_return;
    }
    QPointer<SettlementController> self(this);
    ShiftState shift = m_services.shift ? m_services.shift() : ShiftState{};
    if (!shift.shift && m_services.rereadShift) {
        QCoro::Task<std::optional<ShiftState>> reading = m_services.rereadShift();
        const std::optional<ShiftState> reread = co_await std::move(reading);
        // Closed meanwhile, or another preparation began: this one sends nothing.
        if (!self || m_disposed || m_state.phase == SettlementPhase::preparing
            || m_state.phase == SettlementPhase::submitting)
            co_return;
        // Someone else signed in, or the restaurant changed: nothing is sent for this one.
        if (!reread) {
            fail(checkoutLocalFailure(CheckoutLocalFailure::settlementAuthRequired));
            co_return;
        }
        shift = *reread;
    }
    if (!shift.shift) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::shiftRequired));
        co_return;
    }
    const quint64 generation = ++m_generation;
    ++m_pendingWait;
    m_unconfirmed.reset();
    SettlementState fresh;
    fresh.phase = SettlementPhase::preparing;
    fresh.stepKey = QStringLiteral("settlement.preparing_order");
    fresh.existingOrder = orderId > 0;
    setState(fresh);

    for (int run = 0; run < 2; ++run) {
        bool faulted = false;
        try {
            QCoro::Task<> steps = runPreparation(orderId, approve, generation);
            co_await std::move(steps);
        } catch (...) {
            faulted = true;
        }
        if (!self || !isCurrent(generation) || !faulted)
            co_return;
        if (run == 0) {
            // One more run from where the keys left off: the order or bill already made is found.
            setState(m_state.copyWith({.phase = SettlementPhase::preparing,
                                       .stepKey = QStringLiteral("settlement.preparing_order"),
                                       .clearError = true}));
        }
    }
    fail(checkoutLocalFailure(CheckoutLocalFailure::settlementPrepareFailed));
}

QCoro::Task<> SettlementController::runPreparation(qint64 orderId,
                                                   CashierBenefitApprovalCallback approve,
                                                   quint64 generation)
{
    QPointer<SettlementController> self(this);
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (!source) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::settlementAuthRequired));
        co_return;
    }

    qint64 id = orderId > 0 ? orderId : m_rememberedOrderId;
    if (id <= 0) {
        std::optional<SubmittedOrderReference> reference;
        if (m_services.cashier) {
            QCoro::Task<std::optional<SubmittedOrderReference>> submission =
                m_services.cashier->createOrderReferenceForSettlement(approve);
            reference = co_await std::move(submission);
            if (!self || !isCurrent(generation))
                co_return;
        }
        if (!reference || reference->id <= 0) {
            const QString reason =
                m_services.cashier ? m_services.cashier->cashierState().submitError : QString();
            fail(checkoutLocalFailure(CheckoutLocalFailure::orderSubmitFailed, reason));
            co_return;
        }
        m_rememberedOrderId = reference->id;
        m_ticketOrderId = reference->id;
        id = reference->id;
        // Sent after the dialog was closed: nothing will settle it here.
        if (m_disposed)
            handBackTicketOrder();
    }

    QCoro::Task<CheckoutResult<CheckoutOrder>> orderRead = source->getOrder(id);
    const CheckoutResult<CheckoutOrder> order = co_await std::move(orderRead);
    if (!self || !isCurrent(generation))
        co_return;
    if (order.isFailure()) {
        failHandingOver401(order.failure());
        co_return;
    }
    setState(m_state.copyWith(
        {.order = order.value(), .stepKey = QStringLiteral("settlement.creating_bill")}));
    if (order.value().isPaid()) {
        // Paid in full already (a payment whose completion read got no answer, say, also of the
        // order a draft of the ticket became): the order's own record says so, and nothing is
        // collected again.
        QCoro::Task<> handover = completePaidOrder(order.value());
        co_await std::move(handover);
        co_return;
    }

    QCoro::Task<std::optional<CheckoutBill>> search = findContinuableBill(source, order.value());
    std::optional<CheckoutBill> bill = co_await std::move(search);
    if (!self || !isCurrent(generation))
        co_return;
    if (!bill) {
        if (!m_billKey)
            m_billKey = createPosIdempotencyKey(QStringLiteral("settlement-bill-%1").arg(id));
        const std::optional<qint64> party = order.value().tableSessionPartyId >= 1
            ? std::optional<qint64>(order.value().tableSessionPartyId)
            : std::nullopt;
        QCoro::Task<CheckoutResult<CheckoutBill>> creation = source->createBill(*m_billKey, id, party);
        const CheckoutResult<CheckoutBill> created = co_await std::move(creation);
        if (!self || !isCurrent(generation))
            co_return;
        if (created.isSuccess()) {
            bill = created.value();
        } else if (created.failure().kind != CheckoutFailureKind::unauthenticated) {
            // The bill may exist although its answer was lost, or the order read above was
            // older than a payment that paid it since: the order tells.
            QCoro::Task<CheckoutResult<CheckoutOrder>> reread = source->getOrder(id);
            const CheckoutResult<CheckoutOrder> again = co_await std::move(reread);
            if (!self || !isCurrent(generation))
                co_return;
            if (again.isSuccess() && again.value().id == id && again.value().isPaid()) {
                setState(m_state.copyWith({.order = again.value()}));
                QCoro::Task<> handover = completePaidOrder(again.value());
                co_await std::move(handover);
                co_return;
            }
            if (again.isSuccess()
                && created.failure().kind == CheckoutFailureKind::reconciliationRequired) {
                QCoro::Task<std::optional<CheckoutBill>> research =
                    findContinuableBill(source, again.value());
                bill = co_await std::move(research);
                if (!self || !isCurrent(generation))
                    co_return;
            }
        }
        if (!bill) {
            // The bill key stays: the next try repeats the same creation.
            failHandingOver401(created.failure());
            co_return;
        }
    }
    m_billKey.reset();
    setState(m_state.copyWith(
        {.bill = *bill, .stepKey = QStringLiteral("settlement.loading_methods")}));
    // Unread, the bill stands as it is: only the order's own waiting rounds are named.
    QCoro::Task<std::optional<PartyOrdersOfBill>> partyRead =
        readPartyOrdersOfBill(source, order.value(), bill->id);
    const std::optional<PartyOrdersOfBill> partyRecords = co_await std::move(partyRead);
    if (!self || !isCurrent(generation))
        co_return;
    const PartyOrdersOfBill partyOrders = partyRecords.value_or(PartyOrdersOfBill{});
    if (partyRecords && partyOrders.billAsksMore(*bill, order.value())) {
        // An order on the bill was rejected or cancelled since it was made, and the bill still
        // asks for it: read again, and take nothing while it does (the next Settle finds the bill
        // the service made in its place).
        QCoro::Task<CheckoutResult<CheckoutBill>> reread = source->getBill(bill->id);
        const CheckoutResult<CheckoutBill> again = co_await std::move(reread);
        if (!self || !isCurrent(generation))
            co_return;
        if (again.isFailure() || again.value().id != bill->id || !again.value().canContinue()
            || partyOrders.billAsksMore(again.value(), order.value())) {
            fail(checkoutLocalFailure(CheckoutLocalFailure::billAsksMore));
            co_return;
        }
        bill = again.value();
        setState(m_state.copyWith({.bill = *bill}));
    }

    QCoro::Task<CheckoutResult<QList<CheckoutPaymentMethod>>> listing = source->listPaymentMethods();
    const CheckoutResult<QList<CheckoutPaymentMethod>> methods = co_await std::move(listing);
    if (!self || !isCurrent(generation))
        co_return;
    if (methods.isFailure()) {
        failHandingOver401(methods.failure());
        co_return;
    }
    if (methods.value().isEmpty()) {
        fail(checkoutLocalFailure(CheckoutLocalFailure::noPaymentMethods));
        co_return;
    }

    setState(m_state.copyWith({.stepKey = QStringLiteral("settlement.loading_fiscal_policy")}));
    QCoro::Task<CheckoutResult<CheckoutFiscalPolicy>> policyRead =
        source->getFiscalPolicy(bill->totalMinor);
    const CheckoutResult<CheckoutFiscalPolicy> policy = co_await std::move(policyRead);
    if (!self || !isCurrent(generation))
        co_return;
    if (policy.isFailure()) {
        failHandingOver401(policy.failure());
        co_return;
    }
    SettlementState ready = m_state.copyWith({.phase = SettlementPhase::ready,
                                              .methods = methods.value(),
                                              .fiscalPolicy = policy.value(),
                                              .ordersLeftOut = partyOrders.leftOut,
                                              .ordersOnBill = partyOrders.payableOnBill(),
                                              .waitingMinor = std::max<qint64>(
                                                  0, order.value().waitingMinor)
                                                  + partyOrders.waitingMinor(),
                                              .clearError = true});
    setState(ready);
    if (bill->pendingMinor() > 0) {
        // A payment started before (a code shown, a card held by its provider) may still be
        // paid: nothing is asked again until it ends.
        notePending(*bill);
        showPendingPayment(*bill);
    }
    publishBill(*bill);
}

QCoro::Task<std::optional<CheckoutBill>>
SettlementController::findContinuableBill(std::shared_ptr<CheckoutRepository> source,
                                          CheckoutOrder order)
{
    QPointer<SettlementController> self(this);
    // An open bill that asks nothing (its dishes all voided, say) still holds the order: it is
    // shown as it stands rather than a second bill asked of the service, which refuses it.
    std::optional<CheckoutBill> askingNothing;
    for (const qint64 billId : order.activeBillIds) {
        QCoro::Task<CheckoutResult<CheckoutBill>> read = source->getBill(billId);
        const CheckoutResult<CheckoutBill> bill = co_await std::move(read);
        if (!self)
            co_return std::nullopt;
        // A failed read here is no reason to stop, nor a login problem to report: skip it.
        if (bill.isFailure())
            continue;
        if (bill.value().canContinue()) {
            const CheckoutBill found = bill.value();
            co_return found;
        }
        if (!askingNothing && bill.value().id > 0 && bill.value().isOpenOrLocked())
            askingNothing = bill.value();
    }
    co_return askingNothing;
}

// ---- Choosing and typing ----------------------------------------------------------------------

void SettlementController::selectMethod(const CheckoutPaymentMethod &method)
{
    if (m_state.phase != SettlementPhase::ready
        && m_state.phase != SettlementPhase::reconciliationRequired)
        return;
    // A payment in doubt keeps its key and figures whatever is chosen next: the bill tells how
    // it ended before another one is sent.
    SettlementStateChanges changes{.selectedMethod = method,
                                   .clearError = true,
                                   .clearSubmittedCashTender = true};
    if (method.isCash() && m_state.bill)
        changes.cashTender = CashTenderState::exact(m_state.bill->dueMinor(), m_state.bill->currency);
    else
        changes.clearCashTender = true;
    setState(m_state.copyWith(changes));
}

void SettlementController::updateCashReceived(const QString &text)
{
    if (m_state.phase != SettlementPhase::ready || !m_state.bill || !m_state.selectedMethod
        || !m_state.selectedMethod->isCash())
        return;
    setState(m_state.copyWith(
        {.cashTender = CashTenderState::fromInput(m_state.bill->currency, m_state.bill->dueMinor(),
                                                  text),
         .clearError = true}));
}

} // namespace quorvale
