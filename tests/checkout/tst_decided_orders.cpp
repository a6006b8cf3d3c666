// Orders the restaurant decides on after a bill or a payment touched them, against the demo
// restaurant: a rejected or cancelled order leaves the bills that held it and is charged nothing
// more, Settle takes no more than the payable orders on its bill still owe, and an order that must
// be paid before the restaurant takes it is taken once paid. Money is compared per order with the
// demo's own records.
#include "checkout/demo_till.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/open_orders_dialog_state.h"
#include "features/checkout/application/split_controller.h"
#include "features/orders/data/orders_repository.h"
#include "shared/i18n/pos_i18n.h"
#include "support/fake_cloud.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

const qint64 c03 = DemoCheckout::partyOrderId;
const qint64 c04 = DemoCheckout::secondPartyOrderId;

// C04 is an order the guests sent from the table's code, still waiting for the restaurant.
void waitForTheRestaurant(DemoTill &till, qint64 orderId)
{
    QJsonObject *record = till.restaurant->findChild<DemoBackoffice *>()->orderRecord(orderId);
    record->insert("status", "submitted");
    record->insert("order_source", "qr");
}

// The open bill of the party that holds C03, as the demo keeps it; none when there is none.
std::optional<DemoCheckout::Bill> openBillOf(const DemoTill &till, qint64 orderId)
{
    for (const DemoCheckout::Bill &bill : till.restaurant->findChild<DemoCheckout *>()->bills()) {
        if (bill.status == "open" && bill.parentBillId == 0 && bill.orderIds.contains(orderId))
            return bill;
    }
    return std::nullopt;
}

} // namespace

class TestDecidedOrders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aPartyOrderDecidedAfterItsBillIsChargedNothingMore_data();
    void aPartyOrderDecidedAfterItsBillIsChargedNothingMore();
    void settleTakesNoBillThatAsksMoreThanItsOrdersOwe_data();
    void settleTakesNoBillThatAsksMoreThanItsOrdersOwe();
    void aPayFirstOrderIsTakenOncePaid_data();
    void aPayFirstOrderIsTakenOncePaid();
};

// Table 14: C04 waits for the restaurant when C03's Settle makes the party's bill, which takes
// C04 in, and is closed unpaid (or one of two equal shares is collected). The restaurant then
// rejects or cancels C04. The next Settle on C03 asks only what C03 still owes and names no other
// order; C04 is charged nothing more, and C03 pays exactly what it costs.
void TestDecidedOrders::aPartyOrderDecidedAfterItsBillIsChargedNothingMore_data()
{
    QTest::addColumn<QString>("decision");
    QTest::addColumn<bool>("shareCollected");
    QTest::newRow("rejected, the bill unpaid") << "reject" << false;
    QTest::newRow("cancelled, the bill unpaid") << "cancel" << false;
    QTest::newRow("rejected, one of two shares collected") << "reject" << true;
}

void TestDecidedOrders::aPartyOrderDecidedAfterItsBillIsChargedNothingMore()
{
    QFETCH(QString, decision);
    QFETCH(bool, shareCollected);
    DemoTill till;
    if (decision == "reject")
        waitForTheRestaurant(till, c04);
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));
    if (shareCollected) {
        auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider),
                                                       c03);
        await(split->prepare());
        await(split->submitPayers());
        QCOMPARE(split->state().shares.size(), 2);
        collectShareInCash(*split);
        split->close();
    } else {
        std::unique_ptr<SettlementDialogState> first = till.openSettle();
        await(first->prepare());
        QCOMPARE(first->view(), QString("methods"));
        QCOMPARE(first->controller().state().bill->dueMinor(), till.owedBy(c03) + till.owedBy(c04));
        QCOMPARE(first->controller().state().ordersOnBill, QStringList{"C04"});
        first->close();
    }
    const qint64 c04Collected = till.collectedBy(c04);

    const std::shared_ptr<OrdersRepository> orders = till.scope().read(ordersRepositoryProvider);
    if (decision == "reject")
        await(orders->reject(c04, QStringLiteral("POS rejected")));
    else
        await(orders->cancelPendingPayment(c04, QStringLiteral("customer_left_without_payment")));
    QVERIFY(till.record(c04).value("status").toString() != "submitted");
    // No open bill asks anything for C04 any more.
    if (const std::optional<DemoCheckout::Bill> held = openBillOf(till, c04))
        QFAIL(qPrintable(QStringLiteral("bill %1 still holds C04").arg(held->billNo)));

    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("methods"));
    QCOMPARE(dialog->controller().state().bill->dueMinor(), till.owedBy(c03));
    QCOMPARE(dialog->controller().state().ordersOnBill, QStringList());
    QCOMPARE(dialog->leftOutText(), QString());
    payInCash(*dialog);
    QCOMPARE(dialog->view(), QString("done"));

    QCOMPARE(till.collectedBy(c03), DemoCheckout::billableOf(till.record(c03)));
    QCOMPARE(till.paymentStatus(c03), QString("paid"));
    QCOMPARE(till.collectedBy(c04), c04Collected);
    QVERIFY(till.paymentStatus(c04) != "paid");
}

