/*
 * Sends the terminal's requests and turns their failures into PosApiException. The get, post and
 * put calls build their headers, pass through sendRaw into guarded, which does the HTTP exchange,
 * and decode the returned body with asRecord. The request coroutines other than guarded take a
 * shared pointer to the client, so it must be owned by a shared_ptr before the first request.
 */
#include "shared/data/api/pos_api_client.h"

#include "shared/idempotency/pos_idempotency_key.h"

#include <QJsonDocument>

namespace quorvale {

std::shared_ptr<PosApiClient> PosApiClient::forBaseUrl(const QString &baseUrl,
                                                       const QString &terminalId,
                                                       const QString &terminalToken,
                                                       const QString &staffSessionToken,
                                                       PosHttpTimeouts timeouts)
{
    // Creating through make_shared is what lets shared_from_this work later; on a client without a
    // shared owner it throws std::bad_weak_ptr.
    return std::make_shared<PosApiClient>(createPosHttpClient(baseUrl, timeouts), terminalId,
                                          terminalToken, staffSessionToken);
}

PosApiClient::PosApiClient(std::unique_ptr<PosHttpClient> http, QString terminalId,
                           QString terminalToken, QString staffSessionToken)
    : m_http(std::move(http)), m_terminalId(std::move(terminalId)),
      m_terminalToken(std::move(terminalToken)), m_staffSessionToken(std::move(staffSessionToken))
{
}

QByteArray PosApiClient::checkedHeaderValue(const QString &value)
{
    // The check runs on the UTF-8 bytes, the same ones that are returned for the header, not on
    // the QString. Status 0 marks a failure that came before any HTTP answer.
    const QByteArray bytes = value.toUtf8();
    if (posHeaderValueIsUnsafe(bytes)) {
        throw PosApiException(0, QStringLiteral("INVALID_HEADER_VALUE"),
                              QStringLiteral("A request header holds characters that cannot be "
                                             "sent."));
    }
    return bytes;
}

PosHttpHeaders PosApiClient::terminalHeaders() const
{
    return {{"X-Terminal-Id", checkedHeaderValue(m_terminalId)},
            {"X-Terminal-Token", checkedHeaderValue(m_terminalToken)}};
}

PosHttpHeaders PosApiClient::headers() const
{
    PosHttpHeaders out = terminalHeaders();
    // Without a staff session the header is left out altogether instead of being sent empty.
    if (!m_staffSessionToken.isEmpty())
        out.append({"X-POS-Staff-Session-Token", checkedHeaderValue(m_staffSessionToken)});
    return out;
}

PosHttpHeaders PosApiClient::writeHeaders(const QString &scope,
                                          const std::optional<QString> &idempotencyKey) const
{
    PosHttpHeaders out = headers();
    out.append({"Idempotency-Key", checkedHeaderValue(idempotencyKeyFor(scope, idempotencyKey))});
    return out;
}

QString PosApiClient::idempotencyKeyFor(const QString &scope,
                                        const std::optional<QString> &callerKey)
{
    // Only an absent key leads to a new one; a key that is given but empty still counts as the
    // caller's and is returned as it is.
    return callerKey ? *callerKey : createPosIdempotencyKey(scope);
}

QJsonObject PosApiClient::asRecord(const QByteArray &body)
{
    // Invalid JSON yields a null document, so a broken body, an empty one and a top-level array
    // all end as an empty object. Callers cannot tell these apart from a real "{}".
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject{};
}

// The client is taken by reference and used after suspension, so the caller must keep it alive
// until the task finishes. The other arguments are taken by value and live in the coroutine frame.
QCoro::Task<QByteArray> PosApiClient::guarded(PosHttpClient &http, QByteArray method, QString path,
                                              QUrlQuery query, PosHttpHeaders headers,
                                              std::optional<QJsonObject> body)
{
    // No body and an empty body differ: nullopt passes no bytes on, while an empty object is sent
    // as "{}".
    std::optional<QByteArray> bytes;
    if (body)
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    PosHttpResponse response;
    try {
        response = co_await http.send(std::move(method), std::move(path), std::move(query),
                                      std::move(headers), std::move(bytes));
    } catch (const PosHttpTransportError &failure) {
        // An answer that was too large did arrive, so it is reported as unreadable and not as a
        // connection failure. For the rest, the connect timeout flag is handed on, since a request
        // that never connected differs from one that may have reached the service.
        throw failure.answerTooLarge
            ? PosApiException::fromUnreadableAnswer()
            : PosApiException::fromTransportFailure(failure.connectTimedOut);
    }
    // Reached only when an answer came back; the exception is built from its status and body, so
    // the service's error details are not lost here.
    if (!response.isSuccess())
        throw PosApiException::fromResponse(response.statusCode, response.body);
    co_return response.body;
}

QCoro::Task<QByteArray> PosApiClient::sendRaw(QByteArray method, QString path, QUrlQuery query,
                                              PosHttpHeaders headers,
                                              std::optional<QJsonObject> body)
{
    // Keep the client alive while the request is in flight, even if the session drops it.
    auto self = shared_from_this();
    // The reference to m_http stays valid across the wait because self lives in this coroutine's
    // frame until guarded has finished.
    co_return co_await guarded(*self->m_http, std::move(method), std::move(path),
                               std::move(query), std::move(headers), std::move(body));
}

QCoro::Task<QJsonObject> PosApiClient::get(QString path, QUrlQuery query)
{
    auto self = shared_from_this();
    // A refused header value throws while the arguments are being built, before anything is sent;
    // the exception is kept in the task and reaches the caller on co_await.
    const QByteArray body = co_await self->sendRaw("GET", std::move(path), std::move(query),
                                                   self->headers(), std::nullopt);
    co_return asRecord(body);
}

QCoro::Task<QJsonObject> PosApiClient::post(QString path, QJsonObject body, QString scope,
                                            std::optional<QString> idempotencyKey)
{
    auto self = shared_from_this();
    const QByteArray answer = co_await self->sendRaw("POST", std::move(path), {},
                                                     self->writeHeaders(scope, idempotencyKey),
                                                     std::move(body));
    co_return asRecord(answer);
}

// Differs from post only in the HTTP method; the key and body rules are the same, and a change to
// one usually belongs in both.
QCoro::Task<QJsonObject> PosApiClient::put(QString path, QJsonObject body, QString scope,
                                           std::optional<QString> idempotencyKey)
{
    auto self = shared_from_this();
    const QByteArray answer = co_await self->sendRaw("PUT", std::move(path), {},
                                                     self->writeHeaders(scope, idempotencyKey),
                                                     std::move(body));
    co_return asRecord(answer);
}

} // namespace quorvale
