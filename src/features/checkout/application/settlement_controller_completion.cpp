#include "features/checkout/application/settlement_controller.h"

#include "core/pos_async.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/data/api/pos_api_client.h"

#include <QPointer>

#include <algorithm>
#include <utility>

// Completion: the reads after payment, closing the party and the orders still owed.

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

} // namespace

QCoro::Task<> SettlementController::completePaidOrder(CheckoutOrder order)
{
    QPointer<SettlementController> self(this);
    const quint64 generation = m_generation;
    CheckoutPaymentMethod paidWith;
    qint64 paidWithId = 0;
    for (const CheckoutPaymentFact &fact : order.paymentFacts) {
        if (fact.isTaken()) {
            paidWith = checkoutMethodNaming(fact);
            paidWithId = fact.methodId;
        }
    }
    // Named as a payment of this dialog is: by the method's own name, not the payment's number.
    if (const std::shared_ptr<CheckoutRepository> source = repository();
        source && !paidWith.methodCode.isEmpty()) {
        QCoro::Task<CheckoutResult<QList<CheckoutPaymentMethod>>> listing =
            source->listPaymentMethods();
        const CheckoutResult<QList<CheckoutPaymentMethod>> methods = co_await std::move(listing);
        if (!self || !isCurrent(generation))
            co_return;
        for (const CheckoutPaymentMethod &method :
             methods.isSuccess() ? methods.value() : QList<CheckoutPaymentMethod>{}) {
            if ((paidWithId > 0 && method.id == paidWithId)
                || (paidWithId <= 0
                    && (method.methodCode == paidWith.methodCode
                        || method.provider == paidWith.methodCode))) {
                paidWith = method;
                break;
            }
        }
    }
    // What its payments gave back: an order refunded is said to be, not to be paid.
    const bool refunded = order.paymentStatus.toLower() != QLatin1String("paid");
    // The party's other orders on the order's latest bill are read as after a payment here: a
    // payment whose completion read got no answer ends the same way whichever read finds it.
    std::optional<PartyOrdersOfBill> party;
    if (const std::shared_ptr<CheckoutRepository> source = repository()) {
        QCoro::Task<std::optional<PartyOrdersOfBill>> partyRead = readPartyOrdersOfBill(
            source, order, order.billIds.isEmpty() ? 0 : order.billIds.last());
        party = co_await std::move(partyRead);
        if (!self || !isCurrent(generation))
            co_return;
    }
    const QList<OrderStillOwed> othersOwe = party ? party->stillOwed() : QList<OrderStillOwed>{};
    QList<qint64> takenIn;
    if (party) {
        for (const CheckoutOrder &other : party->onBill)
            takenIn.append(other.id);
    }
    const qint64 waiting =
        std::max<qint64>(0, order.waitingMinor) + (party ? party->waitingMinor() : 0);
    bool partyLeftOpen = false;
    const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
    if (cashier) {
        // While another order of its bill owes, the ticket keeps the order; with the party
        // unread, the others may still owe, and the party stays open.
        if (othersOwe.isEmpty()) {
            QCoro::Task<bool> handover = handOverPaidOrder(
                order, party ? std::optional<qint64>(waiting) : std::nullopt,
                party && party->keepsPartyOpen(),
                LastOrderPayment{paidWith.displayName, 0, order.currency});
            partyLeftOpen = co_await std::move(handover);
            if (!self)
                co_return;
        }
        QCoro::Task<> refresh = cashier->refreshTables();
        co_await std::move(refresh);
        if (!self)
            co_return;
        refreshTicketOrdersTakenIn(order.id, takenIn);
    }
    setState(m_state.copyWith({.phase = SettlementPhase::succeeded,
                               .paidWith = paidWith.displayName,
                               .collectedMinor = order.collectedMinor(),
                               .owedMinor = 0,
                               .waitingMinor = waiting,
                               .ordersStillOwed = othersOwe,
                               .partyLeftOpen = partyLeftOpen,
                               .foundRefunded = refunded,
                               .clearError = true}));
    const std::shared_ptr<PosApiClient> rest = client();
    if (rest && m_services.dispatchOrderJobs)
        posSpawn(dispatchLater(m_services.dispatchOrderJobs, rest, order.id));
}

QCoro::Task<bool> SettlementController::handOverPaidOrder(CheckoutOrder order,
                                                          std::optional<qint64> waitingMinor,
                                                          bool othersOpen,
                                                          LastOrderPayment payment)
{
    QPointer<SettlementController> self(this);
    const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
    const bool clearTicket = ownsTicketOf(order.id);
    bool partyLeftOpen = false;
    if (order.supportsAutomaticTableClear()) {
        // A round still waiting would be charged to a closed party: it stays open for it. So
        // does the party of an order paid before the restaurant took it: its guests have not
        // eaten yet.
        const bool awaitsRestaurant =
            order.status == QLatin1String("pending") || order.status == QLatin1String("submitted");
        // Nor does one whose other orders, off this bill, still owe or wait.
        partyLeftOpen = !waitingMinor || *waitingMinor > 0 || awaitsRestaurant || othersOpen;
        if (!partyLeftOpen) {
            QCoro::Task<bool> closing =
                cashier->completeAndClosePaidOrderPartyAfterSettlement(order.id);
            partyLeftOpen = !co_await std::move(closing);
            if (!self)
                co_return partyLeftOpen;
        }
    }
    if (clearTicket) {
        cashier->clearTicketAfterSettlement(order.label, payment);
        m_ticketOrderId = 0;
    }
    co_return partyLeftOpen;
}

