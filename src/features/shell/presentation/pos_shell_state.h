#pragma once

#include "features/shell/presentation/pos_shell_frame.h"
#include "features/shell/presentation/realtime_notice_id_model.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantList>
#include <QVariantMap>

namespace quorvale {

class CashierController;
class CashierDiscountPolicyController;
class ManualTransferSummaryController;
class MessageSidebarController;
class POSPrinterHealthController;
class PosRealtimeController;
class PosSessionController;
class Scope;
class ShellModuleController;

// The shell's view of the shared states: what the top bar and the body show, derived again
// whenever one of them changes, and the shell's reactions. Setting `view` (the shell's item)
// starts it: from then on the realtime, device status, printer health, transfer summary and
// discount policy controllers exist. The reactions answer changes after the start, never the
// first value, and end with the view. The message shown at the foot of the window (the printer's
// alert, a module's note) belongs to the signed-in screen: it ends when the shell leaves the
// window (a lock, a sign-out).
class PosShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(QVariantList visibleModules READ visibleModulesValue NOTIFY changed)
    Q_PROPERTY(int shownModule READ shownModuleValue NOTIFY changed)
    Q_PROPERTY(bool sidePanelOpen READ sidePanelOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString terminalName READ terminalName NOTIFY changed)
    Q_PROPERTY(QString langCode READ langCode NOTIFY changed)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY changed)
    Q_PROPERTY(bool realtimeConnected READ realtimeConnected NOTIFY changed)
    Q_PROPERTY(int activeNoticeCount READ activeNoticeCount NOTIFY changed)
    Q_PROPERTY(int shelfNoticeCount READ shelfNoticeCount NOTIFY changed)
    Q_PROPERTY(bool shelfShown READ shelfShown NOTIFY changed)
    Q_PROPERTY(int pendingReviewCount READ pendingReviewCount NOTIFY changed)
    Q_PROPERTY(QString bellTooltip READ bellTooltip NOTIFY changed)
    Q_PROPERTY(bool bellRinging READ bellRinging NOTIFY changed)
    Q_PROPERTY(bool printerAlert READ printerAlert NOTIFY changed)
    // The event ids of the shelf's cards and of the side panel's cards.
    Q_PROPERTY(QAbstractItemModel *shelfNotices READ shelfNotices CONSTANT)
    Q_PROPERTY(QAbstractItemModel *panelNotices READ panelNotices CONSTANT)
