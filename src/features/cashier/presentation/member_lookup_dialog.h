#pragma once

#include "features/cashier/domain/cashier_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

class CashierController;

// Opens the member dialog over the window of `context` for the ticket of `state` (the cashier's
// state at opening) and applies its answer: to the draft ticket, or to the loaded order on the
// service (voiding its coupon and asking a manager where that is needed). Completes when the
// change is applied.
QCoro::Task<> showPOSMemberLookupDialog(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, CashierState state);

} // namespace quorvale
