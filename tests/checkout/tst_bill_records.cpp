// What the demo restaurant's bills and payments say agrees with the orders they are for: a bill
// lists what its order still owes, each dish at what it charges; a bill follows its order again
// once no payment of it is under way; and the parts of a payment that paid several orders add up
// to it, so that each part can be given back. Every amount comes from the demo's own records.
#include "checkout/demo_till.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/checkout/application/refund_controller.h"
#include "features/checkout/application/split_controller.h"
#include "features/orders/data/orders_repository.h"
#include "quorvale_core/money_format.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

DemoCheckout *checkoutOf(const DemoTill &till)
{
    return till.restaurant->findChild<DemoCheckout *>();
}

// The bill's items as its read answers them: name and amount, in the order listed.
QList<std::pair<QString, qint64>> itemsOf(const DemoTill &till, qint64 billId)
{
    QList<std::pair<QString, qint64>> items;
    for (const QJsonValue &item : checkoutOf(till)->billRecord(billId).value("items").toArray())
        items.append({item["name_snapshot"].toString(), item["amount_minor"].toInteger()});
    return items;
}

// What the round charges, dish by dish: each of its dishes with its priced parts, and a part it
// added to a dish of an earlier round under that dish.
QList<std::pair<QString, qint64>> roundCharges(const QJsonObject &order, const QString &batchNo)
{
    QHash<qint64, QString> names;
    QList<qint64> dishes;
    QHash<qint64, qint64> charged;
    for (const QJsonValue &item : order.value("items").toArray()) {
        if (item["parent_order_item_id"].toInteger() == 0)
            names.insert(item["id"].toInteger(), item["name"].toString());
    }
    for (const QJsonValue &item : order.value("items").toArray()) {
        if (item["add_batch_no"].toString() != batchNo || item["status"].toString() != "active")
            continue;
        const qint64 parent = item["parent_order_item_id"].toInteger();
        const qint64 dish = parent > 0 ? parent : item["id"].toInteger();
        if (!dishes.contains(dish))
            dishes.append(dish);
        charged[dish] += item["total_minor"].toInteger();
    }
    std::sort(dishes.begin(), dishes.end());
    QList<std::pair<QString, qint64>> out;
    for (const qint64 dish : std::as_const(dishes))
        out.append({names.value(dish), charged.value(dish)});
    return out;
}

} // namespace

class TestBillRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void aBillOfWhatAPaidOrderOwesListsOnlyItsUnpaidDishes_data();
    void aBillOfWhatAPaidOrderOwesListsOnlyItsUnpaidDishes();
    void aBillFollowsItsOrderOnceItsPaymentEndsUnpaid_data();
    void aBillFollowsItsOrderOnceItsPaymentEndsUnpaid();
    void aSplitKeepsItsSharesWhenAShareCodeRunsOut();
    void thePartsOfAPartyPaymentAddUpToIt();
};

// A11's first round is paid with its soup given as a gift, or 3.00 off the order; its guests'
// round B2 is accepted after. The bill of what A11 owes lists B2's dishes alone, each at what it
// charges (the extra chili oil B2 added to the first round's soup under that soup), and comes to
// what A11 owes.
void TestBillRecords::aBillOfWhatAPaidOrderOwesListsOnlyItsUnpaidDishes_data()
{
    QTest::addColumn<bool>("gift");
    QTest::newRow("the soup given as a gift") << true;
    QTest::newRow("3.00 off the order") << false;
}

