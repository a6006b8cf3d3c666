#pragma once

#include "features/cashier/domain/cashier_state.h"
#include "features/cashier/domain/order_item_adjustment.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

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

} // namespace quorvale
