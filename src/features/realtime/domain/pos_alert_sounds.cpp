/*
 * Maps sound choices to asset paths, terminal languages to speech locales, and waiter call
 * payloads to text. The sound lookups share one list built on first use, so a key that
 * posIsAlertSoundKey() accepts is one that posAlertSoundAsset() finds. Both language functions
 * pass their input through normalizePOSLocale() before they look anything up.
 */
#include "features/realtime/domain/pos_alert_sounds.h"

#include "core/json_readers.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QHash>

namespace quorvale {

const QList<PosAlertSoundOption> &posAlertSoundOptions()
{
    static const QList<PosAlertSoundOption> options = [] {
        QList<PosAlertSoundOption> out;
        for (int i = 1; i <= 5; ++i) {
            // For i = 3 this gives key "3", label "Alert 3" and asset "realtime/alert_3.mp3".
            out.append({QString::number(i), QStringLiteral("Alert %1").arg(i),
                        QStringLiteral("realtime/alert_%1.mp3").arg(i)});
        }
        return out;
    }();
    return options;
}

bool posIsAlertSoundKey(const QString &key)
{
    for (const PosAlertSoundOption &option : posAlertSoundOptions()) {
        if (option.key == key)
            return true;
    }
    return false;
}

QString posAlertSoundAsset(const QString &key)
{
    for (const PosAlertSoundOption &option : posAlertSoundOptions()) {
        if (option.key == key)
            return option.asset;
    }
    // first() needs a non-empty list, which the fixed loop in posAlertSoundOptions() guarantees.
    return posAlertSoundOptions().first().asset;
}

QString posAlertRejectSoundAsset()
{
    return QStringLiteral("realtime/alert_reject.mp3");
}

QString posTextToSpeechLanguageCode(const QString &language)
{
    static const QHash<QString, QString> locales{
        {QStringLiteral("zh-TW"), QStringLiteral("zh-TW")},
        {QStringLiteral("zh-CN"), QStringLiteral("zh-CN")},
        {QStringLiteral("en"), QStringLiteral("en-US")},
        {QStringLiteral("es"), QStringLiteral("es-ES")},
        {QStringLiteral("fr"), QStringLiteral("fr-FR")},
        {QStringLiteral("de"), QStringLiteral("de-DE")},
        {QStringLiteral("it"), QStringLiteral("it-IT")},
        {QStringLiteral("pt"), QStringLiteral("pt-PT")},
        {QStringLiteral("ca"), QStringLiteral("ca-ES")},
        {QStringLiteral("nl"), QStringLiteral("nl-NL")},
        {QStringLiteral("ru"), QStringLiteral("ru-RU")},
        {QStringLiteral("ar"), QStringLiteral("ar-SA")},
        {QStringLiteral("ja"), QStringLiteral("ja-JP")},
        {QStringLiteral("ko"), QStringLiteral("ko-KR")},
        {QStringLiteral("uk"), QStringLiteral("uk-UA")},
        {QStringLiteral("ro"), QStringLiteral("ro-RO")},
        {QStringLiteral("pl"), QStringLiteral("pl-PL")},
        {QStringLiteral("tr"), QStringLiteral("tr-TR")},
        {QStringLiteral("el"), QStringLiteral("el-GR")},
        {QStringLiteral("cs"), QStringLiteral("cs-CZ")},
        {QStringLiteral("sv"), QStringLiteral("sv-SE")},
        {QStringLiteral("da"), QStringLiteral("da-DK")},
        {QStringLiteral("no"), QStringLiteral("nb-NO")},
        {QStringLiteral("fi"), QStringLiteral("fi-FI")},
        {QStringLiteral("hi"), QStringLiteral("hi-IN")},
        {QStringLiteral("th"), QStringLiteral("th-TH")},
    };
    // The table's keys must match the form normalizePOSLocale() returns; a tag in another form
    // falls through to Spanish.
    return locales.value(normalizePOSLocale(language), QStringLiteral("es-ES"));
}

QString posWaiterCallOptionText(const QJsonObject &payload, const QString &language)
{
    const QString lang = normalizePOSLocale(language);
    const QJsonValue translations = payload.value(QLatin1String("waiter_call_option_translations"));
    if (translations.isObject()) {
        const QJsonObject table = translations.toObject();
        // For "zh-TW" the keys tried are "zh-TW", "zh_TW", "zh-Hant" and "zh", and the first that
        // yields text wins, so the exact locale beats its general form. For "en" the same key is
        // simply tried again.
        QStringList keys{lang, QString(lang).replace(QLatin1Char('-'), QLatin1Char('_'))};
        if (lang == QLatin1String("zh-CN"))
            keys.append(QStringLiteral("zh"));
        if (lang == QLatin1String("zh-TW"))
            keys.append(QStringLiteral("zh-Hant"));
        keys.append(lang.section(QLatin1Char('-'), 0, 0));
        for (const QString &key : std::as_const(keys)) {
            if (const auto text = json::stringValue(table.value(key)))
                return *text;
        }
    }
    QString code;
    // call_type outranks waiter_call_option_code: the first that yields a string decides, even
    // when that string is not a known code.
    for (const char *key : {"call_type", "waiter_call_option_code"}) {
        if (const auto text = json::stringValue(payload.value(QLatin1String(key)))) {
            code = *text;
            break;
        }
    }
    static const QStringList known{QStringLiteral("service"), QStringLiteral("bill"),
                                   QStringLiteral("water"),   QStringLiteral("cutlery"),
                                   QStringLiteral("clean_table"), QStringLiteral("other")};
    // The code becomes part of a translation key, so it must be one of the known ones. An unknown
    // "napkins", or no code at all, ends up as "realtime.waiter_call.service".
    if (!known.contains(code))
        code = QStringLiteral("service");
    return posT(lang, QStringLiteral("realtime.waiter_call.") + code);
}

} // namespace quorvale
