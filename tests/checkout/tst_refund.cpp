// The refund controller against the loopback cloud, and the refund dialog driven like a user.
#include "checkout/checkout_dialog_probe.h"
#include "checkout/checkout_fixture.h"

#include "demo/demo_checkout.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/checkout/application/refund_controller.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/settled.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Checks refunds at two levels against a local fake cloud: the controller called directly, and the
// dialog clicked through a QML engine. A typical test registers replies, loads an order, chooses a
// payment, submits, then compares the phase, the error, the recorded requests and their keys.
// Replies must be registered before the call that needs them, and replacing one midway plays a
// service that recovers. The thread through the controller tests is the key a refund is sent
// under: it outlives an uncertain answer and goes after a definite one. The macro here links in
// the statically built QML module that the dialog tests load.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The id in this path must stay the same as the id in orderWith() and the 31 that the tests pass
// to load(), or the reply is never matched with the order asked for.
const char *const orderPath = "/v2/pos/orders/31";
const char *const refundsPath = "/v2/pos/payment-refunds";

// Order 31: a card payment of 10.00 with 3.00 refunded, a cash payment of 12.50 with 2.50 held
// by a refund in progress, and a payment that cannot be refunded.
QJsonObject orderWith(qint64 cardRefunded, bool twoRefundable = true)
{
    // The card payment carries the same figure as refunded and as reserved, and the two are not
    // added up: with 300 in both, 1000 - 300 = 700 can still go back, not 400. The failed payment
    // 92 is there to be filtered out.
    QJsonArray facts{
        QJsonObject{{"id", 90}, {"payment_no", "PAY-90"}, {"provider", "card"},
                    {"status", "succeeded"}, {"amount_minor", 1000},
                    {"refunded_amount_minor", cardRefunded},
                    {"reserved_refund_amount_minor", cardRefunded}},
        QJsonObject{{"id", 92}, {"status", "failed"}, {"amount_minor", 500}}};
    // Payment 91 has no refunded amount, only 250 reserved, so 1250 - 250 = 1000 is refundable. It
    // is appended last, which makes it the second refundable payment, index 1 in the dialog.
    if (twoRefundable)
        facts.append(QJsonObject{{"id", 91}, {"payment_no", "PAY-91"}, {"provider", "cash"},
                                 {"status", "captured"}, {"amount_minor", 1250},
                                 {"reserved_refund_amount_minor", 250}});
    return {{"id", 31}, {"display_number", "A-7"}, {"currency", "EUR"},
            {"payment_status", "paid"}, {"payment_facts", facts}};
}



// A controller over the loopback cloud that counts the session's 401 handling.
struct RefundRig {
    // The controller's callbacks capture this rig and reach the members above the controller, so
    // those are declared first: they are built before it and destroyed after it. Moving the
    // controller up would break that, and a copied rig would keep callbacks into the old one.
    CheckoutCloud service;
    int unauthorized = 0;
    // Read each time the controller asks for its repository, not when the rig is built, so a test
    // can still change it after constructing the rig and before load().
    bool signedIn = true;
    RefundController controller{[this]() -> std::shared_ptr<CheckoutRepository> {
                                    // A null repository is how the controller learns that nobody
                                    // is signed in; it then reports AUTH_REQUIRED and sends
                                    // nothing.
                                    if (!signedIn)
                                        return nullptr;
                                    return service.repository;
                                },
                                [this] { ++unauthorized; }};

    const RefundState &state() const { return controller.state(); }
    QList<RecordedRequest> refundPosts() const { return service.cloud.requests("POST", refundsPath); }
    // Loads order 31 and chooses the refundable payment with this id. An id that is not refundable
    // selects nothing, and the state stays as load() left it, so a test should pass 90 or 91.
    void loadAndSelect(qint64 paymentId)
    {
        await(controller.load(31));
        for (const CheckoutPaymentFact &payment : state().refundablePayments) {
            if (payment.id == paymentId)
                controller.select(payment);
        }
    }
};

// Gives the phase a name so that a failed comparison prints words instead of a number. The switch
// has no default, which lets the compiler warn when a new phase is not handled here.
QString phaseName(RefundPhase phase)
{
    switch (phase) {
    case RefundPhase::idle: return "idle";
    case RefundPhase::loading: return "loading";
    case RefundPhase::ready: return "ready";
    case RefundPhase::submitting: return "submitting";
    case RefundPhase::reconciliationRequired: return "reconciliationRequired";
    case RefundPhase::succeeded: return "succeeded";
    case RefundPhase::failed: return "failed";
    }
    // Reached only by a value outside the enumerators; the empty name matches no expected phase.
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data feeds
// rows to the test of the same name, so the two must be renamed together. Each test builds its own
// cloud and controller or dialog, so no refund state passes from one test to the next.
class TestRefund : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Test mode points the standard paths at separate folders,
    // away from the user's own settings, and the fixed locale keeps amounts such as €10.00 the
    // same on every machine.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The controller.
    void loading_data();
    void loading();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void refundSucceedsAndDropsItsKey();
    void aRefundInDoubtIsSettledByItsOwnRecord_data();
    void aRefundInDoubtIsSettledByItsOwnRecord();
    void uncertainRefundKeepsItsKeyUntilANewSelection();
    void aReadThatIsNotTheOrderSettlesNoRefund_data();
    void aReadThatIsNotTheOrderSettlesNoRefund();
    void definiteRefusalDropsTheKeyAndReachesTheSession();
    void manualRefundIsCompletedOnce();
    void demoRefundWithLostAnswersIsFinished_data();
    void demoRefundWithLostAnswersIsFinished();

    // The dialog.
    void paymentsNamedByTheirMethod();
    void onePaymentIsPreselectedWithItsRefundableAmount();
    void tappingAPaymentFillsItsRefundableAmount();
    void chosenPaymentsAmountInView_data();
    void chosenPaymentsAmountInView();
    void manualRefundConfirmedThenCompleteLater();
    void nothingToRefundShowsOnlyClose_data();
    void nothingToRefundShowsOnlyClose();
    void partialRefundShowsTheRemainingBalance();
    void headerCloseGivesNoAnswer();
};

