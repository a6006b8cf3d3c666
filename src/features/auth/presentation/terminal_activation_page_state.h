#pragma once

#include "features/auth/application/pos_session_controller.h"
#include "shared/presentation/pos_text_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace quorvale {

// The activation page's own state and operations: the administrator's account, password and
// the terminal's name, or a one-time code, and the store picked when the service offers several.
// The session controller checks what is missing and reports it under the field; the page only
// focuses the first missing field and hands everything over.
class TerminalActivationPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosSessionController *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY viewChanged)
    Q_PROPERTY(PosTextController *email READ email CONSTANT)
    Q_PROPERTY(PosTextController *password READ password CONSTANT)
    Q_PROPERTY(PosTextController *terminalName READ terminalName CONSTANT)
    Q_PROPERTY(PosTextController *code READ code CONSTANT)
    Q_PROPERTY(QString modeName READ modeName NOTIFY viewChanged)
    Q_PROPERTY(qint64 restaurantId READ restaurantId NOTIFY viewChanged)
    Q_PROPERTY(bool showPassword READ showPassword NOTIFY viewChanged)
    Q_PROPERTY(QString passwordToggleTooltip READ passwordToggleTooltip NOTIFY viewChanged)
    Q_PROPERTY(QString methodValue READ methodValue NOTIFY viewChanged)
    Q_PROPERTY(QString methodIcon READ methodIcon NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString generalError READ generalError NOTIFY viewChanged)
    Q_PROPERTY(QString accountError READ accountError NOTIFY viewChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY viewChanged)
    Q_PROPERTY(QString terminalNameError READ terminalNameError NOTIFY viewChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY viewChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY viewChanged)
    Q_PROPERTY(bool choosingStore READ choosingStore NOTIFY viewChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY viewChanged)
public:
    enum class ActivationMode { account, code };

    static constexpr auto emailNode = "activation_email";
    static constexpr auto passwordNode = "activation_password";
    static constexpr auto terminalNameNode = "activation_terminal_name";
    static constexpr auto codeNode = "activation_code";

    explicit TerminalActivationPageState(QObject *parent = nullptr);

    PosSessionController *session() const { return m_session; }
    void setSession(PosSessionController *session);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    PosTextController *email() const { return m_email; }
    PosTextController *password() const { return m_password; }
    PosTextController *terminalName() const { return m_terminalName; }
    PosTextController *code() const { return m_code; }

    ActivationMode mode() const { return m_mode; }
    QString modeName() const;
    qint64 restaurantId() const { return m_restaurantId; }
    bool showPassword() const { return m_showPassword; }
    QString passwordToggleTooltip() const;
    QString methodValue() const;
    QString methodIcon() const;

    bool busy() const;
    QString generalError() const;
    QString accountError() const { return fieldError("manager_account"); }
    QString passwordError() const { return fieldError("manager_password"); }
    QString terminalNameError() const { return fieldError("terminal_name"); }
    QString codeError() const { return fieldError("activation_code"); }
    QVariantList tiles() const;
    bool choosingStore() const;
    QString submitLabel() const;
    // The store an account activation sends: 0 without a list, else the tapped one or the first.
    qint64 restaurantIdToSend() const;

    void changeMode(ActivationMode mode);
    Q_INVOKABLE void chooseMode(const QString &name);
    Q_INVOKABLE void selectRestaurant(qint64 restaurantId);
    Q_INVOKABLE void activateWithCode();
    Q_INVOKABLE void activateWithAccount();
    // The submit button: the activation of the current mode.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void toggleShowPassword();
    // Tab, Enter and numpad Enter over the account form; `focusedNode` names the field that has
    // the focus (or is empty).
    Q_INVOKABLE void moveOnInAccountForm(const QString &focusedNode, bool submitting);

signals:
    void sessionChanged();
    void viewChanged();
    // The view moves the focus to the named node; `deferred` waits for the next frame.
    void focusRequested(const QString &node, bool deferred);

private:
    void followLanguage();
    QString fieldError(const char *field) const;
    QString text(const char *en, const char *es, const char *zhCN) const;

    QPointer<PosSessionController> m_session;
    QString m_langCode = QStringLiteral("en");
    PosTextController *m_email;
    PosTextController *m_password;
    PosTextController *m_terminalName;
    PosTextController *m_code;
    ActivationMode m_mode = ActivationMode::account;
    qint64 m_restaurantId = 0;
    bool m_showPassword = false;
};

} // namespace quorvale
