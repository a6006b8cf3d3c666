// Two tills at one bill or one payment while one of them is in doubt, against the demo
// restaurant: what a dialog calls done is the service's record of that dialog's own write, found
// under its key, never another till's payment or refund that makes the totals look right. Money
// is compared with the demo's own records: its payments, refunds and drawer events, each with
// its method, amount and key.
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
#include "features/shifts/application/shift_controller.h"
#include "features/shifts/presentation/cash_management_dialog.h"
#include "quorvale_core/money_format.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString paymentsPath = QStringLiteral("/v2/pos/payment-transactions");
const QString refundsPath = QStringLiteral("/v2/pos/payment-refunds");

FakeReply serviceUnavailable()
{
    return FakeReply::error(503, QStringLiteral("SERVICE_UNAVAILABLE"),
                            QStringLiteral("Try again later."));
}

DemoCheckout &checkoutOf(DemoTill &till)
{
    return *till.restaurant->findChild<DemoCheckout *>();
}

qint64 terminalOf(DemoTill &till)
{
    return till.scope().read(posSessionControllerProvider).state().terminalId;
}

// The keys the till sent its requests of `path` under, oldest first.
QList<QByteArray> keysSent(DemoTill &till, const QString &path)
{
    QList<QByteArray> keys;
    for (const RecordedRequest &request : till.device.cloud.requests("POST", path)) {
        if (request.header("X-Terminal-Id") == QByteArray::number(terminalOf(till)))
            keys.append(request.header("Idempotency-Key"));
    }
    return keys;
}

// Settle opened at the till on an order, its method chosen (cash: `cash` handed over).
std::unique_ptr<SettlementDialogState> settleOn(DemoTill &till, qint64 orderId, qint64 methodId,
                                                const QString &cash = QStringLiteral("50"))
{
    auto dialog = std::make_unique<SettlementDialogState>(
        till.scope().hold(settlementControllerProvider),
        till.scope().read(checkoutCashierOperationsProvider), orderId);
    dialog->setLangCode(QStringLiteral("en"));
    await(dialog->prepare());
    SettlementController &controller = dialog->controller();
    for (const CheckoutPaymentMethod &method : controller.state().methods) {
        if (method.id == methodId)
            controller.selectMethod(method);
    }
    if (methodId == DemoBackoffice::cashMethodId)
        controller.updateCashReceived(cash);
    return dialog;
}

// The payments the demo holds of the bill, with their keys.
QList<DemoCheckout::SettlementPayment> paymentsOfBill(DemoTill &till, qint64 billId)
{
    QList<DemoCheckout::SettlementPayment> held;
    for (const DemoCheckout::SettlementPayment &payment : checkoutOf(till).settlementPayments()) {
        if (payment.billId == billId)
            held.append(payment);
    }
    return held;
}

// No invoice: the guest is a final consumer.
QCoro::Task<FiscalRecipientSelection> finalConsumer(std::optional<CheckoutFiscalRecipient>, QString,
                                                    CheckoutFiscalPolicy)
{
    co_return FiscalRecipientSelection{true, std::nullopt};
}

qint64 billTotal(DemoTill &till, qint64 billId)
{
    for (const DemoCheckout::Bill &bill : checkoutOf(till).bills()) {
        if (bill.id == billId)
            return bill.totalMinor;
    }
    return -1;
}

} // namespace

class TestOwnRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void aPaymentInDoubtIsSettledByItsOwnRecord_data();
    void aPaymentInDoubtIsSettledByItsOwnRecord();
    void aSharePaymentTurnedAwayIsNotTheOtherTillsShare();
    void aRefundInDoubtIsSettledByItsOwnRecord_data();
    void aRefundInDoubtIsSettledByItsOwnRecord();
    void aCashMovementInDoubtIsRecordedOnceAcrossAShiftChange();
    void anOrderRefundedElsewhereIsNamedRefunded();
    void aCodeIsJudgedByItsOwnPayment_data();
    void aCodeIsJudgedByItsOwnPayment();
    void aNewPaymentWaitsForOneStartedElsewhere();
    void aReadFromBeforeThePaymentIsReadAgain();
};

