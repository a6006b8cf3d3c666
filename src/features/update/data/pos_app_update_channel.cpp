/*
 * Supplies the channel for native update calls where no native side exists: its calls throw
 * instead of answering.
 */
#include "features/update/data/pos_app_update_channel.h"

namespace quorvale {

POSPlatformChannelException POSPlatformChannelException::noHandler(const char *channel,
                                                                   const QString &method)
{
    return {QStringLiteral("NO_HANDLER"), QStringLiteral("No handler for method %1 on channel %2")
                                              .arg(method, QString::fromLatin1(channel))};
}

QCoro::Task<QVariant> UnavailablePOSAppUpdateChannel::invokeMethod(QString method, QVariantMap)
{
    throw POSPlatformChannelException::noHandler(POSAppUpdateChannel::name, method);
    // Never reached, but it makes this function a coroutine, so the exception is kept in the task
    // and surfaces when awaited.
    co_return QVariant();
}

std::shared_ptr<POSAppUpdateChannel> platformPOSAppUpdateChannel()
{
    return std::make_shared<UnavailablePOSAppUpdateChannel>();
}

} // namespace quorvale
