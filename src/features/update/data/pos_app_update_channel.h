#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace quorvale {

// An error raised by the native side of a host channel (or by its absence).
class POSPlatformChannelException : public std::runtime_error
{
public:
    POSPlatformChannelException(QString code, const QString &message)
        : std::runtime_error(message.toStdString()), m_code(std::move(code)) {}
    const QString &code() const { return m_code; }

    // What a channel answers for a method nobody handles.
    static POSPlatformChannelException noHandler(const char *channel, const QString &method);

private:
    QString m_code;
};

// The host channel "quorvale_pos/app_update": the native package installer and desktop updater.
// Methods: "canInstallPackages", "openInstallPermissionSettings", "installApk" ({path,
// expectedBuildNumber}) and "startMacUpdate" ({expectedBuildNumber, appcastUrl}). An answer is a
// plain value, null when the native side gave none; failures throw POSPlatformChannelException.
class POSAppUpdateChannel
{
public:
    static constexpr const char *name = "quorvale_pos/app_update";

    virtual ~POSAppUpdateChannel() = default;
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments) = 0;
};

// This platform has no package installer and no desktop updater: every method fails with the
// channel's "no handler" error, and nothing is ever opened or run.
class UnavailablePOSAppUpdateChannel final : public POSAppUpdateChannel
{
public:
    QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments) override;
};

std::shared_ptr<POSAppUpdateChannel> platformPOSAppUpdateChannel();

} // namespace quorvale
