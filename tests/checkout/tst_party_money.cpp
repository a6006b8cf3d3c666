// A table party's money against the demo restaurant: where several orders share one bill, each
// order pays its own part once. What each order owes and collected comes from its own record at
// the demo (its payment facts' allocated parts), never from what the terminal shows.
#include "checkout/demo_till.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "features/checkout/application/refund_controller.h"
#include "features/checkout/application/split_controller.h"
#include "features/checkout/data/order_money_record.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/orders_page_state.h"
#include "quorvale_core/money_format.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

const qint64 c03 = DemoCheckout::partyOrderId;
const qint64 c04 = DemoCheckout::secondPartyOrderId;

QString euros(qint64 minor)
{
    return formatMoneyMinor(minor, QStringLiteral("EUR"));
}

void chooseMethod(SettlementController &controller, qint64 methodId)
{
    for (const CheckoutPaymentMethod &method : controller.state().methods) {
        if (method.id == methodId)
            controller.selectMethod(method);
    }
}

// Pays what Settle asks for the ticket's order with `methodId` (cash: 100.00 handed over).
std::unique_ptr<SettlementDialogState> settleWith(DemoTill &till, qint64 methodId)
{
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    chooseMethod(dialog->controller(), methodId);
    dialog->controller().updateCashReceived("100");
    await(dialog->controller().pay(std::nullopt));
    return dialog;
}

// A round the guests ordered on their phones for the order: a pudding and a tea (8.40), waiting
// for the restaurant. Gives its batch number.
QString addWaitingRound(DemoTill &till, qint64 orderId)
{
    auto *backoffice = till.restaurant->findChild<DemoBackoffice *>();
    QJsonObject *record = backoffice->orderRecord(orderId);
    const QString batchNo = QStringLiteral("B7");
    QJsonArray items = record->value("items").toArray();
    qint64 id = orderId * 10 + 50;
    for (const auto &[name, amount] :
         {std::pair{"Mango pudding", 480}, std::pair{"Jasmine tea (pot)", 360}}) {
        items.append(QJsonObject{{"id", ++id}, {"name", name}, {"quantity", 1},
                                 {"unit_price_minor", amount}, {"total_minor", amount},
                                 {"add_batch_no", batchNo}, {"status", "pending_acceptance"}});
    }
    QJsonArray batches = record->value("item_batches").toArray();
    batches.append(QJsonObject{{"batch_no", batchNo}, {"batch_sequence", batches.size() + 2},
                               {"status", "submitted"}});
    record->insert("items", items);
    record->insert("item_batches", batches);
    DemoBackoffice::recount(*record);
    backoffice->orderRepriced(orderId);
    return batchNo;
}

// The order's own record at the demo.
QJsonObject recordOf(const DemoTill &till, qint64 orderId)
{
    return till.restaurant->findChild<DemoBackoffice *>()->order(orderId);
}

// What the order's record says it collected: of each payment taken, the part allocated to it.
qint64 collectedBy(const DemoTill &till, qint64 orderId)
{
    qint64 collected = 0;
    for (const QJsonValue &fact : recordOf(till, orderId).value("payment_facts").toArray()) {
        if (fact["status"].toString() == "succeeded")
            collected += fact.toObject().value("allocated_amount_minor").toInteger(
                fact["amount_minor"].toInteger());
    }
    return collected;
}

// What the order still owes by its own record: its accepted dishes less what it collected.
qint64 owedBy(const DemoTill &till, qint64 orderId)
{
    return DemoCheckout::billableOf(recordOf(till, orderId)) - collectedBy(till, orderId);
}

// The one payment fact of the order's record, as the demo lists it.
QJsonObject onlyFactOf(const DemoTill &till, qint64 orderId)
{
    const QJsonArray facts = recordOf(till, orderId).value("payment_facts").toArray();
    return facts.size() == 1 ? facts.first().toObject() : QJsonObject();
}

qint64 orderIdOf(const DemoTill &till, const QString &label)
{
    for (const QJsonObject &order : till.restaurant->findChild<DemoBackoffice *>()->orders(
             DemoRestaurant::harbourRestaurantId)) {
        if (order.value("display_number_text").toString() == label)
            return order.value("id").toInteger();
    }
    return 0;
}

