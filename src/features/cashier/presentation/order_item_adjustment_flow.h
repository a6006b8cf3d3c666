#pragma once

#include "features/cashier/domain/cashier_state.h"
#include "features/cashier/domain/order_item_adjustment.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/cashier/presentation/order_item_adjustment_dialog_state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QQuickItem;

namespace quorvale {

class CashierController;

// Staff holding this may void and reduce submitted items without a manager.
inline constexpr const char *orderItemVoidPermission = "order.void_item";

// True when the loaded order's money facts forbid changing its items: a payment status other
// than unpaid, money paid on its bill, a split bill, or an order locked against additions.
bool loadedOrderItemsFinanciallyLocked(const CashierState &state);

// Void for a single unit, a reduction by one otherwise.
OrderItemAdjustmentAction proposedOrderItemAdjustment(const TicketLine &line);

// How a void or reduction of a loaded order's line is put to a manager.
ManagerApprovalPrompt orderItemAdjustmentApprovalPrompt(qint64 orderId, const TicketLine &line,
    const OrderItemAdjustmentRequest &request, const QString &langCode);

// A submitted line tapped for voiding: the blocked notice when the order's money forbids it, as
// the order reads now (a failed read ends it with the ticket saying why); otherwise the
// adjustment form, the manager's approval unless the signed-in staff member holds the void
// permission, and the adjustment itself. Cancelling any dialog ends it with nothing sent. The
// outcome shows in the cashier's state.
QCoro::Task<> adjustSubmittedTicketLine(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, QString lineId);

// What the flow above shows staff and asks of them; the ticket's are its dialogs.
struct OrderItemAdjustmentPrompts {
    // The blocked notice, in the staff member's language; says whether a payment is under way.
    std::function<QCoro::Task<>(QString langCode, bool paymentUnderWay)> blocked;
    // The adjustment form: what staff chose, or nothing when they cancelled.
    std::function<QCoro::Task<std::optional<OrderItemAdjustmentRequest>>(
        OrderItemAdjustmentDialogInput input)>
        form;
    // The manager's approval token, or nothing when she did not approve.
    std::function<QCoro::Task<std::optional<QString>>(ManagerApprovalPrompt prompt)> approval;
};

// The same flow with prompts of the caller's own.
QCoro::Task<> adjustSubmittedTicketLine(
    OrderItemAdjustmentPrompts prompts, QPointer<CashierController> cashier, QString lineId);

} // namespace quorvale
