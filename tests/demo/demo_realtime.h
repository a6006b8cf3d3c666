#pragma once

#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"
#include "support/fake_realtime_service.h"

#include <QJsonObject>
#include <QObject>

namespace quorvale::test {

class DemoBackoffice;

// The demo restaurant's realtime side: an event log per terminal with decisions already
// waiting (a guest order to accept, an auto-paid order not paid yet, a waiter call, a guest's
// addition and a transfer proof, naming the back office's orders), "print.task.created" for
// every queued print job, the transfer request the proof names, and a way for a person to
// raise more:
//   POST /demo/events/{order|auto-paid|waiter-call|addition|transfer|ticket|catalog}
// optionally with "?terminal=8" (default: every terminal of the first restaurant). What happens
// in a restaurant reaches each of its terminals: the counter terminal and every other one that
// was paired or activated there.
class DemoRealtime : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *raisePath = "/demo/events/*";
    // The back office's orders the waiting decisions name.
    static constexpr qint64 orderToAcceptId = 9009;
    static constexpr qint64 autoPaidOrderId = 9010;

    // Adds its routes to the restaurant (after its back office) and lives as long as it does.
    DemoRealtime(DemoRestaurant &restaurant, FakeCloud &cloud);

    FakeRealtimeService &service() { return m_service; }
    // The counter terminal of a restaurant of the demo.
    static QString terminalOf(qint64 restaurantId);
    // Every terminal of a restaurant, the counter terminal first.
    QStringList terminalsOf(qint64 restaurantId) const;
    // Raises an event for every terminal of a restaurant.
    void raiseFor(qint64 restaurantId, const QString &type, const QJsonObject &payload = {},
                  bool requiresAck = false);

    // Queues a kitchen ticket and tells the restaurant's terminals that print work waits.
    qint64 queueKitchenTicket(qint64 restaurantId, const QString &orderNumber,
                              const QStringList &items);
    // The same for some of an order's items, with their options and set parts.
    qint64 queueKitchenOrder(qint64 restaurantId, const QJsonObject &order,
                             const QJsonArray &items);
    // Raises one more event of a kind a person can ask for, for one terminal or several; false
    // for an unknown kind.
    bool raise(const QString &kind, const QString &terminalId);
    bool raise(const QString &kind, const QStringList &terminalIds);

private:
    void seed();
    QJsonObject state() const;
    void restore(const QJsonObject &state);
    // The back office's record of an order, or a bare one naming it.
    QJsonObject order(qint64 orderId) const;

    DemoRestaurant &m_restaurant;
    DemoBackoffice *m_backoffice = nullptr;
    FakeRealtimeService m_service;
    int m_raised = 0;
    bool m_restoring = false;
};

} // namespace quorvale::test
