/*
 * Drives shell views written in QML, and the C++ functions that choose their texts and colours,
 * and checks what a cashier would see: sizes, places, texts, colours and dialogs. A window test
 * hands a QML snippet to a PosQmlHarness, finds items by objectName, clicks them, and ends by
 * requiring that no warnings were raised. HealthScreen and NoticeViews add real controllers behind
 * the views, fed by loopback printers or by notice lists the test writes itself. Where a provider
 * is overridden, the snippet sits in an inactive Loader, because the override has to be in place
 * before QML reads the provider. QTRY checks wait for work that ends in the event loop; plain
 * checks read what must already hold.
 */
#include "features/appearance/presentation/appearance_dialog.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/domain/pos_realtime_events.h"
#include "features/shell/application/device_status_controller.h"
#include "features/shell/data/upower_battery_service.h"
#include "features/shell/presentation/device_status_look.h"
#include "features/shell/presentation/printer_health_dialog.h"
#include "features/shell/presentation/printer_health_look.h"
#include "features/shell/presentation/shell_palette.h"
#include "shared/presentation/pos_qml_harness.h"
#include "shared/printing/adapter/network_escpos_print_adapter.h"
#include "shared/printing/health/pos_printer_health_controller.h"
#include "support/fake_printer.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QCoro/QCoroSignal>

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin is registered only if something refers to it. Without this import
// the types named in the snippets, such as ManagementPage, would not resolve.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A management page filling the window, with `metrics` tiles, chips enough to overflow the
// header, and two panels (the side one with a trailing control).
QString pageSource(int metrics, bool rightToLeft = false)
{
    // The tiles are joined with commas further down, so zero metrics gives an empty list and
    // `metrics: [ ]` stays valid QML.
    QStringList tiles;
    for (int i = 0; i < metrics; ++i)
        tiles += QStringLiteral("MetricData { label: \"Metric %1\"; value: \"%1\"; icon: \"receipt\" }")
                     .arg(i);
    // Each chip starts with its own comma because the text goes straight after chip-idle in the
    // array. With chip-all and chip-idle that makes 14 chips, more than an 800 wide window can
    // show.
    QString chips;
    for (int i = 0; i < 12; ++i)
        chips += QStringLiteral(", FilterButton { objectName: \"chip-%1\"; label: \"Filter number %1\" }")
                     .arg(i);
    // One arg() call with three strings fills %1 to %3 in a single pass, so a percent sign inside
    // the chips or tiles would not be taken for a placeholder. The action of chip-all only raises
    // `taps` and never touches `allSelected`, which lets a test tell running an action apart from
    // changing the selection.
    return QStringLiteral(R"(
        ManagementPage {
            id: page
            objectName: "page"
            anchors.fill: parent
            LayoutMirroring.enabled: %1
            LayoutMirroring.childrenInherit: true
            property int taps: 0
            property bool allSelected: true
            title: "Orders of the whole business day across every table and counter"
            subtitle: "Harbour Noodle Bar"
            filters: [
                FilterButton { objectName: "chip-all"; label: "All"; selected: page.allSelected
                               action: () => page.taps++ },
                FilterButton { objectName: "chip-idle"; label: "Idle" }
                %2
            ]
            metrics: [ %3 ]
            mainPanel: ContentPanel {
                objectName: "main-panel"
                title: "Orders"
                Rectangle { objectName: "main-content"; color: "white" }
            }
            sidePanel: ContentPanel {
                objectName: "side-panel"
                title: "Detail"
                trailing: Rectangle { objectName: "side-trailing"; width: 24; height: 24 }
                Item { objectName: "side-content" }
            }
        })")
        .arg(rightToLeft ? "true" : "false", chips, tiles.join(QLatin1Char(',')));
}

// Maps the item's own rectangle, starting at 0,0, to scene coordinates, so items with different
// parents can be compared with each other and with the window edges.
QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Only the id "kitchen" gets the kitchen name; any other id is named as the bar printer. The id is
// also what the dialog's object names end in, as in "printer-health-card-kitchen".
NetworkESCPOSPrinterProfile networkPrinter(const QString &id, quint16 port)
{
    NetworkESCPOSPrinterProfile profile;
    profile.id = id;
    profile.name = id == QLatin1String("kitchen") ? QStringLiteral("Kitchen printer")
                                                  : QStringLiteral("Bar printer");
    profile.enabled = true;
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = port;
    return profile;
}

// Builds an entry with just the two fields that decide the alert level; the rest keep their
// defaults.
POSPrinterHealthEntry healthEntry(POSPrinterHealthStatus status, bool actualPrintFailure = false)
{
    POSPrinterHealthEntry entry;
    entry.status = status;
    entry.actualPrintFailure = actualPrintFailure;
    return entry;
}

// Two network printers on loopback checked by the real probe: the bar printer answers, the
// kitchen printer refuses until it is let back. Test pages print for real unless `gate` holds
// them.
class PrinterRig : public QObject
{
    Q_OBJECT
public:
    FakePrinter bar;
    FakePrinter kitchen;
    // Looked at when a test page starts, not when the rig is installed, so it has to be set before
    // the click that prints.
    bool gated = false;

    // The kitchen printer ends up refusing while the bar printer keeps listening, which gives the
    // one unreachable printer out of two that HealthScreen::start() insists on.
    PrinterRig()
    {
        bar.listen();
        kitchen.listen();
        kitchen.refuse();
    }

