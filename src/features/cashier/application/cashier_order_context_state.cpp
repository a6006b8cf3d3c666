#include "features/cashier/application/cashier_order_context_state.h"

// Until this behaviour is built the order type and table stay as they are and the chosen table
// is kept whatever the fresh tables say.

namespace quorvale {

void CashierOrderContextState::setOrderType(const QString &)
{
}

bool CashierOrderContextState::applyOrderType(const QString &, std::optional<CashierRightMode>)
{
    return false;
}

QCoro::Task<> CashierOrderContextState::switchCurrentDraftToTakeaway()
{
    co_return;
}

QCoro::Task<> CashierOrderContextState::addItemAsTakeaway(MenuItem, ItemConfiguration)
{
    co_return;
}

void CashierOrderContextState::beginTableSelectionForNewTicket(
    const std::optional<MenuItem> &, const ItemConfiguration &)
{
}

QCoro::Task<> CashierOrderContextState::switchPendingTableSelectionToTakeaway()
{
    co_return;
}

void CashierOrderContextState::cancelTableSelectionForNewTicket()
{
}

void CashierOrderContextState::resumePendingMenuItem(const PendingMenuItemIntent &)
{
}

QCoro::Task<> CashierOrderContextState::selectTable(
    DiningTable, std::optional<DiningTableOrderSummary>)
{
    co_return;
}

CashierState CashierOrderContextState::reconcileSelectedTableContext(
    const CashierState &state, const QList<DiningTable> &) const
{
    return state;
}

QCoro::Task<std::optional<QString>> CashierOrderContextState::moveTableSession(qint64, qint64)
{
    co_return std::nullopt;
}

QCoro::Task<> CashierOrderContextState::closeEmptySelectedTableSession()
{
    co_return;
}

QCoro::Task<> CashierOrderContextState::completeAndCloseLoadedOrderParty()
{
    co_return;
}

QCoro::Task<bool> CashierOrderContextState::completeAndClosePaidOrderPartyAfterSettlement(qint64)
{
    co_return false;
}

QCoro::Task<CashierPartyCloseResult> CashierOrderContextState::completeAndClosePaidOrderParty(
    qint64, QString)
{
    co_return CashierPartyCloseResult {};
}

} // namespace quorvale
