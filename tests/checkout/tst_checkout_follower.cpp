// A payment left pending at this terminal when its dialog closed is followed: once the guest pays
// (or the code runs out), the ticket, the table board and an open Orders detail read it again
// without a tap. Against the demo till; what is owed comes from the demo's own records.
#include "checkout/demo_till.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_tables.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "features/checkout/application/pending_payment_follower.h"
#include "features/checkout/application/split_controller.h"
#include "features/orders/presentation/orders_page_state.h"
#include "quorvale_core/money_format.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using namespace std::chrono_literals;

namespace {

// G01, alone at table G1.
constexpr qint64 g01 = 7201;

QString euros(qint64 minor)
{
    return formatMoneyMinor(minor, QStringLiteral("EUR"));
}

// What the order still owes by its own record at the demo: its billable dishes less what its
// payments allocated to it.
qint64 owedBy(const DemoTill &till, qint64 orderId)
{
    const QJsonObject record = till.restaurant->findChild<DemoBackoffice *>()->order(orderId);
    qint64 collected = 0;
    for (const QJsonValue &fact : record.value("payment_facts").toArray()) {
        if (fact["status"].toString() == "succeeded")
            collected += fact.toObject().value("allocated_amount_minor").toInteger(
                fact["amount_minor"].toInteger());
    }
    return DemoCheckout::billableOf(record) - collected;
}

// What the table board's card of table G1 says is due; -1 without a card or a billing summary.
qint64 cardDue(const DemoTill &till)
{
    for (const DiningTable &table : till.ticket().tables) {
        if (table.tableId == DemoTables::oneOrderTableId)
            return table.billingSummary ? table.billingSummary->dueMinor : -1;
    }
    return -1;
}

// What the demo's own table list says G1 owes.
qint64 serviceDue(const DemoTill &till)
{
    const qint64 restaurantId = DemoRestaurant::harbourRestaurantId;
    const QJsonObject tables = DemoTables::extend(
        restaurantId, till.restaurant->findChild<DemoCashier *>()->tables(restaurantId),
        *till.restaurant->findChild<DemoBackoffice *>());
    for (const QJsonValue &table : tables.value("items").toArray()) {
        if (table["id"].toInteger() == DemoTables::oneOrderTableId)
            return table["billing_summary"]["due_minor"].toInteger();
    }
    return -2;
}

void chooseMethod(SplitController &split, qint64 methodId)
{
    const QList<CheckoutPaymentMethod> &methods = split.state().paymentMethods;
    for (qsizetype i = 0; i < methods.size(); ++i) {
        if (methods[i].id == methodId)
            split.selectMethod(int(i));
    }
}

// G01's Settle by QR, the code shown and the dialog closed.
void leaveSettleCodePending(DemoTill &till)
{
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    for (const CheckoutPaymentMethod &method : dialog->controller().state().methods) {
        if (method.id == DemoBackoffice::qrMethodId)
            dialog->controller().selectMethod(method);
    }
    await(dialog->controller().pay(std::nullopt));
    QCOMPARE(dialog->view(), QString("pending"));
    dialog->close();
}

// G01 split in two: the first share paid in cash, the second's code shown, the split paused.
void leaveSplitCodePending(DemoTill &till)
{
    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider), g01);
    SplitDialogState dialog(split);
    await(split->prepare());
    await(split->submitPayers());
    QCOMPARE(split->state().shares.size(), 2);
    collectShareInCash(*split);
    QVERIFY(!split->acknowledgeCurrentPayment());
    chooseMethod(*split, DemoBackoffice::qrMethodId);
    await(split->collectCurrent());
    QVERIFY(split->state().pendingReceipt);
    dialog.close();
}

