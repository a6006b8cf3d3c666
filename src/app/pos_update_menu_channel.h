#pragma once

#include "core/scope.h"

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>

namespace quorvale {

// The host channel "quorvale_pos/update_menu": the desktop menu's update entry reaches the
// application through it with the method "requestUpdateCheck". The application installs the
// handler; the native side calls invokeMethod. No desktop menu of this platform sends it.
class POSUpdateMenuChannel
{
public:
    static constexpr const char *name = "quorvale_pos/update_menu";
    using Handler = std::function<QCoro::Task<QVariant>(QString method)>;

    void setMethodCallHandler(Handler handler) { m_handler = std::move(handler); }
    void clearMethodCallHandler() { m_handler = nullptr; }
    bool hasHandler() const { return bool(m_handler); }

    // A call from the native side: the handler's answer, or the channel's "no handler" error
    // (POSPlatformChannelException) when none is installed.
    QCoro::Task<QVariant> invokeMethod(QString method);

private:
    Handler m_handler;
};

extern const Provider<POSUpdateMenuChannel> posUpdateMenuChannelProvider;

} // namespace quorvale
