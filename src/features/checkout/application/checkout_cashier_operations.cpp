/*
 * Forwards checkout's requests to the parts of the cashier controller that own them: order
 * submission, member and bill, order context, order continuation and catalog refresh. Each call
 * first tests the weak controller pointer and gives a neutral result when it is null: no
 * reference, false, a default state or nothing. The coroutines await the forwarded task and do not
 * touch the controller again afterwards. The free functions at the end start such work without
 * waiting for it, and the provider builds the shared object they keep alive.
 */
#include "features/checkout/application/checkout_cashier_operations.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"

namespace quorvale {

// Takes no ownership: the QPointer turns null by itself when the controller is destroyed, which is
// what the test in each method relies on.
CashierControllerCheckoutOperations::CashierControllerCheckoutOperations(
    CashierController &controller)
    : m_controller(&controller)
{
}

const CashierState &CashierControllerCheckoutOperations::cashierState() const
{
    // The method returns a reference, so the fallback must outlive the call; this one default
    // state is shared by all instances.
    static const CashierState none;
    return m_controller ? m_controller->state() : none;
}

QCoro::Task<std::optional<SubmittedOrderReference>>
CashierControllerCheckoutOperations::createOrderReferenceForSettlement(
    CashierBenefitApprovalCallback approve)
{
    if (!m_controller)
        co_return std::nullopt;
    QCoro::Task<std::optional<SubmittedOrderReference>> submission =
        m_controller->orderSubmission().createOrderReferenceForSettlement(std::move(approve));
    const std::optional<SubmittedOrderReference> reference = co_await std::move(submission);
    co_return reference;
}

void CashierControllerCheckoutOperations::updateLoadedBillFacts(qint64 billId, qint64 paidMinor,
                                                                QString splitMode,
                                                                qint64 totalMinor)
{
    if (m_controller)
        m_controller->memberAndBill().updateLoadedBillFacts(billId, paidMinor, splitMode,
                                                            totalMinor);
}

QCoro::Task<> CashierControllerCheckoutOperations::showOrderMadeOfTicket(qint64 orderId)
{
    if (!m_controller)
        co_return;
    QCoro::Task<> show = m_controller->orderSubmission().showOrderMadeOfDraft(orderId);
    co_await std::move(show);
}

void CashierControllerCheckoutOperations::clearTicketAfterSettlement(
    QString orderLabel, LastOrderPayment payment)
{
    if (!m_controller)
        return;
    CashierMemberAndBillState &ticket = m_controller->memberAndBill();
    // The order was paid from outside the ticket (the Orders tab, a table's list, a notice)
    // while dishes added to it wait unsent: the payment did not take them in.
    const CashierState &state = m_controller->state();
    // Both conditions are needed. A loaded order with two pending lines keeps them, and the label
    // and payment go unused; a loaded order with none pending, or a ticket with no loaded order,
    // goes on to the clearing below.
    if (state.hasLoadedOrder() && state.hasPendingLines()) {
        posSpawn(ticket.keepUnsentItemsAfterSettlement());
        return;
    }
    ticket.clearTicketAfterSettlement(orderLabel, std::move(payment));
}

QCoro::Task<bool>
CashierControllerCheckoutOperations::completeAndClosePaidOrderPartyAfterSettlement(qint64 orderId)
{
    // False therefore also covers a controller that is gone, not only a party that stayed open.
    if (!m_controller)
        co_return false;
    QCoro::Task<bool> closing =
        m_controller->orderContext().completeAndClosePaidOrderPartyAfterSettlement(orderId);
    const bool closed = co_await std::move(closing);
    co_return closed;
}

QCoro::Task<> CashierControllerCheckoutOperations::refreshTables()
{
    if (!m_controller)
        co_return;
    QCoro::Task<> refresh = m_controller->catalogRefresh().refreshTables();
    co_await std::move(refresh);
}

QCoro::Task<> CashierControllerCheckoutOperations::refreshLoadedOrder(qint64 orderId)
{
    if (!m_controller)
        co_return;
    QCoro::Task<> refresh = m_controller->orderContinuation().refreshLoadedOrder(orderId);
    co_await std::move(refresh);
}

QCoro::Task<> CashierControllerCheckoutOperations::loadCatalog(bool forceRefresh)
{
    if (!m_controller)
        co_return;
    QCoro::Task<> load = m_controller->catalogRefresh().loadCatalog(forceRefresh);
    co_await std::move(load);
}

namespace {

// The shared pointer is taken by value so that the coroutine's frame owns it: the caller returns
// while this may still be suspended, and a reference could dangle by then.
QCoro::Task<> showOrderLater(std::shared_ptr<CheckoutCashierOperations> cashier, qint64 orderId)
{
    QCoro::Task<> show = cashier->showOrderMadeOfTicket(orderId);
    co_await std::move(show);
}

QCoro::Task<> refreshOrdersLater(std::shared_ptr<CheckoutCashierOperations> cashier,
                                 QList<qint64> orderIds)
{
    // Each refresh is awaited before the next starts: with orders 12 and 15, the one for 15 begins
    // once 12 is done. An id listed twice is refreshed twice.
    for (const qint64 orderId : orderIds) {
        QCoro::Task<> refresh = cashier->refreshLoadedOrder(orderId);
        co_await std::move(refresh);
    }
}

} // namespace

void refreshLoadedOrdersLater(std::shared_ptr<CheckoutCashierOperations> cashier,
                              QList<qint64> orderIds)
{
    // A null pointer or an empty list starts no coroutine, so the loop above can use the pointer
    // unchecked.
    if (cashier && !orderIds.isEmpty())
        posSpawn(refreshOrdersLater(std::move(cashier), std::move(orderIds)));
}

void showOrderMadeOfTicketLater(std::shared_ptr<CheckoutCashierOperations> cashier, qint64 orderId)
{
    if (cashier && orderId > 0)
        posSpawn(showOrderLater(std::move(cashier), orderId));
}

const Provider<std::shared_ptr<CheckoutCashierOperations>> checkoutCashierOperationsProvider{
    {"checkoutCashierOperationsProvider"}, [](Scope &scope) {
        // What is handed to the scope is itself a shared pointer, so a spawned coroutine's copy
        // can outlast the scope's; the object then still copes with a destroyed controller through
        // its weak pointer.
        return std::make_unique<std::shared_ptr<CheckoutCashierOperations>>(
            std::make_shared<CashierControllerCheckoutOperations>(
                scope.read(cashierControllerProvider)));
    }};

} // namespace quorvale
