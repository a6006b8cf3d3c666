/*
 * Answers a terminal's realtime requests from per-terminal event logs held in memory. A token
 * request ties a new token to the terminal named in its header, and replay, acknowledgement and
 * WebSocket calls find their terminal through that token. raise() appends to a log and pushes to
 * the sockets open for that terminal, while replay() and socketOpened() read the same log from a
 * given id onwards. Public switches such as pushing and failingAcks change the answers while a
 * test runs.
 */
#include "support/fake_realtime_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <algorithm>

namespace quorvale::test {

FakeRealtimeService::FakeRealtimeService(FakeCloud &cloud, RouteInstaller install,
                                         QObject *parent)
    : QObject(parent), m_cloud(cloud)
{
    // Without an installer the routes go straight to the cloud. The handlers installed below
    // capture this object, so it must be alive while the cloud serves them.
    if (!install) {
        install = [&cloud](const QByteArray &method, const QString &pattern,
                           FakeCloud::Handler handler) { cloud.on(method, pattern, handler); };
    }
    install("POST", QStringLiteral("/v2/pos/realtime-tokens"),
            [this](const RecordedRequest &r) { return token(r); });
    install("GET", QStringLiteral("/v2/pos/realtime/events"),
            [this](const RecordedRequest &r) { return replay(r); });
    install("POST", QStringLiteral("/v2/pos/realtime/events/ack"),
            [this](const RecordedRequest &r) { return ack(r); });
    // Upgrades never get here; a plain GET of the socket's path does.
    install("GET", QString::fromLatin1(socketPath), [](const RecordedRequest &) {
        return FakeReply::error(400, QStringLiteral("UPGRADE_REQUIRED"),
                                QStringLiteral("Open this path as a WebSocket."));
    });
    cloud.acceptWebSockets(QString::fromLatin1(socketPath));
    connect(&cloud, &FakeCloud::webSocketOpened, this, &FakeRealtimeService::socketOpened);
}

std::optional<QString> FakeRealtimeService::terminalOf(const QString &token) const
{
    // Nothing here takes a token out again: one token serves any number of calls, and the lifetime
    // in the token answer is only reported, not enforced.
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.constEnd())
        return std::nullopt;
    return *it;
}

QList<qint64> FakeRealtimeService::ackedIds(const QString &terminalId) const
{
    // Ids come in the order the acknowledgements were accepted, and an id acknowledged twice is
    // listed twice.
    QList<qint64> ids;
    for (const Ack &ack : m_acks) {
        if (ack.terminalId == terminalId)
            ids.append(ack.eventId);
    }
    return ids;
}

qsizetype FakeRealtimeService::Log::firstAfter(qint64 eventId) const
{
    // Needs ids in ascending order, which raise() ensures. With ids 1 to 5, firstAfter(3) gives
    // index 3, where event 4 sits; an id at or past the newest gives the size of the log, so
    // nothing follows.
    return std::upper_bound(ids.cbegin(), ids.cend(), eventId) - ids.cbegin();
}

qint64 FakeRealtimeService::raise(const QString &terminalId, const QString &type,
                                  const QJsonObject &payload, bool requiresAck)
{
    Log &log = m_logs[terminalId];
    // Each terminal counts on its own from 1, without gaps.
    const qint64 id = log.ids.isEmpty() ? 1 : log.ids.last() + 1;
    const QJsonObject event{
        {QStringLiteral("event_id"), id},
        {QStringLiteral("event_type"), type},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("requires_ack"), requiresAck},
        {QStringLiteral("priority"), QStringLiteral("normal")},
        {QStringLiteral("created_at"),
         QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
    };
    // ids and events must grow together, since an index found in one is used in the other.
    log.ids.append(id);
    log.events.append(event);
    // An event that is not pushed stays in the log, so a replay or a later socket can still
    // deliver it.
    if (pushing) {
        const QString frame = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
        for (auto it = m_sockets.constBegin(); it != m_sockets.constEnd(); ++it) {
            if (it.value() == terminalId)
                it.key()->sendTextMessage(frame);
        }
    }
    emit eventRaised(terminalId, id);
    return id;
}

