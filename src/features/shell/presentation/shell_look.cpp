/*
 * Lets QML call the shell's formatting and colour functions. Each method passes its arguments on
 * to the free function of the same name, with battery levels first turned from a QVariant into an
 * optional number.
 */
#include "features/shell/presentation/shell_look.h"

#include "features/shell/presentation/device_status_look.h"
#include "features/shell/presentation/printer_health_look.h"

namespace quorvale {

namespace {

std::optional<int> levelOf(const QVariant &value)
{
    bool ok = false;
    const int level = value.toInt(&ok);
    // A level of 0 stays a real reading; an undefined, null or non-numeric value becomes no level.
    return value.isValid() && !value.isNull() && ok ? std::optional<int>(level) : std::nullopt;
}

} // namespace

QString ShellLook::navigationCountText(int count)
{
    // The namespace is needed: the bare name would find this method and call itself without end.
    return quorvale::navigationCountText(count);
}

QColor ShellLook::batteryFillColor(const QVariant &level)
{
    return quorvale::batteryFillColor(levelOf(level));
}

double ShellLook::batteryFillFraction(const QVariant &level)
{
    return quorvale::batteryFillFraction(levelOf(level));
}

QString ShellLook::batteryLabel(const QVariant &level)
{
    return quorvale::batteryLabel(levelOf(level));
}

QColor ShellLook::signalBarColor(bool connected, int bar)
{
    return quorvale::signalBarColor(connected, bar);
}

QString ShellLook::deviceStatusTooltip(const QString &langCode, const QVariant &level,
                                       bool charging, bool available, bool connected)
{
    DeviceStatusState state;
    state.batteryLevel = levelOf(level);
    state.batteryCharging = charging;
    state.batteryAvailable = available;
    return quorvale::deviceStatusTooltip(langCode, state, connected);
}

} // namespace quorvale
