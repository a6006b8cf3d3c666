#pragma once

#include <QString>
#include <QVariantMap>

#include <span>

namespace quorvale {

// One text written inline in a view's table, by a short key: English, Spanish and Chinese.
struct PosInlineText {
    const char *key;
    const char *en;
    const char *es;
    const char *zh;
};

// The text of `key` in a terminal language (simplified Chinese for both Chinese scripts, English
// for every language but Spanish and Chinese); an unknown key shows itself.
QString posInlineText(std::span<const PosInlineText> table, const char *key,
                      const QString &langCode);
// Every text of the table by its key, for QML.
QVariantMap posInlineTexts(std::span<const PosInlineText> table, const QString &langCode);

} // namespace quorvale
