// Applying one realtime event: notices, refreshes, printing, the acknowledgement and the last
// event id.
#include "features/realtime/application/pos_realtime_controller.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/realtime/application/pos_realtime_cashier.h"
#include "features/realtime/domain/pos_realtime_events.h"
#include "features/realtime/domain/pos_realtime_notice_list.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/preferences/pos_preferences_store.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"
#include "shared/printing/health/pos_printer_health_controller.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>

#include <limits>

namespace quorvale {

namespace {

using Events = PosRealtimeEvents;

// Ends an event's handling however it ends (applied only when `applied` was set), unless a
// rebuild already forgot every handling of the old build.
struct EventHandling {
    // Guards `end`, which holds a raw pointer to the controller: the destructor checks this first,
    // so a controller destroyed during a wait is not called.
    QPointer<PosRealtimeController> owner;
    qint64 eventId;
    std::function<void(qint64, bool)> end;
    std::function<bool()> current;
    // Stays false on an early return or an exception, so `endEvent` then files the id as failed.
    bool applied = false;
    // Runs when the locals of `applyEvent` are destroyed, which is before the awaiting
    // `handleEvent` resumes. `persistLastEventId` therefore sees the last event id that `endEvent`
    // has just moved.
    ~EventHandling()
    {
        if (owner && current())
            end(eventId, applied);
    }
};

} // namespace

// Keeps stored progress apart per restaurant and terminal: with restaurant 3 and terminal 7 the
// base gets the suffix ".r3.t7". Unless both ids are above zero, the base is returned as it is.
QString PosRealtimeController::scopedKey(const char *base) const
{
    const PosSessionState &session = m_scope.read(posSessionStateProvider);
    QString key = QString::fromLatin1(base);
    if (session.restaurantId > 0 && session.terminalId > 0)
        key += QStringLiteral(".r%1.t%2").arg(session.restaurantId).arg(session.terminalId);
    return key;
}

QString PosRealtimeController::lastEventIdPrefsKey() const
{
    return scopedKey(lastEventIdKey);
}

QString PosRealtimeController::acknowledgedNoticeKeysPrefsKey() const
{
    return scopedKey(acknowledgedNoticeKeysKey);
}

// Reads the last event id and the acknowledged notice keys once per build. Members are assigned
// only after all reads are done, so a rebuild during a wait leaves them alone.
QCoro::Task<> PosRealtimeController::loadStoredProgress(POSPreferencesStore &store)
{
    if (m_progressLoadedFor == m_buildGeneration)
        co_return;
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    // Both keys are worked out before the first wait, so a session change during the reads cannot
    // mix two terminals' values.
    const QString lastKey = lastEventIdPrefsKey();
    const QString keysKey = acknowledgedNoticeKeysPrefsKey();
    auto awaited = store.getInt(lastKey);
    std::optional<qint64> last = co_await std::move(awaited);
    // Remembers what the scoped key itself held, before the fallback below may fill `last`. With
    // 40 under the plain key only, `m_lastEventId` becomes 40 and `m_storedEventId` -1, and that
    // difference makes the next `persistLastEventId` write the id under the scoped key.
    const std::optional<qint64> stored = last;
    if (!last && lastKey != QLatin1String(lastEventIdKey)) {
        auto awaited2 = store.getInt(QString::fromLatin1(lastEventIdKey));
        last = co_await std::move(awaited2);
    }
    auto awaited3 = store.getString(keysKey);
    const std::optional<QString> keys = co_await std::move(awaited3);
    if (!self || !isCurrent(generation))
        co_return;
    m_lastEventId = last.value_or(0);
    m_storedEventId = stored.value_or(-1);
    m_acknowledgedKeys = PosRealtimeNoticeList::decodeAcknowledgedKeys(keys);
    m_progressLoadedFor = generation;
    PosRealtimeState next = m_state;
    next.lastEventId = m_lastEventId;
    setState(std::move(next));
}

// Fetches a new realtime token. A missing or non-text token counts as empty: it clears the old one
// unless `keepWhenEmpty` is set. An empty `m_token` also makes `applyEvent` skip acknowledgements.
QCoro::Task<> PosRealtimeController::refreshToken(std::shared_ptr<PosApiClient> client,
                                                  bool keepWhenEmpty)
{
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    const QJsonObject answer = co_await client->createRealtimeToken();
    if (!self || !isCurrent(generation))
        co_return;
    const QJsonValue token = answer.value(QLatin1String("token"));
    const QString text = token.isString() ? token.toString() : QString();
    if (!text.isEmpty() || !keepWhenEmpty)
        m_token = text;
}

void PosRealtimeController::notifyOperationalRefresh(bool refreshTables)
{
    PosRealtimeState next = m_state;
    // The tick goes up by one per call, so the new state differs from the last even when nothing
    // else in it changed.
    next.refreshTick += 1;
    setState(std::move(next));
    if (refreshTables)
        m_scope.read(posRealtimeCashierProvider).refreshTables();
}

// Lets several events share one reading of the printer list. A reading may be shared only if it
// began after the event arrived and used the same client. For events marked 5 and 6 and a reading
// begun at 7, both use that reading; an event marked 8 starts a new one. Without `receivedAt` a
// new reading is always started.
QCoro::Task<> PosRealtimeController::refreshPrinterConfiguration(
    std::shared_ptr<PosApiClient> client, std::optional<quint64> receivedAt)
{
    if (receivedAt && m_printerListRead && m_printerListRead->begun > *receivedAt
        && m_printerListRead->client.lock() == client) {
        // The future is copied out first, because another call may replace `m_printerListRead`
        // during the wait. If the reading has already finished, the wait ends at once.
        QFuture<void> done = m_printerListRead->done;
        co_await done;
        co_return;
    }
    const auto reading = std::make_shared<QPromise<void>>();
    reading->start();
    // Recorded before the first wait, so that events handled while the list is being read find
    // this reading and join it.
    m_printerListRead = PrinterListRead{nextServiceMark(), client, reading->future()};
    // However the read ends, the events waiting for it go on.
    const auto release = qScopeGuard([reading] { reading->finish(); });
    auto awaited = readPrinterList(std::move(client));
    co_await std::move(awaited);
}

// Fetches the restaurant's printers and hands the answer to the printer settings. Failures end
// here and do not reach the caller, so a print event goes on with the configuration already in
// place.
QCoro::Task<> PosRealtimeController::readPrinterList(std::shared_ptr<PosApiClient> client)
{
    // This is a reference into the session state and is used only before the first wait; use after
    // a wait would need a fresh read.
    const PosSessionState &session = m_scope.read(posSessionStateProvider);
    if (!client || session.phase != PosSessionPhase::authenticated || session.restaurantId <= 0)
        co_return;
    QPointer<PosRealtimeController> self(this);
    try {
        auto awaited4 = client->getPrinters(session.restaurantId);
        const QJsonObject answer = co_await std::move(awaited4);
        auto awaited5 = NetworkESCPOSPrinterSettings::syncCloudPrinterConfiguration(answer);
        co_await std::move(awaited5);
    } catch (...) {
        // The printers keep their last configuration.
        co_return;
    }
    // Reached only after a successful sync. The health check is refreshed only if its provider
    // already exists, and it is spawned so that waiting events are not held up by it.
    if (self && m_scope.exists(posPrinterHealthControllerProvider))
        posSpawn(m_scope.read(posPrinterHealthControllerProvider).refresh());
}

// Brings the printer configuration up to date before pending jobs are recovered, so that they are
// dispatched with the newest printers. The caller waits for the configuration but not for the
// jobs.
QCoro::Task<> PosRealtimeController::enqueuePrintTask(std::shared_ptr<PosApiClient> client,
                                                      std::optional<quint64> receivedAt)
{
    QPointer<PosRealtimeController> self(this);
    auto awaited6 = refreshPrinterConfiguration(client, receivedAt);
    co_await std::move(awaited6);
    if (!self)
        co_return;
    // Dispatcher and client are passed as parameters, not captured: a coroutine keeps its
    // parameters in its own frame, while captures would vanish with this temporary lambda at the
    // end of the statement.
    posSpawn([](POSServerPrintDispatcher &dispatcher,
                std::shared_ptr<PosApiClient> held) -> QCoro::Task<> {
        auto awaited7 = dispatcher.recoverPendingJobs(std::move(held));
        co_await std::move(awaited7);
    }(m_scope.read(posServerPrintDispatcherProvider), client));
}

// Puts the acknowledgement in the local queue and only then starts sending in the background. The
// event's handling thus waits for the queue entry, not for the server. Ids of zero or less are
// ignored.
QCoro::Task<> PosRealtimeController::enqueueRealtimeAck(std::shared_ptr<PosApiClient> client,
                                                        qint64 eventId)
{
    if (eventId <= 0)
        co_return;
    QPointer<PosRealtimeController> self(this);
    auto awaited8 = m_scope.read(posLocalQueueRepositoryProvider).enqueueRealtimeAck(eventId);
    co_await std::move(awaited8);
    if (!self)
        co_return;
    m_scope.invalidate(posLocalQueueSummaryProvider);
    posSpawn(drainRealtimeAcks(client));
}

// Returns once the stored id equals `m_lastEventId`, or when the build is replaced. If events 11,
// 12 and 13 end in one turn, the first caller writes 13 and the other two wake, find nothing left
// to write and return.
QCoro::Task<> PosRealtimeController::persistLastEventId(POSPreferencesStore &store)
{
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    // Every event's handling asks for the id to be stored before it counts as done. Those that
    // end in one turn of the event loop (a burst of frames) share one write: the first to ask
    // lets the turn finish and writes the newest id; the others wait for that write and write
    // again only when the id moved since.
    while (m_lastEventId != m_storedEventId) {
        if (m_progressWrite) {
            QFuture<void> written = m_progressWrite->future();
            co_await written;
            if (!self || !isCurrent(generation))
                co_return;
            // The condition is checked again after waking. If the awaited write failed, the ids
            // still differ and one of the waiters becomes the next writer.
            continue;
        }
        const auto writing = std::make_shared<QPromise<void>>();
        writing->start();
        m_progressWrite = writing;
        // However this write ends, whoever waits for it wakes up.
        const auto release = qScopeGuard([self, writing] {
            // Clears the member only if it still holds this write, not a later one. It has to come
            // before `finish()`, or a woken waiter could find the finished write still registered
            // and wait on it again.
            if (self && self->m_progressWrite == writing)
                self->m_progressWrite.reset();
            writing->finish();
        });
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !isCurrent(generation))
            co_return;
        // The id may move on while the store is writing. Recording this copy as stored, not the
        // current id, keeps the loop going: if 13 is written and the id reaches 15 meanwhile,
        // another round writes 15.
        const qint64 written = m_lastEventId;
        auto awaited9 = store.setInt(lastEventIdPrefsKey(), written);
        co_await std::move(awaited9);
        if (!self || !isCurrent(generation))
            co_return;
        m_storedEventId = written;
    }
}

