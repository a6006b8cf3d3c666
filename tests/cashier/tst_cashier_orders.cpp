// Loaded orders, append mode, the table context and its actions, order continuation and order
// submission with its benefits: the cashier controller against a scripted loopback cloud, in the
// demo phase, and against the demo restaurant.
#include "cashier/cashier_demo_device.h"
#include "cashier/cashier_order_rig.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "shared/data/api/pos_api_exception.h"
#include "support/settled.h"

#include <QElapsedTimer>

using namespace quorvale;
using namespace quorvale::test;

// Drives the cashier through its public calls and checks, after each step, the CashierState it
// leaves and the requests the other side recorded. A typical test builds a Rig, puts it in the
// signed-in or the demo phase, scripts answers by method and route, and awaits one call; held
// answers let a test decide in which order overlapping replies arrive. The submission tests follow
// one attempt object, which keeps the idempotency key, the created order and a create still in
// doubt, across sends, edits and resets. The last two tests run the controller against a
// DemoRestaurant and read that service's own records as well. Declaring FakeReply a metatype lets
// it be a column of the data tables.
Q_DECLARE_METATYPE(quorvale::test::FakeReply)

namespace {

// The order 501 the service makes of the rig's draft (the noodles).
QJsonObject draftOrder()
{
    // Item 901 names dish 55, the dish on the draft, so the ticket's line can be paired with an
    // item of the order. The same object answers both the create and the later reads, so order 501
    // looks alike whichever answer the controller works from.
    return { { "id", 501 }, { "display_number_text", "N1" }, { "status", "accepted" },
        { "payment_status", "unpaid" },
        { "items", QJsonArray { QJsonObject { { "id", 901 }, { "menu_item_id", 55 } } } } };
}

// The rig's draft sent as a settlement sends it, the service making order 501 of it.
std::optional<SubmittedOrderReference> sendDraftForSettlement(Rig &rig, Manager &manager)
{
    // Both routes are scripted before the call: the POST makes order 501, and a later GET of it,
    // such as the one behind showOrderMadeOfDraft, finds the same order.
    rig.cloud.on("POST", createRoute, FakeReply::json(draftOrder(), 201));
    rig.serveOrder(draftOrder());
    // The reference comes back while the ticket still holds its draft. The callers depend on that:
    // they check that the attempt remembers order 501 and then let the draft go or hand the order
    // back.
    return await(rig.submission().createOrderReferenceForSettlement(manager.callback()));
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. A test that needs a controller builds
// its own, so no ticket, key or recorded request passes from one test or row to the next, and each
// test can be run alone.
class TestCashierOrders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Loaded order.
    void newestOfOverlappingLoadsWins();
    void displayLabel_data();
    void displayLabel();
    void snapshotCarriesTheOrdersFacts();
    void failedLoadsKeepTheTicket_data();
    void failedLoadsKeepTheTicket();
    void billFacts_data();
    void billFacts();
    void appendModeRefusalsAndLeaving();
    void memberAndSettlementReset();

    // Order context and tables.
    void orderTypeSwitches();
    void newTicketWaitsForAFreeTable();
    void plainTapLoadsOnlyASingleOrder();
    void reconcile_data();
    void reconcile();
    void blockReasonTexts_data();
    void blockReasonTexts();
    void completingAPartyAnswers_data();
    void completingAPartyAnswers();
    void partyOfAnotherOrderIsNeverBorrowed();
    void closingAnEmptySession_data();
    void closingAnEmptySession();
    void tableActionsWithoutAClient();

    // Continuation.
    void preparationRefusals();
    void movedOrderIsNotApplied();
    void newOrderOnTheSameTableKeepsTheParty();
    void conflictRefreshKeepsPendingLines();

    // Submission.
    void unchangedTicketKeepsItsKey_data();
    void unchangedTicketKeepsItsKey();
    void onlyOpenOutcomesAreRetried_data();
    void onlyOpenOutcomesAreRetried();
    void retryNeverComesEarly();
    void ticketsRefusedBeforeSending();
    void partyTicketNeedsTheSeatedParty();
    void additionsRefusedAndAccepted();
    void benefitStepsFollowTheTicket();
    void approvalIsAskedOnceAndTheOrderShown();
    void createdOrderIsNeverCreatedTwice();
    void aDraftLetGoForgetsItsOrder_data();
    void aDraftLetGoForgetsItsOrder();
    void aDraftLetGoForgetsItsCreateInDoubt_data();
    void aDraftLetGoForgetsItsCreateInDoubt();
    void aHandBackAnsweredForAnotherOrderKeepsTheDraft();
    void attemptEndsWithTheSession();

    // Against the demo restaurant.
    void demoOrdersLoadAppendAndClear();
    void demoOrderWithApprovedGiftOnce();

private:
    // A member and not a local of initTestCase, because QTemporaryDir deletes its directory when
    // destroyed, and the settings prepared there have to last through the final test.
    QTemporaryDir m_settingsDir;
};

void TestCashierOrders::initTestCase()
{
    // Set before the session is prepared and before a test runs, so that nothing depending on
    // local time varies with the zone of the machine.
    qputenv("TZ", "UTC");
    prepareSessionTests(m_settingsDir);
}

// Both loads are in flight at once and the test picks the order of the answers. The request made
// last has to win, not the answer that arrives last: order 1 is answered last here, yet the ticket
// must go on showing order 2.
void TestCashierOrders::newestOfOverlappingLoadsWins()
{
    Rig rig;
    rig.signIn();
    rig.serveOrder(orderJson(1));
    rig.serveOrder(orderJson(2));
    // Held requests wait until released, so neither load can finish before the other has started.
    rig.cloud.hold("GET", orderRoute);
    auto first = std::make_shared<int>(0);
    // Spawned, not awaited: an await would wait for an answer that the hold keeps back.
    posSpawn(rig.bill().loadOrderIntoTicket(1, QString()));
    posSpawn(rig.bill().loadOrderIntoTicket(2, QString()));
    // Besides proving that both requests are out, this makes the index below meaningful: index 0
    // is the load of order 1 and index 1 the load of order 2.
    QTRY_COMPARE(rig.cloud.heldCount("GET", orderRoute), 2);
    // The second answer comes first, the first one last: the second order stays.
    rig.cloud.releaseOne("GET", orderRoute, 1);
    QTRY_COMPARE(rig.state().appendOrderId, 2);
    rig.cloud.releaseAll("GET", orderRoute);
    // The late answer must have been worked off before the state is compared again. Without this
    // the check could pass simply because order 1 had not been handled yet.
    QVERIFY(settled());
    QCOMPARE(rig.state().appendOrderId, 2);
    QCOMPARE(rig.state().ticketNo, QStringLiteral("D2"));

    // A table tap or a cancel in between drops a load still waiting.
    rig.cloud.hold("GET", orderRoute);
    posSpawn(rig.bill().loadOrderIntoTicket(1, QString()));
    QTRY_COMPARE(rig.cloud.heldCount("GET", orderRoute), 1);
    // Order 2 stays on the ticket while order 1 is being read. Cancelling gives up only the
    // waiting load, so releasing its answer afterwards must change nothing.
    rig.controller->cancelOrderLoad();
    rig.cloud.releaseAll("GET", orderRoute);
    QVERIFY(settled());
    QCOMPARE(rig.state().appendOrderId, 2);
}

// Each row gives the label fields of the order, the label handed in by the caller, the label
// already in the state, and the one to show. Together they fix the preference: a label of the form
// # and digits is passed over wherever it comes from, the caller's label beats the earlier one,
// and a generic word is the last resort.
void TestCashierOrders::displayLabel_data()
{
    QTest::addColumn<QJsonObject>("labels");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("shown");
    // The first field holds #12, which does not count as a real number, so the search goes on to
    // display_number and finds A-12.
    QTest::newRow("legacy text, real number")
        << QJsonObject { { "display_number_text", "#12" }, { "display_number", "A-12" } } << ""
        << ""
        << "A-12";
    // The blanks around PO-778 are trimmed before it is shown.
    QTest::newRow("order number only") << QJsonObject { { "order_no", " PO-778 " } } << ""
                                       << ""
                                       << "PO-778";
    QTest::newRow("caller's label") << QJsonObject { { "display_no", "#3" } } << "T9"
                                    << "B-7"
                                    << "T9";
    QTest::newRow("earlier label kept") << QJsonObject { { "display_no", "#3" } } << ""
                                        << "B-7"
                                        << "B-7";
    // Both #3 from the order and #4 from the state are passed over. Nothing is left to show, so
    // the generic word appears instead of a number.
    QTest::newRow("earlier label legacy") << QJsonObject { { "display_no", "#3" } } << ""
                                          << "#4" << QString::fromUtf8("订单");
}

void TestCashierOrders::displayLabel()
{
    QFETCH(QJsonObject, labels);
    QFETCH(QString, given);
    QFETCH(QString, previous);
    QFETCH(QString, shown);
    Rig rig;
    rig.enterDemo();
    // The earlier label is not an argument of the snapshot call, which takes it from the state, so
    // it has to be there first.
    rig.patch({ .appendOrderLabel = previous });
    QJsonObject order = orderJson(5);
    // orderJson brings a display_number_text of its own. Left in place it would supply a label and
    // hide the fields under test; a row that wants the field puts it back in the loop below.
    order.remove("display_number_text");
    for (auto it = labels.begin(); it != labels.end(); ++it)
        order.insert(it.key(), it.value());
    rig.bill().applyLoadedOrderSnapshot(order, given);
    // The chosen label goes to both fields. appendOrderLabel is the one that serves as the earlier
    // label at the next load, so the two must agree.
    QCOMPARE(rig.state().ticketNo, shown);
    QCOMPARE(rig.state().appendOrderLabel, shown);
}

// Applies one order rich in facts over a draft and checks how each is stored, then applies a bare
// order to show that nothing of the first is left behind. The values are picked so that a
// conversion shows: a capitalised split mode, negative amounts and an empty reason.
void TestCashierOrders::snapshotCarriesTheOrdersFacts()
{
    Rig rig;
    rig.enterDemo();
    // A draft with a pending table choice and guests; the order replaces the ticket's facts.
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    // The order below names neither guests nor a table choice, so these two values show that the
    // snapshot leaves alone what the order does not mention.
    rig.patch({ .guestCount = 5, .selectingTableForNewTicket = true });
    QJsonObject order = orderJson(7,
        { { "currency", "CHF" }, { "payment_status", "partially_paid" },
            { "member",
                QJsonObject { { "membership_id", 501 }, { "membership_no", "M-501" },
                    { "display_name", "Lena" } } },
            { "bill_facts",
                QJsonArray {
                    QJsonObject { { "id", 61 }, { "status", "open" }, { "split_mode", "BY_AMOUNT" },
                        { "total_minor", 3000 }, { "paid_minor", 1000 } } } },
            { "adjustments",
                QJsonArray { QJsonObject { { "id", 81 }, { "adjustment_type", "fixed" },
                    { "amount_minor", -200 }, { "reason", "" } } } },
            { "price_lines",
                QJsonArray { QJsonObject { { "line_type", "coupon" }, { "amount_minor", -300 },
                    { "label", "Welcome" },
                    { "metadata",
                        QJsonObject {
                            { "member_coupon_id", 31 }, { "coupon_code", "W1" } } } } } } });
    // The table is passed along with the order and takes precedence for name and id: A01 and 101
    // end up in the state. The bare order further down is applied without a table, and then the
    // order's own H2 is shown.
    DiningTable table = rig.table(101);
    rig.bill().applyLoadedOrderSnapshot(order, QString(), table);

    const CashierState &s = rig.state();
    QCOMPARE(s.appendOrderId, 7);
    // Loading an order only shows it. Adding to it needs the separate step of enterAppendMode,
    // which has its own checks.
    QVERIFY(!s.appendModeActive);
    QCOMPARE(s.tableName, QStringLiteral("A01")); // the table's name wins over the order's code
    QCOMPARE(s.selectedTableId, 101);
    QCOMPARE(s.selectedTableSessionId, 9201);
    QCOMPARE(s.loadedTableSessionPartyId, 9301);
    QCOMPARE(s.currency, QStringLiteral("CHF"));
    // One line, and a submitted one: the draft's dish was replaced by the order's line, not merged
    // with it.
    QCOMPARE(s.lines.size(), 1);
    QVERIFY(s.lines.first().submitted);
    QCOMPARE(s.selectedLineId, s.lines.first().id);
    QCOMPARE(s.loadedBillId, 61);
    QCOMPARE(s.loadedBillSplitMode, QStringLiteral("by_amount"));
    QCOMPARE(s.loadedBillPaidMinor, 1000);
    // An order that is partly paid, here 1000 of 3000, is locked against additions.
    QVERIFY(s.loadedOrderAppendLocked);
    QCOMPARE(s.memberId, 501);
    QCOMPARE(s.memberCouponId, 31);
    QCOMPARE(s.memberCouponCode, QStringLiteral("W1"));
    // The service sends an adjustment as its effect on the total, -200, while the ticket keeps the
    // size of the deduction, 200. The coupon line is turned the same way, from -300 to a preview
    // discount of 300.
    QCOMPARE(s.billAdjustmentMinor, 200);
    // An empty reason is stored as no reason at all, so later code has one case to test and not
    // two.
    QCOMPARE(s.billAdjustmentReason, std::nullopt);
    QCOMPARE(s.loadedOrderAdjustmentIds, QList<qint64> { 81 });
    // A member coupon without a promotion code is a valid preview of its amount.
    QCOMPARE(s.promotionPreviewStatus, CashierPromotionPreviewStatus::valid);
    QCOMPARE(s.promotionPreviewDiscountMinor, 300);
    // What the order does not say stays.
    QCOMPARE(s.guestCount, 5);
    QVERIFY(s.selectingTableForNewTicket);

    // Without benefits the preview is idle; an order without lines leaves no selection, and
    // leaving it clears the loaded order and its member.
    QJsonObject bare = orderJson(8);
    // The array is present but empty, which is a valid order with no lines. Items that are not an
    // array are rejected, as the malformed row of failedLoadsKeepTheTicket shows.
    bare.insert("items", QJsonArray());
    rig.bill().applyLoadedOrderSnapshot(bare);
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::idle);
    QCOMPARE(rig.state().promotionPreviewDiscountMinor, 0);
    QCOMPARE(rig.state().selectedLineId, std::nullopt);
    QCOMPARE(rig.state().tableName, QStringLiteral("H2"));
    // The bare order has no member, so one is put in by hand to give the next call something to
    // clear.
    rig.patch({ .memberId = 9 });
    rig.bill().cancelAppendMode();
    // This order has no lines and append mode is off, and cancelAppendMode lets go of the order
    // altogether. Called in append mode on an order with a line, in appendModeRefusalsAndLeaving,
    // it keeps the order and drops only what was added.
    QCOMPARE(rig.state().appendOrderId, 0);
    QCOMPARE(rig.state().memberId, 0);
}

