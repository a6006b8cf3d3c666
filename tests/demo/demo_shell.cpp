#include "demo/demo_shell.h"

#include "demo/demo_restaurant.h"

#include <QTcpServer>

namespace quorvale::test {

quint16 addUnreachableDemoPrinter(DemoRestaurant &restaurant)
{
    // A port the system has just handed out and taken back: nobody listens there.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    restaurant.addPrinter(DemoRestaurant::harbourRestaurantId, demoUnreachablePrinterId,
                          QStringLiteral("Kitchen printer"), port);
    return port;
}

} // namespace quorvale::test