    // Must run before the first read of the controller, which is built by this factory. The
    // callbacks keep a pointer to the rig, so the rig has to outlive the controller.
    void install(Scope &scope)
    {
        scope.override(posPrinterHealthControllerProvider, [this](Scope &dependencies) {
            POSPrinterHealthController::Services services;
            services.probe = dependencies.read(posPrinterHealthProbeProvider);
            // A short delay keeps the retries of a refused connection from slowing the tests down.
            services.retryDelay = std::chrono::milliseconds(10);
            // No check starts by itself; the first one is the refresh() that HealthScreen::start()
            // awaits, so its result is known before any view exists.
            services.autoStart = false;
            // The ports are read again on each load, so the profiles carry whatever the fake
            // printers report at that moment.
            services.loadSettings = [this]() -> QCoro::Task<NetworkESCPOSPrinterSettings> {
                NetworkESCPOSPrinterSettings settings;
                settings.profiles = {networkPrinter(QStringLiteral("bar"), bar.port()),
                                     networkPrinter(QStringLiteral("kitchen"), kitchen.port())};
                co_return settings;
            };
            // Profile and terminal are taken by value, so they live in the coroutine's frame and
            // are still valid after a wait at the gate. A failed print leaves through the co_await
            // as an exception and reaches the caller.
            services.printTestPage = [this](NetworkESCPOSPrinterProfile profile,
                                            QString terminal) -> QCoro::Task<> {
                // Waits for a signal emitted from now on. One emitted before the page got here is
                // not remembered, so a test has to click first and call open() afterwards.
                if (gated)
                    co_await qCoro(this, &PrinterRig::opened);
                // The adapter is a local of the coroutine and so stays alive until the awaited
                // print has ended.
                NetworkESCPOSPrintAdapter adapter;
                auto printing = adapter.printTestPage(std::move(profile), std::move(terminal));
                co_await std::move(printing);
            };
            return std::make_unique<POSPrinterHealthController>(std::move(services));
        });
    }
    // Lets go the test pages waiting at this moment. It leaves `gated` as it is, so a page started
    // later waits for another call.
    void open() { emit opened(); }

signals:
    void opened();
};

