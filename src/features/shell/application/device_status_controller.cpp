/*
 * Merges battery readings and pushed state changes into one state for the views. Monitoring starts
 * from the event loop, takes a first reading, and only then connects the feed and starts the
 * timer. Every change goes through setState, which drops it after disposal and emits only on a
 * real difference. Coroutines check after each wait that the controller still exists before they
 * touch it.
 */
#include "features/shell/application/device_status_controller.h"

#include "core/pos_async.h"
#include "features/shell/data/upower_battery_service.h"

#include <QPointer>

#include <algorithm>

namespace quorvale {

// The level is always carried over, and charging too unless a value is given, so a failure changes
// only the availability.
DeviceStatusState DeviceStatusState::copyWith(bool available, std::optional<bool> charging) const
{
    DeviceStatusState next = *this;
    next.batteryAvailable = available;
    if (charging)
        next.batteryCharging = *charging;
    return next;
}

int clampBatteryLevel(int level)
{
    return std::clamp(level, 0, 100);
}

bool batteryStateCharges(PosBatteryState state)
{
    return state == PosBatteryState::charging || state == PosBatteryState::full;
}

DeviceStatusController::DeviceStatusController(std::shared_ptr<PosBatteryService> battery,
                                               std::chrono::milliseconds refreshEvery,
                                               QObject *parent)
    : QObject(parent), m_battery(std::move(battery))
{
    // Sets the interval only; the timer starts running once the first reading is over.
    m_refreshTimer.setInterval(refreshEvery);
    connect(&m_refreshTimer, &QTimer::timeout, this,
            [this] { posSpawn(refreshBatterySnapshot()); });
    // Right after the event that created the controller.
    QTimer::singleShot(0, this, [this] { posSpawn(startBatteryMonitoring()); });
}

DeviceStatusController::~DeviceStatusController()
{
    dispose();
}

QVariant DeviceStatusController::batteryLevelValue() const
{
    return m_state.batteryLevel ? QVariant(*m_state.batteryLevel) : QVariant();
}

void DeviceStatusController::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that whatever still arrives during or after the shutdown is dropped by
    // setState. The destructor comes through here as well, and a second call does nothing.
    m_disposed = true;
    m_started = false;
    m_refreshTimer.stop();
    for (const auto &connection : std::as_const(m_feed))
        disconnect(connection);
    m_feed.clear();
    m_battery->stopWatching();
}

void DeviceStatusController::setState(DeviceStatusState state)
{
    if (m_disposed || state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QCoro::Task<> DeviceStatusController::startBatteryMonitoring()
{
    if (m_started || m_disposed)
        co_return;
    // Set before the first wait, so a second call made meanwhile returns at once instead of
    // connecting the feed twice.
    m_started = true;
    QPointer<DeviceStatusController> self(this);
    auto first = refreshBatterySnapshot();
    co_await std::move(first);
    // The pointer has to be tested before the member, since the controller may be gone by now.
    // Disposal clears m_started, so a disposed controller never connects the feed.
    if (!self || !m_started)
        co_return;

    m_feed.append(connect(m_battery.get(), &PosBatteryService::stateChanged, this,
                          [this](PosBatteryState batteryState) {
                              // The pushed state shows at once; the reading that follows brings
                              // the matching level.
                              setBatteryState(batteryState);
                              posSpawn(refreshBatterySnapshot());
                          }));
    m_feed.append(connect(m_battery.get(), &PosBatteryService::feedFailed, this,
                          [this] { setState(m_state.copyWith(false)); }));
    // Comes after both connections, so that a failure reported by the feed finds its listener.
    m_battery->startWatching();
    m_refreshTimer.start();
}

QCoro::Task<> DeviceStatusController::refreshBatterySnapshot()
{
    QPointer<DeviceStatusController> self(this);
    // The service outlives a reading that ends after the controller.
    std::shared_ptr<PosBatteryService> battery = m_battery;
    try {
        auto levelReading = battery->batteryLevel();
        const int level = co_await std::move(levelReading);
        if (!self || m_disposed)
            co_return;
        auto stateReading = battery->batteryState();
        const PosBatteryState batteryState = co_await std::move(stateReading);
        // Nothing is stored until both answers are in. If the state cannot be read, the level just
        // read is discarded and the previous one stays.
        if (!self || m_disposed)
            co_return;
        DeviceStatusState next;
        next.batteryLevel = clampBatteryLevel(level);
        next.batteryCharging = batteryStateCharges(batteryState);
        next.batteryAvailable = true;
        setState(next);
    } catch (...) {
        // A failure can also arrive after the controller is gone, so the pointer is checked here
        // too; setState covers the disposed case.
        if (self)
            setState(m_state.copyWith(false));
    }
}

void DeviceStatusController::setBatteryState(PosBatteryState batteryState)
{
    // A pushed state makes the battery available again, with the last known level, before any new
    // reading succeeds.
    setState(m_state.copyWith(true, batteryStateCharges(batteryState)));
}

const Provider<std::shared_ptr<PosBatteryService>> posBatteryServiceProvider{
    {"posBatteryServiceProvider"}, [](Scope &) {
        // Declared with the base type because the provider hands out a shared pointer to the
        // interface, which the controller then co-owns.
        std::shared_ptr<PosBatteryService> service = std::make_shared<UPowerBatteryService>();
        return std::make_unique<std::shared_ptr<PosBatteryService>>(std::move(service));
    }};

const Provider<DeviceStatusController> deviceStatusControllerProvider{
    {"deviceStatusControllerProvider"}, [](Scope &scope) {
        return std::make_unique<DeviceStatusController>(scope.read(posBatteryServiceProvider));
    }};

} // namespace quorvale