// Each row answers the request for order 3 in a way that must not reach the ticket. errorIsKey
// tells whether the error column holds a text key to translate or the literal message, and
// unauthorized counts how often the sign-out hook is called.
void TestCashierOrders::failedLoadsKeepTheTicket_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("errorIsKey");
    QTest::addColumn<int>("unauthorized");
    QTest::newRow("refused") << FakeReply::error(404, "ORDER_NOT_FOUND", "No such order.")
                             << "No such order." << false << 0;
    // A 401 leaves no error text on the ticket: it is reported through the unauthorized hook
    // instead, exactly once.
    QTest::newRow("signed out") << FakeReply::error(401, "UNAUTHORIZED", "Sign in.") << "" << false
                                << 1;
    // The answer is a 200, but items is a string, so no order can be read from it. It is reported
    // like a failed connection, since the cashier can do nothing with the detail.
    QTest::newRow("malformed") << FakeReply::json(orderJson(3, { { "items", "none" } }))
                               << "error.network" << true << 0;
    // An order id must be a JSON number. The text "3" is rejected even though it spells the
    // requested id, unlike the party ids in partyOfAnotherOrderIsNeverBorrowed, which are read
    // leniently.
    QTest::newRow("text id") << FakeReply::json(orderJson(3, { { "id", "3" } })) << "error.network"
                             << true << 0;
    // The order is well formed, but it is order 4 in answer to a request for 3. Showing it would
    // put another guest's bill on the ticket, so the id is compared before anything is applied.
    QTest::newRow("another order") << FakeReply::json(orderJson(4)) << "error.network" << true << 0;
    FakeReply dropped;
    dropped.drop = true;
    QTest::newRow("no answer") << dropped << PosApiException::networkErrorMessage() << false << 0;
}

void TestCashierOrders::failedLoadsKeepTheTicket()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    QFETCH(bool, errorIsKey);
    QFETCH(int, unauthorized);
    Rig rig;
    rig.signIn();
    rig.load(orderJson(2));
    // A full copy of the state with order 2 loaded. The expected result is this copy with only
    // submitError changed, so a failed load that touches another field is caught without naming
    // the field.
    const CashierState before = rig.state();
    rig.cloud.on("GET", QStringLiteral("/v2/pos/orders/3"), reply);
    await(rig.bill().loadOrderIntoTicket(3, QString()));
    QCOMPARE(rig.unauthorized, unauthorized);
    // A key is translated through the rig, so the comparison holds in whatever language the state
    // is set to.
    const QString expected = errorIsKey ? rig.text(error.toLatin1().constData()) : error;
    QCOMPARE(rig.state(), before.copyWith({ .submitError = expected }));
}

// The paid amount is kept between 0 and the total, and the status follows from the stored figures,
// not from the raw ones. A total below 0 is stored as 0.
void TestCashierOrders::billFacts_data()
{
    QTest::addColumn<qint64>("billId");
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<QString>("split");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("storedPaid");
    QTest::addColumn<QString>("status");
    QTest::newRow("paid") << qint64(9) << qint64(5000) << "" << qint64(5000) << qint64(5000)
                          << "paid";
    // Paid 6000 of 5000 is stored as 5000, which equals the total, so the status is paid.
    QTest::newRow("overpaid") << qint64(9) << qint64(6000) << "" << qint64(5000) << qint64(5000)
                              << "paid";
    QTest::newRow("part") << qint64(9) << qint64(2000) << "BY_ITEM" << qint64(5000) << qint64(2000)
                          << "partially_paid";
    QTest::newRow("nothing yet") << qint64(9) << qint64(0) << "" << qint64(5000) << qint64(0)
                                 << "unpaid";
    // The total of -5 becomes 0 and the paid 100 is cut down to it, leaving 0 of 0. That counts as
    // unpaid: equal figures alone do not make a bill paid.
    QTest::newRow("negative total")
        << qint64(9) << qint64(100) << "" << qint64(-5) << qint64(0) << "unpaid";
}

void TestCashierOrders::billFacts()
{
    QFETCH(qint64, billId);
    QFETCH(qint64, paid);
    QFETCH(QString, split);
    QFETCH(qint64, total);
    QFETCH(qint64, storedPaid);
    QFETCH(QString, status);
    Rig rig;
    rig.enterDemo();
    // Ignored without a loaded order, in append mode and for bill 0.
    rig.bill().updateLoadedBillFacts(billId, paid, split, total);
    QCOMPARE(rig.state().loadedBillId, 0);
    // This order brings no bill, so loadedBillId is still 0 and an update that slipped through one
    // of the refusals would be seen.
    rig.bill().applyLoadedOrderSnapshot(orderJson(4));
    rig.patch({ .appendModeActive = true });
    rig.bill().updateLoadedBillFacts(billId, paid, split, total);
    rig.patch({ .appendModeActive = false });
    rig.bill().updateLoadedBillFacts(0, paid, split, total);
    QCOMPARE(rig.state().loadedBillId, 0);

    // The same arguments as in the refused calls, now with an order loaded, append mode off and a
    // bill id that is not 0. What changed is the situation and not the data, so the refusals above
    // were due to the situation.
    rig.bill().updateLoadedBillFacts(billId, paid, split, total);
    QCOMPARE(rig.state().loadedBillId, billId);
    QCOMPARE(rig.state().loadedBillPaidMinor, storedPaid);
    QCOMPARE(rig.state().loadedBillTotalMinor, std::max<qint64>(0, total));
    QCOMPARE(rig.state().loadedBillSplitMode, split.toLower());
    QCOMPARE(rig.state().loadedOrderPaymentStatus, status);
}

// Uses three rigs because the answers depend on who is signed in: one without the permission, one
// with it, and one in the demo phase, where it is not asked for.
void TestCashierOrders::appendModeRefusalsAndLeaving()
{
    Rig rig;
    // The empty list signs in a cashier without permissions. The order itself is open for
    // additions, so the missing right is the only ground for refusal.
    rig.signIn({});
    rig.load(orderJson(2));
    rig.bill().enterAppendMode();
    QVERIFY(!rig.state().appendModeActive);
    QCOMPARE(rig.state().submitError, rig.text("ticket.append_permission_required"));

    Rig allowed;
    allowed.signIn();
    // The reverse case: the cashier has the right, but the order is partly paid. The message then
    // names the changed order and not the permission.
    allowed.load(orderJson(2, { { "payment_status", "partially_paid" } }));
    allowed.bill().enterAppendMode();
    QCOMPARE(allowed.state().submitError, allowed.text("ticket.append_target_changed"));

    allowed.load(orderJson(3));
    // Both values are set so that entering append mode has something to reset: the tables panel
    // gives way to the menu, and the number of the previous order disappears.
    allowed.patch({ .rightMode = CashierRightMode::tables, .lastOrderNo = QStringLiteral("X") });
    allowed.bill().enterAppendMode();
    QVERIFY(allowed.state().appendModeActive);
    QCOMPARE(allowed.state().rightMode, CashierRightMode::menu);
    QCOMPARE(allowed.state().lastOrderNo, QString());

    // Leaving drops the pending lines and keeps the order.
    allowed.controller->addItemWithConfiguration(allowed.state().items.first(), {});
    // A bill adjustment entered while adding belongs to the pending part, so leaving has to set it
    // back to 0 along with dropping the line.
    allowed.patch({ .billAdjustmentMinor = 100 });
    QCOMPARE(allowed.state().lines.size(), 2);
    allowed.bill().cancelAppendMode();
    QCOMPARE(allowed.state().lines.size(), 1);
    QCOMPARE(allowed.state().selectedLineId, allowed.state().lines.first().id);
    QVERIFY(!allowed.state().appendModeActive);
    QCOMPARE(allowed.state().appendOrderId, 3);
    QCOMPARE(allowed.state().billAdjustmentMinor, 0);

    // The demo phase needs no permission.
    Rig demo;
    demo.enterDemo();
    demo.bill().applyLoadedOrderSnapshot(orderJson(4));
    demo.bill().enterAppendMode();
    QVERIFY(demo.state().appendModeActive);
}

// Covers who may set the ticket's member and what a settlement leaves behind. A draft takes a
// member from the cashier, while a loaded order keeps the one it came with.
void TestCashierOrders::memberAndSettlementReset()
{
    Rig rig;
    rig.enterDemo();
    // The category and the right-hand panel are choices of view, not parts of the order. They are
    // changed from the start so that the reset can be seen to keep them.
    rig.controller->selectCategory(QStringLiteral("drink"));
    rig.controller->setRightMode(CashierRightMode::tables);
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    // The coupon id is 0, so the two coupon texts that follow have nothing to belong to and are
    // not stored.
    rig.bill().selectMember(501, "M-501", "Lena", "gold", 20, 0, "ignored", "ignored");
    QCOMPARE(rig.state().memberBindingSource, QStringLiteral("pos_staff"));
    QCOMPARE(rig.state().memberCouponName, QString());
    // A membership id of 0 stands for no member. The call is ignored, and member 501 is not
    // replaced or cleared by it.
    rig.bill().selectMember(0, "M-0", "Nobody", "", 0, 0, "", "");
    QCOMPARE(rig.state().memberId, 501);

    rig.patch({ .promotionCode = QStringLiteral("WELCOME10") });
    // After payment everything about the guest goes: lines, table, member and promotion code, with
    // the guest count back at 1. The number passed in stays visible as the last order.
    rig.bill().clearTicketAfterSettlement(QStringLiteral("A-12"));
    const CashierState &s = rig.state();
    QVERIFY(s.lines.isEmpty());
    QCOMPARE(s.orderType, QStringLiteral("dine_in"));
    QCOMPARE(s.tableName, rig.text("ticket.no_table"));
    QCOMPARE(s.guestCount, 1);
    QCOMPARE(s.lastOrderNo, QStringLiteral("A-12"));
    QCOMPARE(s.memberId, 0);
    QCOMPARE(s.promotionCode, QString());
    QCOMPARE(s.rightMode, CashierRightMode::tables);
    QCOMPARE(s.selectedCategoryId, QStringLiteral("drink"));

    // A loaded order's member is the service's.
    rig.bill().applyLoadedOrderSnapshot(orderJson(4));
    // The whole state is compared, so neither call may leave even an error text: with an order
    // loaded, selecting and clearing a member do nothing.
    const CashierState loaded = rig.state();
    rig.bill().selectMember(501, "M-501", "Lena", "gold", 20, 0, "", "");
    rig.bill().clearMember();
    QCOMPARE(rig.state(), loaded);
}

