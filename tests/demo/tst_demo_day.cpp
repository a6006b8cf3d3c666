// A day at the demo restaurant through the terminal's own REST client over loopback: what an
// order costs against what its preview quoted, what its kitchen ticket holds, billing, paying
// and refunding whatever order the day has, and the day going on after a restart of the demo.
#include "auth/session_test_fixture.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_staff_client.h"
#include "demo/demo_store.h"
#include "demo/demo_tables.h"
#include "features/orders/domain/order_records.h"
#include "shared/printing/document/escpos_print_payload_decoder.h"

using namespace quorvale;
using namespace quorvale::test;

namespace {

constexpr quint16 kUnusedPrinterPort = 9;

// One line of an order as the client sends it, always from menu 1. Options belong to the dish
// itself, parts are the choices that fill a set.
QJsonObject dish(qint64 menuItemId, qint64 categoryId, int quantity, const QJsonArray &options = {},
    const QJsonArray &parts = {})
{
    return { { "menu_id", 1 }, { "category_id", categoryId }, { "menu_item_id", menuItemId },
        { "quantity", quantity }, { "options", options }, { "combo_selections", parts } };
}

QJsonObject pick(qint64 optionId, int quantity = 1)
{
    return { { "spec_option_id", optionId }, { "quantity", quantity } };
}

// A part carries its own options, so a large rice inside a set is priced and printed apart from
// options of the set.
QJsonObject part(qint64 groupId, qint64 optionId, int quantity, const QJsonArray &options = {})
{
    return { { "combo_group_id", groupId }, { "combo_option_id", optionId },
        { "quantity", quantity }, { "options", options } };
}

// Two at 14.80 stop 0.40 short of the 30.00 that brings the discount; one americano more makes
// 32.80 and passes it.
const QJsonObject pasta = dish(2004, 10, 2); // 29.60
const QJsonObject americano = dish(3002, 30, 1); // 3.20
// Large noodles with extra beef, and the lunch set: a large beef rice, a cutlet rice and two
// americanos.
const QJsonObject noodles = dish(1001, 10, 1, { pick(112), pick(122) });
// Group 41 is the set's main course, filled by two parts of one each, and group 42 its drink,
// filled by one part of two. The kitchen ticket and the order's lines below depend on this split.
const QJsonObject lunchSet = dish(
    4001, 40, 1, {}, { part(41, 411, 1, { pick(212) }), part(41, 412, 1), part(42, 422, 2) });

// Preview and order are both built here from the same arguments, so the two requests can't drift
// apart. An empty code leaves promotionCode untouched.
PosApiClient::OrderRequest takeaway(const QJsonArray &items, const QString &code = {})
{
    PosApiClient::OrderRequest order;
    order.orderType = QStringLiteral("takeaway");
    order.langCode = QStringLiteral("en");
    order.items = items;
    if (!code.isEmpty())
        order.promotionCode = code;
    return order;
}

// A refusal of the demo ends the case with its words instead of ending the whole run.
template <class Body> void refusalsFail(Body body)
{
    // A failed check inside the body returns from the body alone, and QFAIL here returns from this
    // helper alone. Each case therefore puts its whole course into one body and does nothing after
    // it.
    try {
        body();
    } catch (const PosApiException &error) {
        QFAIL(error.what());
    }
}

// Pays exactly what is asked, with no change to give, and returns the payment's id for a later
// refund. A refusal is thrown as PosApiException by await.
qint64 cashPayment(PosApiClient &client, qint64 billId, qint64 amountMinor)
{
    PosApiClient::PaymentRequest payment;
    payment.settlementBillId = billId;
    payment.paymentMethodId = DemoBackoffice::cashMethodId;
    payment.amountMinor = amountMinor;
    payment.receivedAmountMinor = amountMinor;
    return await(client.createPayment(payment)).value("id").toInteger();
}

} // namespace

