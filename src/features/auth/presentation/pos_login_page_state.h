#pragma once

#include "features/auth/application/pos_session_controller.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

// The sign-in page's own state and operations: the typed staff number, PIN, account and password,
// the mode, where the keypad writes, and the calls into the session. Every decision about the
// credentials belongs to the session controller; this class only collects and hands over.
//
// The PIN lives here only: QML sees its length, never the digits.
class PosLoginPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosSessionController *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY langCodeChanged)
    Q_PROPERTY(PosTextController *pinLogin READ pinLogin CONSTANT)
    Q_PROPERTY(PosTextController *account READ account CONSTANT)
    Q_PROPERTY(PosTextController *password READ password CONSTANT)
    Q_PROPERTY(QString modeName READ modeName NOTIFY viewChanged)
    Q_PROPERTY(QString targetName READ targetName NOTIFY viewChanged)
    Q_PROPERTY(bool targetIsPin READ targetIsPin NOTIFY viewChanged)
    Q_PROPERTY(int pinLength READ pinLength NOTIFY viewChanged)
    Q_PROPERTY(QString pinAccessibleValue READ pinAccessibleValue NOTIFY viewChanged)
    Q_PROPERTY(bool rememberPassword READ rememberPassword WRITE setRememberPassword NOTIFY viewChanged)
    Q_PROPERTY(bool hydrated READ hydrated NOTIFY viewChanged)
    Q_PROPERTY(bool showPassword READ showPassword NOTIFY viewChanged)
    Q_PROPERTY(bool passwordRevealAllowed READ passwordRevealAllowed NOTIFY viewChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY viewChanged)
    Q_PROPERTY(QString passwordToggleTooltip READ passwordToggleTooltip NOTIFY viewChanged)
    // From the session record.
    Q_PROPERTY(bool busy READ busy NOTIFY sessionStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY sessionStateChanged)
    Q_PROPERTY(bool selectingRestaurant READ selectingRestaurant NOTIFY sessionStateChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY sessionStateChanged)
    Q_PROPERTY(QString restaurantTitle READ restaurantTitle NOTIFY sessionStateChanged)
    Q_PROPERTY(QString terminalValue READ terminalValue NOTIFY sessionStateChanged)
public:
    enum class LoginMode { pin, password };
    enum class PinInputTarget { staffNumber, pin };

    // Focus nodes, by the names the views give them.
    static constexpr auto pinInputNode = "pos_pin_login_input";
    static constexpr auto passwordAccountNode = "pos_password_account";
    static constexpr auto passwordSecretNode = "pos_password_secret";
    static constexpr int pinDigits = 6;

    explicit PosLoginPageState(QObject *parent = nullptr);

    PosSessionController *session() const { return m_session; }
    void setSession(PosSessionController *session);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    PosTextController *pinLogin() const { return m_pinLogin; }
    PosTextController *account() const { return m_account; }
    PosTextController *password() const { return m_password; }

    LoginMode mode() const { return m_mode; }
    QString modeName() const;
    PinInputTarget pinInputTarget() const { return m_target; }
    QString targetName() const;
    bool targetIsPin() const { return m_target == PinInputTarget::pin; }
    const QString &pin() const { return m_pin; }
    int pinLength() const { return int(m_pin.size()); }
    QString pinAccessibleValue() const;
    bool rememberPassword() const { return m_rememberPassword; }
    bool hydrated() const { return m_hydrated; }
    bool showPassword() const { return m_showPassword; }
    // A remembered password that filled the field is never shown in clear; once staff edit the
    // field the toggle works again.
    bool passwordRevealAllowed() const { return !m_passwordFromStore; }
    bool obscurePassword() const { return !(m_showPassword && passwordRevealAllowed()); }
    QString passwordToggleTooltip() const;

    bool busy() const;
    QString error() const;
    bool selectingRestaurant() const;
    QString submitLabel() const;
    QString restaurantTitle() const;
    QString terminalValue() const;

    // Fills the fields from the session once, as soon as the session has left `loading`.
    Q_INVOKABLE void hydrateFromSession();
    void changeMode(LoginMode mode);
    Q_INVOKABLE void chooseMode(const QString &name);
    void changePinInputTarget(PinInputTarget target);
    Q_INVOKABLE void chooseTarget(const QString &name);
    Q_INVOKABLE void replaceStaffNumber(const QString &text);
    // One character, "back" or "clear", into the current target.
    Q_INVOKABLE void pressLoginKey(const QString &key);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void setRememberPassword(bool remember);
    Q_INVOKABLE void toggleShowPassword();

    // A hardware key-down (or repeat) on the PIN form; false when the view should pass it on.
    Q_INVOKABLE bool handlePinFormKey(int key, const QString &text);
    // Tab, Enter and numpad Enter over the password form; `focusedNode` names the field that
    // has the focus (or is empty).
    Q_INVOKABLE void moveOnInPasswordForm(const QString &focusedNode, bool submitting);

    // A tap on the staff-number field: the staff-number keyboard over `context`.
    Q_INVOKABLE void openStaffNumberKeyboard(QQuickItem *context);
    QCoro::Task<> runStaffNumberKeyboard(QPointer<QQuickItem> context);
    // The terminal-management button: unpair after a confirmation.
    Q_INVOKABLE void confirmUnpair(QQuickItem *context);
    QCoro::Task<> runConfirmUnpair(QPointer<QQuickItem> context);

signals:
    void sessionChanged();
    void langCodeChanged();
    void viewChanged();
    void sessionStateChanged();
    // The view moves the focus to the named node; `deferred` waits for the next frame, for a
    // node that the same change is about to show.
    void focusRequested(const QString &node, bool deferred);

private:
    void followLanguage();
    const PosSessionState *record() const;
    void onSessionState();
    void setPin(const QString &pin);

    QPointer<PosSessionController> m_session;
    QString m_langCode = QStringLiteral("en");
    PosTextController *m_pinLogin;
    PosTextController *m_account;
    PosTextController *m_password;
    LoginMode m_mode = LoginMode::pin;
    PinInputTarget m_target = PinInputTarget::staffNumber;
    QString m_pin;
    bool m_rememberPassword = false;
    bool m_hydrated = false;
    bool m_showPassword = false;
    bool m_passwordFromStore = false;
    bool m_filling = false;
};

} // namespace quorvale
