/*
 * Joins the socket, sound and speech outputs into the platform the controller uses. An alert is a
 * coroutine that starts the sound and sleeps until the sink reports its end or the wait runs out,
 * then decides whether the host's alert is needed. Speech is handed over without waiting. Starting
 * an alert, stopping the reminder and disposing all stop the current sound, which also wakes an
 * alert still waiting for it.
 */
#include "features/realtime/data/default_pos_realtime_platform.h"

#include "features/realtime/data/qt_realtime_outputs.h"
#include "features/realtime/data/websocket_realtime_connection.h"

#include <QCoro/QCoroSignal>

namespace quorvale {

namespace {

using Outcome = POSAlertSoundSink::Outcome;

// Holds how one alert ended; the waiting coroutine owns it.
class AlertEnding : public QObject
{
    Q_OBJECT
public:
    void settle(Outcome outcome)
    {
        // The first outcome stands. It is stored before the signal, since the woken coroutine
        // reads it.
        if (m_outcome)
            return;
        m_outcome = outcome;
        emit settled();
    }
    const std::optional<Outcome> &outcome() const { return m_outcome; }

signals:
    void settled();

private:
    std::optional<Outcome> m_outcome;
};

} // namespace

const Provider<POSRealtimePlatform> posRealtimePlatformProvider{
    {"posRealtimePlatformProvider"},
    [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
        return std::make_unique<DefaultPOSRealtimePlatform>();
    }};

DefaultPOSRealtimePlatform::DefaultPOSRealtimePlatform()
    : DefaultPOSRealtimePlatform(std::make_unique<QtMultimediaAlertSoundSink>(),
                                 std::make_unique<QtTextToSpeechSink>())
{
}

DefaultPOSRealtimePlatform::DefaultPOSRealtimePlatform(std::unique_ptr<POSAlertSoundSink> sound,
                                                       std::unique_ptr<POSSpeechSink> speech,
                                                       std::chrono::milliseconds wait)
    : m_sound(std::move(sound)), m_speech(std::move(speech)), m_wait(wait)
{
}

DefaultPOSRealtimePlatform::~DefaultPOSRealtimePlatform()
{
    // May follow an explicit dispose(), so that has to bear a second call.
    dispose();
}

std::unique_ptr<POSRealtimeConnection> DefaultPOSRealtimePlatform::connect(const QUrl &uri)
{
    return std::make_unique<WebSocketRealtimeConnection>(uri);
}

QCoro::Task<> DefaultPOSRealtimePlatform::playAlert(QString asset)
{
    // Expires with the platform, which can be destroyed while this coroutine sleeps; m_sound must
    // not be touched after that.
    std::weak_ptr<bool> alive = m_alive;
    m_sound->stop();
    auto ending = std::make_shared<AlertEnding>();
    // Held weakly, so a report that comes after the wait ran out finds nothing and is dropped.
    m_sound->play(asset, [weak = std::weak_ptr<AlertEnding>(ending)](Outcome outcome) {
        if (auto held = weak.lock())
            held->settle(outcome);
    });
    // A missing asset reports before play() returns, when nobody listens for the signal yet;
    // waiting then would delay the host's alert by the full 4000 ms of the default.
    if (!ending->outcome())
        co_await qCoro(ending.get(), &AlertEnding::settled, m_wait);
    if (alive.expired())
        co_return;
    // A sound cut short by a newer alert or by a staff gesture has ended as far as anyone
    // waiting is concerned; only a failure or a sound still running gets the host's alert, and
    // a running one is left to finish.
    const std::optional<Outcome> &outcome = ending->outcome();
    if (!outcome || *outcome == Outcome::failed)
        m_sound->playSystemAlert();
}

QCoro::Task<> DefaultPOSRealtimePlatform::speak(QString language, QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // Reached only with text to speak, so blank text never touches the speech output.
    if (!m_speechSetUp) {
        m_speech->setUp(speechRate, speechPitch, speechVolume);
        m_speechSetUp = true;
    }
    m_speech->setLanguage(language);
    m_speech->stop();
    m_speech->say(trimmed);
}

QCoro::Task<> DefaultPOSRealtimePlatform::stopReminder()
{
    m_speech->stop();
    m_sound->stop();
    co_return;
}

void DefaultPOSRealtimePlatform::dispose()
{
    m_speech->stop();
    m_sound->stop();
    m_sound->release();
}

} // namespace quorvale

#include "default_pos_realtime_platform.moc"