void TestBillRecords::aBillOfWhatAPaidOrderOwesListsOnlyItsUnpaidDishes()
{
    QFETCH(bool, gift);
    DemoTill till(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    const qint64 a11 = DemoBackoffice::orderWithAdditionId;
    if (gift) {
        await(till.client()->giftOrderItem(a11, a11 * 10 + 1, QStringLiteral("loyal_customer"),
                                           QStringLiteral("regular"), QString()));
    } else {
        PosApiClient::OrderDiscount discount;
        discount.amountMinor = 300;
        discount.reason = QStringLiteral("regular");
        await(till.client()->applyOrderDiscount(a11, discount));
    }
    await(till.cashier->memberAndBill().loadOrderIntoTicket(a11, QString()));
    till.settleInCash(a11);
    const qint64 firstRound = till.paidFor(a11);
    await(till.scope().read(ordersRepositoryProvider)
              ->acceptItemBatch(a11, DemoBackoffice::pendingAdditionBatchNo));
    const QJsonObject order = till.record(a11);
    const qint64 owed = DemoCheckout::billableOf(order) - firstRound;
    QVERIFY(owed > 0);

    await(till.cashier->memberAndBill().loadOrderIntoTicket(a11, QString()));
    std::unique_ptr<SettlementDialogState> dialog = till.openSettle();
    await(dialog->prepare());
    QCOMPARE(dialog->view(), QString("methods"));
    const qint64 billId = dialog->controller().state().bill->id;
    QCOMPARE(dialog->controller().state().bill->dueMinor(), owed);
    QList<std::pair<QString, qint64>> listed = itemsOf(till, billId);
    std::sort(listed.begin(), listed.end());
    QList<std::pair<QString, qint64>> unpaid =
        roundCharges(order, QLatin1String(DemoBackoffice::pendingAdditionBatchNo));
    std::sort(unpaid.begin(), unpaid.end());
    QCOMPARE(listed, unpaid);

    payInCash(*dialog);
    QCOMPARE(dialog->view(), QString("done"));
    QCOMPARE(till.paidFor(a11), DemoCheckout::billableOf(till.record(a11)));
}

// C02's Settle starts a payment that its provider holds (a card, or a code the guest has not
// paid) and is closed; another terminal adds a dish. The payment then ends unpaid: the bill
// follows the order again, its items coming to what it asks, and C02's Settle takes what C02
// costs, once.
void TestBillRecords::aBillFollowsItsOrderOnceItsPaymentEndsUnpaid_data()
{
    QTest::addColumn<qint64>("methodId");
    QTest::newRow("declined by its provider") << DemoBackoffice::cardMethodId;
    QTest::newRow("its code ran out") << DemoBackoffice::qrMethodId;
}

void TestBillRecords::aBillFollowsItsOrderOnceItsPaymentEndsUnpaid()
{
    QFETCH(qint64, methodId);
    DemoTill till;
    DemoCheckout *checkout = checkoutOf(till);
    const qint64 c02 = DemoCheckout::takeawayOrderId;
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c02, QString()));
    till.leavePaymentPending(methodId);
    till.addDishElsewhere(c02);
    QCOMPARE(methodId == DemoBackoffice::qrMethodId ? checkout->expirePendingQrPayments()
                                                    : checkout->failPendingPayments(),
             1);

    const DemoCheckout::Bill bill = checkout->bills().last();
    QCOMPARE(bill.status, QString("open"));
    const qint64 costs = DemoCheckout::billableOf(till.record(c02));
    QCOMPARE(bill.totalMinor, costs);
    qint64 listed = 0;
    for (const auto &[name, amount] : itemsOf(till, bill.id))
        listed += amount;
    QCOMPARE(listed, bill.totalMinor);

    await(till.cashier->memberAndBill().loadOrderIntoTicket(c02, QString()));
    till.settleInCash(c02);
    QCOMPARE(till.paidFor(c02), costs);
}

// C02's bill is split by item into two bills, and the code shown for the first runs out while
// the order stays as it was: the split stays, each bill asking what it asked.
void TestBillRecords::aSplitKeepsItsSharesWhenAShareCodeRunsOut()
{
    DemoTill till;
    DemoCheckout *checkout = checkoutOf(till);
    checkout->setQrGuestDelayMs(-1);
    const qint64 c02 = DemoCheckout::takeawayOrderId;
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c02, QString()));
    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider), c02);
    await(split->prepare());
    split->selectMode(SplitCheckoutMode::byItem);
    split->pickLine(0, 1);
    await(split->submitItemsSplit());
    QCOMPARE(split->state().shares.size(), 2);
    const auto familyOf = [checkout](qint64 rootId) {
        QList<std::pair<QString, qint64>> family;
        for (const DemoCheckout::Bill &bill : checkout->bills()) {
            if (bill.id == rootId || bill.parentBillId == rootId)
                family.append({bill.status, bill.totalMinor});
        }
        return family;
    };
    qint64 rootId = 0;
    for (const DemoCheckout::Bill &bill : checkout->bills()) {
        if (bill.orderIds.contains(c02) && bill.parentBillId == 0 && bill.status == "open")
            rootId = bill.id;
    }
    const QList<std::pair<QString, qint64>> before = familyOf(rootId);
    QCOMPARE(before.size(), 2);
    const QList<CheckoutPaymentMethod> &methods = split->state().paymentMethods;
    for (qsizetype i = 0; i < methods.size(); ++i) {
        if (methods[i].id == DemoBackoffice::qrMethodId)
            split->selectMethod(int(i));
    }
    await(split->collectCurrent());
    QCOMPARE(checkout->expirePendingQrPayments(), 1);
    split->close();
    QCOMPARE(familyOf(rootId), before);
}

