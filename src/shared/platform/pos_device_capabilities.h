#pragma once

#include <QSizeF>

class QQuickItem;
class QWindow;

namespace quorvale {

enum class POSDeviceClass { Desktop, Tablet, Phone, Web };

// Enumerators are capitalised: GNU mode and moc define `linux` as a macro.
enum class POSRuntimePlatform { Android, Ios, Linux, Macos, Windows, Web, Unknown };

// What kind of device the terminal runs on, from the platform and the screen's shortest side.
// Made fresh on each query; layouts and install paths choose by it.
struct POSDeviceCapabilities {
    POSDeviceClass deviceClass = POSDeviceClass::Desktop;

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
