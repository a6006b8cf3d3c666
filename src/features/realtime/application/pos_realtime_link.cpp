// The realtime link of a signed-in terminal: token, replay, socket, reconnection and the
// recovery pass.
#include "features/realtime/application/pos_realtime_controller.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/realtime/application/pos_realtime_queue_processor.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/printing/queue/pos_print_queue_processor.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/local_queue/pos_local_sync_queue_processor.h"
#include "shared/preferences/pos_preferences_store.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>

#include <utility>

namespace quorvale {

namespace {

QCoro::Task<> sendAck(QPointer<PosRealtimeController> controller,
                      std::shared_ptr<PosApiClient> client, QString token, qint64 eventId)
{
    if (!controller || token.isEmpty())
        throw PosApiException(0, QStringLiteral("NO_REALTIME_TOKEN"),
                              QStringLiteral("No realtime token."));
    auto awaited = client->ackRealtimeEvent(eventId, token);
    co_await std::move(awaited);
}

} // namespace

std::chrono::milliseconds PosRealtimeController::scaled(std::chrono::milliseconds delay) const
{
    return m_scope.read(posDelayProvider).scaled(delay);
}

QUrl PosRealtimeController::websocketUri(const QString &baseUrl, const QString &token,
                                         qint64 afterId)
{
    const QUrl base(baseUrl);
    QUrl uri;
    uri.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                          : QStringLiteral("ws"));
    uri.setHost(base.host());
    uri.setPort(base.port());
    uri.setPath(QStringLiteral("/v2/pos/realtime/ws"));
    // Encoded here: QUrlQuery would leave "+" and "&" of a token as they are.
    uri.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token))
                 + QStringLiteral("&after_id=") + QString::number(afterId));
    return uri;
}

void PosRealtimeController::build(bool authenticated)
{
    if (!authenticated) {
        dispose();
        return;
    }
    const quint64 generation = m_buildGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (isCurrent(generation))
            posSpawn(start());
    });
}

void PosRealtimeController::dispose()
{
    cancelNoticeReminder();
    m_reconnectTimer.stop();
    m_recoveryTimer.stop();
    m_recoveryTimer.disconnect(this);
    if (std::unique_ptr<POSRealtimeConnection> connection = std::move(m_connection)) {
        connection->disconnect(this);
        connection->close();
        connection.release()->deleteLater();
    }
    m_linkClient.reset();
    m_token.clear();
    m_starting = false;
    m_recovering = false;
}

QCoro::Task<> PosRealtimeController::start()
{
    if (m_starting)
        co_return;
    std::shared_ptr<PosApiClient> client = m_scope.read(posApiClientProvider);
    if (!client || m_scope.read(posSessionStateProvider).phase != PosSessionPhase::authenticated)
        co_return;
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    m_starting = true;
    POSPreferencesStore &store = preferences();
    bool loaded = false;
    try {
        auto awaited2 = loadStoredProgress(store);
        co_await std::move(awaited2);
        if (self && isCurrent(generation))
            co_await loadAlertSettings();
        loaded = true;
    } catch (...) {
        // The next build starts again; nothing is scheduled.
    }
    if (loaded && self && isCurrent(generation)) {
        auto awaited3 = connectLink(client, store, generation);
        co_await std::move(awaited3);
    }
    if (self && isCurrent(generation))
        m_starting = false;
}

QCoro::Task<> PosRealtimeController::catchUp(std::shared_ptr<PosApiClient> client,
                                             POSPreferencesStore &store, quint64 generation)
{
    QPointer<PosRealtimeController> self(this);
    auto current = [&] { return self && isCurrent(generation); };
    // Acknowledgements queued earlier go out once the first page has shown whether the
    // service's log was reset meanwhile (then they are for the old log and never go out).
    auto awaited4 = replayMissedEvents(client, store, true);
    co_await std::move(awaited4);
    if (!current())
        co_return;
    auto awaited5 = reconcileOrderAcceptanceNotices(client);
    co_await std::move(awaited5);
    if (!current())
        co_return;
    auto awaited6 = recoverPendingItemBatchNotices(client);
    co_await std::move(awaited6);
    if (!current())
        co_return;
    auto awaited7 = recoverPendingManualTransferNotices(client);
    co_await std::move(awaited7);
}

