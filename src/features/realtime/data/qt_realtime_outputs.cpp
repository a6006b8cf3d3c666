#include "features/realtime/data/qt_realtime_outputs.h"

#include <QAudioOutput>
#include <QFile>
#include <QLocale>
#include <QMediaPlayer>
#include <QTextToSpeech>
#include <QThread>

namespace quorvale {

namespace {
constexpr const char *kAssetRoot = ":/assets/";
constexpr const char *kSystemAlertFile = "/usr/share/sounds/freedesktop/stereo/bell.oga";
} // namespace

struct QtMultimediaAlertSoundSink::Player {
    QAudioOutput output;
    QMediaPlayer player;
    Player() { player.setAudioOutput(&output); }
};

QtMultimediaAlertSoundSink::QtMultimediaAlertSoundSink() = default;

QtMultimediaAlertSoundSink::~QtMultimediaAlertSoundSink()
{
    m_done = nullptr;
    release();
}

QUrl QtMultimediaAlertSoundSink::assetUrl(const QString &asset)
{
    const QString path = QLatin1String(kAssetRoot) + asset;
    if (asset.isEmpty() || asset.contains(QLatin1String("..")) || !QFile::exists(path))
        return {};
    return QUrl(QStringLiteral("qrc") + path);
}

QUrl QtMultimediaAlertSoundSink::systemAlertUrl()
{
    const QString path = QString::fromLatin1(kSystemAlertFile);
    return QFile::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

void QtMultimediaAlertSoundSink::play(const QString &asset, Done done)
{
    stop();
    const QUrl url = assetUrl(asset);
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

void QtMultimediaAlertSoundSink::settle(Outcome outcome)
{
    Done done = std::exchange(m_done, nullptr);
    if (done)
        done(outcome);
}

void QtMultimediaAlertSoundSink::stop()
{
    Done done = std::exchange(m_done, nullptr);
    if (m_alert)
        m_alert->player.stop();
    if (done)
        done(Outcome::stopped);
}

void QtMultimediaAlertSoundSink::playSystemAlert()
{
    const QUrl url = systemAlertUrl();
    if (url.isEmpty())
        return;
    if (!m_system)
        m_system = std::make_unique<Player>();
    m_system->player.setSource(url);
    m_system->player.play();
}

void QtMultimediaAlertSoundSink::release()
{
    stop();
    m_alert.reset();
    m_system.reset();
}

// The engine, made inside the speech thread on the first call that reaches it.
class QtTextToSpeechSink::Engine : public QObject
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

QtTextToSpeechSink::QtTextToSpeechSink() = default;

QtTextToSpeechSink::~QtTextToSpeechSink()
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

void QtTextToSpeechSink::post(std::function<void(Engine &)> call)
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

void QtTextToSpeechSink::setUp(double rate, double pitch, double volume)
{
    post([rate, pitch, volume](Engine &engine) {
        QTextToSpeech &tts = engine.tts();
        tts.setRate(rate);
        tts.setPitch(pitch);
        tts.setVolume(volume);
    });
}

void QtTextToSpeechSink::setLanguage(const QString &localeTag)
{
    post([localeTag](Engine &engine) { engine.tts().setLocale(QLocale(localeTag)); });
}

void QtTextToSpeechSink::stop()
{
    if (!m_thread)
        return;
    post([](Engine &engine) { engine.tts().stop(); });
}

void QtTextToSpeechSink::say(const QString &text)
{
    post([text](Engine &engine) { engine.tts().say(text); });
}

} // namespace quorvale
