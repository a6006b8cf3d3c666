// The open-orders dialog: which row offers which buttons, and the dialog over a signed-in cashier
// and a scripted loopback cloud (its two openings, the newest load winning, accept, a declined
// reject and an order that cannot be taken into the ticket), or the demo restaurant (a paid order
// rejected, whose money staff give back).
#include "checkout/checkout_dialog_probe.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/open_orders_dialog.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/open_orders_dialog_state.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QJsonArray>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Tests the list of actions for an order as a plain function first, and then the dialog inside a
// QML harness. OrdersScreen puts scripted replies behind it, so a test can delay, refuse or count
// requests; DemoOrdersScreen puts the demo restaurant there, where a payment, a rejection and a
// refund affect one another. Both replace the client and the session state in the harness's scope
// before anything is read from it, so the dialog starts out signed in. A test then opens the
// dialog, clicks buttons by name and compares the dialog's state with the requests recorded or
// with the demo's own records.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// An order of 12.50 EUR in table session 9201, dine-in unless told otherwise; order 3 shows as
// "D3". The tests vary the status, the payment and the type, since these decide which buttons a
// row gets.
QJsonObject order(qint64 id, const char *status, const char *payment, const char *type = "dine_in")
{
    return {{"id", id},          {"display_number_text", QStringLiteral("D%1").arg(id)},
            {"status", status},  {"payment_status", payment},
            {"order_type", type}, {"order_source", "pos"},
            {"item_count", 2},   {"total_minor", 1250},
            {"currency", "EUR"}, {"table_session_id", 9201}};
}

// The dialog over a cashier signed in to a loopback cloud that lists `orders`.
struct OrdersScreen {
    // Declared before the harness and so destroyed after it: the window and its client go while
    // the cloud is still there.
    FakeCloud cloud;
    PosQmlHarness harness;
    // Stays null when the cloud cannot listen, so each test that uses this screen checks it before
    // going on.
    CashierController *cashier = nullptr;

    explicit OrdersScreen(const QJsonArray &orders)
    {
        if (!cloud.listen())
            return;
        auto client =
            PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
        // Both overrides come before the first read from the scope below, because the controllers
        // are built on what they find there.
        harness.scope().override(posApiClientProvider, [client](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(client);
        });
        // Stands in for a sign-in: the session is authenticated from the start, for restaurant 101
        // at terminal 7.
        harness.scope().override(posSessionStateProvider, [](Scope &) {
            auto state = std::make_unique<PosSessionState>();
            state->phase = PosSessionPhase::authenticated;
            state->restaurantId = 101;
            state->terminalId = 7;
            return state;
        });
        // The catalog, menu and table replies are as small as they can be; they answer the
        // cashier's own loading, while the tests care about the order list.
        cloud.on("GET", "/v2/pos/restaurants/*/catalog-snapshot",
                 FakeReply::json({{"catalog_version", 1}}));
        cloud.on("GET", "/v2/pos/restaurants/*/menus", FakeReply::json({{"items", QJsonArray{}}}));
        cloud.on("GET", "/v2/pos/restaurants/*/tables", FakeReply::json({{"items", QJsonArray{}}}));
        cloud.on("GET", "/v2/pos/orders", FakeReply::json({{"items", orders}}));
        // Waits until the session has left its loading phase. The outcome is dropped on purpose,
        // as a test sees a failed start in what follows.
        const PosSessionController &session = harness.scope().read(posSessionControllerProvider);
        (void)QTest::qWaitFor([&] { return session.state().phase != PosSessionPhase::loading; });
        cashier = &harness.scope().read(cashierControllerProvider);
        await(cashier->setLanguage(QStringLiteral("en")));
    }

