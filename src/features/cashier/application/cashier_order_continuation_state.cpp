/*
 * Re-reads the order a cashier ticket is built on before staff act on it again, and decides
 * whether that action may go ahead. `rereadLoadedOrder` is the shared step: it marks the ticket as
 * submitting, fetches the order, checks that it still belongs to the same table and party, and
 * merges it with the unsent lines. Its callers turn the outcome into a yes or no, or into a text
 * on the ticket, and must clear `submitting` themselves once an order was applied. State is shared
 * through the host, so after a wait the code compares session, order and table session before
 * writing.
 */
#include "features/cashier/application/cashier_order_continuation_state.h"

#include "core/json_readers.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/data/cashier_continuation_repository.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"

#include <QPointer>

#include <algorithm>

namespace quorvale {

namespace {

// A field the reader yields no number for counts as 0, so an order without a table compares equal
// to a ticket whose table id is 0.
qint64 orderNumber(const QJsonObject &order, const char *key)
{
    return json::intValue(order.value(QLatin1String(key))).value_or(0);
}

} // namespace

// All four ids must agree. An order moved from table 5 to table 7 fails here even though its own
// id is unchanged, which keeps its facts from being written under the wrong table.
bool CashierOrderContinuationState::sameLoadedOrderScope(
    const QJsonObject &order, const CashierState &snapshot)
{
    return orderNumber(order, "id") == snapshot.appendOrderId
        && orderNumber(order, "table_id") == snapshot.selectedTableId
        && orderNumber(order, "table_session_id") == snapshot.selectedTableSessionId
        && orderNumber(order, "table_session_party_id") == snapshot.loadedTableSessionPartyId;
}

// Builds a new repository on each call around the session's current client. Without a client the
// result is null, so callers test it before reading.
std::shared_ptr<CashierContinuationRepository> CashierOrderContinuationState::repository() const
{
    const std::shared_ptr<PosApiClient> &client = host().session().client;
    if (!client)
        return nullptr;
    return std::make_shared<ApiCashierContinuationRepository>(client);
}

// `stale` is the only outcome reached after the read began that settles `submitting` here. After
// `applied`, `moved` or `failed` the flag is still true, and the caller has to end it. Without a
// client or a loaded order the result is `failed` with no exception, and the ticket is not
// touched.
QCoro::Task<CashierOrderContinuationState::RereadOutcome>
CashierOrderContinuationState::rereadLoadedOrder()
{
    const std::shared_ptr<CashierContinuationRepository> reads = repository();
    const CashierState before = host().state();
    if (!reads || !before.hasLoadedOrder())
        co_return RereadOutcome { Reread::failed };
    // The wait can outlast the owner. The pointer turns null when that object is destroyed, so it
    // has to be tested before anything is asked of the host.
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 sessionGeneration = host().sessionGeneration();
    const auto sameSession
        = [&] { return alive && host().sessionGeneration() == sessionGeneration; };
    // Signing in again, loading another order or changing the table session each makes the answer
    // obsolete, and then neither its data nor its error may reach the ticket.
    const auto current = [&] {
        return sameSession() && host().state().appendOrderId == before.appendOrderId
            && host().state().selectedTableSessionId == before.selectedTableSessionId;
    };
    host().raiseLoadGeneration(); // a load still waiting must not overwrite the re-read order
    host().replaceState(before.copyWith({ .submitting = true, .submitError = QString() }));

    try {
        QCoro::Task<QJsonObject> reading = reads->getOrder(before.appendOrderId);
        const QJsonObject order = co_await std::move(reading);
        if (current()) {
            // The order was read but now sits at another table, session or party. Nothing of it is
            // written, so the ticket keeps its old facts and the caller decides what to say.
            if (!sameLoadedOrderScope(order, before))
                co_return RereadOutcome { Reread::moved };
            writeRereadOrder(order);
            co_return RereadOutcome { Reread::applied };
        }
    } catch (...) {
        if (current())
            co_return RereadOutcome { Reread::failed, std::current_exception() };
    }
    // Another order, table session or sign-in took the ticket meanwhile: it is left to them.
    if (sameSession() && host().state().submitting)
        host().replaceState(host().state().copyWith({ .submitting = false }));
    co_return RereadOutcome { Reread::stale };
}

// Merges a freshly read order into the ticket without losing what staff have entered. Append mode,
// the submitting flag and the unsent lines are noted before the snapshot is applied, then put back
// on top of it, so this also works for a quiet refresh where `submitting` is false.
void CashierOrderContinuationState::writeRereadOrder(const QJsonObject &order)
{
    const CashierState &now = host().state();
    const QList<TicketLine> pending = now.pendingLines();
    const std::optional<QString> selected = now.selectedLineId;
    const bool appending = now.appendModeActive;
    const bool submitting = now.submitting;
    host().memberAndBill().applyLoadedOrderSnapshot(order);
    const CashierState &written = host().state();
    // Submitted lines come from the fresh order, and the unsent ones follow in their old order:
    // three lines read plus two waiting give five.
    CashierStatePatch patch { .lines = written.submittedLines() + pending,
        .submitting = submitting,
        .appendModeActive = appending };
    const QList<TicketLine> lines = *patch.lines;
    // The selection is restored only if its line still exists, since the fresh order may no longer
    // contain it.
    if (selected && std::any_of(lines.cbegin(), lines.cend(), [&](const TicketLine &line) {
            return line.id == *selected;
        }))
        patch.selectedLineId = selected;
    host().replaceState(written.copyWith(patch));
}

// Ends a step with a text and returns false, so callers can return its result directly. The
// exception is rethrown to learn its type. An API error with a status above 0, such as 409, shows
// the text for its code and message; status 0, another exception type or no exception at all shows
// the text of `withoutAnswerKey`.
bool CashierOrderContinuationState::endWithFailure(
    std::exception_ptr failure, const QString &withoutAnswerKey)
{
    const QString langCode = host().state().langCode;
    QString text = posT(langCode, withoutAnswerKey);
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        // A 401 ends in the sign-out handling instead of a ticket message, with `submitting`
        // cleared first.
        if (error.statusCode() == 401) {
            host().replaceState(host().state().copyWith({ .submitting = false }));
            host().handleUnauthorized();
            return false;
        }
        if (error.statusCode() > 0)
            text = posApiErrorText(langCode, error.code(), error.message());
    } catch (...) {
    }
    host().replaceState(host().state().copyWith({ .submitting = false, .submitError = text }));
    return false;
}

