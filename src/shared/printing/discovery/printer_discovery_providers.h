#pragma once

#include "core/scope.h"
#include "shared/printing/discovery/printer_discovery_service.h"

#include <memory>

namespace quorvale {

// The printer discovery of this platform: the machine's network interfaces and its printing
// system. Tests and the demo put their own interface list and host channel here.
extern const Provider<std::shared_ptr<PrinterDiscoveryService>> printerDiscoveryServiceProvider;

} // namespace quorvale
