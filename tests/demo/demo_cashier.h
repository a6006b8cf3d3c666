#pragma once

#include "demo/demo_idempotency.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvale::test {

class DemoBackoffice;
class DemoRealtime;
class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// Readers of the dining room's route files: a JSON number as an integer (0 when it is none), and
// the integer at one segment of the request's path (0 when it is none).
qint64 demoNumberOf(const QJsonValue &value);
qint64 demoPathId(const RecordedRequest &request, int segment);

// What the open orders of a seated table make of it, as their records stand: the order
// summaries, the billing summary (what they cost, what was paid, what is still due) and the
// operational state, written into `table`. `quietState` is the state of a table whose orders ask
// nothing of the staff; with `kitchen`, a table paid while its kitchen works is awaiting output.
struct DemoSeatedOrders {
    qint64 openOrders = 0;
    qint64 openBills = 0;
};
DemoSeatedOrders describeSeatedOrders(QJsonObject &table, const QList<QJsonObject> &records,
    const QString &quietState = QStringLiteral("in_service"), bool kitchen = false);

// The dining room of the demo restaurant as the cashier sees it: the tables with their sessions
// and dining parties, the open orders seated at them (kept in the back office's order list,
// which serves and lists every order), and the table actions: moving a session to another
// table, closing an empty session, and completing and closing a paid party. The terminal's new
// orders and additions are priced from the demo menu and each queues a kitchen ticket; member
// coupons, gifts and discounts go on them, a price change beyond the staff member's discount
// policy only with a manager's approval token. The manager M200 approves at the terminal with
// her PIN (never her own request); the cashier voids and reduces submitted items only with such
// an approval, each adjustment queues a void ticket and may mark the dish sold out, which the
// menu then shows until the dish is put back on sale. Writes honour a repeated "Idempotency-Key": the
// same request gets the first answer again, another request under a used key a 422.
class DemoCashier : public QObject
{
    Q_OBJECT
public:
    // H1: free.
    static constexpr qint64 freeTableId = 11;
    // H2, session 9201: an unpaid order with a set menu and a member, and a guest's order from
    // the table's code that waits for acceptance (another party of the same session).
    static constexpr qint64 busyTableId = 12;
    static constexpr qint64 unpaidOrderId = 7001;
    static constexpr qint64 unpaidPartyId = 9301;
    static constexpr qint64 awaitingOrderId = 7004;
    // H3: a bill split by amount, partly paid.
    static constexpr qint64 splitTableId = 13;
    static constexpr qint64 splitOrderId = 7002;
    // T1: paid and served; its party can be completed and closed.
    static constexpr qint64 paidTableId = 21;
    static constexpr qint64 paidOrderId = 7003;
    static constexpr qint64 paidPartyId = 9304;
    // T2: reserved. T3: a session opened for guests who have not ordered yet.
    static constexpr qint64 reservedTableId = 22;
    static constexpr qint64 emptySessionTableId = 23;
    static constexpr qint64 emptySessionId = 9205;
    // T4: free. T5: a guest's order from the table's code, to be paid before the kitchen takes it.
    static constexpr qint64 freeTerraceTableId = 24;
    static constexpr qint64 payFirstTableId = 25;
    static constexpr qint64 payFirstOrderId = 7005;
    // Orders the terminal creates are numbered from here.
    static constexpr qint64 firstCreatedOrderId = 7101;

    // A dining party closed by another area of the demo (the checkout's own open orders).
    using PartyCloser = std::function<FakeReply(const RecordedRequest &, QString &note)>;

    // Adds its routes and orders; lives as long as the restaurant.
    DemoCashier(
        DemoRestaurant &restaurant, DemoBackoffice &backoffice, PartyCloser otherParties = {});

    // The tables answer of a restaurant as it stands.
    QJsonObject tables(qint64 restaurantId) const;

    // One party close the service was asked for.
    struct PartyClose {
        qint64 partyId = 0;
        QString trigger;
        QString reason;
        bool closed = false;
    };
    QList<PartyClose> partyCloses() const { return m_partyCloses; }
    // The table a session is at, 0 when it is closed or unknown.
    qint64 tableOfSession(qint64 sessionId) const;
    // The orders the terminal created, oldest first.
    QList<qint64> createdOrderIds() const { return m_createdOrderIds; }
    // The approval tokens price changes and adjustments were accepted with, in order.
    QStringList approvalTokensUsed() const { return m_approvalTokensUsed; }

