#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantMap>

namespace quorvale {

// The dialog openers for QML. Each opens its dialog over the window of `context` through
// PosDialogHost and calls `callback` once with the result:
//   confirm(context, {title, subtitle, message, icon, confirmLabel, cancelLabel, confirmIcon,
//           destructive, extraContent}, callback)                    -> true or false
//   virtualKeyboard(context, {initialValue, title, maxLength, maxLines, keyboardType,
//                   obscureText, textInputAction}, callback)         -> the text, or null
//   staffNumberKeyboard(context, initialValue, title, callback)      -> the number, or null
//   systemTextInput(context, {initialText, title, maxLength, maxLines, keyboardType,
//                   textInputAction}, callback)                      -> {action, text}, or null
// keyboardType is a type name ("text", "decimal" ...); the system text input sanitises with it.
// textInputAction is a Qt.EnterKeyType, or -1 (the default) for none.
class PosDialogs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // No default argument: Qt 6.4 would build a default-constructible singleton itself and never
    // call create().
    explicit PosDialogs(QJSEngine *engine);
    static PosDialogs *create(QQmlEngine *, QJSEngine *engine);

    Q_INVOKABLE void confirm(QQuickItem *context, const QVariantMap &options,
                             const QJSValue &callback);
    Q_INVOKABLE void virtualKeyboard(QQuickItem *context, const QVariantMap &options,
                                     const QJSValue &callback);
    Q_INVOKABLE void staffNumberKeyboard(QQuickItem *context, const QString &initialValue,
                                         const QString &title, const QJSValue &callback);
    Q_INVOKABLE void systemTextInput(QQuickItem *context, const QVariantMap &options,
                                     const QJSValue &callback);

    // Calls a QML callback with one argument; an error in it is reported, never thrown.
    void answer(QJSValue callback, const QVariant &value);

private:
    QPointer<QJSEngine> m_engine;
};

} // namespace quorvale
