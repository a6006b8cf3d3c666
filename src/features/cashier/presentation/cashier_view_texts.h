#pragma once

#include "shared/i18n/pos_i18n.h"

#include <optional>

namespace quorvale {

// The cashier views' two kinds of text: a table key in a language, and an inline text given in
// English, Spanish, simplified and (optionally) traditional Chinese.
inline QString cashierText(const QString &lang, const char *key, const PosI18nArgs &args = {})
{
    return posT(lang, QString::fromLatin1(key), args);
}

inline QString cashierAdhocText(const QString &lang, const char *en, const char *es,
    const char *zhCN, const char *zhTW = nullptr)
{
    return posAdhocTextForLang(lang, QString::fromUtf8(en), QString::fromUtf8(es),
        QString::fromUtf8(zhCN),
        zhTW ? std::optional<QString>(QString::fromUtf8(zhTW)) : std::nullopt);
}

} // namespace quorvale
