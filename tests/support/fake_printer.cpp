/*
 * Plays a network printer over a real loopback TCP listener, so tests can drive a sender against
 * both good and failing printers. The listener passes raw descriptors to accept(), which adds a
 * slot for the connection to the parallel lists and then treats it by the behaviour set at that
 * moment. Socket handlers fill the slots by index, and the wait methods keep the event loop
 * running until the lists show what the test asked for.
 */
#include "support/fake_printer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

namespace quorvale::test {

// Hands the raw descriptor over, so that a stalled connection never gets a QTcpSocket (which
// would read it).
class FakePrinter::Server : public QTcpServer
{
public:
    explicit Server(FakePrinter *owner) : m_owner(owner) { }

protected:
    void incomingConnection(qintptr descriptor) override { m_owner->accept(descriptor); }

private:
    FakePrinter *m_owner;
};

FakePrinter::FakePrinter(QObject *parent)
    : QObject(parent), m_server(std::make_unique<Server>(this))
{
}

FakePrinter::~FakePrinter()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
    for (int descriptor : std::as_const(m_stalled))
        ::close(descriptor);
}

bool FakePrinter::listen()
{
    // The first call passes port 0 and gets a free port; after refuse(), m_port makes the next
    // call ask for the same one.
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        return false;
    m_port = m_server->serverPort();
    // A small receive buffer (inherited by accepted connections) makes a stalled printer
    // back up its sender after a few kilobytes instead of megabytes.
    const int bufferSize = 4096;
    ::setsockopt(int(m_server->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &bufferSize,
                 sizeof bufferSize);
    return true;
}

void FakePrinter::refuse()
{
    m_server->close();
}

bool FakePrinter::isListening() const
{
    return m_server->isListening();
}

QByteArray FakePrinter::allReceived() const
{
    QByteArray all;
    for (const QByteArray &bytes : m_received)
        all += bytes;
    return all;
}

void FakePrinter::accept(qintptr descriptor)
{
    // m_received, m_closed and m_sockets only grow, one entry per connection, so the handlers
    // below can hold on to this index.
    const int connection = int(m_received.size());
    m_received.append(QByteArray());
    m_closed.append(false);
    if (m_behaviour == Behaviour::stall) {
        m_stalled.append(int(descriptor));
        // The null entry keeps m_sockets in step with the other two lists.
        m_sockets.append(nullptr);
        return;
    }
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    m_sockets.append(socket);
    if (m_behaviour == Behaviour::closeAtOnce) {
        // Set by hand, because the disconnected handler is connected only further down and would
        // miss this close.
        m_closed[connection] = true;
        socket->close();
        socket->deleteLater();
        return;
    }
    // Copied, so that a later change of behaviour or limit applies to new connections only.
    const Behaviour behaviour = m_behaviour;
    const qsizetype limit = m_closeAfterBytes;
    connect(socket, &QTcpSocket::readyRead, this, [this, connection, socket, behaviour, limit] {
        QByteArray &kept = m_received[connection];
        const QByteArray bytes = socket->readAll();
        if (behaviour != Behaviour::closeAfter) {
            kept += bytes;
        } else {
            // With a limit of 10 and 8 bytes kept, a read of 5 adds 2 and ends the connection.
            kept += bytes.left(limit - kept.size());
            if (kept.size() >= limit) {
                m_closed[connection] = true;
                socket->abort();
                socket->deleteLater();
            }
        }
        emit bytesArrived();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, connection, socket] {
        m_closed[connection] = true;
        socket->deleteLater();
        emit bytesArrived();
    });
}

bool FakePrinter::waitForConnections(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return connectionCount() >= count; }, timeoutMs);
}

bool FakePrinter::waitForBytes(qsizetype total, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            qsizetype sum = 0;
            for (const QByteArray &bytes : std::as_const(m_received))
                sum += bytes.size();
            return sum >= total;
        },
        timeoutMs);
}

bool FakePrinter::waitForClosed(int connection, int timeoutMs)
{
    // An index not accepted yet counts as open, and a stalled connection is never marked closed,
    // so waiting for one times out.
    return QTest::qWaitFor([&] { return isClosed(connection); }, timeoutMs);
}

} // namespace quorvale::test
