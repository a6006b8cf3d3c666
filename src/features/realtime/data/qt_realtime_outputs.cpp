/*
 * Forwards alert sounds and speech to sinks that a loadable media module makes on demand. Methods
 * that start output call get(), which may yield null, while stopping, releasing and configuring go
 * through made(), so they act only on a sink that already exists. Speech settings are kept here
 * and passed on when the first text creates the speaker.
 */
#include "features/realtime/data/qt_realtime_outputs.h"

#include "features/realtime/data/pos_media_module.h"

namespace quorvale {

QtMultimediaAlertSoundSink::QtMultimediaAlertSoundSink()
    : m_player(posMediaModule, posMakeAlertSoundSinkEntry)
{
}

QtMultimediaAlertSoundSink::~QtMultimediaAlertSoundSink() = default;

QUrl QtMultimediaAlertSoundSink::assetUrl(const QString &asset)
{
    return posAlertSoundUrl(asset);
}

QUrl QtMultimediaAlertSoundSink::systemAlertUrl()
{
    return posSystemAlertSoundUrl();
}

void QtMultimediaAlertSoundSink::play(const QString &asset, Done done)
{
    // A sound the application does not have needs no player.
    POSAlertSoundSink *sink = assetUrl(asset).isEmpty() ? nullptr : m_player.get();
    if (!sink) {
        // A sound still playing is stopped even though the new one cannot start, and done is
        // answered before play() returns.
        stop();
        done(Outcome::failed);
        return;
    }
    sink->play(asset, std::move(done));
}

void QtMultimediaAlertSoundSink::stop()
{
    if (POSAlertSoundSink *sink = m_player.made())
        sink->stop();
}

void QtMultimediaAlertSoundSink::playSystemAlert()
{
    if (systemAlertUrl().isEmpty())
        return;
    if (POSAlertSoundSink *sink = m_player.get())
        sink->playSystemAlert();
}

void QtMultimediaAlertSoundSink::release()
{
    if (POSAlertSoundSink *sink = m_player.made())
        sink->release();
}

QtTextToSpeechSink::QtTextToSpeechSink()
    : m_speaker(posMediaModule, posMakeSpeechSinkEntry)
{
}

QtTextToSpeechSink::~QtTextToSpeechSink() = default;

void QtTextToSpeechSink::setUp(double rate, double pitch, double volume)
{
    // Stored as well as forwarded, because say() needs the stored copy when it makes the speaker.
    m_settings = Settings { rate, pitch, volume };
    if (POSSpeechSink *speaker = m_speaker.made())
        speaker->setUp(rate, pitch, volume);
}

void QtTextToSpeechSink::setLanguage(const QString &localeTag)
{
    m_language = localeTag;
    if (POSSpeechSink *speaker = m_speaker.made())
        speaker->setLanguage(localeTag);
}

void QtTextToSpeechSink::stop()
{
    if (POSSpeechSink *speaker = m_speaker.made())
        speaker->stop();
}

void QtTextToSpeechSink::say(const QString &text)
{
    // Must be read before get(), which makes the speaker; read afterwards it would be false and
    // the stored settings would not be applied.
    const bool first = !m_speaker.made();
    POSSpeechSink *speaker = m_speaker.get();
    if (!speaker)
        return;
    // The settings given before the engine was made.
    if (first && m_settings)
        speaker->setUp(m_settings->rate, m_settings->pitch, m_settings->volume);
    if (first && m_language)
        speaker->setLanguage(*m_language);
    speaker->say(text);
}

} // namespace quorvale
