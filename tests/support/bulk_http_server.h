#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace quorvale::test {

// An HTTP server on 127.0.0.1 (port 0), on a thread of its own, that answers every request with
// one status and a body of `bodyBytes` bytes made as they are sent, so a huge answer arrives as
// fast as loopback carries it and is never held in memory on either side. The body is framed in
// chunks or ends with the connection; it stops early when the client goes away.
class BulkHttpServer
{
public:
    enum class Framing { chunked, untilClose };

    BulkHttpServer(int status, qint64 bodyBytes, Framing framing);
    ~BulkHttpServer();
    BulkHttpServer(const BulkHttpServer &) = delete;
    BulkHttpServer &operator=(const BulkHttpServer &) = delete;

    bool isValid() const { return m_port != 0; }
    // Until `release()`, the answer waits once its request has been read: a test lets it go once
    // the client stands ready for it.
    void hold() { m_held = true; }
    void release() { m_held = false; }
    QString baseUrl() const;
    // Body bytes handed to the connection so far.
    qint64 bodyBytesSent() const { return m_sent.load(); }
    // Connections taken, and requests read whole (with the body their Content-Length declares).
    int connectionsAccepted() const { return m_accepted.load(); }
    int requestsRead() const { return m_requests.load(); }

private:
    void run();
    void serve(int connection);

    const int m_status;
    const qint64 m_bodyBytes;
    const Framing m_framing;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_held{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace quorvale::test
