#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace quorvale {

// Why a dining party could not be closed (the service's word, lower case; empty when none) and
// whether it was.
struct CashierPartyCloseResult {
    QString blockReason;
    bool closed = false;

    bool operator==(const CashierPartyCloseResult &) const = default;
};

// The ticket's order type and table: a dish waiting for the table choice, the table board's
// selection, the chosen table checked against fresh tables, and the table actions.
class CashierOrderContextState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    void setOrderType(const QString &orderType);
    // True when the order type changed.
    bool applyOrderType(const QString &orderType, std::optional<CashierRightMode> rightMode);
    QCoro::Task<> switchCurrentDraftToTakeaway();
    QCoro::Task<> addItemAsTakeaway(MenuItem item, ItemConfiguration configuration);
    void beginTableSelectionForNewTicket(const std::optional<MenuItem> &item = std::nullopt,
        const ItemConfiguration &configuration = {});
    QCoro::Task<> switchPendingTableSelectionToTakeaway();
    void cancelTableSelectionForNewTicket();
    // Adds the waiting dish if the catalog still offers it.
    void resumePendingMenuItem(const PendingMenuItemIntent &intent);

    // Makes the table the ticket's table and loads one of its orders.
    QCoro::Task<> selectTable(DiningTable table, std::optional<DiningTableOrderSummary> summary);
    // The chosen table compared with a fresh table list.
    CashierState reconcileSelectedTableContext(
        const CashierState &state, const QList<DiningTable> &tables) const;
    // None on success, else the text to show.
    QCoro::Task<std::optional<QString>> moveTableSession(qint64 sessionId, qint64 targetTableId);
    QCoro::Task<> closeEmptySelectedTableSession();
    QCoro::Task<> completeAndCloseLoadedOrderParty();
    // After a postpaid dine-in order is fully paid; true when the party was closed.
    QCoro::Task<bool> completeAndClosePaidOrderPartyAfterSettlement(qint64 orderId);
    // Closes the dining party of an order once the service has it fully paid. Raises the
    // service's errors.
    QCoro::Task<CashierPartyCloseResult> completeAndClosePaidOrderParty(
        qint64 orderId, QString trigger);

    // What staff read when the service keeps a dining party open, by its block reason.
    static QString tableClearBlockMessage(const QString &langCode, const QString &blockReason);

private:
    // A table close or party completion that failed: a 401 signs out, anything else shows its
    // text; either way nothing is being submitted any more.
    void endFailedTableClose(std::exception_ptr failure);
};

} // namespace quorvale
