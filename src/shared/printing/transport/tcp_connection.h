#pragma once

#include <QAbstractSocket>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

// Every task here is awaited from a statement of its own: GCC 12 mishandles temporaries of a
// co_await full-expression (it destroys some twice and leaks by-value arguments).

namespace quorvale {

enum class SocketWaitOutcome { reached, failed, timedOut };

// Waits on the event loop until `reached` holds, the socket fails (an error, or unconnected
// while `reached` does not hold) or the time runs out.
QCoro::Task<SocketWaitOutcome> waitForSocket(
    QTcpSocket *socket, std::function<bool()> reached, std::chrono::milliseconds timeout);

// Connects within the time-out. Nothing on success; otherwise the socket's error, with
// SocketTimeoutError when the time ran out (the attempt is aborted then).
QCoro::Task<std::optional<QAbstractSocket::SocketError>> connectTcp(
    QTcpSocket *socket, QString host, quint16 port, std::chrono::milliseconds timeout);

} // namespace quorvale