// Returns true only when the fresh order is on the ticket, and then `submitting` is still set for
// the caller to clear. A stale read writes nothing, because the ticket may belong to another order
// by now or the host may be gone.
bool CashierOrderContinuationState::applied(
    const RereadOutcome &read, const QString &withoutAnswerKey)
{
    switch (read.outcome) {
    case Reread::applied:
        return true;
    case Reread::stale:
        return false;
    case Reread::moved:
        return refuse(QStringLiteral("ticket.append_target_changed"));
    case Reread::failed:
        return endWithFailure(read.failure, withoutAnswerKey);
    }
    return false;
}

// Always returns false, so a coroutine can show the reason and finish in a single `co_return`.
bool CashierOrderContinuationState::refuse(const QString &key)
{
    host().replaceState(host().state().copyWith(
        { .submitting = false, .submitError = posT(host().state().langCode, key) }));
    return false;
}

QCoro::Task<bool> CashierOrderContinuationState::prepareOrderContinuation(
    OrderContinuation continuation)
{
    const CashierState &state = host().state();
    // Unsent lines stop a continuation as well. These three cases return false without any
    // message, before the ticket is changed.
    if (state.submitting || !state.hasLoadedOrder() || state.hasPendingLines())
        co_return false;
    const CashierSession &session = host().session();
    const bool demo = session.state.phase == PosSessionPhase::demo;
    if (!canContinueOrder(continuation, session.state.permissions, demo)) {
        host().replaceState(state.copyWith({ .submitError
            = posT(state.langCode, QStringLiteral("ticket.append_permission_required")) }));
        co_return false;
    }
    const std::shared_ptr<CashierContinuationRepository> reads = repository();
    if (!reads) {
        host().replaceState(state.copyWith(
            { .submitError = posT(state.langCode, QStringLiteral("error.network")) }));
        co_return false;
    }

    const QPointer<QObject> alive(&host().lifetime());
    const quint64 sessionGeneration = host().sessionGeneration();
    const qint64 restaurantId = session.state.restaurantId;
    // This is a copy, because the ids are compared again after waits during which the host's state
    // is replaced.
    const CashierState before = state;
    const auto current = [&] {
        return alive && host().sessionGeneration() == sessionGeneration
            && host().state().appendOrderId == before.appendOrderId
            && host().state().selectedTableSessionId == before.selectedTableSessionId;
    };
    const QString offline = QStringLiteral("ticket.new_same_table_online");

    QCoro::Task<RereadOutcome> reading = rereadLoadedOrder();
    const RereadOutcome read = co_await std::move(reading);
    if (!applied(read, offline))
        co_return false;
    // The permission was checked for the continuation asked for. If the fresh order now leads to a
    // different one, for example `blocked` instead of `newSameTable`, going on would act on an
    // outdated choice.
    if (host().state().orderContinuation() != continuation)
        co_return refuse(QStringLiteral("ticket.append_target_changed"));

    // Only a new order at the same table depends on the party still being open there, so only this
    // case needs the table list as a second read.
    if (continuation == OrderContinuation::newSameTable) {
        std::exception_ptr failure;
        try {
            QCoro::Task<QJsonObject> readTables = reads->getTables(restaurantId);
            const QJsonObject tables = co_await std::move(readTables);
            if (!current())
                co_return false;
            // The ids are taken from the state after the re-read, not from `before`, so the party
            // checked is the one the fresh order names.
            const CashierState &now = host().state();
            if (!tablePartyIsOpen(tables, now.loadedTableSessionPartyId, now.selectedTableSessionId,
                    now.selectedTableId))
                co_return refuse(QStringLiteral("ticket.append_context_unavailable"));
        } catch (...) {
            failure = std::current_exception();
        }
        // The failure is handled only if the ticket is still the same one; otherwise its text
        // would appear on somebody else's order.
        if (failure) {
            if (!current())
                co_return false;
            co_return endWithFailure(failure, offline);
        }
    }
    // Clears the flag the re-read left set. From here the ticket is free for the continuation.
    host().replaceState(host().state().copyWith({ .submitting = false }));
    // A blocked continuation passes the permission only in the demo phase, and still
    // leads nowhere.
    co_return continuation != OrderContinuation::blocked;
}

