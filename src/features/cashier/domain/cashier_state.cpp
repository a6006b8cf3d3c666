/*
 * Holds the cashier screen's state as a value: copyWith derives the next state from a patch, and
 * the other methods answer questions from the fields without changing them. The line sums feed
 * dueMinor, which chooses between the ticket's lines, the loaded bill and the loaded order's
 * record. The payment, bill and kitchen predicates build on one another up to the answers on
 * submitting, appending, settling, splitting and clearing. Changing a low-level predicate such as
 * loadedOrderIsPaid therefore shifts both the amounts and the permitted actions.
 */
#include "features/cashier/domain/cashier_state.h"

#include "features/cashier/domain/cashier_arithmetic.h"

#include <algorithm>

namespace quorvale {

using namespace cashier;

namespace {

// An absent value leaves the field alone, while a present empty text or list overwrites it. A
// field that is itself optional cannot be emptied this way, which is why the patch has separate
// clear flags.
template <class T> void take(T &field, const std::optional<T> &value)
{
    if (value)
        field = *value;
}

bool isSplitMode(const QString &mode)
{
    return mode == u"by_payer" || mode == u"by_amount" || mode == u"by_item"
        || mode == u"by_orderer";
}

} // namespace

CashierState CashierState::initial(const QString &langCode, const QString &currency)
{
    CashierState state;
    state.langCode = langCode;
    state.currency = currency;
    return state;
}

// Values are applied first and the group clears afterwards, so a clear flag beats a value for the
// same field unless a branch says otherwise. The session party is settled last: a given id wins
// even over clearAppendTarget, and without one the party is dropped when the table or order type
// changes. That comparison uses this object's fields, because the copy already holds the new
// values.
CashierState CashierState::copyWith(const CashierStatePatch &p) const
{
    CashierState s = *this;
    take(s.ticketNo, p.ticketNo);
    take(s.tableName, p.tableName);
    take(s.currency, p.currency);
    take(s.lines, p.lines);
    take(s.categories, p.categories);
    take(s.items, p.items);
    take(s.tables, p.tables);
    // Clearing wins when a patch carries both the flag and an id.
    if (p.clearSelectedLineId)
        s.selectedLineId.reset();
    else if (p.selectedLineId)
        s.selectedLineId = p.selectedLineId;
    take(s.selectedCategoryId, p.selectedCategoryId);
    take(s.rightMode, p.rightMode);
    take(s.langCode, p.langCode);
    take(s.billAdjustmentMinor, p.billAdjustmentMinor);
    take(s.billAdjustmentType, p.billAdjustmentType);
    take(s.billAdjustmentRateBasisPoints, p.billAdjustmentRateBasisPoints);
    if (p.clearBillAdjustmentReason)
        s.billAdjustmentReason.reset();
    else if (p.billAdjustmentReason)
        s.billAdjustmentReason = p.billAdjustmentReason;
    take(s.catalogStatus, p.catalogStatus);
    take(s.catalogError, p.catalogError);
    take(s.tableRefreshError, p.tableRefreshError);
    take(s.orderType, p.orderType);
    take(s.selectedTableId, p.selectedTableId);
    take(s.selectedTableSessionId, p.selectedTableSessionId);
    take(s.guestCount, p.guestCount);
    take(s.menuSearchQuery, p.menuSearchQuery);
    take(s.tableSearchQuery, p.tableSearchQuery);
    take(s.tableAreaFilter, p.tableAreaFilter);
    take(s.submitting, p.submitting);
    // Number and payment are replaced together, so an earlier order's payment does not stay beside
    // a new number. A payment in a patch without a number is ignored.
    if (p.lastOrderNo) {
        s.lastOrderNo = *p.lastOrderNo;
        s.lastOrderPayment = p.lastOrderPayment;
    }
    take(s.submitError, p.submitError);
    take(s.appendOrderId, p.appendOrderId);
    take(s.appendOrderLabel, p.appendOrderLabel);
    take(s.appendModeActive, p.appendModeActive);
    take(s.loadedTableSessionPartyId, p.loadedTableSessionPartyId);
    take(s.loadedOrderStatus, p.loadedOrderStatus);
    take(s.loadedOrderPaymentStatus, p.loadedOrderPaymentStatus);
    take(s.loadedOrderAppendLocked, p.loadedOrderAppendLocked);
    take(s.loadedOrderKdsStatus, p.loadedOrderKdsStatus);
    take(s.loadedOrderConfirmationPrint, p.loadedOrderConfirmationPrint);
    take(s.loadedBillId, p.loadedBillId);
    take(s.loadedBillSplitMode, p.loadedBillSplitMode);
    take(s.loadedBillTotalMinor, p.loadedBillTotalMinor);
    take(s.loadedBillPaidMinor, p.loadedBillPaidMinor);
    take(s.loadedOrderTotalMinor, p.loadedOrderTotalMinor);
    take(s.loadedOrderCollectedMinor, p.loadedOrderCollectedMinor);
    take(s.loadedOrderSharesBill, p.loadedOrderSharesBill);
    take(s.memberId, p.memberId);
    take(s.memberNo, p.memberNo);
    take(s.memberName, p.memberName);
    take(s.memberTierCode, p.memberTierCode);
    take(s.memberPointsBalance, p.memberPointsBalance);
    take(s.memberBindingSource, p.memberBindingSource);
    take(s.memberCouponId, p.memberCouponId);
    take(s.memberCouponName, p.memberCouponName);
    take(s.memberCouponCode, p.memberCouponCode);
    take(s.promotionCode, p.promotionCode);
    take(s.promotionPreviewStatus, p.promotionPreviewStatus);
    take(s.promotionPreviewDiscountMinor, p.promotionPreviewDiscountMinor);
    take(s.promotionPreviewLabel, p.promotionPreviewLabel);
    take(s.promotionPreviewError, p.promotionPreviewError);
    take(s.promotionPreviewCount, p.promotionPreviewCount);
    take(s.taxPriceMode, p.taxPriceMode);
    take(s.taxMinor, p.taxMinor);
    take(s.taxDisclaimer, p.taxDisclaimer);
    take(s.loadedOrderAdjustmentIds, p.loadedOrderAdjustmentIds);

    // A value given for either field wins over clearOrderContextIntent.
    if (p.selectingTableForNewTicket)
        s.selectingTableForNewTicket = *p.selectingTableForNewTicket;
    else if (p.clearOrderContextIntent)
        s.selectingTableForNewTicket = false;
    if (p.pendingMenuItemIntent)
        s.pendingMenuItemIntent = p.pendingMenuItemIntent;
    else if (p.clearOrderContextIntent)
        s.pendingMenuItemIntent.reset();

    // Clears cascade: dropping the loaded order drops the member, and dropping the member drops
    // the coupon. Clearing just the coupon keeps the member, and clearing the member leaves the
    // promotion code and preview in place.
    const bool clearMember = p.clearMember || p.clearAppendTarget;
    const bool clearCoupon = p.clearMemberCoupon || clearMember;
    const bool clearPreview = p.clearPromotionPreview || p.clearAppendTarget;
    // Runs after the values were taken over, so a patch with this flag and appendOrderId 7 ends
    // with 0. A new field describing the loaded order must be reset here too, or it would survive
    // into the next ticket.
    if (p.clearAppendTarget) {
        s.appendOrderId = 0;
        s.appendOrderLabel.clear();
        s.appendModeActive = false;
        s.loadedTableSessionPartyId = 0;
        s.loadedOrderStatus.clear();
        s.loadedOrderPaymentStatus.clear();
        s.loadedOrderAppendLocked = false;
        s.loadedOrderKdsStatus.clear();
        s.loadedOrderConfirmationPrint = OrderConfirmationPrintSummary {};
        s.loadedBillId = 0;
        s.loadedBillSplitMode.clear();
        s.loadedBillTotalMinor = 0;
        s.loadedBillPaidMinor = 0;
        s.loadedOrderTotalMinor = 0;
        s.loadedOrderCollectedMinor = 0;
        s.loadedOrderSharesBill = false;
        s.loadedOrderAdjustmentIds.clear();
        s.selectingTableForNewTicket = false;
        s.pendingMenuItemIntent.reset();
    }
    if (clearMember) {
        s.memberId = 0;
        s.memberNo.clear();
        s.memberName.clear();
        s.memberTierCode.clear();
        s.memberPointsBalance = 0;
        s.memberBindingSource.clear();
    }
    if (clearCoupon) {
        s.memberCouponId = 0;
        s.memberCouponName.clear();
        s.memberCouponCode.clear();
    }
    if (p.clearPromotionCode || p.clearAppendTarget)
        s.promotionCode.clear();
    // The tax figures go with the preview; without the reset, dueMinor would keep adding an
    // exclusive tax that belonged to the former preview.
    if (clearPreview) {
        s.promotionPreviewStatus = CashierPromotionPreviewStatus::idle;
        s.promotionPreviewDiscountMinor = 0;
        s.promotionPreviewLabel.clear();
        s.promotionPreviewError.clear();
        s.promotionPreviewCount = 0;
        s.taxPriceMode.clear();
        s.taxMinor = 0;
        s.taxDisclaimer.clear();
    }

    // The dining party belongs to the table and order type it was started for.
    if (p.selectedTableSessionPartyId)
        s.selectedTableSessionPartyId = *p.selectedTableSessionPartyId;
    else if (p.clearAppendTarget || (p.selectedTableId && *p.selectedTableId != selectedTableId)
        || (p.orderType && *p.orderType != orderType))
        s.selectedTableSessionPartyId = 0;
    return s;
}

QList<TicketLine> CashierState::pendingLines() const
{
    QList<TicketLine> out;
    for (const TicketLine &line : lines) {
        if (!line.submitted)
            out.append(line);
    }
    return out;
}

QList<TicketLine> CashierState::submittedLines() const
{
    QList<TicketLine> out;
    for (const TicketLine &line : lines) {
        if (line.submitted)
            out.append(line);
    }
    return out;
}

bool CashierState::hasPendingLines() const
{
    return std::any_of(
        lines.cbegin(), lines.cend(), [](const TicketLine &line) { return !line.submitted; });
}

// None is returned for an empty ticket alone.
std::optional<TicketLine> CashierState::selectedLine() const
{
    if (lines.isEmpty())
        return std::nullopt;
    if (selectedLineId) {
        for (const TicketLine &line : lines) {
            if (line.id == *selectedLineId)
                return line;
        }
    }
    // Reached without a selection and also when the selected id is no longer on the ticket; both
    // fall back to the first line.
    return lines.first();
}

qint64 CashierState::billableMinor() const
{
    qint64 sum = 0;
    for (const TicketLine &line : lines)
        sum = addSaturating(sum, line.dueMinor());
    return sum;
}

// Adds up each line's amount, gifts included and before the discounts that discountMinor reports.
qint64 CashierState::subtotalMinor() const
{
    qint64 sum = 0;
    for (const TicketLine &line : lines)
        sum = addSaturating(sum, line.amountMinor());
    return sum;
}

qint64 CashierState::giftMinor() const
{
    qint64 sum = 0;
    for (const TicketLine &line : lines) {
        if (line.isGift)
            sum = addSaturating(sum, line.amountMinor());
    }
    return sum;
}

// Gift lines are skipped because giftMinor already counts their full amount; including them would
// count the same benefit twice.
qint64 CashierState::lineDiscountMinor() const
{
    qint64 sum = 0;
    for (const TicketLine &line : lines) {
        if (!line.isGift)
            sum = addSaturating(sum, line.discountMinor);
    }
    return sum;
}

namespace {

// The amount counts while the preview is valid; in any other status a leftover figure is treated
// as 0.
qint64 validPreviewDiscount(const CashierState &s)
{
    return s.promotionPreviewStatus == CashierPromotionPreviewStatus::valid
        ? s.promotionPreviewDiscountMinor
        : 0;
}

} // namespace

// Gifts are not part of this sum. With line discounts of 300, a bill adjustment of 200 and a
// preview of 150, it is 650 while the preview is valid and 500 otherwise.
qint64 CashierState::discountMinor() const
{
    return addSaturating(
        addSaturating(lineDiscountMinor(), billAdjustmentMinor), validPreviewDiscount(*this));
}

// The first matching case decides: unsent dishes beside an order that took money, a loaded bill, a
// paid order, a part-paid order, and last the ticket's own lines. The cases overlap, so their
// order is part of the rule.
qint64 CashierState::dueMinor() const
{
    // Dishes that can no longer go to the loaded order (its record shows money taken) are owed
    // on their own, beside what the order's record says it still owes: nothing once it is paid.
    if (hasLoadedOrder() && hasPendingLines()
        && (loadedOrderIsPaid() || loadedOrderCollectedMinor > 0)) {
        // With a total of 5000, 2000 collected and an unsent dish of 800, the result is 3000 + 800
        // = 3800. Once the order is paid, just the 800 remains.
        qint64 due = loadedOrderIsPaid()
            ? 0
            : std::max<qint64>(0, subSaturating(loadedOrderTotalMinor, loadedOrderCollectedMinor));
        for (const TicketLine &line : lines) {
            if (!line.submitted)
                due = addSaturating(due, line.dueMinor());
        }
        return due;
    }
    if (hasLoadedBill()) {
        // An overpaid bill gives 0 here rather than a negative amount.
        const qint64 billDue
            = std::max<qint64>(0, subSaturating(loadedBillTotalMinor, loadedBillPaidMinor));
        // A bill that collected money keeps its amount; what the order came to cost since (a
        // guests' round accepted) is owed beside it, as the order's own record says.
        if (hasPendingLines() || loadedOrderIsPaid())
            return billDue;
        const qint64 ownOwed = subSaturating(loadedOrderTotalMinor, loadedOrderCollectedMinor);
        // Once a bill of several orders took money, its remainder is the party's.
        if (loadedOrderSharesBill)
            return ownOwed;
        // The larger amount wins. A bill of 3000 with 1000 paid leaves 2000, but if the order has
        // since grown to 4500 with 1000 collected, 3500 is due. As billDue is at least 0, a
        // negative own amount cannot come through.
        return std::max(billDue, ownOwed);
    }
    // An order the service calls paid owes nothing, whatever its lines cost.
    if (isViewingExistingOrder() && loadedOrderIsPaid() && !hasPendingLines())
        return 0;
    // Part paid and no bill open for the rest yet: what the order's record says it still owes.
    if (loadedOrderPartlyPaid() && !hasPendingLines())
        return subSaturating(loadedOrderTotalMinor, loadedOrderCollectedMinor);
    // Lines of 2000 less an adjustment of 200 and a valid preview of 100, plus an exclusive tax of
    // 170, give 1870.
    qint64 due = subSaturating(billableMinor(), billAdjustmentMinor);
    due = subSaturating(due, validPreviewDiscount(*this));
    if (taxPriceMode == u"exclusive")
        due = addSaturating(due, taxMinor);
    // Clamped once at the end, so discounts larger than the lines also use up the tax before the
    // result stops at 0.
    return std::max<qint64>(0, due);
}

qint64 CashierState::benefitCount() const
{
    qint64 count = 0;
    for (const TicketLine &line : lines) {
        // A line counts once, even if it is a gift and carries a discount as well.
        if (line.isGift || line.discountMinor > 0)
            ++count;
    }
    if (billAdjustmentMinor > 0)
        ++count;
    count = addSaturating(count, promotionPreviewCount);
    // The coupon is counted separately while no valid preview exists; with one, the preview's own
    // count stands alone.
    if (memberCouponId >= 1 && promotionPreviewStatus != CashierPromotionPreviewStatus::valid)
        ++count;
    return count;
}

bool CashierState::hasBenefits() const
{
    // A promotion code is enough by itself, even when the count is 0 because the code has not been
    // validated.
    return benefitCount() >= 1 || hasPromotionCode();
}

bool CashierState::hasValidatedPromotionCode() const
{
    return !promotionCode.isEmpty()
        && promotionPreviewStatus == CashierPromotionPreviewStatus::valid;
}

bool CashierState::needsTable() const
{
    // An order being appended to needs no table choice, so a missing selection does not hold it
    // up.
    if (appendModeActive && hasLoadedOrder())
        return false;
    return orderType == u"dine_in" && selectedTableId < 1;
}

// Needs unsent lines, a ready catalog and no submission under way. In append mode the loaded order
// must also still accept dishes.
bool CashierState::canSubmit() const
{
    if (!hasPendingLines() || submitting || catalogStatus != CatalogStatus::ready)
        return false;
    if (appendModeActive && hasLoadedOrder() && orderContinuation() != OrderContinuation::append)
        return false;
    // A typed code blocks submission until its preview is valid; an empty code does not.
    return promotionCode.isEmpty() || hasValidatedPromotionCode();
}

// Gathers two facts for resolveOrderContinuation: whether money or a split has fixed the order,
// and whether its dine-in party is still identified. Without a loaded order the answer is blocked.
OrderContinuation CashierState::orderContinuation() const
{
    if (!hasLoadedOrder())
        return OrderContinuation::blocked;
    // An empty payment status is treated like "unpaid", so it does not lock the order by itself.
    const bool locked = loadedOrderAppendLocked
        || (!loadedOrderPaymentStatus.isEmpty() && loadedOrderPaymentStatus != u"unpaid")
        || loadedBillPaidMinor > 0 || loadedBillIsSplit();
    // Table, session and party must all be known; one missing id is enough for the party not to
    // count as open.
    const bool partyOpen = orderType == u"dine_in" && selectedTableId > 0
        && selectedTableSessionId > 0 && loadedTableSessionPartyId > 0;
    return resolveOrderContinuation(locked, partyOpen, loadedOrderStatus);
}

// Complements canQuickSettleDraft: the order type decides, so the two are never true for the same
// state.
bool CashierState::mustSubmitDineInBeforeCheckout() const
{
    return hasDraftOnlyTicket() && orderType == u"dine_in" && !needsTable();
}

bool CashierState::canQuickSettleDraft() const
{
    return hasDraftOnlyTicket() && orderType != u"dine_in" && !needsTable();
}

// Append mode hides the bill, which makes dueMinor skip its bill case and loadedBillPartiallyPaid
// answer false. A bill with a total of 0 counts as none.
bool CashierState::hasLoadedBill() const
{
    return hasLoadedOrder() && !appendModeActive && loadedBillId > 0 && loadedBillTotalMinor > 0;
}

bool CashierState::loadedBillIsSplit() const
{
    return isSplitMode(loadedBillSplitMode);
}

bool CashierState::loadedBillPartiallyPaid() const
{
    // Both bounds are strict: for a total of 3000, paid amounts of 0 and 3000 are not partial,
    // while 1 to 2999 are.
    return hasLoadedBill() && loadedBillPaidMinor > 0 && loadedBillPaidMinor < loadedBillTotalMinor;
}

bool CashierState::shouldPromptSplitSettlement() const
{
    return loadedBillPartiallyPaid() && loadedBillIsSplit();
}

// Refunded orders count as paid too, so dueMinor does not ask for the returned money again.
bool isPaidOrderStatus(const QString &paymentStatus)
{
    return paymentStatus == u"paid" || paymentStatus == u"partially_refunded"
        || paymentStatus == u"refunded";
}

bool CashierState::loadedOrderIsPaid() const
{
    return isPaidOrderStatus(loadedOrderPaymentStatus);
}

bool CashierState::holdsUnsentLinesOfPaidOrder() const
{
    return hasLoadedOrder() && hasPendingLines() && loadedOrderIsPaid();
}

// The strict bounds guarantee that total minus collected is positive, and dueMinor relies on this
// when it returns the difference without clamping.
bool CashierState::loadedOrderPartlyPaid() const
{
    return isViewingExistingOrder() && !hasLoadedBill() && !loadedOrderIsPaid()
        && loadedOrderCollectedMinor > 0 && loadedOrderCollectedMinor < loadedOrderTotalMinor;
}

// Lists the statuses that allow payment, so an unfamiliar one prevents settling. A missing status
// is accepted.
bool CashierState::loadedOrderCanSettle() const
{
    return loadedOrderPaymentStatus.isEmpty() || loadedOrderPaymentStatus == u"unpaid"
        || loadedOrderPaymentStatus == u"partial" || loadedOrderPaymentStatus == u"partially_paid";
}

// Lists the statuses that end the wait, so an unfamiliar one keeps a paid order waiting and holds
// back canCompleteAndClearLoadedOrder.
bool CashierState::loadedOrderWaitingKds() const
{
    return loadedOrderIsPaid() && !loadedOrderKdsStatus.isEmpty()
        && loadedOrderKdsStatus != u"not_sent" && loadedOrderKdsStatus != u"ready"
        && loadedOrderKdsStatus != u"served" && loadedOrderKdsStatus != u"cancelled";
}

// Any single sign is enough: a status other than "unpaid", money on the bill, a split bill or the
// append lock. Part payment therefore locks the order as full payment does.
bool CashierState::loadedOrderFinanciallyLocked() const
{
    if (!hasLoadedOrder())
        return false;
    return (!loadedOrderPaymentStatus.isEmpty() && loadedOrderPaymentStatus != u"unpaid")
        || loadedBillPaidMinor >= 1 || loadedBillIsSplit() || loadedOrderAppendLocked;
}

// With status, paid amount and split ruled out, the one lock left is loadedOrderAppendLocked: the
// order is held although no money has been recorded.
bool CashierState::loadedOrderPaymentUnderWay() const
{
    return loadedOrderFinanciallyLocked()
        && (loadedOrderPaymentStatus.isEmpty() || loadedOrderPaymentStatus == u"unpaid")
        && loadedBillPaidMinor == 0 && loadedOrderCollectedMinor == 0 && !loadedBillIsSplit();
}

bool CashierState::loadedOrderPriceLocked() const
{
    return isViewingExistingOrder() && loadedOrderFinanciallyLocked();
}

// Unsent lines also forbid a price change, so they must be sent or removed first.
bool CashierState::canMutateLoadedOrderPrice() const
{
    return isViewingExistingOrder() && !submitting && !hasPendingLines()
        && !loadedOrderPriceLocked();
}

// Stricter than the price rule it builds on: the order must be unlocked and its continuation must
// also resolve to append.
bool CashierState::canAppendLoadedOrder() const
{
    return canMutateLoadedOrderPrice() && orderContinuation() == OrderContinuation::append;
}

bool CashierState::shouldSettleExistingOrder() const
{
    return isViewingExistingOrder() && !hasPendingLines() && loadedOrderCanSettle();
}

// Two separate routes lead to payment, a loaded order that can still be settled and a draft
// outside dine-in. Append mode closes both.
bool CashierState::canSettleFromTicket() const
{
    if (appendModeActive && hasLoadedOrder())
        return false;
    return shouldSettleExistingOrder() || canQuickSettleDraft();
}

// Unlike canSettleFromTicket, a draft does not qualify, since splitting works on an existing
// order.
bool CashierState::canSplitFromTicket() const
{
    if (appendModeActive && hasLoadedOrder())
        return false;
    return shouldSettleExistingOrder();
}

// Requires a paid order with a known party, nothing unsent and no kitchen work outstanding;
// clearing earlier would leave open dishes behind.
bool CashierState::canCompleteAndClearLoadedOrder() const
{
    return isViewingExistingOrder() && loadedTableSessionPartyId > 0 && !hasPendingLines()
        && !loadedOrderWaitingKds() && loadedOrderIsPaid();
}

QString CashierState::memberDisplayLabel() const
{
    const QString name = memberName.trimmed();
    return name.isEmpty() ? shortCashierMemberNumber(memberNo) : name;
}

QString CashierState::memberCouponDisplayLabel() const
{
    const QString name = memberCouponName.trimmed();
    const QString code = memberCouponCode.trimmed();
    // The code is added when it says something new; a coupon whose name and code are both "SAVE10"
    // shows it once.
    if (!name.isEmpty() && !code.isEmpty() && name != code)
        return name + QStringLiteral(" · ") + code;
    return name.isEmpty() ? code : name;
}

QList<MenuItem> CashierState::visibleItems() const
{
    const QString q = menuSearchQuery.trimmed().toLower();
    QList<MenuItem> out;
    for (const MenuItem &item : items) {
        // "__all__" stands for no category filter; otherwise the category and the search text must
        // both match.
        if (selectedCategoryId != u"__all__" && selectedCategoryId != item.categoryId)
            continue;
        // The search ignores case and accepts a hit in the name, search code or production name.
        if (!q.isEmpty() && !item.name.toLower().contains(q)
            && !item.searchCode.toLower().contains(q) && !item.productionName.toLower().contains(q))
            continue;
        out.append(item);
    }
    return out;
}

QList<DiningTable> CashierState::visibleTables() const
{
    const QString area = tableAreaFilter.trimmed();
    const QString q = tableSearchQuery.trimmed().toLower();
    QList<DiningTable> out;
    for (const DiningTable &table : tables) {
        // The area has to match exactly, whereas the search below accepts part of a name, id or
        // area name.
        if (!area.isEmpty() && table.areaName != area)
            continue;
        if (!q.isEmpty() && !table.name.toLower().contains(q) && !table.id.toLower().contains(q)
            && !table.areaName.toLower().contains(q))
            continue;
        out.append(table);
    }
    return out;
}

QString shortCashierMemberNumber(const QString &number)
{
    const QString trimmed = number.trimmed();
    // Counting and cutting by code point keeps a character outside the basic plane whole, where
    // cutting the UTF-16 text could split its pair.
    const QList<uint> codePoints = trimmed.toUcs4();
    // Up to 12 characters stay whole. From 13 on the last 8 remain, so "1234567890123" becomes
    // "…67890123".
    if (codePoints.size() < 13)
        return trimmed;
    return QStringLiteral("…")
        + QString::fromUcs4(
            reinterpret_cast<const char32_t *>(codePoints.constData() + codePoints.size() - 8), 8);
}

} // namespace quorvale