// `handleEvent` calls this after `persistLastEventId`, so the published id follows the stored one.
void PosRealtimeController::publishLastEventId()
{
    PosRealtimeState next = m_state;
    next.lastEventId = m_lastEventId;
    setState(std::move(next));
}

// Files a finished event as applied or failed and moves `m_lastEventId` as far as it may go. With
// the last id at 10, 11 in flight and 12 and 13 applied, it stays at 10; once 11 is applied it
// jumps to 13. If 11 fails, it stays at 10 until 11 is delivered again and applied.
void PosRealtimeController::endEvent(qint64 eventId, bool applied, quint64 logEpoch)
{
    // A handling begun before a log reset is ignored, since its id belongs to the old numbering
    // and would upset the sets of the new one.
    if (logEpoch != m_logEpoch)
        return;
    m_eventsInFlight.remove(eventId);
    if (eventId <= m_lastEventId)
        return;
    (applied ? m_eventsApplied : m_eventsFailed).insert(eventId);
    // The last event id moves up to the newest applied event below every one still being
    // applied or failed.
    qint64 limit = std::numeric_limits<qint64>::max();
    for (const qint64 open : std::as_const(m_eventsInFlight))
        limit = std::min(limit, open);
    for (const qint64 failed : std::as_const(m_eventsFailed))
        limit = std::min(limit, failed);
    qint64 last = m_lastEventId;
    // Only ids known to be in flight or failed hold the last id back. A gap in the numbers does
    // not: with the last id at 10, nothing open and 14 applied, it moves to 14.
    for (const qint64 done : std::as_const(m_eventsApplied)) {
        if (done < limit)
            last = std::max(last, done);
    }
    if (last == m_lastEventId)
        return;
    m_lastEventId = last;
    // Ids covered by the last event id need no entry of their own, as `applyEvent` turns them away
    // by comparison. This keeps the set small.
    m_eventsApplied.removeIf([last](qint64 done) { return done <= last; });
}