// The party's bill of C03 and C04 is made, then C04 is rejected; the read of the bill that C03's
// Settle makes answers as before the rejection (the service had not re-priced it yet), once or
// every time. Settle asks no more than C03 owes: it reads the bill again and takes what that
// read asks, or, when the bill still asks for C04, takes nothing and says the bill cannot be paid.
void TestDecidedOrders::settleTakesNoBillThatAsksMoreThanItsOrdersOwe_data()
{
    QTest::addColumn<int>("staleReads");
    QTest::newRow("the bill read again follows") << 1;
    QTest::newRow("the bill keeps asking for C04") << 10;
}

void TestDecidedOrders::settleTakesNoBillThatAsksMoreThanItsOrdersOwe()
{
    QFETCH(int, staleReads);
    DemoTill till;
    waitForTheRestaurant(till, c04);
    const QJsonObject made =
        await(till.client()->createSettlementBill({c03}, DemoCheckout::sharedPartyId));
    const qint64 billId = made.value("id").toInteger();
    QCOMPARE(made.value("total_minor").toInteger(), till.owedBy(c03) + till.owedBy(c04));
    await(till.scope().read(ordersRepositoryProvider)->reject(c04, QStringLiteral("POS rejected")));

    const QString billPath = QStringLiteral("/v2/pos/settlement-bills/%1").arg(billId);
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));
    till.device.cloud.refuseNext("GET", billPath, FakeReply::json(made), staleReads);
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    till.device.cloud.stopRefusing("GET", billPath);
    if (staleReads == 1) {
        QCOMPARE(dialog->view(), QString("methods"));
        QCOMPARE(dialog->controller().state().bill->dueMinor(), till.owedBy(c03));
        payInCash(*dialog);
        QCOMPARE(dialog->view(), QString("done"));
        QCOMPARE(till.collectedBy(c03), DemoCheckout::billableOf(till.record(c03)));
    } else {
        QVERIFY(dialog->view() != QString("methods"));
        dialog->setLangCode("en");
        QCOMPARE(dialog->errorText(), posT("en", "error.bill_not_payable"));
        QVERIFY(till.device.cloud.requests("POST", "/v2/pos/payment-transactions").isEmpty());
    }
    QCOMPARE(till.collectedBy(c04), qint64(0));
}

// D05 at T5 was ordered by the table's code and must be paid before the restaurant takes it.
// Staff collect it ("Collect payment" opens Settle on it): once paid it is accepted, and its row
// offers no Reject that would keep the guest's money for an order never made.
void TestDecidedOrders::aPayFirstOrderIsTakenOncePaid_data()
{
    QTest::addColumn<qint64>("methodId");
    QTest::newRow("cash") << DemoBackoffice::cashMethodId;
    QTest::newRow("card") << DemoBackoffice::cardMethodId;
}

void TestDecidedOrders::aPayFirstOrderIsTakenOncePaid()
{
    QFETCH(qint64, methodId);
    DemoTill till;
    const qint64 d05 = DemoCashier::payFirstOrderId;
    QCOMPARE(openOrderRowKind(till.record(d05)), OpenOrderRowKind::awaitingPayment);
    SettlementDialogState dialog(till.scope().hold(settlementControllerProvider),
                                 till.scope().read(checkoutCashierOperationsProvider), d05);
    await(dialog.prepare());
    QCOMPARE(dialog.view(), QString("methods"));
    chooseSettleMethod(dialog.controller(), methodId);
    dialog.controller().updateCashReceived("100");
    await(dialog.controller().pay(std::nullopt));
    QCOMPARE(dialog.view(), QString("done"));

    const QJsonObject record = till.record(d05);
    QCOMPARE(till.paymentStatus(d05), QString("paid"));
    QCOMPARE(till.paidFor(d05), DemoCheckout::billableOf(record));
    QCOMPARE(record.value("status").toString(), QString("accepted"));
    QCOMPARE(openOrderRowKind(record), OpenOrderRowKind::paid);
    // The guests eat after paying: their table is not cleared.
    QVERIFY(till.device.cloud.requests("POST", "/v2/pos/table-parties/*/complete-and-close")
                .isEmpty());
    for (const OpenOrderAction &action : openOrderActions("en", record, 0, false))
        QVERIFY2(action.id != "reject", "a paid order offers Reject");
}

QTEST_MAIN(TestDecidedOrders)
#include "tst_decided_orders.moc"
