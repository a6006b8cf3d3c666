// How soon a tap shows: from the press and release of a button to the first frame that shows
// what the tap did, for two buttons of the cashier screen, each beside a trivial Qt Quick
// Controls counterpart in the same process, timed the same way. The taps alternate between the
// two, so both see the same machine.
//
//   bench_cashier_tap [taps] [--frames]      (default 200 of each)
//
// dish: the add button of a dish card (the demo restaurant's menu, a takeaway ticket, a window of
//   1280x800) to the frame that shows the ticket's new line; against a Material Button that
//   appends a row to a ListView in a window of the same size. Each tap adds a new line: once all
//   the dishes in view are on the ticket, it is emptied, outside the timing.
// settle: the Settle button of a loaded order's ticket to the first frame that shows the
//   settlement dialog (its data still on the way from the demo restaurant on 127.0.0.1); against
//   a Material Dialog opened by a Button.
//
// --frames: what one frame costs on each window when nothing but a repaint is asked for, with
//   its content and with its content hidden (what the window itself costs: clearing and
//   presenting 1280x800), before the taps.
//
// Run it under Xvfb for real frames:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/bench_cashier_tap 500

#include "checkout/checkout_dialog_probe.h"
#include "checkout/checkout_fixture.h"
#include "core/scope.h"
#include "demo/demo_catalog.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/data/pos_secret_store.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/settlement_controller.h"
#include "features/cashier/presentation/ticket_panel_state.h"
#include "shared/preferences/pos_preferences_store.h"
#include "support/in_memory_preferences_store.h"
#include "support/bench_figures.h"
#include "support/in_memory_secret_store.h"
#include "support/shot_window.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <atomic>
#include <chrono>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

