/*
 * Serves HTTP on the loopback address from scripted rules. Bytes collect per connection until a
 * whole request is there; dispatch then records it, picks a reply from the refusals, the routes or
 * a 404, applies drops, and either parks the reply under a hold or sends it, at once or after its
 * delay. A WebSocket upgrade leaves this path early, its socket passing unread to a WebSocket
 * server. Rules are looked up for each request, so a test can change them between requests. Parked
 * and delayed replies point to their sockets weakly, because a client may leave first.
 */
#include "support/fake_cloud.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace quorvale::test {

FakeReply FakeReply::json(const QJsonObject &object, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

FakeReply FakeReply::error(int status, const QString &code, const QString &message,
                           const QJsonValue &details)
{
    QJsonObject body{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    // Only an undefined value leaves the key out; a JSON null is still sent as "details": null.
    if (!details.isUndefined())
        body.insert(QStringLiteral("details"), details);
    return json(body, status);
}

FakeCloud::FakeCloud(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeCloud::onNewConnection);
}

FakeCloud::~FakeCloud()
{
    // Closing a socket emits signals whose handlers touch this object's members: cut those
    // connections first, then close and delete the sockets while the members still exist.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    m_connections.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    // Must happen here too: the WebSocket server is a child object, deleted only after this
    // object's members are gone.
    dropWebSockets();
}

void FakeCloud::acceptWebSockets(const QString &path)
{
    // One server serves all accepted paths. It never listens itself; handOverUpgrade() feeds it
    // sockets that the HTTP server accepted.
    if (!m_webSocketServer) {
        m_webSocketServer = new QWebSocketServer(QStringLiteral("FakeCloud"),
                                                 QWebSocketServer::NonSecureMode, this);
        connect(m_webSocketServer, &QWebSocketServer::newConnection, this,
                &FakeCloud::onWebSocketConnected);
    }
    m_webSocketPaths.append(path);
}

void FakeCloud::onWebSocketConnected()
{
    while (QWebSocket *socket = m_webSocketServer->nextPendingConnection()) {
        m_webSockets.append(socket);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_webSockets.removeAll(socket);
            socket->deleteLater();
        });
        emit webSocketOpened(socket);
    }
}

void FakeCloud::sendToWebSockets(const QString &text)
{
    for (QWebSocket *socket : std::as_const(m_webSockets))
        socket->sendTextMessage(text);
}

void FakeCloud::dropWebSockets()
{
    // Emptying the list and disconnecting first keeps the disconnected handler from changing the
    // list during the loop or scheduling a second delete.
    const QList<QWebSocket *> sockets = std::exchange(m_webSockets, {});
    for (QWebSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool FakeCloud::handOverUpgrade(QTcpSocket *socket)
{
    // Buffered bytes mean the start of a request has already been read, so the handshake could no
    // longer be passed on whole.
    if (!m_webSocketServer || !m_connections.value(socket).buffer.isEmpty())
        return false;
    // Looked at without reading, so the WebSocket server gets the handshake whole.
    const QByteArray head = socket->peek(16 * 1024);
    const qsizetype end = head.indexOf("\r\n\r\n");
    // Fewer than four bytes cannot settle the method, so "GE" waits for more while "POST" goes
    // straight to the ordinary parser.
    if (!head.startsWith("GET ") && head.size() >= 4)
        return false;
    if (end < 0) {
        // Wait for the whole head before deciding; nothing has been read yet.
        return head.size() < 16 * 1024;
    }
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QByteArray target = lines.value(0).trimmed().split(' ').value(1);
    const qsizetype question = target.indexOf('?');
    RecordedRequest request;
    request.method = "GET";
    request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
    if (question >= 0)
        request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Paths are compared whole here, without "*". A request that fails this test is still unread
    // and goes through the ordinary routes.
    if (!m_webSocketPaths.contains(request.path)
        || request.header("upgrade").toLower() != "websocket")
        return false;
    // From here the HTTP side must not react to this socket: its handlers would read the
    // WebSocket's data or delete the socket when it closes.
    m_connections.remove(socket);
    socket->disconnect(this);
    // The WebSocket made from it owns it from now on, not the listening server (which would
    // delete it under the WebSocket's feet when the fake goes away).
    socket->setParent(nullptr);
    m_requests.append(request);
    emit requestReceived(request);
    m_webSocketServer->handleConnection(socket);
    return true;
}

bool FakeCloud::listen(quint16 port)
{
    // Port 0 lets the system choose a free port, so baseUrl() is only useful after this has
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString FakeCloud::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeCloud::on(const QByteArray &method, const QString &pattern, FakeReply reply)
{
    on(method, pattern, [reply](const RecordedRequest &) { return reply; });
}

void FakeCloud::on(const QByteArray &method, const QString &pattern, Handler handler)
{
    // A later route for the same method and pattern replaces the earlier one.
    for (Route &route : m_routes) {
        if (route.method == method && route.pattern == pattern) {
            route.handler = std::move(handler);
            return;
        }
    }
    m_routes.append(Route{method, pattern, std::move(handler)});
}

void FakeCloud::onSequence(const QByteArray &method, const QString &pattern,
                           QList<FakeReply> replies)
{
    // The handler is copied along with its route, and the shared list keeps all copies at the same
    // place. Putting back routes saved earlier therefore does not rewind a sequence.
    auto remaining = std::make_shared<QList<FakeReply>>(std::move(replies));
    on(method, pattern, [remaining](const RecordedRequest &) {
        // The last reply is never taken out, so replies A, B give A, B, B and so on. An empty list
        // gives the default reply, status 200 with "{}".
        if (remaining->size() > 1)
            return remaining->takeFirst();
        return remaining->isEmpty() ? FakeReply{} : remaining->first();
    });
}

bool FakeCloud::matches(const QString &pattern, const QString &path)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList got = path.split(QLatin1Char('/'));
    if (want.size() != got.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] != QLatin1String("*") && want[i] != got[i])
            return false;
    }
    return true;
}

