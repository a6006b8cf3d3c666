#pragma once

#include "shared/printing/profiles/pos_printer_profile.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace quorvale {

class PrinterDiscoveryService;
class PrinterPrintService;

// Tells whether one printer answers now.
class POSPrinterHealthProbe
{
public:
    virtual ~POSPrinterHealthProbe() = default;
    // Completes when the printer answers; fails with the reason otherwise.
    virtual QCoro::Task<> check(NetworkESCPOSPrinterProfile profile) = 0;
};

// Opens and closes a connection to a network printer, or looks the printer up among the host's
// printers; sends no byte.
class DefaultPOSPrinterHealthProbe final : public POSPrinterHealthProbe
{
public:
    static constexpr std::chrono::milliseconds defaultStepTimeout{2500};

    // Each step (connect, close, listing the host's printers) is bounded by `stepTimeout`.
    DefaultPOSPrinterHealthProbe(std::shared_ptr<PrinterPrintService> printService,
                                 std::shared_ptr<PrinterDiscoveryService> discoveryService,
                                 std::chrono::milliseconds stepTimeout = defaultStepTimeout);

    QCoro::Task<> check(NetworkESCPOSPrinterProfile profile) override;

    static QString unsupportedMessage();
    static QString usbUnavailableMessage();

private:
    std::shared_ptr<PrinterPrintService> m_printService;
    std::shared_ptr<PrinterDiscoveryService> m_discoveryService;
    std::chrono::milliseconds m_stepTimeout;
};

} // namespace quorvale
