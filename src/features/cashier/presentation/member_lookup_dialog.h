#pragma once

#include "features/cashier/domain/cashier_state.h"

#include <QPointer>

class QQuickItem;

namespace quorvale {

class CashierController;

// Opens the member lookup over the window of `context` for the ticket of `state` and returns at
// once: a member found there is bound to the ticket or the loaded order.
//
// Until the lookup arrives with the cashier workspace, a stand-in says what it will hold.
void showPOSMemberLookupDialog(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, CashierState state);

} // namespace quorvale
