#pragma once

#include "core/scope.h"
#include "features/realtime/domain/pos_item_batch_review.h"
#include "features/realtime/domain/pos_realtime_models.h"

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class POSPreferencesStore;
class POSRealtimeConnection;
class POSRealtimePlatform;
class PosApiClient;
class PosRealtimeCashier;

// Holds the terminal's realtime link while a staff member is signed in, turns the service's
// events into notices, and announces new notices with a sound and speech. QML keeps the one
// instance for the application's life: a session change returns it to its first state in place
// and a newer generation makes whatever the old one still awaits drop itself.
//
// Every task it awaits is made in a statement of its own: GCC 12 destroys temporaries of a
// co_await full-expression twice.
class PosRealtimeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY stateChanged)
    Q_PROPERTY(bool alertSoundEnabled READ alertSoundEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool voiceEnabled READ voiceEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool popupEnabled READ popupEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString alertSoundKey READ alertSoundKey NOTIFY stateChanged)
    Q_PROPERTY(qint64 refreshTick READ refreshTick NOTIFY stateChanged)
    Q_PROPERTY(QVariantList alertSoundOptions READ alertSoundOptions CONSTANT)
    Q_PROPERTY(QVariantList notices READ noticesForQml NOTIFY stateChanged)
public:
    static constexpr const char *alertSoundEnabledKey = "pos.realtime.alert_sound_enabled";
    static constexpr const char *voiceEnabledKey = "pos.realtime.voice_enabled";
    static constexpr const char *popupEnabledKey = "pos.realtime.popup_enabled";
    static constexpr const char *alertSoundKeyKey = "pos.realtime.alert_sound_key";
    // The older single switch for sound and voice: read as their default, never written.
    static constexpr const char *legacySoundEnabledKey = "pos.realtime.sound_enabled";
    // Both followed by the session's scope suffix (".r12.t7") when it has one.
    static constexpr const char *lastEventIdKey = "pos.realtime.last_event_id";
    static constexpr const char *acknowledgedNoticeKeysKey = "pos.realtime.acknowledged_notice_keys";

    explicit PosRealtimeController(Scope &scope, QObject *parent = nullptr);
    ~PosRealtimeController() override;

    const PosRealtimeState &state() const { return m_state; }
    bool connected() const { return m_state.connected; }
    bool alertSoundEnabled() const { return m_state.alertSoundEnabled; }
    bool voiceEnabled() const { return m_state.voiceEnabled; }
    bool popupEnabled() const { return m_state.popupEnabled; }
    QString alertSoundKey() const { return m_state.alertSoundKey; }
    qint64 refreshTick() const { return m_state.refreshTick; }
    QVariantList alertSoundOptions() const;
    QVariantList noticesForQml() const;

    // Alert settings: the state changes at once, then the preference is written.
    QCoro::Task<> setAlertSoundEnabled(bool enabled);
    QCoro::Task<> setVoiceEnabled(bool enabled);
    QCoro::Task<> setPopupEnabled(bool enabled);
    // Only the keys of the alert sound options; any other is ignored.
    QCoro::Task<> setAlertSoundKey(QString key);
    // The same for QML, without waiting.
    Q_INVOKABLE void requestAlertSoundEnabled(bool enabled);
    Q_INVOKABLE void requestVoiceEnabled(bool enabled);
    Q_INVOKABLE void requestPopupEnabled(bool enabled);
    Q_INVOKABLE void requestAlertSoundKey(const QString &key);
    // Plays the chosen sound once, whether alerts are on or not.
    Q_INVOKABLE void previewAlertSound();

    // Reads the alert settings into the state; a failing store throws.
    QCoro::Task<> loadAlertSettings();

    // Announcements: each runs under a new generation; a newer one, or a staff gesture that
    // cancels, makes an older one skip whatever step follows its current wait.
    void scheduleNoticeReminder(const QString &message, const QString &language);
    void remindFirstActiveNotice();
    void cancelNoticeReminder();
    void stopNoticeReminder();
    quint64 reminderGeneration() const { return m_reminderGeneration; }

    // The notice list. Resolving marks notices resolved and hidden; they stay listed until a
    // newer notice of the same matter replaces them or they fall beyond the 50th place.
    // True when the pushed notice is to be announced.
    bool pushNotice(const PosRealtimeNotice &incoming);
    void replaceNoticeState(QList<PosRealtimeNotice> notices);
    void markOrderNoticeResolved(qint64 orderId);
    // True when an unresolved notice of the batch was resolved.
    bool markItemBatchNoticeResolved(const QString &batchNo);
    void markWaiterCallResolved(qint64 waiterCallId);
    // Also lifts the suppression the request caused; gives the order id (the given one, else
    // that of the request's first notice with an order, else 0).
    Q_INVOKABLE qint64 resolveManualTransferNotice(qint64 requestId, qint64 orderId = 0);
    void updateOrderConfirmationPrint(qint64 orderId,
                                      const OrderConfirmationPrintSummary &summary);
    // Staff gestures: dismissing remembers the notice's matter across restarts.
    Q_INVOKABLE void dismissNotice(qint64 eventId);
    Q_INVOKABLE void snoozeNotice(qint64 eventId);
    Q_INVOKABLE void snoozeAllNotices();
    // Re-checks the orders of acceptance notices against the service.
    QCoro::Task<> reconcileOrderAcceptanceNotices(std::shared_ptr<PosApiClient> client);

    // Staff decisions taken on a notice. Each sends one request through the signed-in
    // session's client and follows its outcome at once, before the service's event arrives. A
    // 401 signs the staff member out; every error answer becomes a RealtimeActionFailure; no
    // client is a std::logic_error ("POS client is not ready"). One action per order at a time:
    // another one on the same order meanwhile sends nothing and returns at once.
    QCoro::Task<> acceptOrderNotice(PosRealtimeNotice notice);
    QCoro::Task<> rejectOrderNotice(PosRealtimeNotice notice);
    QCoro::Task<> cancelPendingPaymentOrderNotice(PosRealtimeNotice notice);
    // The number of print jobs the service queued; 0 when nothing was sent.
    QCoro::Task<int> printOrderConfirmationNotice(PosRealtimeNotice notice);
    QCoro::Task<int> printPaymentConfirmationNotice(PosRealtimeNotice notice);
    QCoro::Task<> resolveWaiterCallNotice(PosRealtimeNotice notice);
    // A guest's addition: its review read from the order, and the decision on it. The review
    // fails with a RealtimeActionFailure ("BAD_REQUEST" for a notice without order or batch,
    // "POS_SESSION_REQUIRED" without a client, the codes of PosItemBatchReview::fromOrder, or
    // the service's); an addition found decided resolves its notices too. A decision gives
    // false when it sent nothing because another action of the order runs; a blank reason is
    // refused before anything else.
    QCoro::Task<PosItemBatchReview> loadItemBatchReview(PosRealtimeNotice notice);
    QCoro::Task<bool> acceptItemBatchNotice(PosRealtimeNotice notice);
    QCoro::Task<bool> rejectItemBatchNotice(PosRealtimeNotice notice, QString reason);
    // False when the order is unknown or already has an action in flight.
    bool beginOrderAction(qint64 orderId);
    void endOrderAction(qint64 orderId);

    bool isNoticeAcknowledged(const PosRealtimeNotice &notice) const;
    QCoro::Task<> rememberNoticeAcknowledged(PosRealtimeNotice notice);
    const QStringList &acknowledgedKeys() const { return m_acknowledgedKeys; }

    // Applies one event envelope, whether pushed, replayed or forged by a recovery pass, then
    // stores the last event id.
    QCoro::Task<> handleEvent(std::shared_ptr<PosApiClient> client, POSPreferencesStore &store,
                              QJsonObject event);
    // Moves the refresh counter; the cashier's tables are refreshed too when asked.
    void notifyOperationalRefresh(bool refreshTables);
    // Reads the restaurant's printers into the printer settings; a failed read leaves them as
    // they are. Given when the event that asks was received (`nextServiceMark`), a read with the
    // same client begun since then serves it, under way or done: the list cannot have changed
    // between them in a way the event needs. Otherwise a read of its own begins.
    QCoro::Task<> refreshPrinterConfiguration(std::shared_ptr<PosApiClient> client,
                                              std::optional<quint64> receivedAt = std::nullopt);
    QCoro::Task<> enqueuePrintTask(std::shared_ptr<PosApiClient> client,
                                   std::optional<quint64> receivedAt = std::nullopt);
    QCoro::Task<> enqueueRealtimeAck(std::shared_ptr<PosApiClient> client, qint64 eventId);
    // Stores the last event id when it moved since it was last stored.
    QCoro::Task<> persistLastEventId(POSPreferencesStore &store);
    // Asks the service for a realtime token and keeps it; an empty answer replaces the held
    // token only when `keepWhenEmpty` is false.
    QCoro::Task<> refreshToken(std::shared_ptr<PosApiClient> client, bool keepWhenEmpty);
    bool hasToken() const { return !m_token.isEmpty(); }
    // The last applied event id and the acknowledged keys as stored for this session.
    QCoro::Task<> loadStoredProgress(POSPreferencesStore &store);
    // Every event up to this id has been applied (or was not to be): frames are applied side
    // by side, so a newer event may finish while an older one still runs, and the id stays
    // below the older one until it has finished. A restart replays from here.
    qint64 lastEventId() const { return m_lastEventId; }

    // The preference keys of the current session.
    QString lastEventIdPrefsKey() const;
    QString acknowledgedNoticeKeysPrefsKey() const;

    // The link. `build` runs with every session record: signed in, a start follows right
    // after; otherwise everything stops.
    void build(bool authenticated);
    QCoro::Task<> start();
    // `drainOnceChecked`: the queued acknowledgements are drained as soon as the first page has
    // shown whether the log was reset.
    QCoro::Task<> replayMissedEvents(std::shared_ptr<PosApiClient> client,
                                     POSPreferencesStore &store, bool drainOnceChecked = false);
    // The 20 s pass: events, acknowledgements, print jobs and open decisions caught up over
    // REST, whether the socket is up or not.
    QCoro::Task<> recoverRealtime(std::shared_ptr<PosApiClient> client);
    QCoro::Task<> recoverPendingPrintJobs(std::shared_ptr<PosApiClient> client);
    QCoro::Task<> recoverPendingManualTransferNotices(std::shared_ptr<PosApiClient> client);
    QCoro::Task<> recoverPendingItemBatchNotices(std::shared_ptr<PosApiClient> client);
    QCoro::Task<> drainRealtimeAcks(std::shared_ptr<PosApiClient> client);
    bool isStarting() const { return m_starting; }
    bool isReconnectScheduled() const { return m_reconnectTimer.isActive(); }
    bool isRecoveryScheduled() const { return m_recoveryTimer.isActive(); }

    static constexpr std::chrono::seconds reconnectDelay{3};
    static constexpr std::chrono::seconds recoveryInterval{20};
    // The socket's address: the API base's host and port, "wss" under "https", else "ws".
    static QUrl websocketUri(const QString &baseUrl, const QString &token, qint64 afterId);
    // "item_count" and "batch_total_minor" of an addition as the order lists it.
    static QJsonObject recoveredBatchFacts(const QJsonObject &order, const QString &batchNo);
    // The negative id of a notice recovered for an addition; the same for equal numbers.
    static qint64 forgedBatchEventId(const QString &batchNo);

    // Back to the first state, as after a change of the session record.
    void rebuild();

