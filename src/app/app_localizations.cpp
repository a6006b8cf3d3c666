/*
 * Tells the toolkit which locales are accepted and hands out one shared localizations object for
 * each. The list of locales comes from the shared locale helpers, while the support test and the
 * lookup both work from the fixed code table here. Those two reduce a locale to its language code
 * in the same way, "nb" becoming "no", and must stay in step: a locale that passes the test must
 * also be found by the lookup.
 */
#include "app/app_localizations.h"

#include "shared/i18n/pos_locale.h"

#include <QHash>

#include <stdexcept>

namespace quorvale {

namespace {
// The language part of a locale as the terminal names it ("fil", "no", "mi" stay themselves).
QString languageCode(const QLocale &locale)
{
    // QLocale::name() is language_TERRITORY, so "pt_BR" is cut at 2 and gives "pt"; a name with no
    // underscore, such as "C", is returned whole.
    const QString name = locale.name();
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    return cut < 0 ? name : name.left(cut);
}

const QStringList &supportedLanguageCodes()
{
    static const QStringList codes = {
        QStringLiteral("ar"), QStringLiteral("ca"), QStringLiteral("cs"), QStringLiteral("da"),
        QStringLiteral("de"), QStringLiteral("el"), QStringLiteral("en"), QStringLiteral("es"),
        QStringLiteral("fi"), QStringLiteral("fil"), QStringLiteral("fr"), QStringLiteral("hi"),
        QStringLiteral("id"), QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("mi"), QStringLiteral("ms"), QStringLiteral("nl"), QStringLiteral("no"),
        QStringLiteral("pl"), QStringLiteral("pt"), QStringLiteral("ro"), QStringLiteral("ru"),
        QStringLiteral("sv"), QStringLiteral("th"), QStringLiteral("tr"), QStringLiteral("uk"),
        QStringLiteral("vi"), QStringLiteral("zh")};
    return codes;
}
} // namespace

QList<QLocale> posSupportedLocales()
{
    QList<QLocale> out;
    for (const QString &code : posLanguageCodes())
        out.append(posLocaleFromCode(code));
    return out;
}

bool appLocalizationsIsSupported(const QLocale &locale)
{
    // Qt reads "no" as Norwegian Bokmål ("nb"); the terminal's code for it is "no".
    QString code = languageCode(locale);
    if (code == QLatin1String("nb"))
        code = QStringLiteral("no");
    return supportedLanguageCodes().contains(code);
}

const AppLocalizations &lookupAppLocalizations(const QLocale &locale)
{
    // Built on first use and kept for the whole run, so the returned references stay valid for
    // callers that hold them.
    static const AppLocalizations hant{QStringLiteral("zh_Hant")};
    static const QHash<QString, AppLocalizations> byCode = [] {
        QHash<QString, AppLocalizations> map;
        for (const QString &code : supportedLanguageCodes())
            map.insert(code, AppLocalizations{code});
        return map;
    }();
    // Must come before the code lookup: name() leaves out the script, so traditional Chinese would
    // otherwise be reduced to "zh" and get that entry.
    if (locale.language() == QLocale::Chinese
        && locale.script() == QLocale::TraditionalChineseScript)
        return hant;
    QString code = languageCode(locale);
    if (code == QLatin1String("nb"))
        code = QStringLiteral("no");
    auto it = byCode.constFind(code);
    if (it == byCode.constEnd())
        throw std::invalid_argument(("unsupported locale " + locale.name()).toStdString());
    return *it;
}

} // namespace quorvale