void SettlementController::refreshTicketOrdersTakenIn(qint64 orderId, QList<qint64> otherOrders)
{
    const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
    if (!cashier)
        return;
    // The dialog's own order is the ticket's business only when the dialog was opened on it from
    // outside a ticket that does not show it; one the ticket shows, or the dialog made of the
    // ticket's draft, it hands over itself.
    if (m_state.existingOrder && cashier->cashierState().appendOrderId != orderId)
        otherOrders.prepend(orderId);
    refreshLoadedOrdersLater(cashier, std::move(otherOrders));
}

QCoro::Task<> SettlementController::complete(CheckoutBill bill, CheckoutPaymentMethod method,
                                             std::optional<CheckoutPaymentReceipt> answer,
                                             std::optional<CashTenderState> tender)
{
    // The payment that paid the bill: a read of the order that does not list it yet was made
    // before it and tells nothing of what the order owes now.
    const qint64 paidBy = answer && answer->id > 0 ? answer->id
        : m_posted && m_posted->paymentId > 0      ? m_posted->paymentId
        : m_unconfirmed                            ? m_unconfirmed->paymentId
                                                   : 0;
    // A record that lists no payments at all is judged by what it says it owes.
    const auto listsThePayment = [paidBy](const CheckoutOrder &read) {
        if (paidBy <= 0 || (read.paymentFacts.isEmpty() && read.owedMinor() == 0))
            return true;
        return std::any_of(read.paymentFacts.begin(), read.paymentFacts.end(),
                           [paidBy](const CheckoutPaymentFact &fact) { return fact.id == paidBy; });
    };
    dropPaymentKey();
    m_billKey.reset();
    m_rememberedOrderId = 0;
    ++m_pendingWait;
    m_unconfirmed.reset();
    m_moneyMoved = true;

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
    QList<qint64> takenIn;
    qint64 waiting = m_state.waitingMinor;
    bool othersOpen = false;
    const std::shared_ptr<CheckoutRepository> source = repository();
    if (order && owed == 0 && source) {
        QCoro::Task<CheckoutResult<CheckoutOrder>> read = source->getOrder(order->id);
        CheckoutResult<CheckoutOrder> after = co_await std::move(read);
        if (!self || !isCurrent(generation))
            co_return;
        if (after.isSuccess() && !listsThePayment(after.value())) {
            // Read again once: the service may not have caught up with its own payment yet.
            QCoro::Task<CheckoutResult<CheckoutOrder>> again = source->getOrder(order->id);
            after = co_await std::move(again);
            if (!self || !isCurrent(generation))
                co_return;
        }
        std::optional<PartyOrdersOfBill> party;
        if (after.isSuccess() && after.value().id == order->id
            && listsThePayment(after.value())) {
            QCoro::Task<std::optional<PartyOrdersOfBill>> partyRead =
                readPartyOrdersOfBill(source, after.value(), bill.id);
            party = co_await std::move(partyRead);
            if (!self || !isCurrent(generation))
                co_return;
        }
        if (!party) {
            // The money is taken, but whether the orders still owe is unknown: nothing is
            // called paid and the ticket keeps the order until a read tells.
            m_unconfirmed = UnconfirmedCompletion{method, answer, tender, paidBy};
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
        for (const CheckoutOrder &other : party->onBill)
            takenIn.append(other.id);
        waiting = std::max<qint64>(0, order->waitingMinor) + party->waitingMinor();
        othersOpen = party->keepsPartyOpen();
        setState(m_state.copyWith({.order = *order}));
    }
    publishBill(bill, owed);

    const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
    bool partyLeftOpen = false;
    // While another order of the bill owes, nothing is called paid: the ticket keeps the order
    // and the party stays open.
    if (order && owed == 0 && othersOwe.isEmpty() && cashier) {
        QCoro::Task<bool> handover = handOverPaidOrder(
            *order, waiting, othersOpen,
            LastOrderPayment{method.displayName, change, bill.currency});
        partyLeftOpen = co_await std::move(handover);
        if (!self)
            co_return;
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
    if (order && owed == 0)
        refreshTicketOrdersTakenIn(order->id, takenIn);
    // Paid after the dialog went: nothing else tells the screens that show the order.
    if (m_disposed && order && m_services.moneyMoved)
        m_services.moneyMoved(order->id);
}

} // namespace quorvale
