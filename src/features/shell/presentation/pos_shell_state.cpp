#include "features/shell/presentation/pos_shell_state.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/presentation/appearance_dialog.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_discount_policy_controller.h"
#include "features/manual_transfer/application/manual_transfer_summary_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/shell/application/device_status_controller.h"
#include "features/shell/presentation/printer_health_dialog.h"
#include "features/shell/presentation/shell_actions.h"
#include "shared/platform/pos_device_class_source.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/printing/health/pos_printer_health_controller.h"

#include <QQuickWindow>
#include <QTimer>

namespace quorvale {

PosShellState::PosShellState(QObject *parent) : QObject(parent) {}

void PosShellState::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
    start();
}

Scope *PosShellState::scope() const
{
    QQmlEngine *engine = m_view ? qmlEngine(m_view) : nullptr;
    return engine ? Scope::of(engine) : nullptr;
}

void PosShellState::start()
{
    Scope *dependencies = scope();
    if (m_started || !dependencies)
        return;
    m_started = true;
    Scope &s = *dependencies;

    // Reading them is what brings these controllers into being for the signed-in terminal.
    auto &modules = s.read(shellModuleProvider);
    auto &sidebar = s.read(messageSidebarProvider);
    auto &session = s.read(posSessionControllerProvider);
    auto &cashier = s.read(cashierControllerProvider);
    auto &realtime = s.read(posRealtimeControllerProvider);
    auto &health = s.read(posPrinterHealthControllerProvider);
    auto &summary = s.read(manualTransferSummaryControllerProvider);
    s.read(deviceStatusControllerProvider);
    s.read(cashierDiscountPolicyControllerProvider);

    connect(&modules, &ShellModuleController::selectedChanged, this, &PosShellState::rebuild);
    connect(&sidebar, &MessageSidebarController::openChanged, this, &PosShellState::rebuild);
    connect(&session, &PosSessionController::stateChanged, this, &PosShellState::rebuild);
    connect(&cashier, &CashierController::stateChanged, this, &PosShellState::rebuild);
    connect(&realtime, &PosRealtimeController::stateChanged, this, &PosShellState::onRealtimeChanged);
    connect(&health, &POSPrinterHealthController::stateChanged, this,
        &PosShellState::onPrinterHealthChanged);
    connect(&summary, &ManualTransferSummaryController::stateChanged, this,
        &PosShellState::onTransferSummaryChanged);
    // The device class follows the window's size.
    connect(m_view, &QQuickItem::widthChanged, this, &PosShellState::rebuild);
    connect(m_view, &QQuickItem::heightChanged, this, &PosShellState::rebuild);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        &PosShellState::onApplicationStateChanged);

    m_lastNavigationVisible = summary.state().navigationVisible;
    m_lastRefreshTick = realtime.state().refreshTick;
    m_lastFailureEpisode = health.state().failureEpisode;
    m_lastApplicationState = qGuiApp->applicationState();
    rebuild();
}

void PosShellState::rebuild()
{
    Scope *dependencies = scope();
    if (!dependencies)
        return;
    Scope &s = *dependencies;
    const PosSessionState &session = s.read(posSessionStateProvider);
    const ManualTransferSummaryState &summary =
        s.read(manualTransferSummaryControllerProvider).state();
    const PosRealtimeState &realtime = s.read(posRealtimeControllerProvider).state();

    m_langCode = s.read(cashierControllerProvider).langCode();
    const POSDeviceClass deviceClass = posDeviceCapabilitiesOf(m_view).deviceClass;
    m_compact = deviceClass == POSDeviceClass::phone;
    m_visible = visibleShellModulesFor(deviceClass, shellTransferReviewShown(summary));
    m_shown = shownShellModule(s.read(shellModuleProvider).selected(), m_visible);
    m_sidePanelOpen = s.read(messageSidebarProvider).isOpen();
    m_title = shellTitleLine(session, m_langCode);
    m_subtitle = shellSubtitleLine(session, m_langCode);
    m_terminalName = session.terminalName;
    m_authenticated = session.phase == PosSessionPhase::authenticated;
    m_realtimeConnected = realtime.connected;
    m_activeNoticeCount = int(activeShellNotices(realtime.notices).size());
    m_shelfNoticeCount = int(shelfShellNotices(realtime.notices).size());
    m_popupEnabled = realtime.popupEnabled;
    m_pendingReviewCount = int(summary.pendingReviewCount);
    m_printerAlert = !s.read(posPrinterHealthControllerProvider).state().unreachable().isEmpty();
    emit changed();
}

