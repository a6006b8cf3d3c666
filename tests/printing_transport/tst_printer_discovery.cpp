/*
 * Exercises printer discovery at three levels: free functions that rank subnets and filter
 * addresses, the socket-based discovery service, and the facade on top of it. The service runs for
 * real but gets its interfaces and its address filter from an injected network object, so its
 * probes and scans hit listeners opened on 127.x addresses. The facade gets a scripted service
 * instead, which records the request and returns canned endpoints. Socket tests pick a free port,
 * start their listeners and fill in the network before awaiting a search, then compare the result
 * with the counters the listeners kept.
 */
#include "shared/printing/discovery/io_printer_discovery_service.h"
#include "shared/printing/discovery/network_escpos_printer_discovery.h"
#include "support/qcoro_test.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvale;
using namespace quorvale::test;

// Lets this list type be a column of a QtTest data table: subnetRanking_data adds it and QFETCH
// reads it back. The macro belongs at global scope, outside the namespace below.
Q_DECLARE_METATYPE(QList<quorvale::PrinterDiscoverySubnetCandidate>)

namespace {

// The machine's network as these tests let discovery see it: chosen interfaces, and only
// loopback addresses count as scannable, so no test can reach a real network.
class LoopbackNetwork : public PrinterDiscoveryNetwork
{
public:
    QList<PrinterDiscoverySubnetCandidate> interfaces;
    bool failListing = false;

    QList<PrinterDiscoverySubnetCandidate> interfaceAddresses() const override
    {
        // Throws from inside the service's own call, so the failure takes the path a real listing
        // error would take.
        if (failListing)
            throw std::runtime_error("Network interfaces cannot be listed.");
        return interfaces;
    }
    bool isScannableAddress(const QString &address) const override
    {
        return address.startsWith(QLatin1String("127.")) && address.count(u'.') == 3;
    }
};

// A network printer at one loopback address: counts connections and keeps what it gets.
class LoopbackPrinter
{
public:
    bool listen(const QString &address, quint16 port)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it returns null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++accepted;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket] { received += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++closed;
                    socket->deleteLater();
                });
            }
        });
        return m_server.listen(QHostAddress(address), port);
    }
    quint16 port() const { return m_server.serverPort(); }

    int accepted = 0;
    // Rises only once the event loop has delivered the client's disconnect, which can be after the
    // search has returned. Tests therefore wait for this value with QTRY_COMPARE before they check
    // accepted.
    int closed = 0;
    QByteArray received;

private:
    // Declared last so that it is destroyed first, together with the accepted sockets it owns. The
    // counters and the buffer thus outlive the handlers that write to them.
    QTcpServer m_server;
};

// A listener at one loopback address whose accept queue is full: connection attempts to it
// hang until the client gives up.
class StalledAt
{
public:
    StalledAt(const QString &address, quint16 port)
    {
        // An early return on a failed bind or listen leaves m_valid false; the destructor still
        // closes whatever was opened.
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in socketAddress {};
        socketAddress.sin_family = AF_INET;
        socketAddress.sin_port = htons(port);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &socketAddress.sin_addr);
        auto *raw = reinterpret_cast<sockaddr *>(&socketAddress);
        if (::bind(m_listener, raw, sizeof socketAddress) != 0 || ::listen(m_listener, 0) != 0)
            return;
        // Nobody ever accepts these connections, so with a backlog of 0 they use up the queue.
        // They are non-blocking because those that find the queue full would otherwise hang this
        // constructor. The pause after the loop gives the loopback handshakes time to finish
        // before a test connects.
        for (int &filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, raw, sizeof socketAddress);
        }
        ::usleep(50000);
        m_valid = true;
    }
    ~StalledAt()
    {
        for (int filler : m_fillers) {
            if (filler >= 0)
                ::close(filler);
        }
        if (m_listener >= 0)
            ::close(m_listener);
    }
    bool isValid() const { return m_valid; }

