#pragma once

#include <QObject>
#include <QString>

namespace quorvale::test {

class DemoRealtime;
class DemoRestaurant;
struct RecordedRequest;

// What the service says after a decision taken on a notice: accepting, rejecting and cancelling
// an order, its confirmation prints and resolving a waiter call each raise the realtime event
// that follows them (the order's new status, the queued print job, the resolved call). Also
// answers the waiter calls' resolve route. An accepted order, or an accepted addition, sends its
// dishes to the kitchen: a kitchen ticket is queued for the terminal.
class DemoNoticeActions : public QObject
{
    Q_OBJECT
public:
    DemoNoticeActions(DemoRestaurant &restaurant, DemoRealtime &realtime);

private:
    void follow(const RecordedRequest &request, int status);
    // The dishes of an order, or of one of its additions, on a kitchen ticket.
    void queueKitchenTicket(qint64 restaurantId, qint64 orderId, const QString &batchNo);

    DemoRestaurant &m_restaurant;
    DemoRealtime &m_realtime;
};

} // namespace quorvale::test
