/*
 * Declares a realtime connection that owns its socket and reports its end at most once, either as
 * failed with a reason or as ended.
 */
#pragma once

#include "features/realtime/data/pos_realtime_platform.h"

#include <QWebSocket>

namespace quorvale {

// A realtime connection over one QWebSocket.
class WebSocketRealtimeConnection : public POSRealtimeConnection
{
    Q_OBJECT
public:
    explicit WebSocketRealtimeConnection(const QUrl &uri, QObject *parent = nullptr);
    ~WebSocketRealtimeConnection() override;

    void close() override;

private:
    void finish(bool failure, const QString &reason);

    QWebSocket m_socket;
    bool m_finished = false;
};

} // namespace quorvale
