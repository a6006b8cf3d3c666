#include "shared/platform/pos_device_capabilities.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace quorvale {

namespace {
constexpr qreal phoneShortestSideLimit = 600;
} // namespace

POSRuntimePlatform POSDeviceCapabilities::currentPlatform()
{
    // Android also defines Q_OS_LINUX, so it is asked first.
#if defined(Q_OS_WASM)
    return POSRuntimePlatform::Web;
#elif defined(Q_OS_ANDROID)
    return POSRuntimePlatform::Android;
#elif defined(Q_OS_IOS)
    return POSRuntimePlatform::Ios;
#elif defined(Q_OS_MACOS)
    return POSRuntimePlatform::Macos;
#elif defined(Q_OS_WIN)
    return POSRuntimePlatform::Windows;
#elif defined(Q_OS_LINUX)
    return POSRuntimePlatform::Linux;
#else
    return POSRuntimePlatform::Unknown;
#endif
}

POSDeviceCapabilities POSDeviceCapabilities::fromContext(const QWindow *window)
{
    if (window)
        return fromSize(window->size());
    const QScreen *screen = QGuiApplication::primaryScreen();
    return fromSize(screen ? QSizeF(screen->size()) : QSizeF());
}

POSDeviceCapabilities POSDeviceCapabilities::fromContext(const QQuickItem *item)
{
    return fromContext(item ? static_cast<const QWindow *>(item->window()) : nullptr);
}

POSDeviceCapabilities POSDeviceCapabilities::fromSize(const QSizeF &size)
{
    return fromSizeAndPlatform(size, currentPlatform());
}

POSDeviceCapabilities POSDeviceCapabilities::fromSizeAndPlatform(const QSizeF &size,
                                                                 POSRuntimePlatform platform)
{
    return {classFor(platform, qMin(size.width(), size.height()))};
}

POSDeviceClass POSDeviceCapabilities::classFor(POSRuntimePlatform platform, qreal shortestSide)
{
    const bool large = shortestSide >= phoneShortestSideLimit;
    switch (platform) {
    case POSRuntimePlatform::Web:
        return large ? POSDeviceClass::Web : POSDeviceClass::Phone;
    case POSRuntimePlatform::Android:
    case POSRuntimePlatform::Ios:
        return large ? POSDeviceClass::Tablet : POSDeviceClass::Phone;
    case POSRuntimePlatform::Windows:
    case POSRuntimePlatform::Macos:
    case POSRuntimePlatform::Linux:
        return POSDeviceClass::Desktop;
    case POSRuntimePlatform::Unknown:
        break;
    }
    return large ? POSDeviceClass::Desktop : POSDeviceClass::Phone;
}

} // namespace quorvale
