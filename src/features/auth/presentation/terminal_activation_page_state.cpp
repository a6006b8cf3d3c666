/*
 * Drives the terminal activation form, from typed text and taps to a request on the session. Busy
 * flag, error texts and the list of stores are read from the session's state whenever asked for,
 * and its stateChanged is chained to viewChanged so that bindings read them again. The page itself
 * holds only the language, the mode, the tapped store, the password visibility and the four text
 * controllers. An activation focuses the first empty field and then calls the session. When the
 * session's state comes to hold pending restaurants, the next account activation sends a store id
 * along.
 */
#include "features/auth/presentation/terminal_activation_page_state.h"

#include "features/auth/presentation/pos_restaurant_choice_state.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

// The text controllers are children of this object and go with it. Their properties are CONSTANT,
// so they must not be replaced later.
TerminalActivationPageState::TerminalActivationPageState(QObject *parent)
    : QObject(parent)
    , m_email(new PosTextController(this))
    , m_password(new PosTextController(this))
    , m_terminalName(new PosTextController(this))
    , m_code(new PosTextController(this))
{
}

void TerminalActivationPageState::setSession(PosSessionController *session)
{
    if (session == m_session)
        return;
    // A former session that lives on would otherwise keep raising viewChanged for a page that no
    // longer shows it.
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &PosSessionController::stateChanged, this,
                &TerminalActivationPageState::viewChanged);
    emit sessionChanged();
    emit viewChanged();
    // A newly set session has not been told this page's language yet.
    followLanguage();
}

void TerminalActivationPageState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    emit viewChanged();
    followLanguage();
}

void TerminalActivationPageState::followLanguage()
{
    // The message on screen speaks the screen's language, also after it changes.
    if (m_session && !m_langCode.isEmpty())
        m_session->showMessagesIn(m_langCode);
}

QString TerminalActivationPageState::text(const char *en, const char *es, const char *zhCN) const
{
    // The literals hold accented and Chinese characters, hence the conversion from UTF-8.
    return posAdhocTextForLang(m_langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                               QString::fromUtf8(zhCN));
}

QString TerminalActivationPageState::modeName() const
{
    return m_mode == ActivationMode::account ? QStringLiteral("account") : QStringLiteral("code");
}

QString TerminalActivationPageState::passwordToggleTooltip() const
{
    return m_showPassword ? text("Hide password", "Ocultar contraseña", "隐藏密码")
                          : text("Show password", "Mostrar contraseña", "显示密码");
}

QString TerminalActivationPageState::methodValue() const
{
    return m_mode == ActivationMode::code ? text("One-time code", "Código de un uso", "一次性激活码")
                                          : text("Admin account", "Cuenta admin", "管理员账号");
}

QString TerminalActivationPageState::methodIcon() const
{
    return m_mode == ActivationMode::code ? QStringLiteral("code") : QStringLiteral("admin");
}

bool TerminalActivationPageState::busy() const
{
    return m_session && m_session->state().busy;
}

QString TerminalActivationPageState::generalError() const
{
    // An error that names a field is left to fieldError(), so one message does not show both under
    // its field and as the general error.
    if (!m_session || !m_session->state().errorField.isEmpty())
        return {};
    return m_session->state().error;
}

QString TerminalActivationPageState::fieldError(const char *field) const
{
    // The session reports one error at a time, so a text comes back just for the field that
    // errorField names.
    if (!m_session || m_session->state().errorField != QLatin1String(field))
        return {};
    return m_session->state().error;
}

bool TerminalActivationPageState::choosingStore() const
{
    // There is no flag of its own for this step: it begins and ends with the session's list.
    return m_session && !m_session->state().pendingRestaurants.isEmpty();
}

QVariantList TerminalActivationPageState::tiles() const
{
    QVariantList out;
    if (!m_session)
        return out;
    const QList<PosRestaurantAccess> &pending = m_session->state().pendingRestaurants;
    for (int i = 0; i < pending.size(); ++i) {
        // An id of 0 means nothing was tapped, and the first tile is marked. With stores 7 and 9
        // and no tap, 7 is marked, and restaurantIdToSend() sends 7 as well.
        const bool selected = m_restaurantId == 0 ? i == 0
                                                  : pending.at(i).restaurantId == m_restaurantId;
        out.append(posRestaurantTile(pending.at(i), selected, m_langCode));
    }
    return out;
}

