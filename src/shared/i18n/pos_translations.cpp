#include "shared/i18n/pos_translations.h"

#include "shared/i18n/pos_locale.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace quorvale {

namespace {

const QString english = QStringLiteral("en");
const QString simplifiedChinese = QStringLiteral("zh-CN");

// Adds the texts of one table file; an absent file adds nothing. A damaged file is reported and
// skipped, so the language keeps what it had (English at worst).
void overlayTableFile(PosTextTable &table, const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Translation table %s cannot be opened", qUtf8Printable(path));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qWarning("Translation table %s is not a JSON object: %s", qUtf8Printable(path),
                 qUtf8Printable(error.errorString()));
        return;
    }
    const QJsonObject texts = document.object();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (it->isString())
            table.insert(it.key(), it->toString());
    }
}

} // namespace

PosTranslations PosTranslations::load(const QString &folder)
{
    const auto path = [&](const QString &name) { return folder + QLatin1Char('/') + name; };
    PosTranslations translations;
    auto &tables = translations.m_tables;
    PosTextTable englishTable;
    overlayTableFile(englishTable, path(QStringLiteral("en.json")));
    tables.insert(english, englishTable);
    overlayTableFile(tables[simplifiedChinese], path(QStringLiteral("zh-CN.json")));
    for (const QString &code : posLanguageCodes()) {
        if (tables.contains(code))
            continue;
        PosTextTable table = englishTable;
        overlayTableFile(table, path(QStringLiteral("generated/%1.json").arg(code)));
        overlayTableFile(table, path(QStringLiteral("overrides/%1.json").arg(code)));
        tables.insert(code, table);
    }
    return translations;
}

const PosTranslations &PosTranslations::builtIn()
{
    static const PosTranslations translations = load(QStringLiteral(":/l10n"));
    return translations;
}

const PosTextTable *PosTranslations::find(const QString &code) const
{
    const auto it = m_tables.constFind(code);
    return it == m_tables.constEnd() ? nullptr : &*it;
}

const PosTextTable &PosTranslations::table(const QString &langCode) const
{
    static const PosTextTable none;
    if (const PosTextTable *own = find(normalizePOSLocale(langCode)))
        return *own;
    const PosTextTable *spanish = find(QStringLiteral("es"));
    return spanish ? *spanish : none;
}

QString PosTranslations::text(const QString &langCode, const QString &key,
                              const PosI18nArgs &args) const
{
    for (const PosTextTable *table : {&this->table(langCode), find(english),
                                      find(simplifiedChinese)}) {
        if (!table)
            continue;
        const auto it = table->constFind(key);
        if (it != table->constEnd())
            return posFillPlaceholders(*it, args);
    }
    return posFillPlaceholders(key, args);
}

QString posFillPlaceholders(QString text, const PosI18nArgs &args)
{
    for (const auto &[name, value] : args)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    return text;
}

} // namespace quorvale
