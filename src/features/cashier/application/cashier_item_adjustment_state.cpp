/*
 * Adjusts order lines already submitted and restores sold-out dishes, writing the outcome into the
 * cashier state reached through host(). adjustSubmittedLine sends one adjustment under an
 * idempotency key; the answer passes through applyAdjustedOrder, then the print dispatch, then a
 * table refresh. When the outcome is unknown, reconcileItemAdjustment reads the order back to see
 * whether the change happened. m_attempt keeps the key between tries and holds back a different
 * adjustment until the open one is settled. Code that resumes after a wait has to check that host
 * and session are still the same before it writes.
 */
#include "features/cashier/application/cashier_item_adjustment_state.h"

#include "core/json_readers.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/data/cashier_json_dates.h"
#include "features/cashier/data/cashier_loaded_bill_facts.h"
#include "features/cashier/data/cashier_order_mapper.h"
#include "features/cashier/data/pos_display_order_label.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/idempotency/pos_idempotency_key.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"
#include "shared/time/pos_time_formatter.h"

#include <QJsonArray>
#include <QPointer>

namespace quorvale {

namespace {

// Tells a repeat of the same adjustment from a different one. The line's quantity is part of it,
// so the same request against a line whose quantity has since changed counts as different.
QString requestFingerprint(qint64 orderId, const TicketLine &line,
    const OrderItemAdjustmentRequest &request)
{
    return QStringList { QString::number(orderId), QString::number(line.orderItemId),
        QString::number(line.quantity), orderItemAdjustmentActionCode(request.action),
        QString::number(request.quantityDelta), orderItemAdjustmentReasonCode(request.reason),
        request.reasonText, request.markMenuItemSoldOut ? QStringLiteral("true")
                                                        : QStringLiteral("false"),
        request.soldOutMode ? soldOutModeCode(*request.soldOutMode) : QString() }
        .join(QLatin1Char('|'));
}

// The service takes a list, but one adjustment covers one line, so the array has a single element.
// sold_out_mode is left out altogether when no mode was chosen.
QJsonArray adjustmentItems(const TicketLine &line, const OrderItemAdjustmentRequest &request)
{
    QJsonObject item { { "order_item_id", line.orderItemId },
        { "action_type", orderItemAdjustmentActionCode(request.action) },
        { "quantity_delta", request.quantityDelta },
        { "reason_code", orderItemAdjustmentReasonCode(request.reason) },
        { "reason_text", request.reasonText },
        { "mark_menu_item_sold_out", request.markMenuItemSoldOut } };
    if (request.soldOutMode)
        item.insert("sold_out_mode", soldOutModeCode(*request.soldOutMode));
    return { item };
}

// An answer whose availability changes name at least one dish.
bool hasUsableAvailabilityChange(const QJsonValue &changes)
{
    // toArray yields an empty array for a missing or non-array value, so such an answer counts as
    // naming no dish.
    for (const QJsonValue &change : changes.toArray()) {
        if (json::intValue(change.toObject().value(QLatin1String("menu_item_id"))).value_or(0)
            >= 1)
            return true;
    }
    return false;
}

} // namespace

// Forgets the open attempt, so the next adjustment is neither held back by its fingerprint nor
// sent under its key. A request already under way is not cancelled.
void CashierItemAdjustmentState::disposeItemAdjustment()
{
    m_attempt.reset();
}

// Works on its own copy of the list and returns it, so the caller decides when the state changes.
// A value that is not an array leaves the list as it was, and changes without a positive dish id
// are skipped.
QList<MenuItem> CashierItemAdjustmentState::itemsWithAvailabilityChanges(
    QList<MenuItem> items, const QJsonValue &changes)
{
    if (!changes.isArray())
        return items;
    for (const QJsonValue &value : changes.toArray()) {
        const QJsonObject change = value.toObject();
        const qint64 menuItemId
            = json::intValue(change.value(QLatin1String("menu_item_id"))).value_or(0);
        if (menuItemId < 1)
            continue;
        // toBool reads a missing or non-boolean flag as false, so such a change takes the branch
        // that makes the dish available.
        const bool soldOut = change.value(QLatin1String("is_sold_out")).toBool();
        const QJsonValue mode = change.value(QLatin1String("sold_out_mode"));
        const QJsonValue untilText = change.value(QLatin1String("sold_out_until"));
        std::optional<QDateTime> until = untilText.isString()
            ? cashierParseDateTime(untilText.toString())
            : std::nullopt;
        if (until)
            until = until->toLocalTime();
        // The loop does not stop at the first match, so a dish listed more than once is updated in
        // every place.
        for (MenuItem &item : items) {
            if (item.menuItemId != menuItemId)
                continue;
            item = soldOut ? item.copyWith(true, mode.isString() ? mode.toString() : QString(),
                                 until)
                           : item.copyWith(false, QString(), std::nullopt, true);
        }
    }
    return items;
}

// Takes over the service's order as the new ticket. Everything is gathered in one patch and set by
// a single replaceState, so no listener sees new lines beside old totals. The caller must first
// make sure that this order is still the loaded one.
void CashierItemAdjustmentState::applyAdjustedOrder(
    const QJsonObject &order, const OrderItemAdjustmentRequest &request, qint64 menuItemId)
{
    const CashierState &state = host().state();
    const QString label = posDisplayOrderLabel(order, state.appendOrderLabel);
    const QList<TicketLine> lines = ticketLinesFromPOSOrder(order);
    const LoadedOrderContext context
        = loadedOrderContextFromOrder(order, state.orderType, state.selectedTableSessionId);
    const QJsonValue changes = order.value(QLatin1String("availability_changes"));
    QList<MenuItem> items = itemsWithAvailabilityChanges(state.items, changes);
    // The service's own word on availability wins; the local marking applies only if the request
    // asked for it, the line has a dish id and the answer named no dish.
    if (request.markMenuItemSoldOut && menuItemId > 0 && !hasUsableAvailabilityChange(changes)) {
        // The service said nothing about the dish: mark it here as asked.
        const SoldOutMode mode = request.soldOutMode.value_or(SoldOutMode::manual);
        const PosSessionState &session = host().session().state;
        std::optional<QDateTime> until;
        // Only the business day mode has an end, the next cutover in the session's time zone. In
        // the other case until stays empty, and the last copyWith argument below becomes true.
        if (mode == SoldOutMode::businessDay)
            until = PosTimeFormatter::nextBusinessDayCutoverUtc(
                session.businessDayCutoverTime, host().now(), session.timezone);
        for (MenuItem &item : items) {
            if (item.menuItemId == menuItemId)
                item = item.copyWith(true, soldOutModeCode(mode), until, !until.has_value());
        }
    }
    const QJsonValue currency = order.value(QLatin1String("currency"));
    // An order without a usable label or currency keeps the values already shown, so a sparse
    // answer does not blank them.
    CashierStatePatch patch { .ticketNo = label.isEmpty() ? state.ticketNo : label,
        .currency = currency.isString() && !currency.toString().trimmed().isEmpty()
            ? currency.toString().trimmed()
            : state.currency,
        .lines = lines,
        .items = items,
        .orderType = context.orderType,
        .submitting = false,
        .submitError = QString(),
        .appendOrderLabel = label.isEmpty() ? state.appendOrderLabel : label,
        .loadedTableSessionPartyId = context.tableSessionPartyId,
        .loadedOrderStatus = context.status,
        .loadedOrderPaymentStatus = context.paymentStatus,
        .loadedOrderKdsStatus = context.kdsStatus,
        .loadedOrderConfirmationPrint = context.orderConfirmationPrint,
        .loadedBillId = context.billId,
        .loadedBillSplitMode = context.billSplitMode,
        .loadedBillTotalMinor = context.billTotalMinor,
        .loadedBillPaidMinor = context.billPaidMinor,
        .loadedOrderTotalMinor = context.orderTotalMinor,
        .loadedOrderCollectedMinor = context.collectedMinor,
        .loadedOrderSharesBill = context.sharesBill };
    // The line selected before may be gone after the adjustment, so the first remaining line is
    // selected, or none when the ticket is empty.
    if (lines.isEmpty())
        patch.clearSelectedLineId = true;
    else
        patch.selectedLineId = lines.first().id;
    host().replaceState(state.copyWith(patch));
}

// Has to run after applyAdjustedOrder, which clears submitError and would wipe the notice set
// here. A dispatch that throws is treated like one that asks for attention, so a printing failure
// never reaches the caller as a failed adjustment.
QCoro::Task<> CashierItemAdjustmentState::dispatchAdjustmentPrintJobs()
{
    const QPointer<QObject> alive(&host().lifetime());
    bool attention = false;
    try {
        QCoro::Task<std::optional<POSServerPrintDispatchResult>> dispatch
            = host().dispatchQueuedPrintJobs();
        const std::optional<POSServerPrintDispatchResult> result = co_await std::move(dispatch);
        attention = result && result->requiresAttention();
    } catch (...) {
        attention = true;
    }
    // The adjustment stands; only the void ticket is still to come.
    if (attention && alive) {
        host().replaceState(host().state().copyWith({ .submitError
            = posT(host().state().langCode, QStringLiteral("ticket.adjust_print_queued")) }));
    }
}

// Finds out whether an adjustment without a clear answer took effect, and returns true only after
// showing the order and dispatching its print jobs. A failed read counts as not confirmed. The
// line and request are taken by value because the coroutine still needs them after it has been
// suspended.
QCoro::Task<bool> CashierItemAdjustmentState::reconcileItemAdjustment(
    qint64 orderId, TicketLine line, OrderItemAdjustmentRequest request)
{
    const std::shared_ptr<PosApiClient> client = host().session().client;
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    if (!client)
        co_return false;
    try {
        QCoro::Task<QJsonObject> read = client->getOrder(orderId);
        const QJsonObject order = co_await std::move(read);
        // alive comes first because host() may not be used once its lifetime object is gone. The
        // order also has to be the loaded one, or its lines would overwrite another ticket.
        if (!alive || host().sessionGeneration() != session
            || host().state().appendOrderId != orderId)
            co_return false;
        const int remaining = line.quantity - request.quantityDelta;
        std::optional<TicketLine> now;
        for (const TicketLine &candidate : ticketLinesFromPOSOrder(order)) {
            if (candidate.orderItemId == line.orderItemId)
                now = candidate;
        }
        // With 3 on the line and a delta of 1, the order must now show 2. With a delta of 3
        // nothing remains, so the line must be missing altogether.
        const bool done = remaining > 0 ? now && now->quantity == remaining : !now;
        if (!done)
            co_return false;
        applyAdjustedOrder(order, request, line.menuItemId);
    } catch (...) {
        co_return false;
    }
    QCoro::Task<> print = dispatchAdjustmentPrintJobs();
    co_await std::move(print);
    co_return true;
}

// Checks the line and any open attempt, confirms that the price may still change, sends the
// request, and then either shows the answer or sorts the failure into refused and unknown. The
// parameters are by value so that they outlive the suspensions.
QCoro::Task<> CashierItemAdjustmentState::adjustSubmittedLine(
    QString approvalToken, TicketLine line, OrderItemAdjustmentRequest request)
{
    if (!line.submitted)
        co_return;
    const std::shared_ptr<PosApiClient> client = host().session().client;
    const CashierState &state = host().state();
    // Without a client, a loaded order and a service id for the line there is nothing to address
    // the request to, so the user gets a message and nothing is sent.
    if (!client || state.appendOrderId < 1 || line.orderItemId < 1) {
        host().replaceState(state.copyWith(
            { .submitError = posT(state.langCode, QStringLiteral("ticket.adjust_missing_order")) }));
        co_return;
    }
    const qint64 orderId = state.appendOrderId;
    const QString fingerprint = requestFingerprint(orderId, line, request);
    // An attempt with the same fingerprint passes this test and goes out again below as a retry
    // under its old key.
    if (m_attempt && m_attempt->fingerprint != fingerprint) {
        // Another adjustment's outcome is still open: it is settled first.
        host().replaceState(state.copyWith(
            { .submitError = posT(state.langCode, QStringLiteral("error.network")) }));
        co_return;
    }
    // Both are recorded before the first wait; current() compares against them after each one to
    // notice a closed host or a changed session.
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    // The adjusted order belongs in the ticket only while that order is still the loaded one.
    const auto current = [&] { return alive && host().sessionGeneration() == session; };
    const auto sameOrder = [&] { return host().state().appendOrderId == orderId; };
    {
        // What the order costs is fixed once a payment of it is pending or taken: the order is
        // read again first, and the change goes only while its price is open.
        QCoro::Task<bool> reading = host().orderContinuation().prepareLoadedPriceChange();
        const bool open = co_await std::move(reading);
        // Nothing has been sent and no new attempt recorded yet, so leaving here needs no
        // clean-up.
        if (!open || !current() || !sameOrder())
            co_return;
    }
    // The key is made once per attempt. A retry sends the same key, which lets the service
    // recognise a request it has already carried out instead of reducing the line twice.
    if (!m_attempt) {
        m_attempt = Attempt { createPosIdempotencyKey(
                                  QStringLiteral("order-item-adjust-%1-%2")
                                      .arg(orderId)
                                      .arg(line.orderItemId)),
            fingerprint, approvalToken };
    } else if (m_attempt->approvalToken.isEmpty()) {
        // A retry keeps the approval it was first sent with; a token is filled in only where there
        // was none.
        m_attempt->approvalToken = approvalToken;
    }
    // A copy, since disposeItemAdjustment can reset the member while the request is waiting.
    const Attempt attempt = *m_attempt;
    host().replaceState(host().state().copyWith({ .submitting = true, .submitError = QString() }));

    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonObject> adjust = client->adjustOrderItems(orderId,
            adjustmentItems(line, request), orderItemAdjustmentReasonCode(request.reason),
            request.reasonText, attempt.approvalToken, attempt.key);
        const QJsonObject order = co_await std::move(adjust);
        if (!current())
            co_return;
        m_attempt.reset();
        // The answer settles the attempt even if the cashier has opened another order meanwhile.
        // In that case only the busy flag is cleared and the ticket on screen is left alone.
        if (!sameOrder()) {
            host().replaceState(host().state().copyWith({ .submitting = false }));
            co_return;
        }
        applyAdjustedOrder(order, request, line.menuItemId);
        QCoro::Task<> print = dispatchAdjustmentPrintJobs();
        co_await std::move(print);
        if (!current())
            co_return;
        QCoro::Task<> tables = host().catalogRefresh().refreshTables();
        co_await std::move(tables);
        co_return;
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, and the reconciling below has to
        // wait. The exception is therefore stored and rethrown outside, where its type is
        // examined.
        failure = std::current_exception();
    }
    if (!current())
        co_return;

