#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>

namespace quorvale {

// The menus and dining tables of the current catalog context: the cached catalog at once, then
// the service's, cached again; overlapping requests coalesced; revalidated when the service says.
class CashierCatalogRefreshState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // Never fails; the outcome shows in the state.
    QCoro::Task<> loadCatalog(bool forceRefresh = false);
    QCoro::Task<> refreshTables();
    // The state is discarded: the timer stops and work in flight ends without effect.
    void disposeCatalogRefresh();
};

} // namespace quorvale
