#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quorvale {

// One alert sound staff can choose; `asset` is relative to the application's asset folder.
struct PosAlertSoundOption {
    QString key;
    QString label;
    QString asset;
    bool operator==(const PosAlertSoundOption &) const = default;
};

// The five choices, keys "1" to "5".
const QList<PosAlertSoundOption> &posAlertSoundOptions();
bool posIsAlertSoundKey(const QString &key);
// The asset of the option with that key; the first option's for any other key.
QString posAlertSoundAsset(const QString &key);
// Played when staff reject something from a notice.
QString posAlertRejectSoundAsset();

// The speech engine's locale for a terminal language; "es-ES" for languages it has no voice
// mapping for.
QString posTextToSpeechLanguageCode(const QString &language);

// What a waiter call asks for, in the terminal language: the guest-facing translation the
// payload carries when there is one, else the text of its option code.
QString posWaiterCallOptionText(const QJsonObject &payload, const QString &language);

} // namespace quorvale
