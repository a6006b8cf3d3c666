/*
 * Wires the health controller to its real services. The controller provider reads the probe, the
 * retry delay and the auto-start flag from the scope, so each of them has a provider of its own,
 * and adds the test page function directly.
 */
#include "shared/printing/adapter/network_escpos_print_adapter.h"
#include "shared/printing/discovery/io_printer_discovery_service.h"
#include "shared/printing/health/pos_printer_health_controller.h"
#include "shared/printing/transport/io_printer_print_service.h"

namespace quorvale {

namespace {

// Test pages go through an adapter of their own, without health callbacks: the controller
// records the outcome itself.
QCoro::Task<> printTestPageOnce(NetworkESCPOSPrinterProfile profile, QString terminalName)
{
    // Held in this coroutine's frame, so the adapter lives until the page has been printed or has
    // failed.
    auto adapter = std::make_shared<NetworkESCPOSPrintAdapter>();
    auto printing = adapter->printTestPage(std::move(profile), std::move(terminalName));
    co_await std::move(printing);
}

} // namespace

const Provider<std::shared_ptr<POSPrinterHealthProbe>> posPrinterHealthProbeProvider{
    {"posPrinterHealthProbeProvider"}, [](Scope &) {
        // No step time-out is passed, so the probe's default of 2500 ms applies.
        std::shared_ptr<POSPrinterHealthProbe> probe =
            std::make_shared<DefaultPOSPrinterHealthProbe>(
                std::make_shared<IOPrinterPrintService>(),
                std::make_shared<IOPrinterDiscoveryService>());
        return std::make_unique<std::shared_ptr<POSPrinterHealthProbe>>(std::move(probe));
    }};

// If both connects time out, a printer becomes unreachable about 10 seconds after its first probe
// starts: 2500 + 5000 + 2500 ms.
const Provider<std::chrono::milliseconds> posPrinterHealthRetryDelayProvider{
    {"posPrinterHealthRetryDelayProvider"},
    [](Scope &) { return std::make_unique<std::chrono::milliseconds>(5000); }};

const Provider<bool> posPrinterHealthAutoStartProvider{
    {"posPrinterHealthAutoStartProvider"}, [](Scope &) { return std::make_unique<bool>(true); }};

const Provider<POSPrinterHealthController> posPrinterHealthControllerProvider{
    {"posPrinterHealthControllerProvider"}, [](Scope &scope) {
        // The settings loader, clock and delay stay unset here and take their defaults.
        POSPrinterHealthController::Services services;
        services.probe = scope.read(posPrinterHealthProbeProvider);
        services.retryDelay = scope.read(posPrinterHealthRetryDelayProvider);
        services.autoStart = scope.read(posPrinterHealthAutoStartProvider);
        services.printTestPage = printTestPageOnce;
        return std::make_unique<POSPrinterHealthController>(std::move(services));
    }};

} // namespace quorvale