// The indicators of both bars over the real health controller, the kitchen printer found
// unreachable.
struct HealthScreen {
    // Declared before the harness on purpose: members are destroyed in reverse order, so the
    // harness goes first, while the rig its callbacks point to still exists.
    PrinterRig rig;
    // The Loader stays inactive until start() has installed the rig and run a check. The two
    // indicators differ in language and in `compact`, so one state can be checked in both forms.
    PosQmlHarness harness{QSize(1280, 800), QStringLiteral(R"(
        Loader {
            objectName: "bar"
            active: false
            sourceComponent: Row {
                spacing: 10
                PrinterHealthIndicator { objectName: "indicator"; health: PrinterHealth
                                         langCode: "en"; terminalLabel: "Front counter" }
                PrinterHealthIndicator { objectName: "compact-indicator"; health: PrinterHealth
                                         compact: true; langCode: "es"; terminalLabel: "Front counter" }
            }
        })")};
    // Not owned: the controller belongs to the harness's scope. Null until start() has run.
    POSPrinterHealthController *health = nullptr;

    // The order matters: override, first read, awaited check, and only then the views. Loading the
    // views earlier could create the controller without the rig. Returns false unless exactly one
    // printer was found unreachable, so a test stops here and not on a puzzling text later.
    bool start()
    {
        rig.install(harness.scope());
        health = &harness.scope().read(posPrinterHealthControllerProvider);
        await(health->refresh());
        harness.item("bar")->setProperty("active", true);
        return harness.item("indicator") != nullptr
            && health->state().unreachable().size() == 1;
    }
    // Opens the dialog through the full-size indicator, so it comes up in English. False if the
    // click fails or the dialog is not open before qWaitFor times out.
    bool openDialog()
    {
        return harness.click("indicator") && QTest::qWaitFor([this] {
                   return harness.isOpen(QStringLiteral("printer-health-dialog"));
               });
    }
};

// The notice shelf and the side panel side by side, tall enough for every card, over the real
// realtime controller (no one signed in: no link, the list is what the test puts there).
struct NoticeViews {
    // Shelf and panel share one PosShellState and lie side by side without overlap, the shelf from
    // 10 to 370 and the panel from 420 to 800. The height leaves room for every card, so none is
    // missing merely because it was scrolled out of view.
    PosQmlHarness harness{QSize(820, 1400), QStringLiteral(R"(
        Loader {
            objectName: "loader"
            active: false
            sourceComponent: Item {
                id: host
                PosShellState { id: shellState; view: host }
                RealtimeNoticeShelf {
                    x: 10; y: 10; width: 360; maximumHeight: 1380
                    shell: shellState
                }
                RealtimeMessageSidePanel {
                    x: 420; y: 10; width: 380; height: 1380
                    shell: shellState
                }
            }
        })")};

    // Overrides the battery, sets English and only then loads the views. The items are looked up
    // after settled(), since && stops at the first failure.
    bool start()
    {
        // No system bus to read a battery from.
        harness.scope().override(posBatteryServiceProvider, [](Scope &) {
            // No connection is registered under this name, so the QDBusConnection is a
            // disconnected one. The provider's value is the shared pointer itself, which is why it
            // is declared with the base type and then boxed in a unique_ptr.
            std::shared_ptr<PosBatteryService> service = std::make_shared<UPowerBatteryService>(
                QDBusConnection(QStringLiteral("no-bus")));
            return std::make_unique<std::shared_ptr<PosBatteryService>>(std::move(service));
        });
        await(harness.scope().read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
        harness.item("loader")->setProperty("active", true);
        // Each session record the terminal reads at start returns the realtime controller to
        // its first state: the notices go in once that is over.
        return settled() && harness.item("realtime-notice-shelf")
            && harness.item("realtime-message-side-panel");
    }
    PosRealtimeController &realtime()
    {
        return harness.scope().read(posRealtimeControllerProvider);
    }
    // The event ids of the cards `container` shows, top to bottom, and whether each card's title
    // is the one of its notice.
    QList<qint64> shown(const QString &container, bool *titlesMatch = nullptr)
    {
        // Both containers name their list after themselves, so one lookup serves the shelf and the
        // panel. If the list is not found, the result is an empty id list.
        QQuickItem *list = QuickWindowDriver::item(harness.item(container), container + "-list");
        QList<QQuickItem *> cards;
        if (list) {
            // The cards are children of the list's content item, which can hold other items as
            // well. The name prefix keeps the cards only, and the visibility check drops those
            // that exist but are not shown.
            for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (child->objectName().startsWith(QLatin1String("realtime-notice-card-"))
                    && child->isVisible())
                    cards.append(child);
            }
        }
        // The order of child items says nothing about where they stand, so the cards are sorted by
        // y to get the order a cashier reads them in.
        std::sort(cards.begin(), cards.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QList<qint64> ids;
        bool match = true;
        for (QQuickItem *card : std::as_const(cards)) {
            // The id comes from the card and the title from the text inside it. Comparing the two
            // catches a card that was moved or reused but still shows another notice's text.
            const qint64 id = card->property("eventKey").toString().toLongLong();
            ids.append(id);
            const QQuickItem *title = QuickWindowDriver::item(card, "realtime-notice-title");
            match = match && title
                && title->property("text").toString() == QStringLiteral("Notice %1").arg(id);
        }
        // One wrong or missing title makes the answer false for good; with no cards at all it is
        // true. Callers who only want the ids pass nothing.
        if (titlesMatch)
            *titlesMatch = match;
        return ids;
    }
};

// A waiter call of table `id`, titled after it; a trailing "*" in `word` puts it aside.
PosRealtimeNotice sequenceNotice(const QString &word)
{
    // For example "2*" gives event id 2, waiter call 602, title "Notice 2" and hiddenFromPopup
    // true; "2" gives the same notice, not put aside.
    PosRealtimeNotice notice;
    // The star has to go before the conversion: toLongLong() fails on "2*" and would return 0.
    notice.eventId = QString(word).remove(QLatin1Char('*')).toLongLong();
    notice.eventType = QStringLiteral("waiter_call.created");
    notice.waiterCallId = 600 + notice.eventId;
    notice.title = QStringLiteral("Notice %1").arg(notice.eventId);
    notice.message = QStringLiteral("Table %1 water").arg(notice.eventId);
    notice.persistent = true;
    notice.hiddenFromPopup = word.endsWith(QLatin1Char('*'));
    return notice;
}

} // namespace

// Qt Test runs each private slot as a test; a slot named after another with "_data" added fills
// the rows that the other runs through, once per row. Each window test builds its own harness, so
// tests do not lean on each other's order.
class TestShellViews : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the other slots and points the standard writable paths at test locations, so
    // that anything saved there during a run stays apart from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Four, one and no tiles cover the sharing and the empty row; the mirrored row checks that the
    // tiles start at the right edge.
    void metricTilesShareTheWidth_data()
    {
        QTest::addColumn<int>("metrics");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("four") << 4 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("none") << 0 << false;
        QTest::newRow("three, right to left") << 3 << true;
    }

    // Every tile is followed by a gap of 10, the last one too, inside the page's margin of 10.
    void metricTilesShareTheWidth()
    {
        QFETCH(int, metrics);
        QFETCH(bool, rightToLeft);
        PosQmlHarness harness(QSize(1280, 800), pageSource(metrics, rightToLeft));
        QVERIFY(harness.isReady());
        QQuickItem *row = harness.item("management-page-metrics");
        // Waits for the layout to finish. The height is the same in the "none" row: a page without
        // metrics still keeps the strip.
        QTRY_COMPARE(row->height(), 82.0);
        const qreal rowWidth = 1280 - 20;
        QCOMPARE(row->width(), rowWidth);
        for (int i = 0; i < metrics; ++i) {
            QQuickItem *tile = harness.item(QStringLiteral("management-page-metric-%1").arg(i));
            QVERIFY(tile);
            // With 4 tiles: (1260 - 40) / 4 = 305, so they start at 10, 325, 640 and 955. The last
            // ends at 1260 and its gap reaches 1270, the page's margin. With 0 metrics the loop
            // body never runs, so nothing is divided by zero.
            const qreal width = (rowWidth - 10 * metrics) / metrics;
            QCOMPARE(tile->width(), width);
            QCOMPARE(tile->height(), 82.0);
            const qreal start = 10 + i * (width + 10);
            const QRectF place = sceneRect(tile);
            // Mirrored, the distance is measured from the right edge instead, so the same starts
            // hold. With 3 tiles of 410 they are 10, 430 and 850.
            QCOMPARE(rightToLeft ? 1280 - place.right() : place.left(), start);
        }
        // Tiles are numbered from 0, so one with the index `metrics` would be one too many.
        QVERIFY(!harness.item(QStringLiteral("management-page-metric-%1").arg(metrics)));
        POS_VERIFY_NO_WARNINGS();
    }

