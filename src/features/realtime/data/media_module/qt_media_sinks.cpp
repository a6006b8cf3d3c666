// The media module: alert sounds through Qt Multimedia and speech through Qt TextToSpeech.

#include "features/realtime/data/pos_media_module.h"

#include <QAudioOutput>
#include <QLocale>
#include <QMediaPlayer>
#include <QObject>
#include <QTextToSpeech>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvale {

namespace {

// Alert sounds through a media player (QSoundEffect cannot decode MP3). The players are made on
// first use, so a terminal that never alerts never opens an audio device.
class MultimediaAlertSoundSink : public QObject, public POSAlertSoundSink
{
public:
    ~MultimediaAlertSoundSink() override
    {
        m_done = nullptr;
        release();
    }

    void play(const QString &asset, Done done) override
    {
        stop();
        const QUrl url = posAlertSoundUrl(asset);
        if (url.isEmpty()) {
            done(Outcome::failed);
            return;
        }
        m_done = std::move(done);
        if (!m_alert) {
            m_alert = std::make_unique<Player>();
            connect(&m_alert->player, &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus status) {
                    if (status == QMediaPlayer::EndOfMedia)
                        settle(Outcome::finished);
                    else if (status == QMediaPlayer::InvalidMedia)
                        settle(Outcome::failed);
                });
            connect(&m_alert->player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error error) {
                    if (error != QMediaPlayer::NoError)
                        settle(Outcome::failed);
                });
        }
        m_alert->player.setSource(url);
        m_alert->player.play();
    }

    void stop() override
    {
        Done done = std::exchange(m_done, nullptr);
        if (m_alert)
            m_alert->player.stop();
        if (done)
            done(Outcome::stopped);
    }

    void playSystemAlert() override
    {
        const QUrl url = posSystemAlertSoundUrl();
        if (url.isEmpty())
            return;
        if (!m_system)
            m_system = std::make_unique<Player>();
        m_system->player.setSource(url);
        m_system->player.play();
    }

    void release() override
    {
        stop();
        m_alert.reset();
        m_system.reset();
    }

private:
    struct Player {
        QAudioOutput output;
        QMediaPlayer player;
        Player() { player.setAudioOutput(&output); }
    };

    void settle(Outcome outcome)
    {
        Done done = std::exchange(m_done, nullptr);
        if (done)
            done(outcome);
    }

    std::unique_ptr<Player> m_alert;
    std::unique_ptr<Player> m_system;
    Done m_done;
};

// Speech. The speech service can stall inside its own library (a speech-dispatcher without
// audio never answers), so the engine lives on a thread of its own and every call is handed to
// it: the terminal never waits for speech.
class TextToSpeechSink : public POSSpeechSink
{
public:
    ~TextToSpeechSink() override
    {
        if (!m_thread)
            return;
        post([](Engine &engine) { engine.tts().stop(); });
        m_thread->quit();
        if (m_thread->wait(std::chrono::milliseconds(500))) {
            delete m_engine;
            delete m_thread;
            return;
        }
        // The engine is stuck inside the speech service; the thread is left to end with the
        // process rather than block the terminal.
    }

    void setUp(double rate, double pitch, double volume) override
    {
        post([rate, pitch, volume](Engine &engine) {
            QTextToSpeech &tts = engine.tts();
            tts.setRate(rate);
            tts.setPitch(pitch);
            tts.setVolume(volume);
        });
    }

    void setLanguage(const QString &localeTag) override
    {
        post([localeTag](Engine &engine) { engine.tts().setLocale(QLocale(localeTag)); });
    }

    void stop() override
    {
        if (!m_thread)
            return;
        post([](Engine &engine) { engine.tts().stop(); });
    }

    void say(const QString &text) override
    {
        post([text](Engine &engine) { engine.tts().say(text); });
    }

private:
    // The engine, made inside the speech thread on the first call that reaches it.
    class Engine : public QObject
    {
    public:
        QTextToSpeech &tts()
        {
            if (!m_tts)
                m_tts = new QTextToSpeech(this);
            return *m_tts;
        }

    private:
        QTextToSpeech *m_tts = nullptr;
    };

    void post(std::function<void(Engine &)> call)
    {
        if (!m_thread) {
            m_thread = new QThread;
            m_thread->setObjectName(QStringLiteral("pos-speech"));
            m_engine = new Engine;
            m_engine->moveToThread(m_thread);
            m_thread->start();
        }
        Engine *engine = m_engine;
        QMetaObject::invokeMethod(
            engine, [engine, call = std::move(call)] { call(*engine); }, Qt::QueuedConnection);
    }

    QThread *m_thread = nullptr;
    Engine *m_engine = nullptr;
};

} // namespace

} // namespace quorvale

extern "C" Q_DECL_EXPORT quorvale::POSAlertSoundSink *quorvalePosMakeAlertSoundSink()
{
    return new quorvale::MultimediaAlertSoundSink;
}

extern "C" Q_DECL_EXPORT quorvale::POSSpeechSink *quorvalePosMakeSpeechSink()
{
    return new quorvale::TextToSpeechSink;
}
