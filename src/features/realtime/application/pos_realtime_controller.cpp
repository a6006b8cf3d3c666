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
    static const PosRealtimeState initial;
    return initial;
}

} // namespace

// Built from the session record: every new record returns the controller to its first state.
// The reset reads the record again so that the next record does the same.
const Provider<PosRealtimeController> posRealtimeControllerProvider{
    {"posRealtimeControllerProvider"},
    [](Scope &scope) {
        scope.read(posSessionStateProvider);
        return std::make_unique<PosRealtimeController>(scope);
    },
    [](PosRealtimeController &controller, Scope &scope) {
        controller.rebuild();
        scope.read(posSessionStateProvider);
    }};

PosRealtimeController::PosRealtimeController(Scope &scope, QObject *parent)
    : QObject(parent), m_scope(scope), m_state(initialRealtimeState())
{
}

PosRealtimeController::~PosRealtimeController() = default;

void PosRealtimeController::setState(PosRealtimeState state)
{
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
    ++m_buildGeneration;
    cancelNoticeReminder();
    m_token.clear();
    m_eventsInFlight.clear();
    setState(initialRealtimeState());
}

QCoro::Task<> PosRealtimeController::setSwitch(bool PosRealtimeState::*field, const char *key,
                                              bool enabled)
{
    PosRealtimeState next = m_state;
    next.*field = enabled;
    setState(std::move(next));
    co_await preferences().setBool(QString::fromLatin1(key), enabled);
}

QCoro::Task<> PosRealtimeController::setAlertSoundEnabled(bool enabled)
{
    return setSwitch(&PosRealtimeState::alertSoundEnabled, alertSoundEnabledKey, enabled);
}

QCoro::Task<> PosRealtimeController::setVoiceEnabled(bool enabled)
{
    if (!enabled)
        cancelNoticeReminder();
    return setSwitch(&PosRealtimeState::voiceEnabled, voiceEnabledKey, enabled);
}

QCoro::Task<> PosRealtimeController::setPopupEnabled(bool enabled)
{
    return setSwitch(&PosRealtimeState::popupEnabled, popupEnabledKey, enabled);
}

QCoro::Task<> PosRealtimeController::setAlertSoundKey(QString key)
{
    if (!posIsAlertSoundKey(key))
        co_return;
    PosRealtimeState next = m_state;
    next.alertSoundKey = key;
    setState(std::move(next));
    co_await preferences().setString(QString::fromLatin1(alertSoundKeyKey), key);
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
    posSpawn(playAlertSound(posAlertSoundAsset(m_state.alertSoundKey)));
}

QCoro::Task<> PosRealtimeController::loadAlertSettings()
{
    QPointer<PosRealtimeController> self(this);
    POSPreferencesStore &store = preferences();
    const std::optional<bool> legacy
        = co_await store.getBool(QString::fromLatin1(legacySoundEnabledKey));
    const std::optional<bool> sound
        = co_await store.getBool(QString::fromLatin1(alertSoundEnabledKey));
    const std::optional<bool> voice = co_await store.getBool(QString::fromLatin1(voiceEnabledKey));
    const std::optional<bool> popup = co_await store.getBool(QString::fromLatin1(popupEnabledKey));
    const std::optional<QString> key
        = co_await store.getString(QString::fromLatin1(alertSoundKeyKey));
    if (!self)
        co_return;
    PosRealtimeState next = m_state;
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
    const quint64 generation = ++m_reminderGeneration;
    posSpawn(playNoticeReminder(message, language, generation));
}

void PosRealtimeController::remindFirstActiveNotice()
{
    for (const PosRealtimeNotice &notice : std::as_const(m_state.notices)) {
        if (notice.persistent && notice.isActive() && !notice.hiddenFromPopup) {
            scheduleNoticeReminder(notice.message, currentLangCode());
            return;
        }
    }
}

void PosRealtimeController::cancelNoticeReminder()
{
    ++m_reminderGeneration;
    stopNoticeReminder();
}

void PosRealtimeController::stopNoticeReminder()
{
    posSpawn(platform().stopReminder());
}

QCoro::Task<> PosRealtimeController::playNoticeReminder(QString message, QString language,
                                                        quint64 generation)
{
    QPointer<PosRealtimeController> self(this);
    try {
        co_await platform().stopReminder();
    } catch (...) {
    }
    if (!self || generation != m_reminderGeneration)
        co_return;
    if (m_state.alertSoundEnabled) {
        co_await playAlertSound(posAlertSoundAsset(m_state.alertSoundKey));
        if (!self || generation != m_reminderGeneration)
            co_return;
    }
    if (m_state.voiceEnabled)
        co_await playVoiceReminder(message, language);
}

QCoro::Task<> PosRealtimeController::playAlertSound(QString asset)
{
    try {
        co_await platform().playAlert(asset);
    } catch (...) {
        // Sound never reports failures to staff.
    }
}

QCoro::Task<> PosRealtimeController::playVoiceReminder(QString message, QString language)
{
    const QString text = message.trimmed();
    if (text.isEmpty())
        co_return;
    try {
        co_await platform().speak(posTextToSpeechLanguageCode(language), text);
    } catch (...) {
        // A failing speech engine leaves the announcement silent.
    }
}

} // namespace quorvale