QList<RecordedRequest> FakeCloud::requests(const QByteArray &method, const QString &pattern) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : m_requests) {
        if (request.method == method && matches(pattern, request.path))
            out.append(request);
    }
    return out;
}

void FakeCloud::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeCloud::onReadyRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    // After a handover the entry is gone from the table, so the iterator must not be used again;
    // when the call returns false the table is unchanged.
    if (it == m_connections.end() || handOverUpgrade(socket))
        return;
    it->buffer += socket->readAll();
    // Several requests may arrive on one kept-alive connection.
    for (;;) {
        // Looked up again on each pass, because signals and route handlers run by dispatch() may
        // change the table and invalidate a reference.
        QByteArray &buffer = m_connections[socket].buffer;
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest request;
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
        if (question >= 0)
            request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.insert(name, value);
            if (name == "content-length")
                contentLength = value.toLongLong();
        }
        // With the head ending at 60 and a content length of 10, the request takes 60 + 4 + 10 =
        // 74 bytes; anything beyond stays for the next pass.
        const qsizetype total = headerEnd + 4 + contentLength;
        // The buffer is left untouched, so the head is parsed again when more bytes arrive.
        if (buffer.size() < total)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        // Removed before dispatch, so that the request cannot be handled twice.
        buffer.remove(0, total);
        dispatch(socket, std::move(request));
        // A dropped reply can close the socket inside dispatch(). Going on would make the lookup
        // above insert a new entry for it.
        if (!m_connections.contains(socket))
            return;
    }
}

void FakeCloud::dispatch(QTcpSocket *socket, RecordedRequest request)
{
    m_requests.append(request);
    emit requestReceived(request);

    FakeReply reply = FakeReply::error(404, QStringLiteral("NOT_FOUND"),
                                       QStringLiteral("No route for %1 %2")
                                           .arg(QString::fromLatin1(request.method), request.path));
    bool refused = false;
    // Used-up entries stay in the list with a count of 0 and are passed over, so two refusals for
    // one pattern take effect one after the other.
    for (Refusing &refusing : m_refusing) {
        if (refusing.count > 0 && refusing.method == request.method
            && matches(refusing.pattern, request.path)) {
            --refusing.count;
            reply = refusing.reply;
            refused = true;
            break;
        }
    }
    // The first matching route in order of registration wins, so a specific path must be
    // registered before a "*" pattern that also covers it.
    for (const Route &route : std::as_const(m_routes)) {
        if (!refused && route.method == request.method && matches(route.pattern, request.path)) {
            reply = route.handler(request);
            break;
        }
    }
    // Comes after the route has run, so its work is done although the answer is lost. A stalled
    // reply has no answer to lose and uses up no count.
    for (Dropping &dropping : m_dropping) {
        if (!reply.stall && dropping.count > 0 && dropping.method == request.method
            && matches(dropping.pattern, request.path)) {
            --dropping.count;
            reply.drop = true;
            break;
        }
    }
    // Emitted before any hold or delay, so it does not mean that the client has the answer yet.
    emit replied(request, reply);
    if (reply.stall)
        return;
    for (Held &holding : m_held) {
        if (holding.method == request.method && matches(holding.pattern, request.path)) {
            // A dropped reply is parked as well, and its connection closes only on release.
            holding.replies.append({QPointer<QTcpSocket>(socket), reply});
            return;
        }
    }
    answer(socket, reply);
}

