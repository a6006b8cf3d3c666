// The realtime controller's view of the cashier controller.
#include "features/realtime/application/pos_realtime_cashier.h"

#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_controller.h"
#include "core/pos_async.h"

namespace quorvale {

namespace {

// Reads the cashier controller at each call, so a controller rebuilt by a session change is
// the one that answers.
class CashierRealtimeAdapter : public PosRealtimeCashier
{
public:
    explicit CashierRealtimeAdapter(Scope &scope) : m_scope(scope) {}

    QString language() const override
    {
        return m_scope.read(cashierControllerProvider).langCode();
    }

    void refreshTables() override
    {
        posSpawn(m_scope.read(cashierControllerProvider).catalogRefresh().refreshTables());
    }

    void loadCatalog(bool forceRefresh) override
    {
        posSpawn(m_scope.read(cashierControllerProvider).catalogRefresh().loadCatalog(forceRefresh));
    }

private:
    Scope &m_scope;
};

} // namespace

const Provider<PosRealtimeCashier> posRealtimeCashierProvider{
    {"posRealtimeCashierProvider"},
    [](Scope &scope) -> std::unique_ptr<PosRealtimeCashier> {
        return std::make_unique<CashierRealtimeAdapter>(scope);
    }};

} // namespace quorvale
