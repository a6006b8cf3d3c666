// Checkout's outcomes, records and repository, and the guest check print, against the loopback
// cloud.
#include "checkout/checkout_fixture.h"

#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/checkout/application/guest_check_print_service.h"
#include "features/checkout/data/checkout_mapper.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

// Pins down how the checkout layer turns a status, a JSON body or a silent connection into typed
// results, and which requests it sends on the way. The mapping checks feed JSON text straight to
// the mapper functions. The repository and print checks build a CheckoutCloud, register the
// replies first, await one call and then look at both the result and the recorded requests. Calls
// with different result types share one table because repositoryCall and failureOf reduce them to
// an optional failure. Most cases are rows of a _data slot, read back by column name in the slot
// it is named after.
Q_DECLARE_METATYPE(quorvale::CheckoutFailureKind)
Q_DECLARE_METATYPE(quorvale::CheckoutPaymentVisual)

namespace {

using Kind = CheckoutFailureKind;

// One repository call, started on the repository under test; the result is reduced to the
// failure (or none) so that rows of different result types share a table.
using RepositoryCall =
    std::function<QCoro::Task<std::optional<CheckoutFailure>>(CheckoutRepository &)>;

// Awaits any repository call and keeps just its failure; the value of a success is dropped, so
// tables built on this can tell that a call succeeded but not what it returned. The task is taken
// by value so that the coroutine frame owns it for as long as the call is running.
template <class T>
QCoro::Task<std::optional<CheckoutFailure>> failureOf(QCoro::Task<CheckoutResult<T>> call)
{
    // The task can be moved but not copied, and awaiting it as an rvalue lets the result be moved
    // out of it.
    const CheckoutResult<T> result = co_await std::move(call);
    if (result.isSuccess())
        co_return std::nullopt;
    // Reached after success is ruled out, which is what makes reading the failure valid here.
    co_return result.failure();
}

// Wraps a lambda returning a task of any CheckoutResult type in the one function type the tables
// hold; T is deduced from the task the lambda returns. The lambda is captured by copy, because
// rows are built in a _data slot and called later in another. The repository is passed by
// reference and must outlive the awaited task.
template <class F>
RepositoryCall repositoryCall(F call)
{
    return [call](CheckoutRepository &repository) { return failureOf(call(repository)); };
}

// Extracts the scope from a generated idempotency key, which reads pos-, the scope, a hyphen and
// 22 characters. The scope may contain hyphens itself: the fixed length and the end anchor decide
// the cut, so pos-guest-check-bill-5- followed by 22 characters gives guest-check-bill-5. A
// missing header or a key of another shape, such as caller-key, gives an empty string.
QString keyScope(const RecordedRequest &request)
{
    static const QRegularExpression key(QStringLiteral("^pos-(.+)-[A-Za-z0-9_-]{22}$"));
    const auto match = key.match(QString::fromLatin1(request.header("Idempotency-Key")));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// Lets the function type travel through a QtTest data column. The macro specialises a Qt template,
// so it has to stand at global scope, after the unnamed namespace that defines the alias.
Q_DECLARE_METATYPE(RepositoryCall)

class TestCheckoutData : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first test and moves the standard paths to Qt's test locations, so that
    // nothing stored during the run lands among the user's real application data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Results and failures.
    void failureKind_data();
    // QtTest pairs this slot with the one of the same name plus _data, calls that first and then
    // runs this once per row. A rename has to cover both, or the QFETCH lines find no columns.
    void failureKind();
    void repositoryFailures_data();
    void repositoryFailures();

    // Records and their wire form.
    void orderLabel_data();
    void orderLabel();
    void orderBillIds();
    void orderPayability_data();
    void orderPayability();
    void billDue_data();
    void billDue();
    void paymentFactRefundable_data();
    void paymentFactRefundable();
    void billPendingPayments();
    void paymentMethods_data();
    void paymentMethods();
    void quantityMilli_data();
    void quantityMilli();
    void quantityText_data();
    void quantityText();
    void fiscalRecipientJson();
    void fiscalPolicyAndReceipt();
    void operationalReference();

    // The repository's requests.
    void writesSendTheirBodiesAndKeys_data();
    void writesSendTheirBodiesAndKeys();
    void guestCheckPrintTakesAFreshKeyEachTime();
    void splitBillsTakeTheSessionCurrency();
    void aReadOfAnotherRecordFails_data();
    void aReadOfAnotherRecordFails();
    void providerFollowsTheSession();

    // The guest check print service.
    void guestCheckFlow_data();
    void guestCheckFlow();
};

// ---- Results and failures ------------------------------------------------------------------

void TestCheckoutData::failureKind_data()
{
    // Status 0 stands for no HTTP answer. The flag ambiguousWrite marks a call that may have
    // changed something on the service even though its answer is lost or useless.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("ambiguousWrite");
    QTest::addColumn<Kind>("kind");
    // Sign-in and permission come first: a 401 or 403 decides the kind whatever the error code
    // says, and the 403 row shows that the write flag does not change that either.
    QTest::newRow("401 beats a shift code") << 401 << "SHIFT_NOT_OPEN" << false << Kind::unauthenticated;
    QTest::newRow("403 beats a shift code") << 403 << "SHIFT_NOT_OPEN" << true << Kind::forbidden;
    QTest::newRow("422 shift code") << 422 << "SHIFT_NOT_OPEN" << false << Kind::shiftRequired;
    // Shift codes are matched with their exact case. In lower case the code is just an unknown
    // one, and the status 422 decides, giving validation.
    QTest::newRow("lower-case shift code") << 422 << "shift_not_open" << false << Kind::validation;
    // A shift code is looked at before the missing answer: with status 0 on a write the result is
    // still shiftRequired and not reconciliationRequired.
    QTest::newRow("shift code without answer") << 0 << "SHIFT_CLOSED" << true << Kind::shiftRequired;
    QTest::newRow("no answer, read") << 0 << "NETWORK_ERROR" << false << Kind::network;
    // The same lost answer differs by call. A read can simply be tried again, so it is a network
    // failure; a write may have gone through, so its outcome has to be reconciled first.
    QTest::newRow("no answer, write") << 0 << "NETWORK_ERROR" << true << Kind::reconciliationRequired;
    // A 400 is a definite refusal, so the write flag makes no difference here.
    QTest::newRow("400") << 400 << "BAD" << true << Kind::validation;
    QTest::newRow("500 read") << 500 << "INTERNAL" << false << Kind::rejected;
    // A server error leaves a write in doubt, as a lost answer does, while the 500 on a read above
    // is a plain rejection. The 409 below is a clear answer and stays rejected even for a write.
    QTest::newRow("503 write") << 503 << "INTERNAL" << true << Kind::reconciliationRequired;
    QTest::newRow("409 write") << 409 << "CONFLICT" << true << Kind::rejected;
    QTest::newRow("404 read") << 404 << "NOT_FOUND" << false << Kind::rejected;
}

void TestCheckoutData::failureKind()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(bool, ambiguousWrite);
    QFETCH(Kind, kind);
    // The expected kinds rest on this one pure function; the repository table below checks that
    // real calls hand it the right status, code and write flag.
    QCOMPARE(checkoutFailureKindFor(status, code, ambiguousWrite), kind);
}

