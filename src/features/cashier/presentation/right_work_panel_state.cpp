/*
 * Turns the cashier state into what the right panel and its search field show, and passes staff
 * actions back to the controller. Neither class keeps a copy of the mode or the queries: texts are
 * worked out from the state on each read, and actions do nothing without a controller. Only the
 * search field holds something of its own, a text buffer kept in step with the query in both
 * directions.
 */
#include "features/cashier/presentation/right_work_panel_state.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

RightWorkPanelState::RightWorkPanelState(QObject *parent) : CashierViewState(parent) {}

bool RightWorkPanelState::tablesShown() const
{
    return cashierState().rightMode == CashierRightMode::tables;
}

QString RightWorkPanelState::paneIcon() const
{
    return tablesShown() ? QStringLiteral("table_restaurant") : QStringLiteral("restaurant_menu");
}

QString RightWorkPanelState::title() const
{
    return posT(cashierState().langCode, tablesShown() ? QStringLiteral("cashier.table_title")
                                                       : QStringLiteral("cashier.menu_title"));
}

QString RightWorkPanelState::menuModeLabel() const
{
    return posT(cashierState().langCode, QStringLiteral("cashier.menu_mode"));
}

QString RightWorkPanelState::tableModeLabel() const
{
    return posT(cashierState().langCode, QStringLiteral("cashier.table_mode"));
}

QString RightWorkPanelState::catalogNotice() const
{
    const CashierState &state = cashierState();
    // An error is passed on only in the ready status; in any other status the notice is empty even
    // if catalogError is set.
    return state.catalogStatus == CatalogStatus::ready ? state.catalogError : QString();
}

QString RightWorkPanelState::tableNotice() const
{
    return cashierState().tableRefreshError;
}

QString RightWorkPanelState::retryLabel() const
{
    return posT(cashierState().langCode, QStringLiteral("common.retry"));
}

void RightWorkPanelState::showTables(bool tables)
{
    if (cashier())
        cashier()->setRightMode(tables ? CashierRightMode::tables : CashierRightMode::menu);
}

void RightWorkPanelState::retryCatalog()
{
    // This method returns void and cannot await the load, so the task is handed to posSpawn; its
    // outcome is read from the cashier state.
    if (cashier())
        posSpawn(cashier()->catalogRefresh().loadCatalog(true));
}

void RightWorkPanelState::retryTables()
{
    if (cashier())
        posSpawn(cashier()->catalogRefresh().refreshTables());
}

ContextSearchFieldState::ContextSearchFieldState(QObject *parent) : CashierViewState(parent)
{
    // These two connections form a loop, from record to buffer and from buffer to controller,
    // which the comparison in edited() stops.
    connect(this, &CashierViewState::recordChanged, this, &ContextSearchFieldState::follow);
    connect(&m_buffer, &PosTextController::textChanged, this, &ContextSearchFieldState::edited);
}

QString ContextSearchFieldState::query() const
{
    const CashierState &state = cashierState();
    return state.rightMode == CashierRightMode::tables ? state.tableSearchQuery
                                                       : state.menuSearchQuery;
}

QString ContextSearchFieldState::fieldKey() const
{
    return cashierState().rightMode == CashierRightMode::tables
        ? QStringLiteral("pos-search-tables")
        : QStringLiteral("pos-search-menu");
}

QString ContextSearchFieldState::hint() const
{
    const CashierState &state = cashierState();
    return posT(state.langCode, state.rightMode == CashierRightMode::tables
            ? QStringLiteral("cashier.search_table_hint")
            : QStringLiteral("cashier.search_menu_hint"));
}

QString ContextSearchFieldState::clearTooltip() const
{
    return posT(cashierState().langCode, QStringLiteral("cashier.search_clear"));
}

void ContextSearchFieldState::clear()
{
    // The buffer is not touched here; it empties through follow() once the record reports the
    // change.
    if (cashier())
        cashier()->setSearchQuery(QString());
}

void ContextSearchFieldState::follow()
{
    m_buffer.setText(query());
}

void ContextSearchFieldState::edited()
{
    // Text that follow() has just copied in equals the query, so it is not sent back. With the
    // query at "so" and the buffer at "sou" they differ, and the whole "sou" goes to the
    // controller.
    if (cashier() && m_buffer.text() != query())
        cashier()->setSearchQuery(m_buffer.text());
}

} // namespace quorvale
