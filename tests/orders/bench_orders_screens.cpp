// Renders the order list against the demo restaurant into PNG files, to look at them:
// bench_orders_screens [folder] [languages, comma separated] [scenes, comma separated].

#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
#include "demo/demo_staff_client.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/orders/presentation/orders_page_state.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "orders/orders_page_rig.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"
#include "support/recording_realtime_platform.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>

// Takes window shots of OrdersPage against a demo restaurant in the same process, one for each
// chosen combination of scene, language and window size. A scene pairs a name with a closure that
// drives the page through the harness and its OrdersPageState. For each shot main builds cloud,
// demo, client, harness and page, lets the first loads end, runs the closure and saves the window.
// The scope's overrides and the language have to be in place before the component is created.
// Nothing is compared: a failed setup ends the run with 1, while QML warnings are just printed.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Waits up to 500 ms for a swapped frame, then keeps the event loop running for `ms` more so that
// animations and late layout can finish. A frame that does not come is ignored and the caller goes
// on.
void settle(PosQmlHarness &harness, int ms = 350)
{
    // The spy listens before the update is requested, so the frame that follows cannot slip by
    // unseen.
    QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
    harness.window()->requestUpdate();
    (void)frame.wait(500);
    QTest::qWait(ms);
}

struct Scene {
    // Serves both as the filter on the command line and as a part of the file name, so two scenes
    // of one name would write over each other's shots.
    const char *name;
    std::function<void(PosQmlHarness &, OrdersPageState &)> steps;
    // False gives the page a null client. The steps of such a scene must not read the client from
    // the scope, because the helpers in main dereference it unchecked.
    bool signedIn = true;
};

} // namespace

