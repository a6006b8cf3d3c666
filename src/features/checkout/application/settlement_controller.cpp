#include "features/checkout/application/settlement_controller.h"

#include "core/pos_async.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>

#include <utility>

namespace quorvale {

namespace {

// Writes that nobody waits for: their outcome changes nothing on screen.
QCoro::Task<> refreshTablesLater(std::shared_ptr<CheckoutCashierOperations> cashier)
{
    QCoro::Task<> refresh = cashier->refreshTables();
    co_await std::move(refresh);
}

QCoro::Task<> dispatchLater(
    std::function<QCoro::Task<>(std::shared_ptr<PosApiClient>, qint64)> dispatch,
    std::shared_ptr<PosApiClient> client, qint64 orderId)
{
    QCoro::Task<> run = dispatch(std::move(client), orderId);
    co_await std::move(run);
}

QCoro::Task<> printConfirmationLater(std::shared_ptr<PosApiClient> client, qint64 orderId)
{
    QCoro::Task<QJsonObject> print = client->printPaymentConfirmation(orderId);
    co_await std::move(print);
}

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

// The service's refusal of a payment larger than what the bill asks now.
constexpr const char *amountBeyondDueCode = "PAYMENT_AMOUNT_INVALID";

bool showsPaid(const CheckoutBill &bill, qint64 paidBeforeMinor, qint64 amountMinor)
{
    return bill.paidMinor >= paidBeforeMinor + amountMinor || bill.dueMinor() == 0;
}

} // namespace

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
    if (changes.waitingMinor)
        copy.waitingMinor = *changes.waitingMinor;
    if (changes.ordersStillOwed)
        copy.ordersStillOwed = *changes.ordersStillOwed;
    if (changes.partyLeftOpen)
        copy.partyLeftOpen = *changes.partyLeftOpen;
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
    if (order.value().paymentStatus.toLower() == u"paid") {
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
        } else if (created.failure().kind == CheckoutFailureKind::reconciliationRequired) {
            // The bill may exist although its answer was lost: the order tells.
            QCoro::Task<CheckoutResult<CheckoutOrder>> reread = source->getOrder(id);
            const CheckoutResult<CheckoutOrder> again = co_await std::move(reread);
            if (!self || !isCurrent(generation))
                co_return;
            if (again.isSuccess()) {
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
    const PartyOrdersOfBill partyOrders =
        (co_await std::move(partyRead)).value_or(PartyOrdersOfBill{});
    if (!self || !isCurrent(generation))
        co_return;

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
    }
    co_return std::nullopt;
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
        co_return;
    }
    if (receipt.isPending()) {
        // Held by its provider with no code to show: the key stays, and the bill tells how it
        // ends before anything else is taken.
        fail(checkoutLocalFailure(CheckoutLocalFailure::paymentPending),
             SettlementPhase::reconciliationRequired);
        co_return;
    }
    // Neither paid nor pending: whatever happens to it now is settled by re-reading the bill,
    // which the kept figures compare with.
    m_paymentKey.reset();
    fail(checkoutLocalFailure(CheckoutLocalFailure::paymentPendingUnsupported),
         SettlementPhase::reconciliationRequired);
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

// ---- Completion -------------------------------------------------------------------------------

QCoro::Task<> SettlementController::completePaidOrder(CheckoutOrder order)
{
    QPointer<SettlementController> self(this);
    CheckoutPaymentMethod paidWith;
    for (const CheckoutPaymentFact &fact : order.paymentFacts) {
        if (fact.isTaken())
            paidWith = checkoutMethodNaming(fact);
    }
    const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
    if (cashier) {
        if (ownsTicketOf(order.id))
            cashier->clearTicketAfterSettlement(order.label,
                                                LastOrderPayment{paidWith.displayName, 0,
                                                                 order.currency});
        QCoro::Task<> refresh = cashier->refreshTables();
        co_await std::move(refresh);
        if (!self)
            co_return;
    }
    setState(m_state.copyWith({.phase = SettlementPhase::succeeded,
                               .paidWith = paidWith.displayName,
                               .collectedMinor = order.collectedMinor(),
                               .owedMinor = 0,
                               .clearError = true}));
}

QCoro::Task<> SettlementController::complete(CheckoutBill bill, CheckoutPaymentMethod method,
                                             std::optional<CheckoutPaymentReceipt> answer,
                                             std::optional<CashTenderState> tender)
{
    dropPaymentKey();
    m_billKey.reset();
    m_rememberedOrderId = 0;
    ++m_pendingWait;
    m_unconfirmed.reset();

    qint64 change = 0;
    if (method.isCash()) {
        if (answer && (answer->receivedAmountMinor >= 1 || answer->changeDueMinor >= 1))
            change = answer->changeDueMinor;
        else if (tender)
            change = tender->changeMinor();
    }

    QPointer<SettlementController> self(this);
    const quint64 generation = m_generation;
    std::optional<CheckoutOrder> order = m_state.order;
    // A bill with nothing due settles its orders only when each of them agrees: items added
    // after the bill was made are owed all the same, by the order they were added to.
    qint64 owed = bill.dueMinor();
    qint64 collected = bill.paidMinor;
    QList<OrderStillOwed> othersOwe;
    qint64 waiting = m_state.waitingMinor;
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (order && owed == 0 && source) {
        QCoro::Task<CheckoutResult<CheckoutOrder>> read = source->getOrder(order->id);
        const CheckoutResult<CheckoutOrder> after = co_await std::move(read);
        if (!self || !isCurrent(generation))
            co_return;
        std::optional<PartyOrdersOfBill> party;
        if (after.isSuccess() && after.value().id == order->id) {
            QCoro::Task<std::optional<PartyOrdersOfBill>> partyRead =
                readPartyOrdersOfBill(source, after.value(), bill.id);
            party = co_await std::move(partyRead);
            if (!self || !isCurrent(generation))
                co_return;
        }
        if (!party) {
            // The money is taken, but whether the orders still owe is unknown: nothing is
            // called paid and the ticket keeps the order until a read tells.
            m_unconfirmed = UnconfirmedCompletion{method, answer, tender};
            setState(m_state.copyWith(
                {.phase = SettlementPhase::reconciliationRequired,
                 .bill = bill,
                 .error = checkoutLocalFailure(CheckoutLocalFailure::orderUnconfirmed),
                 .changeMinor = change,
                 .paidWith = method.displayName,
                 .collectedMinor = collected,
                 .owedMinor = 0}));
            co_return;
        }
        order = after.value();
        owed = order->owedMinor();
        if (owed > 0)
            collected = order->collectedMinor();
        othersOwe = party->stillOwed();
        waiting = std::max<qint64>(0, order->waitingMinor) + party->waitingMinor();
        setState(m_state.copyWith({.order = *order}));
    }
    publishBill(bill, owed);

    const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
    bool partyLeftOpen = false;
    // While another order of the bill owes, nothing is called paid: the ticket keeps the order
    // and the party stays open.
    if (order && owed == 0 && othersOwe.isEmpty() && cashier) {
        const bool clearTicket = ownsTicketOf(order->id);
        if (order->supportsAutomaticTableClear()) {
            // A round still waiting would be charged to a closed party: it stays open for it.
            partyLeftOpen = waiting > 0;
            if (!partyLeftOpen) {
                QCoro::Task<bool> closing =
                    cashier->completeAndClosePaidOrderPartyAfterSettlement(order->id);
                partyLeftOpen = !co_await std::move(closing);
                if (!self)
                    co_return;
            }
        }
        if (clearTicket) {
            cashier->clearTicketAfterSettlement(
                order->label, LastOrderPayment{method.displayName, change, bill.currency});
            m_ticketOrderId = 0;
        }
    }
    if (order && owed == 0 && cashier) {
        QCoro::Task<> refresh = cashier->refreshTables();
        co_await std::move(refresh);
        if (!self)
            co_return;
    }
    setState(m_state.copyWith({.phase = SettlementPhase::succeeded,
                               .bill = bill,
                               .changeMinor = change,
                               .paidWith = method.displayName,
                               .collectedMinor = collected,
                               .owedMinor = owed,
                               .waitingMinor = waiting,
                               .ordersStillOwed = othersOwe,
                               .partyLeftOpen = partyLeftOpen,
                               .clearError = true}));

    const std::shared_ptr<PosApiClient> rest = client();
    if (order && rest && m_services.dispatchOrderJobs)
        posSpawn(dispatchLater(m_services.dispatchOrderJobs, rest, order->id));
    if (cashier)
        posSpawn(refreshTablesLater(cashier));
}

} // namespace quorvale
