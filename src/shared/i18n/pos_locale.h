#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace quorvale {

// The 31 terminal languages, in their fixed order; "es" is the default.
const QStringList &posLanguageCodes();

// Any language tag to one of the 31 codes.
QString normalizePOSLocale(const QString &tag);

// The platform locale for a terminal language ("zh-TW" is Chinese in the traditional script).
QLocale posLocaleFromCode(const QString &code);

} // namespace quorvale
