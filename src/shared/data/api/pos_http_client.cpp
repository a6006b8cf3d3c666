#include "shared/data/api/pos_http_client.h"

#include "shared/data/api/pos_capped_reply_body.h"
#include "shared/data/api/pos_stop_reply.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace quorvale {

namespace {

// Qt reports an error status (404, 500 ...) as an error of its own, and a redirect it did not
// follow too; such a reply is still a whole answer. Every other error means the transfer failed,
// even when a status line had arrived: a body cut short, a stall past the receive time-out.
bool transferCompleted(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return true;
    default:
        return false;
    }
}

// Qt may finish an error status's reply before its body is complete and name only the status.
// A declared length must be met by a status that has a body. (Qt drops the header of a body it
// decompresses.)
bool hasDeclaredLength(const QNetworkReply &reply, int status, qint64 bodyBytes)
{
    if (status == 204 || status == 304)
        return true;
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    return !declared.isValid() || bodyBytes == declared.toLongLong();
}

// A request body that says when Qt's network thread asks for it. Qt asks for the body once the
// request is on a connection, to send it at once: from then on the request may reach the
// service. (A body handed to Qt as a byte array goes over without a word; the request's own news
// that it went out comes later, from the network thread.)
class ObservedBody : public QIODevice
{
public:
    explicit ObservedBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    std::function<void()> onRead;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 position) override
    {
        if (!QIODevice::seek(position))
            return false;
        m_offset = position;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qBound(qint64(0), m_bytes.size() - m_offset, maxSize);
        if (count > 0) {
            memcpy(data, m_bytes.constData() + m_offset, size_t(count));
            m_offset += count;
            if (onRead)
                onRead();
        }
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

} // namespace

PosHttpClient::PosHttpClient(QString baseUrl, PosHttpTimeouts timeouts)
    : m_baseUrl(std::move(baseUrl)), m_timeouts(timeouts),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    // Credentials travel in headers: a redirect must never carry them to another origin.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

PosHttpClient::~PosHttpClient() = default;

QUrl PosHttpClient::urlFor(const QString &path, const QUrlQuery &query) const
{
    QString base = m_baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QCoro::Task<PosHttpResponse> PosHttpClient::send(QByteArray method, QString path, QUrlQuery query,
                                                 PosHttpHeaders headers,
                                                 std::optional<QByteArray> jsonBody)
{
    QNetworkRequest request(urlFor(path, query));
    request.setRawHeader("Accept", "application/json");
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    auto *upload = jsonBody ? new ObservedBody(*jsonBody) : nullptr;
    QNetworkReply *reply = m_network->sendCustomRequest(request, method, upload);
    if (upload)
        upload->setParent(reply);
    struct ReplyOwner {
        QPointer<QNetworkReply> reply;
        ObservedBody *upload;
        ~ReplyOwner()
        {
            if (reply) {
                // The body goes with the reply, which may still be asked for it meanwhile.
                if (upload)
                    upload->onRead = nullptr;
                QObject::disconnect(reply, nullptr, nullptr, nullptr);
                reply->deleteLater();
            }
        }
    } owner{reply, upload};

    // The connect time-out runs until the request is on a connection: Qt has written it, or
    // asked for its body to write it; from then on the receive time-out runs, restarted by every
    // chunk of the answer. A request on a connection may reach the service: it is never stopped
    // for want of a connection.
    bool sent = false;
    bool connectTimedOut = false;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer receiveTimer;
    receiveTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] {
        if (sent)
            return;
        // On a busy thread the news that the request went out can wait behind this time-out. A
        // request that did go out is left to the receive time-out: stopped here, its answer would
        // be lost and its outcome unknown. (The stop asks only while the reply runs, when this
        // frame still waits for it.)
        posStopReply(reply, [&sent, &connectTimedOut] {
            connectTimedOut = !sent;
            return connectTimedOut;
        });
    });
    QObject::connect(&receiveTimer, &QTimer::timeout, reply, [reply] { posStopReply(reply); });
    const auto onConnection = [&] {
        sent = true;
        connectTimer.stop();
        receiveTimer.start(m_timeouts.receive);
    };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, onConnection);
    // On a busy thread the network thread's request for the body waits with the time-out; the
    // stop lets it through first, and a body handed over is a request on its way.
    if (upload)
        upload->onRead = onConnection;
    auto restartReceive = [&] {
        if (sent)
            receiveTimer.start(m_timeouts.receive);
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, restartReceive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, restartReceive);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onConnection);
    // An answer beyond the cap is dropped as soon as it shows.
    PosCappedReplyBody body(reply, maxAnswerBytes);
    // The connect time-out counts from when Qt has really started the request. Qt starts one
    // with a body from the event loop: after a busy spell right after this call, a timer started
    // here would be due in the very moment the connection starts, and stop a request that may
    // still reach the service. So the timer starts behind Qt's start. (Queued on the timer, the
    // start is dropped with this frame.)
    QMetaObject::invokeMethod(
        &connectTimer,
        [&connectTimer, &sent, timeout = m_timeouts.connect] {
            if (!sent)
                connectTimer.start(timeout);
        },
        Qt::QueuedConnection);

    co_await qCoro(reply).waitForFinished();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    connectTimer.stop();
    receiveTimer.stop();

    QByteArray received = body.take();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0 && !body.tooLarge()
        && transferCompleted(reply->error())
        && hasDeclaredLength(*reply, status.toInt(), received.size())) {
        PosHttpResponse response;
        response.statusCode = status.toInt();
        response.body = std::move(received);
        co_return response;
    }
    throw PosHttpTransportError{connectTimedOut && !sent, body.tooLarge()};
}

std::unique_ptr<PosHttpClient> createPosHttpClient(const QString &baseUrl, PosHttpTimeouts timeouts)
{
    return std::make_unique<PosHttpClient>(baseUrl, timeouts);
}

bool posHeaderValueIsUnsafe(const QByteArray &value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

QString posPathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace quorvale