bool partyCloseAsked(const DemoTill &till)
{
    return !till.device.cloud
                .requests("POST", QStringLiteral("/v2/pos/table-parties/%1/complete-and-close")
                                      .arg(DemoCheckout::sharedPartyId))
                .isEmpty();
}

} // namespace

class TestPartyMoney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aPartyBillPaidWhileAnotherOrderGrewCallsNothingPaid_data();
    void aPartyBillPaidWhileAnotherOrderGrewCallsNothingPaid();
    void aRoundWaitingKeepsThePartyOpenUntilItIsCharged();
    void aRefusedPartyCloseIsTold();
    void aPartyOrderRefundsItsOwnPart_data();
    void aPartyOrderRefundsItsOwnPart();
    void aPartyOrderShowsItsOwnDueAndPaid_data();
    void aPartyOrderShowsItsOwnDueAndPaid();
};

// Table 14's bill of C03 and C04 is paid from C03 while C04 grows: a dish added at another
// terminal while the code is unpaid, or a round of its guests accepted here. The payment is
// taken, but C04 owes what it grew by: the dialog says so and calls nothing paid, the ticket
// keeps C03 and the party stays open. C04's own Settle then takes the rest once, and the party
// closes.
void TestPartyMoney::aPartyBillPaidWhileAnotherOrderGrewCallsNothingPaid_data()
{
    QTest::addColumn<bool>("bySplit");
    QTest::addColumn<bool>("roundAccepted");
    QTest::newRow("Settle by QR, a dish added to C04 elsewhere") << false << false;
    QTest::newRow("Settle by QR, a guests' round on C04 accepted here") << false << true;
    QTest::newRow("a split of two shares, a guests' round on C04 accepted between them")
        << true << true;
}

void TestPartyMoney::aPartyBillPaidWhileAnotherOrderGrewCallsNothingPaid()
{
    QFETCH(bool, bySplit);
    QFETCH(bool, roundAccepted);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    checkout->setQrGuestDelayMs(-1);
    const QString round = roundAccepted ? addWaitingRound(till, c04) : QString();
    const auto grow = [&] {
        if (roundAccepted)
            await(till.scope().read(ordersRepositoryProvider)->acceptItemBatch(c04, round));
        else
            till.addDishElsewhere(c04);
    };
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));

    QString paidText;
    if (bySplit) {
        auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider),
                                                       c03);
        SplitDialogState dialog(split);
        await(split->prepare());
        await(split->submitPayers());
        QCOMPARE(split->state().shares.size(), 2);
        collectShareInCash(*split);
        QVERIFY(!split->acknowledgeCurrentPayment());
        grow();
        collectShareInCash(*split);
        QVERIFY(split->state().allPaidAfterLast);
        dialog.setLangCode("en");
        paidText = dialog.allPaidText();
    } else {
        std::unique_ptr<SettlementDialogState> dialog =
            settleWith(till, DemoBackoffice::qrMethodId);
        QCOMPARE(dialog->view(), QString("pending"));
        grow();
        QCOMPARE(checkout->confirmPendingPayments(), 1);
        await(dialog->controller().checkPendingPayment());
        QTRY_COMPARE(dialog->view(), QString("done"));
        paidText = dialog->doneTitle();
    }

    // The bill is paid; C04 is not, and is named with what it owes.
    const qint64 owed = owedBy(till, c04);
    QVERIFY(owed > 0);
    QCOMPARE(owedBy(till, c03), qint64(0));
    QCOMPARE(paidText, posT("en", "settlement.orders_still_owed",
                            {{"orders", QStringLiteral("C04 ") + euros(owed)}}));
    QCOMPARE(till.ticket().appendOrderId, c03);
    QVERIFY(!partyCloseAsked(till));
    QVERIFY(!checkout->closedParties().contains(DemoCheckout::sharedPartyId));

    await(till.cashier->memberAndBill().loadOrderIntoTicket(c04, QString()));
    till.settleInCash(c04);
    QCOMPARE(checkout->bills().last().totalMinor, owed);
    QCOMPARE(till.paymentStatus(c03), QString("paid"));
    QCOMPARE(till.paymentStatus(c04), QString("paid"));
    QCOMPARE(till.keptFor({c03, c04}), DemoCheckout::billableOf(recordOf(till, c03))
                                           + DemoCheckout::billableOf(recordOf(till, c04)));
    QVERIFY(checkout->closedParties().contains(DemoCheckout::sharedPartyId));
}

