// A table party's money against the demo restaurant: where several orders share one bill, each
// order pays its own part once; an order paid in part is billed only what it still owes. What
// each order owes and collected comes from its own record at the demo (its payment facts'
// allocated parts), never from what the terminal shows.
#include "checkout/demo_till.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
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
#include "shared/data/api/pos_api_client.h"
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

// Pays what Settle asks for the ticket's order with `methodId` (cash: 100.00 handed over).
std::unique_ptr<SettlementDialogState> settleWith(DemoTill &till, qint64 methodId)
{
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    chooseSettleMethod(dialog->controller(), methodId);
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

// The one payment fact of the order's record, as the demo lists it.
QJsonObject onlyFactOf(const DemoTill &till, qint64 orderId)
{
    const QJsonArray facts = till.record(orderId).value("payment_facts").toArray();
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
    void aRefusedPartyCloseIsTold_data();
    void aRefusedPartyCloseIsTold();
    void aPartyOrderRefundsItsOwnPart_data();
    void aPartyOrderRefundsItsOwnPart();
    void aPartyOrderShowsItsOwnDueAndPaid_data();
    void aPartyOrderShowsItsOwnDueAndPaid();
    void aFailedPartyPaymentLeavesThePartyBillDue_data();
    void aFailedPartyPaymentLeavesThePartyBillDue();
    void aPaidOrderBillsOnlyWhatItStillOwes_data();
    void aPaidOrderBillsOnlyWhatItStillOwes();
    void aPaymentFoundLaterCompletesAsRefreshDoes_data();
    void aPaymentFoundLaterCompletesAsRefreshDoes();
    void aSplitPartlyPaidBeforeTheRunIsFinishedFromTheTicket_data();
    void aSplitPartlyPaidBeforeTheRunIsFinishedFromTheTicket();
    void settleOnAnOrderPaidSinceCompletesIt_data();
    void settleOnAnOrderPaidSinceCompletesIt();
    void settleNamesTheOtherOrdersItsAmountTakesIn_data();
    void settleNamesTheOtherOrdersItsAmountTakesIn();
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
    const qint64 owed = till.owedBy(c04);
    QVERIFY(owed > 0);
    QCOMPARE(till.owedBy(c03), qint64(0));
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
    QCOMPARE(till.keptFor({c03, c04}), DemoCheckout::billableOf(till.record(c03))
                                           + DemoCheckout::billableOf(till.record(c04)));
    QVERIFY(checkout->closedParties().contains(DemoCheckout::sharedPartyId));
}

// C03's Settle takes the party's bill while a round of C04's guests waits for the restaurant:
// the amount says it takes C04 in but leaves the round out, and once paid the party stays open
// for it. Accepted
// later, the round is owed by C04, whose Settle collects it.
void TestPartyMoney::aRoundWaitingKeepsThePartyOpenUntilItIsCharged()
{
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    const QString round = addWaitingRound(till, c04);
    const qint64 waiting = till.record(c04).value("total_minor").toInteger()
        - DemoCheckout::billableOf(till.record(c04));
    QVERIFY(waiting > 0);
    const QString waitingLine = posT("en", "settlement.waiting_additions_left_out",
                                     {{"amount", euros(waiting)}});
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));

    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("methods"));
    // The party's bill takes C04 in, its waiting round left out.
    QCOMPARE(dialog->leftOutText(),
             posT("en", "settlement.party_orders_included", {{"orders", "C04"}})
                 + QLatin1Char('\n') + waitingLine);
    chooseSettleMethod(dialog->controller(), DemoBackoffice::cashMethodId);
    dialog->controller().updateCashReceived("100");
    await(dialog->controller().pay(std::nullopt));
    QCOMPARE(dialog->view(), QString("done"));
    QCOMPARE(dialog->doneTitle(), posT("en", "settlement.paid_with", {{"method", "Efectivo"}})
                                      + QLatin1Char('\n') + waitingLine);
    QVERIFY(!checkout->closedParties().contains(DemoCheckout::sharedPartyId));
    QCOMPARE(till.record(c04).value("status").toString(), QString("accepted"));
    dialog.reset();

    await(till.scope().read(ordersRepositoryProvider)->acceptItemBatch(c04, round));
    QCOMPARE(till.owedBy(c04), waiting);
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c04, QString()));
    till.settleInCash(c04);
    QCOMPARE(till.paymentStatus(c04), QString("paid"));
    QCOMPARE(till.keptFor({c03, c04}), DemoCheckout::billableOf(till.record(c03))
                                           + DemoCheckout::billableOf(till.record(c04)));
}

