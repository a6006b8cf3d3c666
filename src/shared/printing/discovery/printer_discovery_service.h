#pragma once

#include "shared/printing/discovery/printer_discovery_types.h"
#include "shared/printing/profiles/pos_printer_profile.h"
#include "shared/printing/transport/system_printer_endpoint.h"

#include <QList>

#include <QCoro/QCoroTask>

namespace quorvale {

// Finds printers: on the LAN, among the host's printers, among paired Bluetooth devices; and
// says which connection types this platform offers.
class PrinterDiscoveryService
{
public:
    virtual ~PrinterDiscoveryService() = default;

    // Hosts that accept a TCP connection on `port`, sorted by address.
    virtual QCoro::Task<QList<RawNetworkPrinterEndpoint>> discover(
        int port, QList<PrinterDiscoveryTarget> targets, int timeoutMs)
        = 0;
    virtual QCoro::Task<QList<SystemPrinterEndpoint>> systemPrinters() = 0;
    virtual QCoro::Task<QList<PairedBluetoothPrinterEndpoint>> pairedBluetoothPrinters() = 0;
    virtual bool isConnectionTypeSupported(POSPrinterConnectionType type) const = 0;
};

} // namespace quorvale