// C03's Settle takes the party's bill while a round of C04's guests waits for the restaurant:
// the amount says it leaves the round out, and once paid the party stays open for it. Accepted
// later, the round is owed by C04, whose Settle collects it.
void TestPartyMoney::aRoundWaitingKeepsThePartyOpenUntilItIsCharged()
{
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    const QString round = addWaitingRound(till, c04);
    const qint64 waiting = recordOf(till, c04).value("total_minor").toInteger()
        - DemoCheckout::billableOf(recordOf(till, c04));
    QVERIFY(waiting > 0);
    const QString waitingLine = posT("en", "settlement.waiting_additions_left_out",
                                     {{"amount", euros(waiting)}});
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));

    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("methods"));
    QCOMPARE(dialog->leftOutText(), waitingLine);
    chooseMethod(dialog->controller(), DemoBackoffice::cashMethodId);
    dialog->controller().updateCashReceived("100");
    await(dialog->controller().pay(std::nullopt));
    QCOMPARE(dialog->view(), QString("done"));
    QCOMPARE(dialog->doneTitle(), posT("en", "settlement.paid_with", {{"method", "Efectivo"}})
                                      + QLatin1Char('\n') + waitingLine);
    QVERIFY(!checkout->closedParties().contains(DemoCheckout::sharedPartyId));
    QCOMPARE(recordOf(till, c04).value("status").toString(), QString("accepted"));
    dialog.reset();

    await(till.scope().read(ordersRepositoryProvider)->acceptItemBatch(c04, round));
    QCOMPARE(owedBy(till, c04), waiting);
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c04, QString()));
    till.settleInCash(c04);
    QCOMPARE(till.paymentStatus(c04), QString("paid"));
    QCOMPARE(till.keptFor({c03, c04}), DemoCheckout::billableOf(recordOf(till, c03))
                                           + DemoCheckout::billableOf(recordOf(till, c04)));
}

// C03 sits on a bill of its own, still open, when C04's Settle takes the party's bill: C04 is paid
// but the service keeps the party open for C03, and the dialog says so.
void TestPartyMoney::aRefusedPartyCloseIsTold()
{
    DemoTill till;
    await(till.client()->createSettlementBill({c03}));
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c04, QString()));
    std::unique_ptr<SettlementDialogState> dialog = settleWith(till, DemoBackoffice::cashMethodId);
    QCOMPARE(dialog->view(), QString("done"));
    QCOMPARE(till.paymentStatus(c04), QString("paid"));
    QVERIFY(partyCloseAsked(till));
    QVERIFY(!till.restaurant->findChild<DemoCheckout *>()->closedParties().contains(
        DemoCheckout::sharedPartyId));
    QCOMPARE(dialog->doneTitle(), posT("en", "settlement.paid_with", {{"method", "Efectivo"}})
                                      + QLatin1Char('\n')
                                      + posT("en", "ticket.complete_clear_other_blocked"));
}

// The party's bill paid in one payment; one order is refunded. Its dialog offers and fills
// that order's part of the payment, the refund gives back that part alone, and the other order
// keeps its status and its own part to refund.
void TestPartyMoney::aPartyOrderRefundsItsOwnPart_data()
{
    QTest::addColumn<qint64>("orderId");
    QTest::addColumn<qint64>("methodId");
    QTest::newRow("C03, paid in cash") << c03 << DemoBackoffice::cashMethodId;
    QTest::newRow("C04, paid by card") << c04 << DemoBackoffice::cardMethodId;
}