// Applies one event, then stores and publishes progress. A duplicate, unreadable or abandoned
// event stops after the first step. The arrival mark is taken before any wait, so
// `refreshPrinterConfiguration` can tell which printer readings are newer than the event.
QCoro::Task<> PosRealtimeController::handleEvent(std::shared_ptr<PosApiClient> client,
                                                 POSPreferencesStore &store, QJsonObject event)
{
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    // A frame is handled as it arrives.
    auto applying = applyEvent(std::move(client), std::move(event), nextServiceMark());
    const bool applied = co_await std::move(applying);
    if (!applied || !self || !isCurrent(generation))
        co_return;
    auto awaited12 = persistLastEventId(store);
    co_await std::move(awaited12);
    if (self && isCurrent(generation))
        publishLastEventId();
}

// Returns true only when every step was passed. Work started with `posSpawn` runs on its own, and
// its failure does not make the event count as failed.
QCoro::Task<bool> PosRealtimeController::applyEvent(std::shared_ptr<PosApiClient> client,
                                                    QJsonObject event, quint64 receivedAt)
{
    const std::optional<PosRealtimeEnvelope> parsed = PosRealtimeEnvelope::fromJson(event);
    if (!parsed)
        co_return false;
    const PosRealtimeEnvelope envelope = *parsed;
    const qint64 eventId = envelope.eventId;
    // Turns away repeats that are already covered, being handled or applied. Failed ids are left
    // out on purpose, so that a new delivery of a failed event is tried again.
    if (eventId <= m_lastEventId || m_eventsInFlight.contains(eventId)
        || m_eventsApplied.contains(eventId))
        co_return false;
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    auto current = [self, generation] { return self && self->isCurrent(generation); };
    // Entered before the first wait, so a second delivery of the same event is refused meanwhile
    // and the last event id cannot pass this one.
    m_eventsInFlight.insert(eventId);
    m_eventsFailed.remove(eventId);
    const quint64 logEpoch = m_logEpoch;
    EventHandling handling{self, eventId,
                           [this, logEpoch](qint64 id, bool applied) {
                               endEvent(id, applied, logEpoch);
                           },
                           current};

    // Both references point into `envelope`, which lives in the coroutine frame and so stays valid
    // across the waits below.
    const QString &type = envelope.eventType;
    const QJsonObject &payload = envelope.payload;
    if (type == QLatin1String("print.task.created")) {
        auto awaited10 = enqueuePrintTask(client, receivedAt);
        co_await std::move(awaited10);
        if (!current())
            co_return false;
    }

    bool batchMatched = false;
    const QString batchNo = Events::firstString(payload, {"batch_no", "batchNo"});
    // When an open notice for the batch is matched here, "order.items_added" raises no new notice
    // below. The other batch events still may.
    if ((type == QLatin1String("order.items_added") || Events::isItemBatchResolutionEvent(type))
        && !batchNo.isEmpty()) {
        batchMatched = markItemBatchNoticeResolved(batchNo);
    }

    if (Events::isNoticeEvent(type)
        && !(type == QLatin1String("order.items_added") && batchMatched)) {
        // Read once and passed on, so the notice built later by `enrichManualTransferNotice` is in
        // the same language as this one.
        const QString language = currentLangCode();
        const std::optional<PosRealtimeNotice> notice = Events::noticeFromEvent(
            envelope, language, QDateTime::currentDateTimeUtc());
        if (notice) {
            announceIfLive(*notice, pushNotice(*notice), language);
            if (type == QLatin1String("payment.manual_transfer.proof_submitted"))
                posSpawn(enrichManualTransferNotice(client, envelope, *notice, language));
        }
    }

    if (Events::isOrderAcceptanceResolutionEvent(type)) {
        const qint64 orderId = Events::firstInt(payload, {"order_id", "orderId"});
        if (orderId > 0)
            markOrderNoticeResolved(orderId);
    }
    if (type == QLatin1String("catalog.changed"))
        m_scope.read(posRealtimeCashierProvider).loadCatalog(true);
    if (Events::isOperationalRefreshEvent(type))
        notifyOperationalRefresh(Events::shouldRefreshTables(type));
    if (type == QLatin1String("waiter_call.resolved")) {
        const QJsonValue callId = payload.value(QLatin1String("waiter_call_id"));
        // Only a JSON number is accepted. A call id sent as text gives 0 and resolves nothing.
        const qint64 waiterCallId = callId.isDouble() ? json::intValue(callId).value_or(0) : 0;
        if (waiterCallId > 0)
            markWaiterCallResolved(waiterCallId);
    }
    if (Events::isManualTransferResolutionEvent(type)) {
        const qint64 requestId = Events::firstInt(payload, {"request_id"});
        if (requestId > 0) {
            // Order acceptance notices are reconciled only when the resolved transfer leads to an
            // order id above zero.
            const qint64 orderId = resolveManualTransferNotice(
                requestId, Events::firstInt(payload, {"order_id", "orderId"}));
            if (orderId > 0)
                posSpawn(reconcileOrderAcceptanceNotices(client));
        }
    }

    // The log this event came from may have been reset meanwhile: its id then names an event
    // of the new log, which an acknowledgement sent now would mark as received.
    if (envelope.requiresAck && !m_token.isEmpty() && logEpoch == m_logEpoch) {
        auto awaited11 = enqueueRealtimeAck(client, eventId);
        co_await std::move(awaited11);
        if (!current())
            co_return false;
    }
    // Set last, so an exception in any step above, such as a failed queue write, leaves the event
    // failed and holds the last event id below it.
    handling.applied = true;
    co_return true;
}

