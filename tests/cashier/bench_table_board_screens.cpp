// The table board against the demo restaurant on 127.0.0.1: renders the board, the table-choice
// banner, the order picker, the move dialog and a table's orders (a paid order rejected there)
// into PNG files, to look at them, then measures a board of 200 tables with 50 pulsing.
//   bench_table_board_screens [folder] [languages]     the screens
//   bench_table_board_screens --bench                  frame times and the time to apply a refresh

#include "auth/session_test_fixture.h"
#include "cashier/cashier_demo_device.h"
#include "core/pos_async.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "shared/data/api/pos_api_client.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secret_store.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/presentation/open_orders_dialog.h"
#include "features/cashier/presentation/table_board.h"
#include "shared/i18n/pos_locale.h"
#include "support/quick_window_driver.h"
#include "support/shot_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <functional>

// Exercises the QML table board in one of two modes chosen by the first argument. For pictures,
// each combination of scene, language and window size starts a fresh device and demo restaurant,
// signs in, runs the scene's optional preparation, opens the window, runs the scene's steps and
// saves a grab. For timing, one scope is filled with generated tables through replaceState, then
// frame gaps and the cost of replacing the state are printed. Both modes depend on event-loop
// waits between steps, because loading and drawing go on after the calls return.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A window like the application's, the cashier workspace (or the board alone) filling it.

struct Scene {
    // Also the first part of the PNG's file name, so two scenes with one name would overwrite each
    // other's pictures.
    const char *name;
    std::function<void(ShotWindow &, CashierController &)> steps;
    // What the day holds first, once signed in.
    std::function<void(DemoRestaurant &, Scope &)> before = {};
};

// Table 14's party bill, C04's 9.60 in it, paid while C04 waits for the restaurant.
void payWhileC04Waits(DemoRestaurant &demo, Scope &scope)
{
    // Changes the demo server's own record in place instead of sending a request, which puts C04
    // back among the orders waiting for acceptance.
    demo.findChild<DemoBackoffice *>()
        ->orderRecord(DemoCheckout::secondPartyOrderId)
        ->insert("status", "submitted");
    const std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
    await(client->openShift(20000, {}));
    // The payment below copies its bill id and amount from this answer, so it settles the whole
    // bill whatever the demo's prices are.
    const QJsonObject bill =
        await(client->createSettlementBill({DemoCheckout::partyOrderId}, DemoCheckout::sharedPartyId));
    PosApiClient::PaymentRequest payment;
    payment.settlementBillId = bill.value("id").toInteger();
    payment.paymentMethodId = DemoBackoffice::cashMethodId;
    payment.amountMinor = bill.value("total_minor").toInteger();
    await(client->createPayment(payment));
}

// C04 rejected from Table 14's orders: staff are told its money must go back.
void rejectPaidC04(ShotWindow &shot)
{
    // The id is part of the reject button's object name, so the click lands on C04's row and not
    // on another order of the same table.
    const qint64 c04 = DemoCheckout::secondPartyOrderId;
    showOpenOrdersDialog(shot.item("anchor"), DemoCheckout::sharedPartyId + 100,
                         QStringLiteral("Table 14"));
    (void)QTest::qWaitFor(
        [&] { return shot.shows(QStringLiteral("open-orders-reject-%1").arg(c04)); }, 5000);
    shot.click(QStringLiteral("open-orders-reject-%1").arg(c04));
    (void)QTest::qWaitFor([&] { return shot.shows("pos-confirm-dialog-confirm"); }, 5000);
    // The wait after this click lasts until the refund notice exists, for at most 5 s, so that the
    // picture main takes shows the outcome.
    shot.click("pos-confirm-dialog-confirm");
    (void)QTest::qWaitFor([&] { return shot.object("rejected-order-refund-due"); }, 5000);
}

// Searches the window's whole object tree by type and gives null when no board is in it, so
// callers test the pointer before using it.
TableBoardState *boardOf(ShotWindow &shot)
{
    return shot.window()->findChild<TableBoardState *>();
}