QVariantList PosShellState::visibleModulesValue() const
{
    QVariantList values;
    for (ShellModule module : m_visible)
        values.append(int(module));
    return values;
}

QString PosShellState::moduleLabel(int module) const
{
    return shellModuleLabel(ShellModule(module), m_langCode);
}

QString PosShellState::moduleIcon(int module)
{
    return shellModuleIcon(ShellModule(module));
}

void PosShellState::selectModule(int module)
{
    if (Scope *s = scope())
        selectShellModule(*s, ShellModule(module));
}

void PosShellState::toggleSidePanel()
{
    if (Scope *s = scope())
        s->read(messageSidebarProvider).toggle();
}

void PosShellState::closeSidePanel()
{
    if (Scope *s = scope())
        s->read(messageSidebarProvider).close();
}

void PosShellState::lock()
{
    posSpawn(confirmShellLock(m_view), [](std::exception_ptr) {
        qWarning("The lock dialog could not be shown");
    });
}

void PosShellState::openSettings()
{
    posSpawn(showAppearanceDialog(m_view, false), [](std::exception_ptr) {
        qWarning("The settings could not be shown");
    });
}

void PosShellState::openCashDrawer()
{
    posSpawn(openShellCashDrawer(m_view), [](std::exception_ptr) {
        qWarning("The cash drawer could not be opened");
    });
}

void PosShellState::onTransferSummaryChanged()
{
    Scope *s = scope();
    if (!s)
        return;
    const bool visible = s->read(manualTransferSummaryControllerProvider).state().navigationVisible;
    const bool hidden = m_lastNavigationVisible && !visible;
    m_lastNavigationVisible = visible;
    rebuild();
    if (!hidden || s->read(shellModuleProvider).selected() != ShellModule::manualTransfer)
        return;
    // After the change in hand; the body shows the cashier workspace already.
    QTimer::singleShot(0, this, [this] {
        if (Scope *now = scope())
            now->read(shellModuleProvider).select(ShellModule::cashier);
    });
}

void PosShellState::onRealtimeChanged()
{
    Scope *s = scope();
    if (!s)
        return;
    const qint64 tick = s->read(posRealtimeControllerProvider).state().refreshTick;
    const bool moved = tick != m_lastRefreshTick;
    m_lastRefreshTick = tick;
    rebuild();
    if (moved)
        s->read(manualTransferSummaryControllerProvider).requestRefresh();
}

void PosShellState::onPrinterHealthChanged()
{
    Scope *s = scope();
    if (!s)
        return;
    const POSPrinterHealthState &health = s->read(posPrinterHealthControllerProvider).state();
    const bool raised = health.failureEpisode != m_lastFailureEpisode && health.failureEpisode >= 1
        && health.hasAlert();
    m_lastFailureEpisode = health.failureEpisode;
    rebuild();
    if (!raised)
        return;
    // After the next frame, when the bar shows the indicator that the message points at.
    QTimer::singleShot(0, this, [this] {
        if (!m_view || !m_view->window())
            return;
        hidePosSnackBar(m_view);
        showPrinterFailureAlert(m_view, m_langCode, m_terminalName);
    });
}

void PosShellState::onApplicationStateChanged(Qt::ApplicationState state)
{
    const bool resumed =
        state == Qt::ApplicationActive && m_lastApplicationState != Qt::ApplicationActive;
    m_lastApplicationState = state;
    if (resumed)
        refreshOnReturn();
}

void PosShellState::refreshOnReturn()
{
    Scope *s = scope();
    if (!s)
        return;
    s->read(cashierDiscountPolicyControllerProvider).requestRefresh();
    s->read(manualTransferSummaryControllerProvider).requestRefresh();
    auto &health = s->read(posPrinterHealthControllerProvider);
    posSpawn(health.refresh(false));
}

} // namespace quorvale
