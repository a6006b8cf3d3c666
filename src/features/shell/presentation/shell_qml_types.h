#pragma once

#include "core/scope.h"
#include "features/shell/application/device_status_controller.h"
#include "shared/printing/health/pos_printer_health_controller.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace quorvale {

namespace shellQml {
// The scope's instance of a provider for QML; the scope keeps ownership.
template <class T>
T *instance(QJSEngine *engine, const Provider<T> &provider)
{
    Scope *scope = Scope::of(engine);
    Q_ASSERT_X(scope, provider.name, "the QML engine has no scope attached");
    T *made = &scope->read(provider);
    QJSEngine::setObjectOwnership(made, QJSEngine::CppOwnership);
    return made;
}
} // namespace shellQml

// The battery reading of the device, as the top bar's indicator shows it.
struct DeviceStatusForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::DeviceStatusController)
    QML_NAMED_ELEMENT(DeviceStatus)
    QML_SINGLETON
public:
    static DeviceStatusController *create(QQmlEngine *, QJSEngine *engine)
    {
        return shellQml::instance(engine, deviceStatusControllerProvider);
    }
};

// The printers' reachability, for the printer indicator and its dialog.
struct PrinterHealthForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::POSPrinterHealthController)
    QML_NAMED_ELEMENT(PrinterHealth)
    QML_SINGLETON
public:
    static POSPrinterHealthController *create(QQmlEngine *, QJSEngine *engine)
    {
        return shellQml::instance(engine, posPrinterHealthControllerProvider);
    }
};

} // namespace quorvale
