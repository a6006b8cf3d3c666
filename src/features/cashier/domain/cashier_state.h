#pragma once

#include "features/cashier/domain/item_configuration.h"
#include "features/cashier/domain/menu_models.h"
#include "features/cashier/domain/order_continuation.h"
#include "features/cashier/domain/ticket_line.h"
#include "shared/printing/status/order_confirmation_print_status.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

// The pane on the right of the cashier screen.
enum class CashierRightMode { menu, tables };

// The state of the draft's promotion preview.
enum class CashierPromotionPreviewStatus { idle, loading, stale, valid, invalid };

// A dish tapped before the dine-in ticket had a table; it waits for the table choice.
struct PendingMenuItemIntent {
    QString menuItemId; // the catalog's text id of the dish
    ItemConfiguration configuration;

    bool operator==(const PendingMenuItemIntent &) const = default;
};

// How the last order shown under the ticket was paid, when it was paid from this terminal.
struct LastOrderPayment {
    QString methodName; // the method's display name
    qint64 changeMinor = 0; // handed back, in `currency`
    QString currency;

    bool operator==(const LastOrderPayment &) const = default;
};

struct CashierStatePatch;

// The one record behind the cashier screen: the ticket or the loaded order, the catalog it is
// built from, the table and order-type context, benefits, member and promotion preview.
// An order is loaded when `appendOrderId` is above 0.
struct CashierState {
    QString ticketNo;
    QString tableName = QStringLiteral("未选桌");
    QString currency = QStringLiteral("EUR");
    QList<TicketLine> lines;
    QList<MenuCategory> categories;
    QList<MenuItem> items;
    QList<DiningTable> tables;
    std::optional<QString> selectedLineId {};
    QString selectedCategoryId; // "__all__": every category
    CashierRightMode rightMode = CashierRightMode::menu;
    // Always one of the 31 terminal languages.
    QString langCode = QStringLiteral("zh-CN");
    qint64 billAdjustmentMinor = 0;
    QString billAdjustmentType = QStringLiteral("fixed"); // or "percentage"
    qint64 billAdjustmentRateBasisPoints = 0; // 10000 = 100 %
    std::optional<QString> billAdjustmentReason {};
    CatalogStatus catalogStatus = CatalogStatus::none;
    QString catalogError;
    QString tableRefreshError;
    QString orderType = QStringLiteral("dine_in"); // or "takeaway"
    qint64 selectedTableId = 0;
    qint64 selectedTableSessionId = 0;
    qint64 selectedTableSessionPartyId = 0;
    int guestCount = 1; // 1 to 99
    QString menuSearchQuery;
    QString tableSearchQuery;
    QString tableAreaFilter; // "": every area
    // An order submission or another change of the ticket is in flight.
    bool submitting = false;
    QString lastOrderNo;
    // Present when `lastOrderNo` was paid rather than only sent.
    std::optional<LastOrderPayment> lastOrderPayment {};
    QString submitError;
    qint64 appendOrderId = 0;
    QString appendOrderLabel;
    bool appendModeActive = false;
    qint64 loadedTableSessionPartyId = 0;
    QString loadedOrderStatus;
    QString loadedOrderPaymentStatus;
    bool loadedOrderAppendLocked = false;
    QString loadedOrderKdsStatus;
    OrderConfirmationPrintSummary loadedOrderConfirmationPrint;
    qint64 loadedBillId = 0;
    QString loadedBillSplitMode;
    qint64 loadedBillTotalMinor = 0;
    qint64 loadedBillPaidMinor = 0;
    // What the loaded order's own record says it costs and what its payments took.
    qint64 loadedOrderTotalMinor = 0;
    qint64 loadedOrderCollectedMinor = 0;
    // That record lists a payment it shares with other orders (a table party's bill): the bill's
    // remainder is the party's, and the order owes what its own record says.
    bool loadedOrderSharesBill = false;
    qint64 memberId = 0;
    QString memberNo;
    QString memberName;
    QString memberTierCode;
    qint64 memberPointsBalance = 0;
    QString memberBindingSource;
    qint64 memberCouponId = 0;
    QString memberCouponName;
    QString memberCouponCode;
    QString promotionCode;
    CashierPromotionPreviewStatus promotionPreviewStatus = CashierPromotionPreviewStatus::idle;
    qint64 promotionPreviewDiscountMinor = 0;
    QString promotionPreviewLabel;
    QString promotionPreviewError;
    qint64 promotionPreviewCount = 0;
    QString taxPriceMode; // "exclusive" adds the tax to what is due
    qint64 taxMinor = 0;
    QString taxDisclaimer;
    QList<qint64> loadedOrderAdjustmentIds;
    bool selectingTableForNewTicket = false;
    std::optional<PendingMenuItemIntent> pendingMenuItemIntent {};