    QString message = posT(host().state().langCode, QStringLiteral("error.network"));
    bool outcomeUnknown = false;
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        // The attempt and the busy flag are cleared before the handler is called, because the
        // handler may end the session this state belongs to.
        if (error.statusCode() == 401) {
            m_attempt.reset();
            host().replaceState(host().state().copyWith({ .submitting = false }));
            host().handleUnauthorized();
            co_return;
        }
        message = posApiErrorText(host().state().langCode, error.code(), error.message());
        // No answer, or a server failure: the service may have done it.
        outcomeUnknown = error.statusCode() == 0 || error.statusCode() >= 500;
    } catch (...) {
        // An answer that is not an order: the adjustment went through but cannot be shown.
    }
    // A status of 0 or 503 leaves the outcome open and the order is read back; a 409 is a definite
    // refusal, so the attempt is dropped. If reading back confirms nothing, the attempt stays, so
    // repeating the same adjustment reuses its key while a different one is held back.
    if (outcomeUnknown) {
        QCoro::Task<bool> reconcile = reconcileItemAdjustment(orderId, line, request);
        const bool done = co_await std::move(reconcile);
        if (!current())
            co_return;
        // Reconciling has already updated the ticket, cleared the busy flag and dispatched the
        // print jobs, so only the tables are left to refresh.
        if (done) {
            m_attempt.reset();
            QCoro::Task<> tables = host().catalogRefresh().refreshTables();
            co_await std::move(tables);
            co_return;
        }
    } else {
        m_attempt.reset();
    }
    host().replaceState(host().state().copyWith({ .submitting = false, .submitError = message }));
}