void TestCheckoutData::repositoryFailures_data()
{
    // An empty code in a row means that the call must succeed; the kind of such a row is then not
    // looked at.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<RepositoryCall>("call");
    QTest::addColumn<QString>("code");
    QTest::addColumn<Kind>("kind");

    const auto getOrder = repositoryCall([](CheckoutRepository &r) { return r.getOrder(5); });
    const auto getBill = repositoryCall([](CheckoutRepository &r) { return r.getBill(40); });
    // The arguments of these calls matter little, since the failure comes from the registered
    // reply. The ids do matter: 5 and 40 have to agree with the routes built below, or the reply
    // would not be the one the call meets.
    const auto replacePayers = repositoryCall([](CheckoutRepository &r) {
        return r.replacePayers(40, "k", {{"Ann", 500}}, "by_payer");
    });
    const auto splitGroups = repositoryCall([](CheckoutRepository &r) {
        return r.splitGroups(40, {}, "k", SplitCheckoutMode::byItem);
    });
    const auto createBill =
        repositoryCall([](CheckoutRepository &r) { return r.createBill("k", 5, std::nullopt); });
    const auto mergeBills =
        repositoryCall([](CheckoutRepository &r) { return r.mergeBills("k", {41}, 40); });
    const auto createPayment = repositoryCall([](CheckoutRepository &r) {
        return r.createPayment(1500, 40, std::nullopt, "k", 2, std::nullopt);
    });
    const auto createRefund =
        repositoryCall([](CheckoutRepository &r) { return r.createRefund(700, "k", 90, "wrong item"); });
    const auto completeRefund =
        repositoryCall([](CheckoutRepository &r) { return r.completeManualRefund("k", 77); });
    const auto printGuestCheck =
        repositoryCall([](CheckoutRepository &r) { return r.printGuestCheck(40); });

    const QString order = "/v2/pos/orders/5";
    const QString bill = "/v2/pos/settlement-bills/40";
    const QString refunds = "/v2/pos/payment-refunds";
    const FakeReply serverError = FakeReply::error(500, "INTERNAL", "Server error");

    QTest::newRow("read, 500") << QByteArray("GET") << order << serverError << getOrder
                               << "INTERNAL" << Kind::rejected;
    QTest::newRow("read, no answer") << QByteArray("GET") << order << droppedReply() << getOrder
                                     << "NETWORK_ERROR" << Kind::network;
    // Replacing payers is not treated as a write in doubt: the same 500 that gives rejected here
    // gives reconciliationRequired for the split in the next row.
    QTest::newRow("payers, 500") << QByteArray("PUT") << bill + "/payers" << serverError
                                 << replacePayers << "INTERNAL" << Kind::rejected;
    QTest::newRow("split, 500") << QByteArray("POST") << bill + "/split-groups" << serverError
                                << splitGroups << "INTERNAL" << Kind::reconciliationRequired;
    // A clear 409 passes the service's own code through unchanged and is a rejection, even though
    // creating a payment counts as an ambiguous write in the rows below.
    QTest::newRow("payment, 409") << QByteArray("POST") << "/v2/pos/payment-transactions"
                                  << FakeReply::error(409, "BILL_NOT_PAYABLE", "Not payable")
                                  << createPayment << "BILL_NOT_PAYABLE" << Kind::rejected;
    QTest::newRow("refund, no answer") << QByteArray("POST") << refunds << droppedReply()
                                       << createRefund << "NETWORK_ERROR"
                                       << Kind::reconciliationRequired;
    // The key items is present but holds an object, which makes the whole answer unreadable
    // instead of a bill without items. For a read the kind is unknown, since nothing was written
    // that would need reconciling.
    QTest::newRow("read, list key not a list")
        << QByteArray("GET") << bill << jsonReply(R"({"id": 40, "items": {"id": 1}})") << getBill
        << "POS_RESPONSE_INVALID" << Kind::unknown;
    // A count sent as text is refused even though it looks like a number. The print may have been
    // queued all the same, hence reconciliation. A count that is absent is another matter and
    // reads as zero, as guestCheckPrintTakesAFreshKeyEachTime shows.
    QTest::newRow("print, count not a number")
        << QByteArray("POST") << bill + "/guest-check-prints" << jsonReply(R"({"jobs_queued": "2"})")
        << printGuestCheck << "POS_RESPONSE_INVALID" << Kind::reconciliationRequired;

    // An answer that cannot stand for what was written is unreadable, not a record of zeros.
    const FakeReply notAnObject{200, "[1, 2]"};
    // The service answered 200, so the bill may well exist. Calling this a rejection would invite
    // a second creation; reconciliationRequired tells the caller to look first.
    QTest::newRow("bill created, answer not an object")
        << QByteArray("POST") << "/v2/pos/settlement-bills" << notAnObject << createBill
        << "POS_RESPONSE_INVALID" << Kind::reconciliationRequired;
    // An id of 0 counts as no id, even beside a believable status.
    QTest::newRow("merge without bill id")
        << QByteArray("POST") << bill + "/merge" << jsonReply(R"({"id": 0, "status": "open"})")
        << mergeBills << "POS_RESPONSE_INVALID" << Kind::reconciliationRequired;
    // An amount alone does not say what became of the payment, so the answer is refused instead of
    // being read as a payment with an empty status.
    QTest::newRow("payment without status")
        << QByteArray("POST") << "/v2/pos/payment-transactions" << jsonReply(R"({"amount_minor": 1500})")
        << createPayment << "POS_RESPONSE_INVALID" << Kind::reconciliationRequired;
    QTest::newRow("refund without id or status")
        << QByteArray("POST") << refunds << jsonReply(R"({"amount_minor": 700})") << createRefund
        << "POS_RESPONSE_INVALID" << Kind::reconciliationRequired;
    // An empty object must not pass for a split into no bills at all.
    QTest::newRow("split without bills") << QByteArray("POST") << bill + "/split-groups"
                                         << jsonReply("{}") << splitGroups
                                         << "POS_RESPONSE_INVALID" << Kind::reconciliationRequired;
    // The counterpart of the refund row above: with neither id nor status the answer is
    // unreadable, but a status alone is enough to accept a completion. The empty code marks the
    // expected success, and the kind is a filler.
    QTest::newRow("completion with a status only")
        << QByteArray("POST") << refunds + "/77/complete" << jsonReply(R"({"status": "succeeded"})")
        << completeRefund << QString() << Kind::unknown;
}

// Registers the row's reply for one method and route, makes the call and compares the failure.
// Each row gets a fresh CheckoutCloud, so replies and recorded requests do not carry over.
void TestCheckoutData::repositoryFailures()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, route);
    QFETCH(FakeReply, reply);
    QFETCH(RepositoryCall, call);
    QFETCH(QString, code);
    QFETCH(Kind, kind);
    CheckoutCloud service;
    service.cloud.on(method, route, reply);
    const std::optional<CheckoutFailure> failure = await(call(*service.repository));
    // Qt's network stack sends a request once more by itself when the connection closes before
    // any answer; the repository itself never repeats one.
    QVERIFY(!service.cloud.requests().isEmpty());
    // The success rows end here; from this point on a failure is required and may be dereferenced.
    if (code.isEmpty()) {
        QVERIFY(!failure);
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    // Comparing the names instead of the enum values makes a mismatch print readable words.
    QCOMPARE(checkoutFailureKindName(failure->kind), checkoutFailureKindName(kind));
    // An unreadable answer has no error text of the service to show, so the message is a fixed
    // key, the same for reads and writes.
    if (code == "POS_RESPONSE_INVALID")
        QCOMPARE(failure->message, QString("settlement.submit_failed"));
}

