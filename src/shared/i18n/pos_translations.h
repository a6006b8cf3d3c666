#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

namespace quorvale {

// Placeholder values of a text, filled in this order; each name without braces ("amount").
using PosI18nArgs = QList<std::pair<QString, QVariant>>;

using PosTextTable = QHash<QString, QString>;

// The translation tables of the 31 languages, composed from the table files under one folder:
// "en.json" and "zh-CN.json" whole; every other language is English overlaid by
// "generated/<code>.json", then by "overrides/<code>.json", each only where the file exists.
// A language's table is composed when it is first needed and kept; copies share the tables.
class PosTranslations
{
public:
    PosTranslations();
    // Every table composed at once, so damaged files are reported now.
    static PosTranslations load(const QString &folder);
    // The tables compiled into the program: each language composed at its first use (a terminal
    // shows one language, and English and Chinese are the fallbacks), kept for the process.
    static const PosTranslations &builtIn();

    // The table of a language; Spanish for a code that has none.
    const PosTextTable &table(const QString &langCode) const;
    // The text of a key: from the language, else English, else simplified Chinese, else the key
    // itself; placeholders filled.
    QString text(const QString &langCode, const QString &key, const PosI18nArgs &args = {}) const;

private:
    struct Tables;
    explicit PosTranslations(const QString &folder);
    const PosTextTable *find(const QString &code) const;

    std::shared_ptr<Tables> m_tables;
};

// Replaces every "{name}" by its value, one argument after the other; placeholders without an
// argument stay as they are.
QString posFillPlaceholders(QString text, const PosI18nArgs &args);

} // namespace quorvale
