#pragma once

#include "demo/demo_idempotency.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace quorvale::test {

class DemoBackoffice;
class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// The dining room of the demo restaurant as the cashier sees it: the tables with their sessions
// and dining parties, the open orders seated at them (kept in the back office's order list,
// which serves and lists every order), and the table actions: moving a session to another
// table, closing an empty session, and completing and closing a paid party. Writes honour a
// repeated "Idempotency-Key".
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

    // Adds its routes and orders; lives as long as the restaurant.
    DemoCashier(DemoRestaurant &restaurant, DemoBackoffice &backoffice);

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
    FakeReply moveTable(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply closeEmpty(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply completeAndClose(const RecordedRequest &request, qint64 restaurantId, QString &note);
    // Runs a write once per idempotency key.
    FakeReply once(
        const RecordedRequest &request, QString &note, const std::function<FakeReply()> &write);

    Session *openSession(qint64 restaurantId, qint64 sessionId);
    const Session *sessionAtTable(qint64 restaurantId, qint64 tableId) const;
    // The orders of a session that are still open.
    QList<QJsonObject> openOrders(qint64 restaurantId, qint64 sessionId) const;

    DemoRestaurant &m_restaurant;
    DemoBackoffice &m_backoffice;
    QList<Session> m_sessions;
    QList<PartyClose> m_partyCloses;
    DemoIdempotency m_answers;
};

} // namespace quorvale::test