// ---- Records and their wire form ---------------------------------------------------------

void TestCheckoutData::orderLabel_data()
{
    // Each row leaves out or spoils the preferred fields to show which one is used next. A bare
    // number here is a hash followed by digits only, such as #12, and it is not accepted as a
    // label.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("label");
    QTest::newRow("bare number passed over")
        << R"({"display_number_text": "#12", "display_number": "A-7", "order_no": "ORD-1"})"
        << "A-7";
    // Texts are trimmed before they are judged: " #3 " becomes #3, a bare number, and is passed
    // over, after which " ORD-9 " is taken and loses its spaces.
    QTest::newRow("order number after bare numbers")
        << R"({"display_number_text": "#12", "display_no": " #3 ", "order_no": " ORD-9 "})"
        << "ORD-9";
    // With just a bare number to choose from, the label falls back to a fixed word and so is not
    // left empty.
    QTest::newRow("nothing at all") << R"({"display_number": "#12"})" << "订单";
    // A JSON number is turned into text and accepted, because it carries no hash.
    QTest::newRow("numeric display number") << R"({"display_number": 42})" << "42";
    QTest::newRow("hash with letters kept") << R"({"display_no": "#A1"})" << "#A1";
    QTest::newRow("blank texts skipped") << R"({"display_number_text": "  ", "display_no": "T5"})"
                                         << "T5";
}

void TestCheckoutData::orderLabel()
{
    QFETCH(QString, json);
    QFETCH(QString, label);
    // The currency argument is the fallback for orders that name none; it has no influence on the
    // label.
    QCOMPARE(mapCheckoutOrder(jsonObject(qPrintable(json)), "EUR").label, label);
}

// Follows one deliberately untidy order through the mapper: ids as text, padded and mixed-case
// statuses, bills in three places, and list entries that are no objects.
void TestCheckoutData::orderBillIds()
{
    const CheckoutOrder order = mapCheckoutOrder(jsonObject(R"({
        "id": "31", "currency": " ", "status": " Open ", "payment_status": " Partially_Paid ",
        "bill_facts": [{"id": 5, "status": "paid"}, {"id": 6, "status": "open"}, "x",
                       {"id": 0, "status": "open"}],
        "settlement_bills": [{"id": 6, "status": "OPEN"}, {"id": 7, "status": "voided"}],
        "active_settlement_bill": {"id": 9, "status": "paid"},
        "payment_facts": [{"id": 90, "status": "SUCCEEDED", "amount_minor": 1000}, 3]})"),
                                                 "GBP");
    // An id sent as the text "31" is read as the number 31.
    QCOMPARE(order.id, 31);
    // The active bill 9 is put in front, followed by 5 and 6. Bill 6 appears in two lists of the
    // answer but is kept once; the entry "x", the id 0 and the voided bill 7 do not appear.
    QCOMPARE(order.billIds, QList<qint64>({9, 5, 6}));
    // Bill 5 drops out because it is paid. Bill 9 stays although its status is paid as well, since
    // the order names it as its active bill.
    QCOMPARE(order.activeBillIds, QList<qint64>({9, 6}));
    // A blank currency counts as missing, so the one handed to the mapper is used.
    QCOMPARE(order.currency, QString("GBP"));
    QCOMPARE(order.status, QString("open"));
    // The payment status is trimmed but keeps its case, unlike the order status above, which is
    // lower-cased. Code comparing it has to ignore case itself, as the row "paid, any case" below
    // requires.
    QCOMPARE(order.paymentStatus, QString("Partially_Paid"));
    // The stray 3 in the list is skipped and does not make the whole order unreadable.
    QCOMPARE(order.paymentFacts.size(), 1);
    QCOMPARE(order.paymentFacts.first().status, QString("succeeded"));

    // The active bill already listed stays where it is.
    const CheckoutOrder listed = mapCheckoutOrder(
        jsonObject(R"({"settlement_bills": [{"id": 3, "status": "open"}, {"id": 4, "status": "locked"}],
                       "active_settlement_bill": {"id": 4}})"),
        "EUR");
    // Bill 4 is locked and still counts as active. Had it been dropped from the list and added
    // again as the active bill, the order would be 4, 3.
    QCOMPARE(listed.activeBillIds, QList<qint64>({3, 4}));
}

void TestCheckoutData::orderPayability_data()
{
    // The two answers are separate: payable says whether money can still be taken, tableClear
    // whether the table may be cleared automatically.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("payable");
    QTest::addColumn<bool>("tableClear");
    QTest::newRow("open postpaid dine-in")
        << R"({"status": "accepted", "payment_status": "unpaid", "order_type": "DINE_IN",
              "checkout_mode": "Postpaid", "table_session_party_id": 4})"
        << true << true;
    QTest::newRow("paid, any case") << R"({"payment_status": "PAID", "order_type": "dine_in",
                                          "checkout_mode": "postpaid"})"
                                    << false << false;
    // Money has already gone back on this order, so it cannot be paid again, although part of the
    // payment still stands.
    QTest::newRow("partially refunded") << R"({"payment_status": "partially_refunded"})" << false
                                        << false;
    QTest::newRow("cancelled") << R"({"status": "Cancelled"})" << false << false;
    // Same checkout mode and party as the first row, so the order type alone turns automatic table
    // clearing off. The order also names no status or payment status, which does not prevent it
    // from being payable.
    QTest::newRow("takeaway") << R"({"order_type": "takeaway", "checkout_mode": "postpaid",
                                    "table_session_party_id": 4})"
                              << true << false;
}

void TestCheckoutData::orderPayability()
{
    QFETCH(QString, json);
    QFETCH(bool, payable);
    QFETCH(bool, tableClear);
    const CheckoutOrder order = mapCheckoutOrder(jsonObject(qPrintable(json)), "EUR");
    QCOMPARE(order.isPayable(), payable);
    QCOMPARE(order.supportsAutomaticTableClear(), tableClear);
}

void TestCheckoutData::billDue_data()
{
    // The due amount is total minus paid, with a negative input counted as zero and the result
    // never below zero. Continuing also needs an id, a suitable status and something due.
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("due");
    QTest::addColumn<bool>("canContinue");
    QTest::newRow("part paid") << R"({"id": 4, "status": "Open", "total_minor": 1000, "paid_minor": 400})"
                               << qint64(600) << true;
    // 1000 - 1200 would be -200; the due amount stops at 0, and with nothing due the bill cannot
    // be continued.
    QTest::newRow("overpaid") << R"({"id": 4, "status": "open", "total_minor": 1000, "paid_minor": 1200})"
                              << qint64(0) << false;
    // A paid amount of -50 is taken as 0, so the guest owes 1000 and not 1050. The row also shows
    // that a locked bill can be continued.
    QTest::newRow("negative paid") << R"({"id": 4, "status": "locked", "total_minor": 1000, "paid_minor": -50})"
                                   << qint64(1000) << true;
    QTest::newRow("negative total") << R"({"id": 4, "status": "open", "total_minor": -300, "paid_minor": 0})"
                                    << qint64(0) << false;
    // The due amount follows from the numbers alone and stays 1000 here; it is the paid status
    // that stops the bill. A caller must therefore ask canContinue and not rely on the due amount.
    QTest::newRow("paid status") << R"({"id": 4, "status": "paid", "total_minor": 1000})"
                                 << qint64(1000) << false;
    QTest::newRow("no id") << R"({"status": "open", "total_minor": 1000})" << qint64(1000) << false;
}

