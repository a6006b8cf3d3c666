/*
 * Sorts a device into desktop, tablet, phone or web from its platform and the shortest side of a
 * window or screen. The fromContext overloads find a size, fromSize adds the running platform, and
 * classFor makes the decision. Nothing is stored between calls.
 */
#include "shared/platform/pos_device_capabilities.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace quorvale {

namespace {
// The limit itself counts as large: 600 is a tablet on Android, 599 a phone.
constexpr qreal phoneShortestSideLimit = 600;
} // namespace

POSRuntimePlatform POSDeviceCapabilities::currentPlatform()
{
    // Android also defines Q_OS_LINUX, so it is asked first.
#if defined(Q_OS_WASM)
    return POSRuntimePlatform::web;
#elif defined(Q_OS_ANDROID)
    return POSRuntimePlatform::android;
#elif defined(Q_OS_IOS)
    return POSRuntimePlatform::ios;
#elif defined(Q_OS_MACOS)
    return POSRuntimePlatform::macos;
#elif defined(Q_OS_WIN)
    return POSRuntimePlatform::windows;
#elif defined(Q_OS_LINUX)
    return POSRuntimePlatform::linux;
#else
    return POSRuntimePlatform::unknown;
#endif
}

POSDeviceCapabilities POSDeviceCapabilities::fromContext(const QWindow *window)
{
    if (window)
        return fromSize(window->size());
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the size is invalid, -1 by -1, which classFor treats as small.
    return fromSize(screen ? QSizeF(screen->size()) : QSizeF());
}

POSDeviceCapabilities POSDeviceCapabilities::fromContext(const QQuickItem *item)
{
    // An item not yet placed in a window gives null here and so falls back to the primary screen.
    return fromContext(item ? static_cast<const QWindow *>(item->window()) : nullptr);
}

POSDeviceCapabilities POSDeviceCapabilities::fromSize(const QSizeF &size)
{
    return fromSizeAndPlatform(size, currentPlatform());
}

POSDeviceCapabilities POSDeviceCapabilities::fromSizeAndPlatform(const QSizeF &size,
                                                                 POSRuntimePlatform platform)
{
    // Taking the smaller side makes the result independent of rotation: 1280 by 800 and 800 by
    // 1280 both give 800.
    return {classFor(platform, qMin(size.width(), size.height()))};
}

POSDeviceClass POSDeviceCapabilities::classFor(POSRuntimePlatform platform, qreal shortestSide)
{
    const bool large = shortestSide >= phoneShortestSideLimit;
    switch (platform) {
    case POSRuntimePlatform::web:
        return large ? POSDeviceClass::web : POSDeviceClass::phone;
    case POSRuntimePlatform::android:
    case POSRuntimePlatform::ios:
        return large ? POSDeviceClass::tablet : POSDeviceClass::phone;
    case POSRuntimePlatform::windows:
    case POSRuntimePlatform::macos:
    case POSRuntimePlatform::linux:
        // A desktop system stays desktop however small its window is.
        return POSDeviceClass::desktop;
    case POSRuntimePlatform::unknown:
        break;
    }
    return large ? POSDeviceClass::desktop : POSDeviceClass::phone;
}

} // namespace quorvale
