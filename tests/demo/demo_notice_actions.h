#pragma once

#include <QObject>

namespace quorvale::test {

class DemoRealtime;
class DemoRestaurant;
struct RecordedRequest;

// What the service says after a decision taken on a notice: accepting, rejecting and cancelling
// an order, its confirmation prints and resolving a waiter call each raise the realtime event
// that follows them (the order's new status, the queued print job, the resolved call). Also
// answers the waiter calls' resolve route.
class DemoNoticeActions : public QObject
{
    Q_OBJECT
public:
    DemoNoticeActions(DemoRestaurant &restaurant, DemoRealtime &realtime);

private:
    void follow(const RecordedRequest &request, int status);

    DemoRestaurant &m_restaurant;
    DemoRealtime &m_realtime;
};

} // namespace quorvale::test
