#pragma once

#include <QString>

#include <optional>

namespace quorvale {

// What is done to a submitted line; the wire code in brackets.
enum class OrderItemAdjustmentAction {
    reduceQuantity, // "reduce_quantity"
    voidItem, // "void_item"
};

enum class OrderItemAdjustmentReason {
    soldOut, // "sold_out"
    customerCancel, // "customer_cancel"
    wrongItem, // "wrong_item"
    productionError, // "production_error"
    other, // "other"
};

enum class SoldOutMode {
    businessDay, // "business_day": until the next business-day cut-over
    manual, // "manual": until a person puts it back on sale
};

QString orderItemAdjustmentActionCode(OrderItemAdjustmentAction action);
QString orderItemAdjustmentReasonCode(OrderItemAdjustmentReason reason);
QString soldOutModeCode(SoldOutMode mode);

// What the cashier asks of a submitted line: void or reduce, why, and whether the dish is now
// sold out.
struct OrderItemAdjustmentRequest {
    OrderItemAdjustmentAction action = OrderItemAdjustmentAction::voidItem;
    int quantityDelta = 0; // units removed; the whole quantity for a void
    OrderItemAdjustmentReason reason = OrderItemAdjustmentReason::soldOut;
    QString reasonText; // at most 255 code points
    bool markMenuItemSoldOut = false;
    std::optional<SoldOutMode> soldOutMode; // none when not marking

    bool operator==(const OrderItemAdjustmentRequest &) const = default;
};

// How many item groups the checkout's item split submits: when the groups cover the whole bill
// the last one is left to settle the remainder.
struct ItemSplitSubmissionPolicy {
    int submittedGroupCount = 0;
    std::optional<int> remainderGroupIndex;

    bool isValid() const { return submittedGroupCount > 0; }
    bool operator==(const ItemSplitSubmissionPolicy &) const = default;
};

ItemSplitSubmissionPolicy planItemSplitSubmission(bool lastGroupTakesRemainder, int groupCount);

} // namespace quorvale
