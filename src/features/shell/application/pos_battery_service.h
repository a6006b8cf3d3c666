#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace quorvale {

// What the host says about its battery. `full` counts as being on the charger.
enum class PosBatteryState { unknown, charging, full, discharging, connectedNotCharging };

// The host's battery: the level and the state on request, and a feed of state changes. A host
// without a battery, or one that cannot be asked, fails every question.
class PosBatteryService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The level in percent as the host reports it (not clamped); fails when it cannot be read.
    virtual QCoro::Task<int> batteryLevel() = 0;
    virtual QCoro::Task<PosBatteryState> batteryState() = 0;

    // Starts the feed: stateChanged for every change the host reports, feedFailed when the feed
    // cannot be had or breaks. stopWatching ends it; neither signal follows.
    virtual void startWatching() = 0;
    virtual void stopWatching() = 0;

signals:
    void stateChanged(quorvale::PosBatteryState state);
    void feedFailed(const QString &reason);
};

} // namespace quorvale
