// The orders repository against the loopback service, and the order readers.
#include "features/orders/data/orders_repository.h"
#include "features/orders/domain/order_records.h"
#include "shared/data/api/pos_api_client.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a stage is added. A value outside the three cases gives a null string, which matches none of the
// stage names the rows expect.
QString stageName(TakeawayFulfillmentStage stage)
{
    switch (stage) {
    case TakeawayFulfillmentStage::notApplicable:
        return QStringLiteral("notApplicable");
    case TakeawayFulfillmentStage::waitingForKitchen:
        return QStringLiteral("waitingForKitchen");
    case TakeawayFulfillmentStage::readyForPickup:
        return QStringLiteral("readyForPickup");
    }
    return {};
}

// "name xqty total", children in brackets.
QString describe(const OrderLine &line)
{
    // The quantity has to be text: with two strings, arg fills %1 and %2 in one pass, while an
    // integer in second place would be taken as the field width of the name. The total then fills
    // %3.
    QString text = QStringLiteral("%1 x%2 %3").arg(line.name, line.quantity).arg(line.totalMinor);
    if (!line.children.isEmpty()) {
        QStringList children;
        // Each child goes through this same function, so a deeper tree would show up as nested
        // brackets. That is how the "two levels only" row can tell that a grandchild is gone.
        for (const OrderLine &child : line.children)
            children.append(describe(child));
        text += QStringLiteral(" [") + children.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return text;
}

// What one reader makes of an order object, as text; "<fails>" when the read fails.
QString observe(const QString &reader, const QJsonObject &json, const QString &fallbackCurrency)
{
    // Only OrderFormatException turns into "<fails>". Any other exception leaves this function, so
    // a row expecting a failed read can't pass because of some unrelated error.
    try {
        if (reader == QLatin1String("list")) {
            QStringList labels;
            for (const OrderSummary &row : OrderSummary::listFromAnswer(json, fallbackCurrency))
                labels.append(row.label);
            return labels.join(QLatin1Char('|'));
        }
        if (reader.startsWith(QLatin1String("summary."))) {
            const OrderSummary row = OrderSummary::fromMap(json, fallbackCurrency);
            // 8 is the length of "summary.", so "summary.status" leaves "status". A field none of
            // the comparisons know falls through the remaining readers to "<unknown reader>".
            const QString field = reader.mid(8);
            if (field == QLatin1String("paymentStatus"))
                return row.paymentStatus;
            if (field == QLatin1String("status"))
                return row.status;
            if (field == QLatin1String("totalMinor"))
                return QString::number(row.totalMinor);
            if (field == QLatin1String("currency"))
                return row.currency;
            if (field == QLatin1String("label"))
                return row.label;
            // The optional is tested before it is dereferenced, and "-" stands for no value.
            // ISODate writes a trailing Z for a UTC time, so the text shows the zone as well as
            // the clock time.
            if (field == QLatin1String("createdAt"))
                return row.createdAt ? row.createdAt->toString(Qt::ISODate) : QStringLiteral("-");
        }
        if (reader == QLatin1String("detail")) {
            const OrderDetailData detail = OrderDetailData::fromMap(json);
            QStringList lines;
            for (const OrderLine &line : detail.lines)
                lines.append(describe(line));
            return lines.join(QStringLiteral("; "));
        }
        if (reader == QLatin1String("refunded")) {
            const OrderDetailData detail = OrderDetailData::fromMap(json);
            // "-" and "0" are kept apart on purpose: the first means the detail holds no refund
            // figure, the second that it holds one of zero.
            return detail.refundedMinor ? QString::number(*detail.refundedMinor)
                                        : QStringLiteral("-");
        }
        if (reader == QLatin1String("batches")) {
            QStringList batches;
            // itemBatches is a data member of the temporary detail, so binding the range to it
            // keeps the whole detail alive for the loop. Behind an accessor returning a reference,
            // the detail could be gone before the first pass, and it would need a named variable.
            for (const OrderItemBatch &batch : OrderDetailData::fromMap(json).itemBatches)
                batches.append(QStringLiteral("%1/%2/%3")
                                   .arg(batch.batchNo)
                                   .arg(batch.batchSequence)
                                   .arg(batch.status));
            return batches.join(QLatin1Char(' '));
        }
        if (reader == QLatin1String("stage"))
            return stageName(TakeawayFulfillmentState::fromOrder(json).stage);
        if (reader == QLatin1String("context"))
            return posOrderContextFromMap(json);
    } catch (const OrderFormatException &) {
        return QStringLiteral("<fails>");
    }
    // A mistyped reader name in a row ends up here and fails the comparison, instead of passing
    // for an empty result.
    return QStringLiteral("<unknown reader>");
}

using Operation = std::function<QCoro::Task<>(OrdersRepository &)>;

// Drops the result so that operations returning a count or an object fit the same Operation type
// as those returning nothing. The task is taken by value and so lives in this coroutine's frame,
// and an exception it throws passes through the co_await to whoever awaits this one.
template <class T> QCoro::Task<> ignore(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

// Test columns are stored as QVariant, which needs both types declared as metatypes. The macro
// specialises a Qt template, so it has to stand outside any namespace and before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(quorvale::test::FakeReply)

class TestOrdersRepository : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row, not just each test function. Every row
    // thus starts with a fresh service, and requests recorded by one row don't show up in the
    // next.
    void init();
    void cleanup();

    void readers_data();
    void readers();

    void operationsSendTheirRequests_data();
    void operationsSendTheirRequests();
    void printCountsReadJobsQueued();
    void failuresBecomeOrdersFailure_data();
    void failuresBecomeOrdersFailure();

private:
    // Declared before the repository so that, on destruction in reverse order, the repository goes
    // first, the same order cleanup uses.
    std::unique_ptr<FakeCloud> m_cloud;
    std::unique_ptr<ApiOrdersRepository> m_repository;
};

void TestOrdersRepository::init()
{
    m_cloud = std::make_unique<FakeCloud>();
    // The service must be listening before its address is handed to the client below. If this
    // check fails, init returns at once and Qt Test skips the row, so no test body runs with a
    // null repository.
    QVERIFY(m_cloud->listen());
    m_repository = std::make_unique<ApiOrdersRepository>(
        PosApiClient::forBaseUrl(m_cloud->baseUrl(), "42", "terminal-token", "staff-token"));
}

void TestOrdersRepository::cleanup()
{
    // The repository goes first because its client points at the service, which should outlast it.
    m_repository.reset();
    m_cloud.reset();
}

void TestOrdersRepository::readers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fallbackCurrency");
    QTest::addColumn<QString>("expected");

    // The fallback currency comes last here so that most rows can leave it out, but it is streamed
    // third: the order of the << values must follow the addColumn calls, not this parameter list.
    auto row = [](const char *name, const char *reader, const char *json, const char *expected,
                   const char *fallback = "EUR") {
        QTest::newRow(name) << QString::fromUtf8(reader) << QByteArray(json)
                            << QString::fromUtf8(fallback) << QString::fromUtf8(expected);
    };

    // The list answer.
    row("list without items", "list", R"({"total":3})", "");
    // A null or missing "items" counts as an empty list, while a value of another type, such as
    // the object two rows below, fails the read.
    row("list with null items", "list", R"({"items":null})", "");
    // Entries that aren't objects are passed over silently. An object with a badly typed field is
    // treated differently: in the "one bad row" case, the good O-1 is lost together with O-2.
    row("list skips non-objects", "list", R"({"items":[1,"A2",{"order_no":"O-3"},null]})", "O-3");
    row("list with items not a list", "list", R"({"items":{"order_no":"O-3"}})", "<fails>");
    row("one bad row fails the list", "list",
        R"({"items":[{"order_no":"O-1"},{"order_no":"O-2","total_minor":"12"}]})", "<fails>");

    // List rows.
    row("payment status missing", "summary.paymentStatus", R"({"status":"accepted"})", "unpaid");
    row("status missing", "summary.status", R"({"payment_status":"paid"})", "");
    // The fraction is cut, not rounded: 1250.9 gives 1250, where rounding would give 1251.
    row("total fraction cut", "summary.totalMinor", R"({"total_minor":1250.9})", "1250");
    row("total as text fails", "summary.totalMinor", R"({"total_minor":"1250"})", "<fails>");
    row("status as number fails", "summary.status", R"({"status":3})", "<fails>");
    // The row asks only for the status, yet the badly typed table_id makes it fail: a summary is
    // read as a whole, so one wrong field spoils the others.
    row("table id as text fails", "summary.status", R"({"status":"ready","table_id":"4"})",
        "<fails>");
    row("currency upper-cased", "summary.currency", R"({"currency":" usd "})", "USD");
    // "dollars" is not usable as a currency, so the fallback "gbp" is taken and upper-cased too.
    // When the fallback is unusable as well, as "pounds" is in the next row, the result is EUR.
    row("currency falls back", "summary.currency", R"({"currency":"dollars"})", "GBP", "gbp");
    row("fallback unusable too", "summary.currency", R"({})", "EUR", "pounds");
    // All three candidates are present, which pins the precedence: display_number wins over both
    // display_number_text and order_no.
    row("label from display number", "summary.label",
        R"({"display_number_text":"#12","display_number":"A7","order_no":"O-1"})", "A7");
    // The offset is applied and the result held in UTC: 10:00 at +02:00 becomes 08:00Z. Text that
    // can't be read as a time leaves the field without a value and does not fail the row.
    row("created with offset", "summary.createdAt", R"({"created_at":"2026-03-01T10:00:00+02:00"})",
        "2026-03-01T08:00:00Z");
    row("created unreadable", "summary.createdAt", R"({"created_at":"yesterday"})", "-");

    // Lines of the detail.
    row("quantity number", "detail", R"({"items":[{"name":"Tea","quantity":2}]})", "Tea x2 0");
    // Blank text counts the same as an absent quantity, and both give 1.
    row("quantity blank", "detail", R"({"items":[{"name":"Tea","quantity":"  "}]})", "Tea x1 0");
    row("quantity absent", "detail", R"({"items":[{"name":"Tea"}]})", "Tea x1 0");
    // The parent's total takes in its children, 800 + 0 + 150 = 950, while each child keeps its
    // own figure. Adding up parents and children together would therefore count the children
    // twice.
    row("children add to the parent", "detail",
        R"({"items":[{"id":1,"name":"Set","total_minor":800},
                     {"id":2,"parent_order_item_id":1,"name":"Soup","total_minor":0},
                     {"id":3,"parent_order_item_id":1,"name":"Egg","total_minor":150}]})",
        "Set x1 950 [Soup x1 0, Egg x1 150]");
    // No line has id 9, so Tea stays as a line of its own and its 300 is not added to Set.
    row("unknown parent is top-level", "detail",
        R"({"items":[{"id":1,"name":"Set","total_minor":800},
                     {"id":2,"parent_order_item_id":9,"name":"Tea","total_minor":300}]})",
        "Set x1 800; Tea x1 300");
    // Chili hangs under Soup, itself a child, so it appears nowhere and its 50 is in no total: Set
    // shows 800 + 100 = 900.
    row("two levels only", "detail",
        R"({"items":[{"id":1,"name":"Set","total_minor":800},
                     {"id":2,"parent_order_item_id":1,"name":"Soup","total_minor":100},
                     {"id":3,"parent_order_item_id":2,"name":"Chili","total_minor":50}]})",
        "Set x1 900 [Soup x1 100]");
    row("line name as number fails", "detail", R"({"items":[{"name":5}]})", "<fails>");

    // What the payments gave back; a malformed payment never costs the lines.
    row("refunds add up", "refunded",
        R"({"payment_facts":[{"refunded_amount_minor":800},{"refunded_amount_minor":600},{}]})",
        "1400");
    row("no payments listed", "refunded", R"({"payment_facts":[]})", "-");
    // The list has entries but none with a usable amount, so the sum is 0, not "-". An empty list,
    // or a value that isn't a list, gives "-" instead.
    row("refund as text counts nothing", "refunded",
        R"({"items":[{"name":"Tea"}],"payment_facts":[{"refunded_amount_minor":"800"},7]})", "0");
    row("payments not a list", "refunded", R"({"items":[{"name":"Tea"}],"payment_facts":"x"})",
        "-");

    // Item batches.
    row("batch defaults", "batches", R"({"item_batches":[{"batch_no":" B1 "},7]})",
        "B1/1/accepted");
    row("batch awaiting decision", "batches",
        R"({"item_batches":[{"batch_no":"B2","batch_sequence":2,"status":" submitted "}]})",
        "B2/2/submitted");

    // Pickup stage.
    row("takeaway paid accepted", "stage",
        R"({"order_type":"takeaway","status":"accepted","payment_status":"paid"})",
        "readyForPickup");
    row("takeaway kitchen still busy", "stage",
        R"({"order_type":"takeaway","status":"preparing","payment_status":"paid","effective_kds_pending":true})",
        "waitingForKitchen");
    // Two rules in one row: the flag counts only as a JSON boolean, so "true" in quotes does not
    // hold the order back, and a partly refunded order still qualifies for pickup.
    row("kitchen flag as text ignored", "stage",
        R"({"order_type":"takeaway","status":"ready","payment_status":"partially_refunded","effective_kds_pending":"true"})",
        "readyForPickup");
    row("takeaway unpaid", "stage",
        R"({"order_type":"takeaway","status":"accepted","payment_status":"unpaid"})",
        "notApplicable");
    row("dine-in", "stage",
        R"({"order_type":"dine_in","status":"accepted","payment_status":"paid"})", "notApplicable");
    // A customer_picked_up action from the service decides the stage by itself, even for a dine-in
    // order. Its enabled flag chooses between waiting and ready.
    row("service action disabled", "stage",
        R"({"order_type":"dine_in","fulfillment_action":{"code":"customer_picked_up","enabled":false}})",
        "waitingForKitchen");
    row("service action enabled", "stage",
        R"({"fulfillment_action":{"code":"customer_picked_up","enabled":true}})", "readyForPickup");
    // An action with another code is set aside, and the stage follows from type, status and
    // payment as if no action were there.
    row("other action code", "stage",
        R"({"order_type":"takeaway","status":"ready","payment_status":"paid","fulfillment_action":{"code":"deliver","enabled":true}})",
        "readyForPickup");

    // Context.
    row("code equals name", "context", R"({"table_code":"T4","table_name":" T4 "})", "T4");
    row("code and name", "context", R"({"table_code":"T4","table_name":"Terrace"})",
        "T4 · Terrace");
    row("name alone", "context", R"({"table_name":"Terrace"})", "Terrace");
    // Both values are present, so this pins the precedence: a table id wins over a pickup code.
    row("table id", "context", R"({"table_id":12,"pickup_code":"P7"})", "Table #12");
    row("pickup code", "context", R"({"pickup_code":" P7 "})", "Pickup P7");
    row("order source", "context", R"({"order_source":"platform"})", "platform");
    row("nothing", "context", R"({})", "");
}

