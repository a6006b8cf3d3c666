/*
 * Supplies the fixed list of menu languages and the state behind the language button. Setting a
 * code normalises it, looks up its position in the list and signals the change; the name and the
 * tooltip are then derived from those stored results. A code or variant name that is not
 * recognised falls back to a default instead of failing.
 */
#include "shared/presentation/language/pos_language_selector_state.h"
#include "core/pos_logging.h"

#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

namespace quorvale {

const QList<POSLanguageOption> &posLanguageOptions()
{
    // Built once on first use. The order carries meaning: currentIndex is a position in this list,
    // and the fallback to index 0 relies on "es" staying first.
    static const QList<POSLanguageOption> options = {
        {"es", "ES", "Español"},   {"en", "EN", "English"},     {"zh-CN", "中", "简体中文"},
        {"zh-TW", "繁", "繁體中文"}, {"fr", "FR", "Français"},    {"de", "DE", "Deutsch"},
        {"it", "IT", "Italiano"},  {"pt", "PT", "Português"},   {"ca", "CA", "Català"},
        {"nl", "NL", "Nederlands"}, {"ru", "RU", "Русский"},     {"ar", "AR", "العربية"},
        {"ja", "JA", "日本語"},     {"ko", "KO", "한국어"},        {"uk", "UK", "Українська"},
        {"ro", "RO", "Română"},    {"pl", "PL", "Polski"},      {"tr", "TR", "Türkçe"},
        {"el", "EL", "Ελληνικά"},  {"cs", "CS", "Čeština"},     {"sv", "SV", "Svenska"},
        {"da", "DA", "Dansk"},     {"no", "NO", "Norsk"},       {"fi", "FI", "Suomi"},
        {"hi", "HI", "हिन्दी"},      {"th", "TH", "ไทย"},
    };
    return options;
}

int posLanguageOptionIndex(const QString &code)
{
    const QString normalized = normalizePOSLocale(code);
    const auto &options = posLanguageOptions();
    for (int i = 0; i < options.size(); ++i) {
        // An exact match, so each code in the list must be spelled the way normalizePOSLocale
        // returns it.
        if (options[i].code == normalized)
            return i;
    }
    return 0; // Spanish
}

POSLanguageSelectorState::POSLanguageSelectorState(QObject *parent) : QObject(parent)
{
    setCurrentCode(QString());
}

void POSLanguageSelectorState::setCurrentCode(const QString &code)
{
    // The second test lets the constructor's call through: both codes are empty then, and
    // returning early would leave the normalised code unset.
    if (code == m_currentCode && !m_normalizedCode.isEmpty())
        return;
    m_currentCode = code;
    m_normalizedCode = normalizePOSLocale(code);
    m_currentIndex = posLanguageOptionIndex(m_normalizedCode);
    emit currentChanged();
}

QString POSLanguageSelectorState::variantName() const
{
    return onPrimary() ? QStringLiteral("onPrimary") : QStringLiteral("surface");
}

void POSLanguageSelectorState::setVariantName(const QString &name)
{
    // An unknown name ends up as surface, even if onPrimary was set before.
    POSLanguageSelectorVariant next = POSLanguageSelectorVariant::surface;
    if (name == QLatin1String("onPrimary"))
        next = POSLanguageSelectorVariant::onPrimary;
    else if (name != QLatin1String("surface"))
        qCWarning(lcPosUi).noquote() << "Unknown language selector variant" << name;
    if (next == m_variant)
        return;
    m_variant = next;
    emit variantChanged();
}

QString POSLanguageSelectorState::currentName() const
{
    // The index starts at 0 and is otherwise set from posLanguageOptionIndex, so it stays within
    // the list.
    return posLanguageOptions().at(m_currentIndex).name;
}

QString POSLanguageSelectorState::tooltip() const
{
    // Uses the normalised code and not the entry found, so the tooltip's language can differ from
    // the name shown when the name is the Spanish fallback.
    return posT(m_normalizedCode, QStringLiteral("language.tooltip"));
}

QVariantList POSLanguageSelectorState::options() const
{
    QVariantList list;
    for (const POSLanguageOption &option : posLanguageOptions()) {
        list.append(QVariantMap{{QStringLiteral("code"), option.code},
                                {QStringLiteral("shortLabel"), option.shortLabel},
                                {QStringLiteral("name"), option.name}});
    }
    return list;
}

} // namespace quorvale