void TestCheckoutData::billDue()
{
    QFETCH(QString, json);
    QFETCH(qint64, due);
    QFETCH(bool, canContinue);
    const CheckoutBill bill = mapCheckoutBill(jsonObject(qPrintable(json)), "EUR");
    QCOMPARE(bill.dueMinor(), due);
    QCOMPARE(bill.canContinue(), canContinue);
}

void TestCheckoutData::paymentFactRefundable_data()
{
    // Refundable is what is left of the amount once reserved refunds are taken off as well. A
    // reservation counts at once, so a second refund cannot be offered for money already promised.
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("refundable");
    QTest::addColumn<bool>("canRefund");
    QTest::newRow("reserved in full, nothing refunded")
        << R"({"status": "succeeded", "amount_minor": 1000, "refunded_amount_minor": 0,
              "reserved_refund_amount_minor": 1000})"
        << qint64(0) << false;
    // The reserved amount arrives as text and is still counted: 1250 - 250 = 1000. Captured allows
    // a refund just as succeeded does.
    QTest::newRow("part reserved") << R"({"status": "captured", "amount_minor": 1250,
                                         "reserved_refund_amount_minor": "250"})"
                                   << qint64(1000) << true;
    QTest::newRow("over-reserved") << R"({"status": "succeeded", "amount_minor": 1000,
                                         "reserved_refund_amount_minor": 1500})"
                                   << qint64(0) << false;
    // The sum says 1000, but a pending payment has not brought in any money yet, so canRefund
    // refuses it on its status.
    QTest::newRow("pending") << R"({"status": "pending", "amount_minor": 1000})" << qint64(1000)
                             << false;
}

void TestCheckoutData::paymentFactRefundable()
{
    QFETCH(QString, json);
    QFETCH(qint64, refundable);
    QFETCH(bool, canRefund);
    // The fact is mapped through a whole order, wrapped in a list of one, so that the check takes
    // the same path as real answers.
    const QJsonObject order{{"payment_facts", QJsonArray{jsonObject(qPrintable(json))}}};
    // Held by value, because the order it comes from is a temporary that is gone after this
    // statement.
    const CheckoutPaymentFact fact = mapCheckoutOrder(order, "EUR").paymentFacts.first();
    QCOMPARE(fact.refundableMinor(), refundable);
    QCOMPARE(fact.canRefund(), canRefund);
}

// What a bill's payment facts hold: pending money per payer, and which payments ended unpaid.
void TestCheckoutData::billPendingPayments()
{
    const CheckoutBill bill = mapCheckoutBill(jsonObject(R"({"id": 4, "status": "open",
        "total_minor": 2000, "paid_minor": 500, "payment_facts": [
            {"id": 10, "status": "succeeded", "amount_minor": 500},
            {"id": 11, "status": "Processing", "amount_minor": 300, "settlement_bill_payer_id": 7},
            {"id": 12, "status": "failed", "amount_minor": 200, "settlement_bill_payer_id": 7},
            {"id": 13, "status": "pending", "amount_minor": 100}, 3]})"), "EUR");
    // Four facts remain out of five entries; the bare 3 is dropped.
    QCOMPARE(bill.paymentFacts.size(), 4);
    // Payments 11 and 13 are under way: 300 + 100 = 400. The succeeded 500 and the failed 200 are
    // not pending.
    QCOMPARE(bill.pendingMinor(), qint64(400));
    QCOMPARE(bill.pendingMinor(7), qint64(300));
    // Payer 0 selects the payments that name no payer, here payment 13. Leaving the argument out,
    // as above, sums over all payers instead.
    QCOMPARE(bill.pendingMinor(0), qint64(100));
    QCOMPARE(bill.pendingPaymentId(7), qint64(11));
    // No pending payment for this payer is reported as id 0.
    QCOMPARE(bill.pendingPaymentId(8), qint64(0));
    // Of the listed payments, the failed one has ended without money. Payment 11 is still
    // processing and payment 10 did bring money in, so neither qualifies.
    QVERIFY(bill.paymentEndedUnpaid(12));
    QVERIFY(!bill.paymentEndedUnpaid(11));
    QVERIFY(!bill.paymentEndedUnpaid(10));
    // A payment the bill does not list may still be under way.
    QVERIFY(!bill.paymentEndedUnpaid(99));
    // Id 0 names no payment and must not be reported as one that ended unpaid.
    QVERIFY(!bill.paymentEndedUnpaid(0));
}

void TestCheckoutData::paymentMethods_data()
{
    // Cash handling and the picture shown are decided separately, from the method code, the
    // provider and the online flag, so each row states both.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("cash");
    QTest::addColumn<CheckoutPaymentVisual>("visual");
    using V = CheckoutPaymentVisual;
    QTest::newRow("cash") << "CASH_EUR" << "" << false << true << V::cash;
    QTest::newRow("efectivo, manual") << "EFECTIVO" << "Manual" << false << true << V::cash;
    // The word for cash in the code is not enough when another provider is named: the method is
    // then not cash and gets the general wallet picture. With the provider Manual, in the row
    // above, it is cash.
    QTest::newRow("efectivo, other provider") << "EFECTIVO" << "stripe" << false << false << V::wallet;
    // The code contains both words, and qr wins over card.
    QTest::newRow("card and qr") << "card_qr" << "" << false << false << V::qr;
    // A known word in the code beats the online flag; the flag decides only for a code without
    // such words, as pay_link in the next row.
    QTest::newRow("bizum online") << "bizum" << "" << true << false << V::qr;
    QTest::newRow("online without words") << "pay_link" << "" << true << false << V::onlineCard;
    // The code alone gives the online card picture here, although the method is not marked as
    // online.
    QTest::newRow("stripe offline") << "stripe_card" << "" << false << false << V::onlineCard;
    QTest::newRow("redsys terminal") << "REDSYS" << "" << false << false << V::card;
}

void TestCheckoutData::paymentMethods()
{
    QFETCH(QString, code);
    QFETCH(QString, provider);
    QFETCH(bool, online);
    QFETCH(bool, cash);
    QFETCH(CheckoutPaymentVisual, visual);
    // Two entries without a usable id, 0 and "x", precede the one under test and have to be
    // dropped. Its blank display name makes the mapper fall back to the method code.
    const QJsonObject answer{
        {"items", QJsonArray{QJsonObject{{"id", 0}, {"method_code", "cash"}},
                             QJsonObject{{"id", "x"}, {"method_code", "cash"}},
                             QJsonObject{{"id", 3},
                                         {"method_code", code},
                                         {"provider", provider},
                                         {"display_name", " "},
                                         {"is_online", online}}}}};
    const QList<CheckoutPaymentMethod> methods = mapCheckoutPaymentMethods(answer);
    QCOMPARE(methods.size(), 1);
    // The fallback name keeps the spelling of the code, capitals included, even though cash and
    // picture are recognised regardless of case.
    QCOMPARE(methods.first().displayName, code);
    QCOMPARE(methods.first().isCash(), cash);
    QCOMPARE(methods.first().visual(), visual);
}