    void headerPanelsAndChips()
    {
        PosQmlHarness harness(QSize(800, 600), pageSource(2));
        QQuickItem *page = harness.item("page");
        // The height of the header shows that the page has been laid out; the plain checks below
        // rely on that.
        QTRY_VERIFY(harness.item("management-page-header")->height() == 58);

        // The title block keeps its width; a long title ends in an ellipsis.
        QCOMPARE(harness.item("management-page-title-block")->width(), 180.0);
        QVERIFY(harness.item("management-page-title")->property("truncated").toBool());
        QVERIFY(!harness.item("management-page-subtitle")->property("truncated").toBool());
        // More chips than fit: the row scrolls sideways.
        QQuickItem *filters = harness.item("management-page-filters");
        QVERIFY(filters->property("interactive").toBool());
        QVERIFY(filters->property("contentWidth").toReal() > filters->width());

        // The side panel keeps 340 at 800 wide; the main panel takes the rest; both reach the
        // foot of the page.
        QQuickItem *main = harness.item("main-panel");
        QQuickItem *side = harness.item("side-panel");
        QCOMPARE(side->width(), 340.0);
        // 800 less two margins of 10, the gap of 10 and the side panel's 340 leaves 430.
        QCOMPARE(main->width(), 800 - 20 - 10 - 340.0);
        QCOMPARE(sceneRect(main).bottom(), 590.0);
        QCOMPARE(sceneRect(side).bottom(), 590.0);
        // Margin 10, header 58, gap 10, tiles 82 and gap 10 put the panels at 170. The foot at 590
        // is the window's 600 less the margin.
        QCOMPARE(sceneRect(main).top(), 10 + 58 + 10 + 82 + 10.0);
        // Content fills the panel under its 44 high title bar.
        QQuickItem *content = harness.item("main-content");
        QCOMPARE(sceneRect(content).top(), sceneRect(main).top() + 44);
        QCOMPARE(content->width(), main->width());

        // A trailing control stands at the end of the title bar; without one the title has the
        // bar to itself.
        const QRectF trailing = sceneRect(harness.item("side-trailing"));
        // The side panel ends at 790, so the control should end at 778. Half a pixel is allowed
        // for rounding in the layout.
        QVERIFY(qAbs(trailing.right() - (sceneRect(side).right() - 12)) < 0.5);
        // Both panels have a title with this name, so the search starts from the main panel.
        QQuickItem *mainTitle = harness.item(main, "content-panel-title");
        QVERIFY(qAbs(sceneRect(mainTitle).right() - (sceneRect(main).right() - 8)) < 0.5);

        // A chip runs its action and leaves `selected` to the page; a chip without one does
        // nothing.
        QVERIFY(harness.click("chip-all-chip"));
        QCOMPARE(page->property("taps").toInt(), 1);
        QVERIFY(harness.item("chip-all")->property("selected").toBool());
        QVERIFY(harness.click("chip-idle-chip"));
        // Still 1 from the first click: the idle chip has no action, so clicking it neither counts
        // nor selects it.
        QCOMPARE(page->property("taps").toInt(), 1);
        QVERIFY(!harness.item("chip-idle")->property("selected").toBool());
        // The gap of 8 follows each chip.
        QCOMPARE(harness.item("chip-idle")->width(), harness.item("chip-idle-chip")->width() + 8);
        POS_VERIFY_NO_WARNINGS();
    }

    // The rows spell out the rule: some printers down by probe is an issue, with a count; all of
    // them down, or just one that failed a real print, means printing is unavailable, without a
    // count. A printer still being checked does not count as down.
    void printerAlert_data()
    {
        using S = POSPrinterHealthStatus;
        QTest::addColumn<QList<POSPrinterHealthEntry>>("entries");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        const QList<POSPrinterHealthEntry> oneOfTwo{healthEntry(S::healthy),
                                                    healthEntry(S::unreachable)};
        QTest::newRow("all answer") << QList{healthEntry(S::healthy), healthEntry(S::checking)}
                                    << "en" << int(PrinterAlertLevel::none) << "";
        QTest::newRow("one of two down by probe")
            << oneOfTwo << "en" << int(PrinterAlertLevel::issue) << "1 printer issue";
        QTest::newRow("one of two down, Spanish")
            << oneOfTwo << "es" << int(PrinterAlertLevel::issue) << "1 impresora con problemas";
        QTest::newRow("two of three down, traditional Chinese")
            << QList{healthEntry(S::unreachable), healthEntry(S::healthy),
                     healthEntry(S::unreachable)}
            << "zh-TW" << int(PrinterAlertLevel::issue) << QStringLiteral("2 台印表機異常");
        QTest::newRow("the only printer")
            << QList{healthEntry(S::unreachable)} << "en" << int(PrinterAlertLevel::unavailable)
            << "Printing unavailable";
        // Two of three printers work, so the probe result alone would give "1 printer issue". The
        // failed real print is what raises the level.
        QTest::newRow("one of three after a real print")
            << QList{healthEntry(S::healthy), healthEntry(S::unreachable, true),
                     healthEntry(S::healthy)}
            << "en" << int(PrinterAlertLevel::unavailable) << "Printing unavailable";
        QTest::newRow("every printer, Spanish")
            << QList{healthEntry(S::unreachable), healthEntry(S::unreachable)} << "es"
            << int(PrinterAlertLevel::unavailable) << QStringLiteral("Impresión no disponible");
    }

