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
// optionally with "?terminal=8" (default: the paired terminal 7).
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
    // The terminal that works in a restaurant of the demo.
    static QString terminalOf(qint64 restaurantId);

    // Queues a kitchen ticket and tells the restaurant's terminal that print work waits.
    qint64 queueKitchenTicket(qint64 restaurantId, const QString &orderNumber,
                              const QStringList &items);
    // Raises one more event of a kind a person can ask for; false for an unknown kind.
    bool raise(const QString &kind, const QString &terminalId);

private:
    void seed();
    // The back office's record of an order, or a bare one naming it.
    QJsonObject order(qint64 orderId) const;

    DemoRestaurant &m_restaurant;
    DemoBackoffice *m_backoffice = nullptr;
    FakeRealtimeService m_service;
    int m_raised = 0;
};

} // namespace quorvale::test