// A change of order type also changes which menu applies, so an effective switch reads the catalog
// again. The test counts snapshot requests to tell a real switch from one that does nothing.
void TestCashierOrders::orderTypeSwitches()
{
    Rig rig;
    rig.signIn();
    // Signing in has already read the catalog, so later counts are compared with this number and
    // not with 0.
    const qsizetype snapshots = rig.cloud.requests("GET", snapshotRoute).size();
    rig.context().setOrderType(QStringLiteral("dine_in"));
    QCOMPARE(rig.state().tableName, rig.text("ticket.no_table"));
    // A type the ticket does not know is ignored, and dine_in stays.
    rig.context().setOrderType(QStringLiteral("delivery"));
    QCOMPARE(rig.state().orderType, QStringLiteral("dine_in"));
    // A catalog read would run in the background. Letting pending work finish first makes the
    // unchanged count mean that none was started.
    QVERIFY(settled());
    QCOMPARE(rig.cloud.requests("GET", snapshotRoute).size(), snapshots);

    await(rig.context().selectTable(rig.table(11), std::nullopt));
    const qsizetype atTable = rig.cloud.requests("GET", snapshotRoute).size();
    rig.context().setOrderType(QStringLiteral("takeaway"));
    QCOMPARE(rig.state().tableName, rig.text("ticket.takeaway"));
    QCOMPARE(rig.state().selectedTableId, 0);
    // Exactly one read follows the switch, and its query names the new type. The wait is needed
    // because setOrderType returns before the request has gone out.
    QTRY_COMPARE(rig.cloud.requests("GET", snapshotRoute).size(), atTable + 1);
    QCOMPARE(rig.cloud.requests("GET", snapshotRoute).last().query.queryItemValue("order_type"),
        QStringLiteral("takeaway"));

    // With a dining party chosen the ticket stays dine-in at its table.
    rig.patch({ .orderType = QStringLiteral("dine_in"),
        .selectedTableId = 12,
        .selectedTableSessionPartyId = 9301 });
    // Neither of the next two calls may move this ticket. A chosen party ties it to its table, so
    // a switch to takeaway or a new table choice would separate the order from the guests it is
    // for.
    const CashierState bound = rig.state();
    rig.context().setOrderType(QStringLiteral("takeaway"));
    rig.context().beginTableSelectionForNewTicket(rig.state().items.first());
    QCOMPARE(rig.state(), bound);
}

// Follows a dish tapped before a table is chosen. The dish and its options wait in
// pendingMenuItemIntent until a free table or a switch to takeaway gives the ticket a place, and
// only then become a line.
void TestCashierOrders::newTicketWaitsForAFreeTable()
{
    Rig rig;
    rig.enterDemo();
    // A copy and not a reference, because the dish is used again with another rig and its id is
    // changed near the end.
    MenuItem dish = rig.state().items.first();
    const ItemConfiguration configuration { { { 1, 11, QStringLiteral("Large"), 200, 1 } }, {} };
    rig.bill().selectMember(501, "M-501", "Lena", "gold", 20, 0, "", "");
    rig.context().beginTableSelectionForNewTicket(dish, configuration);
    QCOMPARE(rig.state().rightMode, CashierRightMode::tables);

    // An occupied table refuses and changes nothing else.
    const CashierState waiting = rig.state();
    await(rig.context().selectTable(rig.table(101), std::nullopt));
    // The expected state is the waiting one plus an error. The pending dish and the open table
    // choice therefore survive a tap on an occupied table, and the next tap can still complete the
    // order.
    QCOMPARE(rig.state(),
        waiting.copyWith({ .submitError = rig.text("ticket.table_occupied_for_new_order") }));

    // A free table takes the ticket, shows the menu and adds the waiting dish as configured.
    await(rig.context().selectTable(rig.table(102), std::nullopt));
    const CashierState &s = rig.state();
    QCOMPARE(s.selectedTableId, 102);
    QCOMPARE(s.tableName, QStringLiteral("A02"));
    QCOMPARE(s.rightMode, CashierRightMode::menu);
    QVERIFY(!s.selectingTableForNewTicket);
    QCOMPARE(s.pendingMenuItemIntent, std::nullopt);
    QCOMPARE(s.lines.size(), 1);
    QCOMPARE(s.lines.first().options.size(), 1);
    QCOMPARE(s.memberId, 501); // the draft's member stays in this flow

    // Takeaway instead: the dish waits, then goes on a takeaway ticket; a dish the catalog no
    // longer offers is refused.
    Rig takeaway;
    takeaway.enterDemo();
    takeaway.context().beginTableSelectionForNewTicket(dish);
    // The dish is not passed again: the call takes it from the pending intent, and the single line
    // afterwards shows that it was used once.
    await(takeaway.context().switchPendingTableSelectionToTakeaway());
    QCOMPARE(takeaway.state().orderType, QStringLiteral("takeaway"));
    QCOMPARE(takeaway.state().lines.size(), 1);
    // No dish in the catalog has this id. The dish is looked up again when the ticket is placed,
    // so an object read from an earlier menu is not enough to add a line.
    dish.id = QStringLiteral("gone");
    await(takeaway.context().addItemAsTakeaway(dish, {}));
    QCOMPARE(takeaway.state().submitError, takeaway.text("ticket.item_unavailable_for_table"));
}

// A tap without a picked order, the std::nullopt argument, loads an order only if the table has
// exactly one. Otherwise it starts a new ticket there, and the draft with its member and promotion
// code is given up.
void TestCashierOrders::plainTapLoadsOnlyASingleOrder()
{
    Rig rig;
    rig.signIn();
    // Both orders can be served, so a load started by mistake would succeed and appear in the
    // request count instead of ending in an error.
    rig.serveOrder(orderJson(7001));
    rig.serveOrder(orderJson(7004));
    // A draft with a member and a code: a plain tap starts over at the table.
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    rig.bill().selectMember(501, "M-501", "Lena", "gold", 20, 0, "", "");
    rig.patch({ .promotionCode = QStringLiteral("WELCOME10") });
    await(rig.context().selectTable(rig.table(12), std::nullopt));
    QCOMPARE(rig.cloud.requests("GET", orderRoute).size(), 0);
    QCOMPARE(rig.state().selectedTableId, 12);
    // The guest count comes from the table, not from the draft that was given up.
    QCOMPARE(rig.state().guestCount, 3);
    QVERIFY(rig.state().lines.isEmpty());
    QCOMPARE(rig.state().memberId, 0);
    QCOMPARE(rig.state().promotionCode, QString());

    // With one summary that order loads, from the table it was opened at.
    rig.tables = QJsonObject { { "items",
        QJsonArray { tableJson(12, "H2", 9201, { summaryJson(7001) }) } } };
    // Replacing rig.tables changes only what the cloud will answer. The table list has to be read
    // again before the tap can see the single order.
    await(rig.controller->catalogRefresh().refreshTables());
    await(rig.context().selectTable(rig.table(12), std::nullopt));
    QCOMPARE(rig.cloud.requests("GET", orderRoute).size(), 1);
    QCOMPARE(rig.state().appendOrderId, 7001);
    QCOMPARE(rig.state().tableName, QStringLiteral("H2"));
}

// Each row starts from a ticket at table 11 without a session and gives what the next table list
// says about that table. The last four columns are the error, the table and session that remain,
// and whether the ticket now waits for a new table choice.
void TestCashierOrders::reconcile_data()
{
    QTest::addColumn<QString>("tableAfter"); // "gone", "same", "empty session", "taken"
    QTest::addColumn<qint64>("party");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("tableId");
    QTest::addColumn<qint64>("sessionId");
    QTest::addColumn<bool>("choosing");

    QTest::newRow("unchanged") << "same" << qint64(0) << true << "" << qint64(11) << qint64(0)
                               << false;
    // An opened table without orders still suits a new ticket. The ticket keeps table 11 and takes
    // over only the guests; the session id stays 0 and is not bound to the new session.
    QTest::newRow("free table got an empty session")
        << "empty session" << qint64(0) << false << "" << qint64(11) << qint64(0) << false;
    // The table is lost but the dishes are not, so the ticket goes into table choice to give its
    // lines a new place.
    QTest::newRow("gone with lines") << "gone" << qint64(0) << true << "ticket.select_table_first"
                                     << qint64(0) << qint64(0) << true;
    // This row and the next differ only in the pending line. Without a line there is nothing to
    // place, so the table is dropped and no choice is started.
    QTest::newRow("taken without lines")
        << "taken" << qint64(0) << false << "ticket.table_occupied_for_new_order" << qint64(0)
        << qint64(0) << false;
    QTest::newRow("taken with lines")
        << "taken" << qint64(0) << true << "ticket.table_occupied_for_new_order" << qint64(0)
        << qint64(0) << true;
    // The ticket was meant for party 9301, but the table now has a session that does not list it.
    // The table stays selected and the error tells the cashier that the party is no longer there.
    QTest::newRow("party's session ended")
        << "empty session" << qint64(9301) << true << "ticket.append_context_unavailable"
        << qint64(11) << qint64(0) << false;
}

void TestCashierOrders::reconcile()
{
    QFETCH(QString, tableAfter);
    QFETCH(qint64, party);
    QFETCH(bool, pending);
    QFETCH(QString, error);
    QFETCH(qint64, tableId);
    QFETCH(qint64, sessionId);
    QFETCH(bool, choosing);

    Rig rig;
    rig.enterDemo();
    // The state is built as a value and handed to the call, which returns the next one. The rig's
    // own state is not patched, so the expected result can be compared with a known starting
    // point.
    CashierState state = rig.state().copyWith({ .tableName = QStringLiteral("H1"),
        .rightMode = CashierRightMode::menu,
        .selectedTableId = 11,
        .selectedTableSessionId = 0,
        .selectedTableSessionPartyId = party,
        .guestCount = 2 });
    // The line needs no dish for this test: what counts is that the ticket has a line not yet
    // submitted.
    if (pending) {
        TicketLine line;
        line.id = QStringLiteral("m1");
        state.lines = { line };
    }
    DiningTable table;
    table.tableId = 11;
    table.name = QStringLiteral("H1");
    table.statusLabel = QString::fromUtf8("空台");
    // Both this case and the next have a session and count as occupied. The difference that
    // decides is the order summary: a session without orders can take the ticket, one with an
    // order cannot.
    if (tableAfter == u"empty session") {
        table.sessionId = 9300;
        table.occupied = true;
        table.guestCount = 4;
        table.operationalState = QStringLiteral("in_service");
    } else if (tableAfter == u"taken") {
        table.sessionId = 9300;
        table.occupied = true;
        DiningTableOrderSummary order;
        order.id = 1;
        order.label = QStringLiteral("X");
        table.orderSummaries = { order };
    }
    QList<DiningTable> tables;
    // A table that is gone is missing from the list, so the call has to cope with not finding the
    // selected id.
    if (tableAfter != u"gone")
        tables = { table };

    const CashierState next = rig.context().reconcileSelectedTableContext(state, tables);
    QCOMPARE(
        next.submitError, error.isEmpty() ? QString() : rig.text(error.toLatin1().constData()));
    QCOMPARE(next.selectedTableId, tableId);
    QCOMPARE(next.selectedTableSessionId, sessionId);
    QCOMPARE(next.selectingTableForNewTicket, choosing);
    if (tableId == 0) {
        QCOMPARE(next.rightMode, CashierRightMode::tables);
        QCOMPARE(next.tableName, rig.text("ticket.no_table"));
    }
    // The guests rise from 2 to 4, the number of the opened session. The row with a party is left
    // out here, as that ticket ends in an error instead.
    if (tableAfter == u"empty session" && party == 0)
        QCOMPARE(next.guestCount, 4);
    // A loaded order or a takeaway ticket is never touched.
    QCOMPARE(
        rig.context().reconcileSelectedTableContext(state.copyWith({ .appendOrderId = 3 }), tables),
        state.copyWith({ .appendOrderId = 3 }));
}

// Maps the service's block reasons to texts. Several reasons share one text, and a reason not
// known here, or none at all, falls back to a general message so that the cashier is still told
// something.
void TestCashierOrders::blockReasonTexts_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    // Bound to English, the language the test asks for, so rows and result use the same texts.
    const auto t = [](const char *key) { return posT("en", QLatin1String(key)); };
    QTest::newRow("waiting payment") << "waiting_payment" << t("ticket.complete_clear_blocked");
    QTest::newRow("bill locked") << "bill_locked" << t("ticket.complete_clear_blocked");
    QTest::newRow("transfer") << "pending_transfer_review"
                              << t("manual_transfer.title") + " · "
            + t("manual_transfer.status_reviewing");
    QTest::newRow("refund") << "refund_pending" << t("refund.provider_pending");
    QTest::newRow("unknown") << "kitchen_busy" << t("ticket.complete_clear_other_blocked");
    QTest::newRow("none") << "" << t("ticket.complete_clear_other_blocked");
}