    void printerAlert()
    {
        QFETCH(QList<POSPrinterHealthEntry>, entries);
        QFETCH(QString, lang);
        QFETCH(int, level);
        QFETCH(QString, text);
        POSPrinterHealthState state;
        state.entries = entries;
        QCOMPARE(int(printerAlertLevel(state)), level);
        QCOMPARE(printerAlertText(lang, state), text);
        // `level` is used as the index, so the colours must stand in the order of the enumerators:
        // none, issue, unavailable.
        const QColor colours[] = {Qt::transparent, ShellPalette::printerIssue(),
                                  ShellPalette::printerUnavailable()};
        QCOMPARE(printerAlertColor(printerAlertLevel(state)), colours[level]);
    }

    void countsAndCheckLine()
    {
        // 99 is the last count shown as it is; from 100 on the text stays "99+", which keeps the
        // badge narrow.
        QCOMPARE(navigationCountText(7), QStringLiteral("7"));
        QCOMPARE(navigationCountText(99), QStringLiteral("99"));
        QCOMPARE(navigationCountText(100), QStringLiteral("99+"));
        QCOMPARE(navigationCountText(250), QStringLiteral("99+"));

        POSPrinterHealthEntry entry;
        entry.lastCheckedAt = QDateTime(QDate(2024, 3, 7), QTime(8, 5), Qt::UTC);
        // A fixed offset of 3600 seconds, the same on every date. Passing the zone in makes the
        // expected texts independent of the machine's own time zone.
        const QTimeZone lisbonSummer(3600);
        QCOMPARE(printerLastCheckedText(QStringLiteral("en"), entry, lisbonSummer),
                 QStringLiteral("Last check: 2024-03-07 09:05 · Last successful: —"));
        // 23:30 UTC plus one hour is 00:30 on the next day, so the day, month and year all have to
        // change with the zone: 2023-12-31 becomes 2024-01-01.
        entry.lastSuccessAt = QDateTime(QDate(2023, 12, 31), QTime(23, 30), Qt::UTC);
        QCOMPARE(printerLastCheckedText(QStringLiteral("zh-CN"), entry, lisbonSummer),
                 QStringLiteral("最后检测：2024-03-07 09:05 · 最后正常：2024-01-01 00:30"));
        // An entry that was never checked has no valid times, and each one shows as a dash.
        QCOMPARE(printerLastCheckedText(QStringLiteral("es"), POSPrinterHealthEntry(),
                                        lisbonSummer),
                 QStringLiteral("Última comprobación: — · Última correcta: —"));
    }

    // The whole road on loopback: the indicator in both bars, the dialog with the unreachable
    // printer's card, a retry, and a test page that reaches the printer and clears it all.
    void printerIndicatorDialogAndTestPage()
    {
        HealthScreen screen;
        QVERIFY(screen.start());
        PosQmlHarness &harness = screen.harness;
        QQuickItem *indicator = harness.item("indicator");
        QTRY_VERIFY(indicator->isVisible());
        QCOMPARE(harness.item("printer-health-indicator-text")->property("text").toString(),
                 QStringLiteral("1 printer issue"));
        QCOMPARE(qvariant_cast<QQuickItem *>(indicator->property("background"))
                     ->property("color").value<QColor>(),
                 ShellPalette::printerIssue());
        // Both indicators read the same state; the compact one replaces the text with a badge
        // holding just the count.
        QQuickItem *compact = harness.item("compact-indicator");
        QVERIFY(compact->isVisible());
        QVERIFY(harness.item(compact, "printer-health-indicator-count")->isVisible());
        QVERIFY(!harness.item(compact, "printer-health-indicator-text")->isVisible());
        QCOMPARE(harness.item(compact, "navigation-count-badge-text")->property("text").toString(),
                 QStringLiteral("1"));

        QVERIFY(screen.openDialog());
        // Only unreachable printers get a card. The bar printer answered, so it has none.
        QVERIFY(harness.item("printer-health-card-kitchen"));
        QVERIFY(!harness.item("printer-health-card-bar"));
        // The kitchen printer has refused since the rig was built, so it was checked but has no
        // successful time to show.
        QVERIFY(harness.item("printer-health-check-line")->property("text").toString().endsWith(
            QStringLiteral("Last successful: —")));
        QVERIFY(!harness.item("printer-health-reason")->property("text").toString().isEmpty());

        // Retry is off while the check runs and back once it ends.
        QQuickItem *retry = harness.item("printer-health-retry-kitchen");
        QVERIFY(retry->isEnabled());
        QVERIFY(harness.click("printer-health-retry-kitchen"));
        // Read straight after the click with no wait in between: waiting would let the check run
        // on, and it could be over before `checking` is seen.
        QVERIFY(screen.health->state().checking);
        QVERIFY(!retry->isEnabled());
        QTRY_VERIFY(!screen.health->state().checking);
        QVERIFY(retry->isEnabled());

        // The kitchen printer is back: its test page prints, its card goes, and with it, the
        // last one, the indicator; the dialog stays until closed.
        QVERIFY(screen.rig.kitchen.listen());
        QVERIFY(harness.click("printer-health-test-kitchen"));
        // The bytes have to reach the printer before the views are looked at; this shows that the
        // page was really sent over the socket and not merely reported as sent.
        QVERIFY(screen.rig.kitchen.waitForBytes(16));
        QTRY_VERIFY(!harness.item("printer-health-card-kitchen"));
        QTRY_VERIFY(!indicator->isVisible());
        QVERIFY(!compact->isVisible());
        QTRY_VERIFY(harness.object("printer-test-print-message"));
        QCOMPARE(harness.item("pos-snack-bar-text")->property("text").toString(),
                 QStringLiteral("Test page sent."));
        QVERIFY(harness.isOpen("printer-health-dialog"));
        QVERIFY(harness.click("printer-health-close"));
        // Checks that the dialog object is gone, not just hidden.
        QTRY_VERIFY(!harness.object("printer-health-dialog"));
        POS_VERIFY_NO_WARNINGS();
    }

