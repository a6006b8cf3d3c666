#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>

namespace quorvale {

// Before items are appended or a new order is opened for the same dining party, the loaded
// order is read again and its continuation confirmed against the service.
class CashierOrderContinuationState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // True when the state was read again and the continuation may go on.
    QCoro::Task<bool> prepareOrderContinuation(OrderContinuation continuation);
    QCoro::Task<bool> startNewOrderOnSameTable();
    // After the service refused an append; never fails.
    QCoro::Task<> refreshAppendFactsAfterConflict();
};

} // namespace quorvale
