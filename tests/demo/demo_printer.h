#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace quorvale::test {

// The printer of the demo: a raw TCP listener on 127.0.0.1, as a network thermal printer
// listens on port 9100. It hands over the bytes of each connection when the sender closes it.
class DemoPrinter : public QObject
{
    Q_OBJECT
public:
    explicit DemoPrinter(QObject *parent = nullptr);

    bool listen(quint16 port = 0);
    // On another loopback address, as a second printer of the shop's network.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }

    // The paper of a stream as readable lines.
    static QString readable(const QByteArray &bytes);

signals:
    // `connection` counts from 1; a health check connects and closes without bytes.
    void received(int connection, const QByteArray &bytes);

private:
    struct Stream {
        int connection = 0;
        QByteArray bytes;
    };
    QTcpServer m_server;
    int m_connections = 0;
    QHash<QTcpSocket *, Stream> m_open;
};

} // namespace quorvale::test
