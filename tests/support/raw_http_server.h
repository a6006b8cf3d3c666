#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace quorvale::test {

// An HTTP server on 127.0.0.1 (port 0) that answers every request with scripted raw bytes: the
// answers a well-behaved server cannot be made to give, such as a body cut short of its
// Content-Length or headers followed by silence. After writing the bytes it closes the
// connection or leaves it open without another byte.
class RawHttpServer : public QObject
{
    Q_OBJECT
public:
    enum class After { close, stall };

    explicit RawHttpServer(QObject *parent = nullptr);
    ~RawHttpServer() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;

    void answer(QByteArray bytes, After after)
    {
        m_answer = std::move(bytes);
        m_after = after;
    }
    // A status line and headers that declare `declaredLength` body bytes, then `body` (which
    // may be shorter).
    static QByteArray response(int status, qsizetype declaredLength, const QByteArray &body);

    // Sends more bytes on every connection still open, at once.
    void send(const QByteArray &bytes);

    // Requests read whole so far.
    int requestCount() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_answer;
    After m_after = After::close;
    int m_requests = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
};

} // namespace quorvale::test
