/*
 * Turns the states of several controllers into the flat values the shell's QML binds to, and
 * starts follow-up work when some of those states move. Setting the view leads to start(), which
 * takes the controllers from the scope, connects them and records their current values as the
 * baseline for later comparisons. From then on a connected controller's change runs rebuild(),
 * directly or through a handler that first compares the new value with the remembered one. Each
 * rebuild ends in one changed(). The transfer and printer reactions put their own action off to
 * the event loop with a zero timer.
 */
#include "features/shell/presentation/pos_shell_state.h"
#include "core/pos_logging.h"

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
    // The old view must stop reporting, or its later moves between windows would overwrite the
    // window kept for the new one.
    if (m_view)
        disconnect(m_view, &QQuickItem::windowChanged, this, &PosShellState::onViewWindowChanged);
    m_view = view;
    m_window = view ? view->window() : nullptr;
    if (view)
        connect(view, &QQuickItem::windowChanged, this, &PosShellState::onViewWindowChanged);
    emit viewChanged();
    // Tried on every new view: once a scope is held, start() returns at once, and a view without
    // an engine or scope leaves the start to a later one.
    start();
}

// The signal carries only the new window, null when the item leaves, so the old one is known from
// m_window alone and its message is hidden before that pointer is overwritten.
void PosShellState::onViewWindowChanged(QQuickWindow *window)
{
    if (m_window && m_window != window)
        hidePosSnackBarIn(m_window);
    m_window = window;
}

// The members are guarded pointers that turn null when their object is destroyed, so this can
// become false again after the start; that is why the handlers ask it each time.
bool PosShellState::started() const
{
    return m_scope && m_modules && m_sidebar && m_session && m_cashier && m_realtime && m_health
        && m_summary && m_discountPolicy;
}

void PosShellState::start()
{
    QQmlEngine *engine = m_view ? qmlEngine(m_view) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (m_scope || !scope)
        return;
    // Held from here on, the scope also marks the start as done, which keeps the signals below
    // from being connected twice.
    m_scope = scope;

    // Reading them is what brings these controllers into being for the signed-in terminal.
    m_modules = &scope->read(shellModuleProvider);
    m_sidebar = &scope->read(messageSidebarProvider);
    m_session = &scope->read(posSessionControllerProvider);
    m_cashier = &scope->read(cashierControllerProvider);
    m_realtime = &scope->read(posRealtimeControllerProvider);
    m_health = &scope->read(posPrinterHealthControllerProvider);
    m_summary = &scope->read(manualTransferSummaryControllerProvider);
    m_discountPolicy = &scope->read(cashierDiscountPolicyControllerProvider);
    // Read only to bring the controller into being; its state is not used here.
    scope->read(deviceStatusControllerProvider);
    m_platform = scope->read(posRuntimePlatformProvider);

    connect(m_modules, &ShellModuleController::selectedChanged, this, &PosShellState::rebuild);
    connect(m_sidebar, &MessageSidebarController::openChanged, this, &PosShellState::rebuild);
    connect(m_session, &PosSessionController::stateChanged, this, &PosShellState::rebuild);
    connect(m_cashier, &CashierController::stateChanged, this, &PosShellState::rebuild);
    connect(m_realtime, &PosRealtimeController::stateChanged, this,
        &PosShellState::onRealtimeChanged);
    connect(m_health, &POSPrinterHealthController::stateChanged, this,
        &PosShellState::onPrinterHealthChanged);
    connect(m_summary, &ManualTransferSummaryController::stateChanged, this,
        &PosShellState::onTransferSummaryChanged);
    // The device class follows the window's size.
    connect(m_view, &QQuickItem::widthChanged, this, &PosShellState::rebuild);
    connect(m_view, &QQuickItem::heightChanged, this, &PosShellState::rebuild);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        &PosShellState::onApplicationStateChanged);

    // Baselines for the reactions. Without them the first signal would be compared with the
    // defaults: a refresh tick already at 7 would differ from 0 and ask for a refresh although
    // nothing had moved.
    m_lastNavigationVisible = m_summary->state().navigationVisible;
    m_lastRefreshTick = m_realtime->state().refreshTick;
    m_lastFailureEpisode = m_health->state().failureEpisode;
    m_lastApplicationState = qGuiApp->applicationState();
    // The signals tell only of later changes, so the states already there are taken over now.
    rebuild();
}

