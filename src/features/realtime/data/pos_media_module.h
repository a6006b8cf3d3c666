#pragma once

#include "features/realtime/data/pos_realtime_outputs.h"

#include <QFile>
#include <QString>
#include <QUrl>

namespace quorvale {

// The players of alert sounds and speech live in a module of their own (Qt Multimedia, Qt
// TextToSpeech and the sound server's libraries come with them), loaded on the first sound or
// text. Each entry point (a function without arguments) makes one player, which its caller
// owns.
inline const QString posMediaModule = QStringLiteral("quorvale_pos_media");
inline constexpr const char *posMakeAlertSoundSinkEntry = "quorvalePosMakeAlertSoundSink";
inline constexpr const char *posMakeSpeechSinkEntry = "quorvalePosMakeSpeechSink";

// The resource of an alert sound asset ("realtime/alert_1.mp3"), or an empty URL when the
// application has no such asset.
inline QUrl posAlertSoundUrl(const QString &asset)
{
    const QString path = QStringLiteral(":/assets/") + asset;
    if (asset.isEmpty() || asset.contains(QLatin1String("..")) || !QFile::exists(path))
        return {};
    return QUrl(QStringLiteral("qrc") + path);
}

// The freedesktop sound theme's bell when it is installed.
inline QUrl posSystemAlertSoundUrl()
{
    const QString path = QStringLiteral("/usr/share/sounds/freedesktop/stereo/bell.oga");
    return QFile::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

} // namespace quorvale
