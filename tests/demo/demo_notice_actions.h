#pragma once

#include <QObject>

namespace quorvale::test {

class DemoRealtime;
class DemoRestaurant;
struct RecordedRequest;

// What the service says after a decision taken on a notice: accepting, rejecting and cancelling
// an order, its confirmation prints and resolving a waiter call each raise the realtime event
// that follows them (the order's new status, the queued print job, the resolved call); a
// decided guest's addition raises its own, and an accepted one queues its kitchen ticket. Also
// answers the waiter calls' resolve route.
class DemoNoticeActions : public QObject
{
    Q_OBJECT
public:
    DemoNoticeActions(DemoRestaurant &restaurant, DemoRealtime &realtime);

private:
    void follow(const RecordedRequest &request, int status);
    // A decided addition: the event that says so and, once accepted, its kitchen ticket.
    void followAddition(qint64 restaurantId, const QString &terminal, qint64 orderId,
                        const QString &batchNo, const QString &action);

    DemoRestaurant &m_restaurant;
    DemoRealtime &m_realtime;
};

} // namespace quorvale::test
