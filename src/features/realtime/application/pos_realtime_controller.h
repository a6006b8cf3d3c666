#pragma once

#include "core/scope.h"
#include "features/realtime/domain/pos_realtime_models.h"

#include <QObject>
#include <QVariantList>

#include <QCoro/QCoroTask>

namespace quorvale {

class POSPreferencesStore;
class POSRealtimePlatform;
class PosRealtimeCashier;

// Holds the terminal's realtime link while a staff member is signed in, turns the service's
// events into notices, and announces new notices with a sound and speech. QML keeps the one
// instance for the application's life: a session change returns it to its first state in place
// and a newer generation makes whatever the old one still awaits drop itself.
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
public:
    static constexpr const char *alertSoundEnabledKey = "pos.realtime.alert_sound_enabled";
    static constexpr const char *voiceEnabledKey = "pos.realtime.voice_enabled";
    static constexpr const char *popupEnabledKey = "pos.realtime.popup_enabled";
    static constexpr const char *alertSoundKeyKey = "pos.realtime.alert_sound_key";
    // The older single switch for sound and voice: read as their default, never written.
    static constexpr const char *legacySoundEnabledKey = "pos.realtime.sound_enabled";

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

    // Back to the first state, as after a change of the session record.
    void rebuild();

signals:
    void stateChanged();

protected:
    void setState(PosRealtimeState state);

private:
    QCoro::Task<> setSwitch(bool PosRealtimeState::*field, const char *key, bool enabled);
    QCoro::Task<> playNoticeReminder(QString message, QString language, quint64 generation);
    QCoro::Task<> playAlertSound(QString asset);
    QCoro::Task<> playVoiceReminder(QString message, QString language);
    QString currentLangCode() const;
    POSRealtimePlatform &platform();
    POSPreferencesStore &preferences();

    Scope &m_scope;
    PosRealtimeState m_state;
    quint64 m_reminderGeneration = 0;
};

extern const Provider<PosRealtimeController> posRealtimeControllerProvider;

} // namespace quorvale
