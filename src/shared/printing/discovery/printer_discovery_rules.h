#pragma once

#include "shared/printing/discovery/printer_discovery_types.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace quorvale {

using DiscoveryAddressRule = std::function<bool(const QString &address)>;

// Four parts that read as integers, in 10.x.x.x, 172.16-31.x.x or 192.168.x.x.
bool isPrivateIpv4(const QString &address);
// Part by part as integers (0 where a part does not read as one); <0, 0, >0.
int compareIpv4(const QString &a, const QString &b);
// VPN, tunnel, container and hypervisor interfaces, which rarely lead to a printer.
bool isVirtualOrTunnelInterface(const QString &interfaceName);
// Lower is scanned earlier: wired and Wi-Fi first, virtual and tunnel interfaces last.
int printerDiscoveryInterfaceRank(const QString &interfaceName, const QString &address);

// The /24 prefixes ("192.168.1") to scan, best first, of the addresses that `isScannable`
// accepts (private IPv4 ones in production).
QStringList rankPrinterDiscoverySubnets(const QList<PrinterDiscoverySubnetCandidate> &candidates,
    const DiscoveryAddressRule &isScannable);
QStringList rankPrinterDiscoverySubnetsForTesting(
    const QList<PrinterDiscoverySubnetCandidate> &candidates);

// Trimmed hosts that `isScannable` accepts, ports 1 to 65535, each pair once, in order.
QList<PrinterDiscoveryTarget> normalizeDiscoveryTargets(
    const QList<PrinterDiscoveryTarget> &targets, const DiscoveryAddressRule &isScannable);

} // namespace quorvale
