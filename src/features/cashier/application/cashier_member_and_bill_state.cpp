/*
 * Turns an order answer from the service into the ticket on screen, and changes or empties that
 * ticket after append mode, payments and settlement. A load raises the load generation and notes
 * the session; once the answer is in, it writes only while both still match, so an overtaken load
 * ends silently. The answer is parsed whole first, then written as one patch that replaces the
 * ticket's lines, totals, member and promotion together. For an order made from the draft, lines
 * added since are worked out before that write, which would drop them, and then return as
 * additions or become a new ticket.
 */
#include "features/cashier/application/cashier_member_and_bill_state.h"

#include "core/json_strict_readers.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/data/cashier_loaded_bill_facts.h"
#include "features/cashier/data/cashier_mapping_error.h"
#include "features/cashier/data/cashier_order_mapper.h"
#include "features/cashier/data/pos_display_order_label.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"

#include <QPointer>

#include <algorithm>

namespace quorvale {

namespace {

// What an order answer writes into the state, read whole before anything is written so that a
// malformed answer leaves the ticket as it was.
struct LoadedOrderSnapshot {
    // Zero or less means the answer named no usable order; applyLoadedOrderSnapshot then writes
    // nothing.
    qint64 orderId = 0;
    LoadedOrderContext context;
    QList<TicketLine> lines;
    QString label;
    std::optional<QString> currency;
};

LoadedOrderSnapshot readSnapshot(const QJsonObject &order, const QString &orderLabel,
    const std::optional<DiningTable> &table, const CashierState &state)
{
    LoadedOrderSnapshot out;
    cashierMapping([&] {
        const json::Path root;
        const json::StrictObject in(order, root);
        // An answer without an id is taken for the loaded order: with order 42 loaded it reads as
        // 42, with none loaded as 0, which ends the reading below.
        out.orderId = in.integer("id", state.appendOrderId);
        // A blank currency keeps the ticket's.
        const QString currency = in.text("currency", QString()).trimmed();
        if (!currency.isEmpty())
            out.currency = currency;
    });
    // The remaining fields stay at their defaults here, so a caller has to check `orderId` before
    // it uses them.
    if (out.orderId <= 0)
        return out;
    // The table the order was opened from supplies the session; the ticket's selected session
    // stands in when no table was given.
    out.context = loadedOrderContextFromOrder(
        order, state.orderType, table ? table->sessionId : state.selectedTableSessionId);
    // The lines are mapped with the benefit facts of the context, so the context has to be read
    // first.
    out.lines = ticketLinesFromPOSOrder(order, out.context.benefitFacts);
    out.label
        = posDisplayOrderLabel(order, orderLabel.isEmpty() ? state.appendOrderLabel : orderLabel);
    return out;
}

// What the draft holds beyond the lines that went out with its order: a new line whole, a line
// raised since by what it gained.
QList<TicketLine> linesAddedSince(const QList<TicketLine> &pending, const QList<TicketLine> &sent)
{
    // With A×2 and B×1 sent and a draft of A×3, B×1 and C×2, the result is A×1 and C×2. A line
    // lowered or removed since gives nothing, because the order went out with the larger quantity.
    QList<TicketLine> added;
    for (const TicketLine &line : pending) {
        // Lines are matched by id alone, so the same dish under a new line id counts as wholly
        // new.
        const auto before = std::find_if(sent.cbegin(), sent.cend(),
            [&line](const TicketLine &out) { return out.id == line.id; });
        if (before == sent.cend()) {
            added.append(line);
        } else if (line.quantity > before->quantity) {
            // The discount went out with the line it was given to.
            added.append(line.copyWith({ .quantity = line.quantity - before->quantity,
                .discountMinor = 0,
                .clearDiscountReason = true }));
        }
    }
    return added;
}

} // namespace

QCoro::Task<> CashierMemberAndBillState::loadOrderIntoTicket(
    qint64 orderId, QString orderLabel, std::optional<DiningTable> table)
{
    // Without a `sent` list the lines in the ticket are simply replaced, and the order the draft
    // became is not asked about.
    QCoro::Task<> load = loadOrder(orderId, orderLabel, std::move(table), std::nullopt);
    co_await std::move(load);
}

QCoro::Task<> CashierMemberAndBillState::loadOrderMadeOfDraft(
    qint64 orderId, QString orderLabel, QList<TicketLine> sent)
{
    QCoro::Task<> load = loadOrder(orderId, orderLabel, std::nullopt, std::move(sent));
    co_await std::move(load);
}

// Shared by both public loads. A failure never leaves as an exception: it ends as a message in the
// ticket, as the unauthorized handling, or in silence when the load was overtaken.
QCoro::Task<> CashierMemberAndBillState::loadOrder(qint64 orderId, QString orderLabel,
    std::optional<DiningTable> table, std::optional<QList<TicketLine>> sent)
{
    const std::shared_ptr<PosApiClient> client = host().session().client;
    if (!client || orderId <= 0)
        co_return;
    const QPointer<QObject> alive(&host().lifetime());
    // Raising the number makes an older load still waiting for its answer fail its own `current`
    // check, so the last order asked for is the one shown.
    const quint64 generation = host().raiseLoadGeneration();
    const quint64 session = host().sessionGeneration();
    // Kept from before the read, so that after the write it can be told whether the catalog on
    // screen still fits the ticket.
    const QString orderType = host().state().orderType;
    const qint64 areaId = host().catalogAreaId(host().state());
    // `alive` has to be tested first: once the controller is gone, host() may not be asked any
    // more.
    const auto current = [&] {
        return alive && host().loadGeneration() == generation
            && host().sessionGeneration() == session;
    };

    try {
        QCoro::Task<QJsonObject> read = client->getOrder(orderId);
        const QJsonObject order = co_await std::move(read);
        if (!current())
            co_return;
        QList<TicketLine> additions;
        if (sent) {
            // The draft is let go of (cleared, replaced) or its order is already shown.
            if (host().orderSubmission().attempt().createdOrder().id != orderId)
                co_return;
            // Taken from the state as it is now, not as it was when the read began, so dishes
            // tapped during the wait are included. It has to come before the snapshot is written,
            // which replaces the lines.
            additions = linesAddedSince(host().state().pendingLines(), *sent);
        }
        // An answer for another order answers nothing asked: the ticket keeps what it shows, a
        // dish tapped meanwhile included. (Without an id it is taken for the order shown.)
        const qint64 answered = cashierMapping([&] {
            return json::StrictObject(order, json::Path())
                .integer("id", host().state().appendOrderId);
        });
        // The throw lands in the last handler below, which shows the network text and leaves the
        // lines alone. A first load whose answer has no id ends here too, as 0 is not the order
        // asked for.
        if (answered != orderId)
            throw std::runtime_error("order read answered for another order");
        // Paid before the ticket showed it, the order takes nothing more: it is done with, and
        // what the draft gained since starts a new ticket.
        if (!additions.isEmpty()) {
            // Read ahead of the write only to learn the payment status and the label; a malformed
            // answer throws here with the ticket still untouched.
            const LoadedOrderSnapshot read
                = readSnapshot(order, orderLabel, table, host().state());
            if (isPaidOrderStatus(read.context.paymentStatus)) {
                startTicketOfAdditions(additions, read.label);
                co_return;
            }
        }
        applyLoadedOrderSnapshot(order, orderLabel, table);
        // The additions go back after the snapshot, since it sets the order's own lines and turns
        // append mode off; put in before, they would be lost.
        if (!additions.isEmpty() && host().state().appendOrderId == orderId)
            keepAdditions(additions);
        // Opening a dine-in order over a takeaway draft, or an order in another catalog area,
        // leaves the wrong catalog on screen, so it is loaded again. This compares the written
        // state with the values kept before the read.
        const CashierState &state = host().state();
        if (host().session().state.phase == PosSessionPhase::authenticated
            && (state.orderType != orderType || host().catalogAreaId(state) != areaId)) {
            QCoro::Task<> catalog = host().catalogRefresh().loadCatalog();
            co_await std::move(catalog);
        }
    } catch (const PosApiException &error) {
        if (!current())
            co_return;
        // Checked after `current`, so a late 401 of an earlier session does not end the one signed
        // in now.
        if (error.statusCode() == 401) {
            host().handleUnauthorized();
            co_return;
        }
        host().replaceState(host().state().copyWith({ .submitError = error.message() }));
    } catch (...) {
        // A malformed answer: the ticket keeps what it showed.
        if (current()) {
            host().replaceState(host().state().copyWith(
                { .submitError = posT(host().state().langCode, QStringLiteral("error.network")) }));
        }
    }
}

// Parses first and writes last: an exception from the mapping reaches the caller with the ticket
// unchanged. Fields left unset in the patch keep their present value, which is why clearing needs
// its own flags.
void CashierMemberAndBillState::applyLoadedOrderSnapshot(
    const QJsonObject &order, const QString &orderLabel, const std::optional<DiningTable> &table)
{
    const CashierState &state = host().state();
    const LoadedOrderSnapshot read = readSnapshot(order, orderLabel, table, state);
    if (read.orderId <= 0)
        return;
    const LoadedOrderContext &context = read.context;
    const LoadedOrderBenefitFacts &facts = context.benefitFacts;
    // Promotion and coupon are shown as one preview amount: 300 from a code and 200 from a coupon
    // give 500.
    const qint64 previewDiscount = facts.promotionDiscountMinor + facts.couponDiscountMinor;

    CashierStatePatch patch;
    patch.ticketNo = read.label;
    // The table the order was opened from names the ticket, then the table code on the order; with
    // neither, the name already shown stays.
    if (table)
        patch.tableName = table->name;
    else if (!context.tableCode.isEmpty())
        patch.tableName = context.tableCode;
    patch.currency = read.currency;
    patch.lines = read.lines;
    // The selection moves to a line of this order, or is cleared, so that it does not point at a
    // line of the previous ticket.
    if (read.lines.isEmpty())
        patch.clearSelectedLineId = true;
    else
        patch.selectedLineId = read.lines.first().id;
    patch.billAdjustmentMinor = facts.orderDiscountMinor;
    patch.billAdjustmentType = facts.orderDiscountType;
    patch.billAdjustmentRateBasisPoints = facts.orderDiscountRateBasisPoints;
    // An unset reason would leave the previous ticket's reason beside this order's discount, so an
    // empty one is cleared explicitly.
    if (facts.orderDiscountReason.isEmpty())
        patch.clearBillAdjustmentReason = true;
    else
        patch.billAdjustmentReason = facts.orderDiscountReason;
    patch.orderType = context.orderType;
    patch.selectedTableId = table ? table->tableId : context.tableId;
    patch.selectedTableSessionId = context.tableSessionId;
    // The order's dining party goes into `loadedTableSessionPartyId` instead. A party left here
    // would block changing the order type and choosing a table for a later ticket.
    patch.selectedTableSessionPartyId = 0;
    patch.submitError = QString();
    patch.appendOrderId = read.orderId;
    patch.appendOrderLabel = read.label;
    patch.appendModeActive = false;
    patch.loadedTableSessionPartyId = context.tableSessionPartyId;
    patch.loadedOrderStatus = context.status;
    patch.loadedOrderPaymentStatus = context.paymentStatus;
    // Read from the raw order rather than the snapshot, but still before the state is replaced.
    patch.loadedOrderAppendLocked = orderHasAppendFinancialLock(order);
    patch.loadedOrderKdsStatus = context.kdsStatus;
    patch.loadedOrderConfirmationPrint = context.orderConfirmationPrint;
    patch.loadedBillId = context.billId;
    patch.loadedBillSplitMode = context.billSplitMode;
    patch.loadedBillTotalMinor = context.billTotalMinor;
    patch.loadedBillPaidMinor = context.billPaidMinor;
    patch.loadedOrderTotalMinor = context.orderTotalMinor;
    patch.loadedOrderCollectedMinor = context.collectedMinor;
    patch.loadedOrderSharesBill = context.sharesBill;
    patch.memberId = context.membershipId;
    patch.memberNo = context.memberNo;
    patch.memberName = context.memberName;
    patch.memberTierCode = context.memberTierCode;
    patch.memberPointsBalance = context.memberPointsBalance;
    patch.memberBindingSource = context.memberBindingSource;
    patch.memberCouponId = facts.memberCouponId;
    patch.memberCouponName = facts.memberCouponLabel;
    patch.memberCouponCode = facts.memberCouponCode;
    patch.promotionCode = facts.promotionCode;
    // A coupon discount of 200 without any code still counts as valid, so its amount is shown;
    // idle needs both an empty code and no discount.
    patch.promotionPreviewStatus = facts.promotionCode.isEmpty() && previewDiscount < 1
        ? CashierPromotionPreviewStatus::idle
        : CashierPromotionPreviewStatus::valid;
    patch.promotionPreviewDiscountMinor = previewDiscount;
    patch.promotionPreviewLabel = facts.promotionLabel;
    patch.promotionPreviewError = QString();
    patch.promotionPreviewCount = facts.promotionCount;
    patch.loadedOrderAdjustmentIds = facts.orderAdjustmentIds;
    // One replacement for the whole patch, so the new lines are not seen beside the old totals or
    // member.
    host().replaceState(state.copyWith(patch));
}

// Expects a list that is not empty, as the last addition becomes the selected line, and an order
// already written by applyLoadedOrderSnapshot, whose lines these follow.
void CashierMemberAndBillState::keepAdditions(const QList<TicketLine> &additions)
{
    const CashierState &state = host().state();
    CashierStatePatch patch;
    patch.lines = state.lines + additions;
    patch.selectedLineId = additions.last().id;
    patch.appendModeActive = true;
    // They stay in view, unsent, when the order takes nothing more or staff may not add to it.
    if (state.orderContinuation() != OrderContinuation::append)
        patch.submitError = posT(state.langCode, QStringLiteral("ticket.append_target_changed"));
    else if (!mayAddItems())
        patch.submitError
            = posT(state.langCode, QStringLiteral("ticket.append_permission_required"));
    host().replaceState(state.copyWith(patch));
}

// Table and order type are not in the patch, so the new ticket stays where the draft was.
// `additions` must hold at least one line.
void CashierMemberAndBillState::startTicketOfAdditions(
    const QList<TicketLine> &additions, const QString &paidOrderLabel)
{
    // Breaks the tie to the paid order before the remaining lines become a draft of their own, so
    // they are not taken for part of that order.
    host().orderSubmission().attempt().forgetCreatedOrder();
    const CashierState &state = host().state();
    // The draft's benefits went out with the paid order; the new ticket starts without them.
    host().replaceState(state.copyWith({ .lines = additions,
        .selectedLineId = additions.last().id,
        .billAdjustmentMinor = 0,
        .billAdjustmentType = QStringLiteral("fixed"),
        .billAdjustmentRateBasisPoints = 0,
        .submitError = posT(state.langCode, QStringLiteral("ticket.paid_order_additions_kept"),
            { { QStringLiteral("order"), paidOrderLabel } }),
        .clearBillAdjustmentReason = true,
        .clearMember = true,
        .clearPromotionCode = true,
        .clearPromotionPreview = true }));
    // Benefit results worked out for the whole draft do not fit the few lines left.
    host().benefits().invalidateCashierBenefits();
}

bool CashierMemberAndBillState::mayAddItems() const
{
    const CashierSession &session = host().session();
    return canContinueOrder(OrderContinuation::append, session.state.permissions,
        session.state.phase == PosSessionPhase::demo);
}

// Needs both an order that can take more and a staff member allowed to add; a refusal changes
// nothing but the message.
void CashierMemberAndBillState::enterAppendMode()
{
    const CashierState &state = host().state();
    if (state.canAppendLoadedOrder() && mayAddItems()) {
        host().replaceState(state.copyWith({ .rightMode = CashierRightMode::menu,
            .lastOrderNo = QString(),
            .submitError = QString(),
            .appendModeActive = true,
            .clearOrderContextIntent = true }));
        return;
    }
    // If the order itself could be continued by appending, the missing permission is named; in the
    // other cases the order has changed.
    const QString key = state.orderContinuation() == OrderContinuation::append
        ? QStringLiteral("ticket.append_permission_required")
        : QStringLiteral("ticket.append_target_changed");
    host().replaceState(state.copyWith({ .submitError = posT(state.langCode, key) }));
}

// Drops the unsent lines and keeps those already on the order. It does nothing while submitting,
// since the lines it would drop may be on their way to the service.
void CashierMemberAndBillState::cancelAppendMode()
{
    const CashierState &state = host().state();
    if (state.submitting)
        return;
    const QList<TicketLine> submitted = state.submittedLines();
    CashierStatePatch patch { .lines = submitted,
        .billAdjustmentMinor = 0,
        .billAdjustmentType = QStringLiteral("fixed"),
        .billAdjustmentRateBasisPoints = 0,
        .submitError = QString(),
        .clearBillAdjustmentReason = true };
    // With no submitted line there is no order left to show, so the target is let go of as well;
    // otherwise the order stays loaded and only append mode ends.
    if (submitted.isEmpty()) {
        patch.clearSelectedLineId = true;
        patch.clearAppendTarget = true;
    } else {
        patch.selectedLineId = submitted.first().id;
        patch.appendModeActive = false;
    }
    host().replaceState(state.copyWith(patch));
}

// Against a total of 5000, a paid 2000 gives partially_paid, and 5000 gives paid; 6000 is cut to
// 5000 and gives paid too. A paid 0 keeps the status the order had, and so does a total of 0.
void CashierMemberAndBillState::updateLoadedBillFacts(
    qint64 billId, qint64 paidMinor, const QString &splitMode, qint64 totalMinor)
{
    const CashierState &state = host().state();
    // In append mode the facts are left alone, as the ticket then also holds lines that are not on
    // this bill.
    if (!state.hasLoadedOrder() || state.appendModeActive || billId <= 0)
        return;
    // Raised to at least 0 first, because it is the upper bound of the clamp below, which must not
    // lie under the lower one.
    const qint64 total = std::max<qint64>(0, totalMinor);
    const qint64 paid = std::clamp<qint64>(paidMinor, 0, total);
    QString paymentStatus = state.loadedOrderPaymentStatus;
    if (total >= 1 && paid >= total)
        paymentStatus = QStringLiteral("paid");
    else if (paid != 0)
        paymentStatus = QStringLiteral("partially_paid");
    host().replaceState(state.copyWith({ .submitError = QString(),
        .loadedOrderPaymentStatus = paymentStatus,
        .loadedBillId = billId,
        .loadedBillSplitMode = splitMode.toLower(),
        .loadedBillTotalMinor = total,
        .loadedBillPaidMinor = paid,
        // The bill's facts now say what is owed; the order's record read earlier no longer does.
        .loadedOrderTotalMinor = 0,
        .loadedOrderCollectedMinor = 0,
        .loadedOrderSharesBill = false }));
}

// Also ends `submitting`, so a caller that set it before its request needs no release of its own
// on success. The panel on the right stays as it is.
void CashierMemberAndBillState::clearTicketAfterSettlement(
    const QString &lastOrderNo, std::optional<LastOrderPayment> payment)
{
    const CashierState &state = host().state();
    host().replaceState(state.copyWith({ .ticketNo = QString(),
        .tableName = posT(state.langCode, QStringLiteral("ticket.no_table")),
        .lines = QList<TicketLine>(),
        .billAdjustmentMinor = 0,
        .billAdjustmentType = QStringLiteral("fixed"),
        .billAdjustmentRateBasisPoints = 0,
        .orderType = QStringLiteral("dine_in"),
        .selectedTableId = 0,
        .selectedTableSessionId = 0,
        .guestCount = 1,
        .submitting = false,
        .lastOrderNo = lastOrderNo,
        .lastOrderPayment = std::move(payment),
        .submitError = QString(),
        .clearSelectedLineId = true,
        .clearBillAdjustmentReason = true,
        .clearAppendTarget = true }));
}

QCoro::Task<> CashierMemberAndBillState::keepUnsentItemsAfterSettlement()
{
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    // Remembered to recognise the ticket after the wait; another order loaded meanwhile must not
    // get this message.
    const qint64 orderId = host().state().appendOrderId;
    // The outcome is not looked at: the dishes are unsent whether or not the read came through,
    // and staff are told so either way.
    QCoro::Task<CashierOrderContinuationState::RereadOutcome> reading
        = host().orderContinuation().rereadLoadedOrder();
    co_await std::move(reading);
    // A ticket that moved on meanwhile is left to what moved it.
    if (!alive || host().sessionGeneration() != session || host().state().appendOrderId != orderId)
        co_return;
    // Fetched again after the wait, so the message is added to the reread order and not to the
    // state from before it.
    const CashierState &state = host().state();
    host().replaceState(state.copyWith({ .submitting = false,
        .submitError = posT(state.langCode, QStringLiteral("ticket.unsent_items_kept")) }));
}

// For an unsent ticket only; the member of a loaded order is changed on the service by
// CashierLoadedOrderBenefitsState. The refusal is asked last, after the plain checks have passed.
void CashierMemberAndBillState::selectMember(qint64 membershipId, const QString &memberNo,
    const QString &displayName, const QString &tierCode, qint64 pointsBalance, qint64 couponId,
    const QString &couponName, const QString &couponCode)
{
    const CashierState &state = host().state();
    if (state.submitting || state.hasLoadedOrder() || membershipId <= 0
        || host().orderSubmission().refuseDraftChange(DraftChange::benefit))
        return;
    // Without a positive coupon id, a coupon name or code passed along is dropped, so the ticket
    // cannot show a coupon it does not hold.
    const bool coupon = couponId > 0;
    host().replaceState(state.copyWith({ .submitError = QString(),
        .memberId = membershipId,
        .memberNo = memberNo,
        .memberName = displayName,
        .memberTierCode = tierCode,
        .memberPointsBalance = pointsBalance,
        .memberBindingSource = QStringLiteral("pos_staff"),
        .memberCouponId = coupon ? couponId : 0,
        .memberCouponName = coupon ? couponName : QString(),
        .memberCouponCode = coupon ? couponCode : QString() }));
    host().benefits().invalidateCashierBenefits();
}

// The draft is asked for its consent only when a member is bound; with none there is nothing to
// take away, and the call merely clears the message and refreshes the benefits.
void CashierMemberAndBillState::clearMember()
{
    const CashierState &state = host().state();
    if (state.submitting || state.hasLoadedOrder()
        || (state.memberId > 0 && host().orderSubmission().refuseDraftChange(DraftChange::benefit)))
        return;
    host().replaceState(state.copyWith({ .submitError = QString(), .clearMember = true }));
    host().benefits().invalidateCashierBenefits();
}

} // namespace quorvale