QCoro::Task<> PosRealtimeController::connectLink(std::shared_ptr<PosApiClient> client,
                                                 POSPreferencesStore &store, quint64 generation)
{
    QPointer<PosRealtimeController> self(this);
    auto current = [&] { return self && isCurrent(generation); };
    bool failed = false;
    try {
        auto awaited8 = refreshToken(client, false);
        co_await std::move(awaited8);
        if (!current())
            co_return;
        if (m_token.isEmpty()) {
            scheduleReconnect();
            co_return;
        }
        m_catchingUp = true;
        std::exception_ptr caught;
        try {
            auto awaited9 = catchUp(client, store, generation);
            co_await std::move(awaited9);
        } catch (...) {
            caught = std::current_exception();
        }
        if (!current())
            co_return;
        m_catchingUp = false;
        if (caught)
            std::rethrow_exception(caught);
        remindFirstActiveNotice();
        posSpawn(recoverPendingPrintJobs(client));
        posSpawn(drainRealtimeAcks(client));
        startRecoveryTimer(client);
        const QUrl uri = websocketUri(client->baseUrl(), m_token, m_lastEventId);
        m_connection = platform().connect(uri);
        m_linkClient = client;
        POSRealtimeConnection *connection = m_connection.get();
        connect(connection, &POSRealtimeConnection::textReceived, this,
                &PosRealtimeController::handleMessage);
        connect(connection, &POSRealtimeConnection::failed, this,
                [this, connection] { handleDisconnected(connection); });
        connect(connection, &POSRealtimeConnection::ended, this,
                [this, connection] { handleDisconnected(connection); });
        PosRealtimeState next = m_state;
        next.connected = true;
        setState(std::move(next));
    } catch (...) {
        failed = true;
    }
    if (failed && current())
        handleDisconnected(nullptr);
}

void PosRealtimeController::handleMessage(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject() || !m_linkClient)
        return;
    // A frame whose handling fails (its acknowledgement could not be queued) stays unapplied
    // and comes again with the next replay.
    posSpawn(handleEvent(m_linkClient, preferences(), document.object()));
}

void PosRealtimeController::handleDisconnected(POSRealtimeConnection *connection)
{
    if (connection && connection != m_connection.get())
        return;
    if (std::unique_ptr<POSRealtimeConnection> gone = std::move(m_connection)) {
        gone->disconnect(this);
        gone->close();
        gone.release()->deleteLater();
    }
    m_linkClient.reset();
    PosRealtimeState next = m_state;
    next.connected = false;
    setState(std::move(next));
    scheduleReconnect();
}

void PosRealtimeController::scheduleReconnect()
{
    m_reconnectTimer.start(scaled(reconnectDelay));
}

