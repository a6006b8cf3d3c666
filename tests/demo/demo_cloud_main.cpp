// The demo restaurant as a program of its own: the loopback cloud service and a printer on
// 127.0.0.1, for running the terminal end to end on one machine (`make demo`).
#include "demo/demo_printer.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_shell.h"
#include "support/fake_cloud.h"

#include <QCoreApplication>
#include <QTime>

#include <cstdio>

using namespace quorvale::test;

namespace {

constexpr quint16 defaultPort = 18080;

void say(const QString &line)
{
    const QString stamped = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz "))
        + line + QLatin1Char('\n');
    std::fputs(stamped.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    quint16 port = defaultPort;
    if (!args.isEmpty()) {
        bool ok = false;
        const uint asked = args.first().toUInt(&ok);
        if (args.size() > 1 || !ok || asked == 0 || asked > 65535) {
            std::fprintf(stderr, "usage: quorvale-demo-cloud [port]   (default %u)\n",
                         unsigned(defaultPort));
            return 2;
        }
        port = quint16(asked);
    }

    DemoPrinter printer;
    if (!printer.listen()) {
        std::fprintf(stderr, "the demo printer cannot listen on 127.0.0.1\n");
        return 1;
    }
    FakeCloud cloud;
    if (!cloud.listen(port)) {
        std::fprintf(stderr, "port %u on 127.0.0.1 is taken\n", unsigned(port));
        return 1;
    }
    DemoRestaurant restaurant(cloud, printer.port());
    const quint16 silentPort = addUnreachableDemoPrinter(restaurant);
    QObject::connect(&restaurant, &DemoRestaurant::logLine, &app, say);
    QObject::connect(&printer, &DemoPrinter::received, &app,
                     [](int connection, const QByteArray &bytes) {
                         if (bytes.isEmpty()) {
                             say(QStringLiteral("printer: connection %1 closed without a ticket")
                                     .arg(connection));
                             return;
                         }
                         say(QStringLiteral("printer: connection %1, %2 bytes:")
                                 .arg(connection)
                                 .arg(bytes.size()));
                         const QStringList lines =
                             DemoPrinter::readable(bytes).split(QLatin1Char('\n'));
                         for (const QString &line : lines)
                             say(QStringLiteral("  | ") + line);
                     });

    say(QStringLiteral("demo cloud on %1, printer on 127.0.0.1:%2")
            .arg(cloud.baseUrl())
            .arg(printer.port()));
    if (silentPort != 0)
        say(QStringLiteral("kitchen printer on 127.0.0.1:%1, where nothing listens").arg(silentPort));
    say(QStringLiteral("pairing code %1").arg(QLatin1String(DemoRestaurant::pairingCode)));
    say(QStringLiteral("staff %1 (%2) PIN %3; staff %4 (%5, two restaurants) PIN %6")
            .arg(QLatin1String(DemoRestaurant::cashierStaffNo),
                 QLatin1String(DemoRestaurant::cashierName),
                 QLatin1String(DemoRestaurant::cashierPin),
                 QLatin1String(DemoRestaurant::managerStaffNo),
                 QLatin1String(DemoRestaurant::managerName),
                 QLatin1String(DemoRestaurant::managerPin)));
    return app.exec();
}
