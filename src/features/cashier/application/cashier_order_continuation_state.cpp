#include "features/cashier/application/cashier_order_continuation_state.h"

// Until this behaviour is built no continuation is confirmed.

namespace quorvale {

QCoro::Task<bool> CashierOrderContinuationState::prepareOrderContinuation(OrderContinuation)
{
    co_return false;
}

QCoro::Task<bool> CashierOrderContinuationState::startNewOrderOnSameTable()
{
    co_return false;
}

QCoro::Task<> CashierOrderContinuationState::refreshAppendFactsAfterConflict()
{
    co_return;
}

} // namespace quorvale