private:
    int m_listener = -1;
    // Held open for the object's lifetime, since closing them early could free room in the queue.
    // The -1 marks a slot that was never opened.
    int m_fillers[4] = { -1, -1, -1, -1 };
    bool m_valid = false;
};

// A port that no address of the machine uses right now.
quint16 freePort()
{
    // Port 0 lets the system choose. Binding to every IPv4 address, not just one, means the number
    // is free on all the loopback addresses a test will use. The probe closes on return, so the
    // caller can listen there, and tests check that listen succeeded.
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// Records what the facade asks and answers as scripted.
class ScriptedDiscoveryService : public PrinterDiscoveryService
{
public:
    QList<RawNetworkPrinterEndpoint> answer;
    int port = 0;
    int timeoutMs = 0;
    QList<PrinterDiscoveryTarget> targets;

    // Completes without waiting or touching the network; the stored arguments show what the facade
    // passed down.
    QCoro::Task<QList<RawNetworkPrinterEndpoint>> discover(
        int p, QList<PrinterDiscoveryTarget> t, int timeout) override
    {
        port = p;
        targets = t;
        timeoutMs = timeout;
        co_return QList<RawNetworkPrinterEndpoint>(answer);
    }
    QCoro::Task<QList<SystemPrinterEndpoint>> systemPrinters() override
    {
        co_return QList<SystemPrinterEndpoint> {};
    }
    QCoro::Task<QList<PairedBluetoothPrinterEndpoint>> pairedBluetoothPrinters() override
    {
        co_return QList<PairedBluetoothPrinterEndpoint> {};
    }
    bool isConnectionTypeSupported(POSPrinterConnectionType) const override { return true; }
};

// Keeps order and duplicates, so a comparison also checks how many endpoints came back.
QStringList hostsOf(const QList<RawNetworkPrinterEndpoint> &endpoints)
{
    QStringList hosts;
    for (const auto &endpoint : endpoints)
        hosts.append(endpoint.host);
    return hosts;
}

} // namespace

// QtTest pairs each _data slot with the test of the same name and runs that test once per row.
class TestPrinterDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void subnetRanking_data();
    void subnetRanking();
    void savedTargetsAreNormalised();
    void privateAddresses_data();
    void privateAddresses();
    void findsSavedAndScannedPrinters();
    void stopsStartingSubnetsAfterTheDeadline();
    void interfaceListingFailureFailsTheSearch();
    void facadeAsksForPort9100AndDropsIncompleteEndpoints();
};

void TestPrinterDiscovery::subnetRanking_data()
{
    using Candidates = QList<PrinterDiscoverySubnetCandidate>;
    QTest::addColumn<Candidates>("candidates");
    QTest::addColumn<QStringList>("prefixes");

    QTest::newRow("wired before a tunnel") << Candidates { { "en0", "192.168.1.10" },
        { "utun3", "10.8.0.2" } } << QStringList { "192.168.1", "10.8.0" };
    QTest::newRow("one prefix once") << Candidates { { "eth1", "10.0.5.7" },
        { "eth0", "10.0.5.9" } } << QStringList { "10.0.5" };
    // Both are wired, so the address decides: 10 sorts before 172 although it was listed second.
    QTest::newRow("equal ranks in address order") << Candidates { { "eth0", "172.20.1.4" },
        { "eth1", "10.1.1.4" } } << QStringList { "10.1.1", "172.20.1" };
    // With docker0's rank, 10.0.0 would come after the Wi-Fi subnet; eth0 on the same prefix lifts
    // it to the front.
    QTest::newRow("a better interface takes over a prefix") << Candidates {
        { "docker0", "10.0.0.1" }, { "wlan0", "192.168.1.2" }, { "eth0", "10.0.0.2" }
    } << QStringList { "10.0.0", "192.168.1" };
    QTest::newRow("public, loopback, link-local and malformed addresses are skipped")
        << Candidates { { "wlan0", "8.8.8.8" }, { "lo", "127.0.0.1" }, { "eth0", "169.254.3.4" },
               { "eth1", "192.168.1" }, { "eth2", "10.x.1.2" }, { "eth3", " 10.4.4.4 " } }
        << QStringList { "10.4.4" };
    // en1 leads by name. The unknown names then go by address range: 192.168, 10, 172.16.
    QTest::newRow("by address when the name says nothing") << Candidates { { "foo", "172.16.1.1" },
        { "bar", "10.9.9.9" }, { "baz", "192.168.3.3" },
        { "en1", "10.2.2.2" } } << QStringList { "10.2.2", "192.168.3", "10.9.9", "172.16.1" };
    // Among the bridges plain address order applies, so 172.17 precedes 192.168.122, unlike the
    // unknown names in the row above.
    QTest::newRow("Linux names: wired and Wi-Fi first, container and VM bridges last")
        << Candidates { { "br-1a2b3c", "172.18.0.1" }, { "virbr0", "192.168.122.1" },
               { "docker0", "172.17.0.1" }, { "wlp2s0", "192.168.1.20" }, { "enp3s0", "10.0.0.5" },
               { "vnet3", "192.168.124.1" } }
        << QStringList { "10.0.0", "192.168.1", "172.17.0", "172.18.0", "192.168.122",
               "192.168.124" };
}

