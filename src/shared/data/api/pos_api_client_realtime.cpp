// The realtime token, and the replay and acknowledgement of realtime events.
#include "shared/data/api/pos_api_client.h"

#include "shared/data/api/pos_request_fields.h"

namespace quorvale {

QCoro::Task<QJsonObject> PosApiClient::createRealtimeToken()
{
    // Asking again for a token is harmless, so it carries no idempotency key.
    auto self = shared_from_this();
    const QByteArray answer = co_await self->sendRaw(
        "POST", QStringLiteral("/v2/pos/realtime-tokens"), {}, self->headers(), QJsonObject{});
    co_return asRecord(answer);
}

QCoro::Task<QJsonObject> PosApiClient::listRealtimeEvents(QString realtimeToken, qint64 afterId)
{
    // The realtime token in the query authorises the replay; no terminal headers go with it.
    auto self = shared_from_this();
    const QUrlQuery query = PosRequestFields()
                                .always("token", realtimeToken)
                                .always("after_id", afterId)
                                .always("limit", 100)
                                .query();
    const QByteArray answer = co_await self->sendRaw(
        "GET", QStringLiteral("/v2/pos/realtime/events"), query, {}, std::nullopt);
    co_return asRecord(answer);
}

QCoro::Task<> PosApiClient::ackRealtimeEvent(qint64 eventId, QString realtimeToken)
{
    auto self = shared_from_this();
    const QUrlQuery query = PosRequestFields().always("token", realtimeToken).query();
    const QJsonObject body = PosRequestFields().always("event_id", eventId).body();
    co_await self->sendRaw("POST", QStringLiteral("/v2/pos/realtime/events/ack"), query,
                           self->writeHeaders(QStringLiteral("realtime-ack-%1").arg(eventId)),
                           body);
}

} // namespace quorvale
