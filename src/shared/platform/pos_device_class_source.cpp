/*
 * Works out the device class for a QML item, with a platform that the item's scope can override.
 * The size comes from the item's window, or else from the primary screen.
 */
#include "shared/platform/pos_device_class_source.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace quorvale {

const Provider<POSRuntimePlatform> posRuntimePlatformProvider{
    {"posRuntimePlatformProvider"},
    [](Scope &) { return std::make_unique<POSRuntimePlatform>(POSDeviceCapabilities::currentPlatform()); }};

POSDeviceCapabilities posDeviceCapabilitiesOf(const QQuickItem *item)
{
    // A null item, or one without a QML engine, has no scope to ask, so the platform falls back to
    // the running one.
    QQmlEngine *engine = item ? qmlEngine(item) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    const POSRuntimePlatform platform =
        scope ? scope->read(posRuntimePlatformProvider) : POSDeviceCapabilities::currentPlatform();
    QSizeF size;
    if (const QQuickWindow *window = item ? item->window() : nullptr)
        size = window->size();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = screen->size();
    return POSDeviceCapabilities::fromSizeAndPlatform(size, platform);
}

} // namespace quorvale
