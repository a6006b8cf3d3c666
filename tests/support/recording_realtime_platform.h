#pragma once

#include "features/realtime/data/pos_realtime_outputs.h"
#include "features/realtime/data/pos_realtime_platform.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quorvale::test {

// An alert sound output that plays nothing and keeps a line per call ("play realtime/x.mp3",
// "stop", "system", "release"). A sound ends after `playMs` (never while it is empty, until
// `finish` is called); an asset in `missing` fails at once.
class RecordingAlertSoundSink : public QObject, public POSAlertSoundSink
{
    Q_OBJECT
public:
    void play(const QString &asset, Done done) override;
    void stop() override;
    void playSystemAlert() override;
    void release() override;
    // Ends the sound that plays, as the player would.
    void finish(Outcome outcome = Outcome::finished);

    QStringList calls;
    QSet<QString> missing;
    std::optional<int> playMs = 0;

private:
    Done m_done;
    quint64 m_serial = 0;
};

// A speech output that keeps a line per call ("setUp 0,0,1", "language es-ES", "stop",
// "say Hola").
class RecordingSpeechSink : public POSSpeechSink
{
public:
    void setUp(double rate, double pitch, double volume) override;
    void setLanguage(const QString &localeTag) override;
    void stop() override;
    void say(const QString &text) override;

    QStringList calls;
};

// The realtime platform for controller tests: sounds and speech are only recorded ("play
// realtime/alert_1.mp3", "speak es-ES Hola", "stopReminder", "dispose"); connections are real
// WebSockets, so tests talk to FakeCloud on loopback. An alert lasts `alertMs` unless
// `stopReminder` cuts it; `recorded` tells each new line.
class RecordingRealtimePlatform : public QObject, public POSRealtimePlatform
{
    Q_OBJECT
public:
    std::unique_ptr<POSRealtimeConnection> connect(const QUrl &uri) override;
    QCoro::Task<> playAlert(QString asset) override;
    QCoro::Task<> speak(QString language, QString text) override;
    QCoro::Task<> stopReminder() override;
    void dispose() override;

    // The lines that begin with `prefix`.
    QStringList callsStartingWith(const QString &prefix) const;

    QStringList calls;
    QList<QUrl> connectedUris;
    int alertMs = 0;

signals:
    void recorded(const QString &line);
    void reminderStopped();

private:
    void record(const QString &line);
};

} // namespace quorvale::test
