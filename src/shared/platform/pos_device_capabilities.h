#pragma once

#include <QSizeF>

class QQuickItem;
class QWindow;

namespace quorvale {

enum class POSDeviceClass { desktop, tablet, phone, web };

// Some toolchains predefine `linux` as a macro, which would clash with the enumerator.
#ifdef linux
#undef linux
#endif
enum class POSRuntimePlatform { android, ios, linux, macos, windows, web, unknown };

// What kind of device the terminal runs on, from the platform and the screen's shortest side.
// Made fresh on each query; layouts and install paths choose by it.
struct POSDeviceCapabilities {
    POSDeviceClass deviceClass = POSDeviceClass::desktop;

    bool operator==(const POSDeviceCapabilities &) const = default;

    // Fixed for the life of the process.
    static POSRuntimePlatform currentPlatform();

    // For the current size of the window that shows a view; without a window, for the primary
    // screen.
    static POSDeviceCapabilities fromContext(const QWindow *window);
    static POSDeviceCapabilities fromContext(const QQuickItem *item);
    // A logical size on the current platform.
    static POSDeviceCapabilities fromSize(const QSizeF &size);
    static POSDeviceCapabilities fromSizeAndPlatform(const QSizeF &size,
                                                     POSRuntimePlatform platform);

    // At least 600 logical pixels on the shortest side is not a phone.
    static POSDeviceClass classFor(POSRuntimePlatform platform, qreal shortestSide);
};

} // namespace quorvale
