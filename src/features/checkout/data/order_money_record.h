#pragma once

#include <QJsonObject>

#include <optional>

namespace quorvale {

// What an order's own record says of its money, in minor units of its currency.
struct OrderMoneyRecord {
    qint64 totalMinor = 0; // what the order costs now, leaving out a round still waiting
    qint64 waitingMinor = 0; // what a guests' round still waiting for the restaurant would add
    // What its confirmed payments took (of a payment shared with other orders, its part), or
    // what its bills say was paid when that is more (a bill may report a payment the order does
    // not list) and it shares no bill.
    qint64 collectedMinor = 0;
    qint64 refundedMinor = 0; // what its payments gave back for it
    bool sharesBill = false;  // a payment of it paid other orders too
    // What it still asks: 0 once the service calls it paid or refunded, or gives no total.
    qint64 owedMinor = 0;

    bool operator==(const OrderMoneyRecord &) const = default;
};

// None for a record whose payment or bill lists are not lists: it tells nothing sure.
std::optional<OrderMoneyRecord> orderMoneyRecord(const QJsonObject &order);

} // namespace quorvale
