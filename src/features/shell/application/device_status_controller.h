#pragma once

#include "core/scope.h"
#include "features/shell/application/pos_battery_service.h"

#include <QObject>
#include <QTimer>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvale {

struct DeviceStatusState {
    // The last level read, 0..100; none before the first reading.
    std::optional<int> batteryLevel;
    // The last battery state was charging or full.
    bool batteryCharging = false;
    // False after a reading or the state-change feed failed; level and charging stay.
    bool batteryAvailable = true;

    DeviceStatusState copyWith(bool available, std::optional<bool> charging = {}) const;

    bool operator==(const DeviceStatusState &) const = default;
};

// Keeps the battery reading of the device: a first reading right after creation, then one on
// every battery state change and every minute. A failed reading or feed marks the battery
// unavailable until the next success. Once disposed, nothing changes the state any more, not
// even a reading that was under way.
class DeviceStatusController : public QObject
{
    Q_OBJECT
    // For the views: the level is undefined while there is none.
    Q_PROPERTY(QVariant batteryLevel READ batteryLevelValue NOTIFY stateChanged)
    Q_PROPERTY(bool batteryCharging READ batteryCharging NOTIFY stateChanged)
    Q_PROPERTY(bool batteryAvailable READ batteryAvailable NOTIFY stateChanged)
public:
    static constexpr std::chrono::seconds refreshInterval{60};

    explicit DeviceStatusController(std::shared_ptr<PosBatteryService> battery,
                                    std::chrono::milliseconds refreshEvery = refreshInterval,
                                    QObject *parent = nullptr);
    ~DeviceStatusController() override;

    const DeviceStatusState &state() const { return m_state; }
    QVariant batteryLevelValue() const;
    bool batteryCharging() const { return m_state.batteryCharging; }
    bool batteryAvailable() const { return m_state.batteryAvailable; }

    // Stops the timer and the feed; from now on the state stays as it is.
    void dispose();

signals:
    void stateChanged();

private:
    QCoro::Task<> startBatteryMonitoring();
    QCoro::Task<> refreshBatterySnapshot();
    void setBatteryState(PosBatteryState batteryState);
    void setState(DeviceStatusState state);

    std::shared_ptr<PosBatteryService> m_battery;
    DeviceStatusState m_state;
    QTimer m_refreshTimer;
    QList<QMetaObject::Connection> m_feed;
    bool m_started = false;
    bool m_disposed = false;
};

// Clamped to 0..100.
int clampBatteryLevel(int level);
bool batteryStateCharges(PosBatteryState state);

// The host's battery; UPower over the system bus on Linux.
extern const Provider<std::shared_ptr<PosBatteryService>> posBatteryServiceProvider;
extern const Provider<DeviceStatusController> deviceStatusControllerProvider;

} // namespace quorvale
