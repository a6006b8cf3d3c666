/*
 * Turns an optional battery percentage, a connected flag and a device status into the colours,
 * fill share, label and tooltip of the top bar's indicator. The fill colour, the fill share and
 * the label first pass their input through batteryGlyphLevel, so they agree on one clamped value
 * and on when a level is missing. The tooltip does not: it puts the state's level into its text as
 * it stands. Nothing here keeps state between calls.
 */
#include "features/shell/presentation/device_status_look.h"

#include "features/shell/presentation/shell_palette.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

std::optional<int> batteryGlyphLevel(std::optional<int> level)
{
    if (!level)
        return std::nullopt;
    return clampBatteryLevel(*level);
}

QColor batteryFillColor(std::optional<int> level)
{
    const auto shown = batteryGlyphLevel(level);
    if (!shown)
        return ShellPalette::unknownBatteryFill();
    // Tested from low to high, so a limit belongs to the band above it: 19 is low, 20 already
    // warns, 50 is good.
    if (*shown < 20)
        return ShellPalette::statusLow();
    if (*shown < 50)
        return ShellPalette::statusWarning();
    return ShellPalette::statusGood();
}

double batteryFillFraction(std::optional<int> level)
{
    const auto shown = batteryGlyphLevel(level);
    return shown ? *shown / 100.0 : 0.0;
}

QString batteryLabel(std::optional<int> level)
{
    const auto shown = batteryGlyphLevel(level);
    return (shown ? QString::number(*shown) : QStringLiteral("--")) + QLatin1Char('%');
}

QColor signalBarColor(bool connected, int bar)
{
    if (connected)
        return ShellPalette::statusGood();
    return bar == 0 ? ShellPalette::statusWarning() : ShellPalette::unlitBar();
}

QString deviceStatusTooltip(const QString &langCode, const DeviceStatusState &state,
                            bool connected)
{
    const QString realtime =
        posT(langCode, connected ? QStringLiteral("top.realtime_ok")
                                 : QStringLiteral("top.realtime_reconnecting"));
    QString battery;
    if (!state.batteryAvailable) {
        battery = posT(langCode, QStringLiteral("top.battery_unavailable"));
    } else if (!state.batteryLevel) {
        battery = posT(langCode, QStringLiteral("top.battery_loading"));
    } else {
        battery = posT(langCode, QStringLiteral("top.battery"),
                       {{QStringLiteral("level"), *state.batteryLevel}});
        if (state.batteryCharging)
            battery += QStringLiteral(" · ") + posT(langCode, QStringLiteral("top.charging"));
    }
    return realtime + QLatin1Char('\n') + battery;
}

} // namespace quorvale
