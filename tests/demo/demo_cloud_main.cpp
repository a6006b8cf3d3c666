// The demo restaurant as a program of its own: the loopback cloud service and a printer on
// 127.0.0.1, for running the terminal end to end on one machine (`./pos run`, `make demo`).
#include "demo/demo_printer.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_settings.h"
#include "demo/demo_shell.h"
#include "demo/demo_store.h"
#include "support/fake_cloud.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTime>

#include <cstdio>

using namespace quorvale::test;

namespace {

// Taken when no port is given; the usage message prints the same constant, so the two agree.
constexpr quint16 defaultPort = 18080;

// Prints one line to stdout with the local time in front, to the millisecond. It serves main's own
// messages and, as a plain function connected to logLine, the restaurant's.
void say(const QString &line)
{
    const QString stamped = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz "))
        + line + QLatin1Char('\n');
    std::fputs(stamped.toUtf8().constData(), stdout);
    // Stdout is fully buffered when it goes to a pipe or a file: without the flush, lines would
    // show up late there and be lost if the process is killed.
    std::fflush(stdout);
}

} // namespace

// Exit code 2 stands for wrong arguments and 1 for a day, printer or port that cannot be opened;
// otherwise the event loop's own code is returned. The locals are destroyed in reverse order, so
// the store, printer and cloud declared first outlive the restaurant built on them.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    quint16 port = defaultPort;
    if (!args.isEmpty()) {
        bool ok = false;
        const uint asked = args.first().toUInt(&ok);
        // The range is checked before the cast to 16 bits, which would otherwise turn 70000 into
        // 4464. Text that is no number leaves ok false.
        if (args.size() > 1 || !ok || asked == 0 || asked > 65535) {
            std::fprintf(stderr, "usage: quorvale-demo-cloud [port]   (default %u)\n",
                         unsigned(defaultPort));
            return 2;
        }
        port = quint16(asked);
    }

    // The day is kept in the demo's data folder, so that a restart continues it (the terminals
    // it paired, their sessions, orders, bills, shifts and print jobs); deleting the folder
    // starts a new day.
    const QString dataFolder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("quorvale-demo-cloud"));
    DemoStore store(dataFolder);
    QString problem;
    if (!store.open(&problem)) {
        std::fprintf(stderr, "the demo's day cannot be read: %s\n(move the folder %s away to start "
                             "a new day)\n",
                     qPrintable(problem), qPrintable(QDir::toNativeSeparators(dataFolder)));
        return 1;
    }

    // The printer keeps its port across restarts: the terminal's printer profiles name it.
    DemoPrinter printer;
    // A missing value reads as 0 through toInt(), which stands for no saved port.
    const auto savedPort =
        quint16(store.saved().value(QStringLiteral("restaurant")).value("printer_port").toInt());
    const bool samePort = savedPort != 0 && printer.listen(savedPort);
    // Tried only when there is no saved port or listening on it failed.
    if (!samePort && !printer.listen()) {
        std::fprintf(stderr, "the demo printer cannot listen on 127.0.0.1\n");
        return 1;
    }
    FakeCloud cloud;
    if (!cloud.listen(port)) {
        std::fprintf(stderr, "port %u on 127.0.0.1 is taken\n", unsigned(port));
        return 1;
    }
    DemoRestaurant restaurant(cloud, printer.port(), &store);
    quint16 silentPort = 0;
    // Only a new day gets these two additions. On a resumed day silentPort stays 0, which leaves
    // out its line below.
    if (!restaurant.resumed()) {
        silentPort = addUnreachableDemoPrinter(restaurant);
        DemoSettings::addPrinterBoundElsewhere(restaurant, printer.port());
        restaurant.persist();
    }
    // Lines logged before this connection, while the restaurant was being set up, are not printed.
    QObject::connect(&restaurant, &DemoRestaurant::logLine, &app, say);
    const auto showTickets = [&app](DemoPrinter &source, const QString &name) {
        // The name is captured by value because the slot runs long after the call of showTickets
        // has returned.
        QObject::connect(&source, &DemoPrinter::received, &app,
                         [name](int connection, const QByteArray &bytes) {
                             // The other side connected and left without sending, as a mere probe
                             // of the port does.
                             if (bytes.isEmpty()) {
                                 say(QStringLiteral("%1: connection %2 closed without a ticket")
                                         .arg(name)
                                         .arg(connection));
                                 return;
                             }
                             say(QStringLiteral("%1: connection %2, %3 bytes:")
                                     .arg(name)
                                     .arg(connection)
                                     .arg(bytes.size()));
                             // Split so that each line of a ticket gets its own time stamp and
                             // margin.
                             const QStringList lines =
                                 DemoPrinter::readable(bytes).split(QLatin1Char('\n'));
                             for (const QString &line : lines)
                                 say(QStringLiteral("  | ") + line);
                         });
    };
    showTickets(printer, QStringLiteral("printer"));
    // A printer on the demo's loopback shop network, for the LAN printer search to find.
    DemoPrinter lanPrinter;
    const QHostAddress lanAddress(QStringLiteral("127.77.0.20"));
    const bool lanListening = lanPrinter.listen(lanAddress, 9100);
    showTickets(lanPrinter, QStringLiteral("LAN printer"));

    say(QStringLiteral("demo cloud on %1, printer on 127.0.0.1:%2")
            .arg(cloud.baseUrl())
            .arg(printer.port()));
    if (silentPort != 0)
        say(QStringLiteral("kitchen printer on 127.0.0.1:%1, where nothing listens").arg(silentPort));
    if (lanListening)
        say(QStringLiteral("LAN printer on 127.77.0.20:9100, found by Search LAN printers"));
    say(restaurant.resumed() ? QStringLiteral("the day continues from %1").arg(store.path())
                             : QStringLiteral("a new day, kept in %1").arg(store.path()));
    // With no saved port there is no move to report.
    if (savedPort != 0 && !samePort)
        say(QStringLiteral("the printer's port %1 is taken: the printer moved to %2")
                .arg(savedPort)
                .arg(printer.port()));
    say(QStringLiteral("pairing code %1").arg(QLatin1String(DemoAuth::pairingCode)));
    say(QStringLiteral("administrators %1 (two restaurants) and %2 (one), password %3")
            .arg(QLatin1String(DemoAuth::ownerEmail), QLatin1String(DemoAuth::harbourAdminEmail),
                 QLatin1String(DemoAuth::adminPassword)));
    say(QStringLiteral("staff %1 (%2) PIN %3, password %4")
            .arg(QLatin1String(DemoAuth::cashierStaffNo), QLatin1String(DemoAuth::cashierName),
                 QLatin1String(DemoAuth::cashierPin), QLatin1String(DemoAuth::cashierPassword)));
    say(QStringLiteral("staff %1 or %2 (%3, two restaurants) PIN %4, password %5")
            .arg(QLatin1String(DemoAuth::managerStaffNo), QLatin1String(DemoAuth::managerEmail),
                 QLatin1String(DemoAuth::managerName), QLatin1String(DemoAuth::managerPin),
                 QLatin1String(DemoAuth::managerPassword)));
    // New printer connections are noticed only once this loop runs, so connecting the ticket
    // handlers after listen() misses nothing.
    return app.exec();
}
