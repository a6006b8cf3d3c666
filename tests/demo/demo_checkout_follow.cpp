// How the demo restaurant's open bills follow their orders, as a sound service's do: a bill that
// collected nothing follows an order whose price changed, also once a payment that held it ends
// unpaid; an order the restaurant rejects or cancels leaves the open bills that held it, so that
// nobody is charged for it; and an order that must be paid before the restaurant takes it is
// taken once it is paid.
#include "demo/demo_checkout.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_restaurant.h"

namespace quorvale::test {

void DemoCheckout::followOrder(qint64 orderId)
{
    if (const QJsonObject *order = m_backoffice.orderRecord(orderId);
        order && decidedAgainst(*order)) {
        releaseDecidedOrder(orderId);
        return;
    }
    QList<qint64> touched;
    for (qsizetype i = 0; i < m_bills.size(); ++i) {
        Bill &bill = m_bills[i];
        if (bill.status != u"open" || bill.parentBillId > 0 || !bill.orderIds.contains(orderId))
            continue;
        // Once money was collected on the bill or any bill split from it, or a payment of it is
        // under way, it stays as it is.
        bool collected = bill.paidMinor > 0 || pendingOn(bill) > 0;
        QList<qsizetype> children;
        for (qsizetype j = 0; j < m_bills.size(); ++j) {
            if (m_bills[j].parentBillId == bill.id && m_bills[j].status != u"voided") {
                children.append(j);
                collected = collected || m_bills[j].paidMinor > 0 || pendingOn(m_bills[j]) > 0;
            }
        }
        for (const Payer &payer : std::as_const(bill.payers))
            collected = collected || payer.paymentTransactionId > 0;
        if (collected)
            continue;
        Bill owed = bill;
        billOrders(owed, bill.orderIds);
        const bool sameShares = bill.orderIds.size() <= 1 || owed.shares == bill.shares;
        if (owed.totalMinor == bill.totalMinor && sameShares && children.isEmpty() && !bill.items
            && bill.payers.isEmpty())
            continue;
        for (const qsizetype j : std::as_const(children)) {
            m_bills[j].status = QStringLiteral("voided");
            m_bills[j].totalMinor = 0;
        }
        Bill &followed = m_bills[i];
        followed.items.reset();
        followed.payers.clear();
        followed.splitMode = QStringLiteral("none");
        followed.totalMinor = owed.totalMinor;
        followed.shares = owed.shares;
        emit m_restaurant.logLine(QStringLiteral("bill %1 follows its order: %2")
                                      .arg(followed.billNo)
                                      .arg(owed.totalMinor));
        for (const qint64 id : std::as_const(followed.orderIds)) {
            if (!touched.contains(id))
                touched.append(id);
        }
    }
    // A billed order that now costs more than its bills collected (a round accepted after it
    // was paid) owes again.
    const bool billed = std::any_of(m_bills.begin(), m_bills.end(), [orderId](const Bill &bill) {
        return bill.orderIds.contains(orderId);
    });
    if (billed && !touched.contains(orderId))
        touched.append(orderId);
    for (const qint64 id : std::as_const(touched))
        syncOrder(id);
}

void DemoCheckout::endUnpaid(SettlementPayment &pending, const QString &status)
{
    pending.status = status;
    // Nothing of the bill may be under way now: an open bill that collected nothing follows its
    // orders again, as it would have had they changed while the payment was pending.
    const Bill *paid = bill(pending.billId);
    const Bill *root = paid && paid->parentBillId > 0 ? bill(paid->parentBillId) : paid;
    if (root && root->status == QLatin1String("open") && !root->orderIds.isEmpty()) {
        // A split family asks, all its bills together, what the one bill asked.
        qint64 asked = root->totalMinor;
        for (const Bill &child : std::as_const(m_bills)) {
            if (child.parentBillId == root->id && child.status != QLatin1String("voided"))
                asked += child.totalMinor;
        }
        Bill owed = *root;
        billOrders(owed, root->orderIds);
        const bool sameShares = root->orderIds.size() <= 1 || root->items
            || root->shares.isEmpty() || owed.shares == root->shares;
        if (owed.totalMinor != asked || !sameShares)
            followOrder(root->orderIds.first());
    }
    for (const qint64 orderId : ordersOf(pending))
        syncOrder(orderId);
}

bool DemoCheckout::decidedAgainst(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    return status == u"rejected" || status == u"cancelled" || status == u"voided";
}

void DemoCheckout::releaseDecidedOrder(qint64 orderId)
{
    QList<qint64> touched{orderId};
    for (qsizetype i = 0; i < m_bills.size(); ++i) {
        if (m_bills[i].status != u"open" || !m_bills[i].orderIds.contains(orderId))
            continue;
        const qint64 rootId = m_bills[i].parentBillId > 0 ? m_bills[i].parentBillId
                                                          : m_bills[i].id;
        // The bill and the bills split from it go together.
        QList<qsizetype> family;
        bool collected = false;
        for (qsizetype j = 0; j < m_bills.size(); ++j) {
            const Bill &member = m_bills[j];
            if ((member.id != rootId && member.parentBillId != rootId) || member.status == u"voided")
                continue;
            family.append(j);
            collected = collected || member.paidMinor > 0 || pendingOn(member) > 0;
            for (const Payer &payer : member.payers)
                collected = collected || payer.paymentTransactionId > 0;
        }
        QList<qint64> standing;
        for (const qint64 id : std::as_const(m_bills[i].orderIds)) {
            const QJsonObject *order = m_backoffice.orderRecord(id);
            if (order && !decidedAgainst(*order))
                standing.append(id);
        }
        for (const qint64 id : std::as_const(m_bills[i].orderIds)) {
            if (!touched.contains(id))
                touched.append(id);
        }
        Bill *root = bill(rootId);
        if (!collected && root && !standing.isEmpty()) {
            // Nothing was taken yet: the bill asks what the orders still standing owe, as one
            // bill again.
            for (const qsizetype j : std::as_const(family)) {
                if (m_bills[j].id != rootId) {
                    m_bills[j].status = QStringLiteral("voided");
                    m_bills[j].totalMinor = 0;
                }
            }
            root->status = QStringLiteral("open");
            root->items.reset();
            root->payers.clear();
            root->splitMode = QStringLiteral("none");
            billOrders(*root, standing);
            emit m_restaurant.logLine(QStringLiteral("bill %1 leaves out order %2: %3")
                                          .arg(root->billNo)
                                          .arg(orderId)
                                          .arg(root->totalMinor));
            continue;
        }
        // Money was collected (or is under way) for the order too, or no order stands: the
        // bill takes nothing more. What it collected stays with its orders, and the orders still
        // standing are billed anew for what they owe.
        for (const qsizetype j : std::as_const(family)) {
            if (m_bills[j].status == u"open")
                m_bills[j].status = QStringLiteral("cancelled");
        }
        emit m_restaurant.logLine(
            QStringLiteral("bills of %1 end: order %2 was decided against").arg(rootId).arg(orderId));
    }
    for (const qint64 id : std::as_const(touched))
        syncOrder(id);
}

void DemoCheckout::acceptOncePaid(QJsonObject &order)
{
    const QString status = order.value("status").toString();
    if ((status == u"pending" || status == u"submitted")
        && order.value("acceptance_mode").toString() == u"auto_paid"
        && order.value("payment_status").toString() == u"paid") {
        order.insert("status", "accepted");
        emit m_restaurant.logLine(QStringLiteral("order %1 paid: accepted")
                                      .arg(order.value("display_number_text").toString()));
    }
}

} // namespace quorvale::test
