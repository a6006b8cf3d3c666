#pragma once

#include "core/scope.h"
#include "shared/platform/pos_device_capabilities.h"

class QQuickItem;

namespace quorvale {

// The platform that screens work their device class out for: the one the terminal runs on.
// Tests put a tablet or phone platform in its place to see the layouts a Linux desktop never
// shows.
extern const Provider<POSRuntimePlatform> posRuntimePlatformProvider;

// The device class of the window that shows `item`, on the platform of the item's scope (the
// running platform when the item has no scope).
POSDeviceCapabilities posDeviceCapabilitiesOf(const QQuickItem *item);

} // namespace quorvale
