#pragma once

#include "core/scope.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace quorvale {

// One realtime connection as it is being opened or is open. Frames arrive as signals; an error
// or the end of the stream is reported once, after which nothing more arrives.
class POSRealtimeConnection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Closes the socket; the stream then ends (`ended`).
    virtual void close() = 0;

signals:
    void textReceived(const QString &text);
    void binaryReceived(const QByteArray &data);
    // Opening failed, or the open connection failed. The reason never carries the address.
    void failed(const QString &reason);
    void ended();
};

// The host's WebSocket client, audio player and speech engine, as the realtime controller uses
// them. Tests put a recording implementation in its place.
class POSRealtimePlatform
{
public:
    virtual ~POSRealtimePlatform() = default;

    // Starts opening a WebSocket to `uri` (no extra headers, no subprotocol) and returns at
    // once; a failure to open arrives later on the connection.
    virtual std::unique_ptr<POSRealtimeConnection> connect(const QUrl &uri) = 0;
    // Stops any sound, plays the asset and returns when it has ended, after at most a few
    // seconds; a sound that cannot play, fails or runs too long is followed by the host's
    // alert sound. Never fails.
    virtual QCoro::Task<> playAlert(QString asset) = 0;
    // Speaks the trimmed text in `language` (a locale tag such as "es-ES"), cutting off any
    // speech in progress; blank text does nothing.
    virtual QCoro::Task<> speak(QString language, QString text) = 0;
    // Stops speech, then sound.
    virtual QCoro::Task<> stopReminder() = 0;
    // Stops everything and lets go of the audio player.
    virtual void dispose() = 0;
};

// The platform of the application; its instance is disposed with the scope.
extern const Provider<POSRealtimePlatform> posRealtimePlatformProvider;

} // namespace quorvale