void TestCashierOrders::blockReasonTexts()
{
    QFETCH(QString, reason);
    QFETCH(QString, text);
    // A static function that needs only the language and the reason, which is why this test runs
    // without a rig.
    QCOMPARE(CashierOrderContextState::tableClearBlockMessage("en", reason), text);
}

// The table counts as cleared if the party was closed now or had been closed before. The words of
// the service are compared without regard to case or surrounding blanks.
void TestCashierOrders::completingAPartyAnswers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("error");
    QTest::newRow("closed") << QJsonObject { { "party_closed", true } } << true << "";
    // party_closed is false here, yet the aim is reached: someone else closed the party first.
    // "ALREADY_CLOSED " is matched in spite of its capitals and trailing blank.
    QTest::newRow("already closed, in capitals")
        << QJsonObject { { "party_closed", false }, { "outcome", "ALREADY_CLOSED " } } << true
        << "";
    QTest::newRow("transfer under review") << QJsonObject { { "party_closed", false },
        { "block_reason", " Pending_Transfer_Review " } }
                                           << false
                                           << posT("en", "manual_transfer.title") + " · "
            + posT("en", "manual_transfer.status_reviewing");
}

void TestCashierOrders::completingAPartyAnswers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, cleared);
    QFETCH(QString, error);
    Rig rig;
    rig.signIn();
    // The expected texts in the table are built in English before a rig exists, so the controller
    // has to use the same language.
    await(rig.controller->setLanguage("en"));
    // A paid and served order is one that may be completed. With the kitchen still busy the call
    // stops before sending, as tableActionsWithoutAClient shows.
    rig.load(orderJson(7003, { { "payment_status", "paid" }, { "status", "served" } }));
    rig.cloud.on("POST", partyRoute, FakeReply::json(answer));
    const qsizetype tableReads = rig.cloud.requests("GET", tablesRoute).size();
    await(rig.context().completeAndCloseLoadedOrderParty());
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().submitError, error);
    QCOMPARE(rig.state().appendOrderId, cleared ? 0 : 7003);
    // Clearing changes the room, so the tables are read once more. A blocked attempt changes
    // nothing, keeps order 7003 on the ticket and costs no read.
    QCOMPARE(rig.cloud.requests("GET", tablesRoute).size(), tableReads + (cleared ? 1 : 0));
    // value(0) gives an empty request if none was sent, so a missing call ends in a failed
    // comparison and not in an access past the end of the list.
    const RecordedRequest close = rig.cloud.requests("POST", partyRoute).value(0);
    QCOMPARE(close.path, QStringLiteral("/v2/pos/table-parties/9301/complete-and-close"));
    QCOMPARE(close.json(),
        QJsonObject(
            { { "trigger", "staff_confirmed" }, { "reason", "pos_staff_complete_and_clear" } }));
}

// After a checkout the party to close must be that of the order settled, which need not be the
// order on the ticket. The call reads the named order itself and uses the ticket's party only if
// the ticket shows that same order.
void TestCashierOrders::partyOfAnotherOrderIsNeverBorrowed()
{
    Rig rig;
    rig.signIn();
    rig.cloud.on("POST", partyRoute, FakeReply::json({ { "party_closed", true } }));
    // The checkout names the order it settled: its party, read leniently.
    rig.serveOrder(orderJson(31, { { "table_session_party_id", "42" } }));
    // Party ids are read leniently: the text "42" gives 42, and 43.9 is cut to 43, not rounded to
    // 44.
    rig.serveOrder(orderJson(32, { { "table_session_party_id", 43.9 } }));
    QVERIFY(await(rig.context().completeAndClosePaidOrderPartyAfterSettlement(31)));
    QVERIFY(await(rig.context().completeAndClosePaidOrderPartyAfterSettlement(32)));
    QCOMPARE(rig.cloud.requests("POST", partyRoute).value(0).path,
        QStringLiteral("/v2/pos/table-parties/42/complete-and-close"));
    QCOMPARE(rig.cloud.requests("POST", partyRoute).value(1).path,
        QStringLiteral("/v2/pos/table-parties/43/complete-and-close"));
    // The trigger tells the service why the party closes. A checkout sends postpaid_checkout,
    // while the cashier's own action in completingAPartyAnswers sends staff_confirmed.
    QCOMPARE(rig.cloud.requests("POST", partyRoute).value(1).json().value("trigger").toString(),
        QStringLiteral("postpaid_checkout"));

    // An order without a party while another order's party is loaded: nothing is closed.
    rig.load(orderJson(7001));
    // The ticket now holds party 9301, which would be at hand for order 33 as well. Using it would
    // close the table of guests who are still there.
    QCOMPARE(rig.state().loadedTableSessionPartyId, 9301);
    QJsonObject partyless = orderJson(33);
    partyless.remove("table_session_party_id");
    rig.serveOrder(partyless);
    QVERIFY(!await(rig.context().completeAndClosePaidOrderPartyAfterSettlement(33)));
    // Two requests from the calls before and no third: false was answered without sending
    // anything.
    QCOMPARE(rig.cloud.requests("POST", partyRoute).size(), 2);
    // The loaded order itself may use the ticket's party.
    QJsonObject loadedPartyless = orderJson(7001);
    loadedPartyless.remove("table_session_party_id");
    rig.serveOrder(loadedPartyless);
    QVERIFY(await(rig.context().completeAndClosePaidOrderPartyAfterSettlement(7001)));
    QCOMPARE(rig.cloud.requests("POST", partyRoute).value(2).path,
        QStringLiteral("/v2/pos/table-parties/9301/complete-and-close"));

    // Failures answer false; a 401 signs out.
    rig.cloud.on("POST", partyRoute, FakeReply::error(401, "UNAUTHORIZED", "Sign in."));
    // Orders 31 and 42 are not on the ticket, but a 401 still ends the session through the same
    // hook as elsewhere, and the caller just receives false.
    QVERIFY(!await(rig.context().completeAndClosePaidOrderPartyAfterSettlement(31)));
    QCOMPARE(rig.unauthorized, 1);
}

void TestCashierOrders::closingAnEmptySession_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("unauthorized");
    QTest::newRow("closed") << FakeReply::json({}) << "" << 0;
    QTest::newRow("conflict") << FakeReply::error(409, "TABLE_BUSY", "busy")
                              << posT("en", "ticket.clear_conflict") << 0;
    // A conflict is recognised by its code as well as by its status. This 422 with the code
    // CONFLICT gives the same text as the 409 with another code in the row above.
    QTest::newRow("conflict code")
        << FakeReply::error(422, "CONFLICT", "busy") << posT("en", "ticket.clear_conflict") << 0;
    // For other failures the service's own message is shown unchanged.
    QTest::newRow("other") << FakeReply::error(500, "FAILED", "Try later.") << "Try later." << 0;
    QTest::newRow("signed out") << FakeReply::error(401, "UNAUTHORIZED", "x") << "" << 1;
}

void TestCashierOrders::closingAnEmptySession()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    QFETCH(int, unauthorized);
    Rig rig;
    rig.signIn();
    await(rig.controller->setLanguage("en"));
    // The session id in the state decides which session is closed; 9500 reappears in the request
    // path checked below.
    rig.patch({ .tableName = QStringLiteral("H5"),
        .selectedTableId = 15,
        .selectedTableSessionId = 9500,
        .guestCount = 4 });
    rig.cloud.on("POST", closeEmptyRoute, reply);
    await(rig.context().closeEmptySelectedTableSession());
    QCOMPARE(rig.cloud.requests("POST", closeEmptyRoute).value(0).path,
        QStringLiteral("/v2/pos/table-sessions/9500/close-empty"));
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().submitError, error);
    QCOMPARE(rig.unauthorized, unauthorized);
    // Only a success drops the session and sets the guests back to 1. After a failure both stay,
    // so the cashier sees the table as it was and can try again.
    const bool closed = reply.status == 200;
    QCOMPARE(rig.state().selectedTableSessionId, closed ? 0 : 9500);
    QCOMPARE(rig.state().guestCount, closed ? 1 : 4);
}

// In the demo phase there is no client, and each action has to answer without one: with a text,
// with an error on the ticket, or with false.
void TestCashierOrders::tableActionsWithoutAClient()
{
    Rig rig;
    rig.enterDemo();
    // With German selected, the first answer is still the fixed English sentence, while the error
    // after it is the translated one.
    await(rig.controller->setLanguage("de"));
    QCOMPARE(await(rig.context().moveTableSession(9001, 102)),
        std::optional<QString>(QStringLiteral("POS client is not ready")));
    // A table and a session are set, so the refusal that follows is not caused by an empty
    // selection.
    rig.patch({ .selectedTableId = 101, .selectedTableSessionId = 9001 });
    await(rig.context().closeEmptySelectedTableSession());
    QCOMPARE(rig.state().submitError, rig.text("ticket.select_table_to_clear"));
    QVERIFY(!await(rig.context().completeAndClosePaidOrderPartyAfterSettlement(9001001)));

    // A paid order whose kitchen is still busy cannot be cleared.
    Rig busy;
    busy.signIn();
    // Payment alone is not enough. effective_kds_pending stops the action in the terminal, and the
    // request count of 0 below shows that the service was not asked.
    busy.load(orderJson(5, { { "payment_status", "paid" }, { "effective_kds_pending", true } }));
    await(busy.context().completeAndCloseLoadedOrderParty());
    QCOMPARE(busy.state().submitError, busy.text("ticket.complete_clear_blocked"));
    QCOMPARE(busy.cloud.requests("POST", partyRoute).size(), 0);
}

// prepareOrderContinuation checks again that an order can be continued. It refuses silently if the
// ticket is in the middle of something, with a text if the cashier lacks the right or the service
// fails, and submitting must not stay set after a failure.
void TestCashierOrders::preparationRefusals()
{
    Rig rig;
    rig.signIn();
    rig.load(orderJson(2));
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {}); // refused: viewing
    // Append mode is on only long enough to add a line. The result is a loaded order with a
    // pending line outside append mode, which the call before could not produce because dishes are
    // refused while viewing.
    rig.patch({ .appendModeActive = true });
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    rig.patch({ .appendModeActive = false });
    QVERIFY(rig.state().hasPendingLines());
    const CashierState pending = rig.state();
    QVERIFY(!await(rig.continuation().prepareOrderContinuation(OrderContinuation::append)));
    // The full comparison shows that this refusal leaves no error text and does not disturb the
    // pending line.
    QCOMPARE(rig.state(), pending);

    rig.load(orderJson(2));
    // A submission under way blocks the preparation. The flag must still be set afterwards, since
    // it belongs to that other action and not to this one.
    rig.patch({ .submitting = true });
    const CashierState busy = rig.state();
    QVERIFY(!await(rig.continuation().prepareOrderContinuation(OrderContinuation::append)));
    QCOMPARE(rig.state(), busy);

    // Without the right, and without an answer.
    Rig refused;
    refused.signIn({});
    refused.load(orderJson(2));
    QVERIFY(!await(refused.continuation().prepareOrderContinuation(OrderContinuation::append)));
    QCOMPARE(refused.state().submitError, refused.text("ticket.append_permission_required"));

    rig.patch({ .submitting = false });
    FakeReply dropped;
    dropped.drop = true;
    rig.cloud.on("GET", QStringLiteral("/v2/pos/orders/2"), dropped);
    QVERIFY(!await(rig.continuation().prepareOrderContinuation(OrderContinuation::append)));
    QVERIFY(!rig.state().submitting);
    // Without an answer the order's present condition is unknown, so the text says that this step
    // needs a connection. The 409 below has its own text for a changed order status, and the
    // service's "x" is not shown.
    QCOMPARE(rig.state().submitError, rig.text("ticket.new_same_table_online"));
    rig.cloud.on("GET", QStringLiteral("/v2/pos/orders/2"),
        FakeReply::error(409, "ORDER_STATUS_INVALID", "x"));
    QVERIFY(!await(rig.continuation().prepareOrderContinuation(OrderContinuation::append)));
    QCOMPARE(rig.state().submitError, rig.text("error.order_status"));

    // A blocked continuation leads nowhere, even in the demo phase.
    Rig demo;
    demo.enterDemo();
    demo.bill().applyLoadedOrderSnapshot(orderJson(4, { { "status", "cancelled" } }));
    QVERIFY(!await(demo.continuation().prepareOrderContinuation(OrderContinuation::blocked)));
}

