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

namespace {

// Gives `amount` to `orders` in proportion to what each still has to pay (`room`), rounded down,
// the cents that rounding leaves going one each to the largest remainders: the parts add up to
// the amount and none goes beyond its order's room. What is beyond every room stays with the
// first order. With `consume` the parts are taken from the room.
QHash<qint64, qint64> spread(qint64 amount, const QList<qint64> &orders,
                             QHash<qint64, qint64> &room, bool consume)
{
    QHash<qint64, qint64> parts;
    qint64 left = 0;
    for (const qint64 id : orders)
        left += std::max<qint64>(0, room.value(id));
    const qint64 take = std::clamp<qint64>(amount, 0, left);
    qint64 given = 0;
    QList<std::pair<qint64, qint64>> remainders; // remainder, order
    for (const qint64 id : orders) {
        const qint64 own = std::max<qint64>(0, room.value(id));
        const qint64 part = left > 0 ? take * own / left : 0;
        parts.insert(id, part);
        given += part;
        remainders.append({left > 0 ? take * own % left : 0, id});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[remainder, id] : std::as_const(remainders)) {
        if (given >= take)
            break;
        if (parts.value(id) < room.value(id)) {
            ++parts[id];
            ++given;
        }
    }
    if (consume) {
        for (const qint64 id : orders)
            room[id] -= parts.value(id);
    }
    if (!orders.isEmpty())
        parts[orders.first()] += amount - take;
    return parts;
}

} // namespace

QHash<qint64, QHash<qint64, qint64>> DemoCheckout::partsOn(const Bill &target) const
{
    QHash<qint64, qint64> room;
    for (const qint64 id : target.orderIds)
        room.insert(id, shareOf(target, id));
    QList<const SettlementPayment *> taken;
    QList<const SettlementPayment *> others;
    qint64 takenMinor = 0;
    for (const SettlementPayment &payment : m_payments) {
        if (payment.billId != target.id)
            continue;
        (isTaken(payment) ? taken : others).append(&payment);
        takenMinor += isTaken(payment) ? payment.amountMinor : 0;
    }
    QHash<qint64, QHash<qint64, qint64>> parts;
    // What the bill collected before the run came first; key 0.
    if (target.paidMinor > takenMinor)
        parts.insert(0, spread(target.paidMinor - takenMinor, target.orderIds, room, true));
    for (const SettlementPayment *payment : std::as_const(taken))
        parts.insert(payment->id, spread(payment->amountMinor, target.orderIds, room, true));
    // A payment not taken (pending, or ended without its money) shows the parts it would have
    // if it were taken now.
    for (const SettlementPayment *payment : std::as_const(others))
        parts.insert(payment->id, spread(payment->amountMinor, target.orderIds, room, false));
    return parts;
}

qint64 DemoCheckout::collectedOn(const Bill &target, qint64 orderId) const
{
    if (!target.orderIds.contains(orderId) || target.paidMinor <= 0)
        return 0;
    if (target.orderIds.size() == 1)
        return target.paidMinor;
    const QHash<qint64, QHash<qint64, qint64>> parts = partsOn(target);
    qint64 collected = parts.value(0).value(orderId);
    for (const SettlementPayment &payment : m_payments) {
        if (payment.billId == target.id && isTaken(payment))
            collected += parts.value(payment.id).value(orderId);
    }
    return collected;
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
            collected += collectedOn(candidate, orderId);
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
    return partsOn(*billed).value(payment.id).value(orderId);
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

QList<QJsonObject> DemoCheckout::owedBillItems(const QJsonObject &order, qint64 owedMinor) const
{
    // The money collected paid for the dishes in the order they were added, each at what it
    // charged: what is owed is the newest of them, each at what it charges with its own gift or
    // discount, up to what the bill asks of the order. A part added later to an earlier dish (a
    // side, an extra) is owed with that dish.
    QHash<qint64, qint64> ownLines;
    for (const QJsonValue &line : order.value("price_lines").toArray()) {
        if (line["order_item_id"].toInteger() > 0)
            ownLines[line["order_item_id"].toInteger()] += line["amount_minor"].toInteger();
    }
    const QJsonArray items = order.value("items").toArray();
    QHash<qint64, qint64> owedFor;
    qint64 rest = owedMinor;
    for (qsizetype i = items.size() - 1; i >= 0 && rest > 0; --i) {
        const QJsonObject item = items.at(i).toObject();
        const QString status = item.value("status").toString();
        if (status == u"cancelled" || status == u"rejected" || status == u"voided"
            || status == u"pending_acceptance")
            continue;
        const qint64 id = item.value("id").toInteger();
        const qint64 parent = item.value("parent_order_item_id").toInteger();
        const qint64 charge =
            std::max<qint64>(0, item.value("total_minor").toInteger() + ownLines.value(id));
        const qint64 taken = std::min(charge, rest);
        owedFor[parent > 0 ? parent : id] += taken;
        rest -= taken;
    }
    QList<QJsonObject> owed;
    for (QJsonObject item : orderBillItems(order)) {
        const qint64 amount = owedFor.value(item.value("id").toInteger());
        if (amount <= 0)
            continue;
        item.insert("amount_minor", amount);
        owed.append(item);
    }
    // What no dish explains (an order's own discount, rounding): the lines come to what the bill
    // asks of the order.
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
