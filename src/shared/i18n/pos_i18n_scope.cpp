/*
 * Holds the terminal's current language for QML and looks up texts in it. Changes of language pass
 * through setLangCode(), whether set directly or reported by the source that follow() watches.
 * t(), adhocText() and apiErrorText() return JavaScript functions that call back into lookup(),
 * pickAdhocText() and lookupApiError(). Those read the language at each call, so the functions are
 * built once and stay valid when it changes.
 */
#include "shared/i18n/pos_i18n_scope.h"

#include "shared/i18n/pos_locale.h"

#include <QJSEngine>
#include <QJSValueIterator>

namespace quorvale {

// Spanish until something sets a language: the terminal's default.
PosI18nScope::PosI18nScope(QObject *parent) : QObject(parent), m_langCode(QStringLiteral("es")) {}

PosI18nScope *PosI18nScope::create(QQmlEngine *, QJSEngine *engine)
{
    // The engine owns the singleton; it lives no longer than the engine it serves.
    auto *scope = new PosI18nScope(nullptr);
    // Without a scope on the engine nothing is followed, and the language stays at the default.
    if (Scope *dependencies = Scope::of(engine))
        scope->follow(dependencies->read(posCashierLanguageSourceProvider));
    return scope;
}

void PosI18nScope::setLangCode(const QString &code)
{
    // Comparing normalized codes means another spelling of the current language emits no signal.
    const QString normalized = normalizePOSLocale(code);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    emit langCodeChanged();
}

void PosI18nScope::follow(const PosTextSource &language)
{
    // Watching starts before the current value is read, so no change falls between the two; a
    // value seen twice is ignored by setLangCode().
    language.watch(this, [this](const QString &code) { setLangCode(code); });
    setLangCode(language.current());
}

QString PosI18nScope::text(const QString &key, const PosI18nArgs &args) const
{
    return posT(m_langCode, key, args);
}

QString PosI18nScope::lookup(const QString &key, const QJSValue &args) const
{
    PosI18nArgs values;
    // A call without arguments passes undefined, which leaves the list empty.
    if (args.isObject()) {
        QJSValueIterator it(args);
        while (it.hasNext()) {
            it.next();
            values.append({it.name(), it.value().toString()});
        }
    }
    return text(key, values);
}

QString PosI18nScope::pickAdhocText(const QString &en, const QString &es, const QString &zhCN,
                                    const QJSValue &zhTW) const
{
    std::optional<QString> traditional;
    // Converted without this check, an omitted argument would become the text "undefined" and hide
    // the simplified fallback.
    if (!zhTW.isUndefined() && !zhTW.isNull())
        traditional = zhTW.toString();
    return posAdhocTextForLang(m_langCode, en, es, zhCN, traditional);
}

QString PosI18nScope::lookupApiError(const QString &code, const QString &message) const
{
    return posApiErrorText(m_langCode, code, message);
}

// The source evaluates to a function that takes this object and returns the function QML will
// call.
QJSValue PosI18nScope::forwarder(const char *source) const
{
    QJSEngine *engine = qjsEngine(this);
    // Before an engine knows this object the result is undefined, so the getters below cache
    // nothing and try again next time.
    if (!engine)
        return {};
    QJSValue make = engine->evaluate(QString::fromLatin1(source));
    return make.call({engine->toScriptValue(const_cast<PosI18nScope *>(this))});
}

QJSValue PosI18nScope::t() const
{
    if (m_t.isUndefined())
        m_t = forwarder("(function (scope) { return function (key, args) {"
                        " return scope.lookup(key, args); }; })");
    return m_t;
}

QJSValue PosI18nScope::adhocText() const
{
    if (m_adhocText.isUndefined())
        m_adhocText = forwarder("(function (scope) { return function (en, es, zhCN, zhTW) {"
                                " return scope.pickAdhocText(en, es, zhCN, zhTW); }; })");
    return m_adhocText;
}

QJSValue PosI18nScope::apiErrorText() const
{
    if (m_apiErrorText.isUndefined())
        m_apiErrorText = forwarder("(function (scope) { return function (code, message) {"
                                   " return scope.lookupApiError(code, message); }; })");
    return m_apiErrorText;
}

} // namespace quorvale
