#pragma once

#include "features/cashier/domain/cashier_state.h"
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_dialog.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/dialogs/settlement_preview_dialog.h"
#include "features/cashier/presentation/dialogs/split_checkout_preview_dialog.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"

// The checkout dialogs that the cashier screen opens, each living with its dialog state: the
// settlement of an order (showRealSettlementDialog), its split (showRealSplitDialog), the demo
// phase's previews of both (showSettlementDialog, showSplitCheckoutDialog) and the benefits of
// the ticket (showCashierBenefitsDialog).
