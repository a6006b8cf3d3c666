#pragma once

#include "demo/demo_idempotency.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>


namespace quorvale::test {

class DemoBackoffice;
class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// The checkout side of the demo restaurant, over the orders of the back office's day (its own
// open and paid orders among them): any open order of the caller's restaurant can be billed, a
// bill covering one order or every open order of a table party; cash gives change, the card is
// paid at once, and the QR method's guest pays a while after the code shows. A bill paid in full
// marks its orders paid and queues its receipt; a paid party can be closed once no round of its
// guests waits. Every payment taken, in this run or before it, is listed with its order and can
// be refunded (one of several orders' bill by the part of the order the refund names): the card
// refund goes through its provider at once, the cash refund needs a manual completion. Payments
// and refunds count for the cash shift. Writes honour a repeated "Idempotency-Key": the same key
// gives the first answer again, another body a 422.
class DemoCheckout : public QObject
{
    Q_OBJECT
public:
    // Apart from the back office's day of orders (9001 on), whose ids they must not take.
    // A paid order: a card payment of 24.50 and a cash payment of 12.00.
    static constexpr qint64 paidOrderId = 9401;
    static constexpr qint64 cardPaymentId = 7001;
    static constexpr qint64 cashPaymentId = 7002;
    // A paid order with one card payment of 12.50, of which 2.50 is held by a refund in progress.
    static constexpr qint64 reservedOrderId = 9402;
    // A paid order refunded in full.
    static constexpr qint64 refundedOrderId = 9403;

    // Open orders of the first restaurant. A dine-in order at Table 12 in party 3301 (23.50),
    // a takeaway order (18.90), and two orders of the party 3302 at Table 14 that one bill covers.
    static constexpr qint64 tableOrderId = 9301;
    static constexpr qint64 takeawayOrderId = 9302;
    static constexpr qint64 partyOrderId = 9303;
    static constexpr qint64 secondPartyOrderId = 9304;
    static constexpr qint64 tablePartyId = 3301;
    static constexpr qint64 sharedPartyId = 3302;
    // An invoice to a named buyer from this total on.
    static constexpr qint64 identityRequiredFromMinor = 40000;

    // Seeds its orders into the back office's day and adds its routes; lives as long as the
    // restaurant.
    DemoCheckout(DemoRestaurant &restaurant, DemoBackoffice &backoffice);

    // A takeaway order (18.00) whose bill is split by amount: P1 10.00 paid in cash, P2 8.00 due.
    static constexpr qint64 partlyPaidOrderId = 9305;
    static constexpr qint64 partlyPaidBillId = 8790;

    // A dine-in QR table (Table 20, party 3306) whose guests ordered from their phones: Ana and
    // ana (two guests of one name), a guest who left, and a waiter's item of quantity 3.
    static constexpr qint64 qrTableOrderId = 9306;
    static constexpr qint64 qrTablePartyId = 3306;
    // A takeaway order (12.80) for the QR method: the guest pays the code the terminal shows.
    static constexpr qint64 qrPayOrderId = 9307;

    struct BillItem {
        qint64 id = 0;
        QString name;
        qint64 quantityMilli = 1000;
        qint64 amountMinor = 0;
    };
    struct Payer {
        qint64 id = 0;
        QString label;
        qint64 amountMinor = 0;
        qint64 paymentTransactionId = 0;
    };
    struct Bill {
        qint64 id = 0;
        QString billNo;
        qint64 restaurantId = 0;
        qint64 partyId = 0;
        QList<qint64> orderIds;
        qint64 totalMinor = 0;
        qint64 paidMinor = 0;
        QString status; // "open", "paid", "voided" (merged away)
        QString splitMode = QStringLiteral("none");
        QList<Payer> payers;
        qint64 parentBillId = 0;
        // A bill of a split family carries its own items; others carry their orders'.
        std::optional<QList<BillItem>> items;
        // What each order of a bill of several orders was billed on it, when it was made or
        // last followed its orders.
        QHash<qint64, qint64> shares;
    };
    // One payment: taken for a bill in this run, or taken before it for a paid order.
    struct SettlementPayment {
        qint64 id = 0;
        QString paymentNo;
        qint64 billId = 0; // 0 for a payment taken before the run
        QList<qint64> orderIds; // the orders of a payment without a bill
        qint64 methodId = 0;
        QString provider; // "cash" is refunded by hand
        qint64 amountMinor = 0;
        qint64 receivedMinor = 0;
        qint64 changeMinor = 0;
        QString status; // "succeeded", "pending"
        QJsonObject fiscalRecipient;
        qint64 payerId = 0; // the payer of a split bill it was taken for
        qint64 refundedMinor = 0;
        qint64 reservedMinor = 0; // refunds asked for, done or not
        QByteArray key; // the "Idempotency-Key" it was asked for under; empty before the run
    };
    struct Refund {
        qint64 id = 0;
        qint64 paymentId = 0;
        qint64 amountMinor = 0;
        QString status;
        bool manual = false;
        int completions = 0;
        // Of a payment that paid several orders, the order whose part it gives back; 0: the
        // payment as a whole, which takes from its orders' parts in turn.
        qint64 orderId = 0;
        QByteArray key; // the "Idempotency-Key" it was asked for under
    };