void TestPartyMoney::aRefusedPartyCloseIsTold_data()
{
    QTest::addColumn<bool>("paidWithARoundWaiting");
    QTest::newRow("C03 still owes") << false;
    QTest::newRow("C03 paid, a round of it waiting") << true;
}

// C03 sits on a bill of its own when C04's Settle takes the party's bill: C04 is paid and the
// party stays open for C03, which still owes, or whose guests' round still waits for the
// restaurant. Its record read, the terminal does not ask the service to close the party, and the
// dialog says it stays open.
void TestPartyMoney::aRefusedPartyCloseIsTold()
{
    QFETCH(bool, paidWithARoundWaiting);
    DemoTill till;
    const QJsonObject own = await(till.client()->createSettlementBill({c03}));
    if (paidWithARoundWaiting) {
        PosApiClient::PaymentRequest payment;
        payment.settlementBillId = own.value("id").toInteger();
        payment.paymentMethodId = DemoBackoffice::cardMethodId;
        payment.amountMinor = own.value("total_minor").toInteger();
        await(till.client()->createPayment(payment));
        QCOMPARE(till.paymentStatus(c03), QString("paid"));
        addWaitingRound(till, c03);
    }
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c04, QString()));
    std::unique_ptr<SettlementDialogState> dialog = settleWith(till, DemoBackoffice::cashMethodId);
    QCOMPARE(dialog->view(), QString("done"));
    QCOMPARE(till.paymentStatus(c04), QString("paid"));
    QVERIFY(!partyCloseAsked(till));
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
// own money record, and on the Orders page, also while the party's bill is still open. Table
// 14's bill paid by a code while both orders grew by a dish; G2's bill of two orders with one of
// two equal shares paid.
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
        const QJsonObject record = till.record(id);
        const qint64 collected = till.collectedBy(id);
        const qint64 owed = till.owedBy(id);
        QVERIFY(collected > 0 && owed > 0);
        const std::optional<OrderMoneyRecord> money = orderMoneyRecord(record);
        QVERIFY(money);
        QCOMPARE(money->collectedMinor, collected);
        QCOMPARE(money->owedMinor, owed);
        // Whether a bill is still open or not, the ticket asks what the order's record owes,
        // not the remainder of the party's bill.
        await(till.cashier->memberAndBill().loadOrderIntoTicket(id, QString()));
        QCOMPARE(till.ticket().dueMinor(), owed);
        page.selectOrder(id);
        QTRY_VERIFY(!page.state().detailLoading && page.state().selectedDetail());
        QCOMPARE(page.amountLabel(), QString("Due"));
        QCOMPARE(page.amountText(), euros(owed));
        QCOMPARE(page.amountNote(), QStringLiteral("Paid ") + euros(collected));
    }
}

// A code for Table 14's party bill that the guest never paid: the payment is listed on both
// orders with its parts, but it took nothing, so the bill still asks the whole party's amount and
// the ticket of either order says so.
void TestPartyMoney::aFailedPartyPaymentLeavesThePartyBillDue_data()
{
    QTest::addColumn<bool>("declined");
    QTest::newRow("declined by its provider") << true;
    QTest::newRow("its code ran out") << false;
}

void TestPartyMoney::aFailedPartyPaymentLeavesThePartyBillDue()
{
    QFETCH(bool, declined);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));
    checkout->setQrGuestDelayMs(-1);
    std::unique_ptr<SettlementDialogState> dialog = settleWith(till, DemoBackoffice::qrMethodId);
    QCOMPARE(dialog->view(), QString("pending"));
    QCOMPARE(declined ? checkout->failPendingPayments() : checkout->expirePendingQrPayments(), 1);
    dialog->close();
    dialog.reset();
    QVERIFY(onlyFactOf(till, c04).contains("allocated_amount_minor"));

    qint64 billDue = -1;
    for (const DemoCheckout::Bill &bill : checkout->bills()) {
        if (bill.status == "open" && bill.orderIds.contains(c03) && bill.orderIds.contains(c04))
            billDue = bill.totalMinor - bill.paidMinor;
    }
    QCOMPARE(billDue, till.owedBy(c03) + till.owedBy(c04));
    for (const qint64 id : {c03, c04}) {
        QCOMPARE(till.collectedBy(id), qint64(0));
        await(till.cashier->memberAndBill().loadOrderIntoTicket(id, QString()));
        QCOMPARE(till.ticket().dueMinor(), billDue);
    }
}

