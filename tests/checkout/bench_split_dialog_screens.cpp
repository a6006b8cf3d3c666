// Renders the views of the split dialog into PNG files, to look at them:
// bench_split_dialog_screens [folder] [languages] [scene names]. The service is the loopback fake
// with a table order of 52.40 whose guests ordered from their phones.

#include "checkout/checkout_dialog_probe.h"
#include "checkout/checkout_fixture.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "shared/presentation/pos_qml_harness.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// Runs the split dialog against a fake service whose replies are written out by hand, and pictures
// it after each scene's taps. script sets up one order and its bill, a scene's before hook may
// then replace some replies, and only after that does the dialog open and the steps run. The bill
// lives in a JSON object shared by the handlers, so payers and payments sent by the dialog show up
// when it reads the bill again. Each shot gets a new service and harness and so starts from an
// unpaid bill.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Null while the dialog does not exist. Steps that use the result directly first go through
// configure or startCash, which wait for a view.
SplitDialogState *stateOf(PosQmlHarness &harness)
{
    QObject *dialog = harness.object("split-dialog");
    return dialog ? qobject_cast<SplitDialogState *>(dialog->property("session").value<QObject *>())
                  : nullptr;
}

// Gives up after 8 seconds and returns false. View names are compared as plain strings, so a
// misspelt one costs the whole wait.
bool waitForView(PosQmlHarness &harness, const QString &view)
{
    return QTest::qWaitFor([&] {
        SplitDialogState *state = stateOf(harness);
        return state && state->view() == view;
    }, 8000);
}

// One bill line. The quantity is text because it can be a fraction such as "1.5", and the amount
// covers the whole line, not one unit.
QJsonObject item(qint64 id, const char *name, const char *quantity, qint64 amount,
                 qint64 guest = 0, const char *guestName = "")
{
    QJsonObject json{{"id", id}, {"name_snapshot", name}, {"quantity", quantity},
                     {"amount_minor", amount}};
    // Guest 0 means that no guest is recorded as having ordered the line, and the four fields are
    // then left out altogether. The participant id is the guest id plus 100, so guest 7 is
    // participant 107 and the two ids cannot be confused.
    if (guest > 0) {
        json.insert("ordered_by_actor_type", "guest_identity");
        json.insert("ordered_by_participant_id", guest + 100);
        json.insert("ordered_by_guest_identity_id", guest);
        json.insert("ordered_by_name", guestName);
    }
    return json;
}