    // One approval request as the service keeps it.
    struct Approval {
        qint64 id = 0;
        QString approvalNo;
        QString approvalType;
        QString targetType;
        qint64 targetId = 0;
        QString requestedBy;
        QString approvedBy; // empty until a manager approved
        QString token; // issued on approval
        bool used = false;
    };
    QList<Approval> approvals() const { return m_approvals; }
    // The sold-out marks set or lifted from the terminal, by menu item id (as text), each as an
    // availability object.
    QJsonObject availability(qint64 restaurantId) const;
    // How often the restaurant's availability or its dishes changed: the catalog's version moves
    // with it.
    qint64 availabilityRevision(qint64 restaurantId) const
    {
        return m_availabilityRevision.value(restaurantId);
    }
    // The back office changes a dish's price or name (an empty name keeps it): the menus answer
    // and every dish sent from then on carry the change, dishes already on orders keep theirs,
    // and the restaurant's terminals hear "catalog.changed". False for a dish not on the menu or
    // a price below 1.
    bool changeDish(qint64 restaurantId, qint64 menuItemId, std::optional<qint64> priceMinor,
        const QString &name = {});
    // The changes so far, by menu item id as text: "unit_price_minor" and "name" as changed.
    QJsonObject dishChanges(qint64 restaurantId) const { return m_dishChanges.value(restaurantId); }

private:
    struct Party {
        qint64 id = 0;
        bool open = true;
    };
    struct Session {
        qint64 id = 0;
        qint64 restaurantId = 0;
        qint64 tableId = 0;
        int guests = 0;
        QDateTime openedAt;
        bool open = true;
        QList<Party> parties;
    };

    void seed();
    QJsonObject state() const;
    void restore(const QJsonObject &state);
    FakeReply moveTable(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply closeEmpty(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply completeAndClose(const RecordedRequest &request, qint64 restaurantId, QString &note);
    // Orders and their price benefits (demo_cashier_orders.cpp).
    FakeReply createOrder(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply addItems(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply redeemCoupon(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply giftItem(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply discount(const RecordedRequest &request, qint64 restaurantId, QString &note);
    // Approvals, item adjustments and dish availability (demo_cashier_adjustments.cpp).
    FakeReply createApproval(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply approveApproval(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply adjustItems(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply restoreAvailability(
        const RecordedRequest &request, qint64 restaurantId, QString &note);
    // Whether the token is an unused approval of this kind and target; it is used up when so.
    bool takeApproval(const QString &token, const QString &approvalType, qint64 targetId);
    // A price change beyond the caller's discount policy needs a manager's token: the refusal
    // when none came, none when the change may go ahead.
    std::optional<FakeReply> approvalRefusal(const RecordedRequest &request, qint64 restaurantId,
        const QJsonObject &target, const QString &limitKind, qint64 amountMinor, QString &note);
    // The items of an order line as the service records them: the line, then its set's
    // components; none when a dish is not on the menu.
    std::optional<QJsonArray> orderItems(qint64 restaurantId, const QJsonArray &lines);
    // An order of the restaurant, to change in place; null when it has none of that id.
    QJsonObject *orderOf(qint64 restaurantId, qint64 orderId);
    // The restaurant's realtime side, made after the dining room: each kitchen or void ticket
    // queued here is announced to the terminals through it, as every queued print job is.
    DemoRealtime &realtime() const;
    // Runs a write once per idempotency key.
    FakeReply once(
        const RecordedRequest &request, QString &note, const std::function<FakeReply()> &write);

    Session *openSession(qint64 restaurantId, qint64 sessionId);
    const Session *sessionAtTable(qint64 restaurantId, qint64 tableId) const;
    // The orders of a session that are still open.
    QList<QJsonObject> openOrders(qint64 restaurantId, qint64 sessionId) const;

    DemoRestaurant &m_restaurant;
    DemoBackoffice &m_backoffice;
    PartyCloser m_otherParties;
    QList<Session> m_sessions;
    QList<PartyClose> m_partyCloses;
    DemoIdempotency m_answers;
    QList<qint64> m_createdOrderIds;
    QStringList m_approvalTokensUsed;
    qint64 m_nextOrderId = firstCreatedOrderId;
    qint64 m_nextSessionId = 9211;
    qint64 m_nextPartyId = 9311;
    qint64 m_nextItemId = 71001;
    qint64 m_nextAdjustmentId = 81001;
    QList<Approval> m_approvals;
    qint64 m_nextApprovalId = 601;
    QHash<qint64, QJsonObject> m_availability; // by restaurant: menu item id -> availability
    QHash<qint64, qint64> m_availabilityRevision;
    QHash<qint64, QJsonObject> m_dishChanges; // by restaurant: menu item id -> change
};

} // namespace quorvale::test
