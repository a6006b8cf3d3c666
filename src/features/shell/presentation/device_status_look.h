#pragma once

#include "features/shell/application/device_status_controller.h"

#include <QColor>
#include <QString>

#include <optional>

namespace quorvale {

// How the top bar's connection and battery indicator draws a device status.

// Clamped to 0..100; none stays none.
std::optional<int> batteryGlyphLevel(std::optional<int> level);
// Red below 20, amber from 20 to 49, green from 50; translucent white without a level.
QColor batteryFillColor(std::optional<int> level);
// The share of the glyph's inside that the fill covers.
double batteryFillFraction(std::optional<int> level);
// "57%", or "--%" without a level.
QString batteryLabel(std::optional<int> level);

inline constexpr int signalBarCount = 4;
// All four bars green while connected; only the first, amber, while not; the others unlit.
QColor signalBarColor(bool connected, int bar);

// Two lines: the realtime connection, then the battery.
QString deviceStatusTooltip(const QString &langCode, const DeviceStatusState &state,
                            bool connected);

} // namespace quorvale