// The order is read afresh before it is continued and compared with the ticket. A different
// session means it is no longer the same place and nothing is applied; the same place with a new
// payment status is applied, but the continuation asked for is refused.
void TestCashierOrders::movedOrderIsNotApplied()
{
    Rig rig;
    rig.signIn();
    rig.load(orderJson(2));
    // The status changes together with the session, 9201 to 9999. If the answer were applied even
    // in part, the status would read ready below instead of accepted.
    rig.serveOrder(orderJson(2, { { "table_session_id", 9999 }, { "status", "ready" } }));
    QVERIFY(!await(rig.continuation().prepareOrderContinuation(OrderContinuation::append)));
    QCOMPARE(rig.state().submitError, rig.text("ticket.append_target_changed"));
    QCOMPARE(rig.state().selectedTableSessionId, 9201);
    QCOMPARE(rig.state().loadedOrderStatus, QStringLiteral("accepted"));
    QVERIFY(!rig.state().submitting);

    // Same place, but now paid: its continuation changed.
    rig.serveOrder(orderJson(2, { { "payment_status", "paid" } }));
    QVERIFY(!await(rig.continuation().prepareOrderContinuation(OrderContinuation::append)));
    QCOMPARE(rig.state().submitError, rig.text("ticket.append_target_changed"));
    // In contrast to the moved order, these facts were taken over, so the ticket now shows why
    // nothing can be added.
    QCOMPARE(rig.state().loadedOrderPaymentStatus, QStringLiteral("paid"));

    rig.serveOrder(orderJson(2));
    // The ticket still says paid from the step before. The call succeeds because the fresh answer
    // decides, not the state it started from.
    QVERIFY(await(rig.continuation().prepareOrderContinuation(OrderContinuation::append)));
    QCOMPARE(rig.state().submitError, QString());
    QVERIFY(!rig.state().submitting);
}

// A paid order takes no additions, so further dishes for the same guests become a new order at the
// same table. What belongs to the seating is carried over, and what belongs to the old order is
// not.
void TestCashierOrders::newOrderOnTheSameTableKeepsTheParty()
{
    Rig rig;
    rig.signIn();
    const QJsonObject paid = orderJson(2,
        { { "payment_status", "paid" }, { "status", "served" },
            { "member", QJsonObject { { "membership_id", 501 } } } });
    rig.load(paid);
    // The guest count should survive the change and the promotion code should not, so both are
    // given values that can be told from the defaults.
    rig.patch({ .guestCount = 3, .promotionCode = QStringLiteral("X") });
    QCOMPARE(rig.state().memberId, 501);
    QCOMPARE(rig.state().orderContinuation(), OrderContinuation::newSameTable);

    // The party has left meanwhile.
    rig.tables = QJsonObject { { "items",
        QJsonArray { tableJson(
            12, "H2", 9201, {}, { QJsonObject { { "id", 9301 }, { "status", "closed" } } }) } } };
    // The test does not refresh the tables itself. startNewOrderOnSameTable reads them, finds
    // party 9301 closed and refuses, with order 2 still on the ticket.
    QVERIFY(!await(rig.continuation().startNewOrderOnSameTable()));
    QCOMPARE(rig.state().submitError, rig.text("ticket.append_context_unavailable"));
    QCOMPARE(rig.state().appendOrderId, 2);

    rig.tables = QJsonObject { { "items",
        QJsonArray { tableJson(
            12, "H2", 9201, {}, { QJsonObject { { "id", 9301 }, { "status", "open" } } }) } } };
    QVERIFY(await(rig.continuation().startNewOrderOnSameTable()));
    const CashierState &s = rig.state();
    QCOMPARE(s.appendOrderId, 0);
    QVERIFY(s.lines.isEmpty());
    QCOMPARE(s.selectedTableId, 12);
    QCOMPARE(s.selectedTableSessionId, 9201);
    // Table, session and party stay together. A new order without the party would no longer be
    // tied to the guests already seated.
    QCOMPARE(s.selectedTableSessionPartyId, 9301);
    QCOMPARE(s.guestCount, 3);
    // The member came with the paid order, so the new one starts without it, as it does without
    // the code.
    QCOMPARE(s.memberId, 0);
    QCOMPARE(s.promotionCode, QString());
    QVERIFY(!s.submitting);
}

// After the service refuses an addition, the order may have changed elsewhere. The refresh
// replaces the submitted lines with the service's and puts the pending ones back behind them, so
// the cashier's input is not lost.
void TestCashierOrders::conflictRefreshKeepsPendingLines()
{
    Rig rig;
    rig.signIn();
    rig.load(orderJson(2));
    rig.bill().enterAppendMode();
    const MenuItem tea = findDish(rig.state(), 56);
    rig.controller->addItemWithConfiguration(tea, {});
    // The pending line is the selected one. Its id must survive the rebuilding of the list, or the
    // selection would point at nothing.
    const std::optional<QString> selected = rig.state().selectedLineId;
    QJsonObject grown = orderJson(2);
    // toArray gives a copy, so the longer array has to be inserted into the order again after the
    // append.
    QJsonArray items = grown.value("items").toArray();
    items.append(QJsonObject { { "id", 99 }, { "name", "Soup" }, { "quantity", 1 } });
    grown.insert("items", items);
    rig.serveOrder(grown);
    await(rig.continuation().refreshAppendFactsAfterConflict());
    const CashierState &s = rig.state();
    // Two submitted lines, the order's own and the soup, followed by the pending tea.
    QCOMPARE(s.lines.size(), 3);
    QVERIFY(s.lines.at(1).submitted);
    QVERIFY(!s.lines.at(2).submitted);
    QCOMPARE(s.selectedLineId, selected);
    QVERIFY(s.appendModeActive);
    QVERIFY(s.submitting); // the submission writes its outcome next

    // An order that moved is left alone.
    rig.patch({ .submitting = false });
    const CashierState before = rig.state();
    // Table 13 instead of 12 means the order has moved. The refresh then changes nothing, not even
    // submitting.
    rig.serveOrder(orderJson(2, { { "table_id", 13 } }));
    await(rig.continuation().refreshAppendFactsAfterConflict());
    QCOMPARE(rig.state(), before);
}

// A refused send ends its key: the changed ticket is a new request. A send whose outcome is open
// (no answer, a server failure) may have made the order: the ticket waits for the same send, under
// the same key, and refuses changes until then. An answer that turned the send away unread for
// the moment (rate limited, its key still in progress) says nothing of the send before it.
void TestCashierOrders::unchangedTicketKeepsItsKey_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<FakeReply>>("answers"); // of the send and its one retry
    QTest::addColumn<bool>("sameKey");
    // These three replies share code and message and differ only in status, so it is the status
    // that separates an open outcome, 503, from a refusal, 422, and from being turned away for the
    // moment, 429.
    const FakeReply unavailable = FakeReply::error(503, "UNAVAILABLE", "down");
    const FakeReply refused = FakeReply::error(422, "UNAVAILABLE", "down");
    const FakeReply rateLimited = FakeReply::error(429, "UNAVAILABLE", "down");
    FakeReply lost;
    // The connection breaks off in the middle of the answer. The service has received the request
    // and may have made the order, so this outcome is open.
    lost.cutShort = true;
    QTest::newRow("unchanged") << "" << QList { unavailable } << true;
    QTest::newRow("refused, a line more") << "line" << QList { refused } << false;
    QTest::newRow("refused, takeaway") << "takeaway" << QList { refused } << false;
    QTest::newRow("unconfirmed, a line more") << "line" << QList { unavailable } << true;
    QTest::newRow("unconfirmed, takeaway") << "takeaway" << QList { unavailable } << true;
    QTest::newRow("lost, the retry rate limited, a line more")
        << "line" << QList { lost, rateLimited } << true;
    // Two rows end in a 409, and the code tells them apart. IDEMPOTENCY_KEY_IN_PROGRESS leaves the
    // lost first send open and the key stays; TABLE_SESSION_CLOSED is a real refusal, and the key
    // ends.
    QTest::newRow("lost, the retry while its key is in progress, takeaway")
        << "takeaway"
        << QList { lost, FakeReply::error(409, "IDEMPOTENCY_KEY_IN_PROGRESS", "down") } << true;
    // The retry carries the same key as the lost send, so a refusal of it settles the question for
    // both. The ticket may change again and gets a new key.
    QTest::newRow("lost, the retry refused, a line more")
        << "line" << QList { lost, refused } << false;
    QTest::newRow("lost, the retry in conflict, a line more")
        << "line" << QList { lost, FakeReply::error(409, "TABLE_SESSION_CLOSED", "down") } << false;
    // Turned away at once: no send of it can have made the order.
    QTest::newRow("rate limited, a line more") << "line" << QList { rateLimited } << false;
}

void TestCashierOrders::unchangedTicketKeepsItsKey()
{
    QFETCH(QString, change);
    QFETCH(QList<FakeReply>, answers);
    QFETCH(bool, sameKey);
    Rig rig;
    rig.signIn();
    rig.draft();
    rig.cloud.onSequence("POST", createRoute, answers);
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    QCOMPARE(rig.state().submitError, QStringLiteral("down"));
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().lines.size(), 1);
    // The key of the first send is the one to compare with later. Its prefix marks it as a
    // submission, and the benefit steps append their own endings to it.
    const QString first = keyOf(rig.posts(createRoute).first());
    QVERIFY(first.startsWith(QStringLiteral("pos-order-submit-")));

    if (change == u"line")
        rig.controller->addItemWithConfiguration(findDish(rig.state(), 56), {});
    else if (change == u"takeaway")
        rig.context().setOrderType(QStringLiteral("takeaway"));
    // While the create is in doubt, the tap and the switch to takeaway are refused with
    // send_unconfirmed. Were the ticket allowed to change, its next send would be a different
    // order, although the first may already exist.
    if (!change.isEmpty() && sameKey) {
        QCOMPARE(rig.state().lines.size(), 1);
        QCOMPARE(rig.state().orderType, QStringLiteral("dine_in"));
        QCOMPARE(rig.state().submitError, rig.text("ticket.send_unconfirmed"));
    }
    // An accepted switch to takeaway reads the menu again, and the ticket must not be submitted
    // before the catalog is ready.
    QVERIFY(QTest::qWaitFor([&] { return rig.state().catalogStatus == CatalogStatus::ready; }));
    await(rig.submission().submitOrder(manager.callback()));
    const QString again = keyOf(rig.posts(createRoute).last());
    QCOMPARE(again == first, sameKey);
    const QJsonObject body = rig.posts(createRoute).last().json();
    // The same key has to go with the same body. A service that recognises the key would otherwise
    // be asked for two different orders under one name.
    if (sameKey)
        QCOMPARE(body, rig.posts(createRoute).first().json());
    // A takeaway order has no place in the room, so the fields are left out altogether and not
    // sent as 0.
    if (change == u"takeaway" && !sameKey) {
        QVERIFY(!body.contains("table_id"));
        QVERIFY(!body.contains("guest_count"));
    }
}

// The sends column counts all creates for one submission: 2 where the outcome is open and a retry
// makes sense, 1 where the service has clearly refused.
void TestCashierOrders::onlyOpenOutcomesAreRetried_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("sends");
    QTest::addColumn<QString>("error");
    QTest::newRow("server failure")
        << FakeReply::error(503, "UNAVAILABLE", "Busy, try later.") << 2 << "Busy, try later.";
    QTest::newRow("refused") << FakeReply::error(422, "VALIDATION_ERROR", "Bad ticket.") << 1
                             << "Bad ticket.";
    // An answer that breaks off: the network stack never sends such a request again by itself,
    // so every create the cloud sees is one of the terminal's own attempts.
    FakeReply cut;
    cut.cutShort = true;
    QTest::newRow("no answer") << cut << 2 << posT("en", "error.network");
}

void TestCashierOrders::onlyOpenOutcomesAreRetried()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, sends);
    QFETCH(QString, error);
    Rig rig;
    rig.signIn();
    await(rig.controller->setLanguage("en"));
    rig.draft();
    rig.cloud.on("POST", createRoute, reply);
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    const QList<RecordedRequest> creates = rig.posts(createRoute);
    QCOMPARE(creates.size(), sends);
    // Equal keys let the service recognise the retry as the send it has already seen, so a lost
    // answer does not lead to a second order.
    for (const RecordedRequest &create : creates)
        QCOMPARE(keyOf(create), keyOf(creates.first()));
    QCOMPARE(rig.state().submitError, error);
    QVERIFY(!rig.state().submitting);
    // The ticket is kept after each of these failures, so the cashier can send it again.
    QVERIFY(rig.state().hasPendingLines());
}

