#include "features/cashier/presentation/right_work_panel_state.h"

#include "shared/i18n/pos_i18n.h"

namespace quorvale {

RightWorkPanelState::RightWorkPanelState(QObject *parent) : CashierViewState(parent) {}

bool RightWorkPanelState::tablesShown() const
{
    return cashierState().rightMode == CashierRightMode::tables;
}

QString RightWorkPanelState::title() const
{
    return posT(cashierState().langCode, tablesShown() ? QStringLiteral("cashier.table_title")
                                                       : QStringLiteral("cashier.menu_title"));
}

QStringList RightWorkPanelState::entries() const
{
    QStringList names;
    if (tablesShown()) {
        for (const DiningTable &table : cashierState().visibleTables())
            names.append(table.name);
    } else {
        for (const MenuItem &item : cashierState().visibleItems())
            names.append(item.name);
    }
    return names;
}

} // namespace quorvale
