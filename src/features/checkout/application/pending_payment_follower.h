#pragma once

#include "core/scope.h"
#include "features/checkout/domain/checkout_models.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvale {

class CheckoutCashierOperations;
class CheckoutRepository;

// A payment that a checkout dialog left pending at the service when it closed: a code shown to
// the guest, a card held by its provider.
struct FollowedPayment {
    qint64 orderId = 0;
    qint64 billId = 0;
    // The payer of a split bill it pays; 0: the bill as a whole.
    qint64 payerId = 0;
    // The id the service gave it; 0 while unnamed.
    qint64 paymentId = 0;
    // It is made once the bill shows `amountMinor` paid on top of `paidBeforeMinor`.
    qint64 paidBeforeMinor = 0;
    qint64 amountMinor = 0;
    // When its code runs out as the service said ("expires_at"); empty or unreadable: the
    // follower's default lifetime from when it was handed over.
    QString expiresAt;

    bool operator==(const FollowedPayment &) const = default;
};

enum class FollowedPaymentOutcome { pending, paid, endedUnpaid };

// What the bill read now says of the payment.
FollowedPaymentOutcome followedPaymentOutcome(const CheckoutBill &bill,
                                              const FollowedPayment &payment);

// What the follower works with; the scope hands it in.
struct PendingPaymentFollowerServices {
    std::function<std::shared_ptr<CheckoutRepository>()> repository = {};
    // The ticket and the table board that read a payment's end again; none: nobody shows them.
    std::function<std::shared_ptr<CheckoutCashierOperations>()> cashier = {};
    // The present time; empty: the system clock.
    std::function<QDateTime()> clock = {};
};

// Follows, while no dialog does, the payments left pending at this terminal.
//
// It reads each one's bill on the cadence of the settlement's own wait until the bill shows it
// paid or ended without the money, or its code ran out; then the ticket that shows its order and
// the table board read the service again, and orderPaymentChanged() tells any other screen. It
// sends nothing: the money itself is the service's and the dialogs' business. A sign-out, a lock
// or another staff member's sign-in ends every follow.
class PendingPaymentFollower : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds checkInterval{3};
    static constexpr std::chrono::seconds defaultLifetime{900};

    explicit PendingPaymentFollower(PendingPaymentFollowerServices services,
                                    QObject *parent = nullptr);
    ~PendingPaymentFollower() override;

    // The payments followed now, in the order they were handed over.
    QList<FollowedPayment> followed() const;
    // Starts following; the same payment handed over again is followed once.
    void follow(FollowedPayment payment);
    // A dialog closed after money of the order moved in it: screens showing the order read it
    // again now.
    void announce(qint64 orderId);
    // Ends every follow (the session that handed them over is gone).
    void stop();
    // How often the bills are read; tests shorten it.
    void setInterval(std::chrono::milliseconds interval);
    // One round of reads, as the timer runs it.
    QCoro::Task<> checkNow();

    // Keeps the follows of a session that stays the same staff member's at the same terminal
    // and restaurant; any other record ends them.
    void followSession(const QString &sessionIdentity);

signals:
    // A payment of the order ended at the service or was taken here: what shows it reads again.
    void orderPaymentChanged(qint64 orderId);

private:
    struct Follow {
        FollowedPayment payment;
        QDateTime deadline;
    };

    QDateTime now() const;
    // The payment ended: its order's screens read the service again.
    QCoro::Task<> ended(qint64 orderId);

    PendingPaymentFollowerServices m_services;
    QList<Follow> m_follows;
    QTimer m_timer;
    QString m_sessionIdentity;
    bool m_checking = false;
    // Moves with every stop: a round under way then drops what it read.
    quint64 m_generation = 0;
};

// The terminal's one follower, over the session's repository and the cashier.
extern const Provider<PendingPaymentFollower> pendingPaymentFollowerProvider;

} // namespace quorvale
