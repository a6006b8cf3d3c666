#pragma once

#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"
#include "support/fake_realtime_service.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>

namespace quorvale::test {

// The demo restaurant's realtime side: an event log per terminal with decisions already
// waiting (a guest order to accept, an auto-paid order not paid yet, a waiter call, a guest's
// addition and a transfer proof), "print.task.created" for every queued print job, the orders
// and transfer requests those events name, and a way for a person to raise more:
//   POST /demo/events/{order|auto-paid|waiter-call|addition|transfer|ticket|catalog}
// optionally with "?terminal=8" (default: the paired terminal 7).
class DemoRealtime : public QObject
{
    Q_OBJECT
public:
    using RouteInstaller = std::function<void(
        const QByteArray &method, const QString &pattern,
        std::function<FakeReply(const RecordedRequest &, QString &note)> handler)>;

    static constexpr const char *raisePath = "/demo/events/*";
    static constexpr qint64 waitingTransferRequestId = 77;

    DemoRealtime(DemoRestaurant &restaurant, FakeCloud &cloud, RouteInstaller route);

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
    qint64 addOrder(QJsonObject order);
    FakeReply listOrders(const RecordedRequest &request, QString &note);
    FakeReply getOrder(const RecordedRequest &request, QString &note);

    DemoRestaurant &m_restaurant;
    FakeRealtimeService m_service;
    QHash<qint64, QJsonObject> m_orders;
    QJsonObject m_transfer;
    qint64 m_nextOrderId = 9001;
    int m_raised = 0;
};

// The one line DemoRestaurant runs to get its realtime side.
DemoRealtime *installDemoRealtime(DemoRestaurant &restaurant, FakeCloud &cloud,
                                  DemoRealtime::RouteInstaller route);

} // namespace quorvale::test
