#pragma once

#include "features/realtime/data/pos_realtime_outputs.h"
#include "shared/platform/pos_module.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace quorvale {

// Alert sounds through Qt Multimedia. The player lives in the media module, which is loaded on
// the first sound, so a terminal that never alerts maps no audio library and never opens an
// audio device. Without the module every sound fails, as a sound without an audio device does.
class QtMultimediaAlertSoundSink : public POSAlertSoundSink
{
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
    PosModuleObject<POSAlertSoundSink> m_player;
};

// Speech through Qt TextToSpeech, in the media module, loaded on the first text to say: the
// engine's settings wait until then. Without the module nothing is said.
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
    struct Settings {
        double rate = 0;
        double pitch = 0;
        double volume = 1;
    };

    PosModuleObject<POSSpeechSink> m_speaker;
    std::optional<Settings> m_settings;
    std::optional<QString> m_language;
};

} // namespace quorvale
