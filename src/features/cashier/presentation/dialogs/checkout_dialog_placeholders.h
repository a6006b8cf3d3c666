#pragma once

#include "features/cashier/domain/cashier_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/dialogs/settlement_preview_dialog.h"
#include "features/cashier/presentation/dialogs/split_checkout_preview_dialog.h"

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
// The demo phase's previews of settling and splitting the ticket (showSettlementDialog,
// showSplitCheckoutDialog) live with their states.
// The benefits of the ticket (line gift or discount, order discount, promotion code); completes
// when it is closed.
QCoro::Task<> showCashierBenefitsDialog(QPointer<QQuickItem> context);

} // namespace quorvale
