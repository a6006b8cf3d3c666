// The ticket and its order as the demo restaurant keeps them: a dish the service took is sent on
// the ticket at once, however slow the read that follows; an order paid from outside the ticket
// owes nothing there, the dishes that did not go with it are owed on their own and staff are
// told of them. What an order or a dish costs comes from the demo's own records.
#include "checkout/demo_till.h"

#include "core/pos_async.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_catalog.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/checkout/application/pending_payment_follower.h"
#include "shared/i18n/pos_i18n.h"
#include "support/settled.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using namespace std::chrono_literals;

namespace {

const qint64 d01 = DemoCashier::unpaidOrderId;
const qint64 c03 = DemoCheckout::partyOrderId;
const qint64 c04 = DemoCheckout::secondPartyOrderId;

QString orderPath(qint64 orderId)
{
    return QStringLiteral("/v2/pos/orders/%1").arg(orderId);
}

// What the demo's menu asks for the dish.
qint64 menuPrice(qint64 menuItemId)
{
    return DemoCatalog::menuPrice(DemoRestaurant::harbourRestaurantId, menuItemId);
}

// How many dishes the order holds by the demo's record.
int dishesOn(const DemoTill &till, qint64 orderId)
{
    int count = 0;
    for (const QJsonValue &item : till.restaurant->findChild<DemoBackoffice *>()
                                      ->order(orderId).value("items").toArray())
        count += item["quantity"].toInt(1);
    return count;
}

// The order on the ticket in append mode with the first plain dish added and not sent.
TicketLine addUnsentDish(DemoTill &till, qint64 orderId)
{
    await(till.cashier->memberAndBill().loadOrderIntoTicket(orderId, QString()));
    till.cashier->memberAndBill().enterAppendMode();
    if (!till.ticket().appendModeActive)
        return {};
    till.addDish();
    return till.ticket().pendingLines().value(0);
}

// Pays what the dialog, open at its methods, asks in cash, and closes it once done.
void payInCashAndClose(SettlementDialogState &dialog)
{
    QCOMPARE(dialog.view(), QString("methods"));
    for (const CheckoutPaymentMethod &method : dialog.controller().state().methods) {
        if (method.isCash())
            dialog.controller().selectMethod(method);
    }
    dialog.controller().updateCashReceived("100");
    await(dialog.controller().pay(std::nullopt));
    QCOMPARE(dialog.view(), QString("done"));
    dialog.close();
}

// Settles the order in cash in a dialog of its own, as the Orders tab opens it.
void settleFromOutside(DemoTill &till, qint64 orderId)
{
    SettlementDialogState dialog(till.scope().hold(settlementControllerProvider),
                                 till.scope().read(checkoutCashierOperationsProvider), orderId);
    await(dialog.prepare());
    payInCashAndClose(dialog);
}

} // namespace

class TestCashierTicketTruth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void anAdditionTakenIsSentWhileItsReadBackWaits_data();
    void anAdditionTakenIsSentWhileItsReadBackWaits();
    void anOrderPaidFromOutsideOwesNothingBesideItsUnsentDish_data();
    void anOrderPaidFromOutsideOwesNothingBesideItsUnsentDish();
    void aDishAddedToAPaidUnreadDraftStartsANewTicket_data();
    void aDishAddedToAPaidUnreadDraftStartsANewTicket();
};

// D01 on the ticket, a dish added and Submit pressed: the service takes the dish, but its read of
// D01 that follows is slow. Meanwhile the ticket shows the dish sent and sends nothing again,
// whether staff press Submit once more or try to take the dish off; once the read is in, D01
// holds the dish once and no order was made of it.
void TestCashierTicketTruth::anAdditionTakenIsSentWhileItsReadBackWaits_data()
{
    QTest::addColumn<bool>("takeOff");
    QTest::newRow("Submit pressed again") << false;
    QTest::newRow("the dish taken off") << true;
}

