#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>


namespace quorvale::test {

class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// The checkout side of the demo restaurant: paid orders whose payments staff can refund. The
// card payment is refunded through its provider at once; the cash payment needs a manual
// completion. Writes honour a repeated "Idempotency-Key": the same key gives the same answer.
class DemoCheckout : public QObject
{
    Q_OBJECT
public:
    // A paid order: a card payment of 24.50 and a cash payment of 12.00.
    static constexpr qint64 paidOrderId = 9001;
    static constexpr qint64 cardPaymentId = 7001;
    static constexpr qint64 cashPaymentId = 7002;
    // A paid order with one card payment of 12.50, of which 2.50 is held by a refund in progress.
    static constexpr qint64 reservedOrderId = 9002;
    // A paid order refunded in full.
    static constexpr qint64 refundedOrderId = 9003;

    // Adds its routes to the restaurant and lives as long as it does.
    explicit DemoCheckout(DemoRestaurant &restaurant);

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

private:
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

    DemoRestaurant &m_restaurant;
    QList<Order> m_orders;
    QList<Refund> m_refunds;
    qint64 m_nextRefundId = 301;
    struct Answer {
        QByteArray request; // method, path and body the key was first used with
        QByteArray status;
        QByteArray body;
    };
    QHash<QByteArray, Answer> m_answers;
};

} // namespace quorvale::test