// ---- The controller --------------------------------------------------------------------------

void TestRefund::loading_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("refundable");
    // Zero stands for no selection; the test maps an absent choice to 0 before comparing.
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<int>("unauthorized");
    QTest::newRow("two refundable payments") << true << FakeReply::json(orderWith(300)) << "ready"
                                             << 2 << qint64(0) << QString() << 0;
    // With payment 91 left out, 90 is the only choice and load() selects it by itself. In the row
    // above there are two, so the choice is left to staff.
    QTest::newRow("one refundable payment") << true << FakeReply::json(orderWith(300, false))
                                            << "ready" << 1 << qint64(90) << QString() << 0;
    // Being signed out ends in ready with an error, while a refused request ends in failed. The
    // reply is only a filler, as no request is made.
    QTest::newRow("signed out") << false << FakeReply() << "ready" << 0 << qint64(0)
                                << "AUTH_REQUIRED" << 0;
    // A 401 is the one failure in this table that also calls the session's handler, once; the 404
    // below fails the load and leaves the session alone.
    QTest::newRow("login expired") << true << FakeReply::error(401, "UNAUTHORIZED", "Expired")
                                   << "failed" << 0 << qint64(0) << "UNAUTHORIZED" << 1;
    QTest::newRow("order missing") << true << FakeReply::error(404, "NOT_FOUND", "No order")
                                   << "failed" << 0 << qint64(0) << "NOT_FOUND" << 0;
}

// Runs one load() per row and compares what it leaves in the state: the phase, the payments on
// offer, the selection and the error. The names fetched must match the column names in
// loading_data().
void TestRefund::loading()
{
    QFETCH(bool, signedIn);
    QFETCH(FakeReply, reply);
    QFETCH(QString, phase);
    QFETCH(int, refundable);
    QFETCH(qint64, selected);
    QFETCH(QString, errorCode);
    QFETCH(int, unauthorized);
    RefundRig rig;
    rig.signedIn = signedIn;
    rig.service.cloud.on("GET", orderPath, reply);
    await(rig.controller.load(31));
    QCOMPARE(phaseName(rig.state().phase), phase);
    QCOMPARE(rig.state().refundablePayments.size(), refundable);
    QCOMPARE(rig.state().selected ? rig.state().selected->id : 0, selected);
    QCOMPARE(rig.state().error ? rig.state().error->code : QString(), errorCode);
    QCOMPARE(rig.unauthorized, unauthorized);
    // Signed out, the message is a translation key and not a service text, and the cloud has seen
    // no request at all, not even for the order.
    if (!signedIn) {
        QCOMPARE(rig.state().error->message, QString("refund.login_expired"));
        QVERIFY(rig.service.cloud.requests().isEmpty());
    }
}

void TestRefund::refusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("code");
    // 10.00 paid, 3.00 refunded: 7.00 is the most.
    QTest::newRow("701") << qint64(701) << "wrong item" << "REFUND_AMOUNT_INVALID";
    // The reason in the amount rows is a good one, so only the amount can be at fault. The last
    // row turns this round: 700 is exactly the limit and passes, which leaves the blank reason to
    // be refused.
    QTest::newRow("0") << qint64(0) << "wrong item" << "REFUND_AMOUNT_INVALID";
    QTest::newRow("negative") << qint64(-5) << "wrong item" << "REFUND_AMOUNT_INVALID";
    QTest::newRow("reason of spaces") << qint64(700) << "   " << "REFUND_REASON_REQUIRED";
}

// The controller checks amount and reason itself before it makes a request. A refusal of this kind
// leaves the phase at ready, so the form can be corrected and sent again.
void TestRefund::refusedBeforeAnythingIsSent()
{
    QFETCH(qint64, amount);
    QFETCH(QString, reason);
    QFETCH(QString, code);
    RefundRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    rig.loadAndSelect(90);
    await(rig.controller.submit(amount, reason));
    QCOMPARE(phaseName(rig.state().phase), QString("ready"));
    QCOMPARE(rig.state().error->code, code);
    QCOMPARE(checkoutFailureKindName(rig.state().error->kind), QString("validation"));
    // Neither a request nor a key may be left behind: a key kept from a refused amount would tie
    // the next attempt to a refund that was never sent.
    QVERIFY(rig.refundPosts().isEmpty());
    QVERIFY(!rig.controller.refundKey());
}