// Each data row has a day of its own: init builds a new folder, device and demo, then pairs and
// signs the cashier in, and cleanup takes them down. Cases can spend orders and shifts freely
// without disturbing each other.
class TestDemoDay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { prepareSessionTests(m_settingsDir); }
    void init()
    {
        // The order counts: the store needs the folder, the demo needs the device's cloud, and
        // pairing needs the demo's routes.
        m_data = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid());
        m_device = std::make_unique<SessionDevice>();
        startDemo();
        // A failed check in startDemo only leaves startDemo, so init has to ask for the failure
        // itself before it uses the demo.
        QVERIFY(!QTest::currentTestFailed());
        m_device->start();
        await(m_device->session().pair("en", QLatin1String(DemoRestaurant::pairingCode)));
        await(m_device->session().login(
            "en", DemoRestaurant::cashierStaffNo, PosLoginMethod::pin, DemoRestaurant::cashierPin));
        QCOMPARE(m_device->state().phase, PosSessionPhase::authenticated);
    }
    void cleanup()
    {
        // The demo goes first: its routes live on the device's cloud.
        m_demo.reset();
        // The store follows the demo that points to it, and the folder goes last because its files
        // are deleted with it.
        m_store.reset();
        m_device.reset();
        m_data.reset();
    }

    void aNewOrderCostsWhatItsPreviewQuoted_data();
    void aNewOrderCostsWhatItsPreviewQuoted();
    void aCodeThePreviewRefusesIsRefusedOnTheOrder();
    void theKitchenTicketHoldsTheOptionsAndSetParts();
    void orderLinesSummariseTheirOptions();
    void anyOpenOrderIsBilledPaidAndRefunded_data();
    void anyOpenOrderIsBilledPaidAndRefunded();
    void theDayGoesOnAfterARestart();
    void aTableKeepsTheTimeItWasSeated();
    void aThirdAreaTableAnswersFromItsOrder();
    void aWriteIsRefusedToARoleWithoutItsRight_data();
    void aWriteIsRefusedToARoleWithoutItsRight();
    void aChangedDishCostsItsNewPriceFromThenOn();

private:
    // The demo over the test's data folder: a new day, or the day the folder holds.
    void startDemo()
    {
        // The old demo must go before its store is replaced, since it holds a plain pointer to it,
        // and before a new demo takes over the same cloud.
        m_demo.reset();
        m_store = std::make_unique<DemoStore>(m_data->filePath("demo"));
        QString error;
        QVERIFY2(m_store->open(&error), qPrintable(error));
        m_demo
            = std::make_unique<DemoRestaurant>(m_device->cloud, kUnusedPrinterPort, m_store.get());
    }
    // Read from the device's scope at each call instead of being kept, so a case that starts the
    // device again has no old pointer to refresh.
    PosApiClient &client() { return *m_device->scope->read(posApiClientProvider); }
    // The demo's parts are its QObject children. The result is used unchecked, so the part must
    // exist as long as the demo does.
    DemoBackoffice &backoffice() { return *m_demo->findChild<DemoBackoffice *>(); }
    DemoCheckout &checkout() { return *m_demo->findChild<DemoCheckout *>(); }
    void openShift() { await(client().openShift(20000, {})); }
    // Signs the device in as another staff member, at the first restaurant.
    void signInAs(const QString &staffNo, const QString &pin)
    {
        // The manager's sign-in can stop at the choice of a restaurant, so the helper takes the
        // session through to the harbour restaurant and the check insists on authenticated.
        m_device->session().signOut();
        await(signInAtHarbour(m_device->session(), staffNo, pin));
        QCOMPARE(m_device->state().phase, PosSessionPhase::authenticated);
    }

    // Each member needs the ones above it. Destruction runs from the bottom up, so even without
    // cleanup the demo would go before its store, device and folder.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<SessionDevice> m_device;
    std::unique_ptr<DemoStore> m_store;
    std::unique_ptr<DemoRestaurant> m_demo;
};

void TestDemoDay::aNewOrderCostsWhatItsPreviewQuoted_data()
{
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("discount");
    QTest::newRow("below 30.00") << QJsonArray { pasta } << QString() << qint64(0);
    QTest::newRow("spend 30, save 3")
        << QJsonArray { pasta, americano } << QString() << qint64(300);
    // The code takes 10% of the full 32.80, which is 3.28, and not of the 29.80 left after the
    // first discount. Together that is 6.28 off, and 26.52 to pay.
    QTest::newRow("and the welcome code")
        << QJsonArray { pasta, americano } << QStringLiteral("WELCOME10") << qint64(300 + 328);
    // Here the sums come from option and part prices, so a preview and an order that price those
    // differently would show it in their totals.
    QTest::newRow("options and set parts priced")
        << QJsonArray { noodles, lunchSet } << QString() << qint64(300);
}