    QList<Bill> bills() const { return m_bills; }
    // A bill as its read answers it (its items listed), or an empty object for none.
    QJsonObject billRecord(qint64 billId) const;
    // The payments posted for bills, oldest first.
    QList<SettlementPayment> settlementPayments() const;
    // The payments of an order as its facts list them, oldest first.
    QList<SettlementPayment> paymentsOf(qint64 orderId) const;
    QList<Refund> refunds() const { return m_refunds; }
    // Parties closed by complete-and-close, each once.
    QList<qint64> closedParties() const { return m_closedParties; }
    // While on, each payment is recorded but its answer never reaches the terminal.
    void setDropPaymentAnswers(bool drop) { m_dropPaymentAnswers = drop; }
    // While on, a payment by any method is answered "pending" and credits nothing.
    void setHoldPaymentsPending(bool hold) { m_holdPaymentsPending = hold; }
    // How long the QR guest takes to pay; 15 s unless a test is in a hurry. A negative delay
    // leaves the paying to `confirmPendingPayments`.
    void setQrGuestDelayMs(int ms) { m_qrGuestDelayMs = ms; }
    // The guests and the providers confirm every payment still pending (a QR link paid, a held
    // card payment answered): each is credited to its bill. Gives how many.
    int confirmPendingPayments();
    // The guests and the providers give up on every payment still pending (a QR link left to
    // run out, a card declined at last): nothing is credited. Gives how many.
    int failPendingPayments();
    // The QR codes still unpaid run out at once, as they would once their time is up: each
    // such payment expires and nothing is credited. Gives how many.
    int expirePendingQrPayments();
    // While on, each refund is recorded but its answer never reaches the terminal, also when
    // its key is sent again.
    void setDropRefundAnswers(bool drop) { m_dropRefundAnswers = drop; }

    // Takes on the bills the other areas' orders were seeded with, so that what was paid on
    // them counts; called once every area has seeded its orders.
    void adoptSeededBills();

    // Closes a paid party the dining room does not seat (the checkout's own, say); the dining
    // room hands these over.
    FakeReply completeAndCloseParty(const RecordedRequest &request, QString &note);

    // What the order has collected, over every bill it is on and the payments taken before the
    // run: on a bill of several orders, its own share of what that bill collected.
    qint64 collectedFor(qint64 orderId, qint64 exceptBillId = 0) const;

    // What an order is billed for: its total less the guests' rounds that wait for the
    // restaurant, which are billed once accepted.
    static qint64 billableOf(const QJsonObject &order);
    // What payments still pending hold on a bill, or on one of its payers.
    qint64 pendingOn(const Bill &bill, qint64 payerId = 0) const;

private:
    // An order of the checkout's own seed: what it holds and how it is seated.
    struct SeedOrder {
        qint64 id = 0;
        QString label;
        QString orderType;
        qint64 partyId = 0;
        QString tableName;
        QList<std::pair<QString, qint64>> items; // name and amount
    };

    void seedOrders();
    // An order whose bill is split by amount and partly paid, and a QR table whose items name
    // who ordered them.
    void seedSplitBills();
    QJsonObject state() const;
    void restore(const QJsonObject &state);

