/*
 * Runs one approval from request to token: the dialog state creates the request on the service,
 * collects a staff number and PIN, sends them for that request and finishes with the token that
 * comes back. createRequest() has to succeed before approve() does anything, because approve()
 * needs the request id. Both are coroutines that may resume after the dialog is gone, so each
 * checks after its wait that the object still exists and is open. The free functions open the
 * dialog from a QML item and turn cashier benefit requests into prompts.
 */
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_discount_policy_text.h"
#include "features/cashier/data/manager_approval_service.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/keyboard/pos_staff_number_keyboard_dialog_state.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

ManagerApprovalDialogState::ManagerApprovalDialogState(
    std::shared_ptr<ManagerApprovalService> service, QString signedInStaffNo,
    ManagerApprovalPrompt prompt, UnauthorizedHandler onUnauthorized, QObject *parent)
    : PosDialogSession(parent)
    , m_service(std::move(service))
    , m_signedInStaffNo(std::move(signedInStaffNo))
    , m_prompt(std::move(prompt))
    , m_onUnauthorized(std::move(onUnauthorized))
{
    // m_langCode still holds its default here, so the text is in that language until setLangCode()
    // builds it again.
    if (!m_service)
        m_errorText = text("approval.terminal_unavailable");
}

ManagerApprovalDialogState::~ManagerApprovalDialogState()
{
    // The PIN does not outlive the dialog.
    m_pin.fill(QLatin1Char('0'));
}

QString ManagerApprovalDialogState::text(const char *key) const
{
    return posT(m_langCode, QLatin1String(key));
}

void ManagerApprovalDialogState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    // Errors are stored as finished text, not as keys. Only the message for a missing service is
    // rebuilt here; other errors keep the language they were made in.
    if (!m_service)
        m_errorText = text("approval.terminal_unavailable");
    emit changed();
}

void ManagerApprovalDialogState::setError(const QString &text)
{
    m_errorText = text;
    emit changed();
}

QString ManagerApprovalDialogState::subtitle() const
{
    // The approval number is known only after createRequest() succeeds; until then the title
    // stands alone.
    return m_approvalNo.isEmpty() ? m_prompt.title
                                  : m_prompt.title + QStringLiteral(" · ") + m_approvalNo;
}

QString ManagerApprovalDialogState::cancelLabel() const
{
    return m_prompt.cancelLabel.value_or(text("common.cancel"));
}

QString ManagerApprovalDialogState::confirmLabel() const
{
    // While an approval is running, this label wins even over a confirm label given by the prompt.
    if (m_processing)
        return text("approval.processing");
    return m_prompt.confirmLabel.value_or(text("approval.confirm"));
}

QVariantList ManagerApprovalDialogState::keyRows() const
{
    return { QStringList { "1", "2", "3" }, QStringList { "4", "5", "6" },
        QStringList { "7", "8", "9" }, QStringList { "", "0", "back" } };
}

void ManagerApprovalDialogState::start()
{
    if (m_started)
        return;
    posSpawn(createRequest());
}

QCoro::Task<> ManagerApprovalDialogState::createRequest()
{
    // Checked here as well as in start(), because createRequest() can also be awaited directly.
    if (m_started || !m_service)
        co_return;
    // Set before the first wait, so a second call made meanwhile cannot create another request. It
    // stays set after a failure; m_requestId is then still 0 and approve() returns at once.
    m_started = true;
    const QPointer<ManagerApprovalDialogState> self(this);
    // The coroutine holds its own share of the service and its own copy of the prompt, so both
    // last through the wait even if the dialog is destroyed.
    const std::shared_ptr<ManagerApprovalService> service = m_service;
    const ManagerApprovalPrompt prompt = m_prompt;
    try {
        QCoro::Task<ManagerApprovalRequest> create = service->createRequest(prompt.amountMinor,
            prompt.approvalType, prompt.approvalContext, prompt.currency, prompt.reason,
            prompt.targetId, prompt.targetType);
        const ManagerApprovalRequest request = co_await std::move(create);
        if (!self || !isOpen())
            co_return;
        // An id of 1 or more is what makes canConfirm() true, so the button comes alive with the
        // signal below.
        m_requestId = request.id;
        m_approvalNo = request.approvalNo;
        emit changed();
    } catch (const ManagerApprovalFailure &failure) {
        if (!self || !isOpen())
            co_return;
        // The cashier's own session was refused: the session ends, and so does the dialog.
        if (failure.status() == 401) {
            if (m_onUnauthorized)
                m_onUnauthorized();
            dismiss();
            co_return;
        }
        setError(posApiErrorText(m_langCode, failure.code(), failure.message()));
    } catch (...) {
        // Anything other than a service failure is shown as a network error.
        if (self && isOpen())
            setError(text("error.network"));
    }
}