// The one retry waits at least its 250 ms: each gap from the failed send to the second one, on
// the monotonic clock, is never shorter. Ten runs, since a coarse timer is early only at times.
void TestCashierOrders::retryNeverComesEarly()
{
    using namespace std::chrono;
    // The attempt is used on its own, without a rig. execute takes the body and a function that
    // sends it under a given key, so the test can time the sends directly.
    CashierOrderSubmissionAttempt attempt;
    QCOMPARE(attempt.retryDelay(), milliseconds(250));
    for (int run = 0; run < 10; ++run) {
        QElapsedTimer sinceFailure;
        // Starts below any real gap, so a run in which the second send never measured anything
        // would fail the check at the end.
        qint64 gapNs = -1;
        int sends = 0;
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine. Naming
        // it here and awaiting execute in the same scope keeps sends, the timer and the object
        // alive through the delay.
        const auto send = [&](QString) -> QCoro::Task<QJsonObject> {
            if (++sends == 1) {
                // Started immediately before the failure is thrown, so the measured gap covers the
                // whole delay and an early retry cannot hide behind a late start of the clock.
                sinceFailure.start();
                throw PosApiException::fromTransportFailure(false);
            }
            gapNs = sinceFailure.nsecsElapsed();
            co_return QJsonObject{{"id", 7}};
        };
        // The body differs in each run, so no run repeats the request of the one before it.
        const QJsonObject answer = await(attempt.execute(QJsonObject{{"run", run}}, send));
        QCOMPARE(answer.value("id").toInt(), 7);
        QCOMPARE(sends, 2);
        // Compared in nanoseconds, 250 ms being 250000000. Whole milliseconds would lose a retry
        // that comes early by a fraction, or would have to allow for it.
        QVERIFY2(gapNs >= nanoseconds(attempt.retryDelay()).count(),
            qPrintable(QStringLiteral("run %1: resent after %2 ms").arg(run).arg(gapNs / 1e6)));
    }
}

// Two tickets are stopped in the terminal because the service could not accept them: one without a
// table and one with a line that lacks its menu. submitting must be cleared again after such a
// refusal, or the ticket could not be sent once it is corrected.
void TestCashierOrders::ticketsRefusedBeforeSending()
{
    Rig rig;
    rig.signIn();
    rig.controller->addItemWithConfiguration(findDish(rig.state(), 55), {});
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    QCOMPARE(rig.state().submitError, rig.text("ticket.table_required_banner"));
    QVERIFY(!rig.state().submitting);

    rig.patch({ .selectedTableId = 11 });
    CashierState unplaced = rig.state();
    // A dish is ordered from a particular menu, and a menuId of 0 means the line has none. The
    // name is set as well because the message quotes it.
    unplaced.lines[0].menuId = 0;
    unplaced.lines[0].name = QStringLiteral("Noodles");
    rig.controller->replaceState(unplaced);
    await(rig.submission().submitOrder(manager.callback()));
    QCOMPARE(
        rig.state().submitError, QString::fromUtf8("「Noodles」缺少菜单投放信息，无法提交点餐"));
    QVERIFY(rig.posts(createRoute).isEmpty());

    // The demo phase sends nothing and numbers the ticket itself.
    Rig demo;
    demo.enterDemo();
    demo.controller->addItemWithConfiguration(demo.state().items.first(), {});
    await(demo.submission().submitOrder(manager.callback()));
    QVERIFY(demo.state().lines.isEmpty());
    // The number is made in the terminal, DEMO- and one to five digits. On failure the actual text
    // is printed, since the digits are not fixed.
    QVERIFY2(QRegularExpression(QStringLiteral("^DEMO-[0-9]{1,5}$"))
                 .match(demo.state().lastOrderNo)
                 .hasMatch(),
        qPrintable(demo.state().lastOrderNo));
}

// A ticket bound to a seated party sends both party and session. Before sending, the tables are
// consulted, so an order is not made for guests who have left.
void TestCashierOrders::partyTicketNeedsTheSeatedParty()
{
    Rig rig;
    rig.signIn();
    rig.cloud.on("POST", createRoute,
        FakeReply::json({ { "id", 501 }, { "display_number_text", "N1" } }, 201));
    rig.serveOrder({ { "id", 501 }, { "display_number_text", "N1" } });
    rig.patch({ .tableName = QStringLiteral("H2"),
        .selectedTableId = 12,
        .selectedTableSessionId = 9201,
        .selectedTableSessionPartyId = 9301 });
    rig.controller->addItemWithConfiguration(findDish(rig.state(), 55), {});
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    QCOMPARE(rig.state().lastOrderNo, QStringLiteral("N1"));
    const QJsonObject body = rig.posts(createRoute).value(0).json();
    QCOMPARE(body.value("table_session_party_id").toInteger(), 9301);
    QCOMPARE(body.value("table_session_id").toInteger(), 9201);

    // The party has left since: nothing is sent.
    rig.tables = QJsonObject { { "items",
        QJsonArray { tableJson(
            12, "H2", 9201, {}, { QJsonObject { { "id", 9301 }, { "status", "closed" } } }) } } };
    // The first submission ended that ticket, so the same place is selected again. Only the
    // party's status in the table list is different this time.
    rig.patch({ .selectedTableId = 12,
        .selectedTableSessionId = 9201,
        .selectedTableSessionPartyId = 9301 });
    rig.controller->addItemWithConfiguration(findDish(rig.state(), 55), {});
    await(rig.submission().submitOrder(manager.callback()));
    QCOMPARE(rig.state().submitError, rig.text("ticket.append_context_unavailable"));
    // Still the one create from before: the closed party was noticed ahead of the request and not
    // by a refusal of the service.
    QCOMPARE(rig.posts(createRoute).size(), 1);
    QVERIFY(!rig.state().submitting);
}

// A refused addition and its repetition. The refusal triggers the refresh tested in
// conflictRefreshKeepsPendingLines, and the same pending line can then be sent without being
// entered again.
void TestCashierOrders::additionsRefusedAndAccepted()
{
    Rig rig;
    rig.signIn();
    rig.load(orderJson(2));
    rig.bill().enterAppendMode();
    rig.controller->addItemWithConfiguration(findDish(rig.state(), 56), {});
    const QString addRoute = QStringLiteral("/v2/pos/orders/2/items");
    rig.cloud.on("POST", addRoute, FakeReply::error(409, "ORDER_APPEND_NOT_ALLOWED", "No."));
    QJsonObject grown = orderJson(2);
    QJsonArray items = grown.value("items").toArray();
    items.append(QJsonObject { { "id", 99 }, { "name", "Soup" }, { "quantity", 1 } });
    grown.insert("items", items);
    // The order has gained a soup in the meantime. It must be readable before the submission
    // starts, because the refresh happens inside submitOrder.
    rig.serveOrder(grown);
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    QCOMPARE(rig.state().submitError, rig.text("ticket.append_target_changed"));
    QCOMPARE(rig.state().submittedLines().size(), 2);
    // The refused dish is still pending beside the two submitted lines, and append mode stays on,
    // so nothing needs repeating but the send.
    QCOMPARE(rig.state().pendingLines().size(), 1);
    QVERIFY(rig.state().appendModeActive);
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.posts(addRoute).value(0).json().value("reason").toString(),
        QStringLiteral("pos_append"));

    rig.cloud.on("POST", addRoute, FakeReply::json(grown));
    await(rig.submission().submitOrder(manager.callback()));
    // After success append mode ends, but the order remains on the ticket. A new order, in
    // contrast, empties it.
    QVERIFY(!rig.state().appendModeActive);
    QCOMPARE(rig.state().appendOrderId, 2);
    QCOMPARE(rig.state().lastOrderNo, QStringLiteral("D2"));
    QCOMPARE(rig.state().submitError, QString());
    QVERIFY(!rig.state().hasPendingLines());
}

// Gifts and discounts are not part of the create request. They follow as separate requests that
// need the ids of the items the service has made, so each ticket line must be paired with the
// right item of the answer.
void TestCashierOrders::benefitStepsFollowTheTicket()
{
    Rig rig;
    rig.signIn();
    rig.patch({ .tableName = QStringLiteral("H1"), .selectedTableId = 11 });
    const MenuItem noodles = findDish(rig.state(), 55);
    // Two lines of the same dish that differ only in an option stay separate lines. The dish id
    // alone cannot tell them apart afterwards, so the pairing has to use each item once and in
    // order.
    rig.controller->addItemWithConfiguration(noodles, { { { 1, 11, "Small", 0, 1 } }, {} });
    rig.controller->addItemWithConfiguration(noodles, { { { 1, 12, "Large", 0, 1 } }, {} });
    rig.controller->addItemWithConfiguration(findDish(rig.state(), 56), {});
    CashierState ticket = rig.state();
    ticket.lines[0].isGift = true;
    // A reason of blanks counts as none and is sent as POS gift with the code other. The second
    // gift keeps the reason and code it was given.
    ticket.lines[0].giftReason = QStringLiteral("  ");
    ticket.lines[1].isGift = true;
    ticket.lines[1].giftReason = QStringLiteral("Birthday");
    ticket.lines[1].giftReasonCode = QStringLiteral("birthday");
    ticket.lines[2].discountMinor = 100;
    // The bill discount is stored both as an amount, 70, and as a rate, 1000 basis points, which
    // is 10 percent. Having both shows which one is sent.
    ticket.billAdjustmentMinor = 70;
    ticket.billAdjustmentType = QStringLiteral("percentage");
    ticket.billAdjustmentRateBasisPoints = 1000;
    rig.controller->replaceState(ticket);

    // A set's component of the same dish comes first: only top-level items are matched.
    const QJsonObject created { { "id", 501 }, { "display_number_text", "N1" },
        { "items",
            QJsonArray { QJsonObject { { "id", 900 }, { "menu_item_id", 55 },
                             { "parent_order_item_id", 899 } },
                QJsonObject { { "id", 901 }, { "menu_item_id", 55 } },
                QJsonObject { { "id", 902 }, { "menu_item_id", 55 } },
                QJsonObject { { "id", 903 }, { "menu_item_id", 56 } } } } };
    rig.cloud.on("POST", createRoute, FakeReply::json(created, 201));
    rig.cloud.on("POST", giftRoute, FakeReply::json(created));
    rig.cloud.on("POST", discountRoute, FakeReply::json(created));
    rig.serveOrder(created);
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    QCOMPARE(rig.state().submitError, QString());
    QCOMPARE(rig.state().lastOrderNo, QStringLiteral("N1"));
    QVERIFY(rig.state().lines.isEmpty());
    // No step was refused, so no manager was asked.
    QVERIFY(manager.asked.isEmpty());

    const QString key = keyOf(rig.posts(createRoute).value(0));
    const QList<RecordedRequest> gifts = rig.posts(giftRoute);
    // The first noodle line goes to item 901, because 900 has a parent and is skipped. The second
    // goes to 902, because 901 is already taken.
    QCOMPARE(gifts.size(), 2);
    QCOMPARE(gifts[0].path, QStringLiteral("/v2/pos/orders/501/items/901/gift"));
    QCOMPARE(
        gifts[0].json(), QJsonObject({ { "reason", "POS gift" }, { "reason_code", "other" } }));
    // Each step has a key made of the create's key, the step and the item. Repeating a step gives
    // the same key, while two steps of one order cannot be mistaken for each other.
    QCOMPARE(keyOf(gifts[0]), key + QStringLiteral("-gift-901"));
    QCOMPARE(gifts[1].path, QStringLiteral("/v2/pos/orders/501/items/902/gift"));
    QCOMPARE(gifts[1].json().value("reason_code").toString(), QStringLiteral("birthday"));
    const QList<RecordedRequest> discounts = rig.posts(discountRoute);
    QCOMPARE(discounts.size(), 2);
    QCOMPARE(discounts[0].json(),
        QJsonObject({ { "discount_type", "fixed" }, { "amount_minor", 100 },
            { "order_item_id", 903 }, { "reason", "POS item discount: Tea" } }));
    QCOMPARE(keyOf(discounts[0]), key + QStringLiteral("-item-discount-903"));
    // A percentage sends its rate, never the amount it comes to.
    QCOMPARE(discounts[1].json(),
        QJsonObject({ { "discount_type", "percentage" }, { "rate_basis_points", 1000 },
            { "reason", "POS order discount" } }));
    QCOMPARE(keyOf(discounts[1]), key + QStringLiteral("-order-discount"));
    // One read of the finished order after all four steps, not one after each.
    QCOMPARE(rig.cloud.requests("GET", QStringLiteral("/v2/pos/orders/501")).size(), 1);
}