    // A table session of 0 opens the order search, another value the tickets of that table.
    // Returns null if the dialog does not open within five seconds; otherwise it waits for the
    // first list to load, so the caller can look at the rows at once.
    OpenOrdersDialogState *open(qint64 tableSessionId = 0)
    {
        showOpenOrdersDialog(harness.anchor(), tableSessionId, QStringLiteral("H2"));
        if (!QTest::qWaitFor([&] { return harness.isOpen("open-orders-dialog"); }, 5000))
            return nullptr;
        auto *state = state_();
        (void)QTest::qWaitFor([&] { return state && !state->loading(); }, 5000);
        return state;
    }
    // Looked up anew at each call, since every opening makes a new dialog with a new state; null
    // while none is open.
    OpenOrdersDialogState *state_() const
    {
        QObject *dialog = harness.object("open-orders-dialog");
        return dialog ? qobject_cast<OpenOrdersDialogState *>(
                            dialog->property("session").value<QObject *>())
                      : nullptr;
    }
    bool click(const QString &name)
    {
        // The spy is set up before the update is requested, so that the frame cannot slip past it.
        // Waiting for a frame lets rows that have just arrived take their place before the click
        // is aimed.
        QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
        harness.window()->requestUpdate();
        (void)frame.wait(300);
        return harness.click(name);
    }
    // Holds only the calls for the list itself, oldest first; accept and reject go to other paths
    // and are not counted.
    QList<RecordedRequest> lists() const { return cloud.requests("GET", "/v2/pos/orders"); }
};

// The dialog over a cashier signed in at the demo restaurant, with a shift open.
struct DemoOrdersScreen {
    FakeCloud cloud;
    // A pointer, because the demo is set up only once the cloud is listening.
    std::unique_ptr<DemoRestaurant> restaurant;
    std::shared_ptr<PosApiClient> client;
    PosQmlHarness harness;

    DemoOrdersScreen()
    {
        if (!cloud.listen())
            return;
        restaurant = std::make_unique<DemoRestaurant>(cloud, quint16(9));
        client = signInToDemo(cloud.baseUrl());
        // Opened before a test takes money: the payment and the refund below are both made within
        // this shift.
        await(client->openShift(20000, {}));
        const std::shared_ptr<PosApiClient> signedIn = client;
        // The dialog gets the very client that the test uses for its direct calls, so both act
        // under one sign-in.
        harness.scope().override(posApiClientProvider, [signedIn](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(signedIn);
        });
        harness.scope().override(posSessionStateProvider, [](Scope &) {
            auto state = std::make_unique<PosSessionState>();
            state->phase = PosSessionPhase::authenticated;
            state->restaurantId = DemoRestaurant::harbourRestaurantId;
            return state;
        });
        await(harness.scope().read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
    }

    // Reads the demo's own record of the order, not the dialog's list, so it shows what really
    // happened at the restaurant. It is a copy: changing it changes nothing there.
    QJsonObject record(qint64 orderId) const
    {
        return restaurant->findChild<DemoBackoffice *>()->order(orderId);
    }
    bool click(const QString &name) { return clickSettled(harness, name); }
};

} // namespace

class TestCashierOpenOrders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Sends the standard data and settings paths to test locations, away from those of the
        // person running the tests.
        QStandardPaths::setTestModeEnabled(true);
        // Qt Quick Controls takes its style when it is first loaded, so this has to be set before
        // any window exists.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    }

    void rowActions_data();
    void rowActions();
    void openings();
    void newestLoadWins();
    void acceptAndReject();
    void addItemsFailure();
    void aPaidOrderRejectedOffersItsRefund();
};

void TestCashierOpenOrders::rowActions_data()
{
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<qint64>("dialogSession");
    QTest::addColumn<QStringList>("actions");

    QJsonObject gated = order(1, "pending", "partially_paid");
    // This makes the difference from the next row: an order accepted by being paid, and not yet
    // paid in full, offers to collect the rest and has no accept button.
    gated.insert("acceptance_mode", "auto_paid");
    QTest::newRow("awaiting payment")
        << gated << qint64(0) << QStringList{"print-confirmation", "cancel-unpaid", "collect-payment"};
    // Payment alone does not accept an order that waits for the restaurant; staff can still accept
    // or reject it.
    QTest::newRow("paid but waiting for acceptance")
        << order(2, "submitted", "paid") << qint64(0)
        << QStringList{"print-confirmation", "reject", "accept"};
    QTest::newRow("accepted unpaid") << order(3, "accepted", "unpaid") << qint64(0)
                                     << QStringList{"add-items", "split", "print-guest-check", "settle"};
    // Once part of the money is in, nothing more is added to this order: "add-items" gives way to
    // a new order at the same table.
    QTest::newRow("partly paid") << order(4, "accepted", "partial") << qint64(0)
                                 << QStringList{"new-same-table", "split", "print-guest-check", "settle"};
    QTest::newRow("paid dine-in") << order(5, "served", "paid") << qint64(0)
                                  << QStringList{"refund", "new-same-table"};
    // The order carries a table session like the others, yet a takeaway gets no new order at the
    // table.
    QTest::newRow("paid takeaway") << order(6, "served", "paid", "takeaway") << qint64(0)
                                   << QStringList{"refund"};
    QJsonObject refunded = order(7, "completed", "refunded");
    // Without a session of its own, the order depends on the dialog's. Opened from table session
    // 12 it offers a new order there; in the order search, with 0, nothing is left to offer.
    refunded.remove("table_session_id");
    QTest::newRow("refunded on a table's dialog") << refunded << qint64(12)
                                                  << QStringList{"new-same-table"};
    QTest::newRow("refunded elsewhere") << refunded << qint64(0) << QStringList{};
    // Turned down: nothing more is taken, and money it kept is given back.
    QTest::newRow("rejected, partly paid") << order(8, "rejected", "partially_paid") << qint64(0)
                                           << QStringList{"refund", "new-same-table"};
    QTest::newRow("rejected, unpaid") << order(9, "rejected", "unpaid") << qint64(0)
                                      << QStringList{"new-same-table"};
}

