/*
 * Carries out the shell's own actions: changing module, locking the terminal and opening the cash
 * drawer by hand. The last two are coroutines that find the scope through the QML engine of the
 * item they are given and end quietly without one. They wait on dialogs or on the shift
 * controller, during which the item or a controller may be destroyed, so they hold QPointers and
 * test them again after waiting.
 */
#include "features/shell/presentation/shell_actions.h"

#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

namespace {

QPointer<Scope> scopeOf(const QQuickItem *context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    return engine ? Scope::of(engine) : nullptr;
}

} // namespace

void selectShellModule(Scope &scope, ShellModule module)
{
    scope.read(messageSidebarProvider).close();
    scope.read(shellModuleProvider).select(module);
}

QCoro::Task<> confirmShellLock(QPointer<QQuickItem> context)
{
    const QPointer<Scope> scope = scopeOf(context);
    if (!scope)
        co_return;
    // Read once, before the dialog, so that all its texts are in one language.
    const QString lang = scope->read(cashierControllerProvider).langCode();
    auto asking = showPosConfirmDialog(context, posT(lang, QStringLiteral("lock.title")),
        posT(lang, QStringLiteral("lock.subtitle")), posT(lang, QStringLiteral("lock.body")),
        QStringLiteral("lock"), posT(lang, QStringLiteral("lock.confirm")),
        posT(lang, QStringLiteral("common.cancel")), QStringLiteral("lock"));
    const bool confirmed = co_await std::move(asking);
    // The scope may have gone while the dialog was open, so it is tested again before signing out.
    if (confirmed && scope)
        scope->read(posSessionControllerProvider).signOut();
}

CashDrawerTexts cashDrawerTexts(const QString &langCode)
{
    // Traditional Chinese reads the simplified text.
    auto pick = [&langCode](const char *en, const char *es, const char *zh) {
        return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
            QString::fromUtf8(zh), QString::fromUtf8(zh));
    };
    // Filled by position in the order title, reason, success; all three are strings, so a swapped
    // line would still compile.
    return {pick("Open cash drawer", "Abrir cajón", "无单开钱箱"),
        pick("Manual POS cash drawer open", "Apertura manual del cajón", "收银台手动开钱箱"),
        pick("Cash drawer opened and audited", "Cajón abierto y auditado",
            "钱箱已开（已记录审计）")};
}

QCoro::Task<> openShellCashDrawer(QPointer<QQuickItem> context)
{
    const QPointer<Scope> scope = scopeOf(context);
    if (!scope)
        co_return;
    const QString lang = scope->read(cashierControllerProvider).langCode();
    QPointer<ShiftController> shift = &scope->read(shiftControllerProvider);
    if (!shift->hasShift()) {
        // Another terminal may have opened the shift since this one last read it.
        QCoro::Task<std::optional<ShiftState>> rereading = shift->ensureCurrentShift();
        const bool sameSignIn = (co_await std::move(rereading)).has_value();
        // An empty result from the second reading ends the flow without a message, unlike a
        // reading that finds no open shift, which goes on to the check below.
        if (!context || !shift || !sameSignIn)
            co_return;
    }
    // Asks the controller afresh, so a shift found by the second reading passes. An id of 0 or
    // below stops here, before a manager is asked.
    if (shift->shiftId() <= 0) {
        showPosSnackBar(context, posT(lang, QStringLiteral("settlement.open_shift_required")),
            QStringLiteral("shell-drawer-message"));
        co_return;
    }
    const CashDrawerTexts texts = cashDrawerTexts(lang);
    const qint64 terminalId = scope->read(posSessionStateProvider).terminalId;
    ManagerApprovalPrompt prompt;
    prompt.approvalType = QStringLiteral("cash_drawer_open");
    prompt.reason = texts.reason;
    prompt.targetId = terminalId;
    prompt.targetType = QStringLiteral("cash_drawer");
    prompt.title = texts.title;
    auto approving = requestManagerApproval(context, prompt);
    const std::optional<QString> token = co_await std::move(approving);
    // An empty token counts as no approval, so the drawer call below is made only with a token in
    // hand.
    if (!token || token->isEmpty() || !context || !shift)
        co_return;
    auto recording = shift->openCashDrawer(*token);
    const std::optional<QString> failure = co_await std::move(recording);
    if (!context)
        co_return;
    // A returned text is the failure to show; no value means the drawer call succeeded and the
    // success text is shown.
    showPosSnackBar(context, failure.value_or(texts.success),
        QStringLiteral("shell-drawer-message"));
}

} // namespace quorvale
