/*
 * Waits for a socket condition without blocking the event loop, and builds the TCP connect on that
 * wait. Socket signals only wake the loop in waitForSocket(), which then checks failure, success
 * and remaining time afresh.
 */
#include "shared/printing/transport/tcp_connection.h"

#include "shared/printing/transport/event_waiter.h"

#include <QTcpSocket>

namespace quorvale {

QCoro::Task<SocketWaitOutcome> waitForSocket(
    QTcpSocket *socket, std::function<bool()> reached, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    // A fixed deadline, so repeated wake-ups such as one per bytesWritten do not extend the wait.
    const auto deadline = Clock::now() + timeout;
    bool failed = false;
    // The connections below use its context and end with it, so their references to these locals
    // cannot outlive the coroutine.
    EventWaiter waiter;
    const auto changed = [&waiter] { waiter.notify(); };
    QObject::connect(socket, &QAbstractSocket::stateChanged, waiter.context(), changed);
    QObject::connect(socket, &QAbstractSocket::bytesWritten, waiter.context(), changed);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, waiter.context(), [&] {
        failed = true;
        waiter.notify();
    });
    for (;;) {
        // Failure first: a socket that fails drops its unsent bytes, which would otherwise
        // look like a finished flush.
        if (failed)
            co_return SocketWaitOutcome::failed;
        if (reached())
            co_return SocketWaitOutcome::reached;
        // Must follow reached(), since a closing session waits for exactly this state.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            co_return SocketWaitOutcome::failed;
        // Rounded up: with 0.4 ms left it waits 1 ms instead of timing out early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            co_return SocketWaitOutcome::timedOut;
        co_await waiter.wait(left);
    }
}

QCoro::Task<std::optional<QAbstractSocket::SocketError>> connectTcp(
    QTcpSocket *socket, QString host, quint16 port, std::chrono::milliseconds timeout)
{
    socket->connectToHost(host, port);
    // The socket goes through host lookup and connecting; anything but connected at the end
    // is a failure.
    auto connected = waitForSocket(
        socket, [socket] { return socket->state() == QAbstractSocket::ConnectedState; }, timeout);
    const SocketWaitOutcome outcome = co_await std::move(connected);
    switch (outcome) {
    case SocketWaitOutcome::reached:
        co_return std::nullopt;
    case SocketWaitOutcome::timedOut:
        socket->abort();
        co_return QAbstractSocket::SocketTimeoutError;
    case SocketWaitOutcome::failed:
        break;
    }
    // Read before abort(), so that the reset cannot affect the reported error.
    const QAbstractSocket::SocketError error = socket->error();
    socket->abort();
    co_return error;
}

} // namespace quorvale
