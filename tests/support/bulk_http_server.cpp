/*
 * Serves synthetic HTTP answers of a chosen size over loopback from one background thread. The
 * constructor opens the listener and starts the thread, which takes connections one after another,
 * reads one request from each, writes the answer piece by piece and closes the connection. Atomic
 * flags and counters are what the owner and the thread share while it runs, and the waits on
 * sockets and on a held answer check the stop flag so that destruction can join the thread.
 */
#include "support/bulk_http_server.h"

#include "support/loopback_listener.h"

#include <QByteArray>
#include <QRegularExpression>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvale::test {

namespace {

constexpr int kPollMs = 50;
constexpr qint64 kPieceBytes = 64 * 1024;

// Waits for `events` on `fd` until they come or the server stops.
bool waitFor(int fd, short events, const std::atomic<bool> &stopping)
{
    // The poll timeout bounds how long a raised stop flag goes unseen; a timeout or an interrupted
    // poll just goes round again.
    while (!stopping.load()) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, kPollMs);
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

} // namespace

BulkHttpServer::BulkHttpServer(int status, qint64 bodyBytes, Framing framing)
    : m_status(status), m_bodyBytes(bodyBytes), m_framing(framing)
{
    sockaddr_in address{};
    m_listener = listenOnLoopback(8, address);
    if (m_listener < 0)
        return;
    // Set only once listening succeeded, so a failed setup leaves the port at 0 and starts no
    // thread.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

BulkHttpServer::~BulkHttpServer()
{
    // The flag must be raised before the join, and the listener closed after it, since the thread
    // polls that descriptor until it ends.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

QString BulkHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void BulkHttpServer::run()
{
    while (waitFor(m_listener, POLLIN, m_stopping)) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        ++m_accepted;
        serve(connection);
        ::close(connection);
    }
}

void BulkHttpServer::serve(int connection)
{
    // The request's headers, then the body they declare (a GET has none).
    QByteArray request;
    const auto whole = [&request] {
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        static const QRegularExpression declared(QStringLiteral("\r\ncontent-length: *([0-9]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const auto match = declared.match(QString::fromLatin1(request.left(end)));
        const qint64 length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        // The 4 is the blank line's "\r\n\r\n": with `end` at 100 and a declared length of 20, the
        // request is whole from 124 bytes.
        return request.size() >= end + 4 + length;
    };
    while (!whole()) {
        char buffer[4096];
        if (!waitFor(connection, POLLIN, m_stopping))
            return;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, got);
    }
    // Counted before the hold, so a test can see that the request has arrived while its answer
    // still waits.
    ++m_requests;
    while (m_held.load()) {
        if (m_stopping.load())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool chunked = m_framing == Framing::chunked;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " Bulk\r\n"
        + "Content-Type: application/json\r\n"
        + (chunked ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n") + "\r\n";
    // The JSON opening takes 8 bytes, which makes the piece exactly `kPieceBytes` long.
    const QByteArray piece = "{\"pad\":\"" + QByteArray(kPieceBytes - 8, 'x');
    auto sendAll = [&](QByteArray bytes) {
        while (!bytes.isEmpty()) {
            if (!waitFor(connection, POLLOUT, m_stopping))
                return false;
            // A send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a
            // vanished client into an error return instead of SIGPIPE.
            const ssize_t put = ::send(connection, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            bytes.remove(0, put);
        }
        return true;
    };
    if (!sendAll(head))
        return;
    // A body of 100000 bytes goes out as 65536 and then 34464, with chunk sizes "10000" and "86a0"
    // in hex.
    for (qint64 left = m_bodyBytes; left > 0;) {
        const QByteArray body = piece.left(std::min(left, kPieceBytes));
        const QByteArray framed = chunked
            ? QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n"
            : body;
        if (!sendAll(framed))
            return;
        left -= body.size();
        m_sent += body.size();
    }
    if (chunked)
        sendAll("0\r\n\r\n");
}

} // namespace quorvale::test