// A11 paid its first round (19.90) before its guests' round B2 (22.30) was accepted. Split, from
// the ticket or the Orders tab, opens on what it still owes, not on the paid bill; split by item,
// the bill lists only what is owed, no share is 0 or below and the shares add up to it. Whether
// the shares are collected or the ticket's Settle takes the split bills one by one, the order
// pays what it costs, once.
void TestPartyMoney::aPaidOrderBillsOnlyWhatItStillOwes_data()
{
    QTest::addColumn<bool>("fromOrders");
    QTest::addColumn<bool>("bySettle");
    QTest::newRow("from the ticket, every share collected") << false << false;
    QTest::newRow("from the Orders tab, then Settle") << true << true;
}

void TestPartyMoney::aPaidOrderBillsOnlyWhatItStillOwes()
{
    QFETCH(bool, fromOrders);
    QFETCH(bool, bySettle);
    DemoTill till;
    const qint64 a11 = DemoBackoffice::orderWithAdditionId;
    CashierMemberAndBillState &ticket = till.cashier->memberAndBill();
    await(ticket.loadOrderIntoTicket(a11, QString()));
    till.settleInCash(a11);
    await(till.scope().read(ordersRepositoryProvider)
              ->acceptItemBatch(a11, DemoBackoffice::pendingAdditionBatchNo));
    const qint64 owed = till.owedBy(a11);
    QVERIFY(owed > 0);
    if (!fromOrders)
        await(ticket.loadOrderIntoTicket(a11, QString()));

    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider), a11);
    await(split->prepare());
    QCOMPARE(split->state().phase, SplitPhase::configure);
    QCOMPARE(split->state().totalMinor(), owed);
    qint64 listed = 0;
    int dumplings = -1;
    for (qsizetype i = 0; i < split->state().splitLines.size(); ++i) {
        listed += split->state().splitLines[i].amountMinor;
        if (split->state().splitLines[i].name.startsWith(QLatin1String("Pork dumplings")))
            dumplings = int(i);
    }
    QCOMPARE(listed, owed);
    QVERIFY(dumplings >= 0);
    split->selectMode(SplitCheckoutMode::byItem);
    split->pickLine(dumplings, 1);
    await(split->submitItemsSplit());
    QCOMPARE(split->state().phase, SplitPhase::collecting);
    QCOMPARE(split->state().shares.size(), 2);
    for (const SplitPayerShare &share : split->state().shares)
        QVERIFY2(share.amountMinor > 0, qPrintable(euros(share.amountMinor)));
    QCOMPARE(split->state().sharesTotalMinor(), owed);

    if (bySettle) {
        split->close();
        await(ticket.loadOrderIntoTicket(a11, QString()));
        for (int bill = 0; bill < 2 && till.owedBy(a11) > 0; ++bill) {
            std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
            await(dialog->prepare());
            QCOMPARE(dialog->view(), QString("methods"));
            QVERIFY(dialog->controller().state().bill->dueMinor() <= till.owedBy(a11));
            chooseSettleMethod(dialog->controller(), DemoBackoffice::cashMethodId);
            dialog->controller().updateCashReceived("100");
            await(dialog->controller().pay(std::nullopt));
        }
    } else {
        collectShareInCash(*split);
        QVERIFY(!split->acknowledgeCurrentPayment());
        collectShareInCash(*split);
        QVERIFY(split->state().allPaidAfterLast);
    }
    QCOMPARE(till.owedBy(a11), qint64(0));
    QCOMPARE(till.paidFor(a11), DemoCheckout::billableOf(till.record(a11)));
    QCOMPARE(till.paymentStatus(a11), QString("paid"));
}