QCoro::Task<> PosRealtimeController::replayMissedEvents(std::shared_ptr<PosApiClient> client,
                                                        POSPreferencesStore &store,
                                                        bool drainOnceChecked)
{
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    auto current = [&] { return self && isCurrent(generation); };
    bool resetDone = false;
    // Where the next page starts: past the page before, even where the last event id stays
    // behind an event that a frame is still applying.
    qint64 after = m_lastEventId;
    for (;;) {
        auto awaited10 = client->listRealtimeEvents(m_token, after);
        const QJsonObject page = co_await std::move(awaited10);
        if (!current())
            co_return;
        // Every event of the page was logged before the page was answered.
        const quint64 received = nextServiceMark();
        const qint64 maxEventId
            = json::intValue(page.value(QLatin1String("max_event_id"))).value_or(0);
        if (maxEventId < m_lastEventId && !resetDone) {
            // The service holds nothing as new as ours (its log was reset): start over once.
            // Events of the old log still being applied are forgotten with it, and so are its
            // acknowledgements not sent yet: their ids may name events of the new log. Until
            // they are closed the old id stays, so that a failure here resets again next time.
            m_eventsInFlight.clear();
            m_eventsApplied.clear();
            m_eventsFailed.clear();
            ++m_logEpoch;
            auto closing = m_scope.read(posRealtimeQueueProcessorProvider).closeAcksOfResetLog();
            co_await std::move(closing);
            if (!current())
                co_return;
            m_lastEventId = 0;
            auto awaited11 = persistLastEventId(store);
            co_await std::move(awaited11);
            if (!current())
                co_return;
            publishLastEventId();
            resetDone = true;
            after = 0;
            continue;
        }
        if (std::exchange(drainOnceChecked, false))
            posSpawn(drainRealtimeAcks(client));
        const qint64 pageStart = after;
        // The page's events are applied one after the other and the last event id is stored
        // once for all of them: after a crash within the page they come again, and every
        // effect that lasts (a queued acknowledgement, a print job) is kept once by its key.
        std::exception_ptr failure;
        try {
            for (const QJsonValue &item : page.value(QLatin1String("items")).toArray()) {
                if (!item.isObject())
                    continue;
                const QJsonObject event = item.toObject();
                after = std::max(after, json::intValue(event.value(QLatin1String("event_id")))
                                            .value_or(0));
                auto awaited12 = applyEvent(client, event, received);
                co_await std::move(awaited12);
                if (!current())
                    co_return;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            auto awaited13 = persistLastEventId(store);
            co_await std::move(awaited13);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (!current())
            co_return;
        publishLastEventId();
        if (failure)
            std::rethrow_exception(failure);
        // A page that moved nothing forward ends the replay even when more is announced; the
        // next pass resumes, so a confused service is not asked again and again.
        if (page.value(QLatin1String("has_more")).toBool() != true || after <= pageStart)
            co_return;
    }
}

void PosRealtimeController::startRecoveryTimer(std::shared_ptr<PosApiClient> client)
{
    m_recoveryTimer.stop();
    m_recoveryTimer.disconnect(this);
    connect(&m_recoveryTimer, &QTimer::timeout, this,
            [this, client] { posSpawn(recoverRealtime(client)); });
    m_recoveryTimer.start(scaled(recoveryInterval));
}

QCoro::Task<> PosRealtimeController::recoverRealtime(std::shared_ptr<PosApiClient> client)
{
    if (m_recovering
        || m_scope.read(posSessionStateProvider).phase != PosSessionPhase::authenticated)
        co_return;
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    auto current = [&] { return self && isCurrent(generation); };
    m_recovering = true;
    try {
        auto awaited13 = refreshToken(client, true);
        co_await std::move(awaited13);
        if (current()) {
            auto awaited14 = replayMissedEvents(client, preferences());
            co_await std::move(awaited14);
        }
        if (current()) {
            auto awaited15 = drainRealtimeAcks(client);
            co_await std::move(awaited15);
        }
        if (current()) {
            auto awaited16 = recoverPendingPrintJobs(client);
            co_await std::move(awaited16);
        }
        if (current()) {
            auto awaited17 = reconcileOrderAcceptanceNotices(client);
            co_await std::move(awaited17);
        }
        if (current()) {
            auto awaited18 = recoverPendingItemBatchNotices(client);
            co_await std::move(awaited18);
        }
    } catch (...) {
        // The next pass comes in 20 s.
    }
    if (current())
        m_recovering = false;
}

QCoro::Task<> PosRealtimeController::recoverPendingPrintJobs(std::shared_ptr<PosApiClient> client)
{
    QPointer<PosRealtimeController> self(this);
    bool failed = false;
    try {
        POSServerPrintDispatcher &dispatcher = m_scope.read(posServerPrintDispatcherProvider);
        auto awaited19 = dispatcher.recoverPendingJobs(client, [self, client]() -> QCoro::Task<> {
            if (self)
                return self->refreshPrinterConfiguration(client);
            return []() -> QCoro::Task<> { co_return; }();
        });
        co_await std::move(awaited19);
    } catch (...) {
        failed = true;
    }
    if (failed && self) {
        auto awaited20 = processPrintQueueAndSync(client);
        co_await std::move(awaited20);
    }
}

QCoro::Task<> PosRealtimeController::processPrintQueueAndSync(std::shared_ptr<PosApiClient> client)
{
    QPointer<PosRealtimeController> self(this);
    auto awaited21 = m_scope.read(posPrintQueueProcessorProvider).processDuePrintJobs({}, 5, nullptr);
    co_await std::move(awaited21);
    if (!self)
        co_return;
    auto awaited22 = m_scope.read(posLocalSyncQueueProcessorProvider)
        .processDueSyncActions(5, [client](POSLocalQueueTask task) {
            return POSLocalSyncQueueProcessor::sendWithClient(client, std::move(task));
        });
    co_await std::move(awaited22);
}

QCoro::Task<> PosRealtimeController::drainRealtimeAcks(std::shared_ptr<PosApiClient> client)
{
    if (m_token.isEmpty() || !client)
        co_return;
    QPointer<PosRealtimeController> self(this);
    try {
        // The token is read when each acknowledgement goes out: rows queued under an older
        // token are sent with the current one.
        auto awaited23 = m_scope.read(posRealtimeQueueProcessorProvider)
            .processRealtimeAcks([self, client](qint64 eventId) {
                return sendAck(self, client, self ? self->m_token : QString(), eventId);
            });
        co_await std::move(awaited23);
    } catch (...) {
        if (self)
            m_scope.invalidate(posLocalQueueSummaryProvider);
    }
}

} // namespace quorvale