void TestDemoDay::aNewOrderCostsWhatItsPreviewQuoted()
{
    QFETCH(QJsonArray, items);
    QFETCH(QString, code);
    QFETCH(qint64, discount);
    refusalsFail([&] {
        const QJsonObject preview = await(client().previewOrder(takeaway(items, code)));
        QCOMPARE(preview.value("discount_minor").toInteger(), discount);

        const QJsonObject order = await(client().createOrder(takeaway(items, code)));
        QCOMPARE(order.value("total_minor").toInteger(), preview.value("total_minor").toInteger());
        // Promotions are negative price lines, so subtracting them gives a positive sum: -300 and
        // -328 make 628. As every line is counted, a price line of another kind would break the
        // comparison.
        qint64 promotions = 0;
        for (const QJsonValue &line : order.value("price_lines").toArray())
            promotions -= line["amount_minor"].toInteger();
        QCOMPARE(promotions, discount);
        // The order list and the order itself say the same.
        const QJsonObject read = await(client().getOrder(order.value("id").toInteger()));
        QCOMPARE(read.value("total_minor"), order.value("total_minor"));
        // For rows without a code, a missing value reads as an empty string and equals the empty
        // code of the row.
        QCOMPARE(read.value("promotion_code").toString(), code);
    });
}

void TestDemoDay::aCodeThePreviewRefusesIsRefusedOnTheOrder()
{
    const qsizetype before = m_demo->findChild<DemoCashier *>()->createdOrderIds().size();
    // The refusal is the expected outcome here, so the case catches it itself instead of using
    // refusalsFail, which would turn it into a failure.
    try {
        await(client().createOrder(takeaway({ pasta }, QStringLiteral("NOPE"))));
        QFAIL("an unknown code made an order");
    } catch (const PosApiException &error) {
        QCOMPARE(error.statusCode(), 422);
        QCOMPARE(error.code(), QStringLiteral("PROMOTION_NOT_APPLICABLE"));
    }
    // The refusal must come before anything is recorded: the list of created orders is as long as
    // it was.
    QCOMPARE(m_demo->findChild<DemoCashier *>()->createdOrderIds().size(), before);
}

void TestDemoDay::theKitchenTicketHoldsTheOptionsAndSetParts()
{
    refusalsFail([&] {
        const QJsonObject order = await(client().createOrder(takeaway({ noodles, lunchSet })));
        const QString label = order.value("display_number_text").toString();
        QJsonObject payload;
        // The demo holds jobs of other orders and kinds too, so both the type and the order's
        // display number have to match. With several matches the last one counts.
        for (const DemoRestaurant::PrintJob &job : m_demo->printJobs()) {
            if (job.jobType == u"kitchen_ticket"
                && job.payload.value("display_number_text") == label)
                payload = job.payload;
        }
        QVERIFY(!payload.isEmpty());
        // The payload is wrapped as a task of the terminal's local queue and read by the
        // terminal's own decoder, so the lines checked are the ones it would print.
        POSLocalQueueTask task;
        task.type = POSLocalQueueType::printJob;
        task.payloadJson = QString::fromUtf8(QJsonDocument(payload).toJson());
        const ESCPOSPrinterDocument ticket = ESCPOSPrintPayloadDecoder::documentFromTask(task);
        QCOMPARE(ticket.title, QStringLiteral("Kitchen"));
        QCOMPARE(ticket.subtitle, label);
        // Options stand one step below their dish. Set parts stand at that same step, led by the
        // name of their group, and a part's own options go one step deeper. The outer parentheses
        // keep the macro from splitting the list at its commas.
        QCOMPARE(ticket.lines,
            (QStringList { "1x Tomato beef noodles", "  - Large", "  - Extra beef",
                "1x Lunch set for two", "  - Main: 1x Signature beef rice", "    - Large",
                "  - Main: 1x Chicken cutlet rice", "  - Drink: 2x Americano" }));
    });
}