void TestCheckoutData::quantityMilli_data()
{
    // Quantities are whole thousandths, which avoids adding up binary fractions. Each row holds a
    // JSON value as source text, so a quoted "2" and a bare 3 take the separate paths for texts
    // and numbers.
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("milli");
    QTest::newRow("text 2") << R"("2")" << qint64(2000);
    // Digits past the third are dropped: 1.2349 gives 1234, where rounding would give 1235.
    QTest::newRow("cut, not rounded") << R"("1.2349")" << qint64(1234);
    // A decimal comma is read like a point.
    QTest::newRow("comma") << R"("0,25")" << qint64(250);
    QTest::newRow("negative") << R"("-1")" << qint64(0);
    QTest::newRow("two points") << R"("1.2.3")" << qint64(0);
    QTest::newRow("number 1.5") << "1.5" << qint64(1500);
    // Binary floating point stores this number slightly below 2.675, and it still has to come out
    // as 2675 and not lose a thousandth.
    QTest::newRow("number 2.675") << "2.675" << qint64(2675);
    QTest::newRow("number 0.001") << "0.001" << qint64(1);
    QTest::newRow("number 3") << "3" << qint64(3000);
    QTest::newRow("padded text") << R"(" 2.5 ")" << qint64(2500);
    QTest::newRow("fraction only") << R"(".5")" << qint64(500);
    // The whole part survives when the fraction cannot be read, so this is 4 and not 0. Two
    // points, in contrast, spoil the whole text.
    QTest::newRow("unreadable fraction") << R"("4.x")" << qint64(4000);
    // A sign inside the fraction is not accepted as part of a number; otherwise the quantity would
    // fall below 1.
    QTest::newRow("signed fraction") << R"("1.-5")" << qint64(1000);
    QTest::newRow("no number") << R"("abc")" << qint64(0);
    QTest::newRow("null") << "null" << qint64(0);
    // A number far too large for 64-bit thousandths gives 0; converting such a double to an
    // integer would be undefined behaviour in C++.
    QTest::newRow("beyond thousandths") << "1e300" << qint64(0);
}

void TestCheckoutData::quantityMilli()
{
    QFETCH(QString, json);
    QFETCH(qint64, milli);
    // The value is wrapped in an object because jsonObject parses objects and not bare values.
    const QJsonObject item = jsonObject(qPrintable(QStringLiteral(R"({"quantity": %1})").arg(json)));
    QCOMPARE(checkoutQuantityMilli(item.value("quantity")), milli);
}

void TestCheckoutData::quantityText_data()
{
    // The text is the shortest one: zeros at the end of the fraction go, and so does the point
    // when no fraction is left. Zeros inside stay, so 1005 is 1.005, and 250 gets a leading 0.
    QTest::addColumn<qint64>("milli");
    QTest::addColumn<QString>("text");
    QTest::newRow("2000") << qint64(2000) << "2";
    QTest::newRow("1500") << qint64(1500) << "1.5";
    QTest::newRow("1250") << qint64(1250) << "1.25";
    QTest::newRow("1005") << qint64(1005) << "1.005";
    QTest::newRow("250") << qint64(250) << "0.25";
    QTest::newRow("0") << qint64(0) << "0";
}

void TestCheckoutData::quantityText()
{
    QFETCH(qint64, milli);
    QFETCH(QString, text);
    // The qualification is needed: inside this class the plain name would find the test slot,
    // which hides the free function.
    QCOMPARE(quorvale::quantityText(milli), text);
    // What the service is sent reads back as the same thousandths.
    QCOMPARE(checkoutQuantityMilli(QJsonValue(text)), milli);
}

void TestCheckoutData::fiscalRecipientJson()
{
    // Name, identifier type and identifier are filled but padded, and the remaining fields are
    // blank. That is enough to be complete.
    CheckoutFiscalRecipient recipient{" Ana SL ", " nif ", " B123 ", " ", "  ", ""};
    QVERIFY(recipient.isComplete());
    // Values are trimmed on output, and blank optional fields are left out entirely instead of
    // being sent as empty texts.
    QCOMPARE(recipient.toJson(), jsonObject(R"({"invoice_requested": true, "name": "Ana SL",
        "identifier_type": "nif", "identifier": "B123"})"));

    recipient.email = " ana@example.com ";
    recipient.address = " Calle 1 ";
    recipient.language = "es";
    // The address is held as one line of text but sent as an object with that line as
    // address_line1.
    QCOMPARE(recipient.toJson(), jsonObject(R"({"invoice_requested": true, "name": "Ana SL",
        "identifier_type": "nif", "identifier": "B123", "email": "ana@example.com",
        "address": {"address_line1": "Calle 1"}, "language": "es"})"));

    // Spaces alone do not make an identifier, so completeness is judged on the trimmed text.
    recipient.identifier = "   ";
    QVERIFY(!recipient.isComplete());
}

void TestCheckoutData::fiscalPolicyAndReceipt()
{
    const CheckoutFiscalPolicy policy = mapCheckoutFiscalPolicy(jsonObject(
        R"({"invoice_available": true, "identity_required": "true",
            "supported_identifier_types": [" NIF ", "", 7, "Passport"]})"));
    QVERIFY(policy.invoiceAvailable);
    // Only a real JSON true switches the flag on; the text "true" does not.
    QVERIFY(!policy.identityRequired);
    // Types are trimmed and lower-cased, the empty one is dropped, and the number 7 is kept as
    // text. A list sent as a single text, checked next, gives no types at all.
    QCOMPARE(policy.supportedIdentifierTypes, QStringList({"nif", "7", "passport"}));
    QCOMPARE(mapCheckoutFiscalPolicy(jsonObject(R"({"supported_identifier_types": "nif"})"))
                 .supportedIdentifierTypes,
             QStringList());

    const CheckoutPaymentReceipt pending = mapCheckoutPaymentReceipt(jsonObject(
        R"({"status": "Authorized", "amount_minor": 1500,
            "client_action": {"qr_payload": "pay://x", "expires_at": "2030-01-01T00:00:00Z"}})"));
    // Authorized means that the money is not yet taken, so the receipt is pending and the QR
    // payload for the guest is still available.
    QVERIFY(pending.isPending());
    QVERIFY(!pending.isConfirmed());
    QCOMPARE(pending.qrPayload, QString("pay://x"));
    const CheckoutPaymentReceipt paid = mapCheckoutPaymentReceipt(jsonObject(
        R"({"status": "CAPTURED", "received_amount_minor": 2000, "change_due_minor": 500,
            "client_action": "none"})"));
    // Captured counts as confirmed in any case. The client action is a text here instead of an
    // object, which leaves the QR payload empty and the rest of the receipt readable.
    QVERIFY(paid.isConfirmed());
    QCOMPARE(paid.changeDueMinor, 500);
    QVERIFY(paid.qrPayload.isEmpty());
}

void TestCheckoutData::operationalReference()
{
    CheckoutOrder order;
    order.label = " A-7 ";
    CheckoutBill bill;
    bill.billNo = " B-100 ";
    // The order's label comes first, the bill number stands in when there is no order, and without
    // either the reference is empty. Both are trimmed.
    QCOMPARE(checkoutOperationalReference(bill, order), QString("A-7"));
    QCOMPARE(checkoutOperationalReference(bill, std::nullopt), QString("B-100"));
    QCOMPARE(checkoutOperationalReference(std::nullopt, std::nullopt), QString());
}

// ---- The repository's requests -----------------------------------------------------------