void TestOwnRecords::aPaymentInDoubtIsSettledByItsOwnRecord_data()
{
    QTest::addColumn<qint64>("orderAtA");
    QTest::addColumn<qint64>("orderAtB"); // 0: nothing else happens
    QTest::addColumn<bool>("made"); // A's payment was made and its answer lost
    QTest::newRow("D01: A's cash turned away, B takes the bill by card")
        << DemoCashier::unpaidOrderId << DemoCashier::unpaidOrderId << false;
    QTest::newRow("Table 14: A's cash on C03 turned away, B's card on C04")
        << DemoCheckout::partyOrderId << DemoCheckout::secondPartyOrderId << false;
    QTest::newRow("D01: A's cash taken, its answer lost, nothing else")
        << DemoCashier::unpaidOrderId << qint64(0) << true;
}

// Till A's cash payment is turned away unmade (503) or made with its answer lost. Till B takes
// the same bill by card meanwhile. A's Refresh asks the service for A's own payment under its
// key: one never made is refused now that the bill is paid, and the dialog says the cash was not
// taken; one made is completed once, by its own method and tender.
void TestOwnRecords::aPaymentInDoubtIsSettledByItsOwnRecord()
{
    QFETCH(qint64, orderAtA);
    QFETCH(qint64, orderAtB);
    QFETCH(bool, made);
    DemoTill a;
    DemoTill b(a, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    FakeCloud &cloud = a.device.cloud;
    std::unique_ptr<SettlementDialogState> atA =
        settleOn(a, orderAtA, DemoBackoffice::cashMethodId);
    QCOMPARE(atA->view(), QString("methods"));
    const qint64 billId = atA->controller().state().bill->id;
    const qint64 due = atA->controller().state().bill->dueMinor();
    if (made)
        cloud.dropAnswers("POST", paymentsPath, 1);
    else
        cloud.refuseNext("POST", paymentsPath, serviceUnavailable());
    await(atA->controller().pay(std::nullopt));
    cloud.stopDroppingAnswers("POST", paymentsPath);
    const QList<QByteArray> keysOfA = keysSent(a, paymentsPath);
    QVERIFY(!keysOfA.isEmpty());
    for (const QByteArray &key : keysOfA)
        QCOMPARE(key, keysOfA.first());

    if (made) {
        // Its own record, asked under its key: completed once, with its change.
        QCOMPARE(atA->view(), QString("done"));
        QCOMPARE(atA->doneTitle(), posT("en", "settlement.paid_with", {{"method", "Efectivo"}}));
        QCOMPARE(atA->controller().state().changeMinor, 5000 - due);
        const QList<DemoCheckout::SettlementPayment> held = paymentsOfBill(a, billId);
        QCOMPARE(held.size(), 1);
        QCOMPARE(held.first().key, keysOfA.first());
        QCOMPARE(held.first().methodId, DemoBackoffice::cashMethodId);
        QCOMPARE(held.first().amountMinor, billTotal(a, billId));
        return;
    }
    QCOMPARE(atA->view(), QString("reconciliation"));
    QCOMPARE(atA->errorText(), QString("Try again later."));

    // Till B pays the same bill by card.
    std::unique_ptr<SettlementDialogState> atB =
        settleOn(b, orderAtB, DemoBackoffice::cardMethodId);
    QCOMPARE(atB->controller().state().bill->id, billId);
    await(atB->controller().pay(std::nullopt));
    QCOMPARE(atB->view(), QString("done"));

    // A's Refresh: its own payment was never made, and the bill is paid.
    await(atA->controller().reconcile());
    QCOMPARE(atA->view(), QString("methods"));
    QCOMPARE(atA->controller().state().error->code, QString("PAYMENT_NOT_TAKEN"));
    QCOMPARE(atA->errorText(), posT("en", "settlement.cash_not_taken",
                                    {{"amount", formatMoneyMinor(0, "EUR")}}));
    QVERIFY(!atA->canConfirm());
    QCOMPARE(atA->controller().state().changeMinor, qint64(0));
    for (const QByteArray &key : keysSent(a, paymentsPath))
        QCOMPARE(key, keysOfA.first());
    // The demo holds B's card payment alone: the guest paid once.
    const QList<DemoCheckout::SettlementPayment> held = paymentsOfBill(a, billId);
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.first().methodId, DemoBackoffice::cardMethodId);
    QCOMPARE(held.first().amountMinor, billTotal(a, billId));
    QVERIFY(held.first().key != keysOfA.first());
}