void TestPrinterDiscovery::subnetRanking()
{
    QFETCH(QList<PrinterDiscoverySubnetCandidate>, candidates);
    QFETCH(QStringList, prefixes);
    QCOMPARE(rankPrinterDiscoverySubnetsForTesting(candidates), prefixes);
}

void TestPrinterDiscovery::savedTargetsAreNormalised()
{
    const QList<PrinterDiscoveryTarget> targets { { "8.8.8.8", 9100 }, { "printer.local", 9100 },
        { "192.168.1.50", 0 }, { "192.168.1.50", 70000 }, { " 192.168.1.50 ", 9100 },
        { "192.168.1.50", 9100 }, { "192.168.1.50", 9101 }, { "10.0.0.7", 9100 } };
    const QList<PrinterDiscoveryTarget> expected { { "192.168.1.50", 9100 },
        { "192.168.1.50", 9101 }, { "10.0.0.7", 9100 } };
    QCOMPARE(normalizeDiscoveryTargets(targets, isPrivateIpv4), expected);
}

void TestPrinterDiscovery::privateAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("isPrivate");
    QTest::newRow("10/8") << "10.200.1.1" << true;
    QTest::newRow("172.16/12 low") << "172.16.0.1" << true;
    QTest::newRow("172.16/12 high") << "172.31.255.1" << true;
    // The /12 block covers second octets 16 to 31, so 32 is the first value beyond it.
    QTest::newRow("just outside 172.16/12") << "172.32.0.1" << false;
    QTest::newRow("192.168/16") << "192.168.0.1" << true;
    QTest::newRow("public") << "192.169.0.1" << false;
    QTest::newRow("three parts") << "192.168.1" << false;
    QTest::newRow("not numbers") << "10.a.b.c" << false;
    QTest::newRow("a host name") << "printer.lan" << false;
}

void TestPrinterDiscovery::privateAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, isPrivate);
    QCOMPARE(isPrivateIpv4(address), isPrivate);
}