void TestCashierTicketTruth::anAdditionTakenIsSentWhileItsReadBackWaits()
{
    QFETCH(bool, takeOff);
    DemoTill till;
    const TicketLine dish = addUnsentDish(till, d01);
    QVERIFY(!dish.id.isEmpty());
    const int dishesBefore = dishesOn(till, d01);
    const qint64 totalBefore = till.orderTotal(d01);
    const QString additions = orderPath(d01) + QStringLiteral("/items");
    FakeCloud &cloud = till.device.cloud;
    cloud.hold("GET", orderPath(d01));

    posSpawn(till.cashier->orderSubmission().submitOrder({}));
    QTRY_COMPARE(cloud.heldCount("GET", orderPath(d01)), qsizetype(1));
    QCOMPARE(dishesOn(till, d01), dishesBefore + dish.quantity);
    QVERIFY(till.ticket().pendingLines().isEmpty());
    QVERIFY(!till.ticket().canSubmit());
    if (takeOff)
        till.cashier->removeLine(dish.id);
    else
        await(till.cashier->orderSubmission().submitOrder({}));
    QVERIFY(till.ticket().pendingLines().isEmpty());

    cloud.releaseAll("GET", orderPath(d01));
    QVERIFY(settled());
    QVERIFY(!till.ticket().submitting);
    QCOMPARE(till.ticket().appendOrderId, d01);
    QVERIFY(till.ticket().pendingLines().isEmpty());
    QCOMPARE(till.ticket().submitError, QString());
    QCOMPARE(cloud.requests("POST", additions).size(), 1);
    QVERIFY(cloud.requests("POST", QStringLiteral("/v2/pos/orders")).isEmpty());
    QVERIFY(till.restaurant->findChild<DemoCashier *>()->createdOrderIds().isEmpty());
    QCOMPARE(dishesOn(till, d01), dishesBefore + dish.quantity);
    QCOMPARE(till.orderTotal(d01), totalBefore + menuPrice(dish.menuItemId) * dish.quantity);
    QCOMPARE(till.ticket().dueMinor(), till.orderTotal(d01));
}

// The ticket holds an order in append mode with a dish not sent yet when the order is paid from
// outside the ticket: its own Settle from the Orders tab, C04's Settle whose party bill takes C03
// in, here or at another terminal. Once the ticket knows (at once here; at its next Submit when
// another terminal paid), staff are told the dish stays behind, and Due is the dish alone: the
// paid order owes nothing. The order takes nothing more.
void TestCashierTicketTruth::anOrderPaidFromOutsideOwesNothingBesideItsUnsentDish_data()
{
    QTest::addColumn<qint64>("ticketOrder");
    QTest::addColumn<qint64>("settledOrder");
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("D01 settled from the Orders tab") << d01 << d01 << false;
    QTest::newRow("D01 settled at another terminal") << d01 << d01 << true;
    QTest::newRow("C03 taken in by C04's Settle here") << c03 << c04 << false;
    QTest::newRow("C03 taken in by C04's Settle at another terminal") << c03 << c04 << true;
}