void TestPartyMoney::aPartyOrderRefundsItsOwnPart()
{
    QFETCH(qint64, orderId);
    QFETCH(qint64, methodId);
    DemoTill till;
    const qint64 other = orderId == c03 ? c04 : c03;
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));
    QCOMPARE(settleWith(till, methodId)->view(), QString("done"));
    const qint64 part = onlyFactOf(till, orderId).value("allocated_amount_minor").toInteger();
    const qint64 otherPart = onlyFactOf(till, other).value("allocated_amount_minor").toInteger();
    QVERIFY(part > 0 && otherPart > 0);

    RefundDialogState dialog(till.scope().hold(refundControllerProvider), orderId, "EUR");
    dialog.setLangCode("en");
    await(dialog.load());
    QCOMPARE(dialog.controller().state().refundablePayments.size(), 1);
    QCOMPARE(dialog.summaryRows().first().toMap().value("value").toString(), euros(part));
    QCOMPARE(dialog.amountField()->text(), minorToMajorString(part, "EUR"));
    dialog.reasonField()->setText("wrong table");
    await(dialog.submit());
    QCOMPARE(dialog.view(), QString("done"));
    if (dialog.manualActionRequired())
        await(dialog.controller().completeManualRefund());
    QVERIFY(dialog.completed());

    QCOMPARE(onlyFactOf(till, orderId).value("refunded_amount_minor").toInteger(), part);
    QCOMPARE(till.paymentStatus(orderId), QString("refunded"));
    QCOMPARE(till.paymentStatus(other), QString("paid"));
    RefundDialogState otherDialog(till.scope().hold(refundControllerProvider), other, "EUR");
    await(otherDialog.load());
    QCOMPARE(otherDialog.amountField()->text(), minorToMajorString(otherPart, "EUR"));

    // The demo gives back no more of an order's part than it holds.
    const qint64 paymentId = onlyFactOf(till, other).value("id").toInteger();
    QString refusal;
    try {
        await(till.client()->createRefund(paymentId, otherPart + 1, "too much", {}, other));
    } catch (const PosApiException &error) {
        refusal = error.code();
    }
    QCOMPARE(refusal, QString("REFUND_AMOUNT_INVALID"));
    QCOMPARE(till.paymentStatus(other), QString("paid"));
}

// What a party order owes and has paid is its own part of each payment: on the ticket, in its
// own money record, and on the Orders page. Table 14's bill paid by a code while both orders
// grew by a dish; G2's bill of two orders with one of two equal shares paid.
void TestPartyMoney::aPartyOrderShowsItsOwnDueAndPaid_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("wholeBillPaid");
    QTest::newRow("Table 14, paid while C03 and C04 grew") << QStringList{"C03", "C04"} << true;
    QTest::newRow("G2, one of two equal shares paid") << QStringList{"G02", "G03"} << false;
}

void TestPartyMoney::aPartyOrderShowsItsOwnDueAndPaid()
{
    QFETCH(QStringList, labels);
    QFETCH(bool, wholeBillPaid);
    DemoTill till;
    const QList<qint64> orders{orderIdOf(till, labels.first()), orderIdOf(till, labels.last())};
    QVERIFY(orders.first() > 0 && orders.last() > 0);
    await(till.cashier->memberAndBill().loadOrderIntoTicket(orders.first(), QString()));
    if (wholeBillPaid) {
        auto *checkout = till.restaurant->findChild<DemoCheckout *>();
        checkout->setQrGuestDelayMs(-1);
        QCOMPARE(settleWith(till, DemoBackoffice::qrMethodId)->view(), QString("pending"));
        for (const qint64 id : orders)
            till.addDishElsewhere(id);
        QCOMPARE(checkout->confirmPendingPayments(), 1);
    } else {
        auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider),
                                                       orders.first());
        await(split->prepare());
        await(split->submitPayers());
        collectShareInCash(*split);
        split->close();
    }

    OrdersPageState page;
    page.attach(till.scope());
    QTRY_VERIFY(!page.state().loading);
    for (const qint64 id : orders) {
        const QJsonObject record = recordOf(till, id);
        const qint64 collected = collectedBy(till, id);
        const qint64 owed = owedBy(till, id);
        QVERIFY(collected > 0 && owed > 0);
        const std::optional<OrderMoneyRecord> money = orderMoneyRecord(record);
        QVERIFY(money);
        QCOMPARE(money->collectedMinor, collected);
        QCOMPARE(money->owedMinor, owed);
        if (wholeBillPaid) {
            // No bill is open: the ticket asks what the order's record owes.
            await(till.cashier->memberAndBill().loadOrderIntoTicket(id, QString()));
            QCOMPARE(till.ticket().dueMinor(), owed);
        }
        page.selectOrder(id);
        QTRY_VERIFY(!page.state().detailLoading && page.state().selectedDetail());
        QCOMPARE(page.amountLabel(), QString("Due"));
        QCOMPARE(page.amountText(), euros(owed));
        QCOMPARE(page.amountNote(), QStringLiteral("Paid ") + euros(collected));
    }
}

QTEST_MAIN(TestPartyMoney)
#include "tst_party_money.moc"