void TestCashierOpenOrders::rowActions()
{
    QFETCH(QJsonObject, order);
    QFETCH(qint64, dialogSession);
    QStringList ids;
    // The ids are gathered in the order returned, and QTEST compares that order too, as it is the
    // order of the buttons.
    for (const OpenOrderAction &action : openOrderActions("en", order, dialogSession, false))
        ids.append(action.id);
    QTEST(ids, "actions");

    // Busy: the guarded buttons are off, settle, split and refund never.
    for (const OpenOrderAction &action : openOrderActions("en", order, dialogSession, true)) {
        // These three stay enabled while a request is under way. The comparison works both ways:
        // each other button has to be off.
        const bool neverGuarded =
            action.id == "settle" || action.id == "split" || action.id == "refund";
        QCOMPARE(action.enabled, neverGuarded);
    }

    // A confirmation print under way: its button is off and says so.
    QJsonObject printing = order;
    // The print state is added to a copy of the row's order. Rows that offer no confirmation print
    // simply have nothing to compare here.
    printing.insert("order_confirmation_print", QJsonObject{{"state", "pending"}});
    for (const OpenOrderAction &action : openOrderActions("en", printing, dialogSession, false)) {
        if (action.id == "print-confirmation")
            QVERIFY(!action.enabled);
    }
}

void TestCashierOpenOrders::openings()
{
    OrdersScreen screen({order(1, "accepted", "unpaid"), order(2, "cancelled", "unpaid")});
    QVERIFY(screen.cashier);

    // From a table: every order of its session.
    OpenOrdersDialogState *state = screen.open(9201);
    QVERIFY(state);
    QCOMPARE(state->title(), QStringLiteral("Table tickets H2"));
    QCOMPARE(state->filter(), QStringLiteral("all"));
    // The last list request is the one this opening caused.
    QUrlQuery query = screen.lists().constLast().query;
    QCOMPARE(query.queryItemValue("table_session_id"), QStringLiteral("9201"));
    // The table's tickets are asked for without regard to payment, which is what the "all" filter
    // means; the order search below sends "unpaid" instead.
    QVERIFY(!query.hasQueryItem("payment_status"));
    QCOMPARE(state->orders().size(), 1); // the cancelled order is left out
    QVERIFY(screen.harness.item("open-orders-add-items-1"));
    QVERIFY(screen.click("pos-dialog-close"));
    // The old dialog has to be gone before the next is opened, because dialogs are found by name.
    QVERIFY(QTest::qWaitFor([&] { return !screen.harness.object("open-orders-dialog"); }));

    // The order search: the open orders of the restaurant.
    screen.cloud.on("GET", "/v2/pos/orders", FakeReply::json({}));
    state = screen.open();
    QVERIFY(state);
    QCOMPARE(state->title(), QStringLiteral("Order search"));
    query = screen.lists().constLast().query;
    QCOMPARE(query.queryItemValue("payment_status"), QStringLiteral("unpaid"));
    QVERIFY(!query.hasQueryItem("table_session_id"));
    QVERIFY(screen.harness.item("open-orders-empty")->isVisible());
    POS_VERIFY_NO_WARNINGS();
}