// Answers whether the loaded order's price may still change, judged on the order as just read.
// True leaves the ticket idle with the fresh order on it; false after a lock leaves the reason in
// `submitError`.
QCoro::Task<bool> CashierOrderContinuationState::prepareLoadedPriceChange()
{
    QCoro::Task<RereadOutcome> reading = rereadLoadedOrder();
    const RereadOutcome read = co_await std::move(reading);
    // Unread, whether a payment is under way is unknown: the price stays as it is.
    if (!applied(read, QStringLiteral("error.network")))
        co_return false;
    const CashierState &now = host().state();
    // The lock covers two situations with different texts: a payment still running, and any other
    // lock, which uses the text for `ORDER_PRICE_LOCKED`.
    if (now.loadedOrderFinanciallyLocked()) {
        // A payment merely started may still end without the money: staff wait for it, there
        // is nothing to refund.
        const QString why = now.loadedOrderPaymentUnderWay()
            ? posT(now.langCode, QStringLiteral("ticket.payment_under_way"))
            : posApiErrorText(now.langCode, QStringLiteral("ORDER_PRICE_LOCKED"), QString());
        host().replaceState(now.copyWith({ .submitting = false, .submitError = why }));
        co_return false;
    }
    host().replaceState(now.copyWith({ .submitting = false }));
    co_return true;
}

