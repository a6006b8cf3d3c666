// The realtime controller's view of the cashier controller.
#include "features/realtime/application/pos_realtime_cashier.h"

#include "features/cashier/application/cashier_controller.h"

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
        // FORWARDING CALL, wired when the cashier controller grows its table refresh:
        // posSpawn(m_scope.read(cashierControllerProvider).refreshTables());
    }

    void loadCatalog(bool forceRefresh) override
    {
        // FORWARDING CALL, wired when the cashier controller grows its catalog load:
        // posSpawn(m_scope.read(cashierControllerProvider).loadCatalog(forceRefresh));
        Q_UNUSED(forceRefresh);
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