// Follows the plain path: one submit, one definite answer, and the key is dropped because nothing
// remains to be asked again.
void TestRefund::refundSucceedsAndDropsItsKey()
{
    RefundRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    rig.service.cloud.on("POST", refundsPath,
                         jsonReply(R"({"id": 77, "refund_no": "RF-77", "status": "succeeded",
                                       "amount_minor": 700})"));
    rig.loadAndSelect(90);
    // The spaces around the reason are deliberate. The body compared below holds "wrong item", so
    // the controller trims the reason before sending it.
    await(rig.controller.submit(700, "  wrong item  "));
    QCOMPARE(phaseName(rig.state().phase), QString("succeeded"));
    QCOMPARE(rig.state().result->refundNo, QString("RF-77"));
    QVERIFY(!rig.state().error);
    QVERIFY(!rig.controller.refundKey());
    const RecordedRequest post = rig.refundPosts().first();
    // The whole body is compared, so a field added to the request fails here too. The amount
    // travels in minor units, 700 for 7.00.
    QCOMPARE(post.json(), jsonObject(R"({"payment_transaction_id": 90, "amount_minor": 700,
                                         "reason": "wrong item"})"));
    // The key's scope holds the payment id and the amount, so a refund of another payment or
    // another sum cannot share it.
    QVERIFY(keyHasScope(keyOf(post), "refund-90-700"));
}

// A refund whose answer was lost is settled by its own record: asked again under its key, the
// service gives the refund it made. A payment that gave back money meanwhile through another
// till's refund tells nothing of this one; a payment that gave back nothing says it was not made.
void TestRefund::aRefundInDoubtIsSettledByItsOwnRecord_data()
{
    QTest::addColumn<bool>("made");
    QTest::addColumn<bool>("otherRefund");
    QTest::newRow("made, its answer lost") << true << false;
    QTest::newRow("not made, another till's refund meanwhile") << false << true;
    QTest::newRow("not made, nothing else") << false << false;
}

// The POST handler changes the order and then drops the connection, so the controller has only the
// re-read order to go by. An unchanged payment means not made; a changed one is ambiguous, since
// another till may have moved it, and then only the refund's own key can settle it.
void TestRefund::aRefundInDoubtIsSettledByItsOwnRecord()
{
    QFETCH(bool, made);
    QFETCH(bool, otherRefund);
    RefundRig rig;
    // Payment 90 had 3.00 refunded; this refund asks 7.00 more.
    qint64 refunded = 300;
    // The handler captures the amount by reference, so each read of the order shows what the POST
    // handler has done up to then. The first load sees 300.
    rig.service.cloud.on("GET", orderPath,
                         [&refunded](const RecordedRequest &) {
                             return FakeReply::json(orderWith(refunded));
                         });
    rig.service.cloud.on("POST", refundsPath, [&](const RecordedRequest &) {
        if (made)
            refunded += 700;
        else if (otherRefund)
            refunded += 400; // another till's refund of the same payment
        return droppedReply();
    });
    rig.loadAndSelect(90);
    await(rig.controller.submit(700, "wrong item"));
    // Taken with a fallback so that a missing key fails the check on the next line and is not read
    // from an empty optional.
    const QString key = rig.controller.refundKey().value_or(QString());
    QVERIFY(!key.isEmpty());
    if (!made && !otherRefund) {
        // Nothing went back on the payment: not made, and Confirm sends it again under its key.
        QCOMPARE(phaseName(rig.state().phase), QString("ready"));
        QCOMPARE(rig.state().error->code, QString("REFUND_NOT_MADE"));
        rig.service.cloud.on("POST", refundsPath,
                             jsonReply(R"({"id": 78, "status": "succeeded", "amount_minor": 700})"));
        await(rig.controller.submit(700, "wrong item"));
        // The second confirmation must reuse the key. If the first request had reached the service
        // after all, a new key would let it pay back 7.00 twice.
        QCOMPARE(keyOf(rig.refundPosts().last()), key);
        QCOMPARE(phaseName(rig.state().phase), QString("succeeded"));
        QCOMPARE(rig.state().result->id, 78);
        return;
    }
    // The payment moved: the refund is asked for again, as it was, under its key (the network
    // layer repeats a send whose connection closed unanswered; that is the same request too).
    const QList<RecordedRequest> posts = rig.refundPosts();
    QVERIFY(posts.size() >= 2);
    // Key and body must both be unchanged, because a key stands for one particular request; the
    // same key with another amount or reason would no longer ask about the same refund.
    for (const RecordedRequest &post : posts) {
        QCOMPARE(keyOf(post), key);
        QCOMPARE(post.body, posts.first().body);
    }
    // The POST handler still drops every connection, so asking again brought no answer either. The
    // refund stays in doubt until reconcile() is called.
    QCOMPARE(phaseName(rig.state().phase), QString("reconciliationRequired"));
    // Its answer comes this time: the refund this dialog made, or the service's refusal.
    if (made)
        rig.service.cloud.on("POST", refundsPath,
                             jsonReply(R"({"id": 77, "refund_no": "RF-77", "status": "succeeded",
                                           "amount_minor": 700})"));
    else
        rig.service.cloud.on("POST", refundsPath,
                             FakeReply::error(422, "REFUND_AMOUNT_INVALID",
                                              "The amount exceeds what can be refunded."));
    await(rig.controller.reconcile());
    QCOMPARE(keyOf(rig.refundPosts().last()), key);
    if (made) {
        QCOMPARE(phaseName(rig.state().phase), QString("succeeded"));
        QCOMPARE(rig.state().result->refundNo, QString("RF-77"));
    } else {
        // A 422 is a definite answer to the request sent under this key: no refund was made. The
        // doubt ends, the form is ready again, and the refusal is shown with no result beside it.
        QCOMPARE(phaseName(rig.state().phase), QString("ready"));
        QCOMPARE(rig.state().error->code, QString("REFUND_AMOUNT_INVALID"));
        QVERIFY(!rig.state().result);
    }
    // Both endings are definite, so neither needs the key any longer.
    QVERIFY(!rig.controller.refundKey());
}