// Empties the ticket for a second order only after the continuation check has passed, so a refused
// or failed check keeps the loaded order and its lines in place.
QCoro::Task<bool> CashierOrderContinuationState::startNewOrderOnSameTable()
{
    const QPointer<QObject> alive(&host().lifetime());
    QCoro::Task<bool> prepare = prepareOrderContinuation(OrderContinuation::newSameTable);
    const bool prepared = co_await std::move(prepare);
    // The owner is tested again because this coroutine resumes after its own wait, and the next
    // line already uses the host.
    if (!prepared || !alive)
        co_return false;
    // The party id is read from the loaded order while the patch is being built, before
    // `clearAppendTarget` takes effect. That carries the party over to the new order.
    const CashierState &state = host().state();
    // A new order for the same guests: the table, its session and the dining party stay.
    host().replaceState(state.copyWith({ .ticketNo = QString(),
        .lines = QList<TicketLine>(),
        .rightMode = CashierRightMode::menu,
        .billAdjustmentMinor = 0,
        .billAdjustmentType = QStringLiteral("fixed"),
        .billAdjustmentRateBasisPoints = 0,
        .selectedTableSessionPartyId = state.loadedTableSessionPartyId,
        .lastOrderNo = QString(),
        .submitError = QString(),
        .clearSelectedLineId = true,
        .clearBillAdjustmentReason = true,
        .clearAppendTarget = true,
        .clearOrderContextIntent = true }));
    host().benefits().invalidateCashierBenefits();
    co_return true;
}

QCoro::Task<> CashierOrderContinuationState::refreshAppendFactsAfterConflict()
{
    const CashierState &before = host().state();
    if (!before.appendModeActive || !before.hasLoadedOrder() || !repository())
        co_return;
    // Both values are saved because the re-read sets `submitting` and empties `submitError`.
    // Without them the message about the refused append would be lost whenever the read brings
    // nothing.
    const bool submitting = before.submitting;
    const QString error = before.submitError;
    // The refused append already says what happened; fresher facts are a bonus. The lines not
    // sent stay, and `submitting` with them until the submission writes its outcome.
    QCoro::Task<RereadOutcome> reading = rereadLoadedOrder();
    const RereadOutcome read = co_await std::move(reading);
    // A read that brought no facts (the order moved, or no answer) leaves the ticket as it was.
    if (read.outcome == Reread::moved || read.outcome == Reread::failed)
        host().replaceState(
            host().state().copyWith({ .submitting = submitting, .submitError = error }));
}

// A background refresh of one order, which does nothing unless that order is the one on the ticket
// or was made from its draft. Unlike `rereadLoadedOrder` it neither sets `submitting` nor raises
// the load generation, so it gives way to other work instead of displacing it.
QCoro::Task<> CashierOrderContinuationState::refreshLoadedOrder(qint64 orderId)
{
    const std::shared_ptr<CashierContinuationRepository> reads = repository();
    const CashierState before = host().state();
    // A draft that became the order stands for it: the order is read into its place.
    if (orderId > 0 && !before.hasLoadedOrder()
        && host().orderSubmission().attempt().createdOrder().id == orderId) {
        QCoro::Task<> show = host().orderSubmission().showOrderMadeOfDraft(orderId);
        co_await std::move(show);
        co_return;
    }
    if (!reads || orderId <= 0 || !before.hasLoadedOrder() || before.appendOrderId != orderId)
        co_return;
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    // Noted before the read and compared afterwards: a load that raised the number in between
    // wins, and this answer is dropped.
    const quint64 load = host().loadGeneration();
    try {
        QCoro::Task<QJsonObject> reading = reads->getOrder(orderId);
        const QJsonObject order = co_await std::move(reading);
        if (!alive || host().sessionGeneration() != session)
            co_return;
        // Nobody waits for this read, so it never holds the ticket: staff moved on, a step of the
        // ticket's own runs (and reads the order itself), or a newer read came first.
        const CashierState &now = host().state();
        if (now.submitting || host().loadGeneration() != load || now.appendOrderId != orderId
            || now.selectedTableSessionId != before.selectedTableSessionId
            || !sameLoadedOrderScope(order, now))
            co_return;
        // Taken before the write, so the notice appears only when this read turns the order from
        // unpaid to paid, not on every later refresh.
        const bool paidBefore = now.loadedOrderIsPaid();
        writeRereadOrder(order);
        // Paid since, the order takes the dishes waiting on the ticket no more: staff are told.
        if (!paidBefore && host().state().holdsUnsentLinesOfPaidOrder()) {
            host().replaceState(host().state().copyWith({ .submitError
                = posT(host().state().langCode, QStringLiteral("ticket.unsent_items_kept")) }));
        }
    } catch (...) {
        // Unread, the ticket shows what it showed; nobody asked, so nothing is said.
    }
}

} // namespace quorvale
