#pragma once

#include "features/realtime/data/pos_realtime_outputs.h"
#include "features/realtime/data/pos_realtime_platform.h"

#include <chrono>
#include <memory>

namespace quorvale {

// The platform of a desktop terminal: QWebSocket for the connection, the given sound and speech
// outputs for alerts (by default Qt Multimedia and Qt TextToSpeech).
class DefaultPOSRealtimePlatform : public POSRealtimePlatform
{
public:
    static constexpr std::chrono::milliseconds alertWait{4000};
    // Qt's speech scale runs from -1 to 1 with 0 as the voice's normal rate and pitch.
    static constexpr double speechRate = 0.0;
    static constexpr double speechPitch = 0.0;
    static constexpr double speechVolume = 1.0;

    DefaultPOSRealtimePlatform();
    DefaultPOSRealtimePlatform(std::unique_ptr<POSAlertSoundSink> sound,
                               std::unique_ptr<POSSpeechSink> speech,
                               std::chrono::milliseconds wait = alertWait);
    ~DefaultPOSRealtimePlatform() override;

    std::unique_ptr<POSRealtimeConnection> connect(const QUrl &uri) override;
    QCoro::Task<> playAlert(QString asset) override;
    QCoro::Task<> speak(QString language, QString text) override;
    QCoro::Task<> stopReminder() override;
    void dispose() override;

private:
    std::unique_ptr<POSAlertSoundSink> m_sound;
    std::unique_ptr<POSSpeechSink> m_speech;
    std::chrono::milliseconds m_wait;
    bool m_speechSetUp = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvale
