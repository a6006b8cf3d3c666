/*
 * Keeps what staff enter on the sign-in page and turns keys, taps and mode switches into calls on
 * the session controller. Session changes arrive through onSessionState(), which fills the fields
 * once and then tells the view to read the record again. Keypad and hardware keys meet in
 * pressLoginKey(), which writes to the current target, and submit() hands over the PIN or the
 * password depending on the mode. The two dialogs run as coroutines that check the page still
 * exists before they touch it again.
 */
#include "features/auth/presentation/pos_login_page_state.h"

#include "core/pos_async.h"
#include "features/auth/presentation/pos_restaurant_choice_state.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/keyboard/pos_staff_number_keyboard_dialog_state.h"
#include "shared/presentation/pos_confirm_dialog.h"

namespace quorvale {

PosLoginPageState::PosLoginPageState(QObject *parent)
    : QObject(parent)
    , m_pinLogin(new PosTextController(this))
    , m_account(new PosTextController(this))
    , m_password(new PosTextController(this))
{
    // The first edit by staff ends the remembered state of the password, which lets it be revealed
    // again. m_filling keeps the page's own setText() during hydration from counting as such an
    // edit.
    connect(m_password, &PosTextController::textChanged, this, [this] {
        if (m_filling || !m_passwordFromStore)
            return;
        m_passwordFromStore = false;
        emit viewChanged();
    });
}

void PosLoginPageState::setSession(PosSessionController *session)
{
    if (session == m_session)
        return;
    // Without this the previous session would go on driving the page through its stateChanged
    // signal.
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &PosSessionController::stateChanged, this,
                &PosLoginPageState::onSessionState);
    emit sessionChanged();
    // The new session may have left the loading phase already, in which case no further signal is
    // due, so its record is taken at once.
    onSessionState();
    followLanguage();
}

void PosLoginPageState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    followLanguage();
    emit langCodeChanged();
    emit viewChanged();
    // The submit label, restaurant title and terminal name are translated too but notify through
    // this signal, so viewChanged alone would leave them in the old language.
    emit sessionStateChanged();
}

void PosLoginPageState::followLanguage()
{
    // The message on screen speaks the screen's language, also after it changes.
    if (m_session && !m_langCode.isEmpty())
        m_session->showMessagesIn(m_langCode);
}

void PosLoginPageState::onSessionState()
{
    hydrateFromSession();
    emit sessionStateChanged();
}

const PosSessionState *PosLoginPageState::record() const
{
    // Null without a session, also after the session object is destroyed, because m_session is a
    // QPointer. Callers have to check before reading.
    return m_session ? &m_session->state() : nullptr;
}

QString PosLoginPageState::modeName() const
{
    return m_mode == LoginMode::pin ? QStringLiteral("pin") : QStringLiteral("password");
}

QString PosLoginPageState::targetName() const
{
    return m_target == PinInputTarget::pin ? QStringLiteral("pin") : QStringLiteral("staffNumber");
}

QString PosLoginPageState::pinAccessibleValue() const
{
    // Gives only the count, for example "4/6" after four digits, so the PIN itself stays out of
    // the view.
    return QStringLiteral("%1/%2").arg(m_pin.size()).arg(pinDigits);
}

QString PosLoginPageState::passwordToggleTooltip() const
{
    return posT(m_langCode, m_showPassword ? QStringLiteral("login.hide_password")
                                           : QStringLiteral("login.show_password"));
}

bool PosLoginPageState::busy() const
{
    return record() && record()->busy;
}

QString PosLoginPageState::error() const
{
    return record() ? record()->error : QString();
}

bool PosLoginPageState::selectingRestaurant() const
{
    return record() && record()->phase == PosSessionPhase::selectingRestaurant;
}

QString PosLoginPageState::submitLabel() const
{
    return posT(m_langCode, busy() ? QStringLiteral("login.signing_in") : QStringLiteral("login.enter"));
}

QString PosLoginPageState::restaurantTitle() const
{
    // Without a session a default record stands in, so the title helper still returns its
    // translated fallback.
    return posCurrentRestaurantTitle(record() ? *record() : PosSessionState{}, m_langCode);
}

QString PosLoginPageState::terminalValue() const
{
    return posCurrentTerminalName(record() ? *record() : PosSessionState{}, m_langCode);
}

void PosLoginPageState::hydrateFromSession()
{
    const PosSessionState *state = record();
    // Runs to the end only once. Later session changes, such as a failed sign-in, therefore don't
    // overwrite what staff have typed since.
    if (m_hydrated || !state || state->phase == PosSessionPhase::loading)
        return;
    m_filling = true;
    m_pinLogin->setText(state->savedLoginId);
    m_account->setText(state->savedLoginId);
    m_password->setText(state->savedPassword);
    m_filling = false;
    // Set after the fields are filled, and only for a password that is not empty; an empty field
    // has nothing to hide and keeps the reveal toggle working.
    m_passwordFromStore = !state->savedPassword.isEmpty();
    m_rememberPassword = state->rememberPassword;
    // The page opens on the password form only if there is a remembered password to submit;
    // otherwise the current mode stays.
    if (state->rememberPassword && !state->savedPassword.isEmpty())
        m_mode = LoginMode::password;
    // With a known staff number the keypad goes straight to the PIN.
    m_target = state->savedLoginId.isEmpty() ? PinInputTarget::staffNumber : PinInputTarget::pin;
    m_hydrated = true;
    emit viewChanged();
}