    static CashierState initial(
        const QString &langCode, const QString &currency = QStringLiteral("EUR"));

    CashierState copyWith(const CashierStatePatch &patch) const;

    // Lines and selection.
    bool hasLoadedOrder() const { return appendOrderId > 0; }
    QList<TicketLine> pendingLines() const;
    QList<TicketLine> submittedLines() const;
    bool hasPendingLines() const;
    // The selected line, else the first line, else none.
    std::optional<TicketLine> selectedLine() const;

    // Money.
    qint64 billableMinor() const;
    qint64 subtotalMinor() const;
    qint64 giftMinor() const;
    qint64 lineDiscountMinor() const;
    qint64 discountMinor() const;
    qint64 dueMinor() const;

    // Benefits and codes.
    qint64 benefitCount() const;
    bool hasBenefits() const;
    bool hasPromotionCode() const { return !promotionCode.isEmpty(); }
    bool hasValidatedPromotionCode() const;

    // Context and submission.
    bool needsTable() const;
    bool canSubmit() const;
    OrderContinuation orderContinuation() const;
    bool isViewingExistingOrder() const { return hasLoadedOrder() && !appendModeActive; }
    bool hasDraftOnlyTicket() const { return !hasLoadedOrder() && hasPendingLines(); }
    bool mustSubmitDineInBeforeCheckout() const;
    bool canQuickSettleDraft() const;

    // Loaded order and bill.
    bool hasLoadedBill() const;
    bool loadedBillIsSplit() const;
    bool loadedBillPartiallyPaid() const;
    bool shouldPromptSplitSettlement() const;
    bool loadedOrderIsPaid() const;
    // Dishes added to the loaded order wait unsent while the order is paid: it takes them no
    // more.
    bool holdsUnsentLinesOfPaidOrder() const;
    // Viewed with no bill open for the rest, its record says part was paid and part is owed.
    bool loadedOrderPartlyPaid() const;
    bool loadedOrderCanSettle() const;
    bool loadedOrderWaitingKds() const;
    // A payment of the loaded order pending or taken, a split, a refund: its price is fixed,
    // whether the ticket views it or appends to it.
    bool loadedOrderFinanciallyLocked() const;
    // Locked while nothing of it is paid, split or refunded: a payment of it is under way.
    bool loadedOrderPaymentUnderWay() const;
    bool loadedOrderPriceLocked() const;
    bool canMutateLoadedOrderPrice() const;
    bool canAppendLoadedOrder() const;
    bool shouldSettleExistingOrder() const;
    bool canSettleFromTicket() const;
    bool canSplitFromTicket() const;
    bool canCompleteAndClearLoadedOrder() const;

    // Member labels.
    QString memberDisplayLabel() const;
    QString memberCouponDisplayLabel() const;

    // Catalog views.
    QList<MenuItem> visibleItems() const;
    QList<DiningTable> visibleTables() const;

    bool operator==(const CashierState &) const = default;
};