// Derives every value afresh whichever state changed, so no signal needs to know which values
// depend on it. changed() comes last, once all fields agree, and is sent even when nothing
// differs.
void PosShellState::rebuild()
{
    if (!started())
        return;
    const PosSessionState &session = m_session->state();
    const ManualTransferSummaryState &summary = m_summary->state();
    const PosRealtimeState &realtime = m_realtime->state();

    // Without a window this stays the default QSizeF, -1 by -1, and the device class is derived
    // from that and the platform.
    QSizeF windowSize;
    if (const QQuickWindow *window = m_view ? m_view->window() : nullptr)
        windowSize = window->size();
    const POSDeviceClass deviceClass =
        POSDeviceCapabilities::fromSizeAndPlatform(windowSize, m_platform).deviceClass;

    m_langCode = m_cashier->langCode();
    m_compact = deviceClass == POSDeviceClass::phone;
    m_visible = visibleShellModulesFor(deviceClass, shellTransferReviewShown(summary));
    // Needs the new m_visible from the line before. Only the shown module falls back to the
    // cashier workspace; the controller's selection is untouched.
    m_shown = shownShellModule(m_modules->selected(), m_visible);
    m_sidePanelOpen = m_sidebar->isOpen();
    m_title = shellTitleLine(session, m_langCode);
    m_subtitle = shellSubtitleLine(session, m_langCode);
    m_terminalName = session.terminalName;
    m_authenticated = session.phase == PosSessionPhase::authenticated;
    m_realtimeConnected = realtime.connected;
    // Both lists come from the same notices but by different rules, so the bell's count can be
    // higher than the shelf's.
    const QList<PosRealtimeNotice> active = activeShellNotices(realtime.notices);
    const QList<PosRealtimeNotice> shelf = shelfShellNotices(realtime.notices);
    m_activeNoticeCount = int(active.size());
    m_shelfNoticeCount = int(shelf.size());
    auto idsOf = [](const QList<PosRealtimeNotice> &notices) {
        QList<qint64> ids;
        for (const PosRealtimeNotice &notice : notices)
            ids.append(notice.eventId);
        return ids;
    };
    m_shelfNotices.setIds(idsOf(shelf));
    m_panelNotices.setIds(idsOf(active));
    m_popupEnabled = realtime.popupEnabled;
    m_pendingReviewCount = int(summary.pendingReviewCount);
    // Follows the unreachable printers, not the failure episode: the indicator stays as long as
    // one is unreachable, while the message needs a new episode.
    m_printerAlert = !m_health->state().unreachable().isEmpty();
    emit changed();
}

// Plain ints, so that QML can compare them with the Module values, which are cast from the same
// enum.
QVariantList PosShellState::visibleModulesValue() const
{
    QVariantList values;
    for (ShellModule module : m_visible)
        values.append(int(module));
    return values;
}

// The cast is unchecked, so callers pass one of the Module values.
QString PosShellState::moduleLabel(int module, const QString &langCode)
{
    return shellModuleLabel(ShellModule(module), langCode);
}

QString PosShellState::moduleIcon(int module)
{
    return shellModuleIcon(ShellModule(module));
}

// QML reads the result by key, so a renamed key must be changed there too; a missing one reads as
// undefined, not as an error.
QVariantMap PosShellState::barFit(qreal barWidth, qreal controlsWidth, qreal printerWords,
                                  qreal menuWidth)
{
    const ShellBarFit fit = shellBarFit(barWidth, controlsWidth, printerWords, menuWidth);
    return {{QStringLiteral("titleWidth"), fit.titleWidth},
            {QStringLiteral("printerCompact"), fit.printerCompact}};
}

QVariantMap PosShellState::moduleRowLayout(qreal room, qreal tabsWidth, qreal shownTabWidth,
                                           qreal menuWidth, qreal labelledMenuWidth, qreal gap,
                                           qreal fade)
{
    const ShellModuleRowLayout layout = shellModuleRowLayout(
        room, tabsWidth, shownTabWidth, menuWidth, labelledMenuWidth, gap, fade);
    return {{QStringLiteral("tabsShown"), layout.tabsShown},
            {QStringLiteral("menuShown"), layout.menuShown},
            {QStringLiteral("menuLabelled"), layout.menuLabelled}};
}