// A 503 does not say whether the refund was made, so the controller reads the order again. Payment
// 90 still shows 300 refunded, which counts as not made, but the key stays for a repeat of the
// same refund.
void TestRefund::uncertainRefundKeepsItsKeyUntilANewSelection()
{
    RefundRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    rig.service.cloud.on("POST", refundsPath, FakeReply::error(503, "UNAVAILABLE", "Try later"));
    rig.loadAndSelect(90);
    await(rig.controller.submit(700, "wrong item"));
    // The payment shows nothing given back: not made, and the key kept for sending it again.
    QCOMPARE(phaseName(rig.state().phase), QString("ready"));
    QCOMPARE(rig.state().error->code, QString("REFUND_NOT_MADE"));
    const QString key = *rig.controller.refundKey();

    // Posting again is the same write.
    await(rig.controller.submit(700, "wrong item"));
    QList<RecordedRequest> posts = rig.refundPosts();
    QCOMPARE(keyOf(posts.last()), key);

    // A new choice of payment is a new refund.
    await(rig.controller.load(31));
    // The last refundable payment is 91. The key is checked after both load() and select(), so
    // this test shows that the two together drop it, not which of them does.
    rig.controller.select(rig.state().refundablePayments.last());
    QVERIFY(!rig.controller.refundKey());
    QVERIFY(!rig.controller.completionKey());
    await(rig.controller.submit(500, "wrong item"));
    posts = rig.refundPosts();
    // Payment 91 for 500 is a different refund, so it must not go out under the key used for
    // payment 90 and 700.
    QVERIFY(keyOf(posts.last()) != key);
    QVERIFY(keyHasScope(keyOf(posts.last()), "refund-91-500"));
}

// A re-read that is not order 31 (no order, order 0, another order whose payment 90 shows the
// refund) settles nothing: the refund stays in doubt with its key.
void TestRefund::aReadThatIsNotTheOrderSettlesNoRefund_data()
{
    QTest::addColumn<QJsonObject>("body");
    // Payment 90 shows 1000 refunded, exactly what 300 + 700 would give had the refund been made.
    // Only the order's id tells that the reading does not belong to order 31.
    QJsonObject refunded = orderWith(1000);
    QTest::newRow("empty body") << QJsonObject();
    // Replaces the id in the same object. Each row keeps the body as it was when the row was
    // added, so the changes for later rows do not reach earlier ones.
    refunded.insert("id", 0);
    QTest::newRow("order 0") << refunded;
    refunded.insert("id", 77);
    QTest::newRow("another order") << refunded;
}

void TestRefund::aReadThatIsNotTheOrderSettlesNoRefund()
{
    QFETCH(QJsonObject, body);
    RefundRig rig;
    // The first read loads the real order so that payment 90 can be chosen; the second, made after
    // the lost answer, gets the row's body.
    rig.service.cloud.onSequence("GET", orderPath,
                                 {FakeReply::json(orderWith(300)), FakeReply::json(body)});
    rig.service.cloud.on("POST", refundsPath, droppedReply());
    rig.loadAndSelect(90);
    await(rig.controller.submit(700, "wrong item"));
    QCOMPARE(phaseName(rig.state().phase), QString("reconciliationRequired"));
    QVERIFY(rig.controller.refundKey());
    // The order loaded at first is still the one in the state; the odd body has not replaced it.
    QCOMPARE(rig.state().order->id, 31);
    QVERIFY(!rig.state().result);
}

// A 409 and a 401 are both definite refusals: the phase goes back to ready and the next submit
// gets a new key. Only the 401 reaches the session's handler, so the counter goes from 0 to 1.
void TestRefund::definiteRefusalDropsTheKeyAndReachesTheSession()
{
    RefundRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    rig.service.cloud.onSequence("POST", refundsPath,
                                 {FakeReply::error(409, "REFUND_IN_PROGRESS", "Busy"),
                                  FakeReply::error(401, "UNAUTHORIZED", "Expired")});
    rig.loadAndSelect(90);
    await(rig.controller.submit(700, "wrong item"));
    QCOMPARE(phaseName(rig.state().phase), QString("ready"));
    QCOMPARE(rig.state().error->code, QString("REFUND_IN_PROGRESS"));
    QVERIFY(!rig.controller.refundKey());
    QCOMPARE(rig.unauthorized, 0);

    await(rig.controller.submit(700, "wrong item"));
    QCOMPARE(rig.unauthorized, 1);
    // An expired login during submit keeps the form ready, unlike one during load(), which ends in
    // failed because there is no order to show.
    QCOMPARE(phaseName(rig.state().phase), QString("ready"));
    const QList<RecordedRequest> posts = rig.refundPosts();
    // The amount, reason and payment are the same in both submits; the keys differ only because
    // the refusal ended the first attempt.
    QVERIFY(keyOf(posts.at(0)) != keyOf(posts.at(1)));
}

