// The shell frame: the rules behind the top bar in tables, and the real application signed in
// at the demo restaurant for modules, the shift badge, the drawer and the lock.
#include "auth_screens/auth_app_harness.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_realtime.h"
#include "demo/demo_shell.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/auth/domain/pos_session_state.h"
#include "features/manual_transfer/application/manual_transfer_summary_controller.h"
#include "features/orders/presentation/orders_page_state.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "features/shell/presentation/pos_shell_frame.h"
#include "features/shell/presentation/printer_health_look.h"
#include "features/shell/presentation/shell_actions.h"
#include "features/shell/presentation/shell_palette.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/platform/pos_device_class_source.h"
#include "shared/printing/health/pos_printer_health_state.h"
#include "shell/paid_table_order.h"
#include "support/fake_printer.h"
#include "support/recording_realtime_platform.h"
#include "support/settled.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

Q_DECLARE_METATYPE(quorvale::POSDeviceClass)
Q_DECLARE_METATYPE(QList<quorvale::ShellModule>)
Q_DECLARE_METATYPE(quorvale::ShellModule)

namespace {

using M = ShellModule;

PosRealtimeNotice notice(qint64 id, bool hidden = false, bool resolved = false,
    qint64 suppressedBy = 0)
{
    PosRealtimeNotice n;
    n.eventId = id;
    n.hiddenFromPopup = hidden;
    n.resolved = resolved;
    n.suppressedByManualTransferRequestId = suppressedBy;
    return n;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The application on a device paired with the demo restaurant, its cashier signed in by PIN.
struct ShellScreen {
    FakePrinter printer;
    ScreenDevice device;
    std::unique_ptr<DemoRestaurant> restaurant;
    std::unique_ptr<AuthAppHarness> app;

    explicit ShellScreen(QSize size = QSize(1280, 800),
        POSRuntimePlatform platform = POSRuntimePlatform::linux)
    {
        printer.listen();
        restaurant = std::make_unique<DemoRestaurant>(device.cloud, printer.port());
        const auto scripted = device.overrides;
        device.overrides = [scripted, platform](Scope &scope) {
            scripted(scope);
            scope.override(posRuntimePlatformProvider,
                [platform](Scope &) { return std::make_unique<POSRuntimePlatform>(platform); });
            // Alerts are recorded, not played; the realtime link itself is real.
            scope.override(posRealtimePlatformProvider,
                [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                    return std::make_unique<RecordingRealtimePlatform>();
                });
        };
        app = std::make_unique<AuthAppHarness>(device, size);
    }

    // The cashier, or another staff member (at the harbour restaurant when they work in more).
    bool signIn(const QString &staffNo = QString::fromLatin1(DemoRestaurant::cashierStaffNo),
        const QString &pin = QString::fromLatin1(DemoRestaurant::cashierPin))
    {
        PosSessionController &session = device.session();
        if (session.state().terminalId == 0)
            await(session.pair(QStringLiteral("en"),
                QString::fromLatin1(DemoRestaurant::pairingCode)));
        await(session.login(QStringLiteral("en"), staffNo, PosLoginMethod::pin, pin));
        // A copy: choosing replaces the session's state, and with it the list.
        const QList<PosRestaurantAccess> choices = session.state().pendingRestaurants;
        for (const PosRestaurantAccess &access : choices) {
            if (access.restaurantId == DemoRestaurant::harbourRestaurantId)
                await(session.selectLoginRestaurant(access));
        }
        return QTest::qWaitFor([this] { return app->shows("pos-shell"); }, 10000);
    }

    // Signs in at the restaurant with a printer nobody answers at, and shows `lang`.
    bool signInBesideAnUnreachablePrinter(const QString &lang)
    {
        if (addUnreachableDemoPrinter(*restaurant) == 0 || !signIn())
            return false;
        await(scope().read(cashierControllerProvider).setLanguage(lang));
        return true;
    }

    Scope &scope() { return *device.scope; }
    QString t(const char *key) { return posT(scope().read(cashierControllerProvider).langCode(), key); }
    ShellModule selected() { return scope().read(shellModuleProvider).selected(); }
    bool sidePanelOpen() { return scope().read(messageSidebarProvider).isOpen(); }
    ShiftController &shift() { return scope().read(shiftControllerProvider); }
    QString text(const QString &name) const
    {
        QQuickItem *found = app->item(name);
        return found ? found->property("text").toString() : QString();
    }
    bool waitGone(const QString &dialog)
    {
        return QTest::qWaitFor([&] {
            QObject *found = app->object(dialog);
            return !found || !found->property("visible").toBool();
        });
    }
    // The box of the message at the foot named `name`, while it shows.
    QQuickItem *shownMessage(const char *name) const
    {
        QObject *popup = app->object(QLatin1String(name));
        return popup && popup->property("visible").toBool()
            ? popup->property("background").value<QQuickItem *>() : nullptr;
    }
    // How many rows of the ticket's line list can each be brought whole into view, and how many
    // it has: the panel scrolled (where it scrolls) to bring the list's foot into view, then the
    // list (where it scrolls) to the row.
    std::pair<int, int> ticketRowsInView() const
    {
        QQuickItem *list = app->item("ticket-panel-lines");
        if (!list || !list->isVisible())
            return {0, -1};
        const QRectF window(QPointF(0, 0), app->window()->size());
        QRectF view = sceneRect(list).intersected(window);
        if (QQuickItem *panel = app->item("ticket-panel-scroller")) {
            const auto *content = panel->property("contentItem").value<QQuickItem *>();
            const qreal foot = list->mapToItem(content, QPointF(0, list->height())).y();
            const qreal room = panel->property("contentHeight").toReal() - panel->height();
            panel->setProperty("contentY", std::clamp(foot - panel->height(), 0.0,
                                                      std::max(0.0, room)));
            view = sceneRect(list).intersected(sceneRect(panel)).intersected(window);
        }
        const int count = list->property("count").toInt();
        int whole = 0;
        for (int index = 0; index < count; ++index) {
            constexpr int contain = 4; // ListView.Contain
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index),
                                      Q_ARG(int, contain));
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row),
                                      Q_ARG(int, index));
            if (row && row->isVisible() && row->height() > 0 && view.contains(sceneRect(row)))
                ++whole;
        }
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        return {whole, count};
    }
};

// What shows of `item`: its box cut to every clipping item around it and to the window.
QRectF shownPart(const QQuickItem *item)
{
    QRectF shown = sceneRect(item).intersected(QRectF(QPointF(0, 0), item->window()->size()));
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip())
            shown = shown.intersected(sceneRect(up));
    }
    return shown;
}

// Scrolls the nearest view that holds `item` to bring its top into view, and tells whether it
// then shows whole: inside every clipping item around it and the window.
bool wholeOnceScrolledTo(QQuickItem *item)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        const auto *content = up->property("contentItem").value<QQuickItem *>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal room = up->property("contentHeight").toReal() - up->height();
        up->setProperty("contentY", std::clamp(top, 0.0, std::max(0.0, room)));
        break;
    }
    return shownPart(item) == sceneRect(item);
}

// The items under `from` whose objectName starts with `prefix` and that are shown.
QList<QQuickItem *> shownItems(QQuickItem *from, QLatin1String prefix)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : from->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName().startsWith(prefix))
            found.append(child);
        found.append(shownItems(child, prefix));
    }
    return found;
}

// Whether the text `name` is cut while its row leaves room: what it and the items beside it
// take falls short of the row's width.
bool cutWithRoomToSpare(const QQuickItem *name)
{
    if (!name->property("truncated").toBool())
        return false;
    const QQuickItem *row = name->parentItem();
    qreal taken = -row->property("spacing").toReal();
    for (const QQuickItem *beside : row->childItems()) {
        if (beside->isVisible())
            taken += beside->implicitWidth() + row->property("spacing").toReal();
    }
    return taken <= row->width() - 1;
}

// Whether any text inside `item` is cut.
bool cutText(QQuickItem *item)
{
    if (item->property("truncated").toBool())
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), cutText);
}

} // namespace

class TestShellFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        prepareSessionTests(m_settingsDir);
        PosApplication::prepareProcess();
    }

    void init() { forgetCachedMenus(); }

    void visibleModules_data()
    {
        QTest::addColumn<POSDeviceClass>("deviceClass");
        QTest::addColumn<bool>("transferShown");
        QTest::addColumn<ShellModule>("selected");
        QTest::addColumn<QList<ShellModule>>("visible");
        QTest::addColumn<ShellModule>("shown");
        const QList<M> all{M::cashier, M::update, M::orders, M::manualTransfer, M::profile};
        const QList<M> noReview{M::cashier, M::update, M::orders, M::profile};
        QTest::newRow("desktop, review shown") << POSDeviceClass::desktop << true << M::manualTransfer
                                               << all << M::manualTransfer;
        QTest::newRow("desktop, review hidden while selected")
            << POSDeviceClass::desktop << false << M::manualTransfer << noReview << M::cashier;
        QTest::newRow("tablet") << POSDeviceClass::tablet << false << M::update << noReview << M::update;
        QTest::newRow("web") << POSDeviceClass::web << true << M::profile << all << M::profile;
        QTest::newRow("phone with update selected")
            << POSDeviceClass::phone << true << M::update
            << QList<M>{M::cashier, M::orders, M::manualTransfer, M::profile} << M::cashier;
        QTest::newRow("phone without review") << POSDeviceClass::phone << false << M::orders
                                              << QList<M>{M::cashier, M::orders, M::profile}
                                              << M::orders;
    }

    void visibleModules()
    {
        QFETCH(POSDeviceClass, deviceClass);
        QFETCH(bool, transferShown);
        QFETCH(ShellModule, selected);
        QFETCH(QList<ShellModule>, visible);
        QFETCH(ShellModule, shown);
        const QList<ShellModule> offered = visibleShellModulesFor(deviceClass, transferShown);
        QCOMPARE(offered, visible);
        QCOMPARE(shownShellModule(selected, offered), shown);
    }

    // The review is offered only once the summary has answered and says so.
    void transferReviewFollowsTheLoadedSummary()
    {
        ManualTransferSummaryState summary = ManualTransferSummaryState::initial;
        summary.navigationVisible = true;
        QVERIFY(!shellTransferReviewShown(summary));
        summary.loaded = true;
        QVERIFY(shellTransferReviewShown(summary));
        summary.navigationVisible = false;
        QVERIFY(!shellTransferReviewShown(summary));
    }

    void barLines_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("restaurantName");
        QTest::addColumn<QString>("terminalName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("named") << int(PosSessionPhase::authenticated) << "Harbour Noodle Bar"
                               << "Front counter" << "Harbour Noodle Bar" << "Ana · Terminal Front counter";
        QTest::newRow("no names") << int(PosSessionPhase::authenticated) << "" << ""
                                  << "Restaurant #12" << "Ana · Terminal #7";
        QTest::newRow("demo") << int(PosSessionPhase::demo) << "Harbour Noodle Bar" << "Front counter"
                              << "Demo mode · offline" << "Demo cashier";
    }

    void barLines()
    {
        QFETCH(int, phase);
        QFETCH(QString, restaurantName);
        QFETCH(QString, terminalName);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        PosSessionState session;
        session.phase = PosSessionPhase(phase);
        session.restaurantId = 12;
        session.terminalId = 7;
        session.restaurantName = restaurantName;
        session.terminalName = terminalName;
        session.staffName = QStringLiteral("Ana");
        QCOMPARE(shellTitleLine(session, "en"), title);
        QCOMPARE(shellSubtitleLine(session, "en"), subtitle);
    }

    // Resolved notices and those behind a transfer proof count nowhere; the shelf takes the first
    // five that are not hidden from it; the bell counts every active one.
    void noticeCounts()
    {
        QList<PosRealtimeNotice> hidden;
        for (int i = 1; i <= 10; ++i)
            hidden.append(notice(i, true));
        QCOMPARE(activeShellNotices(hidden).size(), 10);
        QVERIFY(shelfShellNotices(hidden).isEmpty());

        QList<PosRealtimeNotice> mixed{notice(1, false, true), notice(2, false, false, 41)};
        for (int i = 3; i <= 9; ++i)
            mixed.append(notice(i, i == 4));
        QCOMPARE(activeShellNotices(mixed).size(), 7);
        const QList<PosRealtimeNotice> shelf = shelfShellNotices(mixed);
        QCOMPARE(shelf.size(), 5);
        QCOMPARE(shelf.first().eventId, 3);
        QCOMPARE(shelf.last().eventId, 8);
    }

    void bellTooltip_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("badge");
        QTest::newRow("0") << 0 << "消息提醒" << "0";
        QTest::newRow("7") << 7 << "消息提醒 · 7 条待处理" << "7";
        QTest::newRow("99") << 99 << "消息提醒 · 99 条待处理" << "99";
        QTest::newRow("100") << 100 << "消息提醒 · 99+ 条待处理" << "99+";
        QTest::newRow("250") << 250 << "消息提醒 · 99+ 条待处理" << "99+";
    }

    void bellTooltip()
    {
        QFETCH(int, count);
        QFETCH(QString, tooltip);
        QFETCH(QString, badge);
        QCOMPARE(messageBellTooltip(count), tooltip);
        QCOMPARE(navigationCountText(count), badge);
    }

    void printerAlertOnANewEpisode_data()
    {
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("episode");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<bool>("raised");
        QTest::newRow("first episode, printer down") << 0 << 1 << true << true;
        QTest::newRow("next episode, printer down") << 2 << 3 << true << true;
        QTest::newRow("next episode, every printer back") << 2 << 3 << false << false;
        QTest::newRow("back to 0") << 1 << 0 << true << false;
        QTest::newRow("same episode") << 3 << 3 << true << false;
    }

    void printerAlertOnANewEpisode()
    {
        QFETCH(int, last);
        QFETCH(int, episode);
        QFETCH(bool, unreachable);
        QFETCH(bool, raised);
        POSPrinterHealthState health;
        health.loaded = true;
        health.failureEpisode = episode;
        POSPrinterHealthEntry entry;
        entry.profile.id = QStringLiteral("kitchen");
        entry.status = unreachable ? POSPrinterHealthStatus::unreachable
                                   : POSPrinterHealthStatus::healthy;
        health.entries = {entry};
        QCOMPARE(shellRaisesPrinterAlert(last, health), raised);
    }

    void shiftBadgeStates_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("loading, open") << true << true << "hourglass_empty" << "Shift..."
                                       << "Shift loading" << false;
        QTest::newRow("loading, none") << true << false << "hourglass_empty" << "Shift..."
                                       << "Shift loading" << false;
        QTest::newRow("open") << false << true << "schedule" << "Shift active"
                              << "Current shift S-12 · close shift" << true;
        QTest::newRow("none") << false << false << "warning" << "No shift"
                              << "No open shift · open shift" << true;
    }

    // The face puts loading first; the colours and the arrow follow only whether a shift is open.
    void shiftBadgeStates()
    {
        QFETCH(bool, loading);
        QFETCH(bool, open);
        QFETCH(QString, icon);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(bool, enabled);
        const ShiftBadgeLook look = shiftBadgeLook(loading, open, "S-12", "en");
        QCOMPARE(look.icon, icon);
        QCOMPARE(look.text, text);
        QCOMPARE(look.tooltip, tooltip);
        QCOMPARE(look.enabled, enabled);
        QCOMPARE(look.arrow, open);
        QCOMPARE(look.fill == ShellPalette::shiftClosedFill(), !open);
        QCOMPARE(look.ink == ShellPalette::shiftClosedInk(), !open);

        for (const bool mayMoveCash : {false, true}) {
            const QList<ShiftMenuEntry> menu = shiftMenuEntries("en", mayMoveCash);
            QCOMPARE(menu.size(), 4);
            QCOMPARE(menu.at(0).action, ShiftMenuAction::xReport);
            QCOMPARE(menu.at(1).action, ShiftMenuAction::cash);
            QCOMPARE(menu.at(1).enabled, mayMoveCash);
            QCOMPARE(menu.at(2).action, ShiftMenuAction::closeShift);
            QCOMPARE(menu.at(3).label, QStringLiteral("Staff & Shift"));
            QVERIFY(menu.at(0).enabled && menu.at(2).enabled && menu.at(3).enabled);
        }
    }

    void drawerTextsInTraditionalChinese()
    {
        QCOMPARE(cashDrawerTexts("zh-TW").title, QStringLiteral("无单开钱箱"));
        QCOMPARE(cashDrawerTexts("es").success, QStringLiteral("Cajón abierto y auditado"));
    }

    // Tabs select modules and close the side panel; without a shift the drawer asks no
    // approval; the shift menu leads to the staff profile.
    void modulesShiftAndDrawerFromTheBar()
    {
        ShellScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        QTRY_VERIFY(screen.app->shows("cashier-workspace"));
        QVERIFY(screen.app->shows("pos-shell-drawer"));
        QCOMPARE(screen.text("pos-shell-title"), QStringLiteral("Harbour Noodle Bar"));

        QVERIFY(screen.app->click("pos-shell-bell"));
        QTRY_VERIFY(screen.app->shows("realtime-message-side-panel"));
        QVERIFY(screen.app->click("pos-shell-tab-" + QString::number(int(M::orders))));
        QTRY_VERIFY(screen.app->shows("orders-page"));
        QVERIFY(!screen.sidePanelOpen());
        QVERIFY(!screen.app->shows("realtime-message-side-panel"));

        // No shift: the drawer says so and asks no approval.
        QTRY_VERIFY(!screen.shift().loading());
        QVERIFY(!screen.shift().hasShift());
        QCOMPARE(screen.text("pos-shell-shift-text"), screen.t("top.shift_status_closed"));
        QVERIFY(screen.app->click("pos-shell-drawer"));
        QTRY_VERIFY(screen.app->object("shell-drawer-message"));
        QVERIFY(!screen.app->object("manager-approval-dialog"));

        // A shift open: the badge opens the menu, whose last entry shows the staff profile.
        QVERIFY(await(screen.shift().openShift(10000, QJsonArray())));
        QTRY_COMPARE(screen.text("pos-shell-shift-text"), screen.t("top.shift_status_open"));

        QVERIFY(screen.app->click("pos-shell-shift-badge"));
        QTRY_VERIFY(screen.app->shows("pos-shell-shift-entry-" + QString::number(int(ShiftMenuAction::profile))));
        QVERIFY(screen.app->click("pos-shell-shift-entry-" + QString::number(int(ShiftMenuAction::profile))));
        QTRY_VERIFY(screen.app->shows("profile-page"));
        QCOMPARE(screen.selected(), M::profile);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    void cashEntryFollowsTheRole_data()
    {
        QTest::addColumn<QString>("staffNo");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("waiter") << QString::fromLatin1(DemoRestaurant::waiterStaffNo)
                                << QString::fromLatin1(DemoRestaurant::waiterPin) << false;
        QTest::newRow("cashier") << QString::fromLatin1(DemoRestaurant::cashierStaffNo)
                                 << QString::fromLatin1(DemoRestaurant::cashierPin) << false;
        QTest::newRow("manager") << QString::fromLatin1(DemoRestaurant::managerStaffNo)
                                 << QString::fromLatin1(DemoRestaurant::managerPin) << true;
    }

    // The shift menu offers "Cash drawer in/out" only to a role that may move cash, as the staff
    // page does: for the waiter and the cashier it is greyed out and a tap opens nothing, while
    // the entries around it still work.
    void cashEntryFollowsTheRole()
    {
        QFETCH(QString, staffNo);
        QFETCH(QString, pin);
        QFETCH(bool, allowed);
        ShellScreen screen;
        QVERIFY(screen.signIn(staffNo, pin));
        QTRY_VERIFY(!screen.shift().loading());
        QVERIFY(await(screen.shift().openShift(10000, QJsonArray())));
        QTRY_COMPARE(screen.text("pos-shell-shift-text"), screen.t("top.shift_status_open"));

        const auto entry = [](ShiftMenuAction action) {
            return QStringLiteral("pos-shell-shift-entry-") + QString::number(int(action));
        };
        QVERIFY(screen.app->click("pos-shell-shift-badge"));
        QTRY_VERIFY(screen.app->shows(entry(ShiftMenuAction::cash)));
        QCOMPARE(screen.app->item(entry(ShiftMenuAction::cash))->isEnabled(), allowed);
        const auto opened = [&screen](const char *dialog) {
            QObject *found = screen.app->object(QLatin1String(dialog));
            return found && found->property("opened").toBool();
        };
        QVERIFY(screen.app->click(entry(ShiftMenuAction::cash)));
        if (allowed) {
            QTRY_VERIFY(opened("cash-management-dialog"));
            return;
        }
        // The menu stays open; its X report opens, and by then the cash dialog has not.
        QVERIFY(screen.app->click(entry(ShiftMenuAction::xReport)));
        QTRY_VERIFY(opened("x-report-dialog"));
        QVERIFY(!screen.app->object("cash-management-dialog"));
    }

    void bellShowsOnePanel_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::newRow("1280x800") << QSize(1280, 800) << "en";
        QTest::newRow("right to left, 800x600") << QSize(800, 600) << "ar";
    }

    // The demo's waiting decisions on the shelf: a tap on the bell shows them in the side panel
    // alone, not a second list beside the shelf; the next tap closes the panel and the shelf is
    // back.
    void bellShowsOnePanel()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        ShellScreen screen(size);
        QVERIFY(screen.signIn());
        await(screen.scope().read(cashierControllerProvider).setLanguage(lang));
        const auto shown = [&screen](const char *name) {
            QQuickItem *found = screen.app->item(QLatin1String(name));
            return found && found->isVisible() && !shownPart(found).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown("realtime-notice-shelf"), 20000);

        QVERIFY(screen.app->click("pos-shell-bell"));
        QTRY_VERIFY(shown("realtime-message-side-panel"));
        QVERIFY(screen.sidePanelOpen());
        QVERIFY(!shown("realtime-notice-shelf"));

        QVERIFY(screen.app->click("pos-shell-bell"));
        QTRY_VERIFY(!shown("realtime-message-side-panel"));
        QVERIFY(shown("realtime-notice-shelf"));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // During a shift the drawer opens only once a manager approved at the terminal: one drawer
    // event with the manager's token. A refusal or a closed approval opens nothing.
    void drawerOpensWithAManagersApproval_data()
    {
        QTest::addColumn<QString>("staffNo");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("refusal"); // the dialog's error after confirming
        QTest::addColumn<QString>("closeWith"); // empty: approved
        const QString manager = QString::fromLatin1(DemoRestaurant::managerStaffNo);
        const QString pin = QString::fromLatin1(DemoRestaurant::managerPin);
        QTest::newRow("the manager approves") << manager << pin << QString() << QString();
        QTest::newRow("a wrong PIN, then Cancel")
            << manager << "000000" << "approval.invalid_credentials" << "manager-approval-cancel";
        QTest::newRow("the cashier's own number, then the close button")
            << QString::fromLatin1(DemoRestaurant::cashierStaffNo) << pin << "approval.self_blocked"
            << "pos-dialog-close";
        QTest::newRow("Cancel at once") << QString() << QString() << QString()
                                        << "manager-approval-cancel";
    }

    void drawerOpensWithAManagersApproval()
    {
        QFETCH(QString, staffNo);
        QFETCH(QString, pin);
        QFETCH(QString, refusal);
        QFETCH(QString, closeWith);
        ShellScreen screen;
        QVERIFY(screen.signIn());
        QTRY_VERIFY(!screen.shift().loading());
        QVERIFY(await(screen.shift().openShift(10000, QJsonArray())));
        const auto *room = screen.restaurant->findChild<DemoCashier *>();
        QVERIFY(room);
        const qsizetype asked = room->approvals().size();

        QVERIFY(screen.app->click("pos-shell-drawer"));
        QTRY_VERIFY(screen.app->object("manager-approval-dialog"));
        auto *approval = qobject_cast<ManagerApprovalDialogState *>(
            screen.app->object("manager-approval-dialog")->property("session").value<QObject *>());
        QVERIFY(approval);
        QTRY_VERIFY(approval->canConfirm());
        QCOMPARE(room->approvals().size(), asked + 1);
        const DemoCashier::Approval request = room->approvals().last();
        QCOMPARE(request.approvalType, QStringLiteral("cash_drawer_open"));
        QCOMPARE(request.targetType, QStringLiteral("cash_drawer"));
        QCOMPARE(request.targetId, screen.device.state().terminalId);
        // The drawer's own texts follow the screen's language.
        const CashDrawerTexts texts =
            cashDrawerTexts(screen.scope().read(cashierControllerProvider).langCode());
        QVERIFY(approval->subtitle().startsWith(texts.title));

        if (!staffNo.isEmpty()) {
            approval->acceptStaffNumber(staffNo);
            for (const QChar digit : pin)
                QVERIFY(screen.app->click(QStringLiteral("manager-approval-key-") + digit));
            QVERIFY(screen.app->click("manager-approval-confirm"));
        }
        const auto drawerEvents = [&screen] {
            return screen.device.cloud.requests("POST", "/v2/pos/cash-drawer-events");
        };
        if (closeWith.isEmpty()) {
            QTRY_VERIFY(screen.app->object("shell-drawer-message"));
            // Read from the drawer's own message: a printer notice may stand in the bar too.
            const auto drawerText = [&screen] {
                QObject *message = screen.app->object("shell-drawer-message");
                QObject *text = message ? message->findChild<QObject *>("pos-snack-bar-text")
                                        : nullptr;
                return text ? text->property("text").toString() : QString();
            };
            QTRY_COMPARE(drawerText(), texts.success);
            QCOMPARE(drawerEvents().size(), 1);
            const QJsonObject body = drawerEvents().first().json();
            QCOMPARE(body.value("event_type").toString(), QStringLiteral("drawer_open"));
            QCOMPARE(body.value("approval_token").toString(), room->approvals().last().token);
            QCOMPARE(room->approvals().last().approvedBy, staffNo);
            QVERIFY(screen.waitGone("manager-approval-dialog"));
            return;
        }
        if (!refusal.isEmpty())
            QTRY_COMPARE(approval->errorText(), screen.t(refusal.toLatin1().constData()));
        QVERIFY(screen.app->click(closeWith));
        QVERIFY(screen.waitGone("manager-approval-dialog"));
        QVERIFY(room->approvals().last().token.isEmpty());
        // The next tap asks anew: the closed approval's flow has ended by the time its request
        // arrives, and it recorded nothing.
        QVERIFY(screen.app->click("pos-shell-drawer"));
        QTRY_COMPARE(room->approvals().size(), asked + 2);
        QVERIFY(drawerEvents().isEmpty());
        QVERIFY(!screen.app->object("shell-drawer-message"));
        QVERIFY(screen.app->click("manager-approval-cancel"));
        QVERIFY(screen.waitGone("manager-approval-dialog"));
    }

    void printerAlertStandsClearOfDialogs_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("buttons"); // the last one closes the dialog
        const QStringList approval{"manager-approval-confirm", "manager-approval-cancel"};
        const QStringList settings{"appearance-save", "appearance-restore", "pos-dialog-close"};
        QTest::newRow("approval, right to left, 800x600")
            << QSize(800, 600) << "ar" << "pos-shell-drawer" << "manager-approval-dialog"
            << approval;
        QTest::newRow("approval, 1280x800")
            << QSize(1280, 800) << "en" << "pos-shell-drawer" << "manager-approval-dialog"
            << approval;
        QTest::newRow("settings, 800x600")
            << QSize(800, 600) << "en" << "pos-shell-settings" << "appearance-dialog" << settings;
        QTest::newRow("settings, right to left, 800x600")
            << QSize(800, 600) << "ar" << "pos-shell-settings" << "appearance-dialog" << settings;
    }

    // The printer's alert stays at the foot until dismissed; a dialog opened meanwhile keeps
    // its buttons clear of it, and the alert is back once the dialog has closed.
    void printerAlertStandsClearOfDialogs()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(QStringList, buttons);
        ShellScreen screen(size);
        QVERIFY(addUnreachableDemoPrinter(*screen.restaurant) != 0);
        QVERIFY(screen.signIn());
        QTRY_VERIFY(!screen.shift().loading());
        QVERIFY(await(screen.shift().openShift(10000, QJsonArray())));
        await(screen.scope().read(cashierControllerProvider).setLanguage(lang));
        const auto shown = [&screen](const char *name) { return screen.shownMessage(name); };
        QTRY_VERIFY_WITH_TIMEOUT(shown("printer-failure-alert"), 15000);

        QVERIFY(screen.app->click(opener));
        QTRY_VERIFY(screen.app->object(dialog));
        for (const QString &button : std::as_const(buttons))
            QTRY_VERIFY2(screen.app->isSettled(screen.app->item(button)), qPrintable(button));
        const QRectF frame = sceneRect(screen.app->object(dialog)->property("background")
                                           .value<QQuickItem *>());
        // The placement follows frame by frame: give it one.
        QTest::qWait(50);
        QQuickItem *alert = shown("printer-failure-alert");
        QVERIFY(!alert || !sceneRect(alert).intersects(frame));
        for (const QString &button : std::as_const(buttons))
            QVERIFY2(!alert || !sceneRect(alert).intersects(sceneRect(screen.app->item(button))),
                     qPrintable(button));

        QVERIFY(screen.app->click(buttons.last()));
        QVERIFY(screen.waitGone(dialog));
        QTRY_VERIFY(shown("printer-failure-alert"));
    }

    void cashierLabelsReadWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("lastOrder");
        QTest::addColumn<bool>("paid");
        QTest::newRow("800x600") << QSize(800, 600) << "en" << "" << false;
        QTest::newRow("800x600, right to left") << QSize(800, 600) << "ar" << "" << false;
        QTest::newRow("1280x800") << QSize(1280, 800) << "en" << "" << false;
        // The line about the last order takes a little more of the list's height.
        QTest::newRow("800x600, after an order") << QSize(800, 600) << "en" << "D09" << false;
        QTest::newRow("800x600, right to left, after an order")
            << QSize(800, 600) << "ar" << "D09" << false;
        QTest::newRow("800x600, right to left, after a payment")
            << QSize(800, 600) << "ar" << "D01" << true;
        QTest::newRow("800x600, Chinese, after a payment") << QSize(800, 600) << "zh-CN" << "D01"
                                                           << true;
    }

    // The cashier's screen with an empty ticket beside the demo's tables: the ticket's hint
    // reads whole in view, below the line list's header, together with the ticket's context
    // (table, type, guests) above and its Due row below; no table's status is cut.
    void cashierLabelsReadWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        QFETCH(QString, lastOrder);
        QFETCH(bool, paid);
        ShellScreen screen(size);
        QVERIFY(screen.signIn());
        auto &cashier = screen.scope().read(cashierControllerProvider);
        // Laid out in English first: staff change the language on a screen already shown.
        QQuickItem *hint = screen.app->item("ticket-empty-message");
        QVERIFY(hint);
        QTRY_VERIFY(screen.app->isSettled(hint));
        await(cashier.setLanguage(lang));
        cashier.setRightMode(CashierRightMode::tables);
        if (!lastOrder.isEmpty())
            cashier.memberAndBill().clearTicketAfterSettlement(lastOrder,
                paid ? std::optional(LastOrderPayment{QStringLiteral("Efectivo"), 640,
                                                      QStringLiteral("EUR")})
                     : std::nullopt);
        // Cards are made by their view: they hang in the item tree only.
        const auto shownStatuses = [&screen] {
            QList<QQuickItem *> found;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *from) {
                for (QQuickItem *child : from->childItems()) {
                    if (child->objectName().startsWith(QLatin1String("table-footer-status-"))
                        && child->isVisible())
                        found.append(child);
                    walk(child);
                }
            };
            walk(screen.app->window()->contentItem());
            return found;
        };
        QTRY_VERIFY(!shownStatuses().isEmpty());
        QTRY_VERIFY(screen.app->isSettled(hint));

        // Whole in view, below the list's header; the icon, where the list leaves it room, too.
        QQuickItem *empty = screen.app->item("ticket-empty-state");
        const QRectF list = sceneRect(empty);
        const QString text = hint->property("text").toString();
        QVERIFY(!text.isEmpty());
        QTRY_COMPARE(screen.text("ticket-submitted-notice").isEmpty(), lastOrder.isEmpty());
        QTRY_VERIFY(screen.app->isSettled(hint));
        QVERIFY(list.top() >= sceneRect(screen.app->item("ticket-amount-head")).bottom());
        QQuickItem *icon = screen.app->item("ticket-empty-icon");
        QVERIFY(icon);
        QVERIFY(!icon->isVisible() || shownPart(icon) == sceneRect(icon));
        QVERIFY2(shownPart(hint) == sceneRect(hint), qPrintable(text));
        for (const char *name : {"ticket-context-header", "ticket-guest-count", "ticket-total-due"}) {
            QQuickItem *shown = screen.app->item(QLatin1String(name));
            QVERIFY2(shown && shown->isVisible(), name);
            QVERIFY2(shownPart(shown) == sceneRect(shown), name);
        }
        // Its chips inside the context's first row, the guests below it.
        QQuickItem *context = screen.app->item("ticket-context-header");
        for (QQuickItem *chip : shownItems(context, QLatin1String("ticket-")))
            QVERIFY2(sceneRect(context).contains(sceneRect(chip)), qPrintable(chip->objectName()));
        QVERIFY(sceneRect(context).bottom() <= sceneRect(screen.app->item("ticket-guest-count")).top());
        for (QQuickItem *status : shownStatuses())
            QVERIFY2(!status->property("truncated").toBool(),
                     qPrintable(status->property("text").toString()));
    }

    void ticketLinesInView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        // "draft": a dine-in draft of `dishes` dishes without a table (the bar under it at its
        // tallest); "options": one of tomato beef noodles with its first options; "T1": the
        // paid order of table T1; "H3": the split, partly paid order of table H3; "G1+": the
        // order of table G1 taking additions.
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<int>("dishes");
        QTest::newRow("paid order, 800x600") << QSize(800, 600) << "en" << "T1" << 0;
        QTest::newRow("paid order, right to left, 800x600") << QSize(800, 600) << "ar" << "T1" << 0;
        QTest::newRow("draft, right to left, 800x600") << QSize(800, 600) << "ar" << "draft" << 2;
        QTest::newRow("one dish, 800x600") << QSize(800, 600) << "en" << "draft" << 1;
        QTest::newRow("one dish, right to left, 800x600") << QSize(800, 600) << "ar" << "draft" << 1;
        QTest::newRow("dish with options, 800x600") << QSize(800, 600) << "en" << "options" << 1;
        QTest::newRow("dish with options, right to left, 800x600")
            << QSize(800, 600) << "ar" << "options" << 1;
        QTest::newRow("split order, right to left, 800x600") << QSize(800, 600) << "ar" << "H3" << 0;
        QTest::newRow("adding to an order, right to left, 800x600")
            << QSize(800, 600) << "ar" << "G1+" << 0;
        QTest::newRow("paid order, 1280x800") << QSize(1280, 800) << "en" << "T1" << 0;
        QTest::newRow("draft, 1280x800") << QSize(1280, 800) << "en" << "draft" << 2;
    }

    // A short window leaves the ticket's lines room: each one can be brought whole into view,
    // the ticket's head (its context) and the Due row show whole at rest, the header's action
    // reads whole, and the commands and the submit button under the lines stay inside the panel.
    // A tall window shows it all without scrolling.
    void ticketLinesInView()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        QFETCH(QString, ticket);
        QFETCH(int, dishes);
        const bool draft = ticket == QLatin1String("draft") || ticket == QLatin1String("options");
        ShellScreen screen(size);
        QVERIFY(screen.signIn());
        auto &cashier = screen.scope().read(cashierControllerProvider);
        await(cashier.setLanguage(lang));
        if (draft) {
            QTRY_VERIFY(cashier.state().catalogStatus == CatalogStatus::ready);
            const QList<MenuItem> &menu = cashier.state().items;
            const auto named = [&menu](const char *name) {
                return std::find_if(menu.cbegin(), menu.cend(), [name](const MenuItem &item) {
                    return item.name == QLatin1String(name);
                });
            };
            if (ticket == QLatin1String("options")) {
                const auto noodles = named("Tomato beef noodles");
                QVERIFY(noodles != menu.cend() && !noodles->specGroups.isEmpty());
                ItemConfiguration options;
                for (const SpecGroup &group : noodles->specGroups)
                    options.options.append(
                        TicketLineOption::fromSpecOption(group.options.first(), group.id));
                cashier.addItemWithConfiguration(*noodles, options);
            } else {
                // A short name first, which has all the room it needs.
                const auto tea = named("Lemon tea");
                QVERIFY(tea != menu.cend());
                cashier.addItemWithConfiguration(*tea, {});
                for (int dish = 1; dish < dishes; ++dish)
                    cashier.addItemWithConfiguration(menu.value(dish), {});
            }
            QTRY_VERIFY(screen.app->shows("ticket-table-required-banner"));
        } else {
            QVERIFY(showTableOrder(screen.scope(), ticket.left(2)));
            QTRY_VERIFY(screen.app->shows("ticket-header-add-items"));
            if (ticket.endsWith(u'+')) {
                cashier.memberAndBill().enterAppendMode();
                QTRY_VERIFY(screen.app->shows("ticket-header-exit-append"));
            }
        }
        QQuickItem *commands = screen.app->item("ticket-action-bar");
        QTRY_VERIFY(screen.app->isSettled(commands));

        // At rest the head and the Due row show whole.
        for (const char *name : {"ticket-context-header", "ticket-total-due"}) {
            QQuickItem *shown = screen.app->item(QLatin1String(name));
            QVERIFY2(shown && shown->isVisible(), name);
            QTRY_COMPARE(shownPart(shown), sceneRect(shown));
        }

        const auto [whole, count] = screen.ticketRowsInView();
        QVERIFY(count >= 1);
        QCOMPARE(whole, count);
        // A name is cut only where its row is full.
        const QList<QQuickItem *> names = shownItems(screen.app->item("ticket-panel-lines"),
                                                     QLatin1String("ticket-line-name"));
        QVERIFY(!names.isEmpty());
        for (QQuickItem *name : names)
            QVERIFY2(!cutWithRoomToSpare(name), qPrintable(name->property("text").toString()));
        if (!draft && !ticket.endsWith(u'+'))
            QVERIFY(!cutText(screen.app->item("ticket-header-add-items")));
        const QRectF panel = sceneRect(screen.app->item("ticket-panel"));
        QVERIFY(panel.contains(sceneRect(commands)));
        if (draft)
            QVERIFY(panel.contains(sceneRect(screen.app->item("ticket-submit-order"))));
        if (size.height() >= 800) {
            QQuickItem *scroller = screen.app->item("ticket-panel-scroller");
            QVERIFY(!scroller || scroller->property("contentHeight").toReal() <= scroller->height());
        }
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    void sentAdditionsInView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::newRow("800x600") << QSize(800, 600) << "en";
        QTest::newRow("right to left, 800x600") << QSize(800, 600) << "ar";
        QTest::newRow("1280x800") << QSize(1280, 800) << "en";
    }

    // After Submit add items the ticket shows the order read back, the dishes just sent last:
    // the last of them stands whole in view, at a short window too, without staff scrolling.
    void sentAdditionsInView()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        ShellScreen screen(size);
        QVERIFY(screen.signIn());
        auto &cashier = screen.scope().read(cashierControllerProvider);
        await(cashier.setLanguage(lang));
        QVERIFY(await(screen.shift().openShift(10000, QJsonArray())));
        QVERIFY(showTableOrder(screen.scope(), QStringLiteral("G1")));
        QList<qint64> before;
        for (const TicketLine &line : cashier.state().lines)
            before.append(line.orderItemId);
        cashier.memberAndBill().enterAppendMode();
        int added = 0;
        for (const MenuItem &item : cashier.state().items) {
            if (added < 3 && !item.soldOut && !item.hasConfiguration()) {
                cashier.addItemWithConfiguration(item, {});
                ++added;
            }
        }
        QCOMPARE(added, 3);
        QVERIFY(screen.app->click("ticket-submit-order"));
        QTRY_VERIFY(!cashier.state().submitting && !cashier.state().appendModeActive
                    && !cashier.state().lastOrderNo.isEmpty());
        const QList<TicketLine> &lines = cashier.state().lines;
        QCOMPARE(lines.size(), before.size() + 3);
        // The service's record lists the additions last.
        const TicketLine &newest = lines.last();
        QVERIFY(newest.submitted && !before.contains(newest.orderItemId));
        QCOMPARE(cashier.state().selectedLineId.value_or(QString()), newest.id);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = screen.app->item(QStringLiteral("ticket-line-") + newest.id)));
        QTRY_COMPARE(shownPart(row), sceneRect(row));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    void lockMessageKeepsTheLines_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("orderType");
        QTest::newRow("dine-in without a table") << "en" << "dine_in";
        QTest::newRow("dine-in without a table, right to left") << "ar" << "dine_in";
        QTest::newRow("takeaway, right to left") << "ar" << "takeaway";
    }

    // At 800x600 a refused change of a sent draft tells why at the ticket's foot, and the lines
    // keep their room: as many stand whole in view as before the message, or two at the least.
    void lockMessageKeepsTheLines()
    {
        QFETCH(QString, lang);
        QFETCH(QString, orderType);
        ShellScreen screen(QSize(800, 600));
        QVERIFY(screen.signIn());
        auto &cashier = screen.scope().read(cashierControllerProvider);
        await(cashier.setLanguage(lang));
        QTRY_VERIFY(cashier.state().catalogStatus == CatalogStatus::ready);
        cashier.orderContext().setOrderType(orderType);
        QTRY_VERIFY(cashier.state().catalogStatus == CatalogStatus::ready);
        int added = 0;
        for (const MenuItem &item : cashier.state().items) {
            if (added < 3 && !item.soldOut && !item.hasConfiguration()) {
                cashier.addItemWithConfiguration(item, {});
                ++added;
            }
        }
        // The rows that stand whole once the panel is at rest: the same count two frames running.
        const auto restedRows = [&] {
            QQuickWindow *window = screen.app->window();
            int last = -1;
            for (int frames = 0; frames < 30; ++frames) {
                (void)QTest::qWaitFor([&] { return !QQuickTest::qIsPolishScheduled(window); });
                QSignalSpy frame(window, &QQuickWindow::frameSwapped);
                window->requestUpdate();
                (void)frame.wait(1000);
                int whole = 0;
                for (const TicketLine &line : cashier.state().lines) {
                    const QQuickItem *row
                        = screen.app->item(QStringLiteral("ticket-line-") + line.id);
                    whole += row && row->isVisible() && shownPart(row) == sceneRect(row) ? 1 : 0;
                }
                if (whole == last)
                    break;
                last = whole;
            }
            return last;
        };
        QTRY_VERIFY(screen.app->isSettled(screen.app->item("ticket-submit-order")));
        const int before = restedRows();
        QVERIFY(before >= 1);
        cashier.replaceState(cashier.state().copyWith(
            { .submitError = posT(lang, QStringLiteral("ticket.sent_lines_locked"),
                                  { { QStringLiteral("order"), QStringLiteral("D12") } }) }));
        QQuickItem *error = screen.app->item("ticket-submit-error");
        QTRY_VERIFY(screen.app->isSettled(error));
        const int after = restedRows();
        QVERIFY2(after >= std::min(before, 2), qPrintable(QStringLiteral("%1 rows, %2 before")
                                                              .arg(after).arg(before)));
        QCOMPARE(shownPart(error), sceneRect(error));
        QVERIFY(screen.app->isSettled(screen.app->item("ticket-submit-order")));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    void printerAlertClearOfTheTicket_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::newRow("800x600") << QSize(800, 600) << "en";
        QTest::newRow("right to left, 800x600") << QSize(800, 600) << "ar";
        QTest::newRow("1280x800") << QSize(1280, 800) << "en";
    }

    // With a paid order in the ticket the commands are the panel's foot: the printer's alert
    // stands beside them, not over them.
    void printerAlertClearOfTheTicket()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        ShellScreen screen(size);
        QVERIFY(screen.signInBesideAnUnreachablePrinter(lang));
        QVERIFY(showPaidTableOrder(screen.scope()));
        QTRY_VERIFY_WITH_TIMEOUT(screen.shownMessage("printer-failure-alert"), 15000);
        QQuickItem *commands = screen.app->item("ticket-action-bar");
        QTRY_VERIFY(screen.app->isSettled(commands));
        // The placement follows frame by frame: give it one.
        QTest::qWait(50);
        QQuickItem *alert = screen.shownMessage("printer-failure-alert");
        QVERIFY(alert);
        const QRectF shown = sceneRect(commands).intersected(sceneRect(screen.app->item("ticket-panel")));
        QVERIFY(!shown.isEmpty());
        QVERIFY(!sceneRect(alert).intersects(shown));
    }

    void orderDetailInView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("orderId");
        // A paid order (reprint and refund), a takeaway ready at the counter (its pickup card
        // above those), an order whose waiting additions make sections of their own.
        QTest::newRow("paid, 800x600") << QSize(800, 600) << "en" << "A01" << qint64(9001);
        QTest::newRow("paid, right to left, 800x600")
            << QSize(800, 600) << "ar" << "A01" << qint64(9001);
        QTest::newRow("pickup, 800x600")
            << QSize(800, 600) << "zh-CN" << "A06" << qint64(DemoBackoffice::takeawayReadyId);
        QTest::newRow("additions, right to left, 800x600")
            << QSize(800, 600) << "ar" << "A11" << qint64(DemoBackoffice::orderWithAdditionId);
        QTest::newRow("paid, 1280x800") << QSize(1280, 800) << "en" << "A01" << qint64(9001);
        QTest::newRow("pickup, 1280x800")
            << QSize(1280, 800) << "en" << "A06" << qint64(DemoBackoffice::takeawayReadyId);
    }

    // An order chosen in the order list while the printer's alert is up: its amount and buttons
    // show whole, each section of its lines can be brought whole into view, and the alert
    // stands clear of the buttons and of the pickup button.
    void orderDetailInView()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        QFETCH(QString, label);
        QFETCH(qint64, orderId);
        ShellScreen screen(size);
        QVERIFY(screen.signInBesideAnUnreachablePrinter(lang));
        screen.scope().read(shellModuleProvider).select(ShellModule::orders);
        QTRY_VERIFY(screen.app->shows("orders-page"));
        auto *page = screen.app->item("orders-page")->property("orders").value<OrdersPageState *>();
        QVERIFY(page);
        page->searchController()->setText(label);
        const QString row = QStringLiteral("orders-row-%1").arg(orderId);
        QTRY_VERIFY(screen.app->shows(row));
        QVERIFY(screen.app->click(row));
        QTRY_VERIFY(page->selectedOrderId() == orderId && page->detailBody() == u"sections");
        QQuickItem *actions = screen.app->item("orders-detail-actions");
        QTRY_VERIFY(screen.app->isSettled(actions));

        const QRectF panel = sceneRect(screen.app->item("orders-detail-panel"));
        const QList<QQuickItem *> buttons =
            shownItems(actions, QLatin1String("orders-action-"));
        QVERIFY(!buttons.isEmpty());
        for (QQuickItem *button : buttons)
            QVERIFY2(panel.contains(sceneRect(button)), qPrintable(button->objectName()));
        // A name is cut only where its row is full.
        const QList<QQuickItem *> names = shownItems(
            screen.app->item("orders-detail-sections"), QLatin1String("orders-detail-line-name"));
        QVERIFY(!names.isEmpty());
        for (QQuickItem *name : names)
            QVERIFY2(!cutWithRoomToSpare(name), qPrintable(name->property("text").toString()));
        qreal foot = panel.bottom();
        for (const char *amount : {"orders-detail-amount-label", "orders-detail-amount"}) {
            QQuickItem *shown = screen.app->item(QLatin1String(amount));
            QVERIFY2(shownPart(shown) == sceneRect(shown), amount);
            foot = std::min(foot, sceneRect(shown).top());
        }
        // The room between the order's label and the amount, less the gap above it: a section
        // scrolled to shows whole there, or fills it where it is taller.
        const qreal room = foot - 12 - sceneRect(screen.app->item("orders-detail-label")).top();
        // The sections themselves, not their titles and buttons.
        QList<QQuickItem *> sections = shownItems(screen.app->item("orders-detail-sections"),
                                                  QLatin1String("orders-section-"));
        sections.removeIf([](const QQuickItem *found) { return !found->property("entry").isValid(); });
        QVERIFY(!sections.isEmpty());
        for (QQuickItem *section : std::as_const(sections)) {
            const bool whole = wholeOnceScrolledTo(section);
            QVERIFY2(whole || shownPart(section).height() >= room,
                     qPrintable(section->objectName()));
        }

        // Back at the top, the pickup card (where there is one) at the foot of the view.
        if (QQuickItem *scroller = screen.app->item("orders-detail-scroller"))
            scroller->setProperty("contentY", 0);
        QTRY_VERIFY_WITH_TIMEOUT(screen.shownMessage("printer-failure-alert"), 15000);
        QQuickItem *pickup = screen.app->item("orders-pickup-confirm");
        const auto clear = [&] {
            const QQuickItem *alert = screen.shownMessage("printer-failure-alert");
            if (!alert)
                return false;
            QList<QRectF> commands;
            for (QQuickItem *button : buttons)
                commands.append(sceneRect(button));
            if (pickup && pickup->isVisible() && !shownPart(pickup).isEmpty())
                commands.append(shownPart(pickup));
            return std::none_of(commands.cbegin(), commands.cend(), [&](const QRectF &command) {
                return sceneRect(alert).intersects(command);
            });
        };
        // The placement follows the commands frame by frame.
        QTRY_VERIFY_WITH_TIMEOUT(clear(), 15000);
    }

    void printerAlertLeavesWithTheShell_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("800x600") << "en";
        QTest::newRow("right to left, 800x600") << "ar";
    }

    // The printer's alert belongs to the signed-in screen: locked, the sign-in screen shows
    // without it and its primary action takes the tap. The bar warns again after sign-in.
    void printerAlertLeavesWithTheShell()
    {
        QFETCH(QString, lang);
        ShellScreen screen(QSize(800, 600));
        QVERIFY(screen.signInBesideAnUnreachablePrinter(lang));
        QTRY_VERIFY_WITH_TIMEOUT(screen.shownMessage("printer-failure-alert"), 15000);

        QVERIFY(screen.app->click("pos-shell-lock"));
        QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
            && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
        QVERIFY(screen.app->click("pos-confirm-dialog-confirm"));
        QTRY_VERIFY(screen.app->shows("pos-login-page"));
        QQuickItem *submit = screen.app->item("pos-login-submit");
        QTRY_VERIFY(submit && screen.app->isSettled(submit));
        QVERIFY(!screen.shownMessage("printer-failure-alert"));
        QVERIFY(!screen.app->coveringPopup(submit, sceneRect(submit).center()));

        QVERIFY(screen.signIn());
        QTRY_VERIFY(screen.app->shows("pos-shell-printer-indicator"));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // The review tab comes and goes with the summary; hidden while selected, the body shows the
    // cashier workspace at once and the selection follows right after.
    void transferReviewFollowsTheSummary()
    {
        ShellScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const QString route = QStringLiteral("/v2/pos/terminals/manual-transfer-summary");
        auto &summary = screen.scope().read(manualTransferSummaryControllerProvider);
        screen.device.cloud.on("GET", route,
            FakeReply::json({{"enabled", true}, {"navigation_visible", true},
                             {"pending_review_count", 7}}));
        summary.requestRefresh();
        const QString tab = "pos-shell-tab-" + QString::number(int(M::manualTransfer));
        QTRY_VERIFY(screen.app->shows(tab));
        QQuickItem *count = QuickWindowDriver::item(screen.app->item(tab), "navigation-count-badge-text");
        QVERIFY(count);
        QCOMPARE(count->property("text").toString(), QStringLiteral("7"));
        QVERIFY(screen.app->click(tab));
        QTRY_VERIFY(screen.app->shows("manual-transfer-page"));

        screen.device.cloud.on("GET", route,
            FakeReply::json({{"enabled", true}, {"navigation_visible", false},
                             {"pending_review_count", 0}}));
        summary.requestRefresh();
        QTRY_VERIFY(screen.app->shows("cashier-workspace"));
        QTRY_COMPARE(screen.selected(), M::cashier);
        QVERIFY(!screen.app->item(tab));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // Each move of the refresh counter asks the summary again once; a return to the foreground
    // refreshes the discount policy and the summary; a shell taken down reacts to neither.
    void reactionsFollowTheShell()
    {
        ShellScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const QString summaryRoute = QStringLiteral("/v2/pos/terminals/manual-transfer-summary");
        const QString policyRoute = QStringLiteral("/v2/pos/terminals/discount-policy");
        FakeCloud &cloud = screen.device.cloud;
        // What reached the cloud once the tasks set going since `running` was counted have ended.
        auto settledCounts = [&](int running) {
            const bool done = settled(running);
            return std::pair{done ? cloud.requests("GET", summaryRoute).size() : -1,
                cloud.requests("GET", policyRoute).size()};
        };
        // The demo restaurant's own realtime events move the counter while the link catches
        // up: start counting once it has applied the last of them and the counter has stood
        // still for a while.
        auto &realtime = screen.scope().read(posRealtimeControllerProvider);
        const QString terminal = QString::number(screen.device.state().terminalId);
        const FakeRealtimeService &events = screen.restaurant->findChild<DemoRealtime *>()->service();
        QTRY_VERIFY(realtime.state().lastEventId >= events.newestEventId(terminal));
        QVERIFY(QTest::qWaitFor([&] {
            const qint64 before = realtime.state().refreshTick;
            QTest::qWait(500);
            return realtime.state().refreshTick == before;
        }, 20000));
        int running = posSpawnedTasksInFlight();
        auto [summaries, policies] = settledCounts(running);
        QVERIFY(summaries >= 1);
        QVERIFY(policies >= 1);

        realtime.notifyOperationalRefresh(false);
        QTRY_COMPARE(cloud.requests("GET", summaryRoute).size(), summaries + 1);
        QCOMPARE(settledCounts(running), std::pair(summaries + 1, policies));

        // Only a change to active counts: going inactive asks for nothing.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(settledCounts(running), std::pair(summaries + 1, policies));
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(cloud.requests("GET", policyRoute).size(), policies + 1);
        QTRY_COMPARE(cloud.requests("GET", summaryRoute).size(), summaries + 2);

        running = posSpawnedTasksInFlight();
        QVERIFY(screen.app->click("pos-shell-lock"));
        QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
            && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
        QVERIFY(screen.app->click("pos-confirm-dialog-confirm"));
        QTRY_VERIFY(screen.app->shows("pos-login-page"));
        std::tie(summaries, policies) = settledCounts(running);
        running = posSpawnedTasksInFlight();
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        realtime.notifyOperationalRefresh(false);
        QCOMPARE(settledCounts(running), std::pair(summaries, policies));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // A lock dismissed outside changes nothing; a confirmed one signs out, and the module chosen
    // before is shown again after the next sign-in.
    void lockKeepsTheChosenModule()
    {
        ShellScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        QTRY_VERIFY(screen.app->shows("pos-shell-tab-" + QString::number(int(M::orders))));
        QVERIFY(screen.app->click("pos-shell-tab-" + QString::number(int(M::orders))));
        QTRY_VERIFY(screen.app->shows("orders-page"));

        QVERIFY(screen.app->click("pos-shell-lock"));
        QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
            && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
        screen.app->clickAt(QPointF(4, 300));
        QVERIFY(screen.waitGone("pos-confirm-dialog"));
        QCOMPARE(screen.device.state().phase, PosSessionPhase::authenticated);

        QVERIFY(screen.app->click("pos-shell-lock"));
        QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
            && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
        QVERIFY(screen.app->click("pos-confirm-dialog-confirm"));
        QTRY_COMPARE(screen.device.state().phase, PosSessionPhase::locked);
        QTRY_VERIFY(screen.app->shows("pos-login-page"));

        QVERIFY(screen.signIn());
        QTRY_VERIFY(screen.app->shows("orders-page"));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // The tabs' labels follow the cashier's language while the bar stays up.
    void tabsFollowTheLanguage()
    {
        ShellScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const QString orders = "pos-shell-tab-" + QString::number(int(M::orders));
        QTRY_VERIFY(screen.app->shows(orders));
        for (const QString &lang : {QStringLiteral("es"), QStringLiteral("zh-CN"), QStringLiteral("en")}) {
            await(screen.scope().read(cashierControllerProvider).setLanguage(lang));
            QTRY_COMPARE(screen.app->item(orders)->property("label").toString(),
                shellModuleLabel(M::orders, lang));
        }
    }

    void everyModuleOneTapAway_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<ShellModule>("selected");
        QTest::newRow("1280x800, orders") << QSize(1280, 800) << "en" << M::orders;
        QTest::newRow("1280x800, right to left, orders") << QSize(1280, 800) << "ar" << M::orders;
        QTest::newRow("1280x800, Chinese, profile") << QSize(1280, 800) << "zh-CN" << M::profile;
        QTest::newRow("800x600, order") << QSize(800, 600) << "en" << M::cashier;
        QTest::newRow("800x600, right to left, profile") << QSize(800, 600) << "ar" << M::profile;
        QTest::newRow("1920x1080, orders") << QSize(1920, 1080) << "en" << M::orders;
    }

    // With a shift open and a printer unreachable the bar is at its fullest. Whatever the width
    // and the direction, the shown module is in sight and every module is a tap away: its tab
    // whole in the row, or the module menu shown, which lists them all. A row that scrolls
    // follows the finger toward its first tab; the controls beside the row keep their measures.
    void everyModuleOneTapAway()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        QFETCH(ShellModule, selected);
        ShellScreen screen(size);
        QVERIFY(addUnreachableDemoPrinter(*screen.restaurant) != 0);
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        QTRY_VERIFY(!screen.shift().loading());
        QVERIFY(await(screen.shift().openShift(10000, QJsonArray())));
        await(screen.scope().read(cashierControllerProvider).setLanguage(lang));
        screen.scope().read(shellModuleProvider).select(selected);
        QTRY_VERIFY_WITH_TIMEOUT(screen.app->shows("pos-shell-printer-indicator"), 15000);
        QTRY_COMPARE(screen.text("pos-shell-shift-text"), screen.t("top.shift_status_open"));
        QTRY_VERIFY(screen.app->isSettled(screen.app->item("pos-shell-modules")));

        QQuickItem *tabs = screen.app->item("pos-shell-tabs");
        QQuickItem *menu = screen.app->item("pos-shell-module-menu");
        const QRectF bar = sceneRect(screen.app->item("pos-shell-top-bar"));
        const QRectF modules = sceneRect(screen.app->item("pos-shell-modules"));
        auto tabName = [](ShellModule m) { return "pos-shell-tab-" + QString::number(int(m)); };
        // Inside the row and clear of its faded ends, which wash out what lies under them.
        auto whole = [&](ShellModule m) {
            QQuickItem *tab = screen.app->item(tabName(m));
            if (!tab || !tabs->isVisible() || !tab->isVisible()
                || !sceneRect(tabs).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(tab)))
                return false;
            for (const char *fade : {"pos-shell-tabs-fade-left", "pos-shell-tabs-fade-right"}) {
                QQuickItem *edge = screen.app->item(fade);
                if (edge && edge->isVisible()
                    && sceneRect(edge).intersected(sceneRect(tab)).width() > 0.5)
                    return false;
            }
            return true;
        };
        const bool menuShown = menu->isVisible() && bar.contains(sceneRect(menu));
        const QList<ShellModule> offered = visibleShellModulesFor(POSDeviceClass::desktop, false);
        QVERIFY(whole(selected) || (menuShown && !tabs->isVisible()));
        for (ShellModule m : offered)
            QVERIFY2(whole(m) || menuShown, qPrintable(shellModuleLabel(m, "en")));
        // The row and its menu keep to their room, clear of the controls beside them.
        QVERIFY(modules.contains(sceneRect(menu)) || !menu->isVisible());
        QQuickItem *titleBlock = screen.app->item("pos-shell-title-block");
        QVERIFY(!sceneRect(screen.app->item("pos-shell-language-selector")).intersects(modules));
        QVERIFY(!titleBlock->isVisible() || !sceneRect(titleBlock).intersects(modules));
        QVERIFY(bar.contains(sceneRect(screen.app->item("pos-shell-device-status"))));
        // Measures of the controls beside the row; the title block keeps its width where the
        // bar is wide enough.
        if (size.width() >= 1280)
            QCOMPARE(sceneRect(titleBlock).width(), 220.0);
        for (const char *button : {"pos-shell-drawer", "pos-shell-settings", "pos-shell-lock",
                                   "pos-shell-bell"})
            QCOMPARE(sceneRect(screen.app->item(button)).size(), QSizeF(40, 40));
        QCOMPARE(screen.app->item("pos-shell-language-selector")->height(), 40.0);
        QCOMPARE(screen.app->item("pos-shell-shift-badge")->height(), 36.0);
        QCOMPARE(screen.app->item("pos-shell-printer-indicator")->height(), 40.0);
        QCOMPARE(screen.app->item("pos-shell-device-status")->height(), 38.0);

        const bool rightToLeft = lang == QLatin1String("ar");
        if (tabs->isVisible() && !whole(M::cashier)) {
            // Toward the first tab: right to left it lies to the right, so the finger goes left.
            const QPoint from = sceneRect(tabs).center().toPoint();
            const int step = rightToLeft ? -40 : 40;
            QTest::mousePress(screen.app->window(), Qt::LeftButton, {}, from);
            for (int i = 1; i <= 15; ++i) {
                QTest::mouseMove(screen.app->window(), from + QPoint(step * i / 3, 0));
                QTest::qWait(16); // a finger's pace: one move a frame
            }
            QTest::mouseRelease(screen.app->window(), Qt::LeftButton, {},
                                from + QPoint(step * 5, 0));
            QTRY_VERIFY(whole(M::cashier));
        }
        if (menuShown) {
            QVERIFY(screen.app->click("pos-shell-module-menu"));
            for (ShellModule m : offered) {
                const QString entry = "pos-shell-module-entry-" + QString::number(int(m));
                QTRY_VERIFY2(screen.app->shows(entry), qPrintable(entry));
            }
            screen.app->key(Qt::Key_Escape);
            QTRY_VERIFY(!screen.app->shows("pos-shell-module-entry-" + QString::number(int(M::cashier))));
        }

        // Each change of module, of language and of width brings the shown module's tab whole
        // into view (or leaves the menu alone in the row). The modules are walked backward, then
        // forward, each chosen as staff would: by its tab when it is whole in sight, else
        // through the menu.
        QQuickItem *row = screen.app->item("pos-shell-modules");
        auto shownInView = [&](ShellModule m) {
            return QTest::qWaitFor([&] { return screen.app->isSettled(row); }, 5000)
                && (whole(m) || (menu->isVisible() && !tabs->isVisible()));
        };
        auto choose = [&](ShellModule m) {
            if (whole(m))
                return screen.app->click(tabName(m));
            const QString entry = "pos-shell-module-entry-" + QString::number(int(m));
            return screen.app->click("pos-shell-module-menu") && screen.app->click(entry);
        };
        QList<ShellModule> walk(offered.crbegin(), offered.crend());
        walk += offered;
        ShellModule shown = selected;
        for (ShellModule m : std::as_const(walk)) {
            if (m == shown)
                continue;
            QVERIFY2(choose(m), qPrintable(shellModuleLabel(m, "en")));
            QTRY_COMPARE(screen.selected(), m);
            shown = m;
            QVERIFY2(shownInView(m), qPrintable(shellModuleLabel(m, "en")));
        }
        // The walk ends on the last tab, the farthest from the row's start.
        await(screen.scope().read(cashierControllerProvider).setLanguage(rightToLeft ? "en" : "ar"));
        QVERIFY2(shownInView(shown), "after a change of language");
        screen.app->window()->resize(size - QSize(120, 0));
        QVERIFY2(shownInView(shown), "after a change of width");
        // Leaving the cashier's module while its menu grid still makes cards in the background
        // makes Qt's item view print this; nothing the terminal does or can prevent.
        QStringList warnings = AuthAppHarness::warnings();
        warnings.removeIf([](const QString &warning) {
            return warning.startsWith(QLatin1String("DelegateModel::cancel: index out range"));
        });
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // A phone gets the compact bar: a module menu without the sync page, no drawer, shift badge
    // or settings.
    void compactBarOnAPhone()
    {
        ShellScreen screen(QSize(420, 800), POSRuntimePlatform::android);
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        QTRY_VERIFY(screen.app->shows("pos-shell-module-menu"));
        QVERIFY(screen.app->shows("pos-shell-lock"));
        for (const char *absent : {"pos-shell-drawer", "pos-shell-shift-badge", "pos-shell-settings",
                 "pos-shell-device-status"})
            QVERIFY2(!screen.app->shows(QString::fromLatin1(absent)), absent);
        QVERIFY(screen.app->click("pos-shell-module-menu"));
        const QString update = "pos-shell-module-entry-" + QString::number(int(M::update));
        const QString profile = "pos-shell-module-entry-" + QString::number(int(M::profile));
        QTRY_VERIFY(screen.app->shows(profile));
        QVERIFY(!screen.app->item(update));
        QVERIFY(screen.app->click(profile));
        QTRY_VERIFY(screen.app->shows("profile-page"));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
            qPrintable(AuthAppHarness::warnings().join('\n')));
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestShellFrame)
#include "tst_shell_frame.moc"
