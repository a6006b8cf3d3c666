/*
 * Runs the discovery service with a fixed port and time budget and reduces its endpoints to
 * trimmed entries that have both a host and a port.
 */
#include "shared/printing/discovery/network_escpos_printer_discovery.h"

namespace quorvale {

DiscoveredESCPOSPrinter DiscoveredESCPOSPrinter::fromEndpoint(
    const RawNetworkPrinterEndpoint &endpoint)
{
    return { endpoint.host.trimmed(), endpoint.port, endpoint.source.trimmed() };
}

NetworkESCPOSPrinterDiscovery::NetworkESCPOSPrinterDiscovery(
    std::shared_ptr<PrinterDiscoveryService> service)
    : m_service(std::move(service))
{
}

QCoro::Task<QList<DiscoveredESCPOSPrinter>> NetworkESCPOSPrinterDiscovery::discover(
    QList<PrinterDiscoveryTarget> targets)
{
    // This copy keeps the service alive while the coroutine waits, even if this object is
    // destroyed meanwhile.
    const std::shared_ptr<PrinterDiscoveryService> service = m_service;
    auto discovery = service->discover(port, std::move(targets), timeoutMs);
    const auto endpoints = co_await std::move(discovery);
    QList<DiscoveredESCPOSPrinter> printers;
    for (const auto &endpoint : endpoints) {
        const auto printer = DiscoveredESCPOSPrinter::fromEndpoint(endpoint);
        // fromEndpoint has trimmed the host, so one made of spaces counts as empty here.
        if (!printer.host.isEmpty() && printer.port > 0)
            printers.append(printer);
    }
    co_return printers;
}

} // namespace quorvale
