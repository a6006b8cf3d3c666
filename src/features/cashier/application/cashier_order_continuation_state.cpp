#include "features/cashier/application/cashier_order_continuation_state.h"

#include "core/json_readers.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/data/cashier_continuation_repository.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"

#include <QPointer>

namespace quorvale {

namespace {

qint64 orderNumber(const QJsonObject &order, const char *key)
{
    return json::intValue(order.value(QLatin1String(key))).value_or(0);
}

} // namespace

bool CashierOrderContinuationState::sameLoadedOrderScope(
    const QJsonObject &order, const CashierState &snapshot)
{
    return orderNumber(order, "id") == snapshot.appendOrderId
        && orderNumber(order, "table_id") == snapshot.selectedTableId
        && orderNumber(order, "table_session_id") == snapshot.selectedTableSessionId
        && orderNumber(order, "table_session_party_id") == snapshot.loadedTableSessionPartyId;
}

std::shared_ptr<CashierContinuationRepository> CashierOrderContinuationState::repository() const
{
    const std::shared_ptr<PosApiClient> &client = host().session().client;
    if (!client)
        return nullptr;
    return std::make_shared<ApiCashierContinuationRepository>(client);
}

QCoro::Task<bool> CashierOrderContinuationState::prepareOrderContinuation(
    OrderContinuation continuation)
{
    const CashierState &state = host().state();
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
    const CashierState before = state;
    const auto current = [&] {
        return alive && host().sessionGeneration() == sessionGeneration
            && host().state().appendOrderId == before.appendOrderId
            && host().state().selectedTableSessionId == before.selectedTableSessionId;
    };
    const auto refuse = [&](const QString &key) {
        host().replaceState(host().state().copyWith(
            { .submitting = false, .submitError = posT(host().state().langCode, key) }));
        return false;
    };
    host().raiseLoadGeneration(); // a load still waiting must not overwrite the re-read order
    host().replaceState(state.copyWith({ .submitting = true, .submitError = QString() }));

    QString failure;
    try {
        QCoro::Task<QJsonObject> readOrder = reads->getOrder(before.appendOrderId);
        const QJsonObject order = co_await std::move(readOrder);
        if (!current())
            co_return false;
        if (!sameLoadedOrderScope(order, before))
            co_return refuse(QStringLiteral("ticket.append_target_changed"));
        host().memberAndBill().applyLoadedOrderSnapshot(order);
        host().replaceState(host().state().copyWith({ .submitting = true }));
        if (host().state().orderContinuation() != continuation)
            co_return refuse(QStringLiteral("ticket.append_target_changed"));

        if (continuation == OrderContinuation::newSameTable) {
            QCoro::Task<QJsonObject> readTables = reads->getTables(restaurantId);
            const QJsonObject tables = co_await std::move(readTables);
            if (!current())
                co_return false;
            const CashierState &now = host().state();
            if (!tablePartyIsOpen(tables, now.loadedTableSessionPartyId, now.selectedTableSessionId,
                    now.selectedTableId))
                co_return refuse(QStringLiteral("ticket.append_context_unavailable"));
        }
        host().replaceState(host().state().copyWith({ .submitting = false }));
        // A blocked continuation passes the permission only in the demo phase, and still
        // leads nowhere.
        co_return continuation != OrderContinuation::blocked;
    } catch (const PosApiException &error) {
        if (!current())
            co_return false;
        if (error.statusCode() == 401) {
            host().replaceState(host().state().copyWith({ .submitting = false }));
            host().handleUnauthorized();
            co_return false;
        }
        failure = error.statusCode() > 0
            ? posApiErrorText(host().state().langCode, error.code(), error.message())
            : posT(host().state().langCode, QStringLiteral("ticket.new_same_table_online"));
    } catch (...) {
        if (!current())
            co_return false;
        failure = posT(host().state().langCode, QStringLiteral("ticket.new_same_table_online"));
    }
    host().replaceState(host().state().copyWith({ .submitting = false, .submitError = failure }));
    co_return false;
}

QCoro::Task<bool> CashierOrderContinuationState::startNewOrderOnSameTable()
{
    const QPointer<QObject> alive(&host().lifetime());
    QCoro::Task<bool> prepare = prepareOrderContinuation(OrderContinuation::newSameTable);
    const bool prepared = co_await std::move(prepare);
    if (!prepared || !alive)
        co_return false;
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
    const CashierState before = host().state();
    const std::shared_ptr<CashierContinuationRepository> reads = repository();
    if (!before.appendModeActive || !before.hasLoadedOrder() || !reads)
        co_return;
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 sessionGeneration = host().sessionGeneration();
    try {
        QCoro::Task<QJsonObject> read = reads->getOrder(before.appendOrderId);
        const QJsonObject order = co_await std::move(read);
        if (!alive || host().sessionGeneration() != sessionGeneration
            || host().state().appendOrderId != before.appendOrderId
            || !host().state().appendModeActive || !sameLoadedOrderScope(order, before))
            co_return;
        const QList<TicketLine> pending = host().state().pendingLines();
        const std::optional<QString> selected = host().state().selectedLineId;
        host().memberAndBill().applyLoadedOrderSnapshot(order);
        const CashierState &applied = host().state();
        CashierStatePatch patch { .lines = applied.submittedLines() + pending,
            .submitting = true,
            .appendModeActive = true };
        if (selected)
            patch.selectedLineId = selected;
        else
            patch.clearSelectedLineId = true;
        host().replaceState(applied.copyWith(patch));
    } catch (...) {
        // The refused append already says what happened; fresher facts are a bonus.
    }
}

} // namespace quorvale