    // The split routes replace the payers of one bill and merge bills back into one.
    FakeReply replacePayers(const RecordedRequest &request, QString &note);
    FakeReply mergeBills(const RecordedRequest &request, QString &note);
    // A payment for one payer of a split bill is recorded on that payer.
    void allocateToPayer(Bill &bill, qint64 paymentId, qint64 payerId);
    FakeReply splitGroups(const RecordedRequest &request, QString &note);
    // The bill's items as the service writes them, with who ordered each.
    QList<QJsonObject> billItems(const Bill &bill) const;
    // An order's items as a bill lists them: each live dish with its share of the order's price
    // lines, so that they add up to what the order costs.
    QList<QJsonObject> orderBillItems(const QJsonObject &order) const;
    // The items of an open bill for an order that other bills collected money for already:
    // what that money paid for is left out, oldest dishes first, and the dishes left, each at
    // what it charges, come to `owedMinor`, the order's share of this bill.
    QList<QJsonObject> owedBillItems(const QJsonObject &order, qint64 owedMinor) const;
    // Shares what `totalMinor` differs from the items' amounts among them, in proportion and the
    // rest to the last, so that they come to it; none goes below 0.
    static void comeTo(QList<QJsonObject> &items, qint64 totalMinor);
    bool orderStillOwes(qint64 orderId) const;
    // What a bill of `orderIds` asks: each order's total less what its other bills collected
    // for it.
    qint64 owedOnBilling(const QList<qint64> &orderIds, qint64 exceptBillId) const;
    // Bills `orderIds`: the total and, on a bill of several orders, each order's share.
    void billOrders(Bill &bill, const QList<qint64> &orderIds) const;
    // What `orderId` was billed on `bill`.
    qint64 shareOf(const Bill &bill, qint64 orderId) const;
    // The parts of the payments of a bill of several orders, by payment (0: what the bill had
    // collected before the run) and order: each payment in turn is shared in proportion to what
    // each order still had to pay on the bill, so that its parts add up to it, and each order's
    // parts to its share once the bill is paid.
    QHash<qint64, QHash<qint64, qint64>> partsOn(const Bill &bill) const;
    // What `orderId` collected on `bill`: its parts of the payments taken.
    qint64 collectedOn(const Bill &bill, qint64 orderId) const;
    // The part of a payment that went to `orderId`, for the order's facts.
    qint64 allocatedTo(const SettlementPayment &payment, qint64 orderId) const;
    // What refunds of a payment gave back for `orderId`: those done, or with `asked` every one
    // asked for (a refund by hand holds its amount until staff complete it).
    qint64 refundedFor(const SettlementPayment &payment, qint64 orderId, bool asked) const;
    // The order's money is being collected on an open bill already: a new bill leaves it out.
    bool billedElsewhere(qint64 orderId) const;
    // The order's price changed: a bill of it that collected nothing yet follows, as one bill
    // (a split of it is undone, to be done again over what the order costs now).
    void followOrder(qint64 orderId);
    // Whether the bill may take money: an order of it is still open, and none was rejected,
    // cancelled or voided.
    bool takesPayments(const Bill &bill) const;
    // The restaurant rejected, cancelled or voided the order.
    static bool decidedAgainst(const QJsonObject &order);
    // The order was decided against: an open bill that holds it and collected nothing asks what
    // its other orders owe; one that collected money, or holds no other order, ends.
    void releaseDecidedOrder(qint64 orderId);
    // An order that must be paid before the restaurant takes it is accepted once paid.
    void acceptOncePaid(QJsonObject &order);
    // Who ordered an item of a QR table, by item id.
    QHash<qint64, QJsonObject> m_orderedBy;
    FakeReply fiscalPolicy(const RecordedRequest &request, QString &note);
    FakeReply createBill(const RecordedRequest &request, QString &note);
    FakeReply getBill(const RecordedRequest &request, QString &note);
    FakeReply createPayment(const RecordedRequest &request, QString &note);
    FakeReply paymentConfirmationPrint(const RecordedRequest &request, QString &note);
    QJsonObject billJson(const Bill &bill) const;
    Bill *bill(qint64 id);
    // A bill of the caller's restaurant; null for another restaurant's.
    Bill *callerBill(const RecordedRequest &request, qint64 id);
    // An order of the caller's restaurant that still takes payments; null otherwise.
    const QJsonObject *payableOrder(qint64 orderId, qint64 restaurantId) const;
    // The bill's money arrived: it is paid once nothing is due, and its receipt is queued.
    void credit(Bill &bill, const SettlementPayment &payment);
    bool shiftOpen(const RecordedRequest &request) const;

    FakeReply createRefund(const RecordedRequest &request, QString &note);
    FakeReply completeRefund(const RecordedRequest &request, QString &note);
    QJsonObject refundJson(const Refund &refund) const;
    SettlementPayment *payment(qint64 id);
    // The orders a payment paid for.
    QList<qint64> ordersOf(const SettlementPayment &payment) const;

    bool signedIn(const RecordedRequest &request);
    // The back office's record of an order follows its bills and payments here.
    void syncOrder(qint64 orderId);
    void confirmPending(SettlementPayment &payment);
    // A pending payment ended without its money (`status`: failed, expired, cancelled).
    void endUnpaid(SettlementPayment &payment, const QString &status);

    DemoRestaurant &m_restaurant;
    DemoBackoffice &m_backoffice;
    QList<Refund> m_refunds;
    qint64 m_nextRefundId = 301;
    QList<Bill> m_bills;
    QList<SettlementPayment> m_payments;
    QList<qint64> m_closedParties;
    qint64 m_nextBillId = 8801;
    qint64 m_nextPayerId = 6601;
    qint64 m_nextPaymentId = 7101;
    bool m_dropPaymentAnswers = false;
    bool m_holdPaymentsPending = false;
    bool m_dropRefundAnswers = false;
    int m_qrGuestDelayMs = 15000;
    DemoIdempotency m_answers{422, true};
};

} // namespace quorvale::test
