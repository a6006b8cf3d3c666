#pragma once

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

// The checkout side of the demo restaurant: open orders to settle and paid orders whose payments
// staff can refund. A bill covers one order, or every order of a table party; cash gives change,
// the card is paid at once, and the QR method's guest pays a while after the code shows. A bill
// paid in full queues its receipt; a paid party can be closed. The card refund goes through its
// provider at once; the cash refund needs a manual completion. Writes honour a repeated
// "Idempotency-Key": the same key gives the first answer again, another body a 422.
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

    // Adds its routes to the restaurant and lives as long as it does.
    explicit DemoCheckout(DemoRestaurant &restaurant);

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
    };
    struct SettlementPayment {
        qint64 id = 0;
        qint64 billId = 0;
        qint64 methodId = 0;
        qint64 amountMinor = 0;
        qint64 receivedMinor = 0;
        qint64 changeMinor = 0;
        QString status; // "succeeded", "pending"
        QJsonObject fiscalRecipient;
        qint64 payerId = 0; // the payer of a split bill it was taken for
    };

    QList<Bill> bills() const { return m_bills; }
    QList<SettlementPayment> settlementPayments() const { return m_settlementPayments; }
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

    // Lists the open and paid orders in the back office's day of orders, so that the order list
    // and the open orders dialog offer them, and keeps their payment status there current.
    void listIn(DemoBackoffice &backoffice);

    struct Payment {
        qint64 id = 0;
        QString paymentNo;
        QString provider;
        qint64 amountMinor = 0;
        qint64 refundedMinor = 0;
        qint64 reservedMinor = 0;
    };
    struct Order {
        qint64 id = 0;
        QString displayNumber;
        QList<Payment> payments;
        QList<std::pair<QString, qint64>> items; // name and amount
    };
    struct Refund {
        qint64 id = 0;
        qint64 paymentId = 0;
        qint64 amountMinor = 0;
        QString status;
        bool manual = false;
        int completions = 0;
    };

    QList<Refund> refunds() const { return m_refunds; }
    const Order *order(qint64 id) const;
    // Closes a party of the checkout's own open orders; the dining room hands these over.
    FakeReply completeAndCloseParty(const RecordedRequest &request, QString &note);

private:
    struct OpenOrder {
        qint64 id = 0;
        QString label;
        QString orderType;
        qint64 partyId = 0;
        QString tableName;
        QList<std::pair<QString, qint64>> items; // name and amount
        QString paymentStatus = QStringLiteral("unpaid");

        qint64 totalMinor() const;
    };

    void seedOpenOrders();
    // An order whose bill is split by amount and partly paid. The split routes replace the
    // payers of one bill and merge bills back into one.
    void seedSplitBills();
    FakeReply replacePayers(const RecordedRequest &request, QString &note);
    FakeReply mergeBills(const RecordedRequest &request, QString &note);
    // A payment for one payer of a split bill is recorded on that payer.
    void allocateToPayer(Bill &bill, qint64 paymentId, qint64 payerId);
    FakeReply splitGroups(const RecordedRequest &request, QString &note);
    // The bill's items as the service writes them, with who ordered each.
    QList<QJsonObject> billItems(const Bill &bill) const;
    bool orderStillOwes(qint64 orderId) const;
    // Who ordered an item of a QR table, by item id.
    QHash<qint64, QJsonObject> m_orderedBy;
    FakeReply getOpenOrder(const RecordedRequest &request, QString &note);
    FakeReply fiscalPolicy(const RecordedRequest &request, QString &note);
    FakeReply createBill(const RecordedRequest &request, QString &note);
    FakeReply getBill(const RecordedRequest &request, QString &note);
    FakeReply createPayment(const RecordedRequest &request, QString &note);
    FakeReply paymentConfirmationPrint(const RecordedRequest &request, QString &note);
    QJsonObject openOrderJson(const OpenOrder &order) const;
    QJsonObject billJson(const Bill &bill) const;
    OpenOrder *openOrder(qint64 id);
    Bill *bill(qint64 id);
    // The bill's money arrived: it is paid once nothing is due, and its receipt is queued.
    void credit(Bill &bill, const SettlementPayment &payment);
    bool shiftOpen(const RecordedRequest &request) const;

    FakeReply getOrder(const RecordedRequest &request, QString &note);
    FakeReply createRefund(const RecordedRequest &request, QString &note);
    FakeReply completeRefund(const RecordedRequest &request, QString &note);
    // The answer already given to this key, if any; a key reused for another body is refused.
    bool replayed(const RecordedRequest &request, FakeReply &reply, QString &note) const;
    void remember(const RecordedRequest &request, const FakeReply &reply);
    QJsonObject orderJson(const Order &order) const;
    QJsonObject refundJson(const Refund &refund) const;
    Payment *payment(qint64 id, Order **owner = nullptr);

    bool signedIn(const RecordedRequest &request);
    // The back office's list record of an order follows its payment status here.
    void syncListing(qint64 orderId);
    void confirmPending(SettlementPayment &payment);

    DemoRestaurant &m_restaurant;
    DemoBackoffice *m_listing = nullptr;
    QList<Order> m_orders;
    QList<Refund> m_refunds;
    qint64 m_nextRefundId = 301;
    QList<OpenOrder> m_openOrders;
    QList<Bill> m_bills;
    QList<SettlementPayment> m_settlementPayments;
    QList<qint64> m_closedParties;
    qint64 m_nextBillId = 8801;
    qint64 m_nextPayerId = 6601;
    qint64 m_nextPaymentId = 7101;
    bool m_dropPaymentAnswers = false;
    bool m_holdPaymentsPending = false;
    int m_qrGuestDelayMs = 15000;
    struct Answer {
        QByteArray request; // method, path and body the key was first used with
        QByteArray status;
        QByteArray body;
    };
    QHash<QByteArray, Answer> m_answers;
};

} // namespace quorvale::test