// An order's lines read back with a one-line summary of their options, as the service gives
// it: the orders it takes now and the ones the day started with.
void TestDemoDay::orderLinesSummariseTheirOptions()
{
    refusalsFail([&] {
        const QJsonObject created = await(client().createOrder(takeaway({ noodles, lunchSet })));
        const QJsonObject order = await(client().getOrder(created.value("id").toInteger()));
        QStringList summaries;
        for (const QJsonValue &item : order.value("items").toArray())
            summaries.append(item["name"].toString() + ": " + item["options_text"].toString());
        // Two dishes were sent, but five lines come back: the set is followed by its parts as
        // lines of their own. The options of a part stay on the part, so the summary of the set
        // itself is empty.
        QCOMPARE(summaries,
            (QStringList { "Tomato beef noodles: Large, Extra beef", "Lunch set for two: ",
                "Signature beef rice: Large", "Chicken cutlet rice: ", "Americano: " }));
        // The terminal's own record type must pick the summary up as well, not just the raw
        // answer.
        const OrderDetailData detail = OrderDetailData::fromMap(order);
        QCOMPARE(detail.lines.first().optionsText, QStringLiteral("Large, Extra beef"));

        const QJsonObject seeded = await(client().getOrder(DemoCashier::unpaidOrderId));
        const OrderLine first = OrderDetailData::fromMap(seeded).lines.first();
        QCOMPARE(first.name, QStringLiteral("Tomato beef noodles"));
        QCOMPARE(first.optionsText, QStringLiteral("Large"));
    });
}

void TestDemoDay::anyOpenOrderIsBilledPaidAndRefunded_data()
{
    QTest::addColumn<qint64>("orderId");
    // 0 bills the single order by its id; any other value bills the whole party, and orderId then
    // names the order that is read back.
    QTest::addColumn<qint64>("partyId");
    // 0: the order this run creates.
    QTest::newRow("created in the run") << qint64(0) << qint64(0);
    QTest::newRow("loaded at a table") << DemoCashier::unpaidOrderId << qint64(0);
    QTest::newRow("a party's two orders")
        << DemoCheckout::partyOrderId << DemoCheckout::sharedPartyId;
    QTest::newRow("a takeaway at the counter") << DemoCheckout::qrPayOrderId << qint64(0);
}

void TestDemoDay::anyOpenOrderIsBilledPaidAndRefunded()
{
    QFETCH(qint64, orderId);
    QFETCH(qint64, partyId);
    refusalsFail([&] {
        // The shift comes first because the payment and the refund are looked up in its report
        // further down.
        openShift();
        if (orderId == 0) {
            const QJsonObject created = await(client().createOrder(takeaway({ pasta, americano })));
            orderId = created.value("id").toInteger();
        }
        const QJsonObject before = await(client().getOrder(orderId));
        // A party's bill is asked for with an empty list of orders and the party's id.
        const QJsonObject bill = partyId > 0 ? await(client().createSettlementBill({}, partyId))
                                             : await(client().createSettlementBill({ orderId }));
        // A party's bill covers more than the one order read here, so the two totals are
        // comparable only for a single order.
        if (partyId == 0)
            QCOMPARE(bill.value("total_minor"), before.value("total_minor"));
        // The bill's items add up to what it costs.
        qint64 items = 0;
        for (const QJsonValue &item : bill.value("items").toArray())
            items += item["amount_minor"].toInteger();
        QCOMPARE(items, bill.value("total_minor").toInteger());

        const qint64 total = bill.value("total_minor").toInteger();
        const qint64 paymentId = cashPayment(client(), bill.value("id").toInteger(), total);
        QCOMPARE(await(client().getSettlementBill(bill.value("id").toInteger())).value("status"),
            QJsonValue("paid"));
        const QJsonObject paid = await(client().getOrder(orderId));
        QCOMPARE(paid.value("payment_status").toString(), QStringLiteral("paid"));
        const QJsonArray facts = paid.value("payment_facts").toArray();
        // One payment settles the bill, and the order shows exactly that one, also when the bill
        // covers a second order.
        QCOMPARE(facts.size(), 1);
        QCOMPARE(facts.first()["id"].toInteger(), paymentId);
        QCOMPARE(facts.first()["status"].toString(), QStringLiteral("succeeded"));
        // The cash counts for the shift.
        const auto cashNet = [this] {
            const QJsonObject report = await(client().getShiftXReport());
            for (const QJsonValue &method : report.value("methods").toArray()) {
                if (method["payment_method_code"].toString() == u"cash")
                    return method["net_amount_minor"].toInteger();
            }
            // A report without a cash row gives -1. The later comparison then fails as well,
            // because -1 stays -1 where -501 is expected.
            return qint64(-1);
        };
        // Taken after the payment, so the difference at the end is the refund alone.
        const qint64 netBefore = cashNet();

        // Cash goes back by hand: the refund waits for its completion.
        const QJsonObject refund = await(client().createRefund(paymentId, 500, "cold soup"));
        QVERIFY(refund.value("manual_action_required").toBool());
        await(client().completeManualRefund(refund.value("id").toInteger()));
        const QJsonObject refunded = await(client().getOrder(orderId));
        // 5.00 is less than the order cost, so it counts as partly refunded and not as refunded.
        QCOMPARE(refunded.value("payment_status").toString(), QStringLiteral("partially_refunded"));
        QCOMPARE(refunded.value("payment_facts")[0]["refunded_amount_minor"].toInteger(), 500);
        QCOMPARE(cashNet(), netBefore - 500);
    });
}

