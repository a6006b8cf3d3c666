// Renders every view of the settlement dialog against the demo restaurant into PNG files, to
// look at them: bench_settlement_dialog_screens [folder] [languages] [scene names]. The demo's
// payments are real requests on 127.0.0.1: the table order C01 of 23.50 is settled in cash, by
// card and by the QR method; with the member's order D01 on the ticket, D01 and C01 are opened;
// a new order of D01's party is opened while D01's QR code waits, A11 with its guests' rounds
// waiting for the restaurant, and G02, whose bill takes in G03 of the same table.

#include "checkout/checkout_dialog_probe.h"
#include "checkout/checkout_fixture.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/dialogs/fiscal_recipient_dialog_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "shared/presentation/pos_qml_harness.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {


void settle(PosQmlHarness &harness, int ms = 350)
{
    settleFrames(harness, ms);
}

SettlementDialogState *stateOf(PosQmlHarness &harness)
{
    QObject *dialog = harness.object("settlement-dialog");
    return dialog ? qobject_cast<SettlementDialogState *>(
                        dialog->property("session").value<QObject *>())
                  : nullptr;
}

bool waitForView(PosQmlHarness &harness, const QString &view)
{
    return QTest::qWaitFor([&] {
        SettlementDialogState *state = stateOf(harness);
        return state && state->view() == view;
    }, 8000);
}

struct Scene {
    const char *name;
    std::function<void(PosQmlHarness &, FakeCloud &)> before;
    std::function<void(PosQmlHarness &)> steps;
    bool shiftOpen = true;
    qint64 orderId = DemoCheckout::tableOrderId;
};

// The member's order D01 on the cashier's ticket.
void loadMembersOrder(PosQmlHarness &harness, FakeCloud &)
{
    CashierController &cashier = harness.scope().read(cashierControllerProvider);
    await(cashier.memberAndBill().loadOrderIntoTicket(DemoCashier::unpaidOrderId, QString()));
}

