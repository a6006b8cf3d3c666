/*
 * Listens on loopback and collects what each connection sends, handing it out as one stream when
 * the connection closes. Data may arrive in several pieces, so nothing is reported earlier.
 */
#include "demo/demo_printer.h"

#include <QTcpSocket>

#include "support/escpos_reader.h"

namespace quorvale::test {

DemoPrinter::DemoPrinter(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, hence the loop. They are numbered
        // from 1.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_open.insert(socket, Stream{++m_connections, {}});
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket] { m_open[socket].bytes.append(socket->readAll()); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The entry is removed before the signal goes out, and bytes still unread are
                // added. The socket is deleted later because its own signal is still running.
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

bool DemoPrinter::listen(const QHostAddress &address, quint16 port)
{
    // Loopback only: the demo reaches nothing beyond this machine.
    return address.isLoopback() && m_server.listen(address, port);
}

QString DemoPrinter::readable(const QByteArray &bytes)
{
    return EscPosReader::readText(bytes);
}

} // namespace quorvale::test
