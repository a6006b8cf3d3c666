// Pairing and activation of the terminal, staff sign-in, and the terminal's own records.
#include "shared/data/api/pos_api_client.h"

#include "shared/data/api/pos_request_fields.h"

namespace quorvale {

namespace {

// Pairing and activation happen before the terminal has credentials, on a client of their own.
QCoro::Task<QJsonObject> postWithoutCredentials(QString baseUrl, QString path, QJsonObject body,
                                                QString scope,
                                                std::optional<QString> idempotencyKey)
{
    // The HTTP client lives in this coroutine's frame, so it outlasts the wait below, which uses
    // it by reference. The parameters are taken by value for the same reason: the callers return
    // before the answer arrives.
    const std::unique_ptr<PosHttpClient> http = createPosHttpClient(baseUrl);
    // These helpers are static members of PosApiClient, so the key, header check and error
    // handling are shared without needing a paired client.
    const QString key = PosApiClient::idempotencyKeyFor(scope, idempotencyKey);
    // The idempotency key is the only header given here; there is no terminal identity to send
    // yet.
    const PosHttpHeaders headers{{"Idempotency-Key", PosApiClient::checkedHeaderValue(key)}};
    const QByteArray answer =
        co_await PosApiClient::guarded(*http, "POST", path, {}, headers, std::move(body));
    co_return PosApiClient::asRecord(answer);
}

} // namespace

QCoro::Task<QJsonObject> pairPosTerminal(QString baseUrl, QString pairingCode, QString appVersion)
{
    // The pairing code is sent exactly as passed in, without trimming, and the device label is a
    // fixed text rather than a parameter.
    const QJsonObject body = PosRequestFields()
                                 .always("pairing_code", pairingCode)
                                 .always("device_label", QStringLiteral("pos-quillon"))
                                 .always("app_version", appVersion)
                                 .body();
    // No key can be handed in for pairing, so the key is formed with the scope "pair" alone.
    return postWithoutCredentials(std::move(baseUrl), QStringLiteral("/v2/pos/terminals/pair"),
                                  body, QStringLiteral("pair"), std::nullopt);
}

QCoro::Task<QJsonObject> activatePosTerminalWithAccount(QString baseUrl, QString email,
                                                        QString password, QString terminalName,
                                                        QString deviceLabel, QString appVersion,
                                                        qint64 restaurantId,
                                                        std::optional<QString> idempotencyKey)
{
    // E-mail and terminal name are trimmed, but the password is not, because spaces can be part of
    // it. A restaurant id of 0 or below is left out, so the request then names no restaurant.
    const QJsonObject body = PosRequestFields()
                                 .always("email", email.trimmed())
                                 .always("password", password)
                                 .ifPositive("restaurant_id", restaurantId)
                                 .always("terminal_name", terminalName.trimmed())
                                 .always("device_label", deviceLabel)
                                 .always("app_version", appVersion)
                                 .body();
    return postWithoutCredentials(std::move(baseUrl),
                                  QStringLiteral("/v2/pos/terminals/activate-with-account"), body,
                                  QStringLiteral("activate-terminal"), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::login(QString loginId, QString pin, QString deviceLabel,
                                             QString appVersion, QString password)
{
    // An id with "@" is an e-mail address and goes unchanged; anything else is a staff number.
    const QString id = loginId.trimmed();
    // Exactly one of "email" and "staff_no" is sent. The staff number is upper-cased, so " ab12 "
    // becomes "AB12"; an e-mail address keeps its case.
    PosRequestFields fields;
    if (id.contains(QLatin1Char('@')))
        fields.always("email", id);
    else
        fields.always("staff_no", id.toUpper());
    // PIN and password are each sent only when not empty. Nothing here demands one of them or
    // forbids both, so that choice rests with the caller and the service.
    fields.ifNotEmpty("pin", pin)
        .ifNotEmpty("password", password)
        .always("device_label", deviceLabel)
        .always("app_version", appVersion);

    // A repeated sign-in is a new sign-in: no idempotency key.
    auto self = shared_from_this();
    const QByteArray answer = co_await self->sendRaw("POST", QStringLiteral("/v2/pos/login"), {},
                                                     self->headers(), fields.body());
    co_return asRecord(answer);
}

QCoro::Task<QJsonObject> PosApiClient::getBootstrap()
{
    // The terminal id is a text, so it goes through posPathSegment before entering the path; the
    // numeric ids elsewhere are inserted directly.
    return get(QStringLiteral("/v2/pos/terminals/%1/bootstrap").arg(posPathSegment(m_terminalId)));
}

QCoro::Task<QJsonObject> PosApiClient::getProfile()
{
    return get(QStringLiteral("/v2/pos/profile"));
}

} // namespace quorvale
