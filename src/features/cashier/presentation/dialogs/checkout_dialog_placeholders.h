#pragma once

#include "features/cashier/domain/cashier_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

// The checkout dialogs that the cashier screen opens and that are not built yet: a stand-in
// names the order it was opened for and what the dialog will do.

// The settlement of an order (showRealSettlementDialog) lives with its dialog state.
// The split bill of an order; order 0 first submits the current ticket. A tap outside does not
// close it. Returns at once.
void showRealSplitDialog(QPointer<QQuickItem> context, qint64 orderId);
// The demo phase's previews of settling and splitting the ticket; they send nothing. A tap
// outside closes them. Return at once.
void showSettlementDialog(QPointer<QQuickItem> context, CashierState state);
void showSplitCheckoutDialog(QPointer<QQuickItem> context, CashierState state);

} // namespace quorvale