void TestCashierOpenOrders::newestLoadWins()
{
    OrdersScreen screen({});
    QVERIFY(screen.cashier);
    // The unpaid list answers late, the paid one at once.
    screen.cloud.on("GET", "/v2/pos/orders", [](const RecordedRequest &request) {
        // The handler tells the two lists apart by their query, and each returns one order with an
        // id of its own, so the id shows which answer the dialog kept.
        const bool unpaid = request.query.queryItemValue("payment_status") == "unpaid";
        FakeReply reply = FakeReply::json(
            {{"items", QJsonArray{unpaid ? order(1, "accepted", "unpaid") : order(2, "served", "paid")}}});
        // 600 ms leave time to click the other filter before the first answer is in.
        reply.delayMs = unpaid ? 600 : 0;
        return reply;
    });
    // Opened directly and not through open(), which waits for loading to end; by then the slow
    // answer would have arrived and there would be nothing to overtake.
    showOpenOrdersDialog(screen.harness.anchor());
    QVERIFY(QTest::qWaitFor([&] { return screen.harness.isOpen("open-orders-dialog"); }));
    OpenOrdersDialogState *state = screen.state_();
    QVERIFY(state);
    QVERIFY(screen.click("open-orders-filter-paid"));
    QTRY_COMPARE(state->filter(), QStringLiteral("paid"));
    QTRY_COMPARE(state->orders().size(), 1);
    // Order 2 comes from the paid list; order 1 here would mean that the overtaken unpaid list had
    // been shown.
    QCOMPARE(state->orders().constFirst().value("id").toInteger(), 2);
    POS_VERIFY_NO_WARNINGS();
}

void TestCashierOpenOrders::acceptAndReject()
{
    OrdersScreen screen({order(1, "submitted", "unpaid")});
    QVERIFY(screen.cashier);
    // Both routes have an answer, so a reject sent by mistake would be recorded as a request and
    // found below.
    screen.cloud.on("POST", "/v2/pos/orders/1/accept", FakeReply::json({}));
    screen.cloud.on("POST", "/v2/pos/orders/1/reject", FakeReply::json({}));
    OpenOrdersDialogState *state = screen.open();
    QVERIFY(state);
    // Taken after the first load, so that the reload after accepting can be told as exactly one
    // more.
    const qsizetype listsBefore = screen.lists().size();

    // A declined reject sends nothing.
    QVERIFY(screen.click("open-orders-reject-1"));
    QVERIFY(QTest::qWaitFor([&] { return screen.harness.isOpen("pos-confirm-dialog"); }, 3000));
    QVERIFY(screen.click("pos-confirm-dialog-cancel"));
    QVERIFY(QTest::qWaitFor([&] { return !screen.harness.object("pos-confirm-dialog"); }));
    QVERIFY(screen.cloud.requests("POST", "/v2/pos/orders/1/reject").isEmpty());
    // Asking for confirmation must not leave the dialog busy once it is declined, or the guarded
    // buttons would stay off.
    QVERIFY(!state->busy());

    // Accept: the service hears it, the list comes again under the same filter.
    QVERIFY(screen.click("open-orders-accept-1"));
    // The list is asked for again after the order was accepted, so once it has been, the accept
    // request can be counted without further waiting.
    QVERIFY(QTest::qWaitFor([&] { return screen.lists().size() == listsBefore + 1; }, 5000));
    QCOMPARE(screen.cloud.requests("POST", "/v2/pos/orders/1/accept").size(), 1);
    QCOMPARE(screen.lists().constLast().query.queryItemValue("payment_status"),
             QStringLiteral("unpaid"));
    QVERIFY(!state->busy());
    QVERIFY(state->errorText().isEmpty());
}

void TestCashierOpenOrders::addItemsFailure()
{
    OrdersScreen screen({order(3, "accepted", "unpaid")});
    QVERIFY(screen.cashier);
    screen.cloud.on("GET", "/v2/pos/orders/3",
                    FakeReply::error(500, "INTERNAL", "The order could not be read."));
    OpenOrdersDialogState *state = screen.open();
    QVERIFY(state);
    // Called on the state and awaited, so the failure has been dealt with by the time the checks
    // begin.
    await(state->startAppendOrder(3, "D3"));
    // The failure path has to release the dialog as a success would: the row's button works again,
    // the error is shown, and the dialog stays open for another try.
    QVERIFY(!state->busy());
    QVERIFY(!state->errorText().isEmpty());
    QVERIFY(state->isOpen());
    QVERIFY(screen.harness.item("open-orders-add-items-3")->isEnabled());
}