void TestCheckoutData::writesSendTheirBodiesAndKeys_data()
{
    // A row without a scope expects the caller's key to be sent unchanged. A row with a scope
    // expects a key made by the repository itself.
    QTest::addColumn<RepositoryCall>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("scope");

    // Party 0 means no party, so the bill is asked for by order id and the party field is left
    // out.
    QTest::newRow("bill, party 0")
        << repositoryCall([](CheckoutRepository &r) { return r.createBill("caller-key", 5, 0); })
        << "/v2/pos/settlement-bills" << R"({"order_ids": [5]})" << QString();
    // With a real party the bill covers the party: the order list is sent empty and order 5 does
    // not appear in the request.
    QTest::newRow("bill, party 12")
        << repositoryCall([](CheckoutRepository &r) { return r.createBill("caller-key", 5, 12); })
        << "/v2/pos/settlement-bills" << R"({"order_ids": [], "table_session_party_id": 12})"
        << QString();
    // The guest hands over 2000 for 1500. The allocation carries the amount due, and the money
    // received travels beside it for the change.
    QTest::newRow("cash payment") << repositoryCall([](CheckoutRepository &r) {
        return r.createPayment(1500, 40, std::nullopt, "caller-key", 1, 2000);
    }) << "/v2/pos/payment-transactions"
                                  << R"({"payment_method_id": 1, "amount_minor": 1500,
           "received_amount_minor": 2000, "allocations": [{"target_type": "settlement_bill",
           "target_id": 40, "amount_minor": 1500}]})"
                                  << QString();
    // Payer 0 and a missing received amount are both left out of the body instead of being sent as
    // 0 or null.
    QTest::newRow("card payment, payer 0, recipient") << repositoryCall([](CheckoutRepository &r) {
        CheckoutFiscalRecipient recipient{"Ana SL", "nif", "B123", "", "", ""};
        return r.createPayment(1500, 40, recipient, "caller-key", 2, std::nullopt, 0);
    }) << "/v2/pos/payment-transactions"
                                                      << R"({"payment_method_id": 2, "amount_minor": 1500,
           "fiscal_recipient": {"invoice_requested": true, "name": "Ana SL",
           "identifier_type": "nif", "identifier": "B123"},
           "allocations": [{"target_type": "settlement_bill", "target_id": 40,
           "amount_minor": 1500}]})"
                                                      << QString();
    // The payer belongs to the allocation and not to the payment as a whole.
    QTest::newRow("payment for a payer") << repositoryCall([](CheckoutRepository &r) {
        return r.createPayment(700, 40, std::nullopt, "caller-key", 2, std::nullopt, 9);
    }) << "/v2/pos/payment-transactions"
                                         << R"({"payment_method_id": 2, "amount_minor": 700,
           "allocations": [{"target_type": "settlement_bill", "target_id": 40,
           "amount_minor": 700, "settlement_bill_payer_id": 9}]})"
                                         << QString();
    // Quantities go out as text made from thousandths: 1500 becomes "1.5" and 1005 becomes
    // "1.005". The guest identity 0 of the first group is left out, while 8 in the second is sent.
    QTest::newRow("split by item") << repositoryCall([](CheckoutRepository &r) {
        CheckoutSplitGroupInput group{"item", "Guest 1", 0, {{11, 1500}, {12, 1000}}};
        CheckoutSplitGroupInput orderer{"orderer", "Ana", 8, {{13, 1005}}};
        return r.splitGroups(40, {group, orderer}, "caller-key", SplitCheckoutMode::byItem);
    }) << "/v2/pos/settlement-bills/40/split-groups"
                                   << R"({"split_mode": "by_item", "groups": [
           {"group_type": "item", "payer_label": "Guest 1", "items": [
             {"bill_item_id": 11, "quantity": "1.5"}, {"bill_item_id": 12, "quantity": "1"}]},
           {"group_type": "orderer", "payer_label": "Ana", "ordered_by_guest_identity_id": 8,
            "items": [{"bill_item_id": 13, "quantity": "1.005"}]}]})"
                                   << QString();
    QTest::newRow("payers") << repositoryCall([](CheckoutRepository &r) {
        // Bill 1: the answer below, which must be the bill whose payers were replaced.
        return r.replacePayers(1, "caller-key", {{"Guest 1", 500}, {"Guest 2", 700}}, "by_amount");
    }) << "/v2/pos/settlement-bills/1/payers"
                            << R"({"split_mode": "by_amount", "payers": [
           {"payer_label": "Guest 1", "payer_amount_minor": 500},
           {"payer_label": "Guest 2", "payer_amount_minor": 700}]})"
                            << QString();
    // The bill that remains, 40, is part of the path; the bills merged into it are in the body.
    // The repository adds the strategy and the reason itself.
    QTest::newRow("merge") << repositoryCall([](CheckoutRepository &r) {
        return r.mergeBills("caller-key", {41, 42}, 40);
    }) << "/v2/pos/settlement-bills/40/merge"
                           << R"({"source_bill_ids": [41, 42], "merge_strategy": "merge",
           "reason": "split_return_to_edit"})"
                           << QString();
    QTest::newRow("refund") << repositoryCall([](CheckoutRepository &r) {
        return r.createRefund(700, "caller-key", 90, "wrong item");
    }) << "/v2/pos/payment-refunds"
                            << R"({"payment_transaction_id": 90, "amount_minor": 700,
           "reason": "wrong item"})"
                            << QString();
    // Of a payment that paid a table party's bill, the order whose part goes back.
    QTest::newRow("refund of a party order's part") << repositoryCall([](CheckoutRepository &r) {
        return r.createRefund(700, "caller-key", 90, "wrong item", 9303);
    }) << "/v2/pos/payment-refunds"
                            << R"({"payment_transaction_id": 90, "amount_minor": 700,
           "reason": "wrong item", "order_id": 9303})"
                            << QString();
    QTest::newRow("refund completion")
        << repositoryCall([](CheckoutRepository &r) { return r.completeManualRefund("caller-key", 77); })
        << "/v2/pos/payment-refunds/77/complete" << "{}" << QString();
    // Printing takes no key from its caller, so the repository makes one with a scope of its own.
    QTest::newRow("guest check")
        << repositoryCall([](CheckoutRepository &r) { return r.printGuestCheck(40); })
        << "/v2/pos/settlement-bills/40/guest-check-prints" << "{}" << "guest-check-print";
}

void TestCheckoutData::writesSendTheirBodiesAndKeys()
{
    QFETCH(RepositoryCall, call);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, scope);
    CheckoutCloud service;
    // An answer every write can read.
    const QJsonObject answer = jsonObject(R"({"id": 1, "status": "succeeded", "root_bill_id": 1})");
    // One pattern per path depth, for both methods, so that each row finds a reply without
    // registering its own route. A wrong path therefore shows up in the comparison below and not
    // as a missing reply.
    for (const QByteArray &method : {QByteArray("POST"), QByteArray("PUT")}) {
        for (const char *route : {"/v2/pos/*", "/v2/pos/*/*", "/v2/pos/*/*/*", "/v2/pos/*/*/*/*"})
            service.cloud.on(method, route, FakeReply::json(answer));
    }
    const std::optional<CheckoutFailure> failure = await(call(*service.repository));
    QVERIFY2(!failure, failure ? qPrintable(failure->code) : "");
    const QList<RecordedRequest> writes = service.writes();
    // One call must cause exactly one write; a silent second one could charge or refund twice.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().path, path);
    // Compared as JSON, so the order of the fields does not matter, but the order of list entries
    // does, and so does any extra field.
    QCOMPARE(writes.first().json(), jsonObject(qPrintable(body)));
    if (scope.isEmpty())
        QCOMPARE(writes.first().header("Idempotency-Key"), QByteArray("caller-key"));
    else
        QCOMPARE(keyScope(writes.first()), scope);
}