// Makes a sold-out dish available again; a dish that is not sold out or has no positive id is
// ignored. Unlike an adjustment, no attempt is kept: each call creates its own key, so trying
// again is a new request.
QCoro::Task<> CashierItemAdjustmentState::restoreMenuItem(MenuItem item)
{
    const std::shared_ptr<PosApiClient> client = host().session().client;
    if (!client || item.menuItemId <= 0 || !item.soldOut)
        co_return;
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    const auto current = [&] { return alive && host().sessionGeneration() == session; };
    host().replaceState(host().state().copyWith({ .submitting = true, .submitError = QString() }));
    QString message;
    try {
        QCoro::Task<QJsonObject> restore = client->updateMenuItemAvailability(item.menuItemId,
            createPosIdempotencyKey(QStringLiteral("menu-item-restore-%1").arg(item.menuItemId)));
        const QJsonObject availability = co_await std::move(restore);
        if (!current())
            co_return;
        const CashierState &state = host().state();
        // The answer describes a single dish, so it is wrapped in an array to go through the same
        // merge as an order's availability changes.
        host().replaceState(state.copyWith({ .items = itemsWithAvailabilityChanges(
                                                 state.items, QJsonArray { availability }),
            .submitting = false,
            .submitError = QString() }));
        co_return;
    } catch (const PosApiException &error) {
        if (!current())
            co_return;
        // As with an adjustment, the busy flag is cleared first and the session handler called
        // last, with no error text of its own.
        if (error.statusCode() == 401) {
            host().replaceState(host().state().copyWith({ .submitting = false }));
            host().handleUnauthorized();
            co_return;
        }
        message = posApiErrorText(host().state().langCode, error.code(), error.message());
    } catch (...) {
        message = posT(host().state().langCode, QStringLiteral("error.network"));
    }
    if (current())
        host().replaceState(
            host().state().copyWith({ .submitting = false, .submitError = message }));
}

} // namespace quorvale
