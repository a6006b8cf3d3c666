#pragma once

#include "core/pos_text_source.h"
#include "core/scope.h"
#include "shared/i18n/pos_i18n.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace quorvale {

// The cashier's language. Defined by the feature that owns it.
extern const Provider<PosTextSource> posCashierLanguageSourceProvider;

// The language that views show their texts in. QML reaches it as the singleton `PosI18n`, which
// follows the cashier language; a scope that follows nothing speaks Spanish.
//
// `t`, `adhocText` and `apiErrorText` are functions held in properties that notify with the
// language, so a binding such as `text: PosI18n.t("common.back")` depends on the language and is
// evaluated again when it changes; a plain invokable would leave the old text on screen.
class PosI18nScope : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PosI18n)
    QML_SINGLETON
    Q_PROPERTY(QString langCode READ langCode NOTIFY langCodeChanged)
    // t(key, args): args an object of placeholder values, filled in the object's key order.
    Q_PROPERTY(QJSValue t READ t NOTIFY langCodeChanged)
    // adhocText(en, es, zhCN, zhTW): zhTW may be left out.
    Q_PROPERTY(QJSValue adhocText READ adhocText NOTIFY langCodeChanged)
    // apiErrorText(code, message)
    Q_PROPERTY(QJSValue apiErrorText READ apiErrorText NOTIFY langCodeChanged)
public:
    // No default argument: Qt 6.4 would build a default-constructible singleton itself and never
    // call create().
    explicit PosI18nScope(QObject *parent);
    static PosI18nScope *create(QQmlEngine *, QJSEngine *engine);

    QString langCode() const { return m_langCode; }
    // Normalises the code; views are told only when the normalised code changes.
    void setLangCode(const QString &code);
    // Keeps the language equal to the source's from now on.
    void follow(const PosTextSource &language);

    // The view form of posT: the text in this scope's language.
    QString text(const QString &key, const PosI18nArgs &args = {}) const;

    QJSValue t() const;
    QJSValue adhocText() const;
    QJSValue apiErrorText() const;

    // What the QML functions call.
    Q_INVOKABLE QString lookup(const QString &key, const QJSValue &args) const;
    Q_INVOKABLE QString pickAdhocText(const QString &en, const QString &es, const QString &zhCN,
                                      const QJSValue &zhTW) const;
    Q_INVOKABLE QString lookupApiError(const QString &code, const QString &message) const;

signals:
    void langCodeChanged();

private:
    QJSValue forwarder(const char *source) const;

    QString m_langCode;
    mutable QJSValue m_t;
    mutable QJSValue m_adhocText;
    mutable QJSValue m_apiErrorText;
};

} // namespace quorvale
