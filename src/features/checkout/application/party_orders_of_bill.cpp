/*
 * Sorts the orders of a table party by whether one bill takes them in, and answers questions about
 * money and closing from the result. readPartyOrdersOfBill does the reading; the methods of
 * PartyOrdersOfBill then compute from those copies without asking the repository again. Their
 * answers are as old as that read, so a caller that needs fresh figures has to read the party
 * anew.
 */
#include "features/checkout/application/party_orders_of_bill.h"

#include "features/checkout/data/checkout_repository.h"
#include "quorvale_core/money_format.h"

#include <algorithm>

namespace quorvale {

QList<OrderStillOwed> PartyOrdersOfBill::stillOwed() const
{
    QList<OrderStillOwed> owed;
    for (const CheckoutOrder &order : onBill) {
        if (order.owedMinor() > 0)
            owed.append({order.label, order.owedMinor()});
    }
    return owed;
}

bool PartyOrdersOfBill::keepsPartyOpen() const
{
    // Money owed by an order on the bill does not count here; such an order matters only by its
    // status.
    return !leftOutOpen.isEmpty()
        || std::any_of(onBill.begin(), onBill.end(), [](const CheckoutOrder &order) {
               return order.status == u"pending" || order.status == u"submitted";
           });
}

qint64 PartyOrdersOfBill::waitingMinor() const
{
    qint64 waiting = 0;
    // Clamped per order so that a negative amount cannot offset another order's round: 500 and
    // -200 give 500.
    for (const CheckoutOrder &order : onBill)
        waiting += std::max<qint64>(0, order.waitingMinor);
    return waiting;
}

QStringList PartyOrdersOfBill::payableOnBill() const
{
    QStringList labels;
    for (const CheckoutOrder &order : onBill) {
        if (order.isPayable())
            labels.append(order.label);
    }
    return labels;
}

bool PartyOrdersOfBill::billAsksMore(const CheckoutBill &bill, const CheckoutOrder &order) const
{
    if (!order.billIds.contains(bill.id) || order.totalMinor <= 0)
        return false;
    // With 1480 owed by the order and 300 by another on the bill, the sum is 1780: a bill with
    // 2000 due asks more, one with 1780 due does not.
    qint64 owed = order.owedMinor();
    for (const CheckoutOrder &other : onBill) {
        // One payable order without a total makes the sum unreliable, so the answer is no whatever
        // the others owe.
        if (other.isPayable() && other.totalMinor <= 0)
            return false;
        owed += other.owedMinor();
    }
    return bill.dueMinor() > owed;
}

QCoro::Task<std::optional<PartyOrdersOfBill>>
readPartyOrdersOfBill(std::shared_ptr<CheckoutRepository> source, CheckoutOrder order,
                      qint64 billId)
{
    PartyOrdersOfBill party;
    // An empty party is a known answer, that there are no other orders, unlike the missing value
    // returned when a read fails.
    if (order.tableSessionPartyId < 1 || order.tableSessionId < 1)
        co_return party;
    QCoro::Task<CheckoutResult<QList<CheckoutOrder>>> listing =
        source->listSessionOrders(order.tableSessionId);
    const CheckoutResult<QList<CheckoutOrder>> listed = co_await std::move(listing);
    if (listed.isFailure())
        co_return std::nullopt;
    for (const CheckoutOrder &other : listed.value()) {
        if (other.id == order.id || other.tableSessionPartyId != order.tableSessionPartyId)
            continue;
        // A list row may leave out the bills and the waiting rounds: each order is read whole.
        QCoro::Task<CheckoutResult<CheckoutOrder>> reading = source->getOrder(other.id);
        const CheckoutResult<CheckoutOrder> whole = co_await std::move(reading);
        // One failed or mismatched read discards what was sorted so far, because a partial party
        // would understate what is owed.
        if (whole.isFailure() || whole.value().id != other.id)
            co_return std::nullopt;
        const CheckoutOrder &left = whole.value();
        if (left.billIds.contains(billId)) {
            party.onBill.append(left);
            continue;
        }
        // Paid already, an order off the bill still keeps the party open while a round of its
        // guests waits for the restaurant: accepted, the round is charged to it.
        static const QStringList closedStatuses = {"completed", "cancelled", "rejected",
                                                   "voided", "closed"};
        const bool waits = left.waitingMinor > 0 || left.status == u"pending"
            || left.status == u"submitted";
        if (left.isPayable())
            party.leftOut.append(left.label);
        // The two lists are filled independently. A payable order that owes 0 and waits for
        // nothing goes into leftOut alone; an order no longer payable with a round of 500 waiting
        // goes into leftOutOpen alone, unless its status is a closed one, which rules it out
        // whatever waits.
        if (!closedStatuses.contains(left.status)
            && ((left.isPayable() && left.owedMinor() > 0) || waits))
            party.leftOutOpen.append(left.label);
    }
    co_return party;
}

QString orderStillOwedList(const QList<OrderStillOwed> &orders, const QString &currency)
{
    QStringList parts;
    for (const OrderStillOwed &order : orders)
        parts.append(order.label + QLatin1Char(' ') + formatMoneyMinor(order.owedMinor, currency));
    return parts.join(QStringLiteral(", "));
}

} // namespace quorvale
