#pragma once

#include "core/scope.h"
#include "shared/printing/discovery/io_printer_discovery_service.h"
#include "shared/printing/discovery/printer_discovery_service.h"

#include <memory>

namespace quorvale {

// A network of one loopback /24 subnet ("127.x.y"): the only interface holds its .1 address
// and only its own addresses may be probed, so a search reaches nothing beyond this machine.
class LoopbackPrinterDiscoveryNetwork : public PrinterDiscoveryNetwork
{
public:
    explicit LoopbackPrinterDiscoveryNetwork(QString prefix);

    // The prefix of a "127.x.y.0/24" text; empty for anything else.
    static QString prefixOf(const QString &subnet);

    QList<PrinterDiscoverySubnetCandidate> interfaceAddresses() const override;
    bool isScannableAddress(const QString &address) const override;

private:
    QString m_prefix;
};

// The printer discovery of this platform: the machine's network interfaces (one loopback
// subnet in a demo build) and its printing system. Tests put their own interface list and host
// channel here.
extern const Provider<std::shared_ptr<PrinterDiscoveryService>> printerDiscoveryServiceProvider;

} // namespace quorvale