// C03's Settle takes table 14's bill in cash, but the read of C03 after the payment gets no
// answer: "payment taken, order still being checked". Whether Refresh or the next Settle finds
// the order paid, the completion is the same: the paid party is closed, the ticket lets C03 go,
// and the order's prints are dispatched, the receipt printed no more than once.
void TestPartyMoney::aPaymentFoundLaterCompletesAsRefreshDoes_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("Refresh") << true;
    QTest::newRow("the next Settle") << false;
}

void TestPartyMoney::aPaymentFoundLaterCompletesAsRefreshDoes()
{
    QFETCH(bool, refresh);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    FakeCloud &cloud = till.device.cloud;
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    chooseSettleMethod(dialog->controller(), DemoBackoffice::cashMethodId);
    dialog->controller().updateCashReceived("100");
    const QString orderRead = QStringLiteral("/v2/pos/orders/%1").arg(c03);
    cloud.dropAnswers("GET", orderRead, 100);
    await(dialog->controller().pay(std::nullopt));
    cloud.stopDroppingAnswers("GET", orderRead);
    QCOMPARE(dialog->view(), QString("reconciliation"));
    QCOMPARE(dialog->controller().state().error->code, QString("ORDER_UNCONFIRMED"));
    QCOMPARE(till.paymentStatus(c03), QString("paid"));
    QVERIFY(!checkout->closedParties().contains(DemoCheckout::sharedPartyId));
    QCOMPARE(till.ticket().appendOrderId, c03);

    const QString claim = QStringLiteral("/v2/pos/print-jobs/claim");
    const qsizetype claimsBefore = cloud.requests("POST", claim).size();
    if (refresh) {
        await(dialog->controller().reconcile());
    } else {
        dialog->close();
        dialog = till.openSettle();
        await(dialog->prepare());
    }
    QCOMPARE(dialog->view(), QString("done"));
    QVERIFY(checkout->closedParties().contains(DemoCheckout::sharedPartyId));
    QVERIFY(till.ticket().appendOrderId != c03);
    QTRY_VERIFY(cloud.requests("POST", claim).size() > claimsBefore);
    QList<DemoRestaurant::PrintJob> receipts;
    for (const DemoRestaurant::PrintJob &job : till.restaurant->printJobs()) {
        if (job.jobType == "receipt"
            && job.payload.value("display_number_text").toString().contains("C03"))
            receipts.append(job);
    }
    QCOMPARE(receipts.size(), 1);
    QVERIFY(receipts.first().completions <= 1);
    QCOMPARE(till.keptFor({c03, c04}), DemoCheckout::billableOf(till.record(c03))
                                           + DemoCheckout::billableOf(till.record(c04)));
}

// H3's D02 was split by amount among four guests before the run, two of whom paid. Settle on
// the ticket offers to continue the split, and the split goes on with the two unpaid guests; a
// bill that lists no payers (they can no longer change) has what is left collected as one share.
// Either way staff finish the order from the ticket, and the bill takes exactly what was left.
void TestPartyMoney::aSplitPartlyPaidBeforeTheRunIsFinishedFromTheTicket_data()
{
    QTest::addColumn<bool>("payersListed");
    QTest::addColumn<int>("sharesLeft");
    QTest::newRow("four payers, two paid") << true << 2;
    QTest::newRow("a bill that lists no payers") << false << 1;
}

void TestPartyMoney::aSplitPartlyPaidBeforeTheRunIsFinishedFromTheTicket()
{
    QFETCH(bool, payersListed);
    QFETCH(int, sharesLeft);
    DemoTill till;
    const qint64 d02 = DemoCashier::splitOrderId;
    await(till.cashier->memberAndBill().loadOrderIntoTicket(d02, QString()));
    QVERIFY(till.ticket().shouldPromptSplitSettlement());
    const qint64 left = till.ticket().loadedBillTotalMinor - till.ticket().loadedBillPaidMinor;
    QVERIFY(left > 0);
    if (!payersListed) {
        const qint64 billId = till.ticket().loadedBillId;
        QJsonObject bill = await(till.client()->getSettlementBill(billId));
        bill.remove("payers");
        till.device.cloud.refuseNext("GET",
                                     QStringLiteral("/v2/pos/settlement-bills/%1").arg(billId),
                                     FakeReply::json(bill));
    }

    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider), d02);
    await(split->prepare());
    QCOMPARE(split->state().phase, SplitPhase::collecting);
    int unpaid = 0;
    for (const SplitPayerShare &share : split->state().shares)
        unpaid += share.paid ? 0 : 1;
    QCOMPARE(unpaid, sharesLeft);
    for (int share = 0; share < 4 && !split->state().allPaidAfterLast; ++share) {
        collectShareInCash(*split);
        if (!split->state().allPaidAfterLast)
            QVERIFY(!split->acknowledgeCurrentPayment());
    }
    QVERIFY(split->state().allPaidAfterLast);
    QCOMPARE(till.paidFor(d02), left);
    QCOMPARE(till.paymentStatus(d02), QString("paid"));
    for (const DemoCheckout::Bill &bill : till.restaurant->findChild<DemoCheckout *>()->bills()) {
        if (bill.orderIds.contains(d02))
            QCOMPARE(bill.status, QString("paid"));
    }
}

