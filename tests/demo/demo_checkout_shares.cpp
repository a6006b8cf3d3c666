// What each order of the demo restaurant's bills was billed and has collected: a bill of several
// orders (a table party's) answers for each of them only with its own share, so that an order
// that grew after its party paid still owes the rest, and no order is billed twice. The guests'
// rounds that wait for the restaurant are not billed until it accepts them.
#include "demo/demo_checkout.h"

#include "demo/demo_backoffice.h"

#include <QJsonArray>

#include <algorithm>

namespace quorvale::test {

namespace {

bool isTaken(const DemoCheckout::SettlementPayment &payment)
{
    return payment.status == QLatin1String("succeeded");
}

} // namespace

void DemoCheckout::billOrders(Bill &target, const QList<qint64> &orderIds) const
{
    target.orderIds = orderIds;
    target.shares.clear();
    target.totalMinor = 0;
    for (const qint64 orderId : orderIds) {
        const qint64 owed = owedOnBilling({orderId}, target.id);
        target.shares.insert(orderId, owed);
        target.totalMinor += owed;
    }
}

qint64 DemoCheckout::shareOf(const Bill &target, qint64 orderId) const
{
    if (!target.orderIds.contains(orderId))
        return 0;
    if (target.orderIds.size() == 1)
        return target.totalMinor;
    if (target.items) {
        // A bill of a split family shares by its items; what rounding left is the first order's.
        const QJsonObject *order = m_backoffice.orderRecord(orderId);
        const QJsonArray items = order ? order->value("items").toArray() : QJsonArray();
        qint64 own = 0;
        qint64 itemized = 0;
        for (const BillItem &item : *target.items) {
            itemized += item.amountMinor;
            if (std::any_of(items.begin(), items.end(), [&item](const QJsonValue &value) {
                    return value.toObject().value("id").toInteger() == item.id;
                }))
                own += item.amountMinor;
        }
        return orderId == target.orderIds.first() ? own + target.totalMinor - itemized : own;
    }
    if (target.shares.contains(orderId))
        return target.shares.value(orderId);
    // Kept from before shares were: its orders take their totals in turn.
    qint64 rest = target.totalMinor;
    for (const qint64 id : target.orderIds) {
        const QJsonObject *order = m_backoffice.orderRecord(id);
        const qint64 part =
            std::clamp<qint64>(order ? billableOf(*order) : 0, 0, std::max<qint64>(rest, 0));
        if (id == orderId)
            return part;
        rest -= part;
    }
    return 0;
}

qint64 DemoCheckout::collectedOn(const Bill &target, qint64 orderId, qint64 paidMinor) const
{
    if (!target.orderIds.contains(orderId) || paidMinor <= 0)
        return 0;
    if (target.orderIds.size() == 1)
        return paidMinor;
    const qint64 share = shareOf(target, orderId);
    if (target.totalMinor <= 0)
        return 0;
    if (paidMinor >= target.totalMinor)
        return share;
    return paidMinor * share / target.totalMinor;
}

qint64 DemoCheckout::collectedFor(qint64 orderId, qint64 exceptBillId) const
{
    qint64 collected = 0;
    for (const SettlementPayment &payment : m_payments) {
        if (payment.billId <= 0 && isTaken(payment) && payment.orderIds.contains(orderId))
            collected += payment.amountMinor;
    }
    for (const Bill &candidate : m_bills) {
        if (candidate.id != exceptBillId && candidate.status != QLatin1String("voided"))
            collected += collectedOn(candidate, orderId, candidate.paidMinor);
    }
    return collected;
}

qint64 DemoCheckout::allocatedTo(const SettlementPayment &payment, qint64 orderId) const
{
    const auto billed = std::find_if(m_bills.begin(), m_bills.end(), [&payment](const Bill &b) {
        return b.id == payment.billId;
    });
    if (billed == m_bills.end() || billed->orderIds.size() <= 1)
        return payment.amountMinor;
    // The bill's earlier payments took their parts first.
    qint64 before = 0;
    for (const SettlementPayment &other : m_payments) {
        if (other.id == payment.id)
            break;
        if (other.billId == payment.billId && isTaken(other))
            before += other.amountMinor;
    }
    return collectedOn(*billed, orderId, before + payment.amountMinor)
        - collectedOn(*billed, orderId, before);
}

qint64 DemoCheckout::refundedFor(const SettlementPayment &payment, qint64 orderId,
                                 bool asked) const
{
    const QList<qint64> orders = ordersOf(payment);
    if (!orders.contains(orderId))
        return 0;
    if (orders.size() <= 1)
        return asked ? payment.reservedMinor : payment.refundedMinor;
    // Every refund asked for so far, per order: a refund of the whole payment takes from each
    // order's part in turn what is left of it.
    QHash<qint64, qint64> taken;
    qint64 counted = 0;
    for (const Refund &refund : m_refunds) {
        if (refund.paymentId != payment.id)
            continue;
        QHash<qint64, qint64> parts;
        if (refund.orderId > 0) {
            parts.insert(refund.orderId, refund.amountMinor);
        } else {
            qint64 rest = refund.amountMinor;
            for (const qint64 id : orders) {
                const qint64 room = std::max<qint64>(0, allocatedTo(payment, id) - taken.value(id));
                parts.insert(id, std::min(rest, room));
                rest -= parts.value(id);
            }
            parts[orders.first()] += rest;
        }
        for (auto part = parts.cbegin(); part != parts.cend(); ++part)
            taken[part.key()] += part.value();
        if (asked || refund.status == QLatin1String("succeeded"))
            counted += parts.value(orderId);
    }
    return counted;
}

QList<QJsonObject> DemoCheckout::owedBillItems(const QJsonObject &order, qint64 collectedMinor,
                                               qint64 owedMinor) const
{
    // The money collected paid for the dishes in the order they were added; a part added later
    // to an earlier dish (a side, an extra) is owed with that dish.
    QHash<qint64, qint64> paidFor;
    qint64 rest = collectedMinor;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject item = value.toObject();
        const QString status = item.value("status").toString();
        if (rest <= 0 || status == u"cancelled" || status == u"rejected" || status == u"voided"
            || status == u"pending_acceptance")
            continue;
        const qint64 parent = item.value("parent_order_item_id").toInteger();
        const qint64 taken = std::clamp<qint64>(item.value("total_minor").toInteger(), 0, rest);
        paidFor[parent > 0 ? parent : item.value("id").toInteger()] += taken;
        rest -= taken;
    }
    QList<QJsonObject> owed;
    for (QJsonObject item : orderBillItems(order)) {
        const qint64 amount =
            item.value("amount_minor").toInteger() - paidFor.value(item.value("id").toInteger());
        if (amount <= 0)
            continue;
        item.insert("amount_minor", amount);
        owed.append(item);
    }
    // Discounts and rounding: the lines come to what the bill asks of the order.
    comeTo(owed, owedMinor);
    return owed;
}

bool DemoCheckout::billedElsewhere(qint64 orderId) const
{
    return std::any_of(m_bills.begin(), m_bills.end(), [orderId](const Bill &candidate) {
        return candidate.status == QLatin1String("open") && candidate.orderIds.contains(orderId);
    });
}

qint64 DemoCheckout::billableOf(const QJsonObject &order)
{
    qint64 waiting = 0;
    for (const QJsonValue &item : order.value("items").toArray()) {
        if (item["status"].toString() == QLatin1String("pending_acceptance"))
            waiting += item["total_minor"].toInteger();
    }
    return std::max<qint64>(0, order.value("total_minor").toInteger() - waiting);
}

} // namespace quorvale::test