void script(FakeCloud &cloud)
{
    cloud.on("GET", "/v2/pos/orders/41",
             jsonReply(R"({"id": 41, "display_number_text": "T12", "order_type": "dine_in",
                 "table_session_party_id": 3301})"));
    // The lines add up to the total: 2580 + 690 + 560 + 840 + 570 = 5240. By orderer, Ana has 2580
    // + 570 = 3150, Bo has 690 + 840 = 1530, and the tea's 560 belongs to nobody. Change an amount
    // and the total has to follow.
    const QJsonObject bill{
        {"id", 55}, {"bill_no", "B-55"}, {"status", "open"}, {"currency", "EUR"},
        {"split_mode", "none"}, {"total_minor", 5240}, {"paid_minor", 0},
        {"items", QJsonArray{item(1, "Beef noodle soup", "2", 2580, 7, "Ana"),
                             item(2, "Hot and sour soup", "1", 690, 9, "Bo"),
                             item(3, "Chrysanthemum tea", "1.5", 560),
                             item(4, "Pork dumplings (6)", "1", 840, 9, "Bo"),
                             item(5, "Mango pudding", "1", 570, 7, "Ana")}}};
    // The bill keeps the payers it is given and the payments made on them.
    auto live = std::make_shared<QJsonObject>(bill);
    // Creating the bill answers with the fixed opening state, while the GET below reads the live
    // copy. The handlers hold the shared pointer by value, which keeps that copy alive after this
    // function returns.
    cloud.on("POST", "/v2/pos/settlement-bills", FakeReply::json(bill, 201));
    cloud.on("GET", "/v2/pos/settlement-bills/55",
             [live](const RecordedRequest &) { return FakeReply::json(*live); });
    // Replaces the whole list of payers and numbers them from 901 in the order sent, so a second
    // PUT starts again at 901 and drops payment marks set before.
    cloud.on("PUT", "/v2/pos/settlement-bills/55/payers", [live](const RecordedRequest &request) {
        QJsonArray payers;
        qint64 id = 900;
        for (const QJsonValue &payer : request.json().value("payers").toArray()) {
            QJsonObject kept = payer.toObject();
            kept.insert("id", ++id);
            payers.append(kept);
        }
        live->insert("payers", payers);
        live->insert("split_mode", request.json().value("split_mode"));
        return FakeReply::json(*live);
    });
    cloud.on("POST", "/v2/pos/payment-transactions", [live](const RecordedRequest &request) {
        const QJsonObject body = request.json();
        const qint64 amount = body.value("amount_minor").toInteger();
        const qint64 received = body.value("received_amount_minor").toInteger();
        // The share being paid is found through the first allocation of the request; the loop
        // below then looks for the payer with that id.
        const qint64 payer = body.value("allocations").toArray().first().toObject()
                                 .value("settlement_bill_payer_id").toInteger();
        QJsonArray payers = live->value("payers").toArray();
        for (qsizetype i = 0; i < payers.size(); ++i) {
            // at() hands out a copy, so the changed object has to be put back with replace, and
            // the array in turn back into the live bill.
            QJsonObject each = payers.at(i).toObject();
            if (each.value("id").toInteger() == payer)
                each.insert("payment_transaction_id", 700 + i);
            payers.replace(i, each);
        }
        live->insert("payers", payers);
        live->insert("paid_minor", live->value("paid_minor").toInteger() + amount);
        // Change is worked out only when a received amount was sent: 5000 received for a share of
        // 2620 gives 2380. Without one, received reads as 0 and the change is 0 instead of a
        // negative number.
        return FakeReply::json({{"status", "succeeded"}, {"id", 700},
                                {"received_amount_minor", received},
                                {"change_due_minor", received > 0 ? received - amount : 0}},
                               201);
    });
    // With no invoice on offer the steps can go from the confirm tap straight to the payment's
    // result, with no recipient dialog to answer.
    cloud.on("GET", "/v2/pos/fiscal-policy", jsonReply(R"({"invoice_available": false})"));
    // The scenes tap payment-method-1, -2 and -4, so these ids have to stay in step with the steps
    // in main.
    cloud.on("GET", "/v2/pos/payment-methods",
             jsonReply(R"({"items": [{"id": 1, "method_code": "cash", "display_name": "Cash"},
                 {"id": 2, "method_code": "card_terminal", "display_name": "Card"},
                 {"id": 4, "method_code": "qr_pay", "display_name": "QR pay"}]})"));
}