// A manual refund takes two writes, the refund and its completion, and each has its own key. The
// completion's answer is uncertain at first, so reconcile() must repeat the completion and not the
// refund.
void TestRefund::manualRefundIsCompletedOnce()
{
    RefundRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    rig.service.cloud.on("POST", refundsPath,
                         jsonReply(R"({"id": 77, "refund_no": "RF-77", "status": "pending",
                                       "amount_minor": 1000, "manual_action_required": true})"));
    const QString completion = "/v2/pos/payment-refunds/77/complete";
    // The first completion gets a 500, which leaves open whether it was carried out; the second
    // gets the finished refund.
    rig.service.cloud.onSequence(
        "POST", completion,
        {FakeReply::error(500, "INTERNAL", "Server error"),
         jsonReply(R"({"id": 77, "refund_no": "RF-77", "status": "succeeded", "amount_minor": 1000})")});
    rig.loadAndSelect(91);
    await(rig.controller.submit(1000, "cash returned"));
    // The phase is succeeded although the refund's status is still pending: the refund is on
    // record, and handing over the money is a separate step for staff.
    QCOMPARE(phaseName(rig.state().phase), QString("succeeded"));
    QVERIFY(rig.state().result->manualActionRequired);

    await(rig.controller.completeManualRefund());
    QCOMPARE(phaseName(rig.state().phase), QString("reconciliationRequired"));
    QCOMPARE(rig.state().error->code, QString("INTERNAL"));
    const QString key = *rig.controller.completionKey();
    // The completion's scope is built on the refund's id, 77, and not on the payment or the
    // amount.
    QVERIFY(keyHasScope(key, "refund-complete-77"));

    await(rig.controller.reconcile());
    QCOMPARE(phaseName(rig.state().phase), QString("succeeded"));
    QCOMPARE(rig.state().result->status, QString("succeeded"));
    QVERIFY(!rig.controller.completionKey());
    // Two requests under one key: the attempt that failed and its repeat by reconcile().
    const QList<RecordedRequest> completions = rig.service.cloud.requests("POST", completion);
    QCOMPARE(completions.size(), 2);
    QCOMPARE(keyOf(completions.at(0)), key);
    QCOMPARE(keyOf(completions.at(1)), key);
    // Done: a further confirmation sends nothing.
    await(rig.controller.completeManualRefund());
    QCOMPARE(rig.service.cloud.requests("POST", completion).size(), 2);
}

// Paid order A-101 at the demo restaurant: every answer to the refund is lost. A card refund is
// done by its provider at once; a cash refund waits for staff, and Retry gets it back from the
// service under its key so that staff can complete it. The payment is refunded once.
void TestRefund::demoRefundWithLostAnswersIsFinished_data()
{
    QTest::addColumn<qint64>("paymentId");
    QTest::addColumn<qint64>("amount");
    QTest::newRow("cash, in full") << DemoCheckout::cashPaymentId << qint64(1200);
    QTest::newRow("cash, in part") << DemoCheckout::cashPaymentId << qint64(500);
    QTest::newRow("card, in full") << DemoCheckout::cardPaymentId << qint64(2450);
}

// Runs the controller against the demo service, which keeps its own record of refunds. That lets
// the test count what was really made, however often the request was sent.
void TestRefund::demoRefundWithLostAnswersIsFinished()
{
    QFETCH(qint64, paymentId);
    QFETCH(qint64, amount);
    const bool byHand = paymentId == DemoCheckout::cashPaymentId;
    FakeCloud cloud;
    QVERIFY(cloud.listen());
    DemoRestaurant demo(cloud, 9);
    // Found as a child object of the demo and owned by it, so the pointer is good only while the
    // demo lives.
    auto *checkout = demo.findChild<DemoCheckout *>();
    auto repository = std::make_shared<ApiCheckoutRepository>(signInToDemo(cloud.baseUrl()), "EUR");
    RefundController controller([repository]() -> std::shared_ptr<CheckoutRepository> {
        return repository;
    }, {});
    await(controller.load(DemoCheckout::paidOrderId));
    for (const CheckoutPaymentFact &payment : controller.state().refundablePayments) {
        if (payment.id == paymentId)
            controller.select(payment);
    }
    // Makes sure the demo order does offer this payment before any refund is sent.
    QCOMPARE(controller.state().selected->id, paymentId);

    checkout->setDropRefundAnswers(true);
    await(controller.submit(amount, "cold soup"));
    // Only a cash refund is held to a phase here. It waits for staff, so the order cannot prove it
    // was made, and with answers still lost Retry cannot settle it either.
    if (byHand) {
        QCOMPARE(phaseName(controller.state().phase), QString("reconciliationRequired"));
        // Still no answer comes back: Retry leaves the refund in doubt.
        await(controller.reconcile());
        QCOMPARE(phaseName(controller.state().phase), QString("reconciliationRequired"));
    }
    checkout->setDropRefundAnswers(false);
    // The refund this dialog made, asked for again under its key once answers come back.
    if (controller.state().phase == RefundPhase::reconciliationRequired)
        await(controller.reconcile());
    // The cash refund comes back from the service as still needing staff, with the amount first
    // asked for, and must be completed before its status becomes succeeded like the card's.
    if (byHand) {
        QCOMPARE(phaseName(controller.state().phase), QString("succeeded"));
        QVERIFY(controller.state().result->manualActionRequired);
        QCOMPARE(controller.state().result->amountMinor, amount);
        await(controller.completeManualRefund());
    }
    QCOMPARE(phaseName(controller.state().phase), QString("succeeded"));
    QCOMPARE(controller.state().result->status, QString("succeeded"));

    // Every request of this refund carried its one key.
    const QList<RecordedRequest> posts = cloud.requests("POST", refundsPath);
    QVERIFY(!posts.isEmpty());
    for (const RecordedRequest &post : posts)
        QCOMPARE(keyOf(post), keyOf(posts.first()));
    QList<DemoCheckout::Refund> refunds;
    for (const DemoCheckout::Refund &refund : checkout->refunds()) {
        if (refund.paymentId == paymentId)
            refunds.append(refund);
    }
    // One record although the request went out more than once: the shared key made the service
    // treat the repeats as the same refund.
    QCOMPARE(refunds.size(), 1);
    QCOMPARE(refunds.first().amountMinor, amount);
    QCOMPARE(refunds.first().status, QString("succeeded"));
    const qint64 orderId = DemoCheckout::paidOrderId;
    for (const DemoCheckout::SettlementPayment &payment : checkout->paymentsOf(orderId)) {
        if (payment.id == paymentId)
            QCOMPARE(payment.refundedMinor, amount);
    }
}

