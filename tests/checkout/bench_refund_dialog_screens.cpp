// Renders every view of the refund dialog against the demo restaurant into PNG files, to look at
// them: bench_refund_dialog_screens [folder] [languages]. The demo's refunds are real requests
// on 127.0.0.1: a part of a card payment refunded through its provider, and a cash refund
// completed by hand.

#include "checkout/checkout_dialog_probe.h"
#include "checkout/checkout_fixture.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "shared/presentation/pos_qml_harness.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

// Photographs the refund dialog while it talks to a demo service started in the same process.
// Scenes fill the form through refundPayment, which reaches the live dialog state with stateOf,
// and follow the outcome with waitForView, which polls that state. Refunds change the orders they
// touch, so service, client and harness are built anew for each shot. The dialog's task is started
// without waiting for it, the picture is taken while it runs, and only after the close tap does
// the loop wait for it to end.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {


void settle(PosQmlHarness &harness, int ms = 350)
{
    settleFrames(harness, ms);
}

// Looks the state up afresh on each call through the dialog's "session" property, so no pointer
// outlives a closed dialog. It is null while no dialog exists, which is why steps wait for a view
// before they use the result directly.
RefundDialogState *stateOf(PosQmlHarness &harness)
{
    QObject *dialog = harness.object("refund-dialog");
    return dialog ? qobject_cast<RefundDialogState *>(dialog->property("session").value<QObject *>())
                  : nullptr;
}

// Polls for up to 5 seconds and returns false on a timeout. The null check matters because the
// first polls can run before the dialog has been created.
bool waitForView(PosQmlHarness &harness, const QString &view)
{
    return QTest::qWaitFor([&] {
        RefundDialogState *state = stateOf(harness);
        return state && state->view() == view;
    }, 5000);
}

struct Scene {
    const char *name;
    qint64 orderId;
    std::function<void(PosQmlHarness &)> steps;
    bool uncertain = false; // refunds whose answer never arrives
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/refund-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};

    // Sets the text on the field itself instead of sending key presses, then gives the form a
    // moment to react before a confirm tap.
    const auto typeReason = [](PosQmlHarness &h, const QString &reason) {
        stateOf(h)->reasonField()->setText(reason);
        settle(h, 50);
    };
    // Picks a payment, types the amount (the tap's amount when none) and the reason, confirms.
    const auto refundPayment = [typeReason](PosQmlHarness &h, int index, const QString &amount,
                                            bool confirm) {
        waitForView(h, "form");
        settle(h);
        // On the demo's paid order the scenes use index 0 for the card payment and 1 for the cash
        // one.
        h.click(QStringLiteral("refund-payment-%1").arg(index));
        settle(h, 50);
        // The amount goes in after the tap, because the tap brings its own amount, which would
        // replace one typed earlier.
        if (!amount.isEmpty())
            stateOf(h)->amountField()->setText(amount);
        typeReason(h, QStringLiteral("Wrong item served"));
        if (confirm)
            h.click("refund-confirm");
    };
    const QList<Scene> scenes{
        {"form", DemoCheckout::paidOrderId,
         [&](PosQmlHarness &h) { refundPayment(h, 0, "10.00", false); }},
        {"form-refused", DemoCheckout::reservedOrderId,
         [&](PosQmlHarness &h) {
             // No payment is tapped here. The form is expected to stay up after the confirm, so
             // there is no other view to wait for and the pause before the grab gives its answer
             // time to show.
             waitForView(h, "form");
             settle(h);
             typeReason(h, "Customer cancelled");
             h.click("refund-confirm");
         }},
        {"nothing-to-refund", DemoCheckout::refundedOrderId,
         [](PosQmlHarness &h) { waitForView(h, "form"); }},
        {"card-refunded", DemoCheckout::paidOrderId,
         [&](PosQmlHarness &h) {
             refundPayment(h, 0, "10.00", true);
             waitForView(h, "done");
         }},
        {"cash-manual", DemoCheckout::paidOrderId,
         [&](PosQmlHarness &h) {
             // The empty braces make an empty amount, so the one filled in by the tap stands.
             refundPayment(h, 1, {}, true);
             waitForView(h, "done");
         }},
        {"cash-completed", DemoCheckout::paidOrderId,
         [&](PosQmlHarness &h) {
             // A cash refund reaches the done view before staff have confirmed it by hand. The
             // second tap confirms it, and completed() tells when that has gone through.
             refundPayment(h, 1, {}, true);
             waitForView(h, "done");
             settle(h);
             h.click("refund-manual-confirm");
             (void)QTest::qWaitFor([&] { return stateOf(h)->completed(); }, 5000);
         }},
        {"reconciliation", 31,
         [&](PosQmlHarness &h) {
             // Order 31 is answered by the scripted service set up in the loop. Its refund request
             // gets no reply, so the dialog cannot know the outcome and asks for reconciliation.
             refundPayment(h, 0, {}, true);
             waitForView(h, "reconciliation");
         },
         true},
    };

    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // A fresh demo per shot, so that each one starts from the same orders.
                FakeCloud cloud;
                if (!cloud.listen())
                    return 1;
                DemoRestaurant demo(cloud, 9);
                // Built for each shot, but its client is used only by scenes marked uncertain. It
                // knows one order with a single card payment of 1800, that is 18.00 EUR.
                CheckoutCloud uncertain;
                uncertain.cloud.on("GET", "/v2/pos/orders/31",
                                   jsonReply(R"({"id": 31, "display_number": "A-7",
                                     "currency": "EUR", "payment_facts": [{"id": 90,
                                     "payment_no": "PAY-90", "provider": "card",
                                     "status": "succeeded", "amount_minor": 1800}]})"));
                uncertain.cloud.on("POST", "/v2/pos/payment-refunds", droppedReply());
                std::shared_ptr<PosApiClient> client =
                    scene.uncertain ? uncertain.client : signInToDemo(cloud.baseUrl());

                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                PosQmlHarness harness(size, mirroring);
                if (!harness.isReady())
                    return 1;
                Scope &scope = harness.scope();
                signInScope(scope, client);
                await(scope.read(cashierControllerProvider).setLanguage(lang));
                // Waiting for this task here would block until the dialog closes, and the scene's
                // steps would never run. The handle is kept so that the end of the turn can check
                // it.
                auto pending = startTask(showRefundDialog(harness.anchor(), scene.orderId));
                (void)QTest::qWaitFor([&] { return harness.isOpen("refund-dialog"); }, 5000);
                scene.steps(harness);
                settle(harness, 600);
                const QString file = QStringLiteral("%1/refund-%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
                // Lets the dialog's task finish while the harness, client and service it uses
                // still exist; they are destroyed at the end of this turn.
                harness.click("pos-dialog-close");
                (void)QTest::qWaitFor([&] { return pending->done(); }, 2000);
            }
        }
    }
    return 0;
}
