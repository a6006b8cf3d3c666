#pragma once

#include "shared/i18n/pos_translations.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace quorvale {

// The text of a key in a terminal language, placeholders filled. A key the language lacks comes
// from English, then simplified Chinese; a key no table holds is its own text.
QString posT(const QString &langCode, const QString &key, const PosI18nArgs &args = {});

// The terminal language of a locale. Qt calls Norwegian "nb"; the terminal's code for it is "no".
QString posLangCodeOf(const QLocale &locale);

// One of the texts written inline: simplified Chinese, traditional Chinese (the simplified text
// when none is given), Spanish, or English for every other language.
QString posAdhocTextForLang(const QString &langCode, const QString &en, const QString &es,
                            const QString &zhCN, const std::optional<QString> &zhTW = {});
QString posAdhocText(const QLocale &locale, const QString &en, const QString &es,
                     const QString &zhCN, const std::optional<QString> &zhTW = {});

// What staff see for an error of the REST API, by its code and the server's message.
QString posApiErrorText(const QString &langCode, const QString &code, const QString &message);

} // namespace quorvale
