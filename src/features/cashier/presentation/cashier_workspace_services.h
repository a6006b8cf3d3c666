#pragma once

// What the cashier screen uses of checkout and the back office, in one place: the checkout
// dialogs, the guest-check printing and the checkout repository with its result type; the
// current shift with its refresh and the open-shift dialog; the orders repository with its
// failure type.

#include "features/cashier/presentation/dialogs/checkout_dialog_openers.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "features/checkout/application/guest_check_print_service.h"
#include "features/checkout/data/checkout_repository.h"
#include "features/checkout/domain/checkout_result.h"
#include "features/orders/data/orders_repository.h"
#include "features/shifts/application/shift_controller.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