// What `copyWith` changes: a given value replaces the field, and the flags clear groups of
// fields. Write the members in declaration order: `copyWith({.lines = l, .submitting = true})`.
struct CashierStatePatch {
    std::optional<QString> ticketNo {};
    std::optional<QString> tableName {};
    std::optional<QString> currency {};
    std::optional<QList<TicketLine>> lines {};
    std::optional<QList<MenuCategory>> categories {};
    std::optional<QList<MenuItem>> items {};
    std::optional<QList<DiningTable>> tables {};
    std::optional<QString> selectedLineId {};
    std::optional<QString> selectedCategoryId {};
    std::optional<CashierRightMode> rightMode {};
    std::optional<QString> langCode {};
    std::optional<qint64> billAdjustmentMinor {};
    std::optional<QString> billAdjustmentType {};
    std::optional<qint64> billAdjustmentRateBasisPoints {};
    std::optional<QString> billAdjustmentReason {};
    std::optional<CatalogStatus> catalogStatus {};
    std::optional<QString> catalogError {};
    std::optional<QString> tableRefreshError {};
    std::optional<QString> orderType {};
    std::optional<qint64> selectedTableId {};
    std::optional<qint64> selectedTableSessionId {};
    std::optional<qint64> selectedTableSessionPartyId {};
    std::optional<int> guestCount {};
    std::optional<QString> menuSearchQuery {};
    std::optional<QString> tableSearchQuery {};
    std::optional<QString> tableAreaFilter {};
    std::optional<bool> submitting {};
    std::optional<QString> lastOrderNo {};
    // Taken only with `lastOrderNo`: a new last order without it was not paid here.
    std::optional<LastOrderPayment> lastOrderPayment {};
    std::optional<QString> submitError {};
    std::optional<qint64> appendOrderId {};
    std::optional<QString> appendOrderLabel {};
    std::optional<bool> appendModeActive {};
    std::optional<qint64> loadedTableSessionPartyId {};
    std::optional<QString> loadedOrderStatus {};
    std::optional<QString> loadedOrderPaymentStatus {};
    std::optional<bool> loadedOrderAppendLocked {};
    std::optional<QString> loadedOrderKdsStatus {};
    std::optional<OrderConfirmationPrintSummary> loadedOrderConfirmationPrint {};
    std::optional<qint64> loadedBillId {};
    std::optional<QString> loadedBillSplitMode {};
    std::optional<qint64> loadedBillTotalMinor {};
    std::optional<qint64> loadedBillPaidMinor {};
    std::optional<qint64> loadedOrderTotalMinor {};
    std::optional<qint64> loadedOrderCollectedMinor {};
    std::optional<bool> loadedOrderSharesBill {};
    std::optional<qint64> memberId {};
    std::optional<QString> memberNo {};
    std::optional<QString> memberName {};
    std::optional<QString> memberTierCode {};
    std::optional<qint64> memberPointsBalance {};
    std::optional<QString> memberBindingSource {};
    std::optional<qint64> memberCouponId {};
    std::optional<QString> memberCouponName {};
    std::optional<QString> memberCouponCode {};
    std::optional<QString> promotionCode {};
    std::optional<CashierPromotionPreviewStatus> promotionPreviewStatus {};
    std::optional<qint64> promotionPreviewDiscountMinor {};
    std::optional<QString> promotionPreviewLabel {};
    std::optional<QString> promotionPreviewError {};
    std::optional<qint64> promotionPreviewCount {};
    std::optional<QString> taxPriceMode {};
    std::optional<qint64> taxMinor {};
    std::optional<QString> taxDisclaimer {};
    std::optional<QList<qint64>> loadedOrderAdjustmentIds {};
    std::optional<bool> selectingTableForNewTicket {};
    std::optional<PendingMenuItemIntent> pendingMenuItemIntent {};

    // The only way to set `selectedLineId` to none.
    bool clearSelectedLineId = false;
    bool clearBillAdjustmentReason = false;
    // The loaded order and everything bound to it, member and preview included.
    bool clearAppendTarget = false;
    bool clearMember = false; // member and coupon
    bool clearMemberCoupon = false;
    bool clearPromotionCode = false;
    bool clearPromotionPreview = false; // preview and tax
    // Ends a table choice for a new ticket; a value given for either field still wins.
    bool clearOrderContextIntent = false;
};

// Whether an order with this payment status was paid (refunds since included).
bool isPaidOrderStatus(const QString &paymentStatus);

// A long member number shortened for the ticket: from 13 code points on, "…" and the last 8.
QString shortCashierMemberNumber(const QString &number);

} // namespace quorvale