// A board of `count` tables in four areas, `pulsing` of them waiting for an acceptance.
QList<DiningTable> manyTables(int count, int pulsing, int round)
{
    QList<DiningTable> tables;
    // A higher round moves the opening time back by a minute: round 3 gives 3780 s, or 63 minutes.
    // Guests (2 to 4) and the amount due change with the round too, so successive rounds differ in
    // what the cards show.
    const QDateTime opened = QDateTime::currentDateTimeUtc().addSecs(-3600 - round * 60);
    for (int i = 0; i < count; ++i) {
        DiningTable table;
        // Ids depend on the index alone, so a refresh brings new values for the same tables and
        // not a new set of tables.
        table.tableId = i + 1;
        table.id = QStringLiteral("t%1").arg(table.tableId);
        table.name = QStringLiteral("T%1").arg(table.tableId);
        table.areaName = QStringLiteral("Area %1").arg(i % 4);
        table.capacity = 4;
        // Even indexes are occupied, 100 of 200 tables. As the area is i % 4, they all fall in
        // Area 0 and Area 2, while Areas 1 and 3 hold free tables.
        if (i % 2 == 0) {
            table.occupied = true;
            table.sessionId = 1000 + i;
            table.openedAt = opened;
            table.guestCount = 2 + round % 3;
            table.openOrderCount = 1;
            // Only even indexes reach this line, hence the doubled limit: with 50 pulsing, i runs
            // 0, 2, ... 98, which is 50 tables. The count must be at least twice the pulsing
            // number to give them all.
            table.operationalState = i < 2 * pulsing ? QStringLiteral("waiting_acceptance")
                                                     : QStringLiteral("in_service");
            table.pendingAcceptanceCount = i < 2 * pulsing ? 1 : 0;
            DiningTableOrderSummary order;
            order.id = 5000 + i;
            order.label = QStringLiteral("D%1").arg(order.id);
            table.orderSummaries = {order};
            // Only the third amount follows the round, 2505 in round 5, which is enough to change
            // the card.
            table.billingSummary = DiningTableBillingSummary{2500, 0, 2500 + round, "EUR"};
        }
        tables.append(table);
    }
    return tables;
}

