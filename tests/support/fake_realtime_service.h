#pragma once

#include "support/fake_cloud.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvale::test {

// The service's realtime side on a FakeCloud: realtime tokens, an event log per terminal (by
// its "X-Terminal-Id"), the paged replay, acknowledgements and the WebSocket that pushes new
// events to the terminal whose token opened it.
class FakeRealtimeService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *socketPath = "/v2/pos/realtime/ws";

    // How a route is put on the cloud; by default `FakeCloud::on`. A host that logs its routes
    // passes its own.
    using RouteInstaller = std::function<void(const QByteArray &method, const QString &pattern,
                                              FakeCloud::Handler handler)>;

    explicit FakeRealtimeService(FakeCloud &cloud, RouteInstaller install = {},
                                 QObject *parent = nullptr);

    // Appends an event with the terminal's next id and pushes it to its open sockets (unless
    // pushing is off); gives the id.
    qint64 raise(const QString &terminalId, const QString &type, const QJsonObject &payload = {},
                 bool requiresAck = false);
    QList<QJsonObject> events(const QString &terminalId) const
    {
        return m_logs.value(terminalId).events;
    }
    // The id of the newest event of a terminal's log, 0 for none.
    qint64 newestEventId(const QString &terminalId) const
    {
        const QList<qint64> &ids = m_logs.value(terminalId).ids;
        return ids.isEmpty() ? 0 : ids.last();
    }

    struct Ack {
        QString terminalId;
        qint64 eventId = 0;
        QString token;
        QByteArray idempotencyKey;
    };
    QList<Ack> acks() const { return m_acks; }
    QList<qint64> ackedIds(const QString &terminalId) const;
    int tokensIssued() const { return m_tokenCount; }

    // Events logged but not pushed, as if the socket had missed them.
    bool pushing = true;
    // The token answer; empty gives {} (no token).
    bool issueTokens = true;
    // Overrides the "max_event_id" of replay pages (a service whose log was reset).
    std::optional<qint64> maxEventIdOverride;
    // Acknowledgements that fail with 503 before one is accepted.
    int failingAcks = 0;
    // Replay pages answer "has_more" true even on their last page.
    bool alwaysHasMore = false;

signals:
    void eventRaised(const QString &terminalId, qint64 eventId);

private:
    FakeReply token(const RecordedRequest &request);
    FakeReply replay(const RecordedRequest &request);
    FakeReply ack(const RecordedRequest &request);
    void socketOpened(QWebSocket *socket);
    std::optional<QString> terminalOf(const QString &token) const;

    // One terminal's events in the order raised; ids grow, so the events after an id are found
    // by a search of `ids` rather than a walk through the log.
    struct Log {
        QList<qint64> ids;
        QList<QJsonObject> events;
        qsizetype firstAfter(qint64 eventId) const;
    };

    FakeCloud &m_cloud;
    QHash<QString, Log> m_logs;
    QHash<QString, QString> m_tokens; // token -> terminal
    QHash<QWebSocket *, QString> m_sockets;
    QList<Ack> m_acks;
    int m_tokenCount = 0;
};

} // namespace quorvale::test