// The service may demand a manager's approval for a benefit. The step is then sent a second time
// with the token, under the same key, and the question is put only once, even if the second send
// is refused as well.
void TestCashierOrders::approvalIsAskedOnceAndTheOrderShown()
{
    Rig rig;
    rig.signIn();
    await(rig.controller->setLanguage("en"));
    rig.draft();
    rig.patch({ .billAdjustmentMinor = 70,
        .billAdjustmentType = QStringLiteral("percentage"),
        .billAdjustmentRateBasisPoints = 1000 });
    const QJsonObject created { { "id", 501 }, { "display_number_text", "N1" },
        { "items", QJsonArray { QJsonObject { { "id", 901 }, { "menu_item_id", 55 } } } } };
    rig.cloud.on("POST", createRoute, FakeReply::json(created, 201));
    rig.serveOrder(created);
    // Refused without a token and again with the manager's.
    rig.cloud.on("POST", discountRoute,
        FakeReply::error(403, "APPROVAL_TOKEN_REQUIRED", "Manager needed.",
            QJsonObject { { "currency", "chf " }, { "target_id", 777.9 } }));
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));

    // The scripted answer refuses with or without a token. A single question shows that the second
    // refusal ends the step instead of starting another round.
    QCOMPARE(manager.asked.size(), 1);
    const CashierBenefitApprovalRequest &request = manager.asked.first();
    QCOMPARE(request.operation, CashierBenefitOperation::orderDiscount);
    QCOMPARE(request.approvalType, QStringLiteral("discount_override"));
    QCOMPARE(request.targetType, QStringLiteral("order"));
    // The refusal names target 777.9 and currency "chf ". They are tidied to 777 and CHF and used
    // in place of the ticket's own values.
    QCOMPARE(request.targetId, 777); // the service's values win
    QCOMPARE(request.currency, QStringLiteral("CHF"));
    QCOMPARE(request.amountMinor, 70); // the terminal's, as the refusal names none
    QCOMPARE(request.reason, QStringLiteral("POS order discount"));
    QCOMPARE(request.limitExceeded, std::nullopt);
    const QList<RecordedRequest> discounts = rig.posts(discountRoute);
    QCOMPARE(discounts.size(), 2);
    QCOMPARE(
        discounts[1].json().value("approval_token").toString(), QStringLiteral("manager-token"));
    // The approved send is the same step as the refused one, so the added token does not give it a
    // new key.
    QCOMPARE(keyOf(discounts[1]), keyOf(discounts[0]));

    // The order exists: the ticket shows it, never the draft again.
    QCOMPARE(rig.state().submitError, rig.text("ticket.adjust_manager_required"));
    QCOMPARE(rig.state().appendOrderId, 501);
    QVERIFY(!rig.state().hasPendingLines());
    QVERIFY(!rig.state().submitting);
    // The attempt is over once the order is shown. An empty key means that the next ticket will
    // get a new one.
    QCOMPARE(rig.submission().attempt().idempotencyKey(), QString());

    // A manager who cancels: the same text, the order shown.
    Rig cancelled;
    cancelled.signIn();
    cancelled.draft();
    CashierState gift = cancelled.state();
    gift.lines[0].isGift = true;
    cancelled.controller->replaceState(gift);
    cancelled.cloud.on("POST", createRoute, FakeReply::json(created, 201));
    cancelled.serveOrder(created);
    cancelled.cloud.on(
        "POST", giftRoute, FakeReply::error(403, "APPROVAL_TOKEN_REQUIRED", "Manager needed."));
    Manager away;
    // A token of blanks is treated as no token, which is how a cancelled approval is reported.
    away.token = QStringLiteral("  ");
    await(cancelled.submission().submitOrder(away.callback()));
    QCOMPARE(away.asked.value(0).approvalType, QStringLiteral("gift_override"));
    // For a gift the amount to approve is the full value of the line, 1200.
    QCOMPARE(away.asked.value(0).amountMinor, 1200);
    // Without a token there is nothing new to send, so the gift is not tried again.
    QCOMPARE(cancelled.posts(giftRoute).size(), 1);
    QCOMPARE(cancelled.state().submitError, cancelled.text("ticket.adjust_manager_required"));
    QCOMPARE(cancelled.state().appendOrderId, 501);
}

// Once the service has made the order, each later submission must work on it. The attempt
// remembers the created order until the ticket can show it, so neither a failed benefit nor an
// edit leads to a second create.
void TestCashierOrders::createdOrderIsNeverCreatedTwice()
{
    Rig rig;
    rig.signIn();
    rig.draft();
    CashierState gift = rig.state();
    gift.lines[0].isGift = true;
    rig.controller->replaceState(gift);
    const QJsonObject created { { "id", 501 }, { "display_number_text", "N1" },
        { "status", "accepted" }, { "payment_status", "unpaid" },
        { "items", QJsonArray { QJsonObject { { "id", 901 }, { "menu_item_id", 55 } } } } };
    rig.cloud.on("POST", createRoute, FakeReply::json(created, 201));
    rig.cloud.on("POST", giftRoute, FakeReply::error(500, "FAILED", "down"));
    // With the read failing too, the terminal cannot show the order it knows to exist. That is the
    // one combination here in which the draft stays on the ticket after a successful create.
    rig.cloud.on("GET", QStringLiteral("/v2/pos/orders/501"), FakeReply::error(500, "FAILED", "x"));
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    // Neither the gift nor the order could be reached: the draft stays, its order remembered.
    QCOMPARE(rig.state().submitError, QStringLiteral("down"));
    QVERIFY(rig.state().hasPendingLines());
    QCOMPARE(rig.state().appendOrderId, 0);
    // The ticket still looks like an unsent draft with appendOrderId 0, and only the attempt knows
    // of order 501.
    QCOMPARE(rig.submission().attempt().createdOrder().id, 501);

    // An edit would have made a new key and a second order; the first one is shown instead, and
    // only the dish added since goes to it, as an addition.
    rig.controller->addItemWithConfiguration(findDish(rig.state(), 56), {});
    rig.serveOrder(created);
    const QString additionsRoute = QStringLiteral("/v2/pos/orders/501/items");
    rig.cloud.on("POST", additionsRoute, FakeReply::json(created));
    await(rig.submission().submitOrder(manager.callback()));
    // The create from the first submission is still the only one. The second submission reads
    // order 501 and turns the ticket into additions to it.
    QCOMPARE(rig.posts(createRoute).size(), 1);
    const QList<RecordedRequest> additions = rig.posts(additionsRoute);
    QCOMPARE(additions.size(), 1);
    const QJsonArray items = additions.first().json().value("items").toArray();
    // Only the tea is sent. The noodles are recognised as item 901 of the order and are not
    // ordered again.
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().toObject().value("menu_item_id").toInteger(), 56);
    QCOMPARE(rig.state().appendOrderId, 501);
    QVERIFY(!rig.state().hasPendingLines());
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().lastOrderNo, QStringLiteral("N1"));
    // The ticket now shows the order itself, so the attempt no longer needs to remember it.
    QCOMPARE(rig.submission().attempt().createdOrder().id, 0);

    // A refused coupon also ends with the created order shown.
    Rig coupon;
    coupon.signIn();
    coupon.draft();
    coupon.bill().selectMember(501, "M-501", "Lena", "gold", 0, 8801, "5 off", "FIVE");
    coupon.cloud.on("POST", createRoute, FakeReply::json(created, 201));
    coupon.cloud.on("POST", QStringLiteral("/v2/pos/member-coupons/*/redeem"),
        FakeReply::error(422, "PROMOTION_REDEMPTION_LIMIT_REACHED", "Used up."));
    coupon.serveOrder(created);
    await(coupon.submission().submitOrder(manager.callback()));
    QCOMPARE(coupon.state().submitError,
        posT(coupon.state().langCode, "member.coupon_apply_failed", { { "reason", "Used up." } }));
    QCOMPARE(coupon.state().appendOrderId, 501);
    // The coupon is redeemed as one more step after the create and follows the same pattern: the
    // create's key, then the step and the coupon id, 8801.
    QCOMPARE(keyOf(coupon.posts(QStringLiteral("/v2/pos/member-coupons/*/redeem")).value(0)),
        keyOf(coupon.posts(createRoute).value(0)) + QStringLiteral("-coupon-8801"));
}

// An order made of a draft by a settlement stays the draft's while the ticket holds it. Once the
// ticket lets the draft go, a late hand-back leaves the ticket alone, and the same dishes on a
// new ticket are a new order.
void TestCashierOrders::aDraftLetGoForgetsItsOrder_data()
{
    // Names the way in which the ticket gives up its draft; the tests that use the rows carry it
    // out. The create in doubt reuses this table, so a row added here applies to both.
    QTest::addColumn<QString>("letGo");
    QTest::newRow("a new sign-in") << "signed in";
    QTest::newRow("paid and cleared") << "cleared";
    QTest::newRow("another order loaded") << "loaded";
}

void TestCashierOrders::aDraftLetGoForgetsItsOrder()
{
    QFETCH(QString, letGo);
    Rig rig;
    rig.signIn();
    rig.draft();
    Manager manager;
    const std::optional<SubmittedOrderReference> sent = sendDraftForSettlement(rig, manager);
    // Checked before the reference is used, since reading the id of an empty optional is
    // undefined.
    QVERIFY(sent);
    QCOMPARE(sent->id, 501);
    // At this point the draft and the remembered order exist side by side: the ticket is unchanged
    // although the service already has the order.
    QVERIFY(rig.state().hasDraftOnlyTicket());
    QCOMPARE(rig.submission().attempt().createdOrder().id, 501);

    // Three different paths through the controller, all with the same result expected below: the
    // attempt no longer knows order 501.
    if (letGo == "signed in")
        rig.signIn();
    else if (letGo == "cleared")
        rig.bill().clearTicketAfterSettlement(QStringLiteral("N1"));
    else
        rig.load(orderJson(7001));
    QCOMPARE(rig.submission().attempt().createdOrder().id, 0);
    const CashierState before = rig.state();
    // Counted just before the late hand-back. Comparing afterwards shows that the order was not
    // even read, not merely that its answer was ignored.
    const qsizetype reads = rig.cloud.requests("GET", QStringLiteral("/v2/pos/orders/501")).size();
    await(rig.submission().showOrderMadeOfDraft(501));
    QCOMPARE(rig.state(), before);
    QCOMPARE(rig.cloud.requests("GET", QStringLiteral("/v2/pos/orders/501")).size(), reads);

    // Brings all rows to the same empty ticket before the dish is added again. After another order
    // has been loaded, a new draft could not be started on top of it.
    rig.bill().clearTicketAfterSettlement(QString());
    rig.draft();
    await(rig.submission().submitOrder(manager.callback()));
    const QList<RecordedRequest> creates = rig.posts(createRoute);
    QCOMPARE(creates.size(), 2);
    // Same dishes but a different key. With the old key the service could answer with order 501,
    // and the new guests would get no order of their own.
    QVERIFY(keyOf(creates[1]) != keyOf(creates[0]));
}

// A draft whose create is in doubt, let go: an equal draft later is a new order, taken as tapped and sent under a key of its own.
void TestCashierOrders::aDraftLetGoForgetsItsCreateInDoubt_data()
{
    aDraftLetGoForgetsItsOrder_data();
}

void TestCashierOrders::aDraftLetGoForgetsItsCreateInDoubt()
{
    QFETCH(QString, letGo);
    Rig rig;
    rig.signIn();
    rig.draft();
    const FakeReply unavailable = FakeReply::error(503, "UNAVAILABLE", "down");
    // One failure for the send and one for its retry, so the submission ends without knowing
    // whether an order was made.
    rig.cloud.onSequence("POST", createRoute, {unavailable, unavailable});
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    QVERIFY(rig.submission().attempt().unconfirmedCreate());

    // The cleared row has no branch of its own: the call to clearTicketAfterSettlement below does
    // its work, and it also empties the ticket in the other rows.
    if (letGo == "signed in")
        rig.signIn();
    else if (letGo == "loaded")
        rig.load(orderJson(7001));
    rig.bill().clearTicketAfterSettlement(QString());
    QVERIFY(!rig.submission().attempt().unconfirmedCreate());

    rig.cloud.on("POST", createRoute, FakeReply::json(draftOrder()));
    rig.draft();
    // The dish is accepted at once. With a create still in doubt the tap would have been refused
    // with send_unconfirmed, as in unchangedTicketKeepsItsKey.
    QCOMPARE(rig.state().pendingLines().size(), 1);
    QVERIFY(rig.state().submitError.isEmpty());
    const qsizetype sentBefore = rig.posts(createRoute).size();
    await(rig.submission().submitOrder(manager.callback()));
    const QList<RecordedRequest> creates = rig.posts(createRoute);
    // A single further create: this answer succeeds, so there is no retry.
    QCOMPARE(creates.size(), sentBefore + 1);
    QVERIFY(keyOf(creates.last()) != keyOf(creates.first()));
}

