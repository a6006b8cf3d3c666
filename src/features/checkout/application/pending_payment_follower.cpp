/*
 * Polls the bills of payments left pending until their fate is known or their time runs out.
 * follow() adds a payment and starts the timer, each tick runs checkNow(), and
 * followedPaymentOutcome() judges the bill that was read. Payments that ended leave the list, and
 * their orders are refreshed at the cashier before the signal goes out. Reads suspend, so the
 * list, the session or the follower itself can change in the middle of a round; the copy, the
 * generation counter and the guarded pointer in checkNow() deal with that.
 */
#include "features/checkout/application/pending_payment_follower.h"

#include "core/pos_async.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/data/checkout_repository.h"

#include <QPointer>

#include <algorithm>

namespace quorvale {

// Goes from the strongest evidence to the weakest: the payment's own record, then a payer naming
// it, then the bill's totals. Moving the totals up would let another payment's money settle this
// one.
FollowedPaymentOutcome followedPaymentOutcome(const CheckoutBill &bill,
                                              const FollowedPayment &payment)
{
    // A payment the service named ends by its own record: another payment that makes up its
    // amount on the bill (another share's, another terminal's) is not this one.
    if (payment.paymentId >= 1) {
        if (const std::optional<CheckoutPaymentFact> own = bill.paymentFact(payment.paymentId)) {
            if (own->isTaken())
                return FollowedPaymentOutcome::paid;
            return own->isPending() ? FollowedPaymentOutcome::pending
                                    : FollowedPaymentOutcome::endedUnpaid;
        }
        for (const CheckoutBillPayer &payer : bill.payers) {
            if (payer.id == payment.payerId && payer.paymentTransactionId == payment.paymentId)
                return FollowedPaymentOutcome::paid;
        }
        // The bill lists payments but not this one, so it stays pending and the totals are not
        // consulted.
        if (!bill.paymentFacts.isEmpty())
            return FollowedPaymentOutcome::pending;
    }
    // A service that lists no payments on its bills: what the bill shows is the only sign.
    bool payerPaid = false;
    if (payment.payerId >= 1) {
        for (const CheckoutBillPayer &payer : bill.payers) {
            if (payer.id == payment.payerId && payer.paymentTransactionId > 0)
                payerPaid = true;
        }
    }
    // With 1000 paid before and an amount of 500, the bill must show 1500 paid; 1400 is not enough
    // unless nothing is due any more or the payer has a transaction.
    if (payerPaid || bill.dueMinor() == 0
        || bill.paidMinor >= payment.paidBeforeMinor + payment.amountMinor)
        return FollowedPaymentOutcome::paid;
    if (payment.paymentId >= 1 && bill.paymentEndedUnpaid(payment.paymentId))
        return FollowedPaymentOutcome::endedUnpaid;
    return FollowedPaymentOutcome::pending;
}

PendingPaymentFollower::PendingPaymentFollower(PendingPaymentFollowerServices services,
                                               QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    m_timer.setInterval(checkInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { posSpawn(checkNow()); });
}

PendingPaymentFollower::~PendingPaymentFollower() = default;

QList<FollowedPayment> PendingPaymentFollower::followed() const
{
    QList<FollowedPayment> payments;
    for (const Follow &follow : m_follows)
        payments.append(follow.payment);
    return payments;
}

QDateTime PendingPaymentFollower::now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

void PendingPaymentFollower::follow(FollowedPayment payment)
{
    if (payment.orderId <= 0 || payment.billId <= 0)
        return;
    // Amounts and expiry are not compared, so a repeat keeps the first deadline. Two unnamed
    // payments, both with id 0, for the same payer and bill count as one.
    const auto same = [&payment](const Follow &follow) {
        const FollowedPayment &other = follow.payment;
        return other.billId == payment.billId && other.payerId == payment.payerId
            && other.paymentId == payment.paymentId;
    };
    if (std::any_of(m_follows.cbegin(), m_follows.cend(), same))
        return;
    QDateTime deadline = QDateTime::fromString(payment.expiresAt, Qt::ISODateWithMs);
    // Deadlines are kept in UTC: 12:00 at +02:00 becomes 10:00. Without a readable time the
    // payment gets 900 seconds from now. This must happen before the payment is moved into the
    // list below.
    deadline = deadline.isValid() ? deadline.toUTC()
                                  : now().toUTC().addSecs(defaultLifetime.count());
    m_follows.append({std::move(payment), deadline});
    // Starting a running timer would begin its interval again, so frequent hand-overs would keep
    // putting the next check off.
    if (!m_timer.isActive())
        m_timer.start();
}

void PendingPaymentFollower::announce(qint64 orderId)
{
    if (orderId > 0)
        emit orderPaymentChanged(orderId);
}

void PendingPaymentFollower::stop()
{
    // Tells a round suspended in a read that its follows are gone. m_checking is left alone, since
    // that round clears it itself.
    ++m_generation;
    m_follows.clear();
    m_timer.stop();
}

void PendingPaymentFollower::setInterval(std::chrono::milliseconds interval)
{
    m_timer.setInterval(interval);
}

void PendingPaymentFollower::followSession(const QString &sessionIdentity)
{
    // The same identity keeps the follows, but an empty one stops them even when the previous one
    // was empty too.
    if (sessionIdentity != m_sessionIdentity || sessionIdentity.isEmpty())
        stop();
    m_sessionIdentity = sessionIdentity;
}

QCoro::Task<> PendingPaymentFollower::checkNow()
{
    const std::shared_ptr<CheckoutRepository> source =
        m_services.repository ? m_services.repository() : nullptr;
    // One round at a time: a slow answer is not asked for again meanwhile.
    if (!source || m_checking || m_follows.isEmpty())
        co_return;
    QPointer<PendingPaymentFollower> self(this);
    const quint64 generation = m_generation;
    m_checking = true;
    QList<qint64> endedOrders;
    // Works on a copy because follow() and stop() can change the list during the await. A payment
    // added meanwhile is first read in the next round.
    for (const Follow &follow : QList<Follow>(m_follows)) {
        // Taken before the read, so a payment past its deadline still gets one last look at its
        // bill.
        const bool last = now() >= follow.deadline;
        QCoro::Task<CheckoutResult<CheckoutBill>> reading = source->getBill(follow.payment.billId);
        const CheckoutResult<CheckoutBill> bill = co_await std::move(reading);
        if (!self)
            co_return;
        // Leaves the loop rather than the function: m_checking has to be cleared below, or no
        // later round would run.
        if (generation != m_generation)
            break;
        // A failed read is "not yet": nobody is signed out by a check nobody asked for.
        const FollowedPaymentOutcome outcome = bill.isSuccess()
            ? followedPaymentOutcome(bill.value(), follow.payment)
            : FollowedPaymentOutcome::pending;
        // Past its code's end and still pending, there is nothing new to show: let it go.
        if (outcome == FollowedPaymentOutcome::pending && !last)
            continue;
        // Matched by value, since positions may have shifted during the await.
        m_follows.removeIf([&follow](const Follow &each) {
            return each.payment == follow.payment;
        });
        // Two payments of one order cause one refresh. A payment let go while still pending is not
        // announced.
        if (outcome != FollowedPaymentOutcome::pending && !endedOrders.contains(follow.payment.orderId))
            endedOrders.append(follow.payment.orderId);
    }
    // Cleared before the refreshes below, so a slow cashier does not hold up the next round of
    // reads.
    m_checking = false;
    if (m_follows.isEmpty())
        m_timer.stop();
    for (const qint64 orderId : std::as_const(endedOrders)) {
        QCoro::Task<> reading = ended(orderId);
        co_await std::move(reading);
        if (!self)
            co_return;
    }
}

QCoro::Task<> PendingPaymentFollower::ended(qint64 orderId)
{
    QPointer<PendingPaymentFollower> self(this);
    if (const std::shared_ptr<CheckoutCashierOperations> cashier =
            m_services.cashier ? m_services.cashier() : nullptr) {
        // Both refreshes finish before the signal, so listeners react after the cashier has been
        // asked to read again. Without a cashier the signal still goes out.
        QCoro::Task<> tables = cashier->refreshTables();
        co_await std::move(tables);
        QCoro::Task<> ticket = cashier->refreshLoadedOrder(orderId);
        co_await std::move(ticket);
    }
    if (self)
        emit orderPaymentChanged(orderId);
}

} // namespace quorvale
