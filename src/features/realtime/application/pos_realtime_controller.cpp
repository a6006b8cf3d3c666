/*
 * Ties the realtime controller's life to the session record, keeps the alert settings, and plays
 * the announcements of notices. A setting changes in the state first, through setState and its
 * single signal, and is then written to the preferences. An announcement runs as a detached
 * coroutine in fixed order: silence the previous one, play the sound, speak the message. Two
 * counters guard against late work: the build generation moves with a session change, the reminder
 * generation with each new or cancelled announcement. A coroutine that touches members after a
 * wait first checks that the controller still exists.
 */
#include "features/realtime/application/pos_realtime_controller.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/realtime/application/pos_realtime_cashier.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "features/realtime/domain/pos_alert_sounds.h"
#include "shared/preferences/pos_preferences_store.h"

#include <QPointer>
#include <QVariantMap>

namespace quorvale {

namespace {

// The record every build starts from.
const PosRealtimeState &initialRealtimeState()
{
    // Built on the first call, so it does not depend on the initialization order of other statics.
    // Callers copy it, which leaves the shared record unchanged.
    static const PosRealtimeState initial;
    return initial;
}

} // namespace

// Built from the session record: every new record returns the controller to its first state.
// The reset reads the record again so that the next record does the same.
const Provider<PosRealtimeController> posRealtimeControllerProvider{
    {"posRealtimeControllerProvider"},
    [](Scope &scope) {
        auto controller = std::make_unique<PosRealtimeController>(scope);
        controller->build(scope.read(posSessionStateProvider).phase
                          == PosSessionPhase::authenticated);
        return controller;
    },
    [](PosRealtimeController &controller, Scope &scope) {
        // Must come before build: the new session would otherwise start with the old one's link
        // and event ids.
        controller.rebuild();
        controller.build(scope.read(posSessionStateProvider).phase
                         == PosSessionPhase::authenticated);
    }};

PosRealtimeController::PosRealtimeController(Scope &scope, QObject *parent)
    : QObject(parent), m_scope(scope), m_state(initialRealtimeState())
{
    m_reconnectTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, which is 150 ms on a delay of 3 s.
    m_reconnectTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { posSpawn(start()); });
}

PosRealtimeController::~PosRealtimeController()
{
    // The scope is going away: nothing of it may be read any more.
    m_reconnectTimer.stop();
    m_recoveryTimer.stop();
    if (m_connection) {
        // Cut off before closing, so that a signal raised by the close cannot reach a
        // half-destroyed controller.
        m_connection->disconnect(this);
        m_connection->close();
    }
}