void PosLoginPageState::setPin(const QString &pin)
{
    if (pin == m_pin)
        return;
    m_pin = pin;
    emit viewChanged();
}

void PosLoginPageState::changeMode(LoginMode mode)
{
    // The switch refuses changes while a sign-in runs; choosing the shown mode changes nothing.
    if (busy() || mode == m_mode)
        return;
    m_mode = mode;
    // Digits typed before the switch are dropped, so coming back to the PIN form starts with empty
    // dots.
    m_pin.clear();
    m_target = m_pinLogin->text().trimmed().isEmpty() ? PinInputTarget::staffNumber
                                                       : PinInputTarget::pin;
    // A new password form starts hidden again.
    m_showPassword = false;
    emit viewChanged();
    // Deferred, since the form holding this node only appears as a result of the viewChanged just
    // emitted.
    emit focusRequested(mode == LoginMode::pin ? QString::fromLatin1(pinInputNode)
                                               : QString::fromLatin1(passwordAccountNode),
                        true);
}

void PosLoginPageState::chooseMode(const QString &name)
{
    // A name other than these two changes nothing.
    if (name == QLatin1String("pin"))
        changeMode(LoginMode::pin);
    else if (name == QLatin1String("password"))
        changeMode(LoginMode::password);
}

void PosLoginPageState::changePinInputTarget(PinInputTarget target)
{
    if (target != m_target) {
        m_target = target;
        emit viewChanged();
    }
    // Asked for even when the target stays the same, so choosing the active field again still
    // brings the keyboard focus back to the hidden input.
    emit focusRequested(QString::fromLatin1(pinInputNode), false);
}

void PosLoginPageState::chooseTarget(const QString &name)
{
    changePinInputTarget(name == QLatin1String("pin") ? PinInputTarget::pin
                                                      : PinInputTarget::staffNumber);
}

void PosLoginPageState::replaceStaffNumber(const QString &text)
{
    // Used for a whole number at once, as from the on-screen keyboard. The PIN typed so far went
    // with the previous number, so it is cleared, and the keypad moves on to the PIN.
    m_pinLogin->setText(normalizePosStaffNumber(text));
    m_pin.clear();
    m_target = PinInputTarget::pin;
    emit viewChanged();
    emit focusRequested(QString::fromLatin1(pinInputNode), false);
}

void PosLoginPageState::pressLoginKey(const QString &key)
{
    const bool back = key == QLatin1String("back");
    const bool clear = key == QLatin1String("clear");
    if (m_target == PinInputTarget::pin) {
        // Backspace on an empty PIN asks for max(0, -1) = 0 characters, and setPin() then sees no
        // change. Once six digits are in, further digits are ignored.
        if (back)
            setPin(m_pin.left(qMax(0, int(m_pin.size()) - 1)));
        else if (clear)
            setPin({});
        else if (m_pin.size() < pinDigits)
            setPin(m_pin + key);
        return;
    }

    // Editing starts from the normalized number, so the length check and the comparison below work
    // on the same form that gets stored.
    const QString current = normalizePosStaffNumber(m_pinLogin->text());
    QString next = current;
    if (back)
        next.chop(1);
    else if (clear)
        next.clear();
    else if (isPosStaffNumberCharacter(key) && current.size() < posStaffNumberMaxLength)
        next = current + key.toUpper();
    // A refused character, or "back" on an empty number, leaves the PIN alone. Only a real change
    // of the number clears it.
    if (next == current)
        return;
    m_pinLogin->setText(next);
    m_pin.clear();
    emit viewChanged();
}

void PosLoginPageState::submit()
{
    if (!m_session)
        return;
    // A submitted PIN empties at once, also when Enter is refused below: once the running
    // sign-in fails, the staff member starts again from empty dots.
    const QString pin = m_pin;
    if (m_mode == LoginMode::pin)
        setPin({});
    // Enter reaches here while a sign-in is still running; a second one would race the first
    // and leave the record to whichever answers last.
    if (busy())
        return;
    if (m_mode == LoginMode::pin) {
        // The length of the PIN is not checked here; handlePinFormKey() does that for Enter before
        // it calls submit().
        m_session->requestPinLogin(m_langCode, m_pinLogin->text(), pin);
        return;
    }
    m_session->requestPasswordLogin(m_langCode, m_account->text(), m_password->text(),
                                    m_rememberPassword);
}

void PosLoginPageState::setRememberPassword(bool remember)
{
    if (remember == m_rememberPassword)
        return;
    m_rememberPassword = remember;
    emit viewChanged();
}

void PosLoginPageState::toggleShowPassword()
{
    // Keeps a password filled in from the store hidden; the constructor's textChanged handler
    // lifts this on the first edit.
    if (!passwordRevealAllowed())
        return;
    m_showPassword = !m_showPassword;
    emit viewChanged();
}

