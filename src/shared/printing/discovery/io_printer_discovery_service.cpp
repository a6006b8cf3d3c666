/*
 * Finds network printers by opening TCP connections and closing them again. discover tries the
 * saved addresses together, then walks the ranked subnets one at a time, and merges the answers
 * into one list keyed by host and port. Tasks are created as a group before the first is awaited,
 * which is what makes their attempts overlap. The PrinterDiscoveryNetwork supplies the interface
 * addresses and the rule for which of them may be probed.
 */
#include "shared/printing/discovery/io_printer_discovery_service.h"

#include "shared/printing/transport/tcp_connection.h"

#include <QHash>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <vector>

namespace quorvale {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds clampMs(qint64 value, qint64 low, qint64 high)
{
    return milliseconds(std::clamp(value, low, high));
}

// Cut towards zero, so less than a whole millisecond counts as none left; negative once the
// deadline has passed.
qint64 msUntil(Clock::time_point deadline)
{
    return std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
}

// Whether the host accepts a connection; closed again at once without sending anything.
QCoro::Task<bool> answers(QString host, int port, milliseconds timeout)
{
    QTcpSocket socket;
    auto connect = connectTcp(&socket, host, quint16(port), timeout);
    const auto error = co_await std::move(connect);
    if (error)
        co_return false;
    socket.disconnectFromHost();
    co_return true;
}

QCoro::Task<std::optional<RawNetworkPrinterEndpoint>> probeTarget(
    PrinterDiscoveryTarget target, milliseconds timeout)
{
    auto attempt = answers(target.host, target.port, timeout);
    if (co_await std::move(attempt))
        co_return RawNetworkPrinterEndpoint { target.host, target.port,
            QLatin1String(discoverySourceSaved) };
    co_return std::nullopt;
}

struct SubnetScan {
    QString prefix;
    int port = 0;
    Clock::time_point deadline;
    milliseconds hostTimeout { 0 };
    int next = 1;
    QList<RawNetworkPrinterEndpoint> found;
};

QCoro::Task<> scanWorker(std::shared_ptr<SubnetScan> scan)
{
    for (;;) {
        const qint64 left = msUntil(scan->deadline);
        if (left <= 0)
            co_return;
        // The workers are coroutines, and nothing suspends between reading and raising next, so no
        // two take the same number. Hosts run from 1 to 254, leaving out .0 and .255.
        const int n = scan->next++;
        if (n > 254)
            co_return;
        const QString host = scan->prefix + QLatin1Char('.') + QString::number(n);
        // Attempts near the end get only the time left, which keeps them within the subnet's
        // deadline.
        const milliseconds timeout = std::min(scan->hostTimeout, milliseconds(left));
        auto attempt = answers(host, scan->port, timeout);
        if (co_await std::move(attempt))
            scan->found.append({ host, scan->port, QLatin1String(discoverySourceScan) });
    }
}

QCoro::Task<QList<RawNetworkPrinterEndpoint>> scanSubnet(QString prefix, int port, qint64 budgetMs)
{
    auto scan = std::make_shared<SubnetScan>();
    scan->prefix = prefix;
    scan->port = port;
    // A budget of 7500 ms gives the subnet 5000 ms and each host 900 ms; 254 silent hosts over 64
    // workers then take four rounds, about 3.6 seconds. A budget of 300 ms is raised to 800 and
    // 450.
    scan->deadline = Clock::now() + clampMs(budgetMs, 800, 5000);
    scan->hostTimeout = clampMs(budgetMs, 450, 900);
    // Tasks start running when created; awaiting them in turn waits for the slowest.
    std::vector<QCoro::Task<>> workers;
    workers.reserve(IOPrinterDiscoveryService::scanWorkers);
    for (int i = 0; i < IOPrinterDiscoveryService::scanWorkers; ++i)
        workers.push_back(scanWorker(scan));
    for (auto &worker : workers)
        co_await std::move(worker);
    co_return scan->found;
}

} // namespace

QList<PrinterDiscoverySubnetCandidate> PrinterDiscoveryNetwork::interfaceAddresses() const
{
    QList<PrinterDiscoverySubnetCandidate> candidates;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // The scan adds a last number to a dotted prefix, so only IPv4 addresses are of use.
            // Nothing else is filtered here; discover passes its address rule to the ranking.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol)
                candidates.append({ interface.name(), ip.toString() });
        }
    }
    return candidates;
}