// ---- The dialog ------------------------------------------------------------------------------

namespace {

// The dialog over a real QML engine whose session is signed in against the loopback cloud.
struct DialogRig {
    // The harness's scope is signed in with this cloud's client, so the cloud is declared first
    // and outlives the harness.
    CheckoutCloud service;
    PosQmlHarness harness;

    // For Arabic the harness gets QML lines that mirror the layout and pass the mirroring on to
    // child items. The language is awaited, so it is in place before a dialog opens.
    explicit DialogRig(QSize size = QSize(1280, 800), const QString &lang = QStringLiteral("en"))
        : harness(size, lang == u"ar" ? QStringLiteral("LayoutMirroring.enabled: true\n"
                                                       "LayoutMirroring.childrenInherit: true")
                                      : QString())
    {
        Scope &scope = harness.scope();
        signInScope(scope, service.client);
        await(scope.read(cashierControllerProvider).setLanguage(lang));
    }

    // Starts the dialog without awaiting its answer, which comes only when the dialog closes;
    // awaiting here would never let the test click anything. If it has not opened within five
    // seconds the call still returns, and the test then fails on its check of view().
    std::shared_ptr<PendingResult<std::optional<bool>>> open()
    {
        auto pending = startTask(showRefundDialog(harness.anchor(), 31));
        (void)QTest::qWaitFor([this] { return harness.isOpen("refund-dialog"); }, 5000);
        return pending;
    }
    // Looks the dialog up on each call and gives null when it is not open. Ask again after each
    // step instead of keeping the pointer, since the dialog can close.
    RefundDialogState *state() const
    {
        QObject *dialog = harness.object("refund-dialog");
        return dialog ? qobject_cast<RefundDialogState *>(
                            dialog->property("session").value<QObject *>())
                      : nullptr;
    }
    // Empty while no dialog is open, so a test can poll it with QTRY_COMPARE before the dialog
    // appears.
    QString view() const { return state() ? state()->view() : QString(); }
    bool shown(const QString &name) const { return shownItem(harness, name); }
    // The namespace is needed: inside the struct the bare name finds this method first and hides
    // the free function with two arguments.
    bool clickSettled(const QString &name) { return test::clickSettled(harness, name); }
    QString text(const QString &name) const { return itemText(harness, name); }
};

} // namespace

// Each payment is named by its number and by its method as Settle names the methods: the demo's
// cash and card payments by the names the service gives those methods. When the methods cannot
// be read, the service's code stands in.
void TestRefund::paymentsNamedByTheirMethod()
{
    FakeCloud cloud;
    QVERIFY(cloud.listen());
    DemoRestaurant demo(cloud, 9);
    auto repository = std::make_shared<ApiCheckoutRepository>(signInToDemo(cloud.baseUrl()), "EUR");
    const QList<CheckoutPaymentMethod> methods = await(repository->listPaymentMethods()).value();
    QStringList expected;
    for (const DemoCheckout::SettlementPayment &payment :
         demo.findChild<DemoCheckout *>()->paymentsOf(DemoCheckout::paidOrderId)) {
        for (const CheckoutPaymentMethod &method : methods) {
            if (method.id == payment.methodId)
                expected.append(payment.paymentNo + QStringLiteral(" · ") + method.displayName);
        }
    }
    // A payment whose method is not found adds nothing to the list, so the count makes sure that
    // two real titles are compared and not two empty lists.
    QCOMPARE(expected.size(), 2);
    // The dialog's state object works without a QML engine, so the titles can be read from it
    // directly after load().
    RefundDialogState dialog(std::make_shared<RefundController>(
                                 [repository]() -> std::shared_ptr<CheckoutRepository> {
                                     return repository;
                                 },
                                 std::function<void()>{}),
                             DemoCheckout::paidOrderId, "EUR");
    await(dialog.load());
    QStringList titles;
    for (const QVariant &card : dialog.payments())
        titles.append(card.toMap().value("title").toString());
    QCOMPARE(titles, expected);

    RefundRig unread;
    unread.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    unread.service.cloud.on("GET", "/v2/pos/payment-methods",
                            FakeReply::error(503, "UNAVAILABLE", "down"));
    // The controller is a member of the rig, so the shared pointer gets a deleter that does
    // nothing; a normal one would delete it a second time. The rig is declared first and outlives
    // this state.
    RefundDialogState fallback(std::shared_ptr<RefundController>(&unread.controller, [](auto *) {}),
                               31, "EUR");
    await(fallback.load());
    // Failing to read the payment methods does not fail the load: the payments can still be
    // refunded and only their titles change.
    QCOMPARE(phaseName(unread.state().phase), QString("ready"));
    QCOMPARE(fallback.payments().at(0).toMap().value("title").toString(), QString("PAY-90 · card"));
}

