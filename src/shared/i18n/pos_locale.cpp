/*
 * Reduces a language tag of any spelling to one code of a fixed list, and turns such a code into a
 * QLocale. Normalising tries the special cases first, then the part before the first separator,
 * and ends at Spanish. The locale function normalises its argument itself, so callers may pass a
 * raw tag.
 */
#include "shared/i18n/pos_locale.h"

namespace quorvale {

const QStringList &posLanguageCodes()
{
    static const QStringList codes = {
        QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("zh-CN"), QStringLiteral("zh-TW"),
        QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("it"),    QStringLiteral("pt"),
        QStringLiteral("ca"), QStringLiteral("nl"), QStringLiteral("ru"),    QStringLiteral("ar"),
        QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("uk"),    QStringLiteral("ro"),
        QStringLiteral("pl"), QStringLiteral("tr"), QStringLiteral("el"),    QStringLiteral("cs"),
        QStringLiteral("sv"), QStringLiteral("da"), QStringLiteral("no"),    QStringLiteral("fi"),
        QStringLiteral("hi"), QStringLiteral("th"), QStringLiteral("id"),    QStringLiteral("ms"),
        QStringLiteral("fil"), QStringLiteral("mi"), QStringLiteral("vi")};
    return codes;
}

QString normalizePOSLocale(const QString &tag)
{
    const QString trimmed = tag.trimmed();
    if (trimmed == QLatin1String("zh"))
        return QStringLiteral("zh-CN");
    const QString lower = trimmed.toLower();
    if (lower == QLatin1String("zh-cn"))
        return QStringLiteral("zh-CN");
    if (lower == QLatin1String("zh-tw") || lower == QLatin1String("zh-hant"))
        return QStringLiteral("zh-TW");
    // Matches the code alone or followed by '-' or '_': "in-ID" belongs to "in", but "ind" does
    // not.
    auto isFamily = [&](const char *code) {
        const QLatin1String c(code);
        return lower == c || lower.startsWith(c + QLatin1Char('-'))
            || lower.startsWith(c + QLatin1Char('_'));
    };
    // "in" is the older code for Indonesian.
    if (isFamily("in") || isFamily("id"))
        return QStringLiteral("id");
    if (isFamily("tl"))
        return QStringLiteral("fil");
    // The length of the primary part: "pt_br" is cut at 2, leaving "pt"; a tag without a separator
    // is kept whole.
    const qsizetype cut = [&] {
        for (qsizetype i = 0; i < lower.size(); ++i) {
            if (lower.at(i) == QLatin1Char('-') || lower.at(i) == QLatin1Char('_'))
                return i;
        }
        return lower.size();
    }();
    const QString primary = lower.left(cut);
    // "zh-CN" and "zh-TW" are only reached through the rules above.
    if (!primary.contains(QLatin1Char('-')) && posLanguageCodes().contains(primary))
        return primary;
    // An empty tag also ends here, since an empty primary part is not in the list.
    return QStringLiteral("es");
}

QLocale posLocaleFromCode(const QString &code)
{
    const QString normalized = normalizePOSLocale(code);
    if (normalized == QLatin1String("zh-CN"))
        return QLocale(QLocale::Chinese, QLocale::AnyScript, QLocale::AnyTerritory);
    // The script has to be named, because Qt takes Chinese without one as simplified.
    if (normalized == QLatin1String("zh-TW"))
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::AnyTerritory);
    return QLocale(normalized);
}

} // namespace quorvale
