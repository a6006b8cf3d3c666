#pragma once

#include "features/cashier/domain/cashier_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/dialogs/settlement_preview_dialog.h"
#include "features/cashier/presentation/dialogs/split_checkout_preview_dialog.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

// The checkout dialogs that the cashier screen opens and that are not built yet: a stand-in
// names the order it was opened for and what the dialog will do.

// The settlement of an order (showRealSettlementDialog), its split (showRealSplitDialog) and
// the demo phase's previews of both (showSettlementDialog, showSplitCheckoutDialog) live with
// their dialog states.
// The benefits of the ticket (line gift or discount, order discount, promotion code); completes
// when it is closed.
QCoro::Task<> showCashierBenefitsDialog(QPointer<QQuickItem> context);

} // namespace quorvale