QString TerminalActivationPageState::submitLabel() const
{
    if (busy())
        return text("Activating...", "Activando...", "激活中...");
    // Only the account request carries a store id, so code mode keeps the plain label even while a
    // list is there.
    if (m_mode == ActivationMode::account && choosingStore())
        return text("Bind selected store and continue", "Vincular tienda y continuar",
                    "绑定所选门店并进入员工登录");
    return text("Activate terminal", "Activar terminal", "激活本终端");
}

qint64 TerminalActivationPageState::restaurantIdToSend() const
{
    if (!choosingStore())
        return 0;
    if (m_restaurantId != 0)
        return m_restaurantId;
    // first() needs a list that is not empty; choosingStore() has established that, and that a
    // session is set.
    return m_session->state().pendingRestaurants.first().restaurantId;
}

void TerminalActivationPageState::changeMode(ActivationMode mode)
{
    // The switch refuses changes while an activation runs.
    if (busy() || mode == m_mode)
        return;
    m_mode = mode;
    // A tapped store does not outlive a change of mode; the choice falls back to the first store
    // of the list.
    m_restaurantId = 0;
    // The account form comes back with its password hidden.
    m_showPassword = false;
    // The view hears of the new mode first, and the focus request is deferred, because the target
    // field belongs to the form that is only now being shown.
    emit viewChanged();
    emit focusRequested(QString::fromLatin1(mode == ActivationMode::account ? emailNode : codeNode),
                        true);
}

void TerminalActivationPageState::chooseMode(const QString &name)
{
    // Any other name leaves the mode as it is.
    if (name == QLatin1String("account"))
        changeMode(ActivationMode::account);
    else if (name == QLatin1String("code"))
        changeMode(ActivationMode::code);
}

void TerminalActivationPageState::selectRestaurant(qint64 restaurantId)
{
    if (restaurantId == m_restaurantId)
        return;
    m_restaurantId = restaurantId;
    emit viewChanged();
}

void TerminalActivationPageState::activateWithCode()
{
    // Enter in the code field reaches here while a pairing still runs; a second request would
    // spend the one-time code twice.
    if (!m_session || busy())
        return;
    // There is no return after the focus request: the session still gets the empty code, since it
    // is the one that reports what is missing.
    if (m_code->text().trimmed().isEmpty())
        emit focusRequested(QString::fromLatin1(codeNode), false);
    m_session->requestPairing(m_langCode, m_code->text());
}

void TerminalActivationPageState::activateWithAccount()
{
    if (!m_session || busy())
        return;
    // The chain asks for at most one focus, on the first gap in form order. The password is not
    // trimmed, so one made of spaces counts as filled in. As with the code, the request goes out
    // even with a gap.
    if (m_email->text().trimmed().isEmpty())
        emit focusRequested(QString::fromLatin1(emailNode), false);
    else if (m_password->text().isEmpty())
        emit focusRequested(QString::fromLatin1(passwordNode), false);
    else if (m_terminalName->text().trimmed().isEmpty())
        emit focusRequested(QString::fromLatin1(terminalNameNode), false);
    m_session->requestAccountActivation(m_email->text(), m_langCode, m_password->text(),
                                        restaurantIdToSend(), m_terminalName->text());
}

void TerminalActivationPageState::submit()
{
    // Neither branch needs a check here, as both activations return at once without a session or
    // while one is busy.
    if (m_mode == ActivationMode::account)
        activateWithAccount();
    else
        activateWithCode();
}

void TerminalActivationPageState::toggleShowPassword()
{
    m_showPassword = !m_showPassword;
    emit viewChanged();
}

void TerminalActivationPageState::moveOnInAccountForm(const QString &focusedNode, bool submitting)
{
    // The order is email, password, terminal name. From the terminal name a submitting key
    // activates, while a plain move wraps round to the email. An empty or unknown node name also
    // leads to the email, so the first key press enters the form at its top.
    if (focusedNode == QLatin1String(emailNode)) {
        emit focusRequested(QString::fromLatin1(passwordNode), false);
    } else if (focusedNode == QLatin1String(passwordNode)) {
        emit focusRequested(QString::fromLatin1(terminalNameNode), false);
    } else if (focusedNode == QLatin1String(terminalNameNode) && submitting) {
        activateWithAccount();
    } else {
        emit focusRequested(QString::fromLatin1(emailNode), false);
    }
}

} // namespace quorvale
