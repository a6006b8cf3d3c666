#include "app/pos_update_menu_channel.h"

#include "features/update/data/pos_app_update_channel.h"

namespace quorvale {

QCoro::Task<QVariant> POSUpdateMenuChannel::invokeMethod(QString method)
{
    if (!m_handler)
        throw POSPlatformChannelException::noHandler(name, method);
    // A copy: the handler may be removed while its call runs.
    const Handler handler = m_handler;
    auto handling = handler(std::move(method));
    co_return co_await std::move(handling);
}

const Provider<POSUpdateMenuChannel> posUpdateMenuChannelProvider{
    {"posUpdateMenuChannelProvider"},
    [](Scope &) { return std::make_unique<POSUpdateMenuChannel>(); }};

} // namespace quorvale
