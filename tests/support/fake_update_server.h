#pragma once

#include "features/update/domain/pos_update_models.h"
#include "support/fake_cloud.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QSslSocket;

namespace quorvale::test {

// One answer of the update server. The body is `body`, or `length` bytes that `source` makes
// piece by piece (so a large package is never held in memory on either side).
struct UpdateServerReply {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 length = -1;
    std::function<QByteArray(qint64 offset, qint64 size)> source;
    // The Content-Length written; -1 for the body's true length. A larger value makes a transfer
    // that breaks off: the connection closes after the body.
    qint64 contentLength = -1;
    // No Content-Length at all: the body ends when the connection closes.
    bool undeclaredLength = false;
    bool stall = false; // never answer

    qint64 bodyLength() const { return length >= 0 ? length : body.size(); }
    static UpdateServerReply bytes(QByteArray body, int status = 200);
};

// The maker's file and download server on 127.0.0.1 over TLS, with a certificate that only a
// test trusts (tests/support/update_test_tls.crt). Answers are scripted per path; every request
// is recorded.
class FakeUpdateServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<UpdateServerReply(const RecordedRequest &)>;

    explicit FakeUpdateServer(QObject *parent = nullptr);
    ~FakeUpdateServer() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const;

    void on(const QString &path, Handler handler);
    void on(const QString &path, UpdateServerReply reply);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    // Body bytes handed to connections so far; may be read from any thread.
    qint64 bodyBytesSent() const { return m_bodyBytesSent.load(); }
    void clearRequests() { m_requests.clear(); }

    // The servers as the terminal sees them: files and downloads on this listener, vouched for by
    // the test certificate alone.
    POSUpdateServers servers() const;
    static QList<QSslCertificate> certificates();

private:
    struct Stream;
    void onConnection();
    void onReadyRead(QSslSocket *socket);
    void answer(QSslSocket *socket, const RecordedRequest &request);
    void pump(const std::shared_ptr<Stream> &stream);

    QSslServer m_server;
    QList<std::pair<QString, Handler>> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QSslSocket *, QByteArray> m_buffers;
    std::atomic<qint64> m_bodyBytesSent{0};
};

} // namespace quorvale::test