// The weak pointer becomes null when the socket is deleted, so a late reply is simply discarded.
// Passing this object to the timer cancels delayed sends when the fake is destroyed.
void FakeCloud::answer(QPointer<QTcpSocket> socket, const FakeReply &reply)
{
    auto send = [socket, reply] {
        if (!socket)
            return;
        if (reply.drop) {
            socket->abort();
            return;
        }
        writeReply(socket, reply);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}

FakeCloud::Held *FakeCloud::held(const QByteArray &method, const QString &pattern)
{
    // Compares the pattern text itself, not what it matches, so a release must name the same
    // pattern as the hold. The returned pointer is valid only until the list of holds changes.
    for (Held &holding : m_held) {
        if (holding.method == method && holding.pattern == pattern)
            return &holding;
    }
    return nullptr;
}

void FakeCloud::dropAnswers(const QByteArray &method, const QString &pattern, int count)
{
    m_dropping.append(Dropping{method, pattern, count});
}

void FakeCloud::stopDroppingAnswers(const QByteArray &method, const QString &pattern)
{
    for (Dropping &dropping : m_dropping) {
        if (dropping.method == method && dropping.pattern == pattern)
            dropping.count = 0;
    }
}

void FakeCloud::refuseNext(const QByteArray &method, const QString &pattern, FakeReply reply,
                           int count)
{
    m_refusing.append(Refusing{method, pattern, std::move(reply), count});
}

void FakeCloud::stopRefusing(const QByteArray &method, const QString &pattern)
{
    for (Refusing &refusing : m_refusing) {
        if (refusing.method == method && refusing.pattern == pattern)
            refusing.count = 0;
    }
}

void FakeCloud::hold(const QByteArray &method, const QString &pattern)
{
    // Holding the same pattern twice keeps the one entry and the replies already waiting in it.
    if (!held(method, pattern))
        m_held.append(Held{method, pattern, {}});
}

bool FakeCloud::releaseOne(const QByteArray &method, const QString &pattern, qsizetype position)
{
    Held *holding = held(method, pattern);
    if (!holding || position < 0 || position >= holding->replies.size())
        return false;
    // Later replies move up: after releasing position 0, the former position 1 is the new 0. The
    // result is true even if the client has gone.
    const auto [socket, reply] = holding->replies.takeAt(position);
    answer(socket, reply);
    return true;
}

qsizetype FakeCloud::releaseAll(const QByteArray &method, const QString &pattern)
{
    Held *holding = held(method, pattern);
    if (!holding)
        return 0;
    // Copied before the entry is removed, since that leaves the pointer dangling. With the hold
    // gone first, requests arriving from then on are answered directly.
    const auto replies = holding->replies;
    m_held.removeIf([&](const Held &h) { return h.method == method && h.pattern == pattern; });
    for (const auto &[socket, reply] : replies)
        answer(socket, reply);
    return replies.size();
}

qsizetype FakeCloud::heldCount(const QByteArray &method, const QString &pattern) const
{
    for (const Held &holding : m_held) {
        if (holding.method == method && holding.pattern == pattern)
            return holding.replies.size();
    }
    return 0;
}

void FakeCloud::writeReply(QTcpSocket *socket, const FakeReply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Fake\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    // The head above announces the full length, so a 10-byte body is declared as 10 but only 5
    // bytes go out, and the client can tell that the answer broke off.
    if (reply.cutShort) {
        socket->write(out + reply.body.left(reply.body.size() / 2));
        socket->flush();
        // Unlike abort(), this lets the bytes already written go out before closing.
        socket->disconnectFromHost();
        return;
    }
    out += reply.body;
    socket->write(out);
    socket->flush();
}

} // namespace quorvale::test