// The order's one refundable payment (1000, 300 of it refunded) is chosen and its refundable
// amount filled in, so that Confirm refunds it whole.
void TestRefund::onePaymentIsPreselectedWithItsRefundableAmount()
{
    DialogRig rig;
    QVERIFY(rig.harness.isReady());
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300, false)));
    rig.service.cloud.on("POST", refundsPath,
                         jsonReply(R"({"id": 76, "refund_no": "RF-76", "status": "succeeded",
                                       "amount_minor": 700})"));
    auto pending = rig.open();
    QTRY_COMPARE(rig.view(), QString("form"));
    QCOMPARE(rig.state()->subtitle(), QString("Order A-7"));
    // Confirm is enabled by the chosen payment alone, before a reason is typed; a blank reason is
    // refused on submit.
    QVERIFY(rig.harness.item("refund-confirm")->isEnabled());
    QCOMPARE(rig.state()->amountField()->text(), QString("7.00"));
    rig.state()->reasonField()->setText("wrong item");
    QVERIFY(rig.clickSettled("refund-confirm"));
    QTRY_COMPARE(rig.view(), QString("done"));
    const QList<RecordedRequest> posts = rig.service.cloud.requests("POST", refundsPath);
    QCOMPARE(posts.size(), 1);
    // The text 7.00 in the field goes back to 700 minor units on its way out.
    QCOMPARE(posts.first().json().value("amount_minor").toInteger(), 700);
    QCOMPARE(posts.first().json().value("payment_transaction_id").toInteger(), 90);
    // Success changes the view to done but does not close the dialog, so its caller has no answer
    // yet.
    QVERIFY(!pending->done());
    POS_VERIFY_NO_WARNINGS();
}

// With two refundable payments none is chosen in advance, so Confirm waits for a tap.
void TestRefund::tappingAPaymentFillsItsRefundableAmount()
{
    DialogRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    auto pending = rig.open();
    QTRY_COMPARE(rig.view(), QString("form"));
    QVERIFY(!rig.harness.item("refund-confirm")->isEnabled());
    // The first row is 10.00 + 12.50 + 5.00 = 27.50, over all three payments. The second counts
    // the card's 3.00 and not the 2.50 held on the cash payment. The third is what can still go
    // back, 7.00 + 10.00 = 17.00.
    const QVariantList rows = rig.state()->summaryRows();
    QCOMPARE(rows.at(0).toMap().value("value").toString(), QString("€27.50"));
    QCOMPARE(rows.at(1).toMap().value("value").toString(), QString("€3.00"));
    QCOMPARE(rows.at(2).toMap().value("value").toString(), QString("€17.00"));
    QCOMPARE(rig.state()->payments().at(1).toMap().value("title").toString(),
             QString("PAY-91 · cash"));

    // The number in the item's name counts from zero, so this is payment 91, whose 12.50 less the
    // 2.50 held gives 10.00.
    QVERIFY(rig.harness.click("refund-payment-1"));
    QTRY_COMPARE(rig.state()->amountField()->text(), QString("10.00"));
    QVERIFY(rig.state()->payments().at(1).toMap().value("selected").toBool());
    QVERIFY(rig.harness.item("refund-confirm")->isEnabled());
    POS_VERIFY_NO_WARNINGS();
}

void TestRefund::chosenPaymentsAmountInView_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("lang");
    QTest::newRow("800x600") << QSize(800, 600) << "en";
    QTest::newRow("right to left, 800x600") << QSize(800, 600) << "ar";
    QTest::newRow("1280x800") << QSize(1280, 800) << "en";
}