void TestOrdersRepository::readers()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, json);
    QFETCH(QString, fallbackCurrency);
    QFETCH(QString, expected);

    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    // A document that failed to parse gives an empty object, which several rows would accept as
    // valid input. This check makes a typo in a row's JSON fail by itself.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(observe(reader, object, fallbackCurrency), expected);
}

void TestOrdersRepository::operationsSendTheirRequests_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    // A null body marks a request expected to carry neither a body nor an Idempotency-Key. Actions
    // without arguments must therefore say "{}" and not leave the column null.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("scope");

    QTest::newRow("order list") << Operation([](OrdersRepository &r) {
        return ignore(r.list(1, 100, "", ""));
    }) << QByteArray("GET") << "/v2/pos/orders"
                                << "page=1&page_size=100" << QByteArray() << "";
    // The repository takes the payment filter before the status; the client the other way.
    QTest::newRow("open orders of a table session")
        << Operation(
               [](OrdersRepository &r) { return ignore(r.list(1, 50, "unpaid", "accepted", 9)); })
        << QByteArray("GET") << "/v2/pos/orders"
        << "page=1&page_size=50&status=accepted&payment_status=unpaid&table_session_id=9"
        << QByteArray() << "";
    QTest::newRow("get") << Operation([](OrdersRepository &r) { return ignore(r.get(5)); })
                         << QByteArray("GET") << "/v2/pos/orders/5"
                         << "" << QByteArray() << "";
    QTest::newRow("accept") << Operation([](OrdersRepository &r) { return r.accept(5); })
                            << QByteArray("POST") << "/v2/pos/orders/5/accept"
                            << "" << QByteArray("{}") << "order-accept";
    QTest::newRow("reject") << Operation([](OrdersRepository &r) { return r.reject(5, "closed"); })
                            << QByteArray("POST") << "/v2/pos/orders/5/reject"
                            << "" << QByteArray(R"({"reason":"closed"})") << "order-reject";
    // The "other" passed in does not reach the service; the body carries the fixed reason whatever
    // the caller gives.
    QTest::newRow("cancel unpaid always names the guest leaving")
        << Operation([](OrdersRepository &r) { return ignore(r.cancelPendingPayment(5, "other")); })
        << QByteArray("POST") << "/v2/pos/orders/5/cancel-unpaid"
        << "" << QByteArray(R"({"reason":"customer_left_without_payment"})")
        << "order-cancel-unpaid";
    // Order id first, then the batch; the path has them the other way round.
    QTest::newRow("accept addition")
        << Operation([](OrdersRepository &r) { return r.acceptItemBatch(5, "B-2"); })
        << QByteArray("POST") << "/v2/pos/orders/5/item-batches/B-2/accept"
        << "" << QByteArray("{}") << "order-item-batch-accept-B-2";
    QTest::newRow("reject addition")
        << Operation([](OrdersRepository &r) { return r.rejectItemBatch(5, "B-2", "sold out"); })
        << QByteArray("POST") << "/v2/pos/orders/5/item-batches/B-2/reject"
        << "" << QByteArray(R"({"reason":"sold out"})") << "order-item-batch-reject-B-2";
    QTest::newRow("confirmation print")
        << Operation([](OrdersRepository &r) { return ignore(r.printOrderConfirmation(5)); })
        << QByteArray("POST") << "/v2/pos/orders/5/confirmation-prints"
        << "" << QByteArray("{}") << "order-confirmation-print";
    QTest::newRow("receipt reprint")
        << Operation([](OrdersRepository &r) { return ignore(r.reprintReceipt(5)); })
        << QByteArray("POST") << "/v2/pos/orders/5/receipt-reprints"
        << "" << QByteArray("{}") << "receipt-reprint";
    QTest::newRow("pickup confirmed")
        << Operation([](OrdersRepository &r) { return r.confirmPickup(5); }) << QByteArray("POST")
        << "/v2/pos/orders/5/complete"
        << ""
        << QByteArray(
               R"({"fulfillment_confirmation":"customer_picked_up","reason":"customer_picked_up"})")
        << "order-complete";
}

