#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>

namespace quorvale {

// What the cashier asks of a submitted line: void or reduce, why, and whether the dish is now
// sold out.
struct OrderItemAdjustmentRequest;

// Voids and reductions of submitted lines, and dishes put back on sale.
class CashierItemAdjustmentState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // `approvalToken` is empty when the staff member may adjust without a manager.
    QCoro::Task<> adjustSubmittedLine(
        QString approvalToken, TicketLine line, const OrderItemAdjustmentRequest &request);
    QCoro::Task<> restoreMenuItem(MenuItem item);
};

} // namespace quorvale