// Fetches the details of a transfer request and pushes a fuller notice. It runs detached from
// `applyEvent`, so it takes its arguments by value. If the request fails, the first notice stays
// as it was.
QCoro::Task<> PosRealtimeController::enrichManualTransferNotice(
    std::shared_ptr<PosApiClient> client, PosRealtimeEnvelope event, PosRealtimeNotice notice,
    QString language)
{
    if (!client || notice.manualTransferRequestId <= 0)
        co_return;
    QPointer<PosRealtimeController> self(this);
    const quint64 generation = m_buildGeneration;
    QJsonObject request;
    try {
        auto awaited13 = client->getManualTransferRequest(notice.manualTransferRequestId);
        request = co_await std::move(awaited13);
    } catch (const PosApiException &) {
        co_return;
    }
    if (!self || !isCurrent(generation))
        co_return;
    // The notice may have been resolved or removed during the request; pushing the fuller one then
    // would bring it back.
    const bool stillListed
        = std::any_of(m_state.notices.cbegin(), m_state.notices.cend(), [&](const auto &listed) {
              return !listed.resolved && listed.eventId == notice.eventId
                  && listed.manualTransferRequestId == notice.manualTransferRequestId;
          });
    if (!stillListed)
        co_return;
    // Fetched values win over values of the same name in the event. Only this coroutine's own copy
    // of the event changes.
    for (auto it = request.constBegin(); it != request.constEnd(); ++it)
        event.payload.insert(it.key(), it.value());
    if (const auto enriched
        = Events::noticeFromEvent(event, language, QDateTime::currentDateTimeUtc())) {
        PosRealtimeNotice replacement = *enriched;
        // Keeps the time of the first notice, because the rebuilt one was given the current time.
        // `announceIfLive` is not called again for it.
        replacement.createdAt = notice.createdAt;
        pushNotice(replacement);
    }
}

} // namespace quorvale