void TestDemoDay::theDayGoesOnAfterARestart()
{
    refusalsFail([&] {
        openShift();
        const QJsonObject shift = await(client().getCurrentShift()).value("shift").toObject();
        const QJsonObject order = await(client().createOrder(takeaway({ pasta, americano })));
        const qint64 orderId = order.value("id").toInteger();
        const QJsonObject bill = await(client().createSettlementBill({ orderId }));
        const qint64 billId = bill.value("id").toInteger();
        // 10.00 of 29.80 leaves the bill open with 19.80 due, a state that lives only in the
        // demo's data and must come through the restart.
        cashPayment(client(), billId, 1000);
        // Remembered before the restart, as the printJobs of the next demo must go on above it.
        const qint64 lastJob = m_demo->printJobs().last().id;

        // The demo stops and starts again over its data folder, on the same address.
        startDemo();
        // Without this check a demo that had begun a new day would fail further down, where the
        // cause is harder to see.
        QVERIFY(m_demo->resumed());

        // Still signed in, the same shift open, the order and its part-paid bill where they were.
        m_device->start();
        QCOMPARE(m_device->state().phase, PosSessionPhase::authenticated);
        QCOMPARE(await(client().getCurrentShift()).value("shift")["id"], shift.value("id"));
        QCOMPARE(
            await(client().getOrder(orderId)).value("total_minor"), order.value("total_minor"));
        QCOMPARE(await(client().getSettlementBill(billId)).value("paid_minor").toInteger(), 1000);
        // The remaining 19.80 has to close the bill, which works only if the first payment was
        // restored with it.
        cashPayment(client(), billId, order.value("total_minor").toInteger() - 1000);
        QCOMPARE(await(client().getOrder(orderId)).value("payment_status").toString(),
            QStringLiteral("paid"));
        // Numbers go on from where the day was: no order or print job number comes twice.
        const QJsonObject next = await(client().createOrder(takeaway({ americano })));
        QVERIFY(next.value("id").toInteger() > orderId);
        QVERIFY(next.value("display_number_text") != order.value("display_number_text"));
        QVERIFY(m_demo->printJobs().last().id > lastJob);
    });
}

