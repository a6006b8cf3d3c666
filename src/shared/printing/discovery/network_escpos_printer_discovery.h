#pragma once

#include "shared/printing/discovery/io_printer_discovery_service.h"

#include <memory>

namespace quorvale {

// The LAN printer search of the settings dialog: port 9100, a budget of 7.5 seconds.
class NetworkESCPOSPrinterDiscovery
{
public:
    static constexpr int port = 9100;
    static constexpr int timeoutMs = 7500;

    explicit NetworkESCPOSPrinterDiscovery(std::shared_ptr<PrinterDiscoveryService> service
        = std::make_shared<IOPrinterDiscoveryService>());

    // The saved addresses are confirmed first; the answer holds printers with a host and a
    // port, sorted by address.
    QCoro::Task<QList<DiscoveredESCPOSPrinter>> discover(QList<PrinterDiscoveryTarget> targets);

private:
    std::shared_ptr<PrinterDiscoveryService> m_service;
};

} // namespace quorvale
