/*
 * Serves scripted HTTP answers over TLS on the loopback address, for tests of update downloads. A
 * new connection gets a buffer that collects bytes until the request header is complete; the
 * request is then recorded and matched against the routes. answer() writes the header and starts a
 * Stream, and pump() feeds the body in pieces as the socket drains, then closes the connection.
 * Routes should be in place before the client asks, because an unmatched path gets a 404.
 */
#include "support/fake_update_server.h"

#include "pos_tests_source_dir.h"

#include <QFile>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>

namespace quorvale::test {

namespace {

QByteArray readSupportFile(const char *name)
{
    QFile file(QStringLiteral(POS_TESTS_SOURCE_DIR "/support/") + QLatin1String(name));
    // Stops the whole test run, since the server cannot offer TLS without its key and certificate.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test file %s", name);
    return file.readAll();
}

constexpr qint64 kPieceBytes = 256 * 1024;
// Pieces are added while less than this waits in the socket, so the backlog can pass the mark by
// about one piece.
constexpr qint64 kBacklogBytes = 1024 * 1024;

} // namespace

// The progress of one body. The handler connected in answer() shares ownership, so it lives as
// long as that connection; the QPointer turns null if the socket goes first.
struct FakeUpdateServer::Stream {
    QPointer<QSslSocket> socket;
    UpdateServerReply reply;
    qint64 sent = 0;
    bool finished = false;
};

UpdateServerReply UpdateServerReply::bytes(QByteArray body, int status)
{
    UpdateServerReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

FakeUpdateServer::FakeUpdateServer(QObject *parent) : QObject(parent)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificates().value(0));
    config.setPrivateKey(QSslKey(readSupportFile("update_test_tls.key"), QSsl::Ec));
    // The server asks the client for no certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this,
            &FakeUpdateServer::onConnection);
}

FakeUpdateServer::~FakeUpdateServer()
{
    for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it)
        it.key()->abort();
}

QList<QSslCertificate> FakeUpdateServer::certificates()
{
    return QSslCertificate::fromData(readSupportFile("update_test_tls.crt"), QSsl::Pem);
}

bool FakeUpdateServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl FakeUpdateServer::url(const QString &path) const
{
    QUrl out;
    out.setScheme(QStringLiteral("https"));
    out.setHost(QStringLiteral("127.0.0.1"));
    out.setPort(port());
    out.setPath(path, QUrl::TolerantMode);
    return out;
}

POSUpdateServers FakeUpdateServer::servers() const
{
    // Both host names lead to this one listener and port.
    return {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), port(), certificates()};
}

void FakeUpdateServer::on(const QString &path, Handler handler)
{
    // The newest route comes first and answer() takes the first match, so a test can replace an
    // earlier answer for the same path.
    m_routes.prepend({path, std::move(handler)});
}

void FakeUpdateServer::on(const QString &path, UpdateServerReply reply)
{
    on(path, [reply](const RecordedRequest &) { return reply; });
}

void FakeUpdateServer::onConnection()
{
    while (QTcpSocket *pending = m_server.nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(pending);
        m_buffers.insert(socket, {});
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before the handler was connected would bring no readyRead of their
        // own.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void FakeUpdateServer::onReadyRead(QSslSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    // A request may come in several reads; nothing is parsed until the blank line that ends the
    // header is there.
    it.value() += socket->readAll();
    const qsizetype headerEnd = it.value().indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // removes.
    const QList<QByteArray> lines = it.value().left(headerEnd).split('\n');
    it.value().clear();
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedRequest request;
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype question = target.indexOf('?');
    // A target of /a%20b?x=1 gives the path "/a b" and the query x=1, so routes are registered in
    // decoded form.
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    if (question >= 0)
        request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Names are stored in lower case, so look them up that way. Lines without a name before
        // the colon are skipped.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Recorded before answering, so requests that stall or get a 404 are listed as well.
    m_requests.append(request);
    answer(socket, request);
}

void FakeUpdateServer::answer(QSslSocket *socket, const RecordedRequest &request)
{
    UpdateServerReply reply = UpdateServerReply::bytes("not found", 404);
    for (const auto &[path, handler] : std::as_const(m_routes)) {
        if (path == request.path) {
            reply = handler(request);
            break;
        }
    }
    if (reply.stall)
        return;
    // With a body of 10 bytes and contentLength 20, the client sees the connection end 10 bytes
    // short.
    const qint64 length = reply.contentLength >= 0 ? reply.contentLength : reply.bodyLength();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Fake\r\n";
    if (!reply.undeclaredLength)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &[name, value] : std::as_const(reply.headers))
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    auto stream = std::make_shared<Stream>();
    stream->socket = socket;
    stream->reply = std::move(reply);
    // Each time encrypted bytes leave the socket, pump() gets a chance to refill it. The call
    // below starts the flow, and for an empty body goes straight to closing.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, stream] { pump(stream); });
    pump(stream);
}

void FakeUpdateServer::pump(const std::shared_ptr<Stream> &stream)
{
    QSslSocket *socket = stream->socket;
    if (!socket || stream->finished)
        return;
    const UpdateServerReply &reply = stream->reply;
    const qint64 total = reply.bodyLength();
    // A bounded backlog: the body is made as the client takes it.
    while (stream->sent < total
           && socket->bytesToWrite() + socket->encryptedBytesToWrite() < kBacklogBytes) {
        // A body of 600 KiB goes out as pieces of 256, 256 and 88 KiB.
        const qint64 size = std::min(kPieceBytes, total - stream->sent);
        socket->write(reply.source ? reply.source(stream->sent, size)
                                   : reply.body.mid(stream->sent, size));
        // Advances by the size asked for, so source must return exactly that many bytes.
        stream->sent += size;
        m_bodyBytesSent += size;
    }
    if (stream->sent < total)
        return;
    // Set before disconnecting, because flushing the last bytes can signal pump() again.
    // disconnectFromHost() still sends what is queued.
    stream->finished = true;
    socket->disconnectFromHost();
}

} // namespace quorvale::test