void TestCashierTicketTruth::anOrderPaidFromOutsideOwesNothingBesideItsUnsentDish()
{
    QFETCH(qint64, ticketOrder);
    QFETCH(qint64, settledOrder);
    QFETCH(bool, elsewhere);
    DemoTill till;
    const TicketLine dish = addUnsentDish(till, ticketOrder);
    QVERIFY(!dish.id.isEmpty());
    const qint64 total = till.orderTotal(ticketOrder);
    const qint64 dishPrice = menuPrice(dish.menuItemId) * dish.quantity;
    QVERIFY(dishPrice > 0);

    if (elsewhere) {
        DemoTill other(till, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
        await(other.cashier->memberAndBill().loadOrderIntoTicket(settledOrder, QString()));
        other.settleInCash(settledOrder);
    } else {
        settleFromOutside(till, settledOrder);
    }
    QCOMPARE(till.paymentStatus(ticketOrder), QString("paid"));
    QCOMPARE(till.paymentStatus(settledOrder), QString("paid"));
    // Another terminal's payment reaches the ticket when it next reads the order.
    if (elsewhere)
        await(till.cashier->orderSubmission().submitOrder({}));

    QTRY_COMPARE(till.ticket().submitError, posT("en", "ticket.unsent_items_kept"));
    QVERIFY(settled());
    QCOMPARE(till.ticket().submitError, posT("en", "ticket.unsent_items_kept"));
    QCOMPARE(till.ticket().appendOrderId, ticketOrder);
    QCOMPARE(till.ticket().pendingLines(), QList<TicketLine>{dish});
    QVERIFY(!till.ticket().submitting);
    QCOMPARE(till.ticket().dueMinor(), dishPrice);
    QCOMPARE(till.orderTotal(ticketOrder), total);
    QVERIFY(till.restaurant->findChild<DemoCashier *>()->createdOrderIds().isEmpty());
}

// A takeaway draft sent by Settle becomes an order; the dialog closes and its read of the order
// gets no answer, so the ticket keeps the draft with the order remembered. The order is paid
// (at another terminal, or by the code the closed dialog left pending) and a dish is tapped on
// the draft. The paid order is done with: the dish starts a new ticket, staff are told, and Due
// is the dish alone; Settle then charges the dish once, as a new order.
void TestCashierTicketTruth::aDishAddedToAPaidUnreadDraftStartsANewTicket_data()
{
    QTest::addColumn<bool>("byItsCode");
    QTest::newRow("paid at another terminal") << false;
    QTest::newRow("its code paid after the dialog closed") << true;
}

void TestCashierTicketTruth::aDishAddedToAPaidUnreadDraftStartsANewTicket()
{
    QFETCH(bool, byItsCode);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    checkout->setQrGuestDelayMs(-1);
    PendingPaymentFollower &follower = till.scope().read(pendingPaymentFollowerProvider);
    follower.setInterval(20ms);
    till.cashier->orderContext().setOrderType(QStringLiteral("takeaway"));
    QTRY_COMPARE(till.ticket().catalogStatus, CatalogStatus::ready);
    till.addDish(1);
    qint64 made = 0;
    {
        std::unique_ptr<SettlementDialogState> dialog = till.sendDraftBySettle(made);
        QVERIFY(made > 0);
        if (byItsCode) {
            for (const CheckoutPaymentMethod &method : dialog->controller().state().methods) {
                if (method.id == DemoBackoffice::qrMethodId)
                    dialog->controller().selectMethod(method);
            }
            await(dialog->controller().pay(std::nullopt));
            QCOMPARE(dialog->view(), QString("pending"));
        }
        till.device.cloud.refuseNext("GET", orderPath(made),
                                     FakeReply::error(503, "SERVICE_UNAVAILABLE", "Try again."));
        dialog->close();
    }
    QVERIFY(settled());
    QVERIFY(!till.ticket().hasLoadedOrder());
    QCOMPARE(till.cashier->orderSubmission().attempt().createdOrder().id, made);
    const qint64 paidOrderTotal = till.orderTotal(made);

    if (!byItsCode) {
        DemoTill other(till, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
        await(other.cashier->memberAndBill().loadOrderIntoTicket(made, QString()));
        other.settleInCash(made);
    }
    till.addDish();
    const TicketLine dish = till.ticket().lines.last();
    const qint64 dishPrice = menuPrice(dish.menuItemId) * dish.quantity;
    if (byItsCode) {
        QCOMPARE(checkout->confirmPendingPayments(), 1);
        QTRY_VERIFY(follower.followed().isEmpty());
    }
    const QString label = till.restaurant->findChild<DemoBackoffice *>()->order(made)
                              .value("display_number_text").toString();
    const QString told = posT("en", "ticket.paid_order_additions_kept", {{"order", label}});
    if (!byItsCode) {
        // Another terminal's payment reaches the ticket when Settle reads the order.
        std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
        dialog->setLangCode("en");
        await(dialog->prepare());
        QCOMPARE(dialog->view(), QString("error"));
        QCOMPARE(dialog->errorText(), told);
    }
    QVERIFY(settled());
    QCOMPARE(till.paymentStatus(made), QString("paid"));
    QCOMPARE(till.paidFor(made), paidOrderTotal);
    QCOMPARE(till.ticket().submitError, told);
    QVERIFY(!till.ticket().hasLoadedOrder());
    QCOMPARE(till.ticket().lines, QList<TicketLine>{dish});
    QCOMPARE(till.ticket().dueMinor(), dishPrice);
    QVERIFY(till.ticket().canSettleFromTicket());

    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    const QList<qint64> created = till.restaurant->findChild<DemoCashier *>()->createdOrderIds();
    QCOMPARE(created.size(), 2);
    const qint64 second = created.last();
    QCOMPARE(dialog->controller().state().order->id, second);
    payInCashAndClose(*dialog);
    QCOMPARE(till.orderTotal(second), dishPrice);
    QCOMPARE(till.paidFor(second), dishPrice);
    QCOMPARE(till.paidFor(made), paidOrderTotal);
    QCOMPARE(till.paymentStatus(made), QString("paid"));
}

QTEST_MAIN(TestCashierTicketTruth)
#include "tst_cashier_ticket_truth.moc"