void PosRealtimeController::setState(PosRealtimeState state)
{
    // One signal serves nearly all QML properties, so an unchanged state must not make every
    // binding read again, the whole notice list included.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QVariantList PosRealtimeController::alertSoundOptions() const
{
    QVariantList out;
    for (const PosAlertSoundOption &option : posAlertSoundOptions()) {
        out.append(QVariantMap{{QStringLiteral("key"), option.key},
                               {QStringLiteral("label"), option.label}});
    }
    return out;
}

POSRealtimePlatform &PosRealtimeController::platform()
{
    return m_scope.read(posRealtimePlatformProvider);
}

POSPreferencesStore &PosRealtimeController::preferences()
{
    return m_scope.read(posPreferencesStoreProvider);
}

QString PosRealtimeController::currentLangCode() const
{
    return m_scope.read(posRealtimeCashierProvider).language();
}

// Resolved and hidden notices are in the list too, so QML has to choose by the "active" and
// "hiddenFromPopup" flags.
QVariantList PosRealtimeController::noticesForQml() const
{
    QVariantList out;
    for (const PosRealtimeNotice &notice : m_state.notices) {
        out.append(QVariantMap{
            {QStringLiteral("eventId"), notice.eventId},
            {QStringLiteral("eventType"), notice.eventType},
            {QStringLiteral("title"), notice.title},
            {QStringLiteral("message"), notice.message},
            {QStringLiteral("createdAt"), notice.createdAt},
            {QStringLiteral("tableName"), notice.tableName},
            {QStringLiteral("orderLabel"), notice.orderLabel},
            {QStringLiteral("orderId"), notice.orderId},
            {QStringLiteral("totalMinor"), notice.totalMinor},
            {QStringLiteral("currency"), notice.currency},
            {QStringLiteral("priority"), notice.priority},
            {QStringLiteral("persistent"), notice.persistent},
            {QStringLiteral("hiddenFromPopup"), notice.hiddenFromPopup},
            {QStringLiteral("active"), notice.isActive()},
            {QStringLiteral("resolved"), notice.resolved},
        });
    }
    return out;
}

void PosRealtimeController::rebuild()
{
    // Raised first, so that a task of the old build which resumes from here on finds itself
    // outdated.
    ++m_buildGeneration;
    dispose();
    // These ids belong to the old session's log. Left in place, they could make a new event with
    // the same id pass for one already handled.
    m_eventsInFlight.clear();
    m_eventsApplied.clear();
    m_eventsFailed.clear();
    m_progressWrite.reset();
    m_printerListRead.reset();
    setState(initialRealtimeState());
}

QCoro::Task<> PosRealtimeController::setSwitch(bool PosRealtimeState::*field, const char *key,
                                              bool enabled)
{
    // Works on a copy, because setState compares old and new to decide whether to signal. If the
    // write throws, the new value still holds for this run.
    PosRealtimeState next = m_state;
    next.*field = enabled;
    setState(std::move(next));
    auto awaited = preferences().setBool(QString::fromLatin1(key), enabled);
    co_await std::move(awaited);
}

QCoro::Task<> PosRealtimeController::setAlertSoundEnabled(bool enabled)
{
    return setSwitch(&PosRealtimeState::alertSoundEnabled, alertSoundEnabledKey, enabled);
}

QCoro::Task<> PosRealtimeController::setVoiceEnabled(bool enabled)
{
    // Switching voice off ends the whole running announcement, its sound included, without waiting
    // for the preference write. Switching it on announces nothing by itself.
    if (!enabled)
        cancelNoticeReminder();
    return setSwitch(&PosRealtimeState::voiceEnabled, voiceEnabledKey, enabled);
}

QCoro::Task<> PosRealtimeController::setPopupEnabled(bool enabled)
{
    return setSwitch(&PosRealtimeState::popupEnabled, popupEnabledKey, enabled);
}

// The key is taken by value because the coroutine outlives the call that passed it.
QCoro::Task<> PosRealtimeController::setAlertSoundKey(QString key)
{
    if (!posIsAlertSoundKey(key))
        co_return;
    PosRealtimeState next = m_state;
    next.alertSoundKey = key;
    setState(std::move(next));
    auto awaited2 = preferences().setString(QString::fromLatin1(alertSoundKeyKey), key);
    co_await std::move(awaited2);
}

void PosRealtimeController::requestAlertSoundEnabled(bool enabled)
{
    posSpawn(setAlertSoundEnabled(enabled));
}

void PosRealtimeController::requestVoiceEnabled(bool enabled)
{
    posSpawn(setVoiceEnabled(enabled));
}

void PosRealtimeController::requestPopupEnabled(bool enabled)
{
    posSpawn(setPopupEnabled(enabled));
}

void PosRealtimeController::requestAlertSoundKey(const QString &key)
{
    posSpawn(setAlertSoundKey(key));
}

void PosRealtimeController::previewAlertSound()
{
    // Goes around the reminder generation, so a preview neither cancels nor replaces a running
    // announcement.
    posSpawn(playAlertSound(posAlertSoundAsset(m_state.alertSoundKey)));
}

QCoro::Task<> PosRealtimeController::loadAlertSettings()
{
    QPointer<PosRealtimeController> self(this);
    POSPreferencesStore &store = preferences();
    auto awaited3 = store.getBool(QString::fromLatin1(legacySoundEnabledKey));
    const std::optional<bool> legacy
        = co_await std::move(awaited3);
    auto awaited4 = store.getBool(QString::fromLatin1(alertSoundEnabledKey));
    const std::optional<bool> sound
        = co_await std::move(awaited4);
    auto awaited5 = store.getBool(QString::fromLatin1(voiceEnabledKey));
    const std::optional<bool> voice = co_await std::move(awaited5);
    auto awaited6 = store.getBool(QString::fromLatin1(popupEnabledKey));
    const std::optional<bool> popup = co_await std::move(awaited6);
    auto awaited7 = store.getString(QString::fromLatin1(alertSoundKeyKey));
    const std::optional<QString> key
        = co_await std::move(awaited7);
    if (!self)
        co_return;
    // Copied only after the last wait, so notices and link changes that came in during the reads
    // are kept.
    PosRealtimeState next = m_state;
    // With the older switch stored as false, no sound value and voice stored as true, sound ends
    // up off and voice on. The popup ignores the older switch and defaults to on.
    next.alertSoundEnabled = sound.value_or(legacy.value_or(true));
    next.voiceEnabled = voice.value_or(legacy.value_or(true));
    next.popupEnabled = popup.value_or(true);
    // Kept as stored: a key another version wrote plays the first sound.
    next.alertSoundKey = key.value_or(QStringLiteral("1"));
    setState(std::move(next));
}

void PosRealtimeController::scheduleNoticeReminder(const QString &message,
                                                   const QString &language)
{
    // If the counter was 4, this announcement runs as 5, and the one holding 4 stops at its next
    // check.
    const quint64 generation = ++m_reminderGeneration;
    posSpawn(playNoticeReminder(message, language, generation));
}

void PosRealtimeController::remindFirstActiveNotice()
{
    // At most one notice is announced, the first in list order that qualifies. With none, a
    // running announcement is left alone.
    for (const PosRealtimeNotice &notice : std::as_const(m_state.notices)) {
        if (notice.persistent && notice.isActive() && !notice.hiddenFromPopup) {
            scheduleNoticeReminder(notice.message, currentLangCode());
            return;
        }
    }
}

void PosRealtimeController::cancelNoticeReminder()
{
    // Raised before the stop, so that an announcement whose sound is cut short does not go on to
    // speak.
    ++m_reminderGeneration;
    stopNoticeReminder();
}

void PosRealtimeController::stopNoticeReminder()
{
    // Leaves the generation as it is, so a waiting announcement may still take its next step;
    // cancelNoticeReminder ends it for good.
    posSpawn(platform().stopReminder());
}

QCoro::Task<> PosRealtimeController::playNoticeReminder(QString message, QString language,
                                                        quint64 generation)
{
    QPointer<PosRealtimeController> self(this);
    // A failed stop must not keep the new announcement from being heard.
    try {
        auto awaited8 = platform().stopReminder();
        co_await std::move(awaited8);
    } catch (...) {
    }
    // The pointer is tested first, since reading the generation of a destroyed controller would be
    // invalid.
    if (!self || generation != m_reminderGeneration)
        co_return;
    if (m_state.alertSoundEnabled) {
        auto awaited9 = playAlertSound(posAlertSoundAsset(m_state.alertSoundKey));
        co_await std::move(awaited9);
        // Checked again because the sound took time: without this, an outdated message could be
        // spoken over a newer announcement.
        if (!self || generation != m_reminderGeneration)
            co_return;
    }
    // Read only now, so voice switched off while the sound played is respected.
    if (m_state.voiceEnabled) {
        auto awaited10 = playVoiceReminder(message, language);
        co_await std::move(awaited10);
    }
}

QCoro::Task<> PosRealtimeController::playAlertSound(QString asset)
{
    try {
        auto awaited11 = platform().playAlert(asset);
        co_await std::move(awaited11);
    } catch (...) {
        // Sound never reports failures to staff.
    }
}

QCoro::Task<> PosRealtimeController::playVoiceReminder(QString message, QString language)
{
    const QString text = message.trimmed();
    // A message of nothing but spaces never reaches the speech engine.
    if (text.isEmpty())
        co_return;
    try {
        auto awaited12 = platform().speak(posTextToSpeechLanguageCode(language), text);
        co_await std::move(awaited12);
    } catch (...) {
        // A failing speech engine leaves the announcement silent.
    }
}

} // namespace quorvale