void TestPrinterDiscovery::findsSavedAndScannedPrinters()
{
    const quint16 port = freePort();
    LoopbackPrinter saved;
    LoopbackPrinter other;
    // Two listeners can share the port because each binds its own address; the search tries a
    // single port on every host.
    QVERIFY(saved.listen(QStringLiteral("127.0.0.100"), port));
    QVERIFY(other.listen(QStringLiteral("127.0.0.20"), port));

    auto network = std::make_shared<LoopbackNetwork>();
    // Both interfaces lie in 127.0.0, which must lead to one scan, not two.
    network->interfaces = { { "eth0", "127.0.0.1" }, { "docker0", "127.0.0.9" } };
    IOPrinterDiscoveryService service(nullptr, network);
    const QList<PrinterDiscoveryTarget> targets { { "127.0.0.100", port }, { " 127.0.0.100", port },
        { "127.0.0.55", port }, { "10.1.2.3", port } };
    const auto found = await(service.discover(port, targets, 7500));

    const QList<RawNetworkPrinterEndpoint> expected { { "127.0.0.20", port, "tcp_9100" },
        { "127.0.0.100", port, "saved_config,tcp_9100" } };
    QCOMPARE(found, expected);
    // Probed once despite the duplicate target, scanned once; nothing sent, all closed.
    QTRY_COMPARE(saved.closed, 2);
    QCOMPARE(saved.accepted, 2);
    QTRY_COMPARE(other.closed, 1);
    QCOMPARE(other.accepted, 1);
    QVERIFY(saved.received.isEmpty());
    QVERIFY(other.received.isEmpty());
}

void TestPrinterDiscovery::stopsStartingSubnetsAfterTheDeadline()
{
    const quint16 port = freePort();
    LoopbackPrinter first;
    // Has a live printer, so its absence from the result can only mean that its subnet was not
    // scanned.
    LoopbackPrinter third;
    QVERIFY(first.listen(QStringLiteral("127.0.11.5"), port));
    QVERIFY(third.listen(QStringLiteral("127.0.13.5"), port));
    // A host that never answers holds each of the first two subnets for its whole time.
    StalledAt slowFirst(QStringLiteral("127.0.11.9"), port);
    StalledAt slowSecond(QStringLiteral("127.0.12.9"), port);
    QVERIFY(slowFirst.isValid());
    QVERIFY(slowSecond.isValid());

    // The expected result depends on the subnets being taken in the order 11, 12, 13.
    auto network = std::make_shared<LoopbackNetwork>();
    network->interfaces
        = { { "eth0", "127.0.11.1" }, { "eth1", "127.0.12.1" }, { "eth2", "127.0.13.1" } };
    IOPrinterDiscoveryService service(nullptr, network);
    const auto found = await(service.discover(port, {}, 1000));
    // The second subnet starts just before the deadline and still gets its 800 ms minimum;
    // the third one never starts.
    QCOMPARE(hostsOf(found), QStringList { "127.0.11.5" });
    QCOMPARE(third.accepted, 0);
}

void TestPrinterDiscovery::interfaceListingFailureFailsTheSearch()
{
    auto network = std::make_shared<LoopbackNetwork>();
    network->failListing = true;
    IOPrinterDiscoveryService service(nullptr, network);
    // The listing error must reach the awaiting caller instead of passing for a search that found
    // nothing.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(service.discover(9100, {}, 7500)));
}

void TestPrinterDiscovery::facadeAsksForPort9100AndDropsIncompleteEndpoints()
{
    // Shared with the facade, so the test can read the recorded request afterwards.
    auto service = std::make_shared<ScriptedDiscoveryService>();
    // Only the first entry is complete: the second has a blank host and the third has port 0. Its
    // padding must be gone from both host and source in the result.
    service->answer = { { " 192.168.1.20 ", 9100, " tcp_9100 " }, { "  ", 9100, "tcp_9100" },
        { "192.168.1.30", 0, "saved_config" } };
    NetworkESCPOSPrinterDiscovery discovery(service);
    const auto printers = await(discovery.discover({ { "192.168.1.20", 9100 } }));
    QCOMPARE(service->port, 9100);
    QCOMPARE(service->timeoutMs, 7500);
    QCOMPARE(service->targets.size(), 1);
    QCOMPARE(printers.size(), 1);
    QCOMPARE(printers[0].host, QStringLiteral("192.168.1.20"));
    QCOMPARE(printers[0].source, QStringLiteral("tcp_9100"));
    QCOMPARE(printers[0].endpoint(), QStringLiteral("192.168.1.20:9100"));
}

// Supplies a core application without a GUI, whose event loop the sockets and awaited tasks need.
QTEST_GUILESS_MAIN(TestPrinterDiscovery)
#include "tst_printer_discovery.moc"
