/*
 * Accepts connections on loopback and writes the same scripted bytes for each request that has
 * arrived whole. Each new socket goes to `serve`, which gathers its input in a buffer of its own
 * and asks `requestLength` whether a request is complete. The answer is read at that moment, so it
 * must be set before the request comes in.
 */
#include "support/raw_http_server.h"

#include <QTcpSocket>

namespace quorvale::test {

namespace {

// The length of a request whose headers are complete in `bytes`, or -1 while they are not.
qsizetype requestLength(const QByteArray &bytes)
{
    const qsizetype headerEnd = bytes.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return -1;
    // Stays 0 without a Content-Length header: "GET / HTTP/1.1" and a blank line give `headerEnd`
    // 14 and a length of 14 + 4 + 0 = 18.
    qsizetype bodyLength = 0;
    for (const QByteArray &line : bytes.left(headerEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            bodyLength = trimmed.mid(int(sizeof "content-length:") - 1).trimmed().toLongLong();
    }
    return headerEnd + 4 + bodyLength;
}

} // namespace

RawHttpServer::RawHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

RawHttpServer::~RawHttpServer()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
}

void RawHttpServer::send(const QByteArray &bytes)
{
    // Closed sockets stay in the list, so both the pointer and the state are checked.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(bytes);
            socket->flush();
        }
    }
}

bool RawHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

// The system picks the port during `listen`, so this is useful only after it succeeded.
QString RawHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QByteArray RawHttpServer::response(int status, qsizetype declaredLength, const QByteArray &body)
{
    return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status)
        + QByteArrayLiteral(" Scripted\r\nContent-Type: application/json\r\nContent-Length: ")
        + QByteArray::number(declaredLength) + QByteArrayLiteral("\r\n\r\n") + body;
}

void RawHttpServer::serve(QTcpSocket *socket)
{
    m_sockets.append(socket);
    socket->setParent(this);
    // A request may arrive in pieces; the buffer lives on in the lambda between them.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype length = requestLength(*buffer);
        if (length < 0 || buffer->size() < length)
            return;
        buffer->remove(0, length);
        ++m_requests;
        socket->write(m_answer);
        if (m_after == After::close)
            socket->disconnectFromHost();
    });
}

} // namespace quorvale::test
