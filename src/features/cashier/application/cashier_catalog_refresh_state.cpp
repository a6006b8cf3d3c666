#include "features/cashier/application/cashier_catalog_refresh_state.h"

// Until this behaviour is built no catalog is loaded.

namespace quorvale {

QCoro::Task<> CashierCatalogRefreshState::loadCatalog(bool)
{
    co_return;
}

QCoro::Task<> CashierCatalogRefreshState::refreshTables()
{
    co_return;
}

void CashierCatalogRefreshState::disposeCatalogRefresh() {}

} // namespace quorvale