void TestOrdersRepository::operationsSendTheirRequests()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(QString, scope);

    m_cloud->on(method, path, FakeReply::json({ { "ok", true } }));
    // The same operation runs twice so that the keys of the two requests can be compared at the
    // end.
    await(operation(*m_repository));
    await(operation(*m_repository));

    const QList<RecordedRequest> sent = m_cloud->requests();
    QCOMPARE(sent.size(), 2);
    for (const RecordedRequest &request : sent) {
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        // Compared as one string, so the order of the parameters matters as well as their values.
        QCOMPARE(request.query.toString(QUrl::FullyDecoded), query);
        // isNull, not isEmpty: a null column means that no body is expected, as for the GET rows.
        if (body.isNull()) {
            QVERIFY(request.body.isEmpty());
            QVERIFY(!request.hasHeader("Idempotency-Key"));
        } else {
            // The body is parsed and written again in compact form, so spacing doesn't matter.
            // QJsonObject writes its keys sorted, so a row with several keys must list them
            // alphabetically, as "pickup confirmed" does.
            QCOMPARE(QJsonDocument(request.json()).toJson(QJsonDocument::Compact), body);
            // For the scope "order-accept" the key must start with "pos-order-accept-". What
            // follows is left open here, except that it must differ between calls.
            QVERIFY(request.header("Idempotency-Key").startsWith(("pos-" + scope + "-").toUtf8()));
        }
    }
    // Each call is a new action with its own key. If the key depended only on the order and the
    // action, a deliberate second reprint would look like a repeat of the first.
    if (!body.isNull())
        QVERIFY(sent[0].header("Idempotency-Key") != sent[1].header("Idempotency-Key"));
}

