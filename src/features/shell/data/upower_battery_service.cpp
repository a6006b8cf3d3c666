/*
 * Answers battery questions and follows battery changes through UPower's display device on D-Bus.
 * Level and state each fetch the device's properties anew, and a missing bus, an error reply or an
 * absent battery surfaces as an exception from the awaited task. The feed is separate: it listens
 * for property changes and passes on only those that carry a state.
 */
#include "features/shell/data/upower_battery_service.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <stdexcept>

namespace quorvale {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString displayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

UPowerBatteryService::UPowerBatteryService(QDBusConnection bus, QObject *parent)
    : PosBatteryService(parent), m_bus(std::move(bus))
{
}

UPowerBatteryService::~UPowerBatteryService()
{
    stopWatching();
}

// Numbers outside 1 to 6, including 0, become unknown rather than an error.
PosBatteryState UPowerBatteryService::stateFromUPower(uint state)
{
    switch (state) {
    case 1: // charging
        return PosBatteryState::charging;
    case 2: // discharging
    case 3: // empty
    case 6: // pending discharge
        return PosBatteryState::discharging;
    case 4: // fully charged
        return PosBatteryState::full;
    case 5: // pending charge: on the charger, not charging
        return PosBatteryState::connectedNotCharging;
    default:
        return PosBatteryState::unknown;
    }
}

QCoro::Task<QVariantMap> UPowerBatteryService::readDisplayDevice()
{
    if (!m_bus.isConnected())
        throw std::runtime_error("The system bus cannot be reached.");
    QDBusMessage call = QDBusMessage::createMethodCall(service, displayDevice, propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << deviceInterface;
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, int(callTimeout.count())));
    // A call that has already finished needs no wait; its reply is read straight away.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QVariantMap> reply = watcher;
    // Also true when the call timed out or the reply does not hold a property map, so the value
    // below is read only from a proper answer.
    if (reply.isError())
        throw std::runtime_error(("UPower did not answer: " + reply.error().name()).toStdString());
    const QVariantMap properties = reply.value();
    // A missing property reads as false, so a reply without it counts as no battery.
    if (!properties.value(QStringLiteral("IsPresent")).toBool())
        throw std::runtime_error("This device has no battery.");
    co_return properties;
}

QCoro::Task<int> UPowerBatteryService::batteryLevel()
{
    auto reading = readDisplayDevice();
    const QVariantMap properties = co_await std::move(reading);
    bool ok = false;
    const double percentage = properties.value(QStringLiteral("Percentage")).toDouble(&ok);
    // The finite check has to come before the rounding, because lround has no defined result for
    // NaN or infinity.
    if (!ok || !std::isfinite(percentage))
        throw std::runtime_error("UPower gave no battery level.");
    // Rounds to the nearest whole percent, halves upwards: 79.5 gives 80.
    co_return int(std::lround(percentage));
}

QCoro::Task<PosBatteryState> UPowerBatteryService::batteryState()
{
    auto reading = readDisplayDevice();
    const QVariantMap properties = co_await std::move(reading);
    // A missing "State" reads as 0 and so gives unknown; unlike the level, it does not fail.
    co_return stateFromUPower(properties.value(QStringLiteral("State")).toUInt());
}

bool UPowerBatteryService::connectFeed(bool on)
{
    const QString member = QStringLiteral("PropertiesChanged");
    const char *slot = SLOT(onPropertiesChanged(QString, QVariantMap, QStringList));
    // Disconnecting must name the same service, path, interface, member and slot as connecting
    // did, so both calls share these values.
    return on ? m_bus.connect(service, displayDevice, propertiesInterface, member, this, slot)
              : m_bus.disconnect(service, displayDevice, propertiesInterface, member, this, slot);
}

void UPowerBatteryService::startWatching()
{
    if (m_watching)
        return;
    // True only if the bus is connected and the subscription was accepted. After a failure it
    // stays false, so a later call tries again.
    m_watching = m_bus.isConnected() && connectFeed(true);
    if (!m_watching) {
        // Told after the caller has finished starting, like any other feed event.
        QTimer::singleShot(0, this, [this] {
            emit feedFailed(QStringLiteral("Battery changes cannot be followed."));
        });
    }
}

void UPowerBatteryService::stopWatching()
{
    if (!m_watching)
        return;
    // Cleared before disconnecting, so a change that is still delivered is ignored by
    // onPropertiesChanged.
    m_watching = false;
    connectFeed(false);
}

void UPowerBatteryService::onPropertiesChanged(const QString &interfaceName,
                                               const QVariantMap &changed, const QStringList &)
{
    // The signal is shared by all interfaces of the object, and its first argument tells which one
    // changed.
    if (!m_watching || interfaceName != deviceInterface)
        return;
    const auto state = changed.find(QStringLiteral("State"));
    // A change of the percentage alone carries no "State" and emits nothing; the new level is seen
    // at the next reading.
    if (state != changed.end())
        emit stateChanged(stateFromUPower(state->toUInt()));
}

} // namespace quorvale
