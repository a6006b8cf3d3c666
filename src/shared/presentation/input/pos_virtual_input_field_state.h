#pragma once

#include "shared/presentation/keyboard/pos_virtual_input.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>

namespace quorvale {

// The keyboard title of a field without a usable label or hint, by keyboard type.
QString posFallbackKeyboardLabel(const QString &langCode, PosVirtualKeyboardType type);
// The label when it is given (also when empty), else the hint when given; an empty or missing
// result gives the fallback title. Undefined and null count as not given.
QString posVirtualInputKeyboardTitle(const QString &langCode, PosVirtualKeyboardType type,
                                     const QVariant &label, const QVariant &hint);

// The logic of the read-only input field: what it shows, which keyboard a tap opens, how a
// hardware key edits the value. The value itself lives in the caller's PosTextController; every
// change passes the sanitiser of the field's type and maximum length.
class PosVirtualInputFieldState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosTextController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString keyboardType READ keyboardTypeName WRITE setKeyboardTypeName NOTIFY configChanged)
    Q_PROPERTY(QVariant label READ label WRITE setLabel NOTIFY configChanged)
    Q_PROPERTY(QVariant hint READ hint WRITE setHint NOTIFY configChanged)
    Q_PROPERTY(bool obscureText READ obscureText WRITE setObscureText NOTIFY configChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY configChanged)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY configChanged)
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY configChanged)
    // A Qt.EnterKeyType for the system text input, or -1 for none.
    Q_PROPERTY(int textInputAction READ textInputAction WRITE setTextInputAction NOTIFY configChanged)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY configChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY textChanged)
    // What assistive technology reads: the text, or the number of characters when obscured.
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY textChanged)
    Q_PROPERTY(QString keyboardTitle READ keyboardTitle NOTIFY configChanged)
public:
    explicit PosVirtualInputFieldState(QObject *parent = nullptr);

    PosTextController *controller() const { return m_controller; }
    void setController(PosTextController *controller);
    PosVirtualKeyboardType keyboardType() const { return m_type; }
    void setKeyboardType(PosVirtualKeyboardType type);
    QString keyboardTypeName() const { return posVirtualKeyboardTypeName(m_type); }
    void setKeyboardTypeName(const QString &name);
    QVariant label() const { return m_label; }
    void setLabel(const QVariant &label);
    QVariant hint() const { return m_hint; }
    void setHint(const QVariant &hint);
    bool obscureText() const { return m_obscureText; }
    void setObscureText(bool obscure);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int maxLines);
    int textInputAction() const { return m_textInputAction; }
    void setTextInputAction(int action);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);

    QString text() const;
    QString displayText() const;
    QString accessibleValue() const;
    QString keyboardTitle() const;

    // A tap: opens the system text input (free text, search) or the on-screen keyboard.
    Q_INVOKABLE void openKeyboard(QQuickItem *context);
    QCoro::Task<> runKeyboard(QPointer<QQuickItem> context);
    // A key-down or key-repeat event while the field has focus; false when it should pass on.
    Q_INVOKABLE bool handleKey(int key, int modifiers, const QString &text);
    Q_INVOKABLE void paste();

signals:
    void controllerChanged();
    void configChanged();
    void textChanged();
    // After each change of the value, with the new text.
    void changed(const QString &text);
    // On each submission, editingComplete first.
    void editingComplete();
    void submitted(const QString &text);
    void focusRequested();
    void focusReleased();

private:
    void append(const QString &added);
    void setValue(const QString &text);
    void submit();
    std::optional<Qt::EnterKeyType> enterKeyType() const;
    template <class T>
    void assign(T &member, const T &value);

    QPointer<PosTextController> m_controller;
    PosVirtualKeyboardType m_type = PosVirtualKeyboardType::text;
    QVariant m_label;
    QVariant m_hint;
    bool m_obscureText = false;
    bool m_enabled = true;
    int m_maxLength = 200;
    int m_maxLines = 1;
    int m_textInputAction = -1;
    QString m_langCode = QStringLiteral("es");
};

} // namespace quorvale
