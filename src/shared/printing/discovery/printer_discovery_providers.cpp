#include "shared/printing/discovery/printer_discovery_providers.h"

#include "shared/printing/discovery/io_printer_discovery_service.h"

namespace quorvale {

const Provider<std::shared_ptr<PrinterDiscoveryService>> printerDiscoveryServiceProvider{
    {"printerDiscoveryServiceProvider"}, [](Scope &) {
        return std::make_unique<std::shared_ptr<PrinterDiscoveryService>>(
            std::make_shared<IOPrinterDiscoveryService>());
    }};

} // namespace quorvale
