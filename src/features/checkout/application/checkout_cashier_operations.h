#pragma once

#include "core/scope.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/domain/cashier_benefit_approval.h"
#include "features/cashier/domain/cashier_state.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

class CashierController;

// What checkout asks of the cashier's ticket and tables. The settlement and split controllers
// work through this alone, so that each can be driven in a test without a cashier.
class CheckoutCashierOperations
{
public:
    virtual ~CheckoutCashierOperations() = default;

    // The cashier's record as it is now (the ticket's loaded order, its language, the text of
    // the last failed submission).
    virtual const CashierState &cashierState() const = 0;

    // Sends the ticket as an order (or as additions to the loaded one); none when that failed,
    // the reason then standing in the state's submission error.
    virtual QCoro::Task<std::optional<SubmittedOrderReference>>
    createOrderReferenceForSettlement(CashierBenefitApprovalCallback approve) = 0;
    virtual void updateLoadedBillFacts(qint64 billId, qint64 paidMinor, QString splitMode,
                                       qint64 totalMinor) = 0;
    // A dialog that sent the ticket's draft as `orderId` is done with it: the ticket shows that
    // order in place of the draft, keeping what was added to the draft meanwhile as additions.
    // A ticket that let the draft go is left alone.
    virtual QCoro::Task<> showOrderMadeOfTicket(qint64 orderId) = 0;
    // Empties the ticket after its order was paid; the line under it tells how. Items added to
    // the order and not sent yet stay on the ticket, and staff are told.
    virtual void clearTicketAfterSettlement(QString orderLabel, LastOrderPayment payment) = 0;
    // True when the order's table party is closed.
    virtual QCoro::Task<bool> completeAndClosePaidOrderPartyAfterSettlement(qint64 orderId) = 0;
    virtual QCoro::Task<> refreshTables() = 0;
    // A payment of `orderId` ended while no dialog watched it, or a payment here took the order
    // in from outside the ticket: a ticket that shows the order (or holds the draft it was made
    // of) reads it again and tells staff of dishes the paid order left unsent; any other ticket
    // is left alone.
    virtual QCoro::Task<> refreshLoadedOrder(qint64 orderId) = 0;
    virtual QCoro::Task<> loadCatalog(bool forceRefresh) = 0;
};

// The operations carried out by the terminal's cashier controller. Once the controller is gone
// every operation does nothing and the state reads as a fresh one.
class CashierControllerCheckoutOperations : public CheckoutCashierOperations
{
public:
    explicit CashierControllerCheckoutOperations(CashierController &controller);

    const CashierState &cashierState() const override;
    QCoro::Task<std::optional<SubmittedOrderReference>>
    createOrderReferenceForSettlement(CashierBenefitApprovalCallback approve) override;
    void updateLoadedBillFacts(qint64 billId, qint64 paidMinor, QString splitMode,
                               qint64 totalMinor) override;
    QCoro::Task<> showOrderMadeOfTicket(qint64 orderId) override;
    void clearTicketAfterSettlement(QString orderLabel, LastOrderPayment payment) override;
    QCoro::Task<bool> completeAndClosePaidOrderPartyAfterSettlement(qint64 orderId) override;
    QCoro::Task<> refreshTables() override;
    QCoro::Task<> refreshLoadedOrder(qint64 orderId) override;
    QCoro::Task<> loadCatalog(bool forceRefresh) override;

private:
    QPointer<CashierController> m_controller;
};

// Starts showOrderMadeOfTicket without waiting for it; nothing for an order id of 0 or below.
void showOrderMadeOfTicketLater(std::shared_ptr<CheckoutCashierOperations> cashier, qint64 orderId);
// Starts refreshLoadedOrder for each of the orders, one after the other, without waiting.
void refreshLoadedOrdersLater(std::shared_ptr<CheckoutCashierOperations> cashier,
                              QList<qint64> orderIds);

// The cashier operations of the scope: over the cashier controller unless a test puts its own.
extern const Provider<std::shared_ptr<CheckoutCashierOperations>> checkoutCashierOperationsProvider;

} // namespace quorvale