    // The kitchen printer is never let back here, so the test page runs into a refused connection.
    void failedTestPageTurnsTheIndicatorRed()
    {
        HealthScreen screen;
        QVERIFY(screen.start());
        PosQmlHarness &harness = screen.harness;
        QVERIFY(screen.openDialog());
        QVERIFY(harness.click("printer-health-test-kitchen"));
        QTRY_VERIFY(harness.object("printer-test-print-message"));
        const QString message = harness.item("pos-snack-bar-text")->property("text").toString();
        QVERIFY(!message.isEmpty());
        // The message shown and the reason stored in the health state must be the same text, which
        // shows that the failed print was recorded in the controller and not just announced.
        QCOMPARE(message, screen.health->state().entry(QStringLiteral("kitchen"))->reason);
        // A real print failed: printing counts as unavailable although the bar printer works.
        QTRY_COMPARE(harness.item("printer-health-indicator-text")->property("text").toString(),
                     QStringLiteral("Printing unavailable"));
        QVERIFY(harness.item("printer-health-card-kitchen"));
        POS_VERIFY_NO_WARNINGS();
    }

    // Closes the dialog while its test page is still waiting at the gate. The print must still go
    // through and update the health state, but no message may appear for a dialog that is gone.
    void testPageOfAClosedDialogSaysNothing()
    {
        HealthScreen screen;
        screen.rig.gated = true;
        QVERIFY(screen.start());
        PosQmlHarness &harness = screen.harness;
        // Let back only after start() has found it unreachable. The indicator and its card
        // therefore still exist, while the page itself can succeed.
        QVERIFY(screen.rig.kitchen.listen());
        // Counted before the click, so the waiting test page is not part of the number settled()
        // is given further down.
        const int running = posSpawnedTasksInFlight();
        QVERIFY(screen.openDialog());
        QVERIFY(harness.click("printer-health-test-kitchen"));
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!harness.object("printer-health-dialog"));
        screen.rig.open();
        QVERIFY(screen.rig.kitchen.waitForBytes(16));
        QTRY_VERIFY(screen.health->state().unreachable().isEmpty());
        // That no message appeared proves something only once the page's task has ended; before
        // that it could still be on its way.
        QVERIFY(settled(running));
        QVERIFY(!harness.object("printer-test-print-message"));
        POS_VERIFY_NO_WARNINGS();
    }

    void printerSettingsOpenOnThePrintingTab()
    {
        HealthScreen screen;
        QVERIFY(screen.start());
        PosQmlHarness &harness = screen.harness;
        QVERIFY(screen.openDialog());
        QVERIFY(harness.click("printer-health-settings"));
        QTRY_VERIFY(harness.isOpen("appearance-dialog"));
        QTRY_VERIFY(!harness.object("printer-health-dialog"));
        // Tab 2 holds the printing settings, and the dialog has to open there directly. The click
        // on tab 0 afterwards shows that the other tabs still work.
        QCOMPARE(harness.object("appearance-dialog")->property("currentTab").toInt(), 2);
        QTRY_VERIFY(harness.shows("printing-settings-scroll-view"));
        QVERIFY(harness.click("appearance-dialog-tab-0"));
        QTRY_VERIFY(harness.shows("appearance-presets"));
        QVERIFY(harness.click("pos-dialog-close"));
        QTRY_VERIFY(!harness.object("appearance-dialog"));
        POS_VERIFY_NO_WARNINGS();
    }

    // The standing alert: the alert text and "View", which opens the dialog.
    void failureAlert()
    {
        HealthScreen screen;
        QVERIFY(screen.start());
        PosQmlHarness &harness = screen.harness;
        // The text comes from the health state, the language from the caller. The same language is
        // used for the dialog behind "Ver", whose Spanish title is checked below.
        showPrinterFailureAlert(harness.anchor(), QStringLiteral("es"),
                                QStringLiteral("Front counter"));
        QTRY_VERIFY(harness.object("printer-failure-alert"));
        QCOMPARE(harness.item("pos-snack-bar-text")->property("text").toString(),
                 QStringLiteral("1 impresora con problemas"));
        QCOMPARE(harness.item("pos-snack-bar-action-label")->property("text").toString(),
                 QStringLiteral("Ver"));
        QVERIFY(harness.click("pos-snack-bar-action"));
        QTRY_VERIFY(harness.isOpen("printer-health-dialog"));
        QCOMPARE(harness.object("printer-health-dialog")->property("title").toString(),
                 QStringLiteral("Problema de conexión de impresora"));
        QTRY_VERIFY(!harness.object("printer-failure-alert"));

        // Nothing to say once every printer answers.
        screen.health->recordSuccess(QStringLiteral("kitchen"));
        showPrinterFailureAlert(harness.anchor(), QStringLiteral("es"), QString());
        QVERIFY(!harness.object("printer-failure-alert"));
        POS_VERIFY_NO_WARNINGS();
    }

