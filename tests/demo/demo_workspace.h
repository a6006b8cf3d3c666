#pragma once

#include <QObject>
#include <QSet>

namespace quorvale::test {

class DemoRestaurant;

// What the cashier screen's print commands ask of the demo restaurant: the guest check of a
// settlement bill, queued once per bill (asking again is answered with 0 jobs).
class DemoWorkspace : public QObject
{
    Q_OBJECT
public:
    // Adds its routes to the restaurant and lives as long as it does.
    explicit DemoWorkspace(DemoRestaurant &restaurant);

private:
    QSet<qint64> m_printedBills;
};

} // namespace quorvale::test