FakeReply FakeRealtimeService::token(const RecordedRequest &request)
{
    if (!issueTokens)
        return FakeReply::json({});
    // The counter makes each token unique even for the same terminal: T1 asking twice in a row
    // gets rt-T1-1 and then rt-T1-2. Empty answers do not count as issued.
    const QString token = QStringLiteral("rt-%1-%2")
                              .arg(QString::fromUtf8(request.header("x-terminal-id")))
                              .arg(++m_tokenCount);
    m_tokens.insert(token, QString::fromUtf8(request.header("x-terminal-id")));
    return FakeReply::json({{QStringLiteral("token"), token},
                            {QStringLiteral("expires_in"), 300}});
}

FakeReply FakeRealtimeService::replay(const RecordedRequest &request)
{
    const auto terminal = terminalOf(request.query.queryItemValue(QStringLiteral("token")));
    if (!terminal)
        return FakeReply::error(401, QStringLiteral("REALTIME_TOKEN_INVALID"),
                                QStringLiteral("Realtime token is not valid."));
    const qint64 after = request.query.queryItemValue(QStringLiteral("after_id")).toLongLong();
    qint64 limit = request.query.queryItemValue(QStringLiteral("limit")).toLongLong();
    // A missing or unreadable limit parses as 0 and so gets the default too.
    if (limit <= 0)
        limit = 100;
    // value() gives an empty log for a terminal without events and does not create an entry.
    const Log log = m_logs.value(*terminal);
    const qsizetype first = log.firstAfter(after);
    // With 5 events, after_id 2 and limit 2, first is 2 and end is 4: the page holds events 3 and
    // 4 and more follow. Asking again after 4 gives event 5 alone and no more.
    const qsizetype end = first + std::min<qint64>(limit, log.events.size() - first);
    QJsonArray items;
    for (qsizetype i = first; i < end; ++i)
        items.append(log.events.at(i));
    const bool more = end < log.events.size();
    // The newest id of the whole log, not of this page, so a client can tell how far behind it is.
    const qint64 maxId = maxEventIdOverride.value_or(log.ids.isEmpty() ? 0 : log.ids.last());
    return FakeReply::json({{QStringLiteral("items"), items},
                            {QStringLiteral("max_event_id"), maxId},
                            {QStringLiteral("has_more"), more || alwaysHasMore}});
}

FakeReply FakeRealtimeService::ack(const RecordedRequest &request)
{
    const QString token = request.query.queryItemValue(QStringLiteral("token"));
    const auto terminal = terminalOf(token);
    if (!terminal)
        return FakeReply::error(401, QStringLiteral("REALTIME_TOKEN_INVALID"),
                                QStringLiteral("Realtime token is not valid."));
    // Checked after the token, so a 401 does not use up one of the planned failures. A failed
    // acknowledgement is not recorded.
    if (failingAcks > 0) {
        --failingAcks;
        return FakeReply::error(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("Try later."));
    }
    m_acks.append({*terminal, request.json().value(QLatin1String("event_id")).toInteger(), token,
                   request.header("idempotency-key")});
    return FakeReply::json({{QStringLiteral("ok"), true}});
}

void FakeRealtimeService::socketOpened(QWebSocket *socket)
{
    const QUrlQuery query(socket->requestUrl());
    const auto terminal = terminalOf(query.queryItemValue(QStringLiteral("token")));
    if (!terminal) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    // Registered even while pushing is off, so the socket gets events raised after pushing is
    // turned on again.
    m_sockets.insert(socket, *terminal);
    // Whichever signal comes first removes the entry and the other finds nothing. The pointer
    // serves only as a key here, so it is not followed during destruction.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_sockets.remove(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { m_sockets.remove(socket); });
    // Events logged after the terminal's "after_id" that it has not seen yet come first.
    const qint64 after = query.queryItemValue(QStringLiteral("after_id")).toLongLong();
    if (!pushing)
        return;
    const Log log = m_logs.value(*terminal);
    for (qsizetype i = log.firstAfter(after); i < log.events.size(); ++i)
        socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(log.events.at(i)).toJson(QJsonDocument::Compact)));
}

} // namespace quorvale::test
