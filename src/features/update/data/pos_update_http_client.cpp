/*
 * Sends the update requests and limits how long each may stall. get() hangs a POSUpdateReplyWatch
 * on the reply as its child; the watch stops a reply that takes too long and emits settled() after
 * the end, which posUpdateReplySettled() waits for. transportError() then asks the same watch
 * whether the failure was a time-out. POSUpdateReplyOwner ends the reply with its own scope, and
 * the watch goes with it.
 */
#include "features/update/data/pos_update_http_client.h"

#include "shared/data/api/pos_stop_reply.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace quorvale {

POSUpdateReplyWatch::POSUpdateReplyWatch(QNetworkReply *reply, const POSUpdateHttpTimeouts &timeouts)
    : QObject(reply), m_timeouts(timeouts)
{
    // One timer serves all phases, since starting it again replaces the previous limit. With the
    // default timeouts the connection gets 8 s, the request 8 s more, and each sign of the answer
    // then restarts a limit of 300 s, so a download that keeps moving may take far longer than
    // that in total.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &POSUpdateReplyWatch::expire);
    // Connecting (TLS included), then sending the request, then each silence of the answer.
    connect(reply, &QNetworkReply::encrypted, this, [this] { m_timer.start(m_timeouts.send); });
    auto receiving = [this] {
        if (!m_settled)
            m_timer.start(m_timeouts.receive);
    };
    connect(reply, &QNetworkReply::requestSent, this, receiving);
    connect(reply, &QNetworkReply::metaDataChanged, this, receiving);
    connect(reply, &QNetworkReply::downloadProgress, this, receiving);
    connect(reply, &QNetworkReply::finished, this, [this] {
        m_timer.stop();
        QTimer::singleShot(0, this, [this] {
            // Set before the signal, so isSettled() is already true for whoever reacts to it.
            m_settled = true;
            emit settled();
        });
    });
    m_timer.start(m_timeouts.connect);
}

void POSUpdateReplyWatch::expire()
{
    auto *reply = qobject_cast<QNetworkReply *>(parent());
    // The timer can be started again between finished and settled; a reply that has ended must not
    // be marked as timed out.
    if (!reply || reply->isFinished())
        return;
    // Marked before the stop, because stopping can finish the reply, and transportError() must
    // then already find the time-out.
    m_timedOut = true;
    // The transfer may have ended just now, its end not yet delivered.
    posStopReply(reply);
}

POSUpdateHttpClient::POSUpdateHttpClient(QList<QSslCertificate> caCertificates,
                                         POSUpdateHttpTimeouts timeouts)
    : m_caCertificates(std::move(caCertificates)), m_timeouts(timeouts)
{
}

POSUpdateHttpClient::~POSUpdateHttpClient() = default;

QNetworkReply *POSUpdateHttpClient::get(const QUrl &url,
                                        const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    // m_ssl is filled together with m_network, so the dereference below has a value on each call.
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_ssl = QSslConfiguration::defaultConfiguration();
        // The given certificates replace the default list and are not added to it.
        if (!m_caCertificates.isEmpty())
            m_ssl->setCaCertificates(m_caCertificates);
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(*m_ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_network->get(request);
    // Not stored anywhere: the reply is the watch's parent and deletes it.
    new POSUpdateReplyWatch(reply, m_timeouts);
    return reply;
}

int posUpdateHttpStatus(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

QCoro::Task<> posUpdateReplySettled(QNetworkReply *reply)
{
    auto *watch = reply->findChild<POSUpdateReplyWatch *>(QString(), Qt::FindDirectChildrenOnly);
    // settled() comes once per reply, so waiting for it afterwards would miss it. A reply without
    // a watch is not waited for.
    if (watch && !watch->isSettled())
        co_await qCoro(watch, &POSUpdateReplyWatch::settled);
}

POSUpdateReplyOwner::~POSUpdateReplyOwner()
{
    // The QPointer is null when the reply was deleted earlier, for instance together with its
    // QNetworkAccessManager.
    if (!reply)
        return;
    // abort() emits finished(), so the handlers are cut off first; otherwise they would run while
    // the waiter is being torn down.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
}

POSUpdateHttpError POSUpdateHttpClient::transportError(QNetworkReply *reply)
{
    using Kind = POSUpdateHttpError::Kind;
    const auto *watch = reply->findChild<POSUpdateReplyWatch *>(QString(), Qt::FindDirectChildrenOnly);
    if (watch && watch->timedOut())
        return {Kind::timeout, QStringLiteral("Update server did not answer in time")};
    return {Kind::network, reply->errorString(), posUpdateHttpStatus(reply)};
}

} // namespace quorvale
