#include "features/shell/presentation/shift_badge_state.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/shell/presentation/shell_actions.h"
#include "features/shifts/application/shift_controller.h"
#include "features/shifts/presentation/shift_dialog_placeholders.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"

#include <QVariantMap>

namespace quorvale {

namespace {

void openDialog(QCoro::Task<> dialog)
{
    posSpawn(std::move(dialog), [](std::exception_ptr) {
        qWarning("A shift dialog could not be shown");
    });
}

} // namespace

ShiftBadgeState::ShiftBadgeState(QObject *parent) : QObject(parent) {}

void ShiftBadgeState::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
    Scope *s = scope();
    if (m_started || !s)
        return;
    m_started = true;
    connect(&s->read(shiftControllerProvider), &ShiftController::stateChanged, this,
        &ShiftBadgeState::rebuild);
    connect(&s->read(posSessionControllerProvider), &PosSessionController::stateChanged, this,
        &ShiftBadgeState::rebuild);
    connect(&s->read(cashierControllerProvider), &CashierController::stateChanged, this,
        &ShiftBadgeState::rebuild);
    rebuild();
}

Scope *ShiftBadgeState::scope() const
{
    QQmlEngine *engine = m_view ? qmlEngine(m_view) : nullptr;
    return engine ? Scope::of(engine) : nullptr;
}

void ShiftBadgeState::rebuild()
{
    Scope *s = scope();
    if (!s)
        return;
    const ShiftState &shift = s->read(shiftControllerProvider).state();
    m_shown = s->read(posSessionStateProvider).phase == PosSessionPhase::authenticated;
    m_langCode = s->read(cashierControllerProvider).langCode();
    m_look = shiftBadgeLook(shift.loading, shift.shift.has_value(), shift.shiftNo(), m_langCode);
    emit changed();
}

QVariantList ShiftBadgeState::menu() const
{
    QVariantList entries;
    for (const ShiftMenuEntry &entry : shiftMenuEntries(m_langCode))
        entries.append(QVariantMap{{QStringLiteral("action"), int(entry.action)},
                                   {QStringLiteral("icon"), entry.icon},
                                   {QStringLiteral("label"), entry.label}});
    return entries;
}

bool ShiftBadgeState::tap()
{
    if (!m_shown || !m_look.enabled)
        return false;
    if (m_look.arrow)
        return true;
    openDialog(showOpenShiftDialog(m_view));
    return false;
}

void ShiftBadgeState::choose(int action)
{
    switch (ShiftMenuAction(action)) {
    case ShiftMenuAction::xReport:
        openDialog(showXReportDialog(m_view));
        return;
    case ShiftMenuAction::cash:
        openDialog(showCashManagementDialog(m_view));
        return;
    case ShiftMenuAction::closeShift:
        openDialog(showCloseShiftDialog(m_view));
        return;
    case ShiftMenuAction::profile:
        if (Scope *s = scope())
            selectShellModule(*s, ShellModule::profile);
        return;
    }
}

} // namespace quorvale