// G01 on the till's ticket, the demo's QR guests paying only when told, and the follower reading
// every 20 ms.
PendingPaymentFollower &followG01Quickly(DemoTill &till)
{
    till.restaurant->findChild<DemoCheckout *>()->setQrGuestDelayMs(-1);
    PendingPaymentFollower &follower = till.scope().read(pendingPaymentFollowerProvider);
    follower.setInterval(20ms);
    await(till.cashier->memberAndBill().loadOrderIntoTicket(g01, QString()));
    return follower;
}

} // namespace

class TestCheckoutFollower : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aPaymentLeftPendingIsFollowedWithoutATap_data();
    void aPaymentLeftPendingIsFollowedWithoutATap();
    void aFollowEndsOnlyByItsOwnPayment();
    void aSignOutEndsTheFollow();
    void aShareTakenBeforeThePauseReachesTheOrdersDetail();
};

// G01 on the ticket, its card on the table board, its detail open on the Orders page. A code is
// left pending (Settle's, or a paused split's second share) and the dialog closed; the guest
// pays, or lets the code run out. Every screen then says what the demo's records say, with no
// tap; a code that ran out leaves the order owing what it owed.
void TestCheckoutFollower::aPaymentLeftPendingIsFollowedWithoutATap_data()
{
    QTest::addColumn<bool>("bySplit");
    QTest::addColumn<bool>("guestPays");
    QTest::newRow("Settle by QR, dialog closed, the guest pays") << false << true;
    QTest::newRow("a split's second share by QR, split paused, the guest pays") << true << true;
    QTest::newRow("Settle by QR, dialog closed, the code runs out") << false << false;
}

void TestCheckoutFollower::aPaymentLeftPendingIsFollowedWithoutATap()
{
    QFETCH(bool, bySplit);
    QFETCH(bool, guestPays);
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    PendingPaymentFollower &follower = followG01Quickly(till);
    OrdersPageState page;
    page.attach(till.scope());
    QTRY_VERIFY(!page.state().loading);
    page.selectOrder(g01);
    QTRY_VERIFY(!page.state().detailLoading && page.state().selectedDetail());

    if (bySplit)
        leaveSplitCodePending(till);
    else
        leaveSettleCodePending(till);
    QCOMPARE(follower.followed().size(), 1);
    const qint64 owedWhilePending = owedBy(till, g01);
    QVERIFY(owedWhilePending > 0);
    QTRY_COMPARE(cardDue(till), serviceDue(till));

    QSignalSpy changed(&follower, &PendingPaymentFollower::orderPaymentChanged);
    if (guestPays)
        QCOMPARE(checkout->confirmPendingPayments(), 1);
    else
        QCOMPARE(checkout->expirePendingQrPayments(), 1);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toLongLong(), g01);
    QVERIFY(follower.followed().isEmpty());

    const qint64 owed = owedBy(till, g01);
    QCOMPARE(owed, guestPays ? qint64(0) : owedWhilePending);
    QCOMPARE(till.paymentStatus(g01), guestPays ? QString("paid") : QString("unpaid"));
    QCOMPARE(till.ticket().appendOrderId, g01);
    QCOMPARE(till.ticket().dueMinor(), owed);
    QCOMPARE(till.ticket().loadedOrderIsPaid(), guestPays);
    QVERIFY(!till.ticket().submitting);
    QCOMPARE(cardDue(till), serviceDue(till));
    QTRY_COMPARE(page.amountLabel(), guestPays ? QString("Paid") : QString("Due"));
    if (!guestPays)
        QCOMPARE(page.amountText(), euros(owed));
}