void TestOrdersRepository::printCountsReadJobsQueued()
{
    m_cloud->on(
        "POST", "/v2/pos/orders/5/confirmation-prints", FakeReply::json({ { "jobs_queued", 3 } }));
    // The count is under "queued" here, a name the repository doesn't read, so the reprint reports
    // 0 rather than failing.
    m_cloud->on("POST", "/v2/pos/orders/5/receipt-reprints", FakeReply::json({ { "queued", 3 } }));
    QCOMPARE(await(m_repository->printOrderConfirmation(5)), 3);
    QCOMPARE(await(m_repository->reprintReceipt(5)), 0);

    // An answer that is not an object is an empty one.
    FakeReply list;
    list.body = "[1,2]";
    m_cloud->on("GET", "/v2/pos/orders/6", list);
    QCOMPARE(await(m_repository->get(6)), QJsonObject());
}

void TestOrdersRepository::failuresBecomeOrdersFailure_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("unauthorized");

    FakeReply dropped;
    dropped.drop = true;
    QTest::newRow("401") << FakeReply::error(401, "UNAUTHORIZED", "Session expired")
                         << "UNAUTHORIZED"
                         << "Session expired" << true;
    QTest::newRow("service error")
        << FakeReply::error(409, "ORDER_STATUS_CONFLICT", "The order has changed.")
        << "ORDER_STATUS_CONFLICT"
        << "The order has changed." << false;
    // Without a code in the answer the failure gets UNKNOWN_ERROR, but the service's message is
    // kept.
    QTest::newRow("error without a code")
        << FakeReply::json({ { "message", "Boom" } }, 500) << "UNKNOWN_ERROR"
        << "Boom" << false;
    // The expected text is taken from PosApiException itself, so rewording the message there
    // doesn't break this row.
    QTest::newRow("no answer") << dropped << "NETWORK_ERROR"
                               << PosApiException::networkErrorMessage() << false;
}

