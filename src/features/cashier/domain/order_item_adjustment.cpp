/*
 * Turns the adjustment enums into the codes sent over the wire and works out how many groups an
 * item split submits. The functions depend on their arguments alone.
 */
#include "features/cashier/domain/order_item_adjustment.h"

namespace quorvale {

QString orderItemAdjustmentActionCode(OrderItemAdjustmentAction action)
{
    return action == OrderItemAdjustmentAction::reduceQuantity
        ? QStringLiteral("reduce_quantity")
        : QStringLiteral("void_item");
}

QString orderItemAdjustmentReasonCode(OrderItemAdjustmentReason reason)
{
    switch (reason) {
    case OrderItemAdjustmentReason::soldOut:
        return QStringLiteral("sold_out");
    case OrderItemAdjustmentReason::customerCancel:
        return QStringLiteral("customer_cancel");
    case OrderItemAdjustmentReason::wrongItem:
        return QStringLiteral("wrong_item");
    case OrderItemAdjustmentReason::productionError:
        return QStringLiteral("production_error");
    case OrderItemAdjustmentReason::other:
        // Leaves the switch for the shared return below, which also catches a value outside the
        // enum.
        break;
    }
    return QStringLiteral("other");
}

QString soldOutModeCode(SoldOutMode mode)
{
    return mode == SoldOutMode::businessDay ? QStringLiteral("business_day")
                                            : QStringLiteral("manual");
}

ItemSplitSubmissionPolicy planItemSplitSubmission(bool lastGroupTakesRemainder, int groupCount)
{
    // The default result has a count of 0, so isValid() is false. A single group that takes the
    // remainder leaves nothing to submit.
    if (groupCount <= 0 || (lastGroupTakesRemainder && groupCount == 1))
        return {};
    // The index is zero-based, so it equals the submitted count: of 4 groups, 0 to 2 are submitted
    // and index 3 settles the remainder.
    if (lastGroupTakesRemainder)
        return { groupCount - 1, groupCount - 1 };
    return { groupCount, std::nullopt };
}

} // namespace quorvale