signals:
    void stateChanged();

protected:
    void setState(PosRealtimeState state);

private:
    QCoro::Task<> setSwitch(bool PosRealtimeState::*field, const char *key, bool enabled);
    QCoro::Task<> enrichManualTransferNotice(std::shared_ptr<PosApiClient> client,
                                             PosRealtimeEnvelope event, PosRealtimeNotice notice,
                                             QString language);
    std::shared_ptr<PosApiClient> actionClient();
    void handleActionUnauthorized(int statusCode);
    // Sends a POST and turns a service error into a RealtimeActionFailure.
    QCoro::Task<QJsonObject> runNoticeAction(std::shared_ptr<PosApiClient> client, QString path,
                                             QJsonObject body, QString scope);
    enum class OrderDecision { accept, reject, cancelUnpaid };
    QCoro::Task<> decideOrder(PosRealtimeNotice notice, OrderDecision decision);
    QCoro::Task<int> requestOrderPrint(PosRealtimeNotice notice, bool paymentConfirmation);
    // Accepts the addition, or rejects it with the given (trimmed, not blank) reason.
    QCoro::Task<bool> decideItemBatch(PosRealtimeNotice notice, std::optional<QString> reason);
    // Resolves (and hides) every notice `match` selects.
    void resolveNotices(const std::function<bool(const PosRealtimeNotice &)> &match);
    // Whether a task that began in `generation` may still touch the state.
    bool isCurrent(quint64 generation) const { return generation == m_buildGeneration; }
    QString scopedKey(const char *base) const;
    QCoro::Task<> connectLink(std::shared_ptr<PosApiClient> client, POSPreferencesStore &store,
                              quint64 generation);
    QCoro::Task<> catchUp(std::shared_ptr<PosApiClient> client, POSPreferencesStore &store,
                          quint64 generation);
    void handleMessage(const QString &text);
    void handleDisconnected(POSRealtimeConnection *connection);
    void scheduleReconnect();
    void dispose();
    void startRecoveryTimer(std::shared_ptr<PosApiClient> client);
    QCoro::Task<> processPrintQueueAndSync(std::shared_ptr<PosApiClient> client);
    // Steps 1 to 10 of applying an event; false when it was not to be applied (already
    // applied, or being applied). The last event id moves once the event has finished.
    QCoro::Task<bool> applyEvent(std::shared_ptr<PosApiClient> client, QJsonObject event,
                                 quint64 receivedAt);
    // Orders what came from the service (an event, a replay page) and the printer list reads
    // begun: a read whose mark is above an event's saw every change logged before the event.
    quint64 nextServiceMark() { return ++m_serviceMarks; }
    QCoro::Task<> readPrinterList(std::shared_ptr<PosApiClient> client);
    // An event's handling ended; one that failed holds the last event id below it until it is
    // applied again. One that began before the log was reset changes nothing.
    void endEvent(qint64 eventId, bool applied, quint64 logEpoch);
    void publishLastEventId();
    std::chrono::milliseconds scaled(std::chrono::milliseconds delay) const;
    void announceIfLive(const PosRealtimeNotice &notice, bool announce, const QString &language);
    QCoro::Task<> playNoticeReminder(QString message, QString language, quint64 generation);
    QCoro::Task<> playAlertSound(QString asset);
    QCoro::Task<> playVoiceReminder(QString message, QString language);
    QString currentLangCode() const;
    POSRealtimePlatform &platform();
    POSPreferencesStore &preferences();

    Scope &m_scope;
    PosRealtimeState m_state;
    quint64 m_reminderGeneration = 0;
    // Grows with every rebuild; answers of an older build drop themselves.
    quint64 m_buildGeneration = 0;
    qint64 m_lastEventId = 0;
    // The id last written to the preferences; -1 when this session's key holds none.
    qint64 m_storedEventId = -1;
    // The build whose stored progress has been read. A reconnect goes on from what this run
    // has applied: the store may not have caught up yet (a write under way, or one refused by
    // a full disk), and reading it again would apply and announce events a second time.
    std::optional<quint64> m_progressLoadedFor;
    // The write of the last event id under way, which later handlings wait for.
    std::shared_ptr<QPromise<void>> m_progressWrite;
    QString m_token;
    bool m_catchingUp = false;
    // Oldest first, at most 100.
    QStringList m_acknowledgedKeys;
    // Events above the last event id: being applied, applied, or failed (to be applied again).
    // One arriving again (by socket and by replay) while being applied or once applied is not
    // applied twice.
    QSet<qint64> m_eventsInFlight;
    QSet<qint64> m_eventsApplied;
    QSet<qint64> m_eventsFailed;
    // Grows when the service's log was reset: an event of an older log that is still being
    // applied then moves nothing and sends no acknowledgement when it ends, as its id may be
    // one the new log has yet to use.
    quint64 m_logEpoch = 0;
    quint64 m_serviceMarks = 0;
    // The printer list read begun last, which the events received before it began share.
    struct PrinterListRead {
        quint64 begun = 0;
        std::weak_ptr<PosApiClient> client;
        QFuture<void> done;
    };
    std::optional<PrinterListRead> m_printerListRead;
    bool m_starting = false;
    bool m_recovering = false;
    QTimer m_reconnectTimer;
    QTimer m_recoveryTimer;
    std::unique_ptr<POSRealtimeConnection> m_connection;
    // The client of the connection attempt whose socket is open; frames are applied with it.
    std::shared_ptr<PosApiClient> m_linkClient;
};

extern const Provider<PosRealtimeController> posRealtimeControllerProvider;

} // namespace quorvale