// The ticket shows the takeaway order, paid since at another terminal (and part of it given back),
// and the first read of it that Settle makes answers as before that payment. Settle finds no
// open order to bill, reads the order again and completes it as paid: nothing is billed or taken
// again, and the ticket lets it go.
void TestPartyMoney::settleOnAnOrderPaidSinceCompletesIt_data()
{
    QTest::addColumn<qint64>("refundMinor");
    QTest::newRow("paid") << qint64(0);
    QTest::newRow("paid, part of it refunded") << qint64(450);
}

void TestPartyMoney::settleOnAnOrderPaidSinceCompletesIt()
{
    QFETCH(qint64, refundMinor);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    const qint64 orderId = DemoCheckout::takeawayOrderId;
    await(till.cashier->memberAndBill().loadOrderIntoTicket(orderId, QString()));
    const QJsonObject before = till.record(orderId);
    const QJsonObject bill = await(till.client()->createSettlementBill({orderId}));
    PosApiClient::PaymentRequest payment;
    payment.settlementBillId = bill.value("id").toInteger();
    payment.paymentMethodId = DemoBackoffice::cardMethodId;
    payment.amountMinor = bill.value("total_minor").toInteger();
    const QJsonObject paid = await(till.client()->createPayment(payment));
    if (refundMinor > 0)
        await(till.client()->createRefund(paid.value("id").toInteger(), refundMinor, "cold", {}));
    QCOMPARE(till.paymentStatus(orderId),
             QString(refundMinor > 0 ? "partially_refunded" : "paid"));
    const qsizetype bills = checkout->bills().size();

    till.device.cloud.refuseNext("GET", QStringLiteral("/v2/pos/orders/%1").arg(orderId),
                                 FakeReply::json(before));
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QVERIFY2(dialog->view() == QLatin1String("done"), qPrintable(dialog->errorText()));
    QCOMPARE(checkout->bills().size(), bills);
    QCOMPARE(till.paidFor(orderId), DemoCheckout::billableOf(till.record(orderId)));
    QVERIFY(till.ticket().appendOrderId != orderId);
}

// Settle on one order of a party whose bill takes in the party's other orders says which: G02's
// amount is G2's, G03's included. A lone order's Settle names none.
void TestPartyMoney::settleNamesTheOtherOrdersItsAmountTakesIn_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("included");
    QTest::newRow("G02, G03 of table G2 on its bill") << "G02" << QStringList{"G03"};
    QTest::newRow("G01, alone at table G1") << "G01" << QStringList{};
}

void TestPartyMoney::settleNamesTheOtherOrdersItsAmountTakesIn()
{
    QFETCH(QString, label);
    QFETCH(QStringList, included);
    DemoTill till;
    const qint64 orderId = orderIdOf(till, label);
    QVERIFY(orderId > 0);
    await(till.cashier->memberAndBill().loadOrderIntoTicket(orderId, QString()));
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("methods"));

    qint64 asked = till.owedBy(orderId);
    for (const QString &other : included)
        asked += till.owedBy(orderIdOf(till, other));
    QCOMPARE(dialog->controller().state().bill->dueMinor(), asked);
    QCOMPARE(dialog->controller().state().ordersOnBill, included);
    QCOMPARE(dialog->leftOutText(),
             included.isEmpty() ? QString()
                                : posT("en", "settlement.party_orders_included",
                                       {{"orders", included.join(", ")}}));
}

QTEST_MAIN(TestPartyMoney)
#include "tst_party_money.moc"
