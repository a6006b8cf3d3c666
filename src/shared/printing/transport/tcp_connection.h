#pragma once

#include <QAbstractSocket>
#include <QObject>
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
QCoro::Task<SocketWaitOutcome> waitForSocket(QTcpSocket *socket, std::function<bool()> reached,
                                             std::chrono::milliseconds timeout);

// Connects within the time-out. Nothing on success; otherwise the socket's error, with
// SocketTimeoutError when the time ran out (the attempt is aborted then).
QCoro::Task<std::optional<QAbstractSocket::SocketError>> connectTcp(
    QTcpSocket *socket, QString host, quint16 port, std::chrono::milliseconds timeout);

// Turns any of the socket's signals into one, so that a coroutine can wait for "something
// happened" and look at the state again.
class SocketSignalRelay : public QObject
{
    Q_OBJECT
public:
    explicit SocketSignalRelay(QAbstractSocket *socket);
    bool hasFailed() const { return m_failed; }

signals:
    void changed();

private:
    bool m_failed = false;
};

} // namespace quorvale