// Till A's cash for the first share of D01's split is turned away; till B splits the same bill
// the same way and takes its first share by card. A's next collect asks for its own payment
// under its key: whatever A's dialog then says, it rests on a payment the demo holds under A's
// key, never on B's, and the bill takes no more than it asks.
void TestOwnRecords::aSharePaymentTurnedAwayIsNotTheOtherTillsShare()
{
    DemoTill a;
    DemoTill b(a, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    const qint64 orderId = DemoCashier::unpaidOrderId;
    const auto openSplit = [orderId](DemoTill &till) {
        auto dialog = std::make_unique<SplitDialogState>(
            std::make_shared<SplitController>(till.scope().read(splitServicesProvider), orderId));
        dialog->setLangCode(QStringLiteral("en"));
        dialog->setRecipientPicker(finalConsumer);
        await(dialog->prepare());
        if (dialog->view() == QLatin1String("configure")) {
            dialog->selectMode(int(SplitCheckoutMode::equal));
            await(dialog->submit());
        }
        return dialog;
    };
    const auto chooseMethod = [](SplitDialogState &dialog, qint64 methodId) {
        const QList<CheckoutPaymentMethod> &methods =
            dialog.controller().state().paymentMethods;
        for (qsizetype i = 0; i < methods.size(); ++i) {
            if (methods[i].id == methodId)
                dialog.chooseMethod(int(i));
        }
    };
    std::unique_ptr<SplitDialogState> atA = openSplit(a);
    QCOMPARE(atA->view(), QString("collecting"));
    chooseMethod(*atA, DemoBackoffice::cashMethodId);
    a.device.cloud.refuseNext("POST", paymentsPath, serviceUnavailable());
    await(atA->collect());
    QVERIFY(!atA->controller().state().shares.first().paid);
    const QList<QByteArray> keysOfA = keysSent(a, paymentsPath);
    QCOMPARE(keysOfA.size(), 1);

    // Till B takes the first share by card.
    std::unique_ptr<SplitDialogState> atB = openSplit(b);
    QCOMPARE(atB->view(), QString("collecting"));
    chooseMethod(*atB, DemoBackoffice::cardMethodId);
    await(atB->collect());
    QCOMPARE(atB->view(), QString("paymentComplete"));
    const qint64 billId = atB->controller().state().bill->id;

    // A's collect again.
    await(atA->collect());
    for (const QByteArray &key : keysSent(a, paymentsPath))
        QCOMPARE(key, keysOfA.first());
    std::optional<DemoCheckout::SettlementPayment> ofA;
    qint64 taken = 0;
    for (const DemoCheckout::SettlementPayment &payment : paymentsOfBill(a, billId)) {
        if (payment.key == keysOfA.first())
            ofA = payment;
        taken += payment.status == "succeeded" ? payment.amountMinor : 0;
    }
    QVERIFY(taken <= billTotal(a, billId));
    if (atA->view() == QLatin1String("paymentComplete")) {
        // Made now, as A's own: the demo holds it, in cash, once.
        QVERIFY(ofA);
        QCOMPARE(ofA->methodId, DemoBackoffice::cashMethodId);
        QCOMPARE(ofA->status, QString("succeeded"));
        QCOMPARE(atA->controller().state().lastMethodName, QString("Efectivo"));
    } else {
        QVERIFY(!ofA);
        QCOMPARE(atA->controller().state().errorText, posT("en", "split.cash_not_taken"));
    }
}

void TestOwnRecords::aRefundInDoubtIsSettledByItsOwnRecord_data()
{
    QTest::addColumn<qint64>("byB"); // what till B refunds of C03's part meanwhile
    QTest::addColumn<bool>("aStillFits");
    QTest::newRow("B refunds 8.40 of C03's 16.80") << qint64(840) << true;
    QTest::newRow("B refunds all of C03's 16.80") << qint64(1680) << false;
}

// Table 14 paid by one card payment of 26.40 (16.80 of it C03's). Till A asks 5.00 of C03 and is
// turned away (503); till B, whose refund dialog was open already, refunds part of C03. A's Retry
// asks for A's own refund under its key: where it still fits it is made now and completed as
// A's own; where it no longer fits the service refuses it and A says so. Never is B's refund
// called A's.
void TestOwnRecords::aRefundInDoubtIsSettledByItsOwnRecord()
{
    QFETCH(qint64, byB);
    QFETCH(bool, aStillFits);
    DemoTill a;
    DemoTill b(a, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    const qint64 c03 = DemoCheckout::partyOrderId;
    {
        std::unique_ptr<SettlementDialogState> paying =
            settleOn(a, c03, DemoBackoffice::cardMethodId);
        await(paying->controller().pay(std::nullopt));
        QCOMPARE(paying->view(), QString("done"));
    }
    const auto openRefund = [c03](DemoTill &till, qint64 amount) {
        auto dialog = std::make_unique<RefundDialogState>(
            till.scope().hold(refundControllerProvider), c03, QStringLiteral("EUR"));
        dialog->setLangCode(QStringLiteral("en"));
        await(dialog->load());
        dialog->selectPayment(0);
        dialog->amountField()->setText(formatCashTenderInput(amount, QStringLiteral("EUR")));
        dialog->reasonField()->setText(QStringLiteral("Cold soup"));
        return dialog;
    };
    std::unique_ptr<RefundDialogState> atB = openRefund(b, byB);
    std::unique_ptr<RefundDialogState> atA = openRefund(a, 500);
    a.device.cloud.refuseNext("POST", refundsPath, serviceUnavailable());
    await(atA->submit());
    QCOMPARE(atA->view(), QString("form"));
    QCOMPARE(atA->controller().state().error->code, QString("REFUND_NOT_MADE"));
    const QList<QByteArray> keysOfA = keysSent(a, refundsPath);
    QCOMPARE(keysOfA.size(), 1);

    await(atB->submit());
    QCOMPARE(atB->view(), QString("done"));

    // A sends its refund again, under its key.
    await(atA->submit());
    for (const QByteArray &key : keysSent(a, refundsPath))
        QCOMPARE(key, keysOfA.first());
    QList<DemoCheckout::Refund> ofA;
    QList<DemoCheckout::Refund> ofB;
    for (const DemoCheckout::Refund &refund : checkoutOf(a).refunds()) {
        if (refund.key == keysOfA.first())
            ofA.append(refund);
        else if (refund.orderId == c03)
            ofB.append(refund);
    }
    QCOMPARE(ofB.size(), 1);
    QCOMPARE(ofB.first().amountMinor, byB);
    if (aStillFits) {
        QCOMPARE(atA->view(), QString("done"));
        QCOMPARE(ofA.size(), 1);
        QCOMPARE(ofA.first().amountMinor, qint64(500));
        QCOMPARE(atA->controller().state().result->id, ofA.first().id);
    } else {
        QCOMPARE(atA->view(), QString("form"));
        QVERIFY(ofA.isEmpty());
        QCOMPARE(atA->controller().state().error->code, QString("REFUND_AMOUNT_INVALID"));
    }
}

// The manager's cash in of 50.00 loses its answers twice: the dialog says it may be saved. She
// closes the shift (its report counts the float) and opens the next one; pressed again, the
// movement goes under its first key: the demo holds it once, in the first shift, and the dialog
// says it was recorded there rather than recording it again.
void TestOwnRecords::aCashMovementInDoubtIsRecordedOnceAcrossAShiftChange()
{
    DemoTill a(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    auto *backoffice = a.restaurant->findChild<DemoBackoffice *>();
    FakeCloud &cloud = a.device.cloud;
    ShiftController &shift = a.scope().read(shiftControllerProvider);
    const qint64 firstShift = shift.shiftId();
    const qsizetype eventsBefore = backoffice->drawerEvents().size();
    CashManagementDialogState dialog(a.scope());
    dialog.setCashIn(true);
    dialog.amountField()->setText(QStringLiteral("50"));
    dialog.reasonField()->setText(QStringLiteral("Float"));
    // Every answer of the send and of the network's own repeat of it is lost.
    cloud.dropAnswers("POST", QStringLiteral("/v2/pos/cash-drawer-events"), 4);
    await(dialog.submitMovement());
    cloud.stopDroppingAnswers("POST", QStringLiteral("/v2/pos/cash-drawer-events"));
    QVERIFY(!dialog.recorded());
    QCOMPARE(dialog.errorText(), posT("en", "top.shift_unconfirmed"));
    QCOMPARE(backoffice->drawerEvents().size(), eventsBefore + 1);

    const std::optional<QJsonObject> closed =
        await(shift.closeShift(shift.state().shift->value("expected_cash_minor").toInteger(), {}));
    QVERIFY(closed);
    QVERIFY(await(shift.openShift(20000, {})));
    QVERIFY(shift.shiftId() != firstShift);
    const qint64 expectedBefore = shift.state().shift->value("expected_cash_minor").toInteger();

    await(dialog.submitMovement());
    QVERIFY(dialog.recorded());
    QVERIFY(dialog.successText().contains(QStringLiteral("earlier shift")));
    const QList<QJsonObject> events = backoffice->drawerEvents();
    QCOMPARE(events.size(), eventsBefore + 1);
    QCOMPARE(events.last().value("shift_id").toInteger(), firstShift);
    QCOMPARE(events.last().value("amount_minor").toInteger(), qint64(5000));
    await(shift.refresh());
    QCOMPARE(shift.state().shift->value("expected_cash_minor").toInteger(), expectedBefore);
}

// C02 shows at till A. Till B takes it by card and gives it all back. Settle at A on its ticket
// finds the order settled: it says the payment was refunded, named by its method, and takes
// nothing.
void TestOwnRecords::anOrderRefundedElsewhereIsNamedRefunded()
{
    DemoTill a;
    DemoTill b(a, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    const qint64 c02 = DemoCheckout::takeawayOrderId;
    await(a.cashier->memberAndBill().loadOrderIntoTicket(c02, QStringLiteral("C02")));
    QCOMPARE(a.ticket().appendOrderId, c02);
    {
        std::unique_ptr<SettlementDialogState> paying =
            settleOn(b, c02, DemoBackoffice::cardMethodId);
        await(paying->controller().pay(std::nullopt));
        QCOMPARE(paying->view(), QString("done"));
    }
    const DemoCheckout::SettlementPayment paid = checkoutOf(a).paymentsOf(c02).first();
    await(b.client()->createRefund(paid.id, paid.amountMinor, QStringLiteral("Order returned")));
    const qsizetype payments = checkoutOf(a).paymentsOf(c02).size();

    std::unique_ptr<SettlementDialogState> atA = a.openSettle();
    atA->setLangCode(QStringLiteral("en"));
    await(atA->prepare());
    QCOMPARE(atA->view(), QString("done"));
    QCOMPARE(atA->doneTitle(),
             posT("en", "settlement.order_refunded", {{"method", "Card terminal"}}));
    QCOMPARE(checkoutOf(a).paymentsOf(c02).size(), payments);
}

void TestOwnRecords::aCodeIsJudgedByItsOwnPayment_data()
{
    QTest::addColumn<bool>("growsBeforeTheCode");
    QTest::newRow("the bill grew before staff confirmed") << true;
    QTest::newRow("the bill grew while the code showed") << false;
}

// Settle on C01 reads 23.50; another terminal adds an Americano (3.20). Confirmed after that,
// the code is made for what the bill asks now once staff confirm it again. Made before, the code
// for 23.50 is paid by the guest and seen paid by its own record: the dialog says the payment
// was taken and what is still owed.
void TestOwnRecords::aCodeIsJudgedByItsOwnPayment()
{
    QFETCH(bool, growsBeforeTheCode);
    DemoTill a;
    DemoTill b(a, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    DemoCheckout &checkout = checkoutOf(a);
    checkout.setQrGuestDelayMs(-1);
    const qint64 c01 = DemoCheckout::tableOrderId;
    std::unique_ptr<SettlementDialogState> atA = settleOn(a, c01, DemoBackoffice::qrMethodId);
    const qint64 first = atA->controller().state().bill->dueMinor();
    QCOMPARE(first, qint64(2350));
    if (growsBeforeTheCode)
        b.addDishElsewhere(c01);
    await(atA->controller().pay(std::nullopt));
    if (growsBeforeTheCode) {
        QCOMPARE(atA->view(), QString("methods"));
        QCOMPARE(atA->controller().state().error->code, QString("BILL_CHANGED"));
        const qint64 now = a.orderTotal(c01);
        QVERIFY(now > first);
        QCOMPARE(atA->controller().state().bill->dueMinor(), now);
        QVERIFY(keysSent(a, paymentsPath).isEmpty());
        await(atA->controller().pay(std::nullopt));
    } else {
        b.addDishElsewhere(c01);
    }
    QCOMPARE(atA->view(), QString("pending"));
    QCOMPARE(checkout.confirmPendingPayments(), 1);
    await(atA->controller().checkPendingPayment());
    QCOMPARE(atA->view(), QString("done"));
    const qint64 owed = a.orderTotal(c01) - a.paidFor(c01);
    QCOMPARE(atA->controller().state().owedMinor, owed);
    QCOMPARE(owed, growsBeforeTheCode ? qint64(0) : a.orderTotal(c01) - first);
}


// Settle on C01 is open at A when B starts a code payment of the same bill. A's Pay reads the
// bill first: it sends nothing beside the code and waits for it, and the guest pays once.
void TestOwnRecords::aNewPaymentWaitsForOneStartedElsewhere()
{
    DemoTill a;
    DemoTill b(a, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    DemoCheckout &checkout = checkoutOf(a);
    checkout.setQrGuestDelayMs(-1);
    const qint64 c01 = DemoCheckout::tableOrderId;
    std::unique_ptr<SettlementDialogState> atA =
        settleOn(a, c01, DemoBackoffice::cashMethodId, QStringLiteral("30"));
    std::unique_ptr<SettlementDialogState> atB = settleOn(b, c01, DemoBackoffice::qrMethodId);
    await(atB->controller().pay(std::nullopt));
    QCOMPARE(atB->view(), QString("pending"));

    await(atA->controller().pay(std::nullopt));
    QVERIFY(keysSent(a, paymentsPath).isEmpty());
    QCOMPARE(atA->view(), QString("reconciliation"));
    QCOMPARE(atA->controller().state().error->code, QString("PAYMENT_PENDING"));
    QCOMPARE(checkout.confirmPendingPayments(), 1);
    await(atA->controller().reconcile());
    QCOMPARE(atA->view(), QString("done"));
    QCOMPARE(a.paidFor(c01), a.orderTotal(c01));
    QCOMPARE(checkout.paymentsOf(c01).size(), 1);
}

// A's cash pays C01's bill, and the service's next read of C01 still answers as before the
// payment (a copy of it lagging behind): the dialog reads the order again, and judges what it
// owes by a record that lists the payment.
void TestOwnRecords::aReadFromBeforeThePaymentIsReadAgain()
{
    DemoTill a;
    const qint64 c01 = DemoCheckout::tableOrderId;
    FakeCloud &cloud = a.device.cloud;
    FakeCloud::Handler read;
    for (const FakeCloud::Route &route : cloud.routes()) {
        if (route.method == "GET" && route.pattern == u"/v2/pos/orders/*")
            read = route.handler;
    }
    QVERIFY(read);
    const QString path = QStringLiteral("/v2/pos/orders/%1").arg(c01);
    std::optional<FakeReply> before;
    bool paying = false;
    int readsSincePaying = 0;
    cloud.on("GET", QStringLiteral("/v2/pos/orders/*"), [&](const RecordedRequest &request) {
        FakeReply reply = read(request);
        if (request.path != path)
            return reply;
        if (!paying)
            before = reply;
        else if (readsSincePaying++ == 0 && before)
            return *before;
        return reply;
    });
    std::unique_ptr<SettlementDialogState> atA =
        settleOn(a, c01, DemoBackoffice::cashMethodId, QStringLiteral("30"));
    QVERIFY(before);
    paying = true;
    await(atA->controller().pay(std::nullopt));
    QCOMPARE(atA->view(), QString("done"));
    QCOMPARE(a.paidFor(c01), a.orderTotal(c01));
    QCOMPARE(atA->controller().state().owedMinor, qint64(0));
    QVERIFY(readsSincePaying >= 2);
}

QTEST_MAIN(TestOwnRecords)
#include "tst_own_records.moc"