void ManagerApprovalDialogState::pressKey(const QString &key)
{
    if (m_processing)
        return;
    // Any key, even one that changes nothing, removes the last error.
    m_errorText.clear();
    // "back" on an empty PIN does nothing. Otherwise only a single character from 0 to 9 is taken,
    // and only while there is room: with six digits entered a seventh is dropped, and the empty
    // label of the key grid is ignored.
    if (key == u"back") {
        m_pin.chop(1);
    } else if (key.size() == 1 && key.at(0) >= u'0' && key.at(0) <= u'9'
        && m_pin.size() < pinDigits) {
        m_pin.append(key);
    }
    emit changed();
}

void ManagerApprovalDialogState::chooseStaffNumber(QQuickItem *context)
{
    if (m_processing)
        return;
    const QPointer<ManagerApprovalDialogState> self(this);
    const QPointer<QQuickItem> over(context);
    // The lambda captures nothing on purpose. Captures live in the lambda object, which ends when
    // this method returns, while parameters are copied into the coroutine and survive its wait for
    // the keyboard.
    auto ask = [](QPointer<ManagerApprovalDialogState> self, QPointer<QQuickItem> over,
                   QString current, QString title) -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> keyboard
            = showPosStaffNumberKeyboard(over, current, title);
        const std::optional<QString> entered = co_await std::move(keyboard);
        // No value from the keyboard leaves the staff number as it was.
        if (entered && self && self->isOpen())
            self->acceptStaffNumber(*entered);
    };
    posSpawn(ask(self, over, m_staffNo, text("approval.staff_no")));
}

void ManagerApprovalDialogState::acceptStaffNumber(const QString &staffNo)
{
    m_staffNo = staffNo;
    m_errorText.clear();
    emit changed();
}

void ManagerApprovalDialogState::confirm()
{
    posSpawn(approve());
}

void ManagerApprovalDialogState::cancel()
{
    // An approval already sent has to be answered first; until then cancelling has no effect.
    if (!m_processing)
        dismiss();
}

QCoro::Task<> ManagerApprovalDialogState::approve()
{
    // The conditions of canConfirm() are tested again, since a call can arrive without going
    // through the button.
    if (!m_service || m_requestId < 1 || m_processing)
        co_return;
    // Incomplete input and self-approval are refused here, before anything is sent, and the typed
    // PIN is kept.
    if (m_staffNo.trimmed().isEmpty() || m_pin.size() != pinDigits) {
        setError(text("approval.input_required"));
        co_return;
    }
    if (isSelfApprovalAttempt(m_staffNo, m_signedInStaffNo)) {
        setError(text("approval.self_blocked"));
        co_return;
    }
    // Set before the wait: it blocks a second approve(), key presses, the staff number keyboard
    // and cancel() until the answer arrives.
    m_processing = true;
    m_errorText.clear();
    emit changed();
    const QPointer<ManagerApprovalDialogState> self(this);
    const std::shared_ptr<ManagerApprovalService> service = m_service;
    // A failure ends up either as a text key or as the server's own message; the end of the method
    // shows whichever was set.
    const char *key = nullptr;
    QString serverMessage;
    try {
        QCoro::Task<QString> approval
            = service->approve(m_requestId, m_pin, m_prompt.reason, m_staffNo);
        const QString token = co_await std::move(approval);
        // A token that arrives after the dialog has closed is dropped, so a closed dialog never
        // yields an approval.
        if (self && isOpen()) {
            // The PIN is emptied before finish() hands the token to whoever opened the dialog.
            m_pin.clear();
            finish(token);
        }
        co_return;
    } catch (const ManagerApprovalFailure &failure) {
        // A 401 here is the manager's wrong number or PIN: the cashier stays signed in.
        if (failure.terminalUnavailable() || failure.status() == 0)
            key = "approval.terminal_unavailable";
        else if (failure.status() == 401)
            key = "approval.invalid_credentials";
        else if (failure.status() == 403)
            key = "approval.permission_denied";
        else
            serverMessage = failure.message();
    } catch (...) {
        key = "approval.terminal_unavailable";
    }
    if (!self || !isOpen())
        co_return;
    // The manager types the PIN again; the staff number stays.
    m_processing = false;
    m_pin.clear();
    setError(key ? text(key) : serverMessage);
}

