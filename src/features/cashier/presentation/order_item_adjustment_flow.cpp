/*
 * Carries a tapped submitted line from the first checks to the adjustment being sent. The overload
 * taking a context only binds three prompts to the real dialogs; the overload taking prompts holds
 * the sequence of order reading, notice or form, approval and adjustment. It suspends at each of
 * these, so wherever it goes on after a wait it first confirms that the session and order are
 * still the ones it began with.
 */
#include "features/cashier/presentation/order_item_adjustment_flow.h"

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_item_adjustment_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/presentation/order_item_adjustment_dialog_state.h"
#include "shared/i18n/pos_i18n.h"

#include <QQuickItem>

namespace quorvale {

bool loadedOrderItemsFinanciallyLocked(const CashierState &state)
{
    // Trimming and lowercasing make " Unpaid " count as unpaid. A blank status does not lock by
    // itself, while any other text does, and each later condition locks the items alone.
    const QString paymentStatus = state.loadedOrderPaymentStatus.trimmed().toLower();
    return (!paymentStatus.isEmpty() && paymentStatus != u"unpaid")
        || state.loadedBillPaidMinor > 0 || state.loadedBillIsSplit()
        || state.loadedOrderAppendLocked;
}

OrderItemAdjustmentAction proposedOrderItemAdjustment(const TicketLine &line)
{
    // A quantity of 3 proposes a reduction; 1, or anything lower, proposes a void.
    return line.quantity > 1 ? OrderItemAdjustmentAction::reduceQuantity
                             : OrderItemAdjustmentAction::voidItem;
}

ManagerApprovalPrompt orderItemAdjustmentApprovalPrompt(qint64 orderId, const TicketLine &line,
    const OrderItemAdjustmentRequest &request, const QString &langCode)
{
    ManagerApprovalPrompt prompt;
    prompt.approvalType = QStringLiteral("order_item_void");
    prompt.reason = request.reasonText;
    prompt.targetId = line.orderItemId;
    prompt.targetType = QStringLiteral("order_item");
    prompt.title = posT(langCode, QStringLiteral("ticket.adjust_manager_required"));
    // All eight keys are present in every prompt: without a chosen mode, sold_out_mode holds an
    // empty string, as the optional may be dereferenced only when set.
    prompt.approvalContext = QJsonObject { { "order_id", orderId },
        { "order_item_id", line.orderItemId },
        { "action_type", orderItemAdjustmentActionCode(request.action) },
        { "quantity_delta", request.quantityDelta },
        { "reason_code", orderItemAdjustmentReasonCode(request.reason) },
        { "reason_text", request.reasonText },
        { "mark_menu_item_sold_out", request.markMenuItemSoldOut },
        { "sold_out_mode",
            request.soldOutMode ? soldOutModeCode(*request.soldOutMode) : QString() } };
    return prompt;
}

QCoro::Task<> adjustSubmittedTicketLine(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, QString lineId)
{
    OrderItemAdjustmentPrompts prompts;
    // Each prompt copies the QPointer, so an item destroyed during an earlier wait arrives here as
    // a null context, not a dangling one.
    prompts.blocked = [context](QString langCode, bool paymentUnderWay) {
        return showOrderItemAdjustmentBlockedDialog(context, std::move(langCode), paymentUnderWay);
    };
    prompts.form = [context](OrderItemAdjustmentDialogInput input) {
        return showOrderItemAdjustmentDialog(context, std::move(input));
    };
    prompts.approval = [context](ManagerApprovalPrompt prompt) {
        return requestManagerApproval(context, std::move(prompt));
    };
    // The first argument selects the overload taking prompts, so this is not recursion.
    QCoro::Task<> flow = adjustSubmittedTicketLine(std::move(prompts), cashier, std::move(lineId));
    co_await std::move(flow);
}

QCoro::Task<> adjustSubmittedTicketLine(
    OrderItemAdjustmentPrompts prompts, QPointer<CashierController> cashier, QString lineId)
{
    if (!cashier)
        co_return;
    const qsizetype index = cashier->lineIndex(lineId);
    if (index < 0)
        co_return;
    const CashierState &state = cashier->state();
    TicketLine line = state.lines.at(index);
    if (!line.submitted || state.submitting)
        co_return;
    const QString langCode = state.langCode;
    const qint64 orderId = state.appendOrderId;
    const quint64 generation = cashier->sessionGeneration();
    // A sign-out or another order meanwhile ends the flow.
    const auto stillHere = [&] {
        // The pointer is tested first because the controller may be gone after a wait; the other
        // two calls would then go through null.
        return cashier && cashier->sessionGeneration() == generation
            && cashier->state().appendOrderId == orderId;
    };
    bool locked = loadedOrderItemsFinanciallyLocked(state);
    if (!locked) {
        // A payment started since the ticket read the order fixes its price: the order is read
        // again, so staff learn it before filling the form or calling a manager.
        QCoro::Task<bool> reading = cashier->orderContinuation().prepareLoadedPriceChange();
        const bool open = co_await std::move(reading);
        if (!stillHere())
            co_return;
        // The reading may have brought in a payment, so the lock is worked out again, and a lock
        // found now leads to the notice even when open is false.
        locked = loadedOrderItemsFinanciallyLocked(cashier->state());
        // Unread, the ticket says why.
        if (!open && !locked)
            co_return;
    }
    if (locked) {
        QCoro::Task<> notice
            = prompts.blocked(langCode, cashier->state().loadedOrderPaymentUnderWay());
        co_await std::move(notice);
        co_return;
    }

    // The line as the order has it now.
    const qsizetype now = cashier->lineIndex(lineId);
    // Lines may have moved or gone during the reading, so the earlier index is not reused.
    if (now < 0 || !state.lines.at(now).submitted)
        co_return;
    // The form, the approval prompt and the adjustment all use this one copy, so they speak of the
    // same quantity.
    line = state.lines.at(now);
    const PosSessionState &session = cashier->session().state;
    OrderItemAdjustmentDialogInput input;
    input.line = line;
    input.currency = state.currency;
    input.langCode = langCode;
    input.action = proposedOrderItemAdjustment(line);
    input.timezone = session.timezone;
    input.businessDayCutoverTime = session.businessDayCutoverTime;
    input.effectiveDateFormat = session.effectiveDateFormat;
    input.effectiveTimeFormat = session.effectiveTimeFormat;
    QCoro::Task<std::optional<OrderItemAdjustmentRequest>> form = prompts.form(input);
    const std::optional<OrderItemAdjustmentRequest> request = co_await std::move(form);
    if (!request || !stillHere())
        co_return;

    // Stays empty when the signed-in staff member holds the permission, which is looked up only
    // after the form closes.
    QString token;
    if (!cashier->session().state.permissions.contains(
            QLatin1String(orderItemVoidPermission))) {
        const ManagerApprovalPrompt prompt
            = orderItemAdjustmentApprovalPrompt(orderId, line, *request, langCode);
        QCoro::Task<std::optional<QString>> approval = prompts.approval(prompt);
        const std::optional<QString> approved = co_await std::move(approval);
        // An empty approval ends the flow like a refusal; passed on, it would look the same as the
        // empty token of staff holding the permission.
        if (!approved || approved->isEmpty() || !stillHere())
            co_return;
        token = *approved;
    }
    QCoro::Task<> adjust = cashier->itemAdjustment().adjustSubmittedLine(token, line, *request);
    co_await std::move(adjust);
}

} // namespace quorvale
