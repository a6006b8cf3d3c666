#pragma once

#include "shared/printing/discovery/printer_discovery_rules.h"
#include "shared/printing/discovery/printer_discovery_service.h"
#include "shared/printing/transport/printer_host_channel.h"

#include <memory>

namespace quorvale {

// The machine's network as discovery sees it: its interface addresses, and which addresses
// may be probed at all.
class PrinterDiscoveryNetwork
{
public:
    virtual ~PrinterDiscoveryNetwork() = default;

    // The IPv4 addresses of the machine's interfaces, in the system's order. Throws when the
    // interfaces cannot be listed.
    virtual QList<PrinterDiscoverySubnetCandidate> interfaceAddresses() const;
    // Only private IPv4 addresses: discovery never reaches outside the local network.
    virtual bool isScannableAddress(const QString &address) const;
};

// LAN discovery, the host's printers and the connection types of this platform.
class IOPrinterDiscoveryService final : public PrinterDiscoveryService
{
public:
    explicit IOPrinterDiscoveryService(
        std::shared_ptr<PrinterHostChannel> host = platformPrinterHostChannel(),
        std::shared_ptr<const PrinterDiscoveryNetwork> network
        = std::make_shared<PrinterDiscoveryNetwork>());

    // Saved targets first (probe budget 600 to 1400 ms, 800 ms per attempt), then the ranked
    // /24 subnets, one after another, 64 connections at a time, until `timeoutMs` has passed
    // (each subnet gets at least 800 ms). Every connection that succeeds is closed at once;
    // nothing is sent.
    QCoro::Task<QList<RawNetworkPrinterEndpoint>> discover(
        int port, QList<PrinterDiscoveryTarget> targets, int timeoutMs) override;
    QCoro::Task<QList<SystemPrinterEndpoint>> systemPrinters() override;
    QCoro::Task<QList<PairedBluetoothPrinterEndpoint>> pairedBluetoothPrinters() override;
    bool isConnectionTypeSupported(POSPrinterConnectionType type) const override;

    static constexpr int scanWorkers = 64;

private:
    std::shared_ptr<PrinterHostChannel> m_host;
    std::shared_ptr<const PrinterDiscoveryNetwork> m_network;
};

} // namespace quorvale
