#pragma once

#include "features/realtime/data/pos_realtime_outputs.h"

#include <QObject>
#include <QUrl>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QThread;

namespace quorvale {

// Alert sounds through Qt Multimedia (QSoundEffect cannot decode MP3). The players are made on
// first use, so a terminal that never alerts never opens an audio device.
class QtMultimediaAlertSoundSink : public QObject, public POSAlertSoundSink
{
    Q_OBJECT
public:
    QtMultimediaAlertSoundSink();
    ~QtMultimediaAlertSoundSink() override;

    void play(const QString &asset, Done done) override;
    void stop() override;
    void playSystemAlert() override;
    void release() override;

    // The resource of an asset, or an empty URL when the application has no such asset.
    static QUrl assetUrl(const QString &asset);
    // The freedesktop sound theme's bell when it is installed.
    static QUrl systemAlertUrl();

private:
    struct Player;
    void settle(Outcome outcome);

    std::unique_ptr<Player> m_alert;
    std::unique_ptr<Player> m_system;
    Done m_done;
};

// Speech through Qt TextToSpeech. The speech service can stall inside its own library (a
// speech-dispatcher without audio never answers), so the engine lives on a thread of its own
// and every call is handed to it: the terminal never waits for speech.
class QtTextToSpeechSink : public POSSpeechSink
{
public:
    QtTextToSpeechSink();
    ~QtTextToSpeechSink() override;

    void setUp(double rate, double pitch, double volume) override;
    void setLanguage(const QString &localeTag) override;
    void stop() override;
    void say(const QString &text) override;

private:
    class Engine;
    void post(std::function<void(Engine &)> call);

    QThread *m_thread = nullptr;
    Engine *m_engine = nullptr;
};

} // namespace quorvale
