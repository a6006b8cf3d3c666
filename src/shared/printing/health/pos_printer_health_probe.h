#pragma once

#include "shared/printing/profiles/pos_printer_profile.h"

#include <QHash>
#include <QString>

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
// printers; sends no byte. A step that outlives its time-out is given up on but keeps running
// until the host answers; while it does, further checks of that printer fail at once instead of
// starting another step, so a host call that never returns holds one step, not one per pass.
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
    static QString timeoutMessage();

private:
    std::shared_ptr<PrinterPrintService> m_printService;
    std::shared_ptr<PrinterDiscoveryService> m_discoveryService;
    std::chrono::milliseconds m_stepTimeout;
    // Steps still running per profile id; shared with the steps, which may outlive the probe.
    std::shared_ptr<QHash<QString, int>> m_running = std::make_shared<QHash<QString, int>>();
};

} // namespace quorvale