// A table's session opened shortly before its first order, however long ago that was: the
// tables' answers say when it was seated, not a fixed while before the question. Here the third
// area's orders were taken an hour before the demo began, as their records say.
void TestDemoDay::aTableKeepsTheTimeItWasSeated()
{
    refusalsFail([&] {
        const qint64 restaurant = DemoRestaurant::harbourRestaurantId;
        // The listing holds other tables too; only these four have orders whose times the case
        // moves and checks.
        const QList<qint64> seatedTables{DemoTables::oneOrderTableId,
            DemoTables::twoOrdersTableId, DemoTables::awaitingPaymentTableId,
            DemoTables::kitchenTableId};
        const auto ordersOf = [](const QJsonObject &table) {
            QList<qint64> ids;
            for (const QJsonValue &summary : table.value("active_order_summaries").toArray())
                ids.append(summary["id"].toInteger());
            return ids;
        };
        const auto at = [](const QJsonValue &text) {
            return QDateTime::fromString(text.toString(), Qt::ISODate);
        };
        // This first listing just tells which orders sit at the tables. Its times are not used.
        QJsonArray tables = await(client().listTables(restaurant)).value("items").toArray();
        for (const QJsonValue &table : std::as_const(tables)) {
            if (!seatedTables.contains(table["id"].toInteger()))
                continue;
            for (const qint64 id : ordersOf(table.toObject())) {
                // The pointer leads to the demo's own record, so the change below is seen by later
                // answers. It is null for an unknown order.
                QJsonObject *record = backoffice().orderRecord(id);
                QVERIFY(record);
                // Both times move back by the same hour, so the record stays consistent in itself.
                for (const char *key : {"created_at", "submitted_at"})
                    record->insert(QLatin1String(key), at(record->value(QLatin1String(key)))
                                                          .addSecs(-3600)
                                                          .toString(Qt::ISODate));
            }
        }

        // Asked again after the change: a seating time worked out from the moment of the question
        // would now be about an hour too late.
        tables = await(client().listTables(restaurant)).value("items").toArray();
        // Tables outside the list are skipped silently, so the count is what proves that all four
        // were found and checked.
        int seated = 0;
        for (const QJsonValue &table : std::as_const(tables)) {
            if (!seatedTables.contains(table["id"].toInteger()))
                continue;
            ++seated;
            const QDateTime opened = at(table["current_session"]["opened_at"]);
            QVERIFY(opened.isValid());
            QDateTime first;
            // With two orders at a table the earlier one decides, since the guests sat down before
            // the first of them.
            for (const qint64 id : ordersOf(table.toObject())) {
                const QDateTime taken = at(backoffice().order(id).value("created_at"));
                first = first.isValid() ? std::min(first, taken) : taken;
            }
            const QString name = table["name"].toString();
            // Guards the comparison below: a table without orders leaves first invalid and fails
            // here under its own name.
            QVERIFY2(first.isValid(), qPrintable(name));
            // For a first order at 12:00, opened may be anything from 11:50 to 12:00. Later than
            // the order or earlier than that fails.
            QVERIFY2(opened <= first && opened.secsTo(first) <= 10 * 60,
                qPrintable(name + ": opened " + opened.toString(Qt::ISODate) + ", first order "
                    + first.toString(Qt::ISODate)));
        }
        QCOMPARE(seated, seatedTables.size());
    });
}

// The third area's table G1 answers from its order's record as the other areas do: what the
// order costs after an addition, what was paid of it, and what is still due.
void TestDemoDay::aThirdAreaTableAnswersFromItsOrder()
{
    refusalsFail([&] {
        openShift();
        // Table G1 as the tables answer has it now.
        const auto table = [this]() -> QJsonValue {
            const QJsonObject tables =
                await(client().listTables(DemoRestaurant::harbourRestaurantId));
            for (const QJsonValue &each : tables.value("items").toArray()) {
                if (each["id"].toInteger() == DemoTables::oneOrderTableId)
                    return each;
            }
            return {};
        };
        // If the table is missing, indexing the null value gives 0, which the next check catches.
        const qint64 orderId = table()["active_order_summaries"][0]["id"].toInteger();
        QVERIFY(orderId > 0);
        await(client().addOrderItems(orderId, QJsonArray{americano}));
        // Read after the addition, so the table is measured against the new total and an answer
        // kept from before would differ.
        const qint64 total = backoffice().order(orderId).value("total_minor").toInteger();
        QVERIFY(total > 0);
        QCOMPARE(table()["billing_summary"]["total_minor"].toInteger(), total);
        // Nothing is paid yet, so the whole total is due.
        QCOMPARE(table()["billing_summary"]["due_minor"].toInteger(), total);
        QCOMPARE(table()["active_order_summaries"][0]["total_minor"].toInteger(), total);

        const qint64 billId =
            await(client().createSettlementBill({orderId})).value("id").toInteger();
        // A first payment of 10.00 must move paid and due by the same amount while the table turns
        // to partially_paid.
        cashPayment(client(), billId, 1000);
        QCOMPARE(table()["billing_summary"]["paid_minor"].toInteger(), 1000);
        QCOMPARE(table()["billing_summary"]["due_minor"].toInteger(), total - 1000);
        QCOMPARE(table()["operational_state"].toString(), QStringLiteral("partially_paid"));

        cashPayment(client(), billId, total - 1000);
        QCOMPARE(backoffice().order(orderId).value("payment_status").toString(),
                 QStringLiteral("paid"));
        QCOMPARE(table()["billing_summary"]["due_minor"].toInteger(), qint64(0));
        QCOMPARE(table()["active_order_summaries"][0]["payment_status"].toString(),
                 QStringLiteral("paid"));
        // Paid while its kitchen still works on it.
        QCOMPARE(table()["operational_state"].toString(), QStringLiteral("awaiting_output"));
    });
}


