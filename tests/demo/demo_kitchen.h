#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

namespace quorvale::test {

class DemoRealtime;
class DemoRestaurant;
struct RecordedRequest;

// The chosen options of an order item by name, "2x Egg" for one chosen twice: as the kitchen
// ticket lists them, and joined with ", " as the item's one-line "options_text".
QStringList demoOptionNames(const QJsonArray &options);
QString demoOptionsText(const QJsonArray &options);

// The kitchen ticket of some of an order's items as the service queues it: the order's number
// and table, and each dish with its quantity, its options, its note and the parts of its set
// under it (a part whose dish is not on this ticket stands on its own line).
QJsonObject demoKitchenTicket(const QJsonObject &order, const QJsonArray &items);

// The demo's kitchen: an order the restaurant accepts sends its dishes to the kitchen, as a
// kitchen ticket queued for the terminals of its restaurant.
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
