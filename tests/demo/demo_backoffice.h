#pragma once

#include "demo/demo_idempotency.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace quorvale::test {

class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// The back office of the demo restaurant: cash shifts with their payment methods, X and Z
// reports and cash-drawer events, the signed-in staff member's profile, and the day's orders
// with the actions staff take on them.
// No shift is open at first; the day's payments count for the first shift that opens.
class DemoBackoffice : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 cashMethodId = 1;
    static constexpr qint64 cardMethodId = 2;
    static constexpr qint64 transferMethodId = 3;
    // Paid by the guest's phone after scanning the code the terminal shows.
    static constexpr qint64 qrMethodId = 4;
    // The dine-in order with an addition that waits for the restaurant's decision.
    static constexpr qint64 orderWithAdditionId = 9011;
    static constexpr const char *pendingAdditionBatchNo = "B2";
    // The same order's second addition, waiting too.
    static constexpr const char *laterAdditionBatchNo = "B3";
    // The paid takeaway order waiting at the counter.
    static constexpr qint64 takeawayReadyId = 9006;

    // A person adds a guest's order from another shell: POST /demo/orders, optionally with
    // "?terminal=8" for the second restaurant.
    static constexpr const char *newOrderPath = "/demo/orders";

    // Adds its routes to the restaurant and lives as long as it does.
    explicit DemoBackoffice(DemoRestaurant *restaurant);

    // A new QR order of a guest at a table, waiting for the restaurant to accept it; the
    // restaurant's terminal hears of it over realtime. Gives its record.
    QJsonObject addGuestOrder(qint64 restaurantId);
    // A guests' order from the code of the table that `orderAtTable` is seated at, in its table
    // party; it waits for the restaurant. An empty object when that order has no table.
    QJsonObject addGuestOrderAt(qint64 orderAtTable);

    // The guests at an open order's table send one more round from their phones: a dish that
    // waits for the restaurant to accept it. Gives the round's batch number, empty when the
    // order takes none (closed, or not seated at a table).
    QString addGuestRound(qint64 orderId, const QString &dishName, qint64 priceMinor);

    // The kitchen served every dish of an order: nothing of it waits for the kitchen now.
    void serveOrder(qint64 orderId);

    std::optional<QJsonObject> openShift(qint64 restaurantId) const;
    // The cash the last close left in a restaurant's drawer: what the next opening expects.
    void setDrawerFloat(qint64 restaurantId, qint64 minor) { m_places[restaurantId].lastCountedCash = minor; }
    // Every cash-drawer event, oldest first, as the service recorded it.
    QList<QJsonObject> drawerEvents() const { return m_drawerEvents; }
    // The full record of an order, or an empty object.
    QJsonObject order(qint64 orderId) const;
    int orderCount(qint64 restaurantId) const;

    // An order another area seats at a table: it joins the day's list as it is given.
    void addOrder(qint64 restaurantId, const QJsonObject &record);
    // The stored record of an order, to change in place; null when unknown.
    QJsonObject *orderRecord(qint64 orderId);
    const QJsonObject *orderRecord(qint64 orderId) const;
    // The full records of a restaurant's orders, oldest first.
    QList<QJsonObject> orders(qint64 restaurantId) const;
    // The restaurant an order belongs to, 0 for an unknown order.
    qint64 restaurantOf(qint64 orderId) const;
    // An area changed what an order costs (items added, voided, accepted, gifted or
    // discounted): whatever bills it stand by that order follow, before the answer is written.
    void orderRepriced(qint64 orderId) { emit repriced(orderId); }
    // A payment of the order is pending or was taken: what it costs no longer changes (no void,
    // discount, gift, coupon, code or member), as the service refuses with ORDER_PRICE_LOCKED.
    static bool priceLocked(const QJsonObject &order);
    // The order's total and item count from what is still on it and its price lines; every
    // change of an order's items or price lines ends with it.
    static void recount(QJsonObject &record);
    // What the order's items charge now, or with `itemId` what that dish's line charges (the
    // dish and its priced parts): a round still waiting for the restaurant is not charged until
    // it is accepted. The base of a rate, a discount or a gift.
    static qint64 chargedItemsOf(const QJsonObject &record, qint64 itemId = 0);
    // A guests' round of the order still waits for the restaurant: its party cannot be closed,
    // or the round, accepted later, could never be charged.
    static bool hasWaitingRound(const QJsonObject &order);

    // Money that went through the till in this run: a payment taken, or a refund handed back,
    // by one of the payment methods. It counts for the open shift, or for the next one to open.
    void recordTill(qint64 restaurantId, qint64 methodId, qint64 amountMinor, bool refund);
    // The code of a payment method ("cash", "external_terminal" ...); empty for another id.
    static QString methodCode(qint64 methodId);

    // The day's shifts, orders and till as they stand, and putting a saved one back.
    QJsonObject state() const;
    void restore(const QJsonObject &state);