void TestCheckoutData::guestCheckPrintTakesAFreshKeyEachTime()
{
    CheckoutCloud service;
    // The two replies are handed out in turn. A count written as 2.0 is still a whole number and
    // is accepted.
    service.cloud.onSequence("POST", "/v2/pos/settlement-bills/40/guest-check-prints",
                             {jsonReply(R"({"jobs_queued": 2.0})"), jsonReply(R"({"other": 1})")});
    const CheckoutResult<qint64> first = await(service.repository->printGuestCheck(40));
    const CheckoutResult<qint64> second = await(service.repository->printGuestCheck(40));
    QCOMPARE(first.value(), 2);
    // No count: the print was queued already.
    QCOMPARE(second.value(), 0);
    const QList<RecordedRequest> writes = service.writes();
    QCOMPARE(writes.size(), 2);
    // Asking for a print again is a new wish. With the same idempotency key the service could
    // treat it as a repeat of the first request and print nothing.
    QVERIFY(writes.at(0).header("Idempotency-Key") != writes.at(1).header("Idempotency-Key"));
}

void TestCheckoutData::splitBillsTakeTheSessionCurrency()
{
    // The session currency differs from those of the other checks, so that a currency fixed in the
    // code would be noticed.
    CheckoutCloud service(QStringLiteral("MXN"));
    service.cloud.on("POST", "/v2/pos/settlement-bills/40/split-groups", jsonReply(R"({
        "root_bill_id": 40, "bills": [
          {"id": 41, "status": "open", "total_minor": 800, "parent_bill_id": 40,
           "items": [{"id": 1, "name_snapshot": " Tacos ", "quantity": "1.5", "amount_minor": 800,
                      "ordered_by_guest_identity_id": 8, "ordered_by_name": " Ana "}],
           "payers": [{"id": 3, "payer_label": " Ana ", "payer_amount_minor": 800}],
           "adjustments": [{"id": 1}]},
          {"id": 42, "currency": "USD", "status": "open", "adjustments": ["x"]}, 5]})"));
    const CheckoutResult<CheckoutSplitFamily> family = await(
        service.repository->splitGroups(40, {}, "k", SplitCheckoutMode::byOrderer));
    QVERIFY(family.isSuccess());
    QCOMPARE(family.value().rootBillId, 40);
    // The stray 5 in the list is no bill and is skipped.
    QCOMPARE(family.value().bills.size(), 2);
    const CheckoutBill &first = family.value().bills.at(0);
    // Bill 41 names no currency and takes that of the session; bill 42 below keeps the one it
    // names.
    QCOMPARE(first.currency, QString("MXN"));
    QCOMPARE(first.parentBillId, 40);
    QVERIFY(first.hasAdjustments);
    QCOMPARE(first.items.first().name, QString("Tacos"));
    QCOMPARE(first.items.first().quantity, 1.5);
    // The quantity is kept twice, as a number to show and as exact thousandths to calculate with
    // and send.
    QCOMPARE(first.items.first().quantityMilli, 1500);
    QCOMPARE(first.items.first().orderedByName, QString("Ana"));
    QCOMPARE(first.payers.first().payerLabel, QString("Ana"));
    QCOMPARE(family.value().bills.at(1).currency, QString("USD"));
    // Adjustments count only when the list holds real objects, so the entry "x" does not set the
    // flag.
    QVERIFY(!family.value().bills.at(1).hasAdjustments);
    QCOMPARE(service.cloud.requests().first().json().value("split_mode").toString(),
             QString("by_orderer"));
}

void TestCheckoutData::aReadOfAnotherRecordFails_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<RepositoryCall>("call");
    const auto getOrder = repositoryCall([](CheckoutRepository &r) { return r.getOrder(5); });
    const auto getBill = repositoryCall([](CheckoutRepository &r) { return r.getBill(40); });
    const QString order = "/v2/pos/orders/5";
    const QString bill = "/v2/pos/settlement-bills/40";
    // The rows move from no record at all, through a record without a usable id, to a well-formed
    // record with the wrong id. Each would otherwise pass for a record with nothing left to pay.
    QTest::newRow("bill, not an object") << bill << FakeReply{200, "[]"} << getBill;
    QTest::newRow("bill, empty object") << bill << jsonReply("{}") << getBill;
    QTest::newRow("bill 0") << bill << jsonReply(R"({"id": 0, "status": "paid"})") << getBill;
    QTest::newRow("another bill")
        << bill << jsonReply(R"({"id": 41, "status": "paid", "total_minor": 900})") << getBill;
    QTest::newRow("order, empty object") << order << jsonReply("{}") << getOrder;
    QTest::newRow("another order")
        << order << jsonReply(R"({"id": 6, "payment_status": "paid"})") << getOrder;
}

// A read answers for the record it asked for; a body of no record or of another is a failed read,
// which no caller takes for a bill or order with nothing due.
void TestCheckoutData::aReadOfAnotherRecordFails()
{
    QFETCH(QString, path);
    QFETCH(FakeReply, reply);
    QFETCH(RepositoryCall, call);
    CheckoutCloud service;
    service.cloud.on("GET", path, reply);
    const std::optional<CheckoutFailure> failure = await(call(*service.repository));
    QVERIFY(failure);
    QCOMPARE(failure->code, QString("POS_RESPONSE_INVALID"));
    // A failed read leaves nothing in doubt on the service, hence unknown where a write with an
    // equally unreadable answer gives reconciliationRequired.
    QCOMPARE(checkoutFailureKindName(failure->kind), QString("unknown"));
}

void TestCheckoutData::providerFollowsTheSession()
{
    CheckoutCloud service;
    Scope scope;
    std::shared_ptr<PosApiClient> client;
    PosSessionState session;
    session.currency = "JPY";
    // Both overrides look at local variables by reference, so a change to a variable takes effect
    // when its provider is invalidated and read again.
    scope.override(posSessionStateProvider,
                   [&session](Scope &) { return std::make_unique<PosSessionState>(session); });
    scope.override(posApiClientProvider, [&client](Scope &) {
        return std::make_unique<std::shared_ptr<PosApiClient>>(client);
    });
    // The client is still null here, and without a client there is no repository.
    QVERIFY(!scope.read(checkoutRepositoryProvider));

    client = service.client;
    // Without this the scope would go on serving the null repository it has already built.
    scope.invalidate(posApiClientProvider);
    auto repository =
        std::dynamic_pointer_cast<ApiCheckoutRepository>(scope.read(checkoutRepositoryProvider));
    QVERIFY(repository);
    QCOMPARE(repository->client(), service.client);
    QCOMPARE(repository->sessionCurrency(), QString("JPY"));
    // Kept while nothing changes.
    QCOMPARE(scope.read(checkoutRepositoryProvider), std::shared_ptr<CheckoutRepository>(repository));

    // Changing the currency has to lead to a new repository and not to an altered old one: a
    // caller still holding the earlier object keeps the currency it started with.
    session.currency = "EUR";
    scope.invalidate(posSessionStateProvider);
    auto next =
        std::dynamic_pointer_cast<ApiCheckoutRepository>(scope.read(checkoutRepositoryProvider));
    QVERIFY(next && next != repository);
    QCOMPARE(next->sessionCurrency(), QString("EUR"));
}

