/*
 * Keeps a line of text for each sound, speech and platform call, so that tests can compare what
 * was asked for and in which order. The sound sink also plays out the end of a sound, by timer, by
 * `finish` or by `stop`, and reports it through the callback given to `play`. The platform opens
 * real WebSocket connections and lets an alert last until its time is up or `stopReminder` emits
 * its signal.
 */
#include "support/recording_realtime_platform.h"

#include "features/realtime/data/websocket_realtime_connection.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QTimer>

namespace quorvale::test {

void RecordingAlertSoundSink::play(const QString &asset, Done done)
{
    calls.append(QStringLiteral("play ") + asset);
    if (missing.contains(asset)) {
        done(Outcome::failed);
        return;
    }
    m_done = std::move(done);
    // Marks this sound, so that a timer left from an earlier one cannot end it. Even with `playMs`
    // at 0 the end comes through the event loop, after `play` has returned.
    const quint64 serial = ++m_serial;
    if (playMs) {
        QTimer::singleShot(*playMs, this, [this, serial] {
            if (serial == m_serial)
                finish(Outcome::finished);
        });
    }
}

void RecordingAlertSoundSink::finish(Outcome outcome)
{
    // Emptied before the call, so a sound reports its end once and the callback may start the next
    // one.
    if (Done done = std::exchange(m_done, nullptr))
        done(outcome);
}

void RecordingAlertSoundSink::stop()
{
    calls.append(QStringLiteral("stop"));
    // Outdates the pending timer: started with serial 1, it finds 2 and does nothing.
    ++m_serial;
    finish(Outcome::stopped);
}

void RecordingAlertSoundSink::playSystemAlert()
{
    calls.append(QStringLiteral("system"));
}

void RecordingAlertSoundSink::release()
{
    calls.append(QStringLiteral("release"));
}

void RecordingSpeechSink::setUp(double rate, double pitch, double volume)
{
    calls.append(QStringLiteral("setUp %1,%2,%3").arg(rate).arg(pitch).arg(volume));
}

void RecordingSpeechSink::setLanguage(const QString &localeTag)
{
    calls.append(QStringLiteral("language ") + localeTag);
}

void RecordingSpeechSink::stop()
{
    calls.append(QStringLiteral("stop"));
}

void RecordingSpeechSink::say(const QString &text)
{
    calls.append(QStringLiteral("say ") + text);
}

void RecordingRealtimePlatform::record(const QString &line)
{
    // Appended first, so whoever hears `recorded` already finds the line in `calls`.
    calls.append(line);
    emit recorded(line);
}

QStringList RecordingRealtimePlatform::callsStartingWith(const QString &prefix) const
{
    QStringList out;
    for (const QString &line : calls) {
        if (line.startsWith(prefix))
            out.append(line);
    }
    return out;
}

std::unique_ptr<POSRealtimeConnection> RecordingRealtimePlatform::connect(const QUrl &uri)
{
    connectedUris.append(uri);
    record(QStringLiteral("connect"));
    return std::make_unique<WebSocketRealtimeConnection>(uri);
}

QCoro::Task<> RecordingRealtimePlatform::playAlert(QString asset)
{
    record(QStringLiteral("play ") + asset);
    // At 0 the task finishes without waiting; otherwise the signal or the timeout ends it,
    // whichever comes first, and both count as a normal end.
    if (alertMs > 0)
        co_await qCoro(this, &RecordingRealtimePlatform::reminderStopped,
                       std::chrono::milliseconds(alertMs));
}

QCoro::Task<> RecordingRealtimePlatform::speak(QString language, QString text)
{
    record(QStringLiteral("speak %1 %2").arg(language, text));
    co_return;
}

QCoro::Task<> RecordingRealtimePlatform::stopReminder()
{
    record(QStringLiteral("stopReminder"));
    emit reminderStopped();
    co_return;
}

void RecordingRealtimePlatform::dispose()
{
    record(QStringLiteral("dispose"));
}

} // namespace quorvale::test
