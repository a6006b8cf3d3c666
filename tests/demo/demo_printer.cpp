#include "demo/demo_printer.h"

#include <QTcpSocket>

#if __has_include("support/escpos_reader.h")
#include "support/escpos_reader.h"
#define QUORVALE_DEMO_HAS_READER 1
#endif

namespace quorvale::test {

DemoPrinter::DemoPrinter(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_open.insert(socket, Stream{++m_connections, {}});
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket] { m_open[socket].bytes.append(socket->readAll()); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                Stream stream = m_open.take(socket);
                stream.bytes.append(socket->readAll());
                socket->deleteLater();
                emit received(stream.connection, stream.bytes);
            });
        }
    });
}

bool DemoPrinter::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString DemoPrinter::readable(const QByteArray &bytes)
{
#ifdef QUORVALE_DEMO_HAS_READER
    return EscPosReader::readText(bytes);
#else
    // Without the reader: the printable text, one line per line feed.
    QString out;
    for (char c : bytes) {
        if (c == '\n' || (c >= 0x20 && c < 0x7f))
            out.append(QLatin1Char(c));
    }
    return out;
#endif
}

} // namespace quorvale::test
