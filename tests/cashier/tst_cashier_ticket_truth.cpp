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

} // namespace

class TestCashierTicketTruth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void anAdditionTakenIsSentWhileItsReadBackWaits_data();
    void anAdditionTakenIsSentWhileItsReadBackWaits();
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

QTEST_MAIN(TestCashierTicketTruth)
#include "tst_cashier_ticket_truth.moc"
