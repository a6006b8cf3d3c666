/*
 * Opens a WebSocket as soon as it is constructed and passes its text and binary messages on as
 * signals. Errors, disconnects and local closes all meet in finish(), which lets only the first of
 * them report the end.
 */
#include "features/realtime/data/websocket_realtime_connection.h"

namespace quorvale {

WebSocketRealtimeConnection::WebSocketRealtimeConnection(const QUrl &uri, QObject *parent)
    : POSRealtimeConnection(parent)
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            &POSRealtimeConnection::textReceived);
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this,
            &POSRealtimeConnection::binaryReceived);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
        // Qt's error text may name the address, and the address holds the token.
        finish(true, QStringLiteral("realtime connection failed"));
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { finish(false, {}); });
    m_socket.open(uri);
}

WebSocketRealtimeConnection::~WebSocketRealtimeConnection()
{
    // Set before abort(), and with the signals disconnected, so tearing down the socket emits
    // neither failed nor ended.
    m_finished = true;
    m_socket.disconnect(this);
    m_socket.abort();
}

void WebSocketRealtimeConnection::close()
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        // Still opening (or never opened): nothing to say goodbye to.
        m_socket.abort();
        finish(false, {});
        return;
    }
    // The ended signal comes later, through the socket's disconnected signal.
    m_socket.close();
}

void WebSocketRealtimeConnection::finish(bool failure, const QString &reason)
{
    if (m_finished)
        return;
    m_finished = true;
    if (failure)
        emit failed(reason);
    else
        emit ended();
}

} // namespace quorvale