void TestOrdersRepository::failuresBecomeOrdersFailure()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, unauthorized);

    // The same reply is set for a POST that returns nothing and a GET that returns data, so both
    // kinds of call are held to the same translation of errors.
    m_cloud->on("POST", "/v2/pos/orders/5/accept", reply);
    m_cloud->on("GET", "/v2/pos/orders", reply);
    // The two lambdas have different types, so each is wrapped in Operation to let the braces form
    // a single list.
    for (const Operation &operation : { Operation([](OrdersRepository &r) { return r.accept(5); }),
             Operation([](OrdersRepository &r) { return ignore(r.list(1, 100, "", "")); }) }) {
        try {
            await(operation(*m_repository));
            // Reached only when nothing was thrown; without it, an operation that wrongly succeeds
            // would pass the test. Exceptions other than OrdersFailure are not caught here and so
            // fail the test too.
            QFAIL("the operation succeeded");
        } catch (const OrdersFailure &failure) {
            QCOMPARE(failure.code(), code);
            QCOMPARE(failure.message(), message);
            QCOMPARE(failure.unauthorized(), unauthorized);
        }
    }
}

// The guiless main creates a QCoreApplication, which the network calls need for their event loop,
// without requiring a display. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOrdersRepository)
#include "tst_orders_repository.moc"
