#include "features/cashier/presentation/cashier_view_state.h"

namespace quorvale {

CashierViewState::CashierViewState(QObject *parent) : QObject(parent) {}

void CashierViewState::setCashier(CashierController *cashier)
{
    if (m_cashier == cashier)
        return;
    disconnect(m_following);
    m_cashier = cashier;
    if (cashier)
        m_following = connect(cashier, &CashierController::stateChanged, this,
            &CashierViewState::viewChanged);
    emit cashierChanged();
    emit viewChanged();
}

const CashierState &CashierViewState::cashierState() const
{
    static const CashierState none;
    return m_cashier ? m_cashier->state() : none;
}

} // namespace quorvale