// D01's QR code shows when the guests' lemon tea goes on a new order of the same party at H2:
// the tea's Settle leaves D01 out.
void teaBesideAPendingCode(PosQmlHarness &harness, FakeCloud &)
{
    const std::shared_ptr<PosApiClient> client = harness.scope().read(posApiClientProvider);
    const QJsonObject bill = await(client->createSettlementBill({DemoCashier::unpaidOrderId}));
    PosApiClient::PaymentRequest code;
    code.settlementBillId = bill.value("id").toInteger();
    code.paymentMethodId = DemoBackoffice::qrMethodId;
    code.amountMinor = bill.value("total_minor").toInteger();
    await(client->createPayment(code));
    PosApiClient::OrderRequest tea;
    tea.orderType = QStringLiteral("dine_in");
    tea.items = QJsonArray{QJsonObject{{"menu_item_id", 3001}, {"quantity", 1}}};
    tea.tableId = DemoCashier::busyTableId;
    tea.tableSessionId = 9201;
    tea.tableSessionPartyId = DemoCashier::unpaidPartyId;
    await(client->createOrder(tea));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/settlement-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};
    const QStringList only = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(',') : QStringList{};

    const auto choose = [](PosQmlHarness &h, qint64 methodId) {
        waitForView(h, "methods");
        settle(h);
        h.click(QStringLiteral("payment-method-%1").arg(methodId));
        settle(h, 100);
    };
    const auto payCash = [choose](PosQmlHarness &h) {
        choose(h, DemoBackoffice::cashMethodId);
        h.click("cash-tender-quick-3");
        settle(h, 50);
    };
    // Pays by a method, the invoice left to the final consumer, until the dialog shows `view`.
    const auto payWith = [choose](PosQmlHarness &h, qint64 methodId, const QString &view) {
        choose(h, methodId);
        h.click("settlement-confirm-payment");
        (void)QTest::qWaitFor([&] { return h.isOpen("fiscal-recipient-dialog"); }, 5000);
        settle(h);
        h.click("fiscal-recipient-confirm");
        waitForView(h, view);
    };
    const QList<Scene> scenes{
        {"progress",
         [](PosQmlHarness &, FakeCloud &cloud) { cloud.hold("GET", "/v2/pos/fiscal-policy"); },
         [](PosQmlHarness &h) { settle(h, 600); }},
        {"methods", {}, [](PosQmlHarness &h) { waitForView(h, "methods"); }},
        {"cash", {}, [&](PosQmlHarness &h) { payCash(h); }},
        {"recipient", {},
         [&](PosQmlHarness &h) {
             choose(h, DemoBackoffice::cardMethodId);
             h.click("settlement-confirm-payment");
             (void)QTest::qWaitFor([&] { return h.isOpen("fiscal-recipient-dialog"); }, 5000);
             settle(h);
             h.click("fiscal-recipient-named");
         }},
        {"pending", {}, [&](PosQmlHarness &h) { payWith(h, DemoBackoffice::qrMethodId, "pending"); }},
        {"pending-checked", {},
         // "Check payment" before the guest paid.
         [&](PosQmlHarness &h) {
             payWith(h, DemoBackoffice::qrMethodId, "pending");
             settle(h);
             h.click("pending-payment-check");
         }},
        {"reconciliation",
         [](PosQmlHarness &, FakeCloud &cloud) {
             cloud.on("POST", "/v2/pos/payment-transactions", droppedReply());
         },
         [&](PosQmlHarness &h) { payWith(h, DemoBackoffice::cardMethodId, "reconciliation"); }},
        {"payment-pending",
         [](PosQmlHarness &, FakeCloud &cloud) {
             // The card's provider holds the payment: neither taken nor refused.
             cloud.on("POST", "/v2/pos/payment-transactions",
                      FakeReply::json({{"status", "pending"}}, 201));
         },
         [&](PosQmlHarness &h) { payWith(h, DemoBackoffice::cardMethodId, "reconciliation"); }},
        // The cash payment turned away unmade; another terminal takes the bill by card; Refresh
        // finds this payment never made.
        {"not-taken",
         [](PosQmlHarness &, FakeCloud &cloud) {
             cloud.refuseNext("POST", "/v2/pos/payment-transactions",
                              FakeReply::error(503, "SERVICE_UNAVAILABLE", "Try again later."));
         },
         [&](PosQmlHarness &h) {
             payWith(h, DemoBackoffice::cashMethodId, "reconciliation");
             const SettlementDialogState *state = stateOf(h);
             PosApiClient::PaymentRequest card;
             card.settlementBillId = state ? state->billId() : 0;
             card.paymentMethodId = DemoBackoffice::cardMethodId;
             card.amountMinor = state ? state->controller().state().bill->dueMinor() : 0;
             await(h.scope().read(posApiClientProvider)->createPayment(card));
             settle(h);
             h.click("settlement-refresh-ticket");
             waitForView(h, "methods");
         }},
        // A dish added at another terminal after the bill was read: staff confirm the new amount.
        {"bill-changed", {},
         [&](PosQmlHarness &h) {
             waitForView(h, "methods");
             const QJsonObject tea{{"menu_id", 1}, {"category_id", 30}, {"menu_item_id", 3001},
                                   {"quantity", 1}};
             await(h.scope().read(posApiClientProvider)
                       ->addOrderItems(DemoCheckout::tableOrderId, QJsonArray{tea}));
             payWith(h, DemoBackoffice::cardMethodId, "methods");
         }},
        {"error", {}, [](PosQmlHarness &h) { waitForView(h, "error"); }, false},
        {"member-own-order", loadMembersOrder,
         [](PosQmlHarness &h) { waitForView(h, "methods"); }, true, DemoCashier::unpaidOrderId},
        {"member-other-order", loadMembersOrder,
         [](PosQmlHarness &h) { waitForView(h, "methods"); }},
        {"party-order-left-out", teaBesideAPendingCode,
         [](PosQmlHarness &h) { waitForView(h, "methods"); }, true,
         DemoCashier::firstCreatedOrderId},
        {"waiting-rounds", {}, [](PosQmlHarness &h) { waitForView(h, "methods"); }, true,
         DemoBackoffice::orderWithAdditionId},
        {"party-orders-included", {}, [](PosQmlHarness &h) { waitForView(h, "methods"); }, true,
         7202},
        {"done", {},
         [&](PosQmlHarness &h) {
             payCash(h);
             h.click("settlement-confirm-payment");
             (void)QTest::qWaitFor([&] { return h.isOpen("fiscal-recipient-dialog"); }, 5000);
             settle(h);
             h.click("fiscal-recipient-confirm");
             waitForView(h, "done");
         }},
    };

    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        if (!only.isEmpty() && !only.contains(QLatin1String(scene.name)))
            continue;
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // A fresh demo per shot, so that each one starts from the same open order.
                FakeCloud cloud;
                if (!cloud.listen())
                    return 1;
                DemoRestaurant demo(cloud, 9);
                std::shared_ptr<PosApiClient> client = signInToDemo(cloud.baseUrl());
                if (scene.shiftOpen)
                    (void)await(client->openShift(20000, {}));
                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                PosQmlHarness harness(size, mirroring);
                if (!harness.isReady())
                    return 1;
                Scope &scope = harness.scope();
                signInScope(scope, client);
                await(scope.read(cashierControllerProvider).setLanguage(lang));
                const bool shiftOpen = scene.shiftOpen;
                settleThroughDemo(scope, client, shiftOpen);
                if (scene.before)
                    scene.before(harness, cloud);
                showRealSettlementDialog(harness.anchor(), scene.orderId);
                (void)QTest::qWaitFor([&] { return harness.isOpen("settlement-dialog"); }, 5000);
                scene.steps(harness);
                settle(harness, 700);
                const QString file = QStringLiteral("%1/settlement-%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
                if (harness.isOpen("fiscal-recipient-dialog"))
                    harness.click("fiscal-recipient-close");
                settle(harness, 100);
                harness.click("pos-dialog-close");
                cloud.releaseAll("GET", "/v2/pos/fiscal-policy");
                (void)QTest::qWaitFor([&] { return !harness.object("settlement-dialog"); }, 2000);
            }
        }
    }
    return 0;
}