bool PosLoginPageState::handlePinFormKey(int key, const QString &text)
{
    switch (key) {
    case Qt::Key_Tab:
        // Tab switches between the two targets and is consumed, so the focus stays on the single
        // input that serves both.
        changePinInputTarget(m_target == PinInputTarget::pin ? PinInputTarget::staffNumber
                                                             : PinInputTarget::pin);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the staff number moves on to the PIN. On the PIN it submits only at exactly six
        // digits; with fewer it does nothing but is still consumed.
        if (m_target == PinInputTarget::staffNumber)
            changePinInputTarget(PinInputTarget::pin);
        else if (m_pin.size() == pinDigits)
            submit();
        return true;
    case Qt::Key_Backspace:
        pressLoginKey(QStringLiteral("back"));
        return true;
    case Qt::Key_Escape:
        pressLoginKey(QStringLiteral("clear"));
        return true;
    default:
        break;
    }
    const QString character = text.toUpper();
    // The target decides what counts as input: a letter may pass for the staff number, while the
    // PIN takes a single ASCII digit. A refused key returns false and goes back to the view. An
    // accepted one returns true even if the field is already full.
    const bool accepted = m_target == PinInputTarget::staffNumber
        ? isPosStaffNumberCharacter(character)
        : character.size() == 1 && character.at(0) >= u'0' && character.at(0) <= u'9';
    if (!accepted)
        return false;
    pressLoginKey(character);
    return true;
}

// Enter and Tab both lead from the account to the password. On the password Enter submits and Tab
// wraps back to the account, which is also where an empty or unknown node name leads.
void PosLoginPageState::moveOnInPasswordForm(const QString &focusedNode, bool submitting)
{
    if (focusedNode == QLatin1String(passwordAccountNode)) {
        emit focusRequested(QString::fromLatin1(passwordSecretNode), false);
        return;
    }
    if (focusedNode == QLatin1String(passwordSecretNode) && submitting) {
        submit();
        return;
    }
    emit focusRequested(QString::fromLatin1(passwordAccountNode), false);
}

void PosLoginPageState::openStaffNumberKeyboard(QQuickItem *context)
{
    posSpawn(runStaffNumberKeyboard(context));
}

QCoro::Task<> PosLoginPageState::runStaffNumberKeyboard(QPointer<QQuickItem> context)
{
    // Set before the dialog opens, so the page marks the staff number as the field being edited,
    // and it stays the target if the dialog is dismissed.
    changePinInputTarget(PinInputTarget::staffNumber);
    // The page can be destroyed while the dialog is open. The coroutine then resumes with a
    // dangling `this`, so this pointer has to be tested before a member is used.
    QPointer<PosLoginPageState> self(this);
    const auto number = co_await showPosStaffNumberKeyboard(
        context, m_pinLogin->text(), posT(m_langCode, QStringLiteral("login.staff_no")));
    if (!self)
        co_return;
    // No value means the dialog closed without a number: the typed number and PIN stay, and only
    // the focus returns.
    if (number)
        replaceStaffNumber(*number);
    else
        emit focusRequested(QString::fromLatin1(pinInputNode), false);
}

void PosLoginPageState::confirmUnpair(QQuickItem *context)
{
    posSpawn(runConfirmUnpair(context));
}

QCoro::Task<> PosLoginPageState::runConfirmUnpair(QPointer<QQuickItem> context)
{
    QPointer<PosLoginPageState> self(this);
    // Copied so that the texts of one dialog share a language.
    const QString lang = m_langCode;
    const QString title = posAdhocTextForLang(lang, QStringLiteral("Unpair this terminal?"),
                                              QStringLiteral("¿Desvincular este terminal?"),
                                              QStringLiteral("解绑当前终端？"));
    const QString subtitle = posAdhocTextForLang(lang, QStringLiteral("Terminal binding"),
                                                 QStringLiteral("Vinculación del terminal"),
                                                 QStringLiteral("终端绑定"));
    const QString message = posAdhocTextForLang(
        lang,
        QStringLiteral("This removes the terminal from recent stores. An admin must activate it "
                       "again before use."),
        QStringLiteral("Se quitará de tiendas recientes. Un administrador deberá activarlo de "
                       "nuevo."),
        QStringLiteral("解绑后会从最近门店中移除当前终端；如需再次使用，需要由管理员重新激活本设备。"));
    const QString icon = QStringLiteral("link_off");
    const QString confirmLabel = posAdhocTextForLang(lang, QStringLiteral("Unpair"),
                                                     QStringLiteral("Desvincular"),
                                                     QStringLiteral("确认解绑"));
    const QString cancelLabel = posT(lang, QStringLiteral("common.cancel"));
    const bool confirmed = co_await showPosConfirmDialog(context, title, subtitle, message, icon,
                                                         confirmLabel, cancelLabel, icon, true);
    // The order matters: self comes first because m_session is a member of the page. The session
    // is tested again as it may have gone while the dialog was open.
    if (!self || !confirmed || !m_session)
        co_return;
    m_session->requestUnpair();
}

} // namespace quorvale