qint64 monotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Times taps on one window. A frame counts once its own synchronisation saw the outcome: a frame
// swapped after the tap may still be one synchronised before it. The GUI thread waits while a
// frame synchronises, so its items can be looked at then.
class TapTimer
{
public:
    explicit TapTimer(QQuickWindow *window) : m_window(window)
    {
        QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window,
            [this] {
                if (m_armed && !m_seen && m_shown && m_shown()) {
                    m_seen = true;
                    m_syncNs = monotonicNs();
                }
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                m_lastFrameNs = monotonicNs();
                if (!m_armed || !m_seen)
                    return;
                m_armed = false;
                m_shownAtNs = m_lastFrameNs.load();
                QMetaObject::invokeMethod(&m_loop, "quit", Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }

    // Milliseconds from the tap at `point` to the first frame that saw `shown`; negative when
    // none came within five seconds.
    double tap(QPoint point, std::function<bool()> shown)
    {
        m_shown = std::move(shown);
        m_seen = false;
        m_armed = true;
        const qint64 start = monotonicNs();
        m_startNs = start;
        QTest::mouseClick(m_window, Qt::LeftButton, {}, point);
        // One time-out per tap: a timer left from an earlier tap would end this wait early.
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        timeout.start(5000);
        if (m_armed)
            m_loop.exec();
        const bool seen = !m_armed;
        m_armed = false;
        return seen ? double(m_shownAtNs - start) / 1e6 : -1;
    }

    // Milliseconds from the last tap to the synchronisation that first saw its outcome: the
    // part of the time spent before the frame is drawn.
    double lastSyncMs() const { return double(m_syncNs - m_startNs) / 1e6; }

    // Until no frame has come for a while (a ripple or a transition has ended).
    void waitQuiet()
    {
        const qint64 deadline = monotonicNs() + 3'000'000'000;
        m_lastFrameNs = monotonicNs();
        while (monotonicNs() < deadline && monotonicNs() - m_lastFrameNs < 150'000'000)
            QTest::qWait(20);
    }

private:
    QQuickWindow *m_window;
    QEventLoop m_loop;
    std::function<bool()> m_shown;
    std::atomic<bool> m_armed { false };
    std::atomic<bool> m_seen { false };
    std::atomic<qint64> m_lastFrameNs { 0 };
    std::atomic<qint64> m_shownAtNs { 0 };
    std::atomic<qint64> m_syncNs { 0 };
    qint64 m_startNs = 0;
};

// Median milliseconds from asking `window` to repaint to the swap of the frame, over `frames`
// frames with a pause between them, so that each is drawn on its own.
double steadyFrameMs(QQuickWindow *window, int frames)
{
    QEventLoop loop;
    std::atomic<qint64> swappedNs { 0 };
    const QMetaObject::Connection swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            swappedNs = monotonicNs();
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // One time-out, started afresh for each frame: a time-out left from an earlier frame
    // would end a later wait early.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QList<double> times;
    for (int i = 0; i < frames; ++i) {
        QTest::qWait(5);
        const qint64 start = monotonicNs();
        swappedNs = 0;
        window->update();
        timeout.start(2000);
        loop.exec();
        if (swappedNs > start)
            times.append(double(swappedNs - start) / 1e6);
    }
    QObject::disconnect(swapped);
    return median(times);
}

void reportFrames(const char *what, QQuickWindow *window)
{
    const double whole = steadyFrameMs(window, 60);
    window->contentItem()->setVisible(false);
    const double bare = steadyFrameMs(window, 60);
    window->contentItem()->setVisible(true);
    std::printf("frame   %-8s median %6.2f ms with its content, %6.2f ms with it hidden\n", what,
        whole, bare);
    std::fflush(stdout);
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void report(const char *what, const QList<double> &terminal, const QList<double> &trivial)
{
    std::printf("%-7s terminal: median %6.1f ms, p90 %6.1f ms   trivial: median %6.1f ms, p90 "
                "%6.1f ms   ratio of medians %.2f\n",
        what, median(terminal), percentile(terminal, 0.9), median(trivial),
        percentile(trivial, 0.9), median(terminal) / qMax(0.001, median(trivial)));
    std::fflush(stdout);
}

// The trivial counterparts: a Button that appends to a ListView, and one that opens a Dialog.
const char *trivialWindow = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 1280; height: 800; visible: true
    Material.theme: Material.Light
    ListModel { id: rows }
    Button { objectName: "append"; x: 20; y: 20; text: "Add"; onClicked: rows.append({ name: "Row " + rows.count }) }
    Button { objectName: "open"; x: 140; y: 20; text: "Settle"; onClicked: dialog.open() }
    ListView {
        objectName: "rows"; x: 20; y: 80; width: 420; height: 700; model: rows
        delegate: ItemDelegate { required property string name; width: 420; text: name }
    }
    Dialog {
        id: dialog; objectName: "dialog"; anchors.centerIn: parent; width: 600; modal: true
        title: "Payment"; standardButtons: Dialog.Ok | Dialog.Cancel
        Label { text: "Due 23.50" }
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QStandardPaths::setTestModeEnabled(true);
    int taps = 200;
    bool frames = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--frames") == 0)
            frames = true;
        else
            taps = qMax(1, QString::fromLocal8Bit(argv[i]).toInt());
    }

    FakeCloud cloud;
    if (!cloud.listen())
        return 1;
    DemoRestaurant demo(cloud, 9);
    std::shared_ptr<PosApiClient> client = signInToDemo(cloud.baseUrl());
    (void)await(client->openShift(20000, {}));

    Scope scope;
    scope.override(posPreferencesStoreProvider,
        [](Scope &) { return std::make_unique<InMemoryPreferencesStore>(); });
    scope.override(posSecretStoreProvider,
        [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
    signInScope(scope, client);
    settleThroughDemo(scope, client, true);
    CashierController &cashier = scope.read(cashierControllerProvider);
    await(cashier.setLanguage(QStringLiteral("en")));
    ShotWindow shot(scope, QSize(1280, 800), false,
        ShotWindow::anchorItem(QStringLiteral("CashierWorkspace")));
    if (!shot.window())
        return 1;
    // The demo menu as the service sends it, on a takeaway ticket.
    (void)QTest::qWaitFor([&] { return cashier.state().catalogStatus == CatalogStatus::ready; });
    const CashierCatalog catalog = buildCatalogFromApi(cashier.state().currency,
        DemoCatalog::menus(DemoRestaurant::harbourRestaurantId, QStringLiteral("en"),
            QStringLiteral("takeaway"), 0, cloud.baseUrl() + QStringLiteral("/demo/menu/")),
        {}, QDateTime::currentDateTimeUtc());
    cashier.replaceState(cashier.catalogState(catalog, cashier.state())
                             .copyWith({ .orderType = QStringLiteral("takeaway") }));
    QTest::mouseMove(shot.window(), QPoint(shot.window()->width() - 1, 0));

    QQmlApplicationEngine trivialEngine;
    trivialEngine.loadData(trivialWindow);
    auto *trivial = qobject_cast<QQuickWindow *>(trivialEngine.rootObjects().value(0));
    if (!trivial || !QTest::qWaitForWindowExposed(trivial))
        return 1;
    QuickWindowDriver trivialDriver;
    trivialDriver.setWindow(trivial);

    TapTimer terminalTimer(shot.window());
    TapTimer trivialTimer(trivial);
    terminalTimer.waitQuiet();
    trivialTimer.waitQuiet();
    if (frames) {
        reportFrames("terminal", shot.window());
        reportFrames("trivial", trivial);
    }

    // Dishes a tap adds at once: no choices to make, on sale, in view.
    QStringList dishes;
    for (const MenuItem &item : cashier.state().visibleItems()) {
        if (!item.soldOut && !item.hasConfiguration())
            dishes.append(item.id);
    }
    QList<QPoint> dishButtons;
    for (const QString &id : dishes) {
        QQuickItem *button = shot.item(QStringLiteral("menu-item-add-") + id);
        if (button && button->isVisible() && centreOf(button).y() < 760)
            dishButtons.append(centreOf(button));
    }
    auto *ticketLines = qobject_cast<TicketLineListModel *>(
        shot.item(QStringLiteral("ticket-panel-lines"))->property("model").value<QObject *>());
    QQuickItem *rows = trivialDriver.item(QStringLiteral("rows"));
    QObject *rowModel = rows ? rows->property("model").value<QObject *>() : nullptr;
    if (dishButtons.isEmpty() || !ticketLines || !rowModel) {
        std::fprintf(stderr, "the screens are not as expected\n");
        return 1;
    }
    const QPoint append = centreOf(trivialDriver.item(QStringLiteral("append")));

    QList<double> dishTimes;
    QList<double> appendTimes;
    QList<double> syncTimes;
    QList<double> trivialSyncTimes;
    for (int i = 0; i < taps; ++i) {
        // A new line each time: the ticket is emptied once every dish has been added.
        if (i % dishButtons.size() == 0) {
            cashier.replaceState(
                cashier.state().copyWith({ .lines = QList<TicketLine> {}, .clearSelectedLineId = true }));
            QMetaObject::invokeMethod(rowModel, "clear");
            terminalTimer.waitQuiet();
            trivialTimer.waitQuiet();
        }
        const int lines = ticketLines->rowCount();
        const double dish = terminalTimer.tap(dishButtons.at(i % dishButtons.size()),
            [&] { return ticketLines->rowCount() > lines; });
        syncTimes.append(terminalTimer.lastSyncMs());
        terminalTimer.waitQuiet();
        const int count = rows->property("count").toInt();
        const double row
            = trivialTimer.tap(append, [&] { return rows->property("count").toInt() > count; });
        trivialSyncTimes.append(trivialTimer.lastSyncMs());
        trivialTimer.waitQuiet();
        if (dish < 0 || row < 0) {
            std::fprintf(stderr, "tap %d showed nothing (dish %.1f ms, append %.1f ms)\n", i, dish,
                row);
            return 1;
        }
        dishTimes.append(dish);
        appendTimes.append(row);
    }
    report("dish", dishTimes, appendTimes);
    std::printf("dish    median to the synchronisation that saw the new line: terminal %6.1f ms, "
                "trivial %6.1f ms; the rest is drawing the frame\n",
        median(syncTimes), median(trivialSyncTimes));

    // A loaded, unpaid table order of the demo restaurant on the ticket.
    const QList<MenuItem> items = cashier.state().items;
    TicketLine line;
    line.id = items.value(0).id + QStringLiteral("|s501");
    line.name = items.value(0).name;
    line.quantity = 1;
    line.unitPriceMinor = 2350;
    line.menuItemId = items.value(0).menuItemId;
    line.orderItemId = 501;
    line.submitted = true;
    line.serverTotalMinor = 2350;
    cashier.replaceState(cashier.state().copyWith({ .orderType = QStringLiteral("dine_in") }));
    cashier.replaceState(cashier.state().copyWith({ .ticketNo = QStringLiteral("C01"),
        .tableName = QStringLiteral("A1"),
        .lines = QList<TicketLine> { line },
        .selectedTableId = 1,
        .appendOrderId = DemoCheckout::tableOrderId,
        .appendOrderLabel = QStringLiteral("C01"),
        .appendModeActive = false,
        .loadedTableSessionPartyId = 7,
        .loadedOrderStatus = QStringLiteral("accepted"),
        .loadedOrderPaymentStatus = QStringLiteral("unpaid"),
        .loadedBillId = 88,
        .loadedBillTotalMinor = 2350,
        .loadedBillPaidMinor = 0 }));
    terminalTimer.waitQuiet();
    QQuickItem *settleButton = shot.item(QStringLiteral("ticket-action-settlement"));
    QObject *plainDialog = trivialDriver.object(QStringLiteral("dialog"));
    if (!settleButton || !settleButton->isEnabled() || !plainDialog) {
        std::fprintf(stderr, "the Settle button is not there\n");
        return 1;
    }
    const QPoint settle = centreOf(settleButton);
    const QPoint open = centreOf(trivialDriver.item(QStringLiteral("open")));
    const auto dialogShown = [&shot] {
        QObject *dialog = shot.object(QStringLiteral("settlement-dialog"));
        return dialog && dialog->property("visible").toBool();
    };
    QList<double> settleTimes;
    QList<double> dialogTimes;
    for (int i = 0; i < taps; ++i) {
        const double settled = terminalTimer.tap(settle, dialogShown);
        // Closed once its data has come, as a cashier would see it.
        (void)QTest::qWaitFor([&] {
            QObject *dialog = shot.object(QStringLiteral("settlement-dialog"));
            auto *state = dialog ? dialog->property("session").value<QObject *>() : nullptr;
            return state && state->property("view").toString() != u"progress";
        });
        if (QObject *dialog = shot.object(QStringLiteral("settlement-dialog"))) {
            QMetaObject::invokeMethod(
                dialog->property("session").value<QObject *>(), "dismiss");
        }
        (void)QTest::qWaitFor([&] { return !shot.object(QStringLiteral("settlement-dialog")); });
        terminalTimer.waitQuiet();
        const double opened = trivialTimer.tap(
            open, [plainDialog] { return plainDialog->property("visible").toBool(); });
        (void)QTest::qWaitFor([&] { return plainDialog->property("opened").toBool(); });
        QMetaObject::invokeMethod(plainDialog, "close");
        (void)QTest::qWaitFor([&] { return !plainDialog->property("visible").toBool(); });
        trivialTimer.waitQuiet();
        if (settled < 0 || opened < 0) {
            std::fprintf(stderr, "a dialog did not show\n");
            return 1;
        }
        settleTimes.append(settled);
        dialogTimes.append(opened);
    }
    report("settle", settleTimes, dialogTimes);
    return 0;
}
