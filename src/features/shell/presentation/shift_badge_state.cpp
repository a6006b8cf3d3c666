/*
 * Feeds the shift badge from the shift, session and cashier controllers and acts on its taps.
 * setView finds the controllers through the view's engine and connects their changes to rebuild,
 * which works out the look afresh and emits changed. tap either opens the dialog for opening a
 * shift or reports that the look has an arrow, and choose runs an action number as listed by menu.
 */
#include "features/shell/presentation/shift_badge_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/shell/presentation/shell_actions.h"
#include "features/shifts/application/shift_controller.h"
#include "features/shifts/domain/shift_state.h"
#include "features/shifts/presentation/cash_management_dialog.h"
#include "features/shifts/presentation/x_report_dialog.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"

#include <QVariantMap>

namespace quorvale {

namespace {

void openDialog(QCoro::Task<> dialog)
{
    // The caller does not wait for the dialog; an exception from it ends here as a logged warning.
    posSpawn(std::move(dialog),
        [](std::exception_ptr) { qCWarning(lcPosShell, "A shift dialog could not be shown"); });
}

} // namespace

ShiftBadgeState::ShiftBadgeState(QObject *parent) : QObject(parent) {}

void ShiftBadgeState::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
    QQmlEngine *engine = view ? qmlEngine(view) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    // The controllers are connected once. A later view only replaces m_view, as connecting again
    // would run rebuild twice for one change.
    if (m_scope || !scope)
        return;
    m_scope = scope;
    m_shift = &scope->read(shiftControllerProvider);
    m_session = &scope->read(posSessionControllerProvider);
    m_cashier = &scope->read(cashierControllerProvider);
    connect(m_shift, &ShiftController::stateChanged, this, &ShiftBadgeState::rebuild);
    connect(m_session, &PosSessionController::stateChanged, this, &ShiftBadgeState::rebuild);
    connect(m_cashier, &CashierController::stateChanged, this, &ShiftBadgeState::rebuild);
    // The signals tell only of later changes, so the present state is read here.
    rebuild();
}

void ShiftBadgeState::rebuild()
{
    if (!m_shift || !m_session || !m_cashier)
        return;
    const ShiftState &shift = m_shift->state();
    // Without an authenticated session the badge is not shown, and tap does nothing.
    m_shown = m_session->state().phase == PosSessionPhase::authenticated;
    m_langCode = m_cashier->langCode();
    m_look = shiftBadgeLook(shift.loading, shift.shift.has_value(), shift.shiftNo(), m_langCode);
    emit changed();
}

QVariantList ShiftBadgeState::menu() const
{
    QVariantList entries;
    // Built on every call from the current permissions and the language of the last rebuild.
    for (const ShiftMenuEntry &entry : shiftMenuEntries(m_langCode, mayMoveCash()))
        entries.append(QVariantMap{{QStringLiteral("action"), int(entry.action)},
                                   {QStringLiteral("icon"), entry.icon},
                                   {QStringLiteral("label"), entry.label},
                                   {QStringLiteral("enabled"), entry.enabled}});
    return entries;
}

bool ShiftBadgeState::mayMoveCash() const
{
    // Without a session the answer is no. The namespace picks the free function that takes
    // permissions, not this method.
    return m_session && quorvale::mayMoveCash(m_session->state().permissions);
}

bool ShiftBadgeState::tap()
{
    if (!m_shown || !m_look.enabled)
        return false;
    // An arrow leaves the next step to the caller: true is returned and no dialog opens here.
    if (m_look.arrow)
        return true;
    openDialog(showOpenShiftDialog(m_view));
    return false;
}

void ShiftBadgeState::choose(int action)
{
    // The number comes back from the "action" value of a menu entry; one that matches no case does
    // nothing.
    switch (ShiftMenuAction(action)) {
    case ShiftMenuAction::xReport:
        openDialog(showXReportDialog(m_view));
        return;
    case ShiftMenuAction::cash:
        // The entry is greyed out for a role that may not move cash; a stray tap does nothing.
        if (mayMoveCash())
            openDialog(showCashManagementDialog(m_view));
        return;
    case ShiftMenuAction::closeShift:
        openDialog(showCloseShiftDialog(m_view));
        return;
    case ShiftMenuAction::profile:
        // Changing module needs the scope itself, so without one the choice is dropped.
        if (m_scope)
            selectShellModule(*m_scope, ShellModule::profile);
        return;
    }
}

} // namespace quorvale
