#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <optional>

namespace quorvale {

// A loaded order in the ticket: loading it, append mode, its bill facts after payments, the
// ticket after a settlement, and the member bound to an unsent ticket.
class CashierMemberAndBillState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // Reads an order and shows it in the ticket; `table` is the table it was opened from.
    QCoro::Task<> loadOrderIntoTicket(
        qint64 orderId, QString orderLabel, std::optional<DiningTable> table = std::nullopt);
    // Reads the order the ticket's draft became (its pending lines `sent` went out with it) and
    // shows it in the ticket; what the draft holds beyond `sent` once the answer is in stays on
    // as additions to that order, or, when the order was paid meanwhile, as a new ticket that
    // staff are told of. A ticket that let the draft go meanwhile is left alone.
    QCoro::Task<> loadOrderMadeOfDraft(qint64 orderId, QString orderLabel, QList<TicketLine> sent);
    void enterAppendMode();
    // Whether the signed-in staff member may add items to an order.
    bool mayAddItems() const;
    void cancelAppendMode();

    // Writes an order answer into the state.
    void applyLoadedOrderSnapshot(const QJsonObject &order, const QString &orderLabel = {},
        const std::optional<DiningTable> &table = std::nullopt);
    // After a payment on the loaded order's bill.
    void updateLoadedBillFacts(
        qint64 billId, qint64 paidMinor, const QString &splitMode, qint64 totalMinor);
    // An empty ticket that shows `lastOrderNo` as the last order, with how it was paid when
    // it was paid here.
    void clearTicketAfterSettlement(
        const QString &lastOrderNo, std::optional<LastOrderPayment> payment = std::nullopt);
    // The loaded order was paid while the ticket holds dishes added to it and not sent: they
    // stay on the ticket, the order is read again (it takes no more now), and staff are told.
    QCoro::Task<> keepUnsentItemsAfterSettlement();
    void selectMember(qint64 membershipId, const QString &memberNo, const QString &displayName,
        const QString &tierCode, qint64 pointsBalance, qint64 couponId, const QString &couponName,
        const QString &couponCode);
    void clearMember();

private:
    // `sent`: the order is the one the draft became, see loadOrderMadeOfDraft.
    QCoro::Task<> loadOrder(qint64 orderId, QString orderLabel, std::optional<DiningTable> table,
        std::optional<QList<TicketLine>> sent);
    // Lines of the draft that are not part of the order now shown, back in the ticket as
    // additions to it.
    void keepAdditions(const QList<TicketLine> &additions);
    // The draft's order was paid before the ticket showed it: the draft lets it go, and the
    // lines added since are a new ticket of their own.
    void startTicketOfAdditions(const QList<TicketLine> &additions, const QString &paidOrderLabel);
};

} // namespace quorvale