public:
    // The module values QML compares with.
    enum Module {
        CashierModule = int(ShellModule::cashier),
        UpdateModule = int(ShellModule::update),
        OrdersModule = int(ShellModule::orders),
        ManualTransferModule = int(ShellModule::manualTransfer),
        ProfileModule = int(ShellModule::profile),
    };
    Q_ENUM(Module)

    explicit PosShellState(QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    bool compact() const { return m_compact; }
    const QList<ShellModule> &visibleModules() const { return m_visible; }
    QVariantList visibleModulesValue() const;
    ShellModule shownModule() const { return m_shown; }
    int shownModuleValue() const { return int(m_shown); }
    bool sidePanelOpen() const { return m_sidePanelOpen; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString terminalName() const { return m_terminalName; }
    QString langCode() const { return m_langCode; }
    bool authenticated() const { return m_authenticated; }
    bool realtimeConnected() const { return m_realtimeConnected; }
    int activeNoticeCount() const { return m_activeNoticeCount; }
    int shelfNoticeCount() const { return m_shelfNoticeCount; }
    // The open side panel lists the shelf's notices too: one list at a time.
    bool shelfShown() const
    {
        return m_popupEnabled && m_shelfNoticeCount > 0 && !m_sidePanelOpen;
    }
    int pendingReviewCount() const { return m_pendingReviewCount; }
    QString bellTooltip() const { return messageBellTooltip(m_activeNoticeCount); }
    bool bellRinging() const { return m_activeNoticeCount > 0 || m_sidePanelOpen; }
    bool printerAlert() const { return m_printerAlert; }
    QAbstractItemModel *shelfNotices() { return &m_shelfNotices; }
    QAbstractItemModel *panelNotices() { return &m_panelNotices; }

    // Takes the language from the caller, so that a QML binding names it and is evaluated again
    // when the cashier changes it.
    Q_INVOKABLE static QString moduleLabel(int module, const QString &langCode);
    Q_INVOKABLE static QString moduleIcon(int module);
    // How the full bar fits its width: {titleWidth, printerCompact} (shellBarFit).
    Q_INVOKABLE static QVariantMap barFit(qreal barWidth, qreal controlsWidth, qreal printerWords,
                                          qreal menuWidth);
    // The full bar's module row in `room`: {tabsShown, menuShown, menuLabelled}
    // (shellModuleRowLayout).
    Q_INVOKABLE static QVariantMap moduleRowLayout(qreal room, qreal tabsWidth,
                                                   qreal shownTabWidth, qreal menuWidth,
                                                   qreal labelledMenuWidth, qreal gap,
                                                   qreal fade);
    // Where the tab row scrolls to show a tab whole (shellTabRowScroll).
    Q_INVOKABLE static qreal tabRowScroll(qreal contentX, qreal viewWidth, qreal contentWidth,
                                          qreal tabStart, qreal tabEnd, qreal fade);
    // Closes the side panel, then selects the module.
    Q_INVOKABLE void selectModule(int module);
    Q_INVOKABLE void toggleSidePanel();
    Q_INVOKABLE void closeSidePanel();
    // Every notice leaves the shelf and the running reminder stops.
    Q_INVOKABLE void snoozeAllNotices();
    // Asks, then signs the staff member out.
    Q_INVOKABLE void lock();
    // The terminal's settings on their Appearance tab.
    Q_INVOKABLE void openSettings();
    // A manual opening of the cash drawer, recorded once a manager has approved it.
    Q_INVOKABLE void openCashDrawer();

signals:
    void viewChanged();
    void changed();

private:
    void start();
    void rebuild();
    void watchReactions();
    void onTransferSummaryChanged();
    void onRealtimeChanged();
    void onPrinterHealthChanged();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void refreshOnReturn();
    bool started() const;
    void onViewWindowChanged(QQuickWindow *window);

    QPointer<QQuickItem> m_view;
    // The window the shell is shown in, whose messages leave with the shell.
    QPointer<QQuickWindow> m_window;
    QPointer<Scope> m_scope;
    // Taken from the scope once at the start: reading the scope while one of its providers is
    // being built or reset (a session change does both) would record false dependencies.
    QPointer<ShellModuleController> m_modules;
    QPointer<MessageSidebarController> m_sidebar;
    QPointer<PosSessionController> m_session;
    QPointer<CashierController> m_cashier;
    QPointer<PosRealtimeController> m_realtime;
    QPointer<POSPrinterHealthController> m_health;
    QPointer<ManualTransferSummaryController> m_summary;
    QPointer<CashierDiscountPolicyController> m_discountPolicy;
    POSRuntimePlatform m_platform = POSDeviceCapabilities::currentPlatform();

    bool m_compact = false;
    QList<ShellModule> m_visible;
    ShellModule m_shown = ShellModule::cashier;
    bool m_sidePanelOpen = false;
    QString m_title;
    QString m_subtitle;
    QString m_terminalName;
    QString m_langCode;
    bool m_authenticated = false;
    bool m_realtimeConnected = false;
    int m_activeNoticeCount = 0;
    int m_shelfNoticeCount = 0;
    bool m_popupEnabled = true;
    int m_pendingReviewCount = 0;
    bool m_printerAlert = false;
    RealtimeNoticeIdModel m_shelfNotices;
    RealtimeNoticeIdModel m_panelNotices;

    // The last values the reactions saw.
    bool m_lastNavigationVisible = false;
    qint64 m_lastRefreshTick = 0;
    int m_lastFailureEpisode = 0;
    Qt::ApplicationState m_lastApplicationState = Qt::ApplicationActive;
};

} // namespace quorvale
