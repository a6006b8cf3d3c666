#pragma once

#include "shared/data/api/pos_api_exception.h"
#include "shared/data/api/pos_http_client.h"

#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

// The REST client of one signed-in terminal. Immutable once made; any number of requests may be
// in flight. It never retries, caches, logs or queues: callers decide what a failure means.
class PosApiClient : public std::enable_shared_from_this<PosApiClient>
{
public:
    static std::shared_ptr<PosApiClient> forBaseUrl(const QString &baseUrl,
                                                    const QString &terminalId,
                                                    const QString &terminalToken,
                                                    const QString &staffSessionToken = {},
                                                    PosHttpTimeouts timeouts = {});

    PosApiClient(std::unique_ptr<PosHttpClient> http, QString terminalId, QString terminalToken,
                 QString staffSessionToken);

    QString baseUrl() const { return m_http->baseUrl(); }
    const QString &terminalId() const { return m_terminalId; }
    bool hasStaffSession() const { return !m_staffSessionToken.isEmpty(); }

    // The terminal header set, and the same plus "Idempotency-Key" for writes: the caller's key
    // unchanged when given, otherwise a new key of the scope.
    PosHttpHeaders headers() const;
    PosHttpHeaders writeHeaders(const QString &scope,
                                const std::optional<QString> &idempotencyKey = std::nullopt) const;

    QCoro::Task<QJsonObject> get(QString path, QUrlQuery query = {});
    QCoro::Task<QJsonObject> post(QString path, QJsonObject body, QString scope,
                                  std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<QJsonObject> put(QString path, QJsonObject body, QString scope,
                                 std::optional<QString> idempotencyKey = std::nullopt);

    // For the few operations with their own header set or a raw answer: runs the request
    // through the guard and returns the body of a 2xx answer.
    QCoro::Task<QByteArray> sendRaw(QByteArray method, QString path, QUrlQuery query,
                                    PosHttpHeaders headers, std::optional<QJsonObject> body);

    // The guard alone, for requests made on a client of their own (pairing, activation).
    static QCoro::Task<QByteArray> guarded(PosHttpClient &http, QByteArray method, QString path,
                                           QUrlQuery query, PosHttpHeaders headers,
                                           std::optional<QJsonObject> body);

    // The decoded answer when it is an object, otherwise an empty object.
    static QJsonObject asRecord(const QByteArray &body);

    // A header value from outside input, refused when it holds control characters.
    static QByteArray checkedHeaderValue(const QString &value);

private:
    std::unique_ptr<PosHttpClient> m_http;
    QString m_terminalId;
    QString m_terminalToken;
    QString m_staffSessionToken;
};

} // namespace quorvale
