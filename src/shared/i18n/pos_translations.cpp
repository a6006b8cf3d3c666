/*
 * Builds the text table of a language from JSON files and looks texts up in it. A lookup goes from
 * text() through table() to find(), which checks the code and has the table composed under the
 * mutex if it is not there yet. Copies of a PosTranslations share the composed tables and the
 * mutex. A default-constructed one has no folder and so no tables, and its texts are the keys
 * themselves.
 */
#include "shared/i18n/pos_translations.h"
#include "core/pos_logging.h"

#include "shared/i18n/pos_locale.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QtDebug>

#include <map>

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
        qCWarning(lcPosI18n, "Translation table %s cannot be opened", qUtf8Printable(path));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Parsing leaves a null document on a syntax error, so this one test covers broken JSON as
    // well as a file whose top level is an array.
    if (!document.isObject()) {
        qCWarning(lcPosI18n, "Translation table %s is not a JSON object: %s", qUtf8Printable(path),
            qUtf8Printable(error.errorString()));
        return;
    }
    const QJsonObject texts = document.object();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        // Values that are not strings are skipped. Inserting replaces an existing text, which is
        // why the file read last wins.
        if (it->isString())
            table.insert(it.key(), it->toString());
    }
}

} // namespace

struct PosTranslations::Tables {
    QString folder;
    QMutex mutex;
    // Node-based, so a table handed out stays where it is while others are added.
    std::map<QString, PosTextTable> composed;

    QString path(const QString &name) const { return folder + QLatin1Char('/') + name; }

    // Called with the mutex held.
    const PosTextTable &compose(const QString &code)
    {
        if (const auto it = composed.find(code); it != composed.end())
            return it->second;
        PosTextTable table;
        if (code == english) {
            overlayTableFile(table, path(QStringLiteral("en.json")));
        } else if (code == simplifiedChinese) {
            overlayTableFile(table, path(QStringLiteral("zh-CN.json")));
        } else {
            // The order is what gives overrides the last word: a key present in all three files
            // ends with the text from overrides. The inner call runs under the mutex already held,
            // so it must not lock again, and it goes only one level deep because English composes
            // without recursion.
            table = compose(english);
            overlayTableFile(table, path(QStringLiteral("generated/%1.json").arg(code)));
            overlayTableFile(table, path(QStringLiteral("overrides/%1.json").arg(code)));
        }
        // The table is kept even if no file was found, so a file added later is not picked up.
        return composed.emplace(code, std::move(table)).first->second;
    }
};

PosTranslations::PosTranslations() : m_tables(std::make_shared<Tables>()) {}

PosTranslations::PosTranslations(const QString &folder) : PosTranslations()
{
    m_tables->folder = folder;
}

PosTranslations PosTranslations::load(const QString &folder)
{
    PosTranslations translations(folder);
    // The pointers are dropped; find() is called only because it composes the table.
    for (const QString &code : posLanguageCodes())
        translations.find(code);
    return translations;
}

const PosTranslations &PosTranslations::builtIn()
{
    static const PosTranslations translations(QStringLiteral(":/l10n"));
    return translations;
}

const PosTextTable *PosTranslations::find(const QString &code) const
{
    // Refusing unknown codes here keeps them from being composed and stored as plain copies of
    // English.
    if (m_tables->folder.isEmpty()
        || (code != english && code != simplifiedChinese && !posLanguageCodes().contains(code)))
        return nullptr;
    // The lock covers the composing only. The pointer may be used after it is released, because a
    // stored table is neither changed nor removed as long as some copy holds the shared tables.
    QMutexLocker lock(&m_tables->mutex);
    return &m_tables->compose(code);
}

const PosTextTable &PosTranslations::table(const QString &langCode) const
{
    static const PosTextTable none;
    // With an empty folder find() gives null for every code, and the shared empty table is
    // returned instead.
    if (const PosTextTable *own = find(normalizePOSLocale(langCode)))
        return *own;
    const PosTextTable *spanish = find(QStringLiteral("es"));
    return spanish ? *spanish : none;
}

QString PosTranslations::text(const QString &langCode, const QString &key,
                              const PosI18nArgs &args) const
{
    // Composed languages already contain the English texts, so the separate English step matters
    // for simplified Chinese, whose table stands alone. A key with an empty text counts as found.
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
    // The order of arguments matters: with a = "{b}" followed by b = "1", the text "{a}" becomes
    // "1"; in the reverse order it stays "{b}".
    for (const auto &[name, value] : args)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    return text;
}

} // namespace quorvale