// Money moved, a round decided or a shift closed by a role without the right is turned away
// with 403 and changes nothing; the role that holds it goes ahead.
void TestDemoDay::aWriteIsRefusedToARoleWithoutItsRight_data()
{
    QTest::addColumn<QString>("staffNo");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("write");
    // 200 stands for a write that went through; the client reports a status only when it throws.
    QTest::addColumn<int>("status");
    const QString waiter = QLatin1String(DemoRestaurant::waiterStaffNo);
    const QString waiterPin = QLatin1String(DemoRestaurant::waiterPin);
    const QString cashier = QLatin1String(DemoRestaurant::cashierStaffNo);
    const QString cashierPin = QLatin1String(DemoRestaurant::cashierPin);
    QTest::newRow("a waiter's payment") << waiter << waiterPin << "pay" << 403;
    QTest::newRow("a cashier's payment") << cashier << cashierPin << "pay" << 200;
    QTest::newRow("a waiter's refund") << waiter << waiterPin << "refund" << 403;
    // The one write in this table that a waiter may do, which shows that the role is refused by
    // right and not across the board.
    QTest::newRow("a waiter accepts a round") << waiter << waiterPin << "round" << 200;
    QTest::newRow("a waiter closes the shift") << waiter << waiterPin << "close" << 403;
    QTest::newRow("a cashier closes the shift") << cashier << cashierPin << "close" << 403;
    QTest::newRow("the manager closes the shift")
        << QString::fromLatin1(DemoRestaurant::managerStaffNo)
        << QString::fromLatin1(DemoRestaurant::managerPin) << "close" << 200;
}

void TestDemoDay::aWriteIsRefusedToARoleWithoutItsRight()
{
    QFETCH(QString, staffNo);
    QFETCH(QString, pin);
    QFETCH(QString, write);
    QFETCH(int, status);
    // Shift, bill and payment are prepared by the cashier whom init signed in. The role under test
    // signs in only for the write itself, so a refusal can't come from the preparation.
    openShift();
    const qint64 orderId = DemoCashier::unpaidOrderId;
    const qint64 billId = await(client().createSettlementBill({orderId})).value("id").toInteger();
    const qint64 total = backoffice().order(orderId).value("total_minor").toInteger();
    // A payment of the cashier's to refund.
    const qint64 paid = write == u"refund" ? cashPayment(client(), billId, total) : 0;
    const QJsonObject shift = await(client().getCurrentShift()).value("shift").toObject();
    // Taken after the cashier's payment, so in the refund row it is the paid order that must stay
    // as it is.
    const QJsonObject before = backoffice().order(orderId);
    signInAs(staffNo, pin);
    // Stays 200 unless the write throws; then the status of the refusal replaces it.
    int answered = 200;
    try {
        if (write == u"pay")
            cashPayment(client(), billId, total);
        else if (write == u"refund")
            await(client().createRefund(paid, 100, QStringLiteral("cold soup")));
        else if (write == u"round")
            await(client().acceptOrderItemBatch(
                DemoBackoffice::orderWithAdditionId,
                QLatin1String(DemoBackoffice::pendingAdditionBatchNo)));
        else
            await(client().closeShift(shift.value("id").toInteger(), 20000, {}));
    } catch (const PosApiException &error) {
        answered = error.statusCode();
        QCOMPARE(error.code(), QStringLiteral("PERMISSION_DENIED"));
    }
    QCOMPARE(answered, status);
    if (status == 403) {
        // The whole record is compared, so a refusal that still touched a payment fact or a status
        // shows up.
        QCOMPARE(backoffice().order(orderId), before);
        const QList<DemoCheckout::Refund> refunds = checkout().refunds();
        // This has weight in the refund row alone. Elsewhere paid is 0 and nothing can match.
        QVERIFY(std::none_of(refunds.begin(), refunds.end(), [paid](const auto &refund) {
            return paid > 0 && refund.paymentId == paid;
        }));
        // Matters most for the refused closings: the shift must still be open afterwards.
        QVERIFY(backoffice().openShift(DemoRestaurant::harbourRestaurantId).has_value());
    }
}