    void deviceStatusIndicator_data()
    {
        QTest::addColumn<bool>("connected");
        // A QVariant because the level can be missing: an invalid one stands for a battery that
        // has not been read yet and shows as "--%".
        QTest::addColumn<QVariant>("level");
        QTest::addColumn<bool>("charging");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("before the first reading")
            << true << QVariant() << false << true << "--%"
            << "Realtime connected\nChecking battery";
        QTest::newRow("reconnecting, 80 % on the charger")
            << false << QVariant(80) << true << true << "80%"
            << "Realtime reconnecting\nBattery 80% · charging";
        // The label still says 80%, but the battery is hidden and the tooltip calls it
        // unavailable: `available` wins over a level left from before.
        QTest::newRow("no battery") << true << QVariant(80) << false << false << "80%"
                                    << "Realtime connected\nBattery unavailable";
    }

    void deviceStatusIndicator()
    {
        QFETCH(bool, connected);
        QFETCH(QVariant, level);
        QFETCH(bool, charging);
        QFETCH(bool, available);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        PosQmlHarness harness(QSize(400, 200), QStringLiteral(
            "DeviceStatusIndicator { objectName: \"status\"; langCode: \"en\" }"));
        QQuickItem *status = harness.item("status");
        status->setProperty("connected", connected);
        status->setProperty("batteryLevel", level);
        status->setProperty("batteryCharging", charging);
        status->setProperty("batteryAvailable", available);
        QCOMPARE(status->height(), 38.0);
        QCOMPARE(status->property("tooltipText").toString(), tooltip);
        QCOMPARE(harness.item("battery-label")->property("text").toString(), label);
        QCOMPARE(harness.item("device-status-battery")->isVisible(), available);
        // The bolt needs both flags; charging alone does not show it when there is no battery.
        QCOMPARE(harness.item("battery-bolt")->isVisible(), available && charging);
        // An invalid level becomes nullopt, not 0, so that an unread battery is not coloured as an
        // empty one.
        QCOMPARE(harness.item("battery-fill")->property("color").value<QColor>(),
                 batteryFillColor(level.isValid() ? std::optional(level.toInt()) : std::nullopt));
        for (int bar = 0; bar < signalBarCount; ++bar) {
            QCOMPARE(harness.item(QStringLiteral("signal-bar-%1").arg(bar))
                         ->property("color").value<QColor>(),
                     signalBarColor(connected, bar));
        }
        POS_VERIFY_NO_WARNINGS();
    }