// The settlement hands the draft's order back to the ticket, and a dish is tapped while the
// order is read. An answer for another order is no answer: the ticket keeps the draft and the
// dish, and the order stays remembered; the answer for the order itself shows it, the dish kept
// as an addition.
void TestCashierOrders::aHandBackAnsweredForAnotherOrderKeepsTheDraft()
{
    Rig rig;
    rig.signIn();
    rig.draft();
    Manager manager;
    // An empty result is replaced by a default reference, so a failed send ends in a comparison
    // that prints both ids.
    QCOMPARE(sendDraftForSettlement(rig, manager).value_or(SubmittedOrderReference {}).id, 501);

    // The path asks for 501 but the answer is order 7001, a valid order that simply is not the one
    // requested.
    rig.cloud.on("GET", QStringLiteral("/v2/pos/orders/501"), FakeReply::json(orderJson(7001)));
    rig.cloud.hold("GET", orderRoute);
    // A QCoro task starts running when it is called, so the read goes out now. Keeping the task
    // instead of awaiting it leaves room to tap a dish while the answer is held.
    QCoro::Task<> handBack = rig.submission().showOrderMadeOfDraft(501);
    QTRY_COMPARE(rig.cloud.heldCount("GET", orderRoute), 1);
    rig.controller->addItemWithConfiguration(findDish(rig.state(), 56), {});
    const QList<TicketLine> tapped = rig.state().lines;
    QCOMPARE(tapped.size(), 2);
    // The number released confirms that the one waiting read was answered, and the result below is
    // therefore due to that answer.
    QCOMPARE(rig.cloud.releaseAll("GET", orderRoute), 1);
    // A task can be moved but not copied, so it is handed over to await.
    await(std::move(handBack));
    QCOMPARE(rig.state().appendOrderId, 0);
    // Both lines are compared in full, the noodles of the draft and the dish tapped during the
    // read.
    QCOMPARE(rig.state().lines, tapped);
    QCOMPARE(rig.state().submitError, rig.text("error.network"));
    QCOMPARE(rig.submission().attempt().createdOrder().id, 501);

    rig.serveOrder(draftOrder());
    await(rig.submission().showOrderMadeOfDraft(501));
    QCOMPARE(rig.state().appendOrderId, 501);
    // The noodles have become a line of the order, and only the tapped dish 56 is left to send as
    // an addition.
    QCOMPARE(rig.state().pendingLines().size(), 1);
    QCOMPARE(rig.state().pendingLines().first().menuItemId, 56);
}

// A key belongs to the session that made it. The create is left in doubt on purpose, as that is
// the case in which the key would otherwise be kept for the next send.
void TestCashierOrders::attemptEndsWithTheSession()
{
    Rig rig;
    rig.signIn();
    rig.draft();
    rig.cloud.on("POST", createRoute, FakeReply::error(503, "UNAVAILABLE", "down"));
    Manager manager;
    await(rig.submission().submitOrder(manager.callback()));
    const QString before = keyOf(rig.posts(createRoute).last());

    // Signed out and in again, the same ticket is another staff member's new order.
    rig.signIn();
    // Empty as soon as the new session starts, before a dish is added, so the old key cannot be
    // picked up by an equal ticket.
    QCOMPARE(rig.submission().attempt().idempotencyKey(), QString());
    rig.draft();
    await(rig.submission().submitOrder(manager.callback()));
    QVERIFY(keyOf(rig.posts(createRoute).last()) != before);
}

// Runs the whole path against a restaurant that keeps its own state. Each step changes the room
// for the next one, so the order matters: the paid table is cleared, the empty session closed, and
// the guests are moved to the free table last.
void TestCashierOrders::demoOrdersLoadAppendAndClear()
{
    SessionDevice device;
    DemoRestaurant demo(device.cloud, 9);
    // The part of the demo that holds orders, parties and sessions. Reading it directly shows what
    // the service really did, beside what the cashier displays.
    const DemoCashier *room = demo.findChild<DemoCashier *>();
    QVERIFY(room);
    QTemporaryDir cacheDir;
    keepCatalogCacheIn(device, cacheDir.path());
    CashierController &cashier = signInAtDemo(device);
    QCOMPARE(cashier.state().catalogStatus, CatalogStatus::ready);
    // Looks the table up in the present state at each call, because the list is replaced whenever
    // the tables are read again. An unknown id gives an empty table, whose contents then fail the
    // check that uses it.
    const auto table = [&](qint64 id) {
        for (const DiningTable &candidate : cashier.state().tables) {
            if (candidate.tableId == id)
                return candidate;
        }
        return DiningTable {};
    };
    QVERIFY(table(DemoCashier::freeTableId).canStartNewTicket());
    QVERIFY(table(DemoCashier::emptySessionTableId).canStartNewTicket());
    // With two orders here a plain tap would load neither, so the order to load has to be picked
    // from the table's summaries further down.
    QCOMPARE(table(DemoCashier::busyTableId).orderSummaries.size(), 2);

    // Every open order of the dining room loads into the ticket.
    for (const qint64 id : { DemoCashier::unpaidOrderId, DemoCashier::awaitingOrderId,
             DemoCashier::splitOrderId, DemoCashier::paidOrderId }) {
        await(cashier.memberAndBill().loadOrderIntoTicket(id, QString()));
        QCOMPARE(cashier.state().appendOrderId, id);
        QCOMPARE(cashier.state().submitError, QString());
        QVERIFY(!cashier.state().lines.isEmpty());
    }
    // The paid order is loaded last in the loop, and it is the one still on the ticket.
    QCOMPARE(cashier.state().loadedOrderPaymentStatus, QStringLiteral("paid"));

    // The unpaid one, picked at its table: a set folded into one line, a member, and append
    // mode for a cashier who may add items.
    const DiningTable busy = table(DemoCashier::busyTableId);
    DiningTableOrderSummary unpaid;
    for (const DiningTableOrderSummary &summary : busy.orderSummaries) {
        if (summary.id == DemoCashier::unpaidOrderId)
            unpaid = summary;
    }
    await(cashier.orderContext().selectTable(busy, unpaid));
    QCOMPARE(cashier.state().appendOrderId, DemoCashier::unpaidOrderId);
    QCOMPARE(cashier.state().lines.size(), 2);
    // The set arrives with its components, but it appears as one line with three selections and
    // not as four lines.
    QCOMPARE(cashier.state().lines.at(1).comboSelections.size(), 3);
    QCOMPARE(cashier.state().lines.at(0).discountMinor, 200);
    QCOMPARE(cashier.state().memberName, QStringLiteral("Lena Fischer"));
    QCOMPARE(cashier.state().loadedTableSessionPartyId, DemoCashier::unpaidPartyId);
    // The demo service is asked about the order first, and append mode is entered only after it
    // has agreed, in the order a cashier goes through it.
    QVERIFY(await(cashier.orderContinuation().prepareOrderContinuation(OrderContinuation::append)));
    cashier.memberAndBill().enterAppendMode();
    QVERIFY(cashier.state().appendModeActive);
    cashier.memberAndBill().cancelAppendMode();

    // The paid one: completed, its party closed, the table free again.
    await(cashier.orderContext().selectTable(table(DemoCashier::paidTableId), std::nullopt));
    QCOMPARE(cashier.state().appendOrderId, DemoCashier::paidOrderId);
    QVERIFY(cashier.state().canCompleteAndClearLoadedOrder());
    await(cashier.orderContext().completeAndCloseLoadedOrderParty());
    QCOMPARE(cashier.state().submitError, QString());
    QCOMPARE(cashier.state().appendOrderId, 0);
    QCOMPARE(cashier.state().selectedTableId, 0);
    const QList<DemoCashier::PartyClose> closes = room->partyCloses();
    QCOMPARE(closes.size(), 1);
    QCOMPARE(closes.first().partyId, DemoCashier::paidPartyId);
    QVERIFY(closes.first().closed);
    QCOMPARE(closes.first().trigger, QStringLiteral("staff_confirmed"));
    // The lookup sees the table list read after clearing: the paid table can take a new ticket
    // without a refresh from the test.
    QVERIFY(table(DemoCashier::paidTableId).canStartNewTicket());
    // A result of 0 means that the session is at no table any more.
    QCOMPARE(room->tableOfSession(9204), 0);

    // The empty session at T3 is closed, and H3's guests move to the free H1.
    await(
        cashier.orderContext().selectTable(table(DemoCashier::emptySessionTableId), std::nullopt));
    // A free table takes a new ticket without its empty session.
    QCOMPARE(cashier.state().selectedTableSessionId, DemoCashier::emptySessionId);
    await(cashier.orderContext().closeEmptySelectedTableSession());
    QCOMPARE(cashier.state().submitError, QString());
    QCOMPARE(room->tableOfSession(DemoCashier::emptySessionId), 0);
    // moveTableSession returns no value on success and a text on failure. The reserved table below
    // shows the failure, with the service's own sentence.
    QCOMPARE(await(cashier.orderContext().moveTableSession(9203, DemoCashier::freeTableId)),
        std::nullopt);
    QCOMPARE(room->tableOfSession(9203), DemoCashier::freeTableId);
    // The order moves with its session: it is now listed at the table that was free before.
    QCOMPARE(table(DemoCashier::freeTableId).orderSummaries.value(0).id, DemoCashier::splitOrderId);
    QCOMPARE(await(cashier.orderContext().moveTableSession(9201, DemoCashier::reservedTableId)),
        std::optional<QString>(QStringLiteral("The target table is not free.")));
}

// One submission meets two difficulties, a lost answer to the create and a gift above the
// cashier's limit. The records of the demo then have to show one order, one gift, one approval and
// one kitchen slip.
void TestCashierOrders::demoOrderWithApprovedGiftOnce()
{
    SessionDevice device;
    DemoRestaurant demo(device.cloud, 9);
    const DemoCashier *room = demo.findChild<DemoCashier *>();
    const DemoBackoffice *office = demo.findChild<DemoBackoffice *>();
    QTemporaryDir cacheDir;
    keepCatalogCacheIn(device, cacheDir.path());
    CashierController &cashier = signInAtDemo(device);
    QCOMPARE(cashier.state().catalogStatus, CatalogStatus::ready);
    // Only shortens the wait before the retry; the default of 250 ms has its own test in
    // retryNeverComesEarly.
    cashier.orderSubmission().attempt().setRetryDelay(std::chrono::milliseconds(20));

    DiningTable free;
    for (const DiningTable &table : cashier.state().tables) {
        if (table.tableId == DemoCashier::freeTableId)
            free = table;
    }
    await(cashier.orderContext().selectTable(free, std::nullopt));
    cashier.addItemWithConfiguration(findDish(cashier.state(), 1001), {});
    cashier.addItemWithConfiguration(findDish(cashier.state(), 3002), {});
    // A gift applies to the selected line. The dish added last need not be the one meant, so the
    // first line is selected explicitly.
    cashier.selectLine(cashier.state().lines.first().id);
    QVERIFY(cashier.applySelectedLineGift(QStringLiteral("Birthday"), QStringLiteral("birthday")));

    // The service creates the order, but its answer never arrives: the retry gets it.
    device.cloud.dropAnswers("POST", QStringLiteral("/v2/pos/orders"));
    const std::shared_ptr<ManagerApprovalService> approvals
        = device.scope->read(managerApprovalServiceProvider);
    QVERIFY(approvals);
    QList<CashierBenefitApprovalRequest> asked;
    // The callback shares ownership of the approval service but refers to the list by reference,
    // so the list has to outlive the submission awaited below.
    const CashierBenefitApprovalCallback manager
        = [approvals, &asked](CashierBenefitApprovalRequest request) {
              // Recorded before the request is moved on to the approval call, as it may be empty
              // afterwards.
              asked.append(request);
              return approveAsDemoManager(approvals, std::move(request));
          };
    await(cashier.orderSubmission().submitOrder(manager));
    QCOMPARE(cashier.state().submitError, QString());
    QVERIFY(cashier.state().lines.isEmpty());

    // Two creates reached the service because the first answer was dropped, but they had the same
    // key and made a single order.
    QCOMPARE(room->createdOrderIds().size(), 1);
    const QJsonObject order = office->order(room->createdOrderIds().first());
    QCOMPARE(cashier.state().lastOrderNo, order.value("display_number_text").toString());
    QCOMPARE(order.value("table_id").toInteger(), DemoCashier::freeTableId);
    // Counted from the price lines of the service's order, so a gift applied twice would be seen
    // even if the cashier's ticket looked right.
    int gifts = 0;
    for (const QJsonValue &line : order.value("price_lines").toArray())
        gifts += line["line_type"].toString() == u"gift" ? 1 : 0;
    QCOMPARE(gifts, 1);
    QCOMPARE(order.value("total_minor").toInteger(), 320); // the coffee alone
    // The cashier's limit is 5.00: the manager was asked once, for the noodles' 13.80.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().amountMinor, 1380);
    QCOMPARE(room->approvals().size(), 1);
    QCOMPARE(room->approvals().first().approvedBy, QLatin1String(DemoRestaurant::managerStaffNo));
    // The one token that was issued was also used, and used once.
    QCOMPARE(room->approvalTokensUsed(), QStringList { room->approvals().first().token });
    // Print jobs are matched by the order's display number. A second job for the same number would
    // have the kitchen cook the order twice.
    int kitchen = 0;
    for (const DemoRestaurant::PrintJob &job : demo.printJobs()) {
        kitchen += job.payload.value("display_number_text") == order.value("display_number_text")
            ? 1
            : 0;
    }
    QCOMPARE(kitchen, 1);
}

// Starts the tests without a graphical application, so they run on machines that have no display.
QTEST_GUILESS_MAIN(TestCashierOrders)
#include "tst_cashier_orders.moc"