bool PrinterDiscoveryNetwork::isScannableAddress(const QString &address) const
{
    return isPrivateIpv4(address);
}

IOPrinterDiscoveryService::IOPrinterDiscoveryService(std::shared_ptr<PrinterHostChannel> host,
    std::shared_ptr<const PrinterDiscoveryNetwork> network)
    : m_host(std::move(host))
    , m_network(std::move(network))
{
}

QCoro::Task<QList<RawNetworkPrinterEndpoint>> IOPrinterDiscoveryService::discover(
    int port, QList<PrinterDiscoveryTarget> targets, int timeoutMs)
{
    // The local copy keeps the network alive while the coroutine is suspended; no member is read
    // after the first wait.
    const std::shared_ptr<const PrinterDiscoveryNetwork> network = m_network;
    const auto deadline = Clock::now() + milliseconds(timeoutMs);
    const DiscoveryAddressRule rule
        = [network](const QString &address) { return network->isScannableAddress(address); };

    QList<RawNetworkPrinterEndpoint> endpoints;
    // Holds positions in endpoints, not pointers, as the list may move its elements when it grows.
    // Sorting makes the positions stale, so it must follow the last collect.
    QHash<QString, qsizetype> byKey;
    const auto collect = [&](const RawNetworkPrinterEndpoint &endpoint) {
        const QString key = endpoint.host + QLatin1Char(':') + QString::number(endpoint.port);
        const auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            byKey.insert(key, endpoints.size());
            endpoints.append(endpoint);
        } else {
            RawNetworkPrinterEndpoint &held = endpoints[*found];
            // A printer found twice stays one entry that names both sources.
            held.source += QLatin1Char(',') + endpoint.source;
        }
    };

    // Saved addresses, all at once.
    const milliseconds probeBudget = clampMs(timeoutMs, 600, 1400);
    // Lands between 600 and 800 ms: a timeout of 7500 gives 800, one of 500 gives 600. The overall
    // deadline is already running, so this time comes off the subnets' share.
    const milliseconds attemptTimeout = std::min(milliseconds(800), probeBudget);
    std::vector<QCoro::Task<std::optional<RawNetworkPrinterEndpoint>>> probes;
    for (const auto &target : normalizeDiscoveryTargets(targets, rule))
        probes.push_back(probeTarget(target, attemptTimeout));
    for (auto &probe : probes) {
        if (const auto endpoint = co_await std::move(probe))
            collect(*endpoint);
    }

    // The machine's subnets, best first, while time is left.
    const QStringList prefixes = rankPrinterDiscoverySubnets(network->interfaceAddresses(), rule);
    for (const QString &prefix : prefixes) {
        const qint64 remaining = msUntil(deadline);
        if (remaining < 1)
            break;
        auto scan = scanSubnet(prefix, port, remaining);
        const auto found = co_await std::move(scan);
        for (const auto &endpoint : found)
            collect(endpoint);
    }

    // Scanned hosts arrive in the order they answered. Entries that compare equal, such as two
    // ports of one host, keep the order in which they were collected.
    std::stable_sort(endpoints.begin(), endpoints.end(),
        [](const auto &a, const auto &b) { return compareIpv4(a.host, b.host) < 0; });
    co_return endpoints;
}

QCoro::Task<QList<SystemPrinterEndpoint>> IOPrinterDiscoveryService::systemPrinters()
{
    const std::shared_ptr<PrinterHostChannel> host = m_host;
    auto listing = host->systemPrinters();
    const QVariant answer = co_await std::move(listing);
    co_return systemPrintersFromHost(answer);
}

QCoro::Task<QList<PairedBluetoothPrinterEndpoint>>
IOPrinterDiscoveryService::pairedBluetoothPrinters()
{
    // No search takes place, in line with isConnectionTypeSupported, which turns bluetooth down.
    co_return QList<PairedBluetoothPrinterEndpoint> {};
}

bool IOPrinterDiscoveryService::isConnectionTypeSupported(POSPrinterConnectionType type) const
{
    return type != POSPrinterConnectionType::bluetooth;
}

} // namespace quorvale