// Table 14's bill of C03 (16.80) and C04 (9.60) is split by amount into 10.00 and 16.40, and both
// are collected. Each payment's parts, as the two orders' records list them, add up to the
// payment, and each order's parts to what it costs. Each order's refund dialog offers its part of
// the second payment, and both parts are given back.
void TestBillRecords::thePartsOfAPartyPaymentAddUpToIt()
{
    DemoTill till;
    const qint64 c03 = DemoCheckout::partyOrderId;
    const qint64 c04 = DemoCheckout::secondPartyOrderId;
    await(till.cashier->memberAndBill().loadOrderIntoTicket(c03, QString()));
    auto split = std::make_shared<SplitController>(till.scope().read(splitServicesProvider), c03);
    await(split->prepare());
    QCOMPARE(split->state().totalMinor(), qint64(2640));
    split->selectMode(SplitCheckoutMode::amount);
    split->setShareAmount(0, 1000);
    split->setShareAmount(1, 1640);
    await(split->submitPayers());
    collectShareInCash(*split);
    QVERIFY(!split->acknowledgeCurrentPayment());
    collectShareInCash(*split);
    QVERIFY(split->state().allPaidAfterLast);

    QHash<qint64, qint64> partsOfPayment;
    for (const qint64 id : {c03, c04}) {
        qint64 collected = 0;
        for (const QJsonValue &fact : till.record(id).value("payment_facts").toArray()) {
            const qint64 part = fact["allocated_amount_minor"].toInteger();
            partsOfPayment[fact["id"].toInteger()] += part;
            collected += part;
        }
        QCOMPARE(collected, DemoCheckout::billableOf(till.record(id)));
    }
    qint64 lastPayment = 0;
    for (const DemoCheckout::SettlementPayment &payment : checkoutOf(till)->paymentsOf(c03)) {
        QCOMPARE(partsOfPayment.value(payment.id), payment.amountMinor);
        lastPayment = payment.id;
    }

    for (const qint64 id : {c04, c03}) {
        qint64 part = 0;
        for (const QJsonValue &fact : till.record(id).value("payment_facts").toArray()) {
            if (fact["id"].toInteger() == lastPayment)
                part = fact["allocated_amount_minor"].toInteger();
        }
        RefundDialogState dialog(till.scope().hold(refundControllerProvider), id, "EUR");
        dialog.setLangCode("en");
        await(dialog.load());
        const QList<CheckoutPaymentFact> offered = dialog.controller().state().refundablePayments;
        for (qsizetype i = 0; i < offered.size(); ++i) {
            if (offered[i].id == lastPayment)
                dialog.selectPayment(int(i));
        }
        QCOMPARE(dialog.amountField()->text(), minorToMajorString(part, "EUR"));
        dialog.reasonField()->setText("wrong table");
        await(dialog.submit());
        QCOMPARE(dialog.view(), QString("done"));
    }
    const DemoCheckout::SettlementPayment *second = nullptr;
    const QList<DemoCheckout::SettlementPayment> payments = checkoutOf(till)->paymentsOf(c03);
    for (const DemoCheckout::SettlementPayment &payment : payments) {
        if (payment.id == lastPayment)
            second = &payment;
    }
    QVERIFY(second);
    QCOMPARE(second->reservedMinor, second->amountMinor);
}

QTEST_MAIN(TestBillRecords)
#include "tst_bill_records.moc"