// G01 split three ways: the first share paid in cash, the second's code left pending and
// followed, then the third share taken by card at another terminal, which makes up the second
// share's amount on the bill. The follow goes on, for that payment is not the code's; once the
// guest pays the code, it ends and the ticket shows the order paid.
void TestCheckoutFollower::aFollowEndsOnlyByItsOwnPayment()
{
    DemoTill till;
    DemoTill other(till, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    PendingPaymentFollower &follower = followG01Quickly(till);
    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider), g01);
    {
        SplitDialogState dialog(split);
        await(split->prepare());
        split->changeGuestCount(1);
        await(split->submitPayers());
        QCOMPARE(split->state().shares.size(), 3);
        collectShareInCash(*split);
        QVERIFY(!split->acknowledgeCurrentPayment());
        chooseMethod(*split, DemoBackoffice::qrMethodId);
        await(split->collectCurrent());
        QVERIFY(split->state().pendingReceipt);
        dialog.close();
    }
    QCOMPARE(follower.followed().size(), 1);
    const SplitPayerShare third = split->state().shares.at(2);

    // The third share, by card at the other terminal.
    PosApiClient::PaymentRequest card;
    card.settlementBillId = split->state().bill->id;
    card.paymentMethodId = DemoBackoffice::cardMethodId;
    card.amountMinor = third.amountMinor;
    card.payerId = third.payerId;
    await(other.client()->createPayment(card, QStringLiteral("elsewhere-third-share")));
    const QList<DemoCheckout::SettlementPayment> taken = checkout->paymentsOf(g01);
    QCOMPARE(taken.size(), 3);
    // A round of checks reads the bill; the code's own payment is still pending.
    await(follower.checkNow());
    QCOMPARE(follower.followed().size(), 1);
    QVERIFY(owedBy(till, g01) > 0);

    QSignalSpy changed(&follower, &PendingPaymentFollower::orderPaymentChanged);
    QCOMPARE(checkout->confirmPendingPayments(), 1);
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(follower.followed().isEmpty());
    QCOMPARE(owedBy(till, g01), qint64(0));
    QCOMPARE(till.paymentStatus(g01), QString("paid"));
    QCOMPARE(till.ticket().dueMinor(), qint64(0));
    QVERIFY(till.ticket().loadedOrderIsPaid());
}

// A sign-out ends the follow: the guest's later payment is read by no check, and tells no screen
// of the next staff member.
void TestCheckoutFollower::aSignOutEndsTheFollow()
{
    DemoTill till;
    auto *checkout = till.restaurant->findChild<DemoCheckout *>();
    PendingPaymentFollower &follower = followG01Quickly(till);
    leaveSettleCodePending(till);
    QCOMPARE(follower.followed().size(), 1);

    till.scope().read(posSessionControllerProvider).signOut();
    QTRY_VERIFY(till.scope().read(posSessionControllerProvider).state().phase
                != PosSessionPhase::authenticated);
    QVERIFY(follower.followed().isEmpty());
    QSignalSpy changed(&follower, &PendingPaymentFollower::orderPaymentChanged);
    QCOMPARE(checkout->confirmPendingPayments(), 1);
    await(follower.checkNow());
    QCOMPARE(changed.count(), 0);
}

// C01-style pause: G01's first share is paid in cash and the split paused with nothing pending.
// The Orders detail that showed the whole amount due reads the order at once.
void TestCheckoutFollower::aShareTakenBeforeThePauseReachesTheOrdersDetail()
{
    DemoTill till;
    OrdersPageState page;
    page.attach(till.scope());
    QTRY_VERIFY(!page.state().loading);
    page.selectOrder(g01);
    QTRY_VERIFY(!page.state().detailLoading && page.state().selectedDetail());
    const qint64 owedBefore = owedBy(till, g01);
    QCOMPARE(page.amountText(), euros(owedBefore));

    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider), g01);
    {
        SplitDialogState dialog(split);
        await(split->prepare());
        await(split->submitPayers());
        collectShareInCash(*split);
        QVERIFY(!split->acknowledgeCurrentPayment());
        dialog.close();
    }
    const qint64 owed = owedBy(till, g01);
    QVERIFY(owed > 0 && owed < owedBefore);
    QTRY_COMPARE(page.amountText(), euros(owed));
    QCOMPARE(page.amountLabel(), QString("Due"));
}

QTEST_MAIN(TestCheckoutFollower)
#include "tst_checkout_follower.moc"
