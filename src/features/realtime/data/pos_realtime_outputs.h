#pragma once

#include <QString>

#include <functional>

namespace quorvale {

// Where alert sounds go. `play` reports exactly once how the sound ended; the report may come
// before `play` returns (an asset that does not exist).
class POSAlertSoundSink
{
public:
    enum class Outcome { finished, failed, stopped };
    using Done = std::function<void(Outcome)>;

    virtual ~POSAlertSoundSink() = default;
    // `asset` is relative to the application's asset folder ("realtime/alert_1.mp3").
    virtual void play(const QString &asset, Done done) = 0;
    // Stops the sound `play` started; its report says `stopped`.
    virtual void stop() = 0;
    // The host's own alert sound, on a player of its own; silent where the host has none.
    virtual void playSystemAlert() = 0;
    // Lets go of the players; a later `play` makes them again.
    virtual void release() = 0;
};

// Where spoken text goes. Nothing here waits for the engine or reports its failures.
class POSSpeechSink
{
public:
    virtual ~POSSpeechSink() = default;
    // Rate, pitch and volume on the engine's own scale; called once before the first text.
    virtual void setUp(double rate, double pitch, double volume) = 0;
    // A locale tag such as "es-ES".
    virtual void setLanguage(const QString &localeTag) = 0;
    virtual void stop() = 0;
    virtual void say(const QString &text) = 0;
};

} // namespace quorvale