signals:
    void repriced(qint64 orderId);

private:
    struct Shift {
        QJsonObject record;
        QHash<qint64, qint64> openingCounted; // by payment method
        qint64 cashIn = 0;
        qint64 cashOut = 0;
    };
    struct Order {
        qint64 restaurantId = 0;
        QJsonObject record;
        QString methodCode; // how it was paid, when it was
        qint64 paidMinor = 0;
        qint64 refundedMinor = 0;
        qint64 shiftId = 0; // the shift its payments count for; 0 until one opens
    };
    struct Place {
        std::optional<Shift> shift;
        qint64 lastCountedCash = 20000;
    };
    struct TillEntry {
        qint64 restaurantId = 0;
        qint64 shiftId = 0;
        QString methodCode;
        qint64 amountMinor = 0;
        bool refund = false;
    };
    struct MethodFigures {
        qint64 transactions = 0;
        qint64 refunds = 0;
        qint64 net = 0;
    };

    struct OrderSeed;

    void seedOrders();
    // Adds an order with the next id of its restaurant; gives its record.
    QJsonObject addOrder(const OrderSeed &seed);

    // Shifts.
    FakeReply currentShift(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply openingPreview(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply xReport(const RecordedRequest &request, qint64 restaurantId, QString &note);
    // The signed-in staff member, the terminal, its shift and the shift's X report.
    FakeReply profile(const RecordedRequest &request, qint64 restaurantId, QString &note);
    QJsonObject xReportDocument(qint64 restaurantId) const;
    FakeReply paymentMethods(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply openShiftRequest(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply closeShift(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply drawerEvent(const RecordedRequest &request, qint64 restaurantId, QString &note);
    MethodFigures figures(qint64 restaurantId, qint64 shiftId, const QString &methodCode) const;
    qint64 expectedCash(qint64 restaurantId) const;
    QJsonObject shiftRecord(qint64 restaurantId) const;

    // Orders.
    FakeReply listOrders(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply getOrder(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply orderAction(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply batchAction(const RecordedRequest &request, qint64 restaurantId, QString &note);
    // The order the path names, of the caller's restaurant; null with the refusal otherwise.
    Order *findOrder(
        const RecordedRequest &request, qint64 restaurantId, QString &note, FakeReply &refusal);
    static QJsonObject summaryOf(const QJsonObject &record);
    // Queues the order's receipt on its restaurant's printer and tells the terminal.
    void queueReceipt(const Order &order);

    DemoRestaurant &m_restaurant;
    QHash<qint64, Place> m_places;
    QList<Order> m_orders;
    QList<QJsonObject> m_drawerEvents;
    QList<TillEntry> m_till;
    DemoIdempotency m_answers;
    qint64 m_nextShiftId = 301;
    qint64 m_nextEventId = 1;
    qint64 m_nextRoundItemId = 88001;
    QHash<qint64, qint64> m_nextOrderId;
    int m_guestOrders = 0;
};

} // namespace quorvale::test
