#include "features/cashier/application/cashier_item_adjustment_state.h"

// Until this behaviour is built submitted lines stay as they are.

namespace quorvale {

QCoro::Task<> CashierItemAdjustmentState::adjustSubmittedLine(
    QString, TicketLine, const OrderItemAdjustmentRequest &)
{
    co_return;
}

QCoro::Task<> CashierItemAdjustmentState::restoreMenuItem(MenuItem)
{
    co_return;
}

} // namespace quorvale