    // A desktop without a battery to read (here: no system bus at all) shows the bars alone.
    void desktopWithoutABattery()
    {
        PosQmlHarness harness(QSize(400, 200), QStringLiteral(R"(
            Loader {
                objectName: "loader"
                active: false
                sourceComponent: DeviceStatusIndicator {
                    objectName: "status"
                    langCode: "en"
                    connected: true
                    batteryLevel: DeviceStatus.batteryLevel
                    batteryCharging: DeviceStatus.batteryCharging
                    batteryAvailable: DeviceStatus.batteryAvailable
                }
            })"));
        // Has to come before the Loader is activated, since the DeviceStatus bindings read the
        // battery service as soon as the indicator is created.
        harness.scope().override(posBatteryServiceProvider, [](Scope &) {
            std::shared_ptr<PosBatteryService> service = std::make_shared<UPowerBatteryService>(
                QDBusConnection(QStringLiteral("no-bus")));
            return std::make_unique<std::shared_ptr<PosBatteryService>>(std::move(service));
        });
        harness.item("loader")->setProperty("active", true);
        // Waits until the controller has found that there is no battery; the indicator is checked
        // only after that.
        QTRY_VERIFY(!harness.scope().read(deviceStatusControllerProvider).batteryAvailable());
        QQuickItem *status = harness.item("status");
        QVERIFY(!harness.item("device-status-battery")->isVisible());
        QCOMPARE(status->property("tooltipText").toString(),
                 QStringLiteral("Realtime connected\nBattery unavailable"));
        POS_VERIFY_NO_WARNINGS();
    }

    // Reading a row: "1 2 3" then "4 1 2 3 > 5 4 1 2 3" is two turns, and the second replaces the
    // list twice before the views get a chance to update.
    void noticeCardsFollowTheList_data()
    {
        // Each turn lists the notice lists (newest first, "*" put aside, "-" none) the
        // controller holds one after the other in that turn, with no frame drawn between them.
        QTest::addColumn<QStringList>("turns");
        QTest::newRow("one new notice a turn")
            << QStringList{"1 2 3", "4 1 2 3", "5 4 1 2 3"};
        QTest::newRow("two new notices in one turn")
            << QStringList{"1 2 3", "4 1 2 3 > 5 4 1 2 3"};
        QTest::newRow("a full shelf, two newer in one turn")
            << QStringList{"1 2 3 4 5", "6 1 2 3 4 5 > 7 6 1 2 3 4 5"};
        QTest::newRow("one arrives as another leaves")
            << QStringList{"1 2 3 4", "5 1 2 4 > 6 5 1 2"};
        QTest::newRow("list emptied, then recovered notices one by one")
            << QStringList{"1 2 3", "- > 8 > 9 8 > 10 9 8"};
        // With 1 and 2 put aside, the shelf moves from 1 2 3 4 5 to 7 3 4 5 6, then to 7 1 2 3 4
        // once they are back, while the panel lists all seven throughout.
        QTest::newRow("put aside and back")
            << QStringList{"1 2 3 4 5 6", "1* 2* 3 4 5 6 > 7 1* 2* 3 4 5 6", "7 1 2 3 4 5 6"};
        QTest::newRow("order changes")
            << QStringList{"1 2 3", "3 1 2 > 4 3 1 2", "2 4"};
        // The first place of an id counts: "4 1 2 4 3" must show as 4 1 2 3.
        QTest::newRow("an id listed twice")
            << QStringList{"1 2 3", "4 1 2 4 3"};
    }

    // After every turn each container shows one card per notice it lists, in the list's order,
    // each with its own notice's title: the shelf the first five not put aside, the side panel
    // every one.
    void noticeCardsFollowTheList()
    {
        QFETCH(QStringList, turns);
        NoticeViews views;
        QVERIFY(views.start());
        for (const QString &turn : std::as_const(turns)) {
            // Cleared for each state, so after the loop it holds the last list of the turn, the
            // one the views must end up showing.
            QList<PosRealtimeNotice> notices;
            for (const QString &state : turn.split(QLatin1Char('>'))) {
                notices.clear();
                for (const QString &word : state.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    if (word != QLatin1String("-"))
                        notices.append(sequenceNotice(word));
                }
                // The lists of a turn are set back to back without returning to the event loop, so
                // the views have to cope with several changes at once.
                views.realtime().replaceNoticeState(notices);
            }
            // Works out the expected ids apart from the views: the first mention of each id for
            // the panel, and the first five of those not put aside for the shelf.
            QList<qint64> all;
            QList<qint64> shelf;
            for (const PosRealtimeNotice &notice : std::as_const(notices)) {
                if (all.contains(notice.eventId))
                    continue;
                all.append(notice.eventId);
                if (!notice.hiddenFromPopup && shelf.size() < 5)
                    shelf.append(notice.eventId);
            }
            bool shelfTitles = false;
            bool panelTitles = false;
            // QTRY_COMPARE calls shown() again on each try, so panelTitles belongs to the same
            // look at the cards as the ids that matched.
            QTRY_COMPARE(views.shown("realtime-message-side-panel", &panelTitles), all);
            QVERIFY2(panelTitles, qPrintable(turn));
            if (!shelf.isEmpty()) {
                QTRY_COMPARE(views.shown("realtime-notice-shelf", &shelfTitles), shelf);
                QVERIFY2(shelfTitles, qPrintable(turn));
            }
        }
        POS_VERIFY_NO_WARNINGS();
    }

    // A notice built in one language shows its title in the language the cashier changes to; a
    // notice with no text at all takes no room.
    void noticeTextsFollowTheLanguage()
    {
        NoticeViews views;
        QVERIFY(views.start());
        PosRealtimeEnvelope event;
        event.eventId = 41;
        event.eventType = QStringLiteral("payment.manual_transfer.proof_submitted");
        event.payload = QJsonObject{{"id", 5104}, {"status", "reviewing"},
                                    {"display_number", "A24"}, {"amount_minor", 3120}};
        // Both notices are built with the same time, so the language is the only thing that
        // differs between them.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto notice = PosRealtimeEvents::noticeFromEvent(event, QStringLiteral("en"), now);
        QVERIFY(notice);
        PosRealtimeNotice textless;
        textless.eventId = 42;
        textless.eventType = QStringLiteral("catalog.changed");
        // The textless notice comes first, where a card for it would be easy to see: shown() would
        // then return 42 before 41.
        views.realtime().replaceNoticeState({textless, *notice});
        const QString card = QStringLiteral("realtime-notice-card-41");
        // Gives an empty text while the card is not there yet, so the QTRY checks keep trying
        // instead of reading from a null item.
        auto title = [&] {
            QQuickItem *shown = QuickWindowDriver::item(
                QuickWindowDriver::item(views.harness.item("realtime-notice-shelf"), card),
                QStringLiteral("realtime-notice-title"));
            return shown ? shown->property("text").toString() : QString();
        };
        QTRY_COMPARE(title(), QStringLiteral("Transfer payment under review"));
        QCOMPARE(views.shown("realtime-notice-shelf"), QList<qint64>{41});

        // The controller's list is not replaced after this, so the English notice it still holds
        // has to be worded anew by the card itself.
        await(views.harness.scope().read(cashierControllerProvider).setLanguage("zh-CN"));
        // Builds the expected title from the same event, so the test does not depend on the exact
        // Chinese wording.
        const auto chinese = PosRealtimeEvents::noticeFromEvent(event, QStringLiteral("zh-CN"), now);
        QTRY_COMPARE(title(), chinese->title);
        POS_VERIFY_NO_WARNINGS();
    }

    // The sync and updates page in the management frame: its tiles and the update controls.
    void offlineSyncPage()
    {
        // No language is set and no one signs in, so the page shows its texts in the first
        // language and tile 2 reports the link as reconnecting.
        PosQmlHarness harness(QSize(800, 600),
                              QStringLiteral("OfflineSyncPage { anchors.fill: parent }"));
        QTRY_VERIFY(harness.item("offline-sync-page"));
        QCOMPARE(harness.item("management-page-title")->property("text").toString(),
                 QStringLiteral("同步与更新")); // the terminal's first language
        QTRY_VERIFY(harness.shows("offline-sync-tile-0"));
        QVERIFY(harness.shows("offline-sync-update-tile-0"));
        QVERIFY(harness.item("pos-update-controls"));
        QCOMPARE(harness.item("offline-sync-tile-2-value")->property("text").toString(),
                 QStringLiteral("正在重连"));
        POS_VERIFY_NO_WARNINGS();
    }
};

// PrinterRig and TestShellViews declare Q_OBJECT in a source file, so the generated moc code has
// to be included here, after both classes are complete.
QTEST_MAIN(TestShellViews)
#include "tst_shell_views.moc"