// The back office changes a dish: the menus answer and the catalog's version follow, orders
// sent from then on pay the new price, and a dish already on an order keeps what it cost.
void TestDemoDay::aChangedDishCostsItsNewPriceFromThenOn()
{
    refusalsFail([&] {
        const qint64 restaurant = DemoRestaurant::harbourRestaurantId;
        // Looks the dish up by its id because its name changes during the case. If it is in no
        // menu, the empty object reads as price 0 and fails the checks.
        const auto pastaOf = [](const QJsonObject &menus) {
            for (const QJsonValue &menu : menus.value("items").toArray()) {
                for (const QJsonValue &category : menu["categories"].toArray()) {
                    for (const QJsonValue &dish : category["items"].toArray()) {
                        if (dish["menu_item_id"].toInteger() == 2004)
                            return dish.toObject();
                    }
                }
            }
                    return QJsonObject();
        };
        // Ordered at the old price before anything changes; it is read again at the end.
        const QJsonObject before = await(client().createOrder(takeaway({pasta})));
        const qint64 version = await(client().getCatalogSnapshot(restaurant, 0, "en", "takeaway"))
                                   .value("catalog_version")
                                   .toInteger();
        DemoCashier &dining = *m_demo->findChild<DemoCashier *>();
        // An unknown dish and a price of 0 are both turned down, so neither may count as a change.
        QVERIFY(!dining.changeDish(restaurant, 999999, 1600));
        QVERIFY(!dining.changeDish(restaurant, 2004, 0));
        QVERIFY(dining.changeDish(restaurant, 2004, 1600, QStringLiteral("Pepper pasta")));

        // Asked for in another language than the rest of the case: the new name must appear there
        // too.
        const QJsonObject menus = await(client().listMenus(restaurant, 0, "es", "takeaway"));
        QCOMPARE(pastaOf(menus).value("unit_price_minor").toInteger(), 1600);
        QCOMPARE(pastaOf(menus).value("name").toString(), QStringLiteral("Pepper pasta"));
        QVERIFY(menus.value("catalog_version").toInteger() > version);
        // The snapshot and the menus have to report the same version, or a terminal comparing them
        // would see a change where there is none.
        QCOMPARE(await(client().getCatalogSnapshot(restaurant, 0, "en", "takeaway"))
                     .value("catalog_version")
                     .toInteger(),
                 menus.value("catalog_version").toInteger());

        const QJsonObject preview = await(client().previewOrder(takeaway({pasta})));
        const QJsonObject after = await(client().createOrder(takeaway({pasta})));
        QCOMPARE(after.value("items")[0]["unit_price_minor"].toInteger(), 1600);
        // Two at 16.00 spend 30 and save 3.
        QCOMPARE(after.value("total_minor").toInteger(), 2900);
        // The preview must follow the price change as well, or it would quote the old 29.60.
        QCOMPARE(preview.value("total_minor"), after.value("total_minor"));
        QCOMPARE(after.value("items")[0]["name"].toString(), QStringLiteral("Pepper pasta"));
        const QJsonObject kept = await(client().getOrder(before.value("id").toInteger()));
        // Two at the old 14.80. Priced anew, the order would come to 29.00, since 32.00 earns the
        // discount that 29.60 missed.
        QCOMPARE(kept.value("total_minor").toInteger(), 2960);
        QCOMPARE(kept.value("items")[0]["unit_price_minor"].toInteger(), 1480);
    });
}

QTEST_GUILESS_MAIN(TestDemoDay)
#include "tst_demo_day.moc"