// before is optional. An empty std::function throws when called, so the loop tests it first.
struct Scene {
    const char *name;
    std::function<void(PosQmlHarness &)> steps;
    std::function<void(FakeCloud &)> before = {};
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/split-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};
    const QStringList only = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(',') : QStringList{};

    // Ends with the dialog in the given mode. The mode is the tail of the button's object name,
    // "equal" giving split-mode-equal, so it must match the QML spelling exactly.
    const auto configure = [](PosQmlHarness &h, const QString &mode) {
        waitForView(h, "configure");
        settleFrames(h, 100);
        h.click("split-mode-" + mode);
        settleFrames(h, 100);
    };
    // Leaves the dialog collecting the first equal share with cash chosen but not yet confirmed;
    // the scenes differ in what they do from there.
    const auto startCash = [&](PosQmlHarness &h) {
        configure(h, "equal");
        h.click("split-start");
        waitForView(h, "collecting");
        settleFrames(h, 100);
        h.click("payment-method-1");
        settleFrames(h, 100);
    };
    // The first share's payment waits for the guest to pay its code.
    const auto pendingCode = [](FakeCloud &cloud) {
        // 2620 is half of the 5240 bill, the share of one of two equal payers. The expiry lies far
        // ahead so that the code does not run out whenever the bench is run.
        cloud.on("POST", "/v2/pos/payment-transactions",
                 jsonReply(R"({"status": "pending", "id": 700, "amount_minor": 2620,
                     "client_action": {"type": "qr", "qr_payload": "QVPAY:700:2620:EUR",
                                       "expires_at": "2099-03-01T12:15:00+01:00"}})", 201));
    };
    const auto showShareCode = [&](PosQmlHarness &h) {
        configure(h, "equal");
        h.click("split-start");
        waitForView(h, "collecting");
        settleFrames(h, 100);
        h.click("payment-method-4");
        settleFrames(h, 100);
        h.click("split-confirm-payment");
        waitForView(h, "pending");
    };
    // The same order without a table party. The bill's lines still name their guests, so what
    // changes in these scenes comes from the order alone.
    const auto takeawayOrder = [](FakeCloud &cloud) {
        cloud.on("GET", "/v2/pos/orders/41",
                 jsonReply(R"({"id": 41, "display_number_text": "T12",
                               "order_type": "takeaway"})"));
    };
    const QList<Scene> scenes{
        {"equal",
         [&](PosQmlHarness &h) {
             configure(h, "equal");
             h.click("split-guests-plus");
         }},
        {"amount",
         [&](PosQmlHarness &h) {
             configure(h, "amount");
             // 30.00 and 12.00 make 42.00 of the 52.40, so 10.40 is still open when one more payer
             // is added.
             stateOf(h)->amountField(0)->setText("30");
             stateOf(h)->amountField(1)->setText("12");
             h.click("split-add-payer");
         }},
        {"byItem",
         [&](PosQmlHarness &h) {
             configure(h, "byItem");
             // Item numbers in object names count from 0 in bill order. This group takes one of
             // the two noodle soups and the dumplings, which leaves a soup over for another group.
             h.click("split-item-plus-0");
             h.click("split-item-plus-3");
             h.click("split-add-item-group");
             // The new group has to be in place before the next taps, which are meant for it. The
             // tea, with its quantity of 1.5, is taken by a check instead of a plus.
             settleFrames(h, 50);
             h.click("split-item-plus-1");
             h.click("split-item-check-2");
         }},
        {"byOrderer", [&](PosQmlHarness &h) { configure(h, "byOrderer"); }},
        // A takeaway's bill: Equal says nothing of By orderer; a tap on it tells why it is grey.
        {"takeaway", [&](PosQmlHarness &h) { configure(h, "equal"); }, takeawayOrder},
        {"takeaway-orderer-reason", [&](PosQmlHarness &h) { configure(h, "byOrderer"); },
         takeawayOrder},
        // The pudding was gifted: a group of it alone is turned away.
        {"freeGroup",
         [&](PosQmlHarness &h) {
             configure(h, "byItem");
             h.click("split-item-plus-4");
             h.click("split-add-item-group");
         },
         [](FakeCloud &cloud) {
             // The pudding's line drops to 0 and the total with it, 5240 - 570 = 4670. Item 4 in
             // the taps above is this pudding.
             cloud.on("POST", "/v2/pos/settlement-bills",
                      FakeReply::json(
                          {{"id", 55}, {"bill_no", "B-55"}, {"status", "open"},
                           {"currency", "EUR"}, {"split_mode", "none"}, {"total_minor", 4670},
                           {"paid_minor", 0},
                           {"items", QJsonArray{item(1, "Beef noodle soup", "2", 2580, 7, "Ana"),
                                                item(2, "Hot and sour soup", "1", 690, 9, "Bo"),
                                                item(3, "Chrysanthemum tea", "1.5", 560),
                                                item(4, "Pork dumplings (6)", "1", 840, 9, "Bo"),
                                                item(5, "Mango pudding", "1", 0, 7, "Ana")}}},
                          201));
         }},
        {"collecting",
         [&](PosQmlHarness &h) {
             startCash(h);
         }},
        {"paymentComplete",
         [&](PosQmlHarness &h) {
             startCash(h);
             // Enters the cash through the controller instead of the keypad. 50.00 for a share of
             // 26.20 makes the change 23.80.
             stateOf(h)->controller().updateCashReceived("50");
             settleFrames(h, 50);
             h.click("split-confirm-payment");
             waitForView(h, "paymentComplete");
         }},
        {"partial",
         [&](PosQmlHarness &h) {
             // Pays without entering a received amount, then acknowledges the result; the dialog
             // returns to collecting with one share paid and the other open.
             startCash(h);
             h.click("split-confirm-payment");
             waitForView(h, "paymentComplete");
             settleFrames(h, 50);
             h.click("split-acknowledge-payment");
             waitForView(h, "collecting");
         }},
        {"share-pending",
         [&](PosQmlHarness &h) {
             // Like startCash but with the card method. The steps name no view to wait for after
             // the confirm, so a fixed pause gives the pending answer time to arrive.
             configure(h, "equal");
             h.click("split-start");
             waitForView(h, "collecting");
             settleFrames(h, 100);
             h.click("payment-method-2");
             settleFrames(h, 100);
             h.click("split-confirm-payment");
             settleFrames(h, 600);
         },
         [](FakeCloud &cloud) {
             // The card's provider holds the first share's payment.
             cloud.on("POST", "/v2/pos/payment-transactions",
                      FakeReply::json({{"status", "pending"}, {"id", 700}}, 201));
         }},
        {"share-qr", [&](PosQmlHarness &h) { showShareCode(h); }, pendingCode},
        {"share-qr-checked",
         // "Check payment" before the guest paid.
         [&](PosQmlHarness &h) {
             showShareCode(h);
             settleFrames(h, 100);
             h.click("pending-payment-check");
             settleFrames(h, 300);
         },
         pendingCode},
        {"done", [](PosQmlHarness &h) { waitForView(h, "done"); },
         [](FakeCloud &cloud) {
             // The order already names an active bill, 56, so the dialog picks that one up instead
             // of creating 55 and reaches its last view without a tap.
             cloud.on("GET", "/v2/pos/orders/41",
                      jsonReply(R"({"id": 41, "display_number_text": "T12", "order_type": "dine_in",
                          "table_session_party_id": 3301,
                          "active_settlement_bill": {"id": 56, "status": "open"}})"));
             cloud.on("GET", "/v2/pos/settlement-bills/56",
                      jsonReply(R"({"id": 56, "bill_no": "B-56", "status": "locked",
                          "currency": "EUR", "split_mode": "by_amount", "total_minor": 5240,
                          "paid_minor": 5239, "payers": [
                          {"id": 1, "payer_label": "P1", "payer_amount_minor": 3000,
                           "payment_transaction_id": 71},
                          {"id": 2, "payer_label": "P2", "payer_amount_minor": 2240,
                           "payment_transaction_id": 72}]})"));
         }},
        {"error", [](PosQmlHarness &h) { waitForView(h, "error"); },
         [](FakeCloud &cloud) {
             // The refusal comes on the read of the order, before there is any bill, so the steps
             // have nothing to tap.
             cloud.on("GET", "/v2/pos/orders/41",
                      FakeReply::error(409, "ORDER_CLOSED", "This order is already closed."));
         }},
    };

    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        // Names must match exactly, so "equal,done" runs those two scenes. Without the argument
        // all 15 run, which at three languages and two sizes makes 90 pictures.
        if (!only.isEmpty() && !only.contains(QLatin1String(scene.name)))
            continue;
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                FakeCloud cloud;
                if (!cloud.listen())
                    return 1;
                script(cloud);
                // Has to follow script: a scene's reply for the same method and path is meant to
                // take the place of the default one.
                if (scene.before)
                    scene.before(cloud);
                auto client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token",
                                                       "staff-token");
                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                PosQmlHarness harness(size, mirroring);
                if (!harness.isReady())
                    return 1;
                Scope &scope = harness.scope();
                signInScope(scope, client);
                await(scope.read(cashierControllerProvider).setLanguage(lang));
                // Must be in place before the dialog opens and asks for its services. The client
                // is captured by value, so the factory shares ownership of it.
                scope.override(splitServicesProvider, [client](Scope &inner) {
                    auto services = std::make_unique<SplitServices>();
                    auto repository = std::make_shared<ApiCheckoutRepository>(client, "EUR");
                    // Returns the same repository on each call, so everything the dialog does in
                    // one shot goes through one object.
                    services->repository = [repository]() -> std::shared_ptr<CheckoutRepository> {
                        return repository;
                    };
                    services->cashier = inner.read(checkoutCashierOperationsProvider);
                    // A fixed shift stands in here because the scripted service has no reply for
                    // one.
                    services->shift = [] {
                        ShiftState shift;
                        shift.shift = QJsonObject{{"id", 1}};
                        return shift;
                    };
                    return services;
                });
                // 41 is the order that script and the scenes' own replies answer for; another id
                // would find no reply.
                showRealSplitDialog(harness.anchor(), 41);
                (void)QTest::qWaitFor([&] { return harness.isOpen("split-dialog"); }, 5000);
                scene.steps(harness);
                settleFrames(harness, 600);
                const QString file = QStringLiteral("%1/split-%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
                // Closes the dialog and waits until its object is gone, so that it is not still at
                // work when the harness and then the service are destroyed at the end of the turn.
                harness.click("pos-dialog-close");
                (void)QTest::qWaitFor([&] { return !harness.object("split-dialog"); }, 2000);
            }
        }
    }
    return 0;
}