// ---- The guest check print service -------------------------------------------------------

void TestCheckoutData::guestCheckFlow_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<qint64>("orderId");
    QTest::addColumn<qint64>("preferredBillId");
    QTest::addColumn<QString>("order");
    // The requests are listed in full and in order, so a row also fails when the service asks for
    // more than it needs.
    QTest::addColumn<QStringList>("expectedRequests");
    QTest::addColumn<qint64>("jobs");
    QTest::addColumn<QString>("failureCode");
    QTest::addColumn<QString>("failureMessage");

    const QString openOrder = R"({"id": 5, "status": "accepted", "payment_status": "unpaid",
        "settlement_bills": [{"id": 40, "status": "open"}, {"id": 41, "status": "open"},
                             {"id": 42, "status": "open"}]})";
    // Without a repository the flow ends before any request. An order id of 0, in the next row, is
    // turned away just as early and with the same failure.
    QTest::newRow("signed out") << false << qint64(5) << qint64(0) << openOrder << QStringList()
                                << qint64(0) << "AUTH_REQUIRED" << "settlement.login_expired";
    QTest::newRow("order id 0") << true << qint64(0) << qint64(0) << openOrder << QStringList() << qint64(0)
                                << "AUTH_REQUIRED" << "settlement.login_expired";
    // The order is checked before its bills: bill 40 is open and preferred, but the paid order
    // ends the flow after one read.
    QTest::newRow("paid order")
        << true << qint64(5) << qint64(40) << R"({"id": 5, "payment_status": "paid",
            "settlement_bills": [{"id": 40, "status": "open"}]})"
        << QStringList{"GET /v2/pos/orders/5"} << qint64(0) << "ORDER_STATUS_INVALID"
        << "This order is already paid or closed.";
    // Bill 99 is not among the order's active bills, so it is ignored and never requested. Bill 40
    // is read and passed over because 900 of 900 is paid, bill 41 has 900 due, and bill 42 is not
    // read any more.
    QTest::newRow("preferred bill not active, first open bill with something due")
        << true << qint64(5) << qint64(99) << openOrder
        << QStringList{"GET /v2/pos/orders/5", "GET /v2/pos/settlement-bills/40",
                       "GET /v2/pos/settlement-bills/41",
                       "POST /v2/pos/settlement-bills/41/guest-check-prints"}
        << qint64(1) << QString() << QString();
    // An active preferred bill is read directly, and bills 40 and 41 before it in the list are not
    // touched.
    QTest::newRow("preferred bill active")
        << true << qint64(5) << qint64(42) << openOrder
        << QStringList{"GET /v2/pos/orders/5", "GET /v2/pos/settlement-bills/42",
                       "POST /v2/pos/settlement-bills/42/guest-check-prints"}
        << qint64(1) << QString() << QString();
    // The created bill 77 is printed from the creation answer, without reading it again. Its print
    // reply holds no count, which is a success with 0 jobs.
    QTest::newRow("no bill: created, then printed")
        << true << qint64(5) << qint64(0) << R"({"id": 5, "table_session_party_id": 12})"
        << QStringList{"GET /v2/pos/orders/5", "POST /v2/pos/settlement-bills",
                       "POST /v2/pos/settlement-bills/77/guest-check-prints"}
        << qint64(0) << QString() << QString();
}

void TestCheckoutData::guestCheckFlow()
{
    QFETCH(bool, signedIn);
    QFETCH(qint64, orderId);
    QFETCH(qint64, preferredBillId);
    QFETCH(QString, order);
    QFETCH(QStringList, expectedRequests);
    QFETCH(qint64, jobs);
    QFETCH(QString, failureCode);
    QFETCH(QString, failureMessage);

    CheckoutCloud service;
    FakeCloud &cloud = service.cloud;
    cloud.on("GET", "/v2/pos/orders/5", FakeReply::json(jsonObject(qPrintable(order))));
    // Bill 40 is paid, 41 and 42 still have something due; a new bill is 77.
    cloud.on("GET", "/v2/pos/settlement-bills/40",
             jsonReply(R"({"id": 40, "status": "open", "total_minor": 900, "paid_minor": 900})"));
    cloud.on("GET", "/v2/pos/settlement-bills/41",
             jsonReply(R"({"id": 41, "status": "open", "total_minor": 900})"));
    cloud.on("GET", "/v2/pos/settlement-bills/42",
             jsonReply(R"({"id": 42, "status": "locked", "total_minor": 500})"));
    cloud.on("POST", "/v2/pos/settlement-bills",
             jsonReply(R"({"id": 77, "status": "open", "total_minor": 1200})"));
    cloud.on("POST", "/v2/pos/settlement-bills/41/guest-check-prints", jsonReply(R"({"jobs_queued": 1})"));
    cloud.on("POST", "/v2/pos/settlement-bills/42/guest-check-prints", jsonReply(R"({"jobs_queued": 1})"));
    cloud.on("POST", "/v2/pos/settlement-bills/77/guest-check-prints", jsonReply("{}"));

    std::shared_ptr<CheckoutRepository> repository;
    // A signed-out till is represented by a null repository.
    if (signedIn)
        repository = service.repository;
    GuestCheckPrintService guestChecks([repository] { return repository; });
    const CheckoutResult<qint64> result =
        await(guestChecks.printForOrder(orderId, preferredBillId));

    // The recorded requests are reduced to method and path, the form the table uses.
    QStringList seen;
    for (const RecordedRequest &request : cloud.requests())
        seen.append(QString::fromLatin1(request.method) + ' ' + request.path);
    QCOMPARE(seen, expectedRequests);
    if (failureCode.isEmpty()) {
        QVERIFY2(result.isSuccess(), result.isSuccess() ? "" : qPrintable(result.failure().code));
        QCOMPARE(result.value(), jobs);
    } else {
        QVERIFY(result.isFailure());
        QCOMPARE(result.failure().code, failureCode);
        QCOMPARE(result.failure().message, failureMessage);
        // The table holds no kind of its own because its two failure codes determine it.
        const Kind kind =
            failureCode == "AUTH_REQUIRED" ? Kind::unauthenticated : Kind::validation;
        QCOMPARE(checkoutFailureKindName(result.failure().kind), checkoutFailureKindName(kind));
    }
    // Only the row without a bill gets here with a request recorded; the others do not create one.
    const QList<RecordedRequest> created = cloud.requests("POST", "/v2/pos/settlement-bills");
    if (!created.isEmpty()) {
        QCOMPARE(created.first().json(),
                 jsonObject(R"({"order_ids": [], "table_session_party_id": 12})"));
        // The scope names the order, although the body asks for the bill by party and leaves the
        // order list empty.
        QCOMPARE(keyScope(created.first()), QString("guest-check-bill-5"));
    }
}

// Provides a main with a QCoreApplication, whose event loop the network calls need, but without
// any windowing. The moc output is included after it because the class with Q_OBJECT is defined in
// a source file and its meta-object code needs to see that definition.
QTEST_GUILESS_MAIN(TestCheckoutData)
#include "tst_checkout_data.moc"
