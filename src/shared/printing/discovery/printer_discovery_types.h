#pragma once

#include <QString>

namespace quorvale {

// A saved printer address to confirm first.
struct PrinterDiscoveryTarget {
    QString host;
    int port = 9100;

    bool operator==(const PrinterDiscoveryTarget &) const = default;
};

// A host that accepted a connection, and how it was found ("saved_config", "tcp_9100", or
// both joined by a comma in the order they were found).
struct RawNetworkPrinterEndpoint {
    QString host;
    int port = 0;
    QString source;

    bool operator==(const RawNetworkPrinterEndpoint &) const = default;
};

// A printer the settings dialog offers.
struct DiscoveredESCPOSPrinter {
    QString host;
    int port = 0;
    QString source;

    QString endpoint() const { return host + QLatin1Char(':') + QString::number(port); }
    static DiscoveredESCPOSPrinter fromEndpoint(const RawNetworkPrinterEndpoint &endpoint);

    bool operator==(const DiscoveredESCPOSPrinter &) const = default;
};

// One IPv4 address of this machine and the interface that holds it.
struct PrinterDiscoverySubnetCandidate {
    QString interfaceName;
    QString address;

    bool operator==(const PrinterDiscoverySubnetCandidate &) const = default;
};

inline constexpr const char *discoverySourceSaved = "saved_config";
inline constexpr const char *discoverySourceScan = "tcp_9100";

} // namespace quorvale