// Table 14 at the demo: C04 waits for the restaurant when the party's bill, C04's 9.60 with it,
// is paid. The restaurant rejects C04 from the table's orders: staff are told that the guest paid
// 9.60 for it and must have it back, and the refund they start there gives back C04's part.
void TestCashierOpenOrders::aPaidOrderRejectedOffersItsRefund()
{
    DemoOrdersScreen screen;
    QVERIFY(screen.client);
    const qint64 c03 = DemoCheckout::partyOrderId;
    const qint64 c04 = DemoCheckout::secondPartyOrderId;
    // A pointer into the demo's own record, unlike the copy that record() returns, so the change
    // below takes effect there.
    QJsonObject *waiting =
        screen.restaurant->findChild<DemoBackoffice *>()->orderRecord(c04);
    // A submitted order is one that still waits for the restaurant, and only then does its row
    // offer to reject it.
    waiting->insert("status", "submitted");
    // The bill names C03 and the party; C04 comes onto it through the party, as its payment status
    // shows once the bill is paid.
    const QJsonObject bill =
        await(screen.client->createSettlementBill({c03}, DemoCheckout::sharedPartyId));
    PosApiClient::PaymentRequest payment;
    payment.settlementBillId = bill.value("id").toInteger();
    payment.paymentMethodId = DemoBackoffice::cashMethodId;
    // The whole bill is paid, so C04's share is collected along with C03's.
    payment.amountMinor = bill.value("total_minor").toInteger();
    await(screen.client->createPayment(payment));
    QCOMPARE(screen.record(c04).value("payment_status").toString(), QString("paid"));
    // The amount collected for C04 alone, 960 in minor units, which is the 9.60 that the message
    // and the refund form must show.
    const qint64 part = screen.restaurant->findChild<DemoCheckout *>()->collectedFor(c04);
    QCOMPARE(part, qint64(960));

    showOpenOrdersDialog(screen.harness.anchor(),
                         screen.record(c04).value("table_session_id").toInteger(), "Table 14");
    QTRY_VERIFY(screen.harness.isOpen("open-orders-dialog"));
    // The dialog can be open before its list has arrived, so the row's button is waited for as
    // well.
    QTRY_VERIFY(screen.harness.item(QStringLiteral("open-orders-reject-%1").arg(c04)));
    QVERIFY(screen.click(QStringLiteral("open-orders-reject-%1").arg(c04)));
    QTRY_VERIFY(screen.harness.isOpen("pos-confirm-dialog"));
    QVERIFY(screen.click("pos-confirm-dialog-confirm"));

    // The notice has a name of its own but the same inner names as the confirmation before it.
    // Waiting for its own name keeps the next click on "confirm" from going to the earlier
    // question.
    QTRY_VERIFY(screen.harness.isOpen("rejected-order-refund-due"));
    QCOMPARE(screen.record(c04).value("status").toString(), QString("rejected"));
    QCOMPARE(itemText(screen.harness, "pos-confirm-dialog-message"),
             QStringLiteral("Order rejected. The guest paid €9.60 for it: give it back."));
    QVERIFY(screen.click("pos-confirm-dialog-confirm"));
    QTRY_VERIFY(screen.harness.isOpen("refund-dialog"));
    QObject *dialog = screen.harness.object("refund-dialog");
    auto *refund =
        qobject_cast<RefundDialogState *>(dialog->property("session").value<QObject *>());
    QVERIFY(refund);
    // The refund dialog has to reach its form before the amount can be read.
    QTRY_COMPARE(refund->view(), QString("form"));
    // The form starts with C04's part and not with the whole bill, so C03 stays paid.
    QCOMPARE(refund->amountField()->text(), QString("9.60"));
    refund->reasonField()->setText("order rejected");
    // Awaited on the state, so the refund is complete before the demo's list of refunds is read.
    await(refund->submit());
    QCOMPARE(refund->view(), QString("done"));
    const QList<DemoCheckout::Refund> refunds =
        screen.restaurant->findChild<DemoCheckout *>()->refunds();
    // One refund, for C04 and for the amount collected: the money is given back once, and not a
    // second time by the rejection itself.
    QCOMPARE(refunds.size(), 1);
    QCOMPARE(refunds.first().orderId, c04);
    QCOMPARE(refunds.first().amountMinor, part);
}

QTEST_MAIN(TestCashierOpenOrders)
#include "tst_cashier_open_orders.moc"
