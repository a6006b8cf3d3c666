/*
 * Settles where an unsent ticket belongs, at a table or as takeaway, and closes tables whose
 * guests are done. A dish tapped before that choice waits as an intent: it is copied before the
 * state write that clears it, and added once the catalog for the new place has loaded. Every
 * operation that waits on the service notes the session first and checks it before touching the
 * state again. Closing the party of a paid order runs through one routine with two callers: the
 * staff action shows why it failed, the step after a settlement only reports whether it worked.
 */
#include "features/cashier/application/cashier_order_context_state.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"

#include <QPointer>

#include <algorithm>

namespace quorvale {

namespace {

// Text in the language of the given state; `key` has to be Latin-1.
QString text(const CashierState &state, const char *key)
{
    return posT(state.langCode, QLatin1String(key));
}

// The controller still lives and holds the state of the session an operation started in. It
// keeps the host itself: once the controller is gone, so is the behaviour whose host() would be
// asked.
struct SessionGuard {
    // Becomes null when the controller is destroyed; from then on `host` points at nothing usable.
    QPointer<QObject> alive;
    const CashierBehaviourHost *host = nullptr;
    quint64 session = 0;

    explicit SessionGuard(CashierBehaviourHost &host)
        : alive(&host.lifetime())
        , host(&host)
        , session(host.sessionGeneration())
    {
    }
    // The order of the two tests matters: `host` may be followed only after `alive` has proved the
    // controller is there.
    bool current() const { return alive && host->sessionGeneration() == session; }
};

// What a refused table close shows: a conflict has its own text, anything else the service's.
QString tableCloseFailureText(const CashierState &state, const PosApiException &error)
{
    // Either sign is enough, so a conflict code under another status still gets the conflict text.
    if (error.statusCode() == 409 || error.code() == u"CONFLICT")
        return text(state, "ticket.clear_conflict");
    return error.message();
}

} // namespace

// ---- Order type and the table choice of a new ticket ---------------------------------------

void CashierOrderContextState::setOrderType(const QString &orderType)
{
    // The catalog is loaded only when the type really changed, and in the background: the caller
    // does not wait for it, unlike in switchCurrentDraftToTakeaway.
    if (applyOrderType(orderType, std::nullopt)
        && host().session().state.phase == PosSessionPhase::authenticated)
        posSpawn(host().catalogRefresh().loadCatalog());
}

// False means refused or already of that type. In the second case the patch is still written:
// takeaway chosen again with the menu as `rightMode` opens the menu and clears the message, yet
// gives false, so no catalog is loaded.
bool CashierOrderContextState::applyOrderType(
    const QString &orderType, std::optional<CashierRightMode> rightMode)
{
    const CashierState &state = host().state();
    const bool dineIn = orderType == u"dine_in";
    // A ticket tied to a dining party keeps its type, and anything but the two known types is
    // turned away.
    if (state.submitting || state.selectedTableSessionPartyId >= 1
        || (!dineIn && orderType != u"takeaway"))
        return false;
    // Worked out before the write, because the benefits and the caller need to know afterwards
    // whether the type is a new one. Choosing the same type is no change, so the draft is not
    // asked to allow it.
    const bool changed = state.orderType != orderType;
    if (changed && host().orderSubmission().refuseDraftChange(DraftChange::context))
        return false;
    CashierStatePatch patch { .rightMode = rightMode,
        .orderType = orderType,
        .submitError = QString(),
        .clearOrderContextIntent = true };
    if (dineIn) {
        // A table already chosen keeps its name; the placeholder is for dine-in without one, where
        // the takeaway label may still be showing.
        if (state.selectedTableId <= 0)
            patch.tableName = text(state, "ticket.no_table");
    } else {
        // Table and session go together with the name, or a takeaway ticket would still carry the
        // table it came from.
        patch.tableName = text(state, "ticket.takeaway");
        patch.selectedTableId = 0;
        patch.selectedTableSessionId = 0;
    }
    host().replaceState(state.copyWith(patch));
    if (changed)
        host().benefits().invalidateCashierBenefits();
    return changed;
}

// Waits for the catalog, so a caller can look up a dish in it as soon as this ends.
QCoro::Task<> CashierOrderContextState::switchCurrentDraftToTakeaway()
{
    if (applyOrderType(QStringLiteral("takeaway"), CashierRightMode::menu)
        && host().session().state.phase == PosSessionPhase::authenticated) {
        QCoro::Task<> catalog = host().catalogRefresh().loadCatalog();
        co_await std::move(catalog);
    }
}

QCoro::Task<> CashierOrderContextState::addItemAsTakeaway(
    MenuItem item, ItemConfiguration configuration)
{
    // Holds the dish's id and not the dish, because the catalog may be replaced during the switch;
    // the dish is then looked up in the new one.
    const PendingMenuItemIntent intent { item.id, configuration };
    const SessionGuard guard(host());
    QCoro::Task<> takeaway = switchCurrentDraftToTakeaway();
    co_await std::move(takeaway);
    if (guard.current())
        resumePendingMenuItem(intent);
}

// Opens the table board for a draft, with the tapped dish, if any, waiting for the choice. A
// loaded order or a ticket tied to a dining party already has its place and is left alone.
void CashierOrderContextState::beginTableSelectionForNewTicket(
    const std::optional<MenuItem> &item, const ItemConfiguration &configuration)
{
    const CashierState &state = host().state();
    if (state.submitting || state.hasLoadedOrder() || state.selectedTableSessionPartyId >= 1)
        return;
    CashierStatePatch patch { .rightMode = CashierRightMode::tables,
        .submitError = QString(),
        .selectingTableForNewTicket = true };
    if (item)
        patch.pendingMenuItemIntent = PendingMenuItemIntent { item->id, configuration };
    CashierState next = state.copyWith(patch);
    // An intent left unset in the patch would keep the earlier one, and a dish tapped before would
    // join a table choice started without any dish. It is therefore removed from the copy
    // directly.
    if (!item)
        next.pendingMenuItemIntent.reset();
    host().replaceState(std::move(next));
}

QCoro::Task<> CashierOrderContextState::switchPendingTableSelectionToTakeaway()
{
    // Copied first, since switching to takeaway clears the intent in the state.
    const std::optional<PendingMenuItemIntent> intent = host().state().pendingMenuItemIntent;
    const SessionGuard guard(host());
    QCoro::Task<> takeaway = switchCurrentDraftToTakeaway();
    co_await std::move(takeaway);
    if (intent && guard.current())
        resumePendingMenuItem(*intent);
}

// Goes back to the menu and drops the waiting dish; the draft's lines and table are not touched.
void CashierOrderContextState::cancelTableSelectionForNewTicket()
{
    host().replaceState(host().state().copyWith({ .rightMode = CashierRightMode::menu,
        .submitError = QString(),
        .clearOrderContextIntent = true }));
}

// Looks the dish up by id in the catalog now loaded. If it is not offered there or is sold out,
// nothing is added and staff are told.
void CashierOrderContextState::resumePendingMenuItem(const PendingMenuItemIntent &intent)
{
    const CashierState &state = host().state();
    const auto found = std::find_if(state.items.cbegin(), state.items.cend(),
        [&](const MenuItem &item) { return item.id == intent.menuItemId; });
    if (found != state.items.cend() && !found->soldOut) {
        // Copied out of the list, because adding the dish replaces the state that the list belongs
        // to.
        const MenuItem item = *found;
        host().addItemWithConfiguration(item, intent.configuration);
        return;
    }
    host().replaceState(
        state.copyWith({ .submitError = text(state, "ticket.item_unavailable_for_table") }));
}

// ---- Tables --------------------------------------------------------------------------------

QCoro::Task<> CashierOrderContextState::selectTable(
    DiningTable table, std::optional<DiningTableOrderSummary> summary)
{
    // Serves two uses: giving a draft its table, which keeps the lines, and opening a table from
    // the board, which starts over and shows the table's order if it is known which.
    const CashierState &state = host().state();
    if (state.submitting)
        co_return;
    // The draft's own table, once an order was made of the draft, is that order's.
    if (state.selectingTableForNewTicket && state.hasDraftOnlyTicket()
        && host().orderSubmission().refuseDraftChange(DraftChange::context))
        co_return;
    // From here on an order load still running no longer writes, even when the table is refused
    // just below.
    const quint64 generation = host().raiseLoadGeneration();
    const SessionGuard guard(host());
    const bool newTicket = state.selectingTableForNewTicket;
    if (newTicket && !table.canStartNewTicket()) {
        host().replaceState(
            state.copyWith({ .submitError = text(state, "ticket.table_occupied_for_new_order") }));
        co_return;
    }
    // The area, the waiting dish and the two flags are taken before the write below, which changes
    // or clears what they are read from.
    const qint64 areaId = host().catalogAreaId(state);
    const std::optional<PendingMenuItemIntent> intent = state.pendingMenuItemIntent;
    const bool keep = newTicket && state.hasDraftOnlyTicket();
    // A table with exactly one order opens it at once. With two or more and none picked, no order
    // is loaded and the ticket shows just the table.
    if (!summary && table.orderSummaries.size() == 1)
        summary = table.orderSummaries.first();

    // The guest count is brought into 1 to 99 before it is narrowed to int: a table reporting 0
    // gives 1, and 120 gives 99.
    CashierStatePatch patch { .ticketNo = QString(),
        .tableName = table.name,
        .orderType = QStringLiteral("dine_in"),
        .selectedTableId = table.tableId,
        .selectedTableSessionId = table.sessionId,
        .guestCount = int(std::clamp<qint64>(table.guestCount, 1, 99)),
        .lastOrderNo = QString(),
        .submitError = QString(),
        .clearOrderContextIntent = true };
    // Three dishes tapped before the table was chosen stay on the ticket; opening another table
    // from the board empties it, discount included.
    if (!keep) {
        patch.lines = QList<TicketLine>();
        patch.clearSelectedLineId = true;
        patch.billAdjustmentMinor = 0;
        patch.billAdjustmentType = QStringLiteral("fixed");
        patch.billAdjustmentRateBasisPoints = 0;
        patch.clearBillAdjustmentReason = true;
    }
    // Outside the choice for a new ticket, an order loaded before is let go of, so later dishes
    // are not added to it.
    if (newTicket)
        patch.rightMode = CashierRightMode::menu;
    else
        patch.clearAppendTarget = true;
    host().replaceState(state.copyWith(patch));
    host().benefits().invalidateCashierBenefits();

    // Awaited before anything is added, so that the waiting dish comes from the catalog of the
    // table's area. The area is compared after the write, when it follows the new table.
    if (host().session().state.phase == PosSessionPhase::authenticated
        && host().catalogAreaId(host().state()) != areaId) {
        QCoro::Task<> catalog = host().catalogRefresh().loadCatalog();
        co_await std::move(catalog);
    }
    // Another table tapped or another order loaded during the wait takes over. If table 5 and then
    // table 7 is tapped, the first call stops here instead of loading its order into the ticket of
    // 7.
    if (!guard.current() || host().loadGeneration() != generation
        || host().state().selectedTableId != table.tableId
        || host().state().selectedTableSessionId != table.sessionId)
        co_return;
    // An order to show goes before a waiting dish, which is then not added. The dish is resumed
    // only at a table opened without an order.
    if (summary) {
        QCoro::Task<> load
            = host().memberAndBill().loadOrderIntoTicket(summary->id, summary->label, table);
        co_await std::move(load);
    } else if (intent) {
        resumePendingMenuItem(*intent);
    }
}

// Fits an unsent dine-in ticket to a fresh list of tables. It only returns the resulting state and
// writes nothing; the caller has to put it in place.
CashierState CashierOrderContextState::reconcileSelectedTableContext(
    const CashierState &state, const QList<DiningTable> &tables) const
{
    if (state.orderType != u"dine_in" || state.selectedTableId <= 0 || state.hasLoadedOrder())
        return state;
    const auto found = std::find_if(tables.cbegin(), tables.cend(),
        [&](const DiningTable &table) { return table.tableId == state.selectedTableId; });
    const bool missing = found == tables.cend();
    // A ticket tied to a dining party keeps its table and gets only the message, because moving it
    // elsewhere would part it from those guests.
    if (state.selectedTableSessionPartyId > 0
        && (missing || found->sessionId != state.selectedTableSessionId))
        return state.copyWith({ .submitError = text(state, "ticket.append_context_unavailable") });
    // Takes the table away but not the dishes. With pending lines the choice for a new ticket is
    // reopened, so that selectTable keeps the draft when the next table is tapped.
    const auto backToTheBoard = [&](const char *key) {
        return state.copyWith({ .tableName = text(state, "ticket.no_table"),
            .rightMode = CashierRightMode::tables,
            .selectedTableId = 0,
            .selectedTableSessionId = 0,
            .submitError = text(state, key),
            .selectingTableForNewTicket = state.hasPendingLines() });
    };
    if (missing)
        return backToTheBoard("ticket.select_table_first");
    if (found->sessionId == state.selectedTableSessionId)
        return state;
    // The session the ticket knew is over and the table is free: a ticket of session 31 stays at
    // the table with session 0. A guest count of 0 says nothing, so the ticket's own count stays.
    if (found->canStartNewTicket()) {
        CashierStatePatch patch { .tableName = found->name, .selectedTableSessionId = 0 };
        if (found->guestCount >= 1)
            patch.guestCount = int(std::min<qint64>(found->guestCount, 99));
        return state.copyWith(patch);
    }
    // Another session now holds the table, so the draft must not slip in among its guests.
    return backToTheBoard("ticket.table_occupied_for_new_order");
}

// Gives nothing on success and the text to show on failure. Only errors answered by the service
// become text; other exceptions go on to the caller.
QCoro::Task<std::optional<QString>> CashierOrderContextState::moveTableSession(
    qint64 sessionId, qint64 targetTableId)
{
    const std::shared_ptr<PosApiClient> client = host().session().client;
    // The same words in every language: staff never see it in a signed-in session.
    if (!client)
        co_return QStringLiteral("POS client is not ready");
    const SessionGuard guard(host());
    try {
        QCoro::Task<QJsonObject> move = client->moveTableSession(sessionId, targetTableId);
        co_await std::move(move);
    } catch (const PosApiException &error) {
        // A 401 is handled and its text still returned, so the caller does not take the move for
        // done.
        if (error.statusCode() == 401 && guard.current())
            host().handleUnauthorized();
        co_return error.message();
    }
    // A session that ended meanwhile skips the reload, but the result is still success, since the
    // service has moved the guests.
    if (guard.current()) {
        QCoro::Task<> catalog = host().catalogRefresh().loadCatalog();
        co_await std::move(catalog);
    }
    co_return std::nullopt;
}

QCoro::Task<> CashierOrderContextState::closeEmptySelectedTableSession()
{
    const std::shared_ptr<PosApiClient> client = host().session().client;
    const CashierState &state = host().state();
    if (!client || state.selectedTableSessionId < 1) {
        host().replaceState(
            state.copyWith({ .submitError = text(state, "ticket.select_table_to_clear") }));
        co_return;
    }
    // Copied before `submitting` is written, so the request names the session that was selected
    // when staff asked for the close.
    const qint64 sessionId = state.selectedTableSessionId;
    const SessionGuard guard(host());
    host().replaceState(state.copyWith({ .submitting = true, .submitError = QString() }));
    // Carried out of the handler so that the guard is checked before the failure is shown; a
    // ticket of another session gets neither the message nor the release.
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonObject> close = client->closeEmptyTableSession(sessionId);
        co_await std::move(close);
        if (!guard.current())
            co_return;
        // The same empty dine-in ticket as after a settlement.
        host().memberAndBill().clearTicketAfterSettlement(QString());
        QCoro::Task<> catalog = host().catalogRefresh().loadCatalog();
        co_await std::move(catalog);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (guard.current())
        endFailedTableClose(failure);
}

QCoro::Task<> CashierOrderContextState::completeAndCloseLoadedOrderParty()
{
    const std::shared_ptr<PosApiClient> client = host().session().client;
    const CashierState &state = host().state();
    if (!client || !state.hasLoadedOrder()) {
        host().replaceState(
            state.copyWith({ .submitError = text(state, "ticket.select_table_to_clear") }));
        co_return;
    }
    // Asked before any request, so an order that cannot be completed gets its reason without a
    // round trip.
    if (!state.canCompleteAndClearLoadedOrder()) {
        host().replaceState(
            state.copyWith({ .submitError = text(state, "ticket.complete_clear_blocked") }));
        co_return;
    }
    const qint64 orderId = state.appendOrderId;
    const SessionGuard guard(host());
    host().replaceState(state.copyWith({ .submitting = true, .submitError = QString() }));
    std::exception_ptr failure;
    try {
        QCoro::Task<CashierPartyCloseResult> close
            = completeAndClosePaidOrderParty(orderId, QStringLiteral("staff_confirmed"));
        const CashierPartyCloseResult result = co_await std::move(close);
        if (!guard.current())
            co_return;
        // A refusal to close is an ordinary answer and not an exception, so `submitting` has to be
        // released here. The ticket stays loaded, with the reason shown.
        if (!result.closed) {
            const CashierState &now = host().state();
            host().replaceState(now.copyWith({ .submitting = false,
                .submitError = tableClearBlockMessage(now.langCode, result.blockReason) }));
            co_return;
        }
        host().memberAndBill().clearTicketAfterSettlement(QString());
        // The order type and the menu need no reload here; the board alone has to show the freed
        // table.
        QCoro::Task<> tables = host().catalogRefresh().refreshTables();
        co_await std::move(tables);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (guard.current())
        endFailedTableClose(failure);
}

// Rethrows the failure to sort it by type, so it must hold an exception, and the caller must have
// checked the guard. Each way out releases `submitting`, or the ticket would stay locked.
void CashierOrderContextState::endFailedTableClose(std::exception_ptr failure)
{
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        // Released before the sign-in handling takes over, which needs no message in the ticket.
        if (error.statusCode() == 401) {
            host().replaceState(host().state().copyWith({ .submitting = false }));
            host().handleUnauthorized();
            return;
        }
        message = tableCloseFailureText(host().state(), error);
    } catch (...) {
        message = text(host().state(), "error.network");
    }
    host().replaceState(host().state().copyWith({ .submitting = false, .submitError = message }));
}

// The payment is already done, so a table that could not be closed shows no message here; the
// false tells the caller that it is still open. A 401 is the one failure acted on.
QCoro::Task<bool> CashierOrderContextState::completeAndClosePaidOrderPartyAfterSettlement(
    qint64 orderId)
{
    if (orderId <= 0 || !host().session().client)
        co_return false;
    const SessionGuard guard(host());
    try {
        QCoro::Task<CashierPartyCloseResult> close
            = completeAndClosePaidOrderParty(orderId, QStringLiteral("postpaid_checkout"));
        const CashierPartyCloseResult result = co_await std::move(close);
        co_return result.closed;
    } catch (const PosApiException &error) {
        if (error.statusCode() == 401 && guard.current())
            host().handleUnauthorized();
    } catch (...) {
    }
    co_return false;
}

// Reads the order for its dining party, then closes that party. Service errors pass through to the
// two callers, which treat them differently.
QCoro::Task<CashierPartyCloseResult> CashierOrderContextState::completeAndClosePaidOrderParty(
    qint64 orderId, QString trigger)
{
    const std::shared_ptr<PosApiClient> client = host().session().client;
    if (!client)
        co_return CashierPartyCloseResult {};
    const SessionGuard guard(host());
    QCoro::Task<QJsonObject> read = client->getOrder(orderId);
    const QJsonObject order = co_await std::move(read);
    // Checked between the two requests, so a session that ended during the read sends no close.
    if (!guard.current())
        co_return CashierPartyCloseResult {};
    // A missing or unreadable party counts as 0, which leads to the fallback below or ends the
    // close.
    qint64 party = json::intValue(order.value(QLatin1String("table_session_party_id"))).value_or(0);
    // Only the loaded order may borrow the ticket's dining party: for any other order it would
    // close another table's guests.
    if (party < 1 && orderId == host().state().appendOrderId)
        party = host().state().loadedTableSessionPartyId;
    // Without a party there is nobody to close the table for, and no close is sent.
    if (party <= 0)
        co_return CashierPartyCloseResult {};
    // The trigger decides the reason sent with it: postpaid_checkout stands for the automatic
    // clearing, anything else is sent as the staff action.
    const QString reason = trigger == u"postpaid_checkout"
        ? QStringLiteral("pos_postpaid_checkout_auto_clear")
        : QStringLiteral("pos_staff_complete_and_clear");
    QCoro::Task<QJsonObject> close = client->completeAndCloseTableParty(party, trigger, reason);
    const QJsonObject answer = co_await std::move(close);
    CashierPartyCloseResult result;
    const QString outcome = json::text(answer.value(QLatin1String("outcome"))).toLower();
    // A party closed earlier counts as closed, so trying again after a lost answer still succeeds:
    // `party_closed` false with the outcome ALREADY_CLOSED gives true, as the case is lowered
    // first.
    result.closed
        = answer.value(QLatin1String("party_closed")).toBool() || outcome == u"already_closed";
    // Lowered because tableClearBlockMessage compares with lower-case reasons.
    result.blockReason = json::text(answer.value(QLatin1String("block_reason"))).toLower();
    co_return result;
}

// Turns the service's reason into words for staff. An empty or unknown reason gets the general
// text at the end, so a refusal is never shown blank.
QString CashierOrderContextState::tableClearBlockMessage(
    const QString &langCode, const QString &blockReason)
{
    if (blockReason == u"waiting_payment" || blockReason == u"bill_locked")
        return posT(langCode, QStringLiteral("ticket.complete_clear_blocked"));
    if (blockReason == u"pending_transfer_review")
        return posT(langCode, QStringLiteral("manual_transfer.title")) + QStringLiteral(" · ")
            + posT(langCode, QStringLiteral("manual_transfer.status_reviewing"));
    if (blockReason == u"refund_pending")
        return posT(langCode, QStringLiteral("refund.provider_pending"));
    return posT(langCode, QStringLiteral("ticket.complete_clear_other_blocked"));
}

} // namespace quorvale