QCoro::Task<std::optional<QString>> requestManagerApproval(
    QPointer<QQuickItem> context, ManagerApprovalPrompt prompt)
{
    // The item leads to its QML engine and the engine to the scope that holds the providers. If
    // any of them is missing, the answer is "not approved".
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(lcPosCashier,
            "Manager approval was asked for without a shown QML item of the terminal");
        co_return std::nullopt;
    }
    // The handler below is stored in the dialog state and runs later, so it watches the scope
    // instead of relying on it to exist.
    const QPointer<Scope> guarded(scope);
    auto state = std::make_unique<ManagerApprovalDialogState>(
        scope->read(managerApprovalServiceProvider), scope->read(posSessionStateProvider).staffNo,
        std::move(prompt), [guarded] {
            if (guarded)
                guarded->read(posSessionControllerProvider).handleUnauthorized();
        });
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/ManagerApprovalDialog.qml"));
    QCoro::Task<std::optional<QVariant>> dialog
        = PosDialogHost::open(context, url, std::move(state));
    const std::optional<QVariant> result = co_await std::move(dialog);
    // A closed dialog and a blank token both count as no approval: "  " gives none. Other tokens
    // are returned untrimmed.
    if (!result || result->toString().trimmed().isEmpty())
        co_return std::nullopt;
    co_return result->toString();
}

ManagerApprovalPrompt cashierBenefitApprovalPrompt(
    const CashierBenefitApprovalRequest &request, const QString &langCode)
{
    ManagerApprovalPrompt prompt;
    prompt.approvalType = request.approvalType;
    prompt.reason = request.reason;
    prompt.targetId = request.targetId;
    prompt.targetType = request.targetType;
    // Every operation other than a gift is worded as a discount.
    prompt.title = posT(langCode,
        request.operation == CashierBenefitOperation::gift ? QStringLiteral("cashier.gift")
                                                           : QStringLiteral("cashier.discount"));
    prompt.amountMinor = request.amountMinor;
    prompt.currency = request.currency;
    // The context repeats the operation, amount and currency, so the request sent to the service
    // carries them together.
    prompt.approvalContext = QJsonObject { { "operation",
                                               cashierBenefitOperationName(request.operation) },
        { "amount_minor", request.amountMinor }, { "currency", request.currency } };
    if (request.limitExceeded)
        prompt.explanation = discountPolicyLimitMessage(langCode, *request.limitExceeded);
    // Only a discount override offers going back to modify the discount; other prompts keep the
    // default labels.
    if (request.isDiscountOverride()) {
        prompt.cancelLabel = posT(langCode, QStringLiteral("discount_policy.modify"));
        prompt.confirmLabel = posT(langCode, QStringLiteral("discount_policy.request_approval"));
    }
    return prompt;
}

QCoro::Task<std::optional<QString>> requestCashierBenefitApproval(
    QPointer<QQuickItem> context, CashierBenefitApprovalRequest request, QString langCode)
{
    const ManagerApprovalPrompt prompt = cashierBenefitApprovalPrompt(request, langCode);
    QCoro::Task<std::optional<QString>> approval = requestManagerApproval(context, prompt);
    const std::optional<QString> token = co_await std::move(approval);
    co_return token;
}

CashierBenefitApprovalCallback cashierBenefitApprovalCallback(
    QPointer<QQuickItem> context, QString langCode)
{
    // Context and language are captured by value because the callback is used after this function
    // returns. The lambda is no coroutine itself; it passes copies to one, so a running approval
    // does not depend on the lambda still existing.
    return [context, langCode](CashierBenefitApprovalRequest request) {
        return requestCashierBenefitApproval(context, std::move(request), langCode);
    };
}

} // namespace quorvale
