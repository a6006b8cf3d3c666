#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace quorvale {

// The localizations object of one supported locale. It carries no texts (every text comes from
// the translation tables); it tells the toolkit which locales the terminal accepts.
struct AppLocalizations {
    QString localeName; // canonical name, "zh_Hant" for traditional Chinese
};

// The toolkit's supported locales: the 31 terminal languages, always in the same order.
QList<QLocale> posSupportedLocales();
bool appLocalizationsIsSupported(const QLocale &locale);
// Throws std::invalid_argument naming the locale when it is not supported.
const AppLocalizations &lookupAppLocalizations(const QLocale &locale);

} // namespace quorvale
