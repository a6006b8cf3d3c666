// The checkout's orders in the back office's day of orders: the order list and the open orders
// dialog offer them to settle, split and refund, and show their payment status as it changes.
#include "demo/demo_checkout.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_restaurant.h"

#include <QDateTime>

namespace quorvale::test {

void DemoCheckout::listIn(DemoBackoffice &backoffice)
{
    m_listing = &backoffice;
    // The newest of the day, so that they head the lists.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int minutesAgo = 0;
    for (const OpenOrder &order : std::as_const(m_openOrders)) {
        QJsonObject record = openOrderJson(order);
        record.insert(QStringLiteral("item_count"), order.items.size());
        record.insert(QStringLiteral("created_at"),
                      now.addSecs(-60 * ++minutesAgo).toString(Qt::ISODate));
        backoffice.addOrder(DemoRestaurant::harbourRestaurantId, record);
    }
    for (const Order &order : std::as_const(m_orders)) {
        QJsonObject record = orderJson(order);
        record.insert(QStringLiteral("display_number_text"), order.displayNumber);
        record.insert(QStringLiteral("order_source"), QStringLiteral("pos"));
        record.insert(QStringLiteral("created_at"),
                      now.addSecs(-60 * (30 + ++minutesAgo)).toString(Qt::ISODate));
        backoffice.addOrder(DemoRestaurant::harbourRestaurantId, record);
    }
}

void DemoCheckout::syncListing(qint64 orderId)
{
    QJsonObject *record = m_listing ? m_listing->orderRecord(orderId) : nullptr;
    if (!record)
        return;
    if (const OpenOrder *open = openOrder(orderId)) {
        const QJsonObject now = openOrderJson(*open);
        for (const char *key : {"status", "payment_status", "bill_facts", "active_settlement_bill"})
            record->insert(QLatin1String(key), now.value(QLatin1String(key)));
        return;
    }
    if (const Order *paid = order(orderId))
        record->insert(QStringLiteral("payment_status"),
                       orderJson(*paid).value(QStringLiteral("payment_status")));
}

} // namespace quorvale::test