// A payment tapped, its amount stands whole in view for staff to check or change, none of it
// under the buttons at the dialog's foot.
void TestRefund::chosenPaymentsAmountInView()
{
    QFETCH(QSize, size);
    QFETCH(QString, lang);
    DialogRig rig(size, lang);
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    auto pending = rig.open();
    QTRY_COMPARE(rig.view(), QString("form"));
    // Items under different parents have different coordinates; mapping each one's rectangle to
    // the scene lets them be compared.
    const auto scene = [](const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    for (const char *card : { "refund-payment-0", "refund-payment-1" }) {
        QVERIFY(rig.clickSettled(card));
        QTRY_VERIFY(!rig.state()->amountField()->text().isEmpty());
        QQuickItem *amount = rig.harness.item("refund-amount");
        const QRectF body = scene(rig.harness.item("pos-dialog-body"));
        // The amount's position is worked out anew on each try, because the body may still be
        // scrolling after the tap; the card's name in the message tells which tap failed.
        QTRY_VERIFY2(body.contains(scene(amount)), card);
        QVERIFY2(!scene(amount).intersects(scene(rig.harness.item("pos-dialog-actions"))), card);
    }
    POS_VERIFY_NO_WARNINGS();
}

// The service answers the completion with a refund that is still pending, so the dialog stays on
// its done view and staff can leave the rest for later.
void TestRefund::manualRefundConfirmedThenCompleteLater()
{
    DialogRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    rig.service.cloud.on("POST", refundsPath,
                         jsonReply(R"({"id": 77, "refund_no": "RF-77", "status": "pending",
                                       "amount_minor": 1000, "manual_action_required": true})"));
    rig.service.cloud.on("POST", "/v2/pos/payment-refunds/77/complete",
                         jsonReply(R"({"id": 77, "refund_no": "RF-77", "status": "pending",
                                       "amount_minor": 1000, "manual_action_required": true})"));
    auto pending = rig.open();
    QTRY_COMPARE(rig.view(), QString("form"));
    QVERIFY(rig.harness.click("refund-payment-1"));
    rig.state()->reasonField()->setText("customer left");
    QVERIFY(rig.clickSettled("refund-confirm"));
    QTRY_COMPARE(rig.view(), QString("done"));
    QCOMPARE(rig.text("refund-done-title"),
             QString("Refund recorded: complete the manual refund queue."));
    // While staff still have something to do, the confirmation stands in place of the plain Done
    // button.
    QVERIFY(rig.shown("refund-manual-confirm"));
    QVERIFY(!rig.shown("refund-done"));

    QVERIFY(rig.clickSettled("refund-manual-confirm"));
    QTRY_COMPARE(rig.service.cloud.requests("POST", "/v2/pos/payment-refunds/77/complete").size(), 1);
    QTRY_COMPARE(rig.view(), QString("done"));
    QVERIFY(rig.clickSettled("refund-manual-later"));
    QTRY_VERIFY(pending->done());
    // The answer is true even though the completion is still open, because the refund itself has
    // been recorded.
    QCOMPARE(*pending->value, std::optional<bool>(true));
    POS_VERIFY_NO_WARNINGS();
}

void TestRefund::nothingToRefundShowsOnlyClose_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("text");
    // The card payment has 1000 of 1000 refunded, cash is left out and the third payment failed,
    // so nothing refundable remains.
    QJsonObject refunded = orderWith(1000, false);
    QTest::newRow("all refunded") << FakeReply::json(refunded)
                                  << "This order has no refundable successful payment.";
    QTest::newRow("load failed") << FakeReply::error(404, "NOT_FOUND", "Order not found.")
                                 << "Order not found.";
}

// An order with nothing left and an order that failed to load end in the same form view; only the
// text differs, and for the failure it is the service's own message.
void TestRefund::nothingToRefundShowsOnlyClose()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, text);
    DialogRig rig;
    rig.service.cloud.on("GET", orderPath, reply);
    auto pending = rig.open();
    QTRY_COMPARE(rig.view(), QString("form"));
    QTRY_COMPARE(rig.text("refund-empty-text"), text);
    QVERIFY(rig.shown("refund-close"));
    for (const char *hidden : {"refund-confirm", "refund-cancel", "refund-retry", "refund-amount"})
        QVERIFY2(!rig.shown(hidden), hidden);
    QVERIFY(rig.clickSettled("refund-close"));
    QTRY_VERIFY(pending->done());
    // False says the dialog was closed with no refund made; after a refund the answer is true, and
    // the header's close button gives no value at all.
    QCOMPARE(*pending->value, std::optional<bool>(false));
    POS_VERIFY_NO_WARNINGS();
}

void TestRefund::partialRefundShowsTheRemainingBalance()
{
    DialogRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    // The status comes in capitals here and still counts as completed, so the dialog does not
    // depend on its case.
    rig.service.cloud.on("POST", refundsPath,
                         jsonReply(R"({"id": 78, "refund_no": "", "status": "SUCCEEDED",
                                       "amount_minor": 700})"));
    auto pending = rig.open();
    QTRY_COMPARE(rig.view(), QString("form"));
    QVERIFY(rig.harness.click("refund-payment-0"));
    rig.state()->reasonField()->setText("wrong item");
    QVERIFY(rig.clickSettled("refund-confirm"));
    QTRY_COMPARE(rig.view(), QString("done"));
    QCOMPARE(rig.text("refund-done-title"), QString("Refund completed"));
    QCOMPARE(rig.state()->doneRows().at(0).toMap().value("value").toString(), QString("—"));
    QTRY_VERIFY(rig.shown("refund-remaining-note"));
    // 17.00 could go back before and 7.00 has just gone, which leaves 10.00. The order's reply
    // still shows the old figures, so the note must take the new refund into account.
    QVERIFY(rig.text("refund-remaining-note").contains("€10.00"));
    QVERIFY(rig.clickSettled("refund-done"));
    QTRY_VERIFY(pending->done());
    QCOMPARE(*pending->value, std::optional<bool>(true));
    POS_VERIFY_NO_WARNINGS();
}

void TestRefund::headerCloseGivesNoAnswer()
{
    DialogRig rig;
    rig.service.cloud.on("GET", orderPath, FakeReply::json(orderWith(300)));
    auto pending = rig.open();
    QTRY_COMPARE(rig.view(), QString("form"));
    // A tap outside does not close it.
    const int running = posSpawnedTasksInFlight();
    // The point lies in the window's corner, well outside the dialog. The wait that follows uses
    // the task count taken before the tap, so a close started by it would have time to show.
    rig.harness.clickAt(QPointF(4, 4));
    QVERIFY(settled(running));
    QVERIFY(rig.harness.isOpen("refund-dialog"));
    QVERIFY(!pending->done());
    QVERIFY(rig.harness.click("pos-dialog-close"));
    QTRY_VERIFY(pending->done());
    // An empty optional, distinct from the false that the Close button gives.
    QCOMPARE(*pending->value, std::optional<bool>());
    POS_VERIFY_NO_WARNINGS();
}

// Supplies main() and creates the application object before the tests run. The moc file has to be
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestRefund)
#include "tst_refund.moc"
