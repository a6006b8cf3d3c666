/*
 * Turns the cashier state into the texts and flags of the submit bar and runs the flows behind its
 * buttons. Submitting depends on whether the ticket still lacks a table: if so the cashier settles
 * that first, otherwise the open-shift check runs and the order is sent. The takeaway answer joins
 * the same check, so both ways of sending pass through guardAndSubmit. The flows are coroutines
 * that hold their objects as QPointer and test them after a wait before using them again. Two
 * outer coroutines turn an exception from the inner ones into a log line.
 */
#include "features/cashier/presentation/submit_order_bar_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/presentation/cashier_workspace_services.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/cashier/presentation/order_context_resolution_dialog.h"
#include "features/cashier/presentation/order_continuation_dialog.h"
#include "features/cashier/presentation/cashier_view_texts.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

namespace {


// An empty ticket does not count as missing a table, so neither the banner nor the question about
// the order context appears before the first line is added.
bool tableNeeded(const CashierState &state)
{
    return state.needsTable() && !state.lines.isEmpty();
}

// The pointers are taken by value so that they live in the coroutine's frame and read as null once
// their object is destroyed. Outside the demo the order is sent only when a shift is known, at
// once or after one reread; otherwise the flow ends in the dialog.
QCoro::Task<> guardAndSubmit(QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    if (!context || !cashier)
        co_return;
    const bool demo = cashier->session().state.phase == PosSessionPhase::demo;
    if (!demo) {
        Scope *scope = Scope::of(qmlEngine(context));
        if (!scope)
            co_return;
        QPointer<ShiftController> shifts = &scope->read(shiftControllerProvider);
        // A shift that is already known skips the reread and goes straight on to the submission.
        if (!shifts->hasShift()) {
            // Still loading, or none known: another terminal may have opened one since this one
            // last read it.
            auto rereading = shifts->ensureCurrentShift();
            co_await std::move(rereading);
            // The view, the cashier controller and the shift controller can each be destroyed
            // while the reread is awaited, so all three are tested before the next use.
            if (!context || !cashier || !shifts)
                co_return;
        }
        if (!shifts->hasShift()) {
            cashier->clearSubmitError();
            const QString lang = cashier->state().langCode;
            const auto adhoc = [&lang](const char *en, const char *es, const char *zhCN,
                                   const char *zhTW) {
                return cashierAdhocText(lang, en, es, zhCN, zhTW);
            };
            auto asking = showPosConfirmDialog(context,
                adhoc("No open shift", "No hay turno abierto", "尚未开班", "尚未開班"), QString(),
                adhoc("Open a shift before processing orders or payments. The current ticket "
                      "will be kept.",
                    "Abre un turno antes de procesar pedidos o cobros. La cuenta actual se "
                    "conservará.",
                    "请先开班，再处理订单或收款。当前点单内容会保留，不需要重新选择菜品。",
                    "請先開班，再處理訂單或收款。目前點單內容會保留，不需要重新選擇菜品。"),
                QStringLiteral("schedule"), cashierText(lang, "settlement.go_open_shift"),
                cashierText(lang, "common.cancel"), QStringLiteral("play_arrow"), false, nullptr,
                QStringLiteral("open-shift-required-dialog"));
            // Opening a shift is offered only on a yes and while the item that the dialogs show
            // over still exists.
            const bool open = co_await std::move(asking);
            if (open && context) {
                auto opening = showOpenShiftDialog(context);
                co_await std::move(opening);
            }
            // The flow ends here even when a shift has just been opened: the ticket is not sent
            // until the cashier submits again.
            co_return;
        }
    }
    const QString lang = cashier->state().langCode;
    // Each approval the submission asks for goes to a manager on this screen.
    CashierBenefitApprovalCallback approve = cashierBenefitApprovalCallback(context, lang);
    auto submitting = cashier->orderSubmission().submitOrder(std::move(approve));
    co_await std::move(submitting);
}

// Three answers are possible: a dismissed dialog changes nothing, choosing a table hands over to
// the table selection, and takeaway converts the draft and sends it in the same flow.
QCoro::Task<> resolveAndSubmit(QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    if (!context || !cashier)
        co_return;
    auto asking = showOrderContextResolutionDialog(context, cashier->state().langCode);
    const std::optional<OrderContextResolution> answer = co_await std::move(asking);
    if (!answer || !context || !cashier)
        co_return;
    if (*answer == OrderContextResolution::selectTable) {
        // This only starts the selection. Nothing is sent here, so the cashier submits again once
        // a table is chosen.
        cashier->orderContext().beginTableSelectionForNewTicket();
        co_return;
    }
    auto switching = cashier->orderContext().switchCurrentDraftToTakeaway();
    co_await std::move(switching);
    // The switch is awaited and the state may have changed by then, so canSubmit is asked again
    // instead of relying on the test made in submit().
    if (!context || !cashier || !cashier->state().canSubmit())
        co_return;
    // The inner coroutine is called directly, so an exception from the submission reaches the
    // catch in resolveDraftOrderContextAndSubmit.
    auto submitting = guardAndSubmit(context, cashier);
    co_await std::move(submitting);
}

// The line under the ticket about the last order: paid here (with the change to hand back),
// or sent to the kitchen.
QString lastOrderText(const CashierState &state)
{
    const QString &lang = state.langCode;
    // An error takes the place of the last order's notice, so the bar does not show both at once.
    if (!state.submitError.isEmpty() || state.lastOrderNo.isEmpty())
        return QString();
    if (!state.lastOrderPayment)
        return cashierText(lang, "ticket.submitted_notice", { { QStringLiteral("order"), state.lastOrderNo } });
    const LastOrderPayment &payment = *state.lastOrderPayment;
    QStringList parts { state.lastOrderNo,
        cashierText(lang, "settlement.paid_with", { { QStringLiteral("method"), payment.methodName } }) };
    // Change is named only when some is due: a changeMinor of 250 gives three parts joined by dots
    // (order number, method, change), while 0 leaves the first two.
    if (payment.changeMinor > 0)
        parts.append(cashierText(lang, "settlement.change") + QLatin1Char(' ')
            + formatMoneyMinor(payment.changeMinor, payment.currency));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// Builds the whole map anew from the state. Texts such as the banner's and the continue label are
// filled in even when their shown flag is false, so the view must go by the flags.
QVariantMap submitOrderBarFacts(const CashierState &state)
{
    const QString &lang = state.langCode;
    const bool needed = tableNeeded(state);
    const OrderContinuation continuation = state.orderContinuation();
    QString label;
    QString icon = QStringLiteral("send");
    // The first match wins: a running submission hides the other labels, and appending to a loaded
    // order comes before the missing table. The send icon stays for the append and plain cases.
    if (state.submitting) {
        label = cashierText(lang, "ticket.submitting");
        icon.clear();
    } else if (state.hasLoadedOrder() && state.appendModeActive) {
        label = cashierText(lang, "ticket.submit_append");
    } else if (needed) {
        label = cashierText(lang, "ticket.resolve_order_context");
        icon = QStringLiteral("alt_route");
    } else {
        label = cashierText(lang, "ticket.submit_order");
    }
    return {
        { QStringLiteral("viewing"), state.isViewingExistingOrder() },
        { QStringLiteral("errorText"), state.submitError },
        { QStringLiteral("continueShown"), continuation != OrderContinuation::blocked },
        { QStringLiteral("continueLabel"),
            cashierText(lang, continuation == OrderContinuation::newSameTable ? "ticket.new_same_table"
                                                                       : "ticket.start_append") },
        { QStringLiteral("continueEnabled"), !state.submitting },
        { QStringLiteral("submittedText"), lastOrderText(state) },
        // One message at a time above the button: the banner gives way to the error of the last
        // action (its own words among them), so that the ticket's lines keep their room on a
        // short screen; the button still names the way on.
        { QStringLiteral("bannerShown"), needed && state.submitError.isEmpty() },
        { QStringLiteral("bannerText"), cashierText(lang, "ticket.table_required_banner") },
        { QStringLiteral("buttonLabel"), label },
        { QStringLiteral("buttonIcon"), icon },
        { QStringLiteral("busy"), state.submitting },
        { QStringLiteral("buttonEnabled"), state.canSubmit() },
    };
}

SubmitOrderBarState::SubmitOrderBarState(QObject *parent) : CashierViewState(parent) {}

// Tests canSubmit itself instead of relying on the button being disabled, then starts the flow
// without waiting for it.
void SubmitOrderBarState::submit(QQuickItem *context)
{
    if (!cashier() || !cashierState().canSubmit())
        return;
    if (tableNeeded(cashierState()))
        posSpawn(resolveDraftOrderContextAndSubmit(context, cashier()));
    else
        posSpawn(submitOrderWithOpenShiftGuard(context, cashier()));
}

void SubmitOrderBarState::continueTicket(QQuickItem *context)
{
    if (!cashier() || cashierState().submitting)
        return;
    // The lambda captures nothing and takes both pointers as parameters, because parameters are
    // copied into the coroutine's frame, while captures would be lost with the temporary lambda at
    // the first suspension.
    posSpawn([](QPointer<QQuickItem> at, QPointer<CashierController> owner) -> QCoro::Task<> {
        auto continuing = continueCurrentTicket(at, owner);
        co_await std::move(continuing);
    }(context, cashier()));
}

QCoro::Task<> submitOrderWithOpenShiftGuard(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    // Started from a tap: nothing may escape into the event loop.
    try {
        auto running = guardAndSubmit(context, cashier);
        co_await std::move(running);
    } catch (...) {
        qCWarning(lcPosCashier, "The ticket could not be submitted");
    }
}

QCoro::Task<> resolveDraftOrderContextAndSubmit(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    // Covers the dialog, the switch to takeaway and the submission that follows it, since all of
    // them are awaited inside this block.
    try {
        auto running = resolveAndSubmit(context, cashier);
        co_await std::move(running);
    } catch (...) {
        qCWarning(lcPosCashier, "The ticket's order context could not be resolved");
    }
}

} // namespace quorvale
