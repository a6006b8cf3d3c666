/*
 * Looks up short texts that a view keeps in a table of its own, either one by key or all of them
 * as a map.
 */
#include "shared/i18n/pos_inline_text.h"

#include "shared/i18n/pos_i18n.h"

#include <cstring>

namespace quorvale {

namespace {

QString inLanguage(const PosInlineText &entry, const QString &langCode)
{
    return posAdhocTextForLang(langCode, QString::fromUtf8(entry.en), QString::fromUtf8(entry.es),
                               QString::fromUtf8(entry.zh));
}

} // namespace

QString posInlineText(std::span<const PosInlineText> table, const char *key,
                      const QString &langCode)
{
    // The first entry with the key wins here, while in posInlineTexts a later duplicate replaces
    // it, so keys must be unique for both to agree.
    for (const PosInlineText &entry : table) {
        if (std::strcmp(entry.key, key) == 0)
            return inLanguage(entry, langCode);
    }
    return QString::fromLatin1(key);
}

QVariantMap posInlineTexts(std::span<const PosInlineText> table, const QString &langCode)
{
    QVariantMap texts;
    for (const PosInlineText &entry : table)
        texts.insert(QString::fromLatin1(entry.key), inLanguage(entry, langCode));
    return texts;
}

} // namespace quorvale
