#pragma once

#include "support/patience.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QTcpSocket;

namespace quorvale::test {

// A network printer on 127.0.0.1 (port 0): a real TCP listener that keeps every byte it
// receives, per connection. It can also misbehave the ways printers do: refuse connections,
// accept and close at once, accept and never read (stall), or close mid-stream after a number
// of bytes.
class FakePrinter : public QObject
{
    Q_OBJECT
public:
    enum class Behaviour {
        print,        // read and keep everything
        closeAtOnce,  // accept, then close without reading
        stall,        // accept and never read: the sender's writes back up
        closeAfter,   // keep the first closeAfterBytes() bytes of a connection, then close it
    };

    explicit FakePrinter(QObject *parent = nullptr);
    ~FakePrinter() override;

    bool listen();
    quint16 port() const { return m_port; }

    // Stop listening: new connections are refused. listen() again takes the same port when
    // it is still free.
    void refuse();
    bool isListening() const;

    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    void closeAfter(qsizetype bytes)
    {
        m_behaviour = Behaviour::closeAfter;
        m_closeAfterBytes = bytes;
    }
    qsizetype closeAfterBytes() const { return m_closeAfterBytes; }

    // One entry per accepted connection, in order (stalled ones stay empty).
    int connectionCount() const { return int(m_received.size()); }
    QByteArray received(int connection) const { return m_received.value(connection); }
    QByteArray allReceived() const;
    // Whether the peer of that connection has closed it (or the printer did).
    bool isClosed(int connection) const { return m_closed.value(connection, false); }

    // Wait with a running event loop; false on time-out.
    bool waitForConnections(int count, int timeoutMs = patientTimeoutMs);
    bool waitForBytes(qsizetype total, int timeoutMs = patientTimeoutMs);
    bool waitForClosed(int connection, int timeoutMs = patientTimeoutMs);

signals:
    void bytesArrived();

private:
    class Server;
    void accept(qintptr descriptor);

    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
    Behaviour m_behaviour = Behaviour::print;
    qsizetype m_closeAfterBytes = 0;
    QList<QByteArray> m_received;
    QList<bool> m_closed;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<int> m_stalled; // raw descriptors that nobody reads
};

} // namespace quorvale::test
