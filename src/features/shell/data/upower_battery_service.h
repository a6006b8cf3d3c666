#pragma once

#include "features/shell/application/pos_battery_service.h"

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>

#include <chrono>

namespace quorvale {

// The battery as UPower's display device on the system bus tells it: Percentage, State and
// IsPresent; its PropertiesChanged signal is the feed. Without a bus, without UPower or without
// a battery present every question fails.
class UPowerBatteryService final : public PosBatteryService
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds callTimeout{2500};

    explicit UPowerBatteryService(QDBusConnection bus = QDBusConnection::systemBus(),
                                  QObject *parent = nullptr);
    ~UPowerBatteryService() override;

    QCoro::Task<int> batteryLevel() override;
    QCoro::Task<PosBatteryState> batteryState() override;
    void startWatching() override;
    void stopWatching() override;

    // UPower's device state numbers.
    static PosBatteryState stateFromUPower(uint state);

private slots:
    void onPropertiesChanged(const QString &interfaceName, const QVariantMap &changed,
                             const QStringList &invalidated);

private:
    // The display device's properties; fails unless a battery is present.
    QCoro::Task<QVariantMap> readDisplayDevice();
    bool connectFeed(bool on);

    QDBusConnection m_bus;
    bool m_watching = false;
};

} // namespace quorvale