// The arguments go by position, so naming scenes means naming folder and languages too. `shots
// en,ar list,pickup` gives 2 scenes x 2 languages x 2 sizes = 8 files. Lists are split at the
// comma and not trimmed, so they take no blanks.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Moves the QStandardPaths locations to test folders, away from the user's own files; it has
    // to come before anything asks for a path.
    QStandardPaths::setTestModeEnabled(true);
    // Qt Quick Controls picks its style when it is first loaded, so this must be set before a
    // harness creates an engine.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/orders-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList { "en", "zh-CN", "ar" };
    // An empty list means every scene.
    const QStringList only = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(',') : QStringList();

    // Shows one of the demo's orders by searching its label and tapping its row.
    const auto select = [](PosQmlHarness &h, OrdersPageState &page, const char *label, qint64 id) {
        // The search brings the row into view wherever it stands in the full list. Label and id
        // must belong to the same order: the search goes by the label, the wait and the tap by the
        // id.
        page.searchController()->setText(QLatin1String(label));
        const QString row = QStringLiteral("orders-row-%1").arg(id);
        (void)QTest::qWaitFor([&] { return h.shows(row); }, 3000);
        // The filtered list is laid out again on the next frame; tapping before that could hit the
        // row's old place.
        settle(h, 100);
        h.click(row);
        (void)QTest::qWaitFor([&] { return !page.state().detailLoading; }, 5000);
    };
    // Opens the shift and C01's bill, and pays these amounts of it in cash: the payments' ids.
    const auto payC01 = [](PosQmlHarness &h, const QList<qint64> &amounts) {
        PosApiClient &client = *h.scope().read(posApiClientProvider);
        await(client.openShift(20000, {}));
        const QJsonObject bill = await(client.createSettlementBill({ DemoCheckout::tableOrderId }));
        QList<qint64> ids;
        for (const qint64 amount : amounts) {
            // Amounts are in minor units: 1175 is 11.75, and two of them make up C01's bill of
            // 23.50. The received amount equals the amount paid, so no change is due.
            PosApiClient::PaymentRequest payment;
            payment.settlementBillId = bill.value("id").toInteger();
            payment.paymentMethodId = DemoBackoffice::cashMethodId;
            payment.amountMinor = amount;
            payment.receivedAmountMinor = amount;
            ids.append(await(client.createPayment(payment)).value("id").toInteger());
        }
        return ids;
    };
    // The closures hold `select` and `payC01` by reference, which works because they run inside
    // main, while both still exist.
    const QList<Scene> scenes {
        { "list", [](PosQmlHarness &, OrdersPageState &) {} },
        { "pickup-search",
            [](PosQmlHarness &h, OrdersPageState &page) {
                // Chip and search text work together here. The steps do not wait for the result;
                // the longer settle after each scene covers that.
                h.click("orders-filter-takeaway-chip");
                page.searchController()->setText(QStringLiteral("a0"));
            } },
        { "not-connected", [](PosQmlHarness &, OrdersPageState &) {}, false },
        { "addition",
            [&](PosQmlHarness &h, OrdersPageState &page) {
                select(h, page, "A11", DemoBackoffice::orderWithAdditionId);
            } },
        { "set-menu",
            [&](PosQmlHarness &h, OrdersPageState &page) { select(h, page, "A01", 9001); } },
        { "pickup",
            [&](PosQmlHarness &h, OrdersPageState &page) {
                select(h, page, "A06", DemoBackoffice::takeawayReadyId);
            } },
        { "kitchen",
            [&](PosQmlHarness &h, OrdersPageState &page) { select(h, page, "A07", 9007); } },
        { "options",
            // A takeaway taken at the terminal (D06): large noodles with extra beef, and the
            // lunch set with a large beef rice.
            [&](PosQmlHarness &h, OrdersPageState &page) {
                PosApiClient &client = *h.scope().read(posApiClientProvider);
                const auto dish = [](qint64 id, qint64 category, const QJsonArray &options,
                                      const QJsonArray &parts) {
                    return QJsonObject { { "menu_id", 1 }, { "category_id", category },
                        { "menu_item_id", id }, { "quantity", 1 }, { "options", options },
                        { "combo_selections", parts } };
                };
                const auto pick = [](qint64 id) { return QJsonObject { { "spec_option_id", id }, { "quantity", 1 } }; };
                PosApiClient::OrderRequest order;
                order.orderType = QStringLiteral("takeaway");
                order.langCode = QStringLiteral("en");
                // A set's choices travel as combo selections, each with options of its own: choice
                // 411 of group 41 carries option 212, choice 422 of group 42 carries none.
                order.items = { dish(1001, 10, { pick(112), pick(122) }, {}),
                    dish(4001, 40, {},
                        { QJsonObject { { "combo_group_id", 41 }, { "combo_option_id", 411 },
                              { "quantity", 1 }, { "options", QJsonArray { pick(212) } } },
                            QJsonObject { { "combo_group_id", 42 }, { "combo_option_id", 422 },
                                { "quantity", 1 } } }) };
                const qint64 id = await(client.createOrder(order)).value("id").toInteger();
                // The page read its list before this order existed, so it has to read it again
                // before the row can be searched.
                await(page.loadOrders(true));
                select(h, page, "D06", id);
            } },
        { "refunded",
            // C01 paid in cash and refunded in full.
            [&](PosQmlHarness &h, OrdersPageState &page) {
                PosApiClient &client = *h.scope().read(posApiClientProvider);
                await(client.openShift(20000, {}));
                const QJsonObject bill
                    = await(client.createSettlementBill({ DemoCheckout::tableOrderId }));
                PosApiClient::PaymentRequest payment;
                payment.settlementBillId = bill.value("id").toInteger();
                payment.paymentMethodId = DemoBackoffice::cashMethodId;
                payment.amountMinor = bill.value("total_minor").toInteger();
                payment.receivedAmountMinor = payment.amountMinor;
                const qint64 paid = await(client.createPayment(payment)).value("id").toInteger();
                // A cash refund takes two calls: one creates it for the payment, the next
                // completes it by its own id.
                const QJsonObject refund
                    = await(client.createRefund(paid, payment.amountMinor, "cold soup"));
                await(client.completeManualRefund(refund.value("id").toInteger()));
                await(page.loadOrders(true));
                select(h, page, "C01", DemoCheckout::tableOrderId);
            } },
        { "part-paid",
            // C01 with half its bill paid in cash: due the rest.
            [&](PosQmlHarness &h, OrdersPageState &page) {
                payC01(h, { 1175 });
                await(page.loadOrders(true));
                select(h, page, "C01", DemoCheckout::tableOrderId);
            } },
        { "part-refunded",
            // C01 paid in two halves, one of them given back.
            [&](PosQmlHarness &h, OrdersPageState &page) {
                PosApiClient &client = *h.scope().read(posApiClientProvider);
                const QList<qint64> paid = payC01(h, { 1175, 1175 });
                // The ids come in the order of the amounts, so this gives back the first 11.75 of
                // the 23.50 paid.
                const QJsonObject refund = await(client.createRefund(paid.first(), 1175, "cold soup"));
                await(client.completeManualRefund(refund.value("id").toInteger()));
                await(page.loadOrders(true));
                select(h, page, "C01", DemoCheckout::tableOrderId);
            } },
        { "picked-by-search",
            // D06 (7.00) on the list when its Americano is given as a gift, then found by the
            // search: read from the service, 3.80 due.
            [&](PosQmlHarness &h, OrdersPageState &page) {
                PosApiClient &client = *h.scope().read(posApiClientProvider);
                const QJsonObject order = orderDemoTeaAndCoffee(client);
                // The list is read while the order still costs 7.00 and is not read again after
                // the gift. Reloading later would refresh the row and lose the point of the scene.
                await(page.loadOrders(true));
                giveAsGift(client, order, QStringLiteral("Americano"));
                page.searchController()->setText(order.value("display_number_text").toString());
                (void)QTest::qWaitFor([&] { return page.state().selectedDetail(); }, 5000);
            } },
        { "discount",
            // D01: its lines cost more than the order, a regular guest's discount.
            [&](PosQmlHarness &h, OrdersPageState &page) { select(h, page, "D01", 7001); } },
        { "open-bills",
            [](PosQmlHarness &h, OrdersPageState &) {
                h.click("orders-open-bills");
                (void)QTest::qWaitFor([&] { return h.isOpen("open-orders-dialog"); }, 3000);
            } },
    };

    const QList<QSize> sizes { QSize(1280, 800), QSize(800, 600) };
    for (const Scene &scene : scenes) {
        if (!only.isEmpty() && !only.contains(QLatin1String(scene.name)))
            continue;
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // A fresh demo per shot, so that each one starts from the same orders.
                FakeCloud cloud;
                // Without a cloud no later shot could work either, so the whole run stops.
                if (!cloud.listen())
                    return 1;
                DemoRestaurant demo(cloud, 9);
                std::shared_ptr<PosApiClient> client
                    = scene.signedIn ? demoCashierClient(cloud.baseUrl()) : nullptr;

                // The same text goes into the harness and the page. `childrenInherit` passes the
                // mirroring down to nested items; for other languages the placeholder is replaced
                // by nothing.
                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                PosQmlHarness harness(size, mirroring);
                if (!harness.isReady())
                    return 1;
                Scope &scope = harness.scope();
                scope.override(posApiClientProvider, [client](Scope &) {
                    return std::make_unique<std::shared_ptr<PosApiClient>>(client);
                });
                scope.override(posSessionStateProvider, [](Scope &) {
                    auto state = std::make_unique<PosSessionState>();
                    state->restaurantName = QStringLiteral("Harbour Noodle Bar");
                    state->timezone = QStringLiteral("Europe/Madrid");
                    return state;
                });
                // The lambda names its return type because it makes a derived object where the
                // provider wants a pointer to the base.
                scope.override(posRealtimePlatformProvider,
                    [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                        return std::make_unique<RecordingRealtimePlatform>();
                    });
                await(scope.read(cashierControllerProvider).setLanguage(lang));

                QQmlComponent component(&harness.engine());
                component.setData(QStringLiteral("import QtQuick\nimport Quorvale.Pos\n"
                                                 "OrdersPage { anchors.fill: parent\n%1 }")
                                      .arg(mirroring)
                                      .toUtf8(),
                    QUrl(QStringLiteral("qrc:/shots/Orders.qml")));
                // The parent is handed over as an initial property so that `anchors.fill: parent`
                // has something to fill. The page is declared after the harness and therefore
                // destroyed before the engine and scope it uses.
                std::unique_ptr<QObject> page(component.createWithInitialProperties(
                    { { QStringLiteral("parent"), QVariant::fromValue(harness.anchor()) } }));
                if (!page) {
                    qWarning().noquote() << component.errorString();
                    return 1;
                }
                auto *state = page->property("orders").value<OrdersPageState *>();
                (void)QTest::qWaitFor([&] { return !state->loading(); }, 5000);
                (void)QTest::qWaitFor([&] { return !state->state().detailLoading; }, 5000);
                settle(harness);
                scene.steps(harness, *state);
                settle(harness, 600);
                // The first call fills %1 to %3 in one pass, the next two fill %4 and %5, giving
                // names such as orders-list-en-1280x800.png.
                const QString file = QStringLiteral("%1/orders-%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
            }
        }
    }
    return 0;
}