qreal PosShellState::tabRowScroll(qreal contentX, qreal viewWidth, qreal contentWidth,
                                  qreal tabStart, qreal tabEnd, qreal fade)
{
    return shellTabRowScroll(contentX, viewWidth, contentWidth, tabStart, tabEnd, fade);
}

// A call before the start has no scope to work on and does nothing.
void PosShellState::selectModule(int module)
{
    if (m_scope)
        selectShellModule(*m_scope, ShellModule(module));
}

void PosShellState::toggleSidePanel()
{
    if (m_sidebar)
        m_sidebar->toggle();
}

void PosShellState::closeSidePanel()
{
    if (m_sidebar)
        m_sidebar->close();
}

void PosShellState::snoozeAllNotices()
{
    if (m_realtime)
        m_realtime->snoozeAllNotices();
}

// The task runs on its own after this returns; a failure ends in the log and does not reach QML.
// The settings and the cash drawer work the same way.
void PosShellState::lock()
{
    posSpawn(confirmShellLock(m_view),
        [](std::exception_ptr) { qCWarning(lcPosShell, "The lock dialog could not be shown"); });
}

void PosShellState::openSettings()
{
    posSpawn(showAppearanceDialog(m_view, false),
        [](std::exception_ptr) { qCWarning(lcPosShell, "The settings could not be shown"); });
}

void PosShellState::openCashDrawer()
{
    posSpawn(openShellCashDrawer(m_view),
        [](std::exception_ptr) { qCWarning(lcPosShell, "The cash drawer could not be opened"); });
}

// Reacts only to the step from visible to hidden. With the last value true and the new one false,
// rebuild() shows the cashier workspace, and the selection then follows. Left on the transfer
// review, it would bring that page back by itself once the service showed it again.
void PosShellState::onTransferSummaryChanged()
{
    if (!started())
        return;
    const bool visible = m_summary->state().navigationVisible;
    const bool hidden = m_lastNavigationVisible && !visible;
    m_lastNavigationVisible = visible;
    rebuild();
    if (!hidden || m_modules->selected() != ShellModule::manualTransfer)
        return;
    // After the change in hand; the body shows the cashier workspace already.
    QTimer::singleShot(0, this, [this] {
        // The controller may be gone by the time the timer fires; if this object is gone, the
        // timer does not call at all.
        if (m_modules)
            m_modules->select(ShellModule::cashier);
    });
}

// The state also changes for other reasons, so the tick decides: 4 to 5 asks for a new summary,
// while a lost connection at tick 5 only rebuilds. Any difference counts, not just an increase.
void PosShellState::onRealtimeChanged()
{
    if (!started())
        return;
    const qint64 tick = m_realtime->state().refreshTick;
    const bool moved = tick != m_lastRefreshTick;
    m_lastRefreshTick = tick;
    rebuild();
    if (moved)
        m_summary->requestRefresh();
}

void PosShellState::onPrinterHealthChanged()
{
    if (!started())
        return;
    const POSPrinterHealthState &health = m_health->state();
    // Must come before the next line stores the new episode, or the number would be compared with
    // itself and no alert raised. From 1 to 2 with a printer unreachable it is true; a further
    // signal at 2 gives false.
    const bool raised = shellRaisesPrinterAlert(m_lastFailureEpisode, health);
    m_lastFailureEpisode = health.failureEpisode;
    rebuild();
    if (!raised)
        return;
    // After the next frame, when the bar shows the indicator that the message points at.
    QTimer::singleShot(0, this, [this] {
        // The shell may have left its window since the timer was set, for instance through a lock.
        if (!m_view || !m_view->window())
            return;
        hidePosSnackBar(m_view);
        showPrinterFailureAlert(m_view, m_langCode, m_terminalName);
    });
}

// Only the step into the active state counts: active, inactive, active gives one refresh, and a
// repeated active none.
void PosShellState::onApplicationStateChanged(Qt::ApplicationState state)
{
    const bool resumed =
        state == Qt::ApplicationActive && m_lastApplicationState != Qt::ApplicationActive;
    m_lastApplicationState = state;
    if (resumed)
        refreshOnReturn();
}

// New summary and printer states come back through their change handlers above; no signal of the
// discount policy is connected here.
void PosShellState::refreshOnReturn()
{
    if (!started())
        return;
    m_discountPolicy->requestRefresh();
    m_summary->requestRefresh();
    posSpawn(m_health->refresh(false));
}

} // namespace quorvale