int bench()
{
    Scope scope;
    // Both overrides come before the first read, so the session and cashier controllers are built
    // on memory stores and leave no settings behind.
    scope.override(posPreferencesStoreProvider,
                   [](Scope &) { return std::make_unique<InMemoryPreferencesStore>(); });
    scope.override(posSecretStoreProvider,
                   [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
    // The session restores itself first; its rebuild would discard the board's tables.
    const PosSessionController &session = scope.read(posSessionControllerProvider);
    (void)QTest::qWaitFor([&] { return session.state().phase != PosSessionPhase::loading; });
    CashierController &cashier = scope.read(cashierControllerProvider);
    await(cashier.setLanguage("en"));
    // Works on a copy and hands it back whole, so the fields not set here keep what the controller
    // already had.
    CashierState state = cashier.state();
    state.tables = manyTables(200, 50, 0);
    state.rightMode = CashierRightMode::tables;
    cashier.replaceState(state);
    ShotWindow shot(scope, QSize(1280, 800), false,
                    ShotWindow::anchorItem(QStringLiteral("TableBoard"),
                                           QStringLiteral("cashier: Cashier")));
    if (!shot.window())
        return 1;
    // Lets the first layout and drawing finish, so that start-up frames stay out of the measured
    // gaps.
    QTest::qWait(500);

    // Frame times while 50 cards pulse: the time between swapped frames over 3 seconds.
    QList<qint64> gaps;
    QElapsedTimer clock;
    clock.start();
    // Minus one means no frame yet: the first swap only sets the starting point, so 181 swaps give
    // 180 gaps.
    qint64 last = -1;
    QObject::connect(shot.window(), &QQuickWindow::frameSwapped, [&] {
        const qint64 at = clock.nsecsElapsed();
        if (last >= 0)
            gaps.append(at - last);
        last = at;
    });
    QTest::qWait(3000);
    if (gaps.isEmpty())
        qInfo("no frames were drawn (exposed: %d)", int(shot.window()->isExposed()));

    // Sorting lets the median and percentile be read by position: of 180 gaps, the median is at
    // index 90 and the 95th percentile at 171. Both indexes stay below the size as long as the
    // list isn't empty.
    std::sort(gaps.begin(), gaps.end());
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    if (!gaps.isEmpty())
        qInfo("frames: %lld in 3 s; frame gap median %.2f ms, 95th %.2f ms, max %.2f ms",
              qint64(gaps.size()), ms(gaps.at(gaps.size() / 2)),
              ms(gaps.at(gaps.size() * 95 / 100)), ms(gaps.constLast()));

    // A table refresh: the same 200 tables with new durations, guests and dues, applied to the
    // state and the board's model.
    TableBoardState *board = boardOf(shot);
    QList<qint64> applies;
    // Starts at 1 because round 0 is already on the board, so even the first refresh brings
    // changed values.
    for (int round = 1; round <= 50; ++round) {
        CashierState next = cashier.state();
        next.tables = manyTables(200, 50, round);
        QElapsedTimer timer;
        // Started after the tables are generated, so the figure covers replaceState and what it
        // triggers directly, not building the data or drawing later frames.
        timer.start();
        cashier.replaceState(next);
        applies.append(timer.nsecsElapsed());
    }
    std::sort(applies.begin(), applies.end());
    qInfo("refresh of 200 tables applied to the model: median %.3f ms, max %.3f ms (%d rows)",
          ms(applies.at(applies.size() / 2)), ms(applies.constLast()),
          board ? board->cards()->rowCount() : -1);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded; a later
    // call has no effect.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Sends standard paths to Qt's test locations, so a run doesn't touch the user's own settings
    // and caches. It must precede the first use of such a path.
    QStandardPaths::setTestModeEnabled(true);
    if (argc > 1 && QByteArray(argv[1]) == "--bench")
        return bench();
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/table-board-shots");
    QDir().mkpath(out);
    // A comma-separated list such as "en,ar". Arabic is among the defaults to show the mirrored
    // layout.
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};

    const QList<Scene> scenes{
        {"board", [](ShotWindow &, CashierController &) {}},
        {"banner",
         [](ShotWindow &, CashierController &cashier) {
             cashier.orderContext().beginTableSelectionForNewTicket();
             cashier.setRightMode(CashierRightMode::tables);
         }},
        {"picker",
         [](ShotWindow &shot, CashierController &) {
             // Without a board the tap is skipped, and the picture shows the workspace as it is.
             if (TableBoardState *board = boardOf(shot))
                 board->tapTable(DemoCashier::busyTableId);
         }},
        {"move",
         [](ShotWindow &shot, CashierController &) {
             if (TableBoardState *board = boardOf(shot))
                 board->moveTable(DemoCashier::paidTableId);
         }},
        {"table-orders",
         [](ShotWindow &shot, CashierController &) {
             if (TableBoardState *board = boardOf(shot))
                 board->viewOrders(DemoCashier::busyTableId);
         }},
        {"order-search",
         [](ShotWindow &shot, CashierController &) {
             showOpenOrdersDialog(shot.item("anchor"));
         }},
        {"rejected-paid", [](ShotWindow &shot, CashierController &) { rejectPaidC04(shot); },
         payWhileC04Waits},
    };
    // With the 7 scenes and the 3 default languages, these two sizes give 42 pictures.
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // Made anew for each picture, so orders rejected or paid in one scene don't show
                // in the next. The order of declaration matters: the window goes first at the end
                // of the round, then the demo, then the device whose cloud and scope they use.
                SessionDevice device;
                DemoRestaurant demo(device.cloud, 9);
                CashierController &cashier = signInAtDemo(device);
                if (scene.before)
                    scene.before(demo, *device.scope);
                // The catalog is awaited again after this, since the language change can load it
                // anew.
                await(cashier.setLanguage(lang));
                (void)QTest::qWaitFor(
                    [&] { return cashier.state().catalogStatus == CatalogStatus::ready; });
                cashier.setRightMode(CashierRightMode::tables);
                // Created before the window, so warnings given while its QML loads are recorded
                // too.
                WarningRecorder warnings;
                const bool rightToLeft =
                    posLocaleFromCode(lang).textDirection() == Qt::RightToLeft;
                ShotWindow shot(*device.scope, size, rightToLeft,
                                ShotWindow::anchorItem(QStringLiteral("CashierWorkspace")));
                if (!shot.window())
                    return 1;
                QTest::qWait(400);
                scene.steps(shot, cashier);
                // Gives dialogs opened by the steps time to load and finish their animation before
                // the grab.
                QTest::qWait(900);
                // For example "picker-ar-800x600.png" in the output folder.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                shot.window()->grabWindow().save(file);
                for (const QString &warning : WarningRecorder::warnings())
                    qInfo().noquote() << scene.name << lang << "warning:" << warning;
            }
        }
    }
    return 0;
}
