#pragma once

#include <QObject>

namespace quorvale::test {

class DemoRealtime;
class DemoRestaurant;
struct RecordedRequest;

// The demo's kitchen: an order the restaurant accepts sends its dishes to the kitchen, as a
// kitchen ticket queued for the terminal that accepted it.
class DemoKitchen : public QObject
{
    Q_OBJECT
public:
    DemoKitchen(DemoRestaurant &restaurant, DemoRealtime &realtime);

private:
    void follow(const RecordedRequest &request, int status);

    DemoRestaurant &m_restaurant;
    DemoRealtime &m_realtime;
};

} // namespace quorvale::test
