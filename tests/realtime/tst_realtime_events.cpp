/*
 * Feeds realtime events to the terminal's controller as JSON and checks what comes out: the notice
 * list, the refresh counters, speech, acknowledgements and the last event id kept in preferences.
 * The controller cases run through a Rig, which hands events to handleEvent with a REST client and
 * a loopback cloud, then reads controller state, the recording platform and the counting cashier.
 * The wording and list rules are checked without a controller, straight on PosRealtimeEvents and
 * PosRealtimeNoticeList. Within one Rig event ids must rise, since an id not above the last one is
 * dropped, and work that outlives handleEvent has to settle before absence can be asserted.
 */
#include "features/realtime/domain/pos_realtime_events.h"
#include "features/realtime/domain/pos_realtime_notice_list.h"
#include "realtime/realtime_test_scope.h"
#include "support/fake_realtime_service.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Text that is not valid JSON gives an empty object rather than an error, so a typo in a fixture
// shows up as an event without fields.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// One line per listed notice: type, order, title, message and its marks (r resolved, h hidden
// from the shelf, p persistent, s suppressed).
QStringList describe(const QList<PosRealtimeNotice> &notices)
{
    QStringList out;
    for (const PosRealtimeNotice &n : notices) {
        QString marks;
        // Marks are appended in a fixed order, so a resolved, hidden and persistent notice reads
        // "[rhp]" whichever mark was set first.
        if (n.resolved)
            marks += QLatin1Char('r');
        if (n.hiddenFromPopup)
            marks += QLatin1Char('h');
        if (n.persistent)
            marks += QLatin1Char('p');
        if (n.suppressedByManualTransferRequestId > 0)
            marks += QLatin1Char('s');
        // Title, message and marks go through one arg() call, which fills %3 to %5 in a single
        // pass; a "%4" inside a title would stay as it is instead of being replaced.
        out.append(QStringLiteral("%1 #%2 %3 | %4 [%5]")
                       .arg(n.eventType)
                       .arg(n.orderId)
                       .arg(n.title, n.message, marks));
    }
    return out;
}

// A notice built by hand, past the event parser. An orderId of 0 stands for no order, and title
// and message are left unset because the cases using it compare ids and flags.
PosRealtimeNotice notice(qint64 eventId, const QString &type, qint64 orderId = 0)
{
    PosRealtimeNotice n;
    n.eventId = eventId;
    n.eventType = type;
    n.orderId = orderId;
    n.orderStatus = QStringLiteral("submitted");
    return n;
}

// The request id is what an order's notice later carries in suppressedByManualTransferRequestId,
// so it must differ from the event id for the list cases to tell the two apart.
PosRealtimeNotice transferProof(qint64 eventId, qint64 requestId, qint64 orderId)
{
    PosRealtimeNotice n = notice(eventId, "payment.manual_transfer.proof_submitted", orderId);
    n.manualTransferRequestId = requestId;
    return n;
}

// Preferences whose integer writes land late: 150 ms for `slowValue`, at once for others.
class SlowIntPreferences : public InMemoryPreferencesStore
{
public:
    // The write is counted before the first suspension and the value lands after the sleep, so a
    // test can wait for `writes` to rise and know that this write is still in flight. The key is
    // taken by value because the coroutine still needs it after it resumes.
    QCoro::Task<> setInt(QString key, qint64 value) override
    {
        ++writes;
        co_await QCoro::sleepFor(std::chrono::milliseconds(value == slowValue ? 150 : 5));
        values.insert(key, QVariant::fromValue(value));
    }
    // No event here has the id -1, so until a test sets this each write takes the short 5 ms path.
    qint64 slowValue = -1;
    int writes = 0;
};

// Events handed to the controller directly, with a client of their own; the scope's session
// has none, so the controller opens no link.
struct Rig : RealtimeTestScope {
    // Print events read the printer list and then claim jobs; empty replies to both let that path
    // finish without anything to print. A test may register its own reply for the same route
    // afterwards.
    Rig()
    {
        cloud.on("GET", "/v2/pos/restaurants/*/printers", FakeReply::json({{"items", QJsonArray{}}}));
        cloud.on("POST", "/v2/pos/print-jobs/claim", FakeReply::json({}));
    }
    // Hides the base's client(), which reads the scope's provider and gets null while linkEnabled
    // is false.
    std::shared_ptr<PosApiClient> client() { return apiClient; }
    // Returns once handleEvent has finished, so consecutive calls apply their events in order.
    // Speech, acknowledgements and print claims may still be under way then; tests wait for those
    // with settled() or QTRY_COMPARE.
    void apply(const QByteArray &event) { await(controller().handleEvent(client(), *prefs, parse(event))); }
    QList<PosRealtimeNotice> notices() { return controller().state().notices; }

    // The base constructor has already run cloud.listen() when this member is initialised, so the
    // base URL is known. Moving the listen call into Rig's constructor body would be too late.
    std::shared_ptr<PosApiClient> apiClient = PosApiClient::forBaseUrl(
        cloud.baseUrl(), "7", "terminal-token", "staff-token");
    FakeRealtimeService service{cloud};
};

} // namespace

// Qt Test runs the private slots in order; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Tests that need a controller make their own Rig, so
// event ids and counters start afresh each time.
class TestRealtimeEvents : public QObject
{
    Q_OBJECT
private slots:
    // Fixes the default locale, so text formatted through it does not depend on the machine
    // running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // `ticks` and `tableRefreshes` are totals over the `before` events and the event itself, while
    // `spoken` covers the event alone. In "accepted elsewhere" both totals are 2: one for the
    // created order, one for its acceptance.
    void handleEvent_data()
    {
        QTest::addColumn<QByteArrayList>("before");
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("tableRefreshes");
        QTest::addColumn<QString>("spoken");

        // Both shared fixtures have event id 1, so a row can list just one of them in `before`,
        // and its own event needs a higher id unless it means to be ignored.
        const QByteArray created7 = R"({"event_id":1,"event_type":"order.created","payload":{"order_id":7,"status":"submitted","table_name":"T4","display_number_text":"A12"}})";
        const QByteArray batch7 = R"({"event_id":1,"event_type":"order.item_batch.submitted","payload":{"order_id":7,"batch_no":"B7","batch_sequence":2,"table_name":"T4"}})";

        // The fixed cashier's language "en" reaches the speech call as "en-US", followed by the
        // notice's message without its title.
        QTest::newRow("new order awaiting acceptance")
            << QByteArrayList{} << created7
            << QStringList{"order.created #7 Order needs acceptance | T4 order A12 is waiting for acceptance [p]"}
            << 1 << 1 << "speak en-US T4 order A12 is waiting for acceptance";
        // The order id comes as the string "7" and still matches the numeric 7 of the listed
        // notice. Resolving adds r and h, keeps p, and says nothing.
        QTest::newRow("accepted elsewhere")
            << QByteArrayList{created7}
            << QByteArray(R"({"event_id":2,"event_type":"order.accepted","payload":{"order_id":"7"}})")
            << QStringList{"order.created #7 Order needs acceptance | T4 order A12 is waiting for acceptance [rhp]"}
            << 2 << 2 << "";
        // Reading "12a" as 12 would look for order 12 and leave order 7 open as "[p]"; the whole
        // value has to be a number before it counts.
        QTest::newRow("an order id with a letter falls to the next key")
            << QByteArrayList{created7}
            << QByteArray(R"({"event_id":2,"event_type":"order.completed","payload":{"order_id":"12a","orderId":7}})")
            << QStringList{"order.created #7 Order needs acceptance | T4 order A12 is waiting for acceptance [rhp]"}
            << 2 << 2 << "";
        // Batch B7 is already listed, so the event closes that notice instead of adding an "Items
        // added" one. The next row sends the same kind of event with nothing listed and gets a
        // new, spoken notice without the p mark.
        QTest::newRow("items added for a listed addition resolve it")
            << QByteArrayList{batch7}
            << QByteArray(R"({"event_id":2,"event_type":"order.items_added","payload":{"order_id":7,"batch_no":"B7"}})")
            << QStringList{"order.item_batch.submitted #7 Added items need approval | T4 · Add-on batch 2 [rhp]"}
            << 2 << 2 << "";
        QTest::newRow("items added without a listed addition")
            << QByteArrayList{}
            << QByteArray(R"({"event_id":2,"event_type":"order.items_added","payload":{"order_id":7,"batch_no":"B7","table_name":"T4"}})")
            << QStringList{"order.items_added #7 Items added | T4 added items []"}
            << 1 << 1 << "speak en-US T4 added items";
        // The payload has no order id and spells the key batchNo, so the batch number alone has to
        // find the notice.
        QTest::newRow("addition rejected")
            << QByteArrayList{batch7}
            << QByteArray(R"({"event_id":2,"event_type":"order.item_batch.rejected","payload":{"batchNo":"B7"}})")
            << QStringList{"order.item_batch.submitted #7 Added items need approval | T4 · Add-on batch 2 [rhp]"}
            << 2 << 2 << "";
        // A waiter call moves the refresh tick but leaves the tables alone, and its notice carries
        // order 0.
        QTest::newRow("waiter call")
            << QByteArrayList{}
            << QByteArray(R"({"event_id":3,"event_type":"waiter_call.created","payload":{"waiter_call_id":5,"table_name":"T9","call_type":"water"}})")
            << QStringList{"waiter_call.created #0 Service call | T9 Water [p]"} << 1 << 0
            << "speak en-US T9 Water";
        // A missing id must not act as a wildcard or match a call by its type: call 5 stays open.
        // The tick still goes from 1 to 2, because the event itself was handled.
        QTest::newRow("waiter call resolved without an id resolves nothing")
            << QByteArrayList{R"({"event_id":3,"event_type":"waiter_call.created","payload":{"waiter_call_id":5,"call_type":"bill"}})"}
            << QByteArray(R"({"event_id":4,"event_type":"waiter_call.resolved","payload":{}})")
            << QStringList{"waiter_call.created #0 Service call | Bill please [p]"} << 2 << 0 << "";
        QTest::newRow("waiter call resolved")
            << QByteArrayList{R"({"event_id":3,"event_type":"waiter_call.created","payload":{"waiter_call_id":5,"call_type":"bill"}})"}
            << QByteArray(R"({"event_id":4,"event_type":"waiter_call.resolved","payload":{"waiter_call_id":5}})")
            << QStringList{"waiter_call.created #0 Service call | Bill please [rhp]"} << 2 << 0 << "";
        // Although the list and the tick stay untouched, handleEvent() below still expects 5 as
        // the last event id, so the event counts as handled.
        QTest::newRow("catalog changed moves no tick")
            << QByteArrayList{} << QByteArray(R"({"event_id":5,"event_type":"catalog.changed"})")
            << QStringList{} << 0 << 0 << "";
        QTest::newRow("adjusted items") << QByteArrayList{}
            << QByteArray(R"({"event_id":5,"event_type":"order.items_adjusted"})") << QStringList{}
            << 1 << 1 << "";
        // An unknown type has no visible effect, yet its id is stored like that of a known one.
        QTest::newRow("unknown type") << QByteArrayList{}
            << QByteArray(R"({"event_id":5,"event_type":"menu.whatever"})") << QStringList{} << 0
            << 0 << "";
        // The acceptance repeats id 1 and is dropped before it can resolve order 7, so the
        // counters stay at the 1 and 1 left by the created event.
        QTest::newRow("an id not above the last one is ignored")
            << QByteArrayList{created7}
            << QByteArray(R"({"event_id":1,"event_type":"order.accepted","payload":{"order_id":7}})")
            << QStringList{"order.created #7 Order needs acceptance | T4 order A12 is waiting for acceptance [p]"}
            << 1 << 1 << "";
        // The proof for request 31 suppresses order 7's notice; confirming 31 resolves the proof
        // and clears the s mark, so the order is back as "[p]". The request is called "id" in the
        // first event and "request_id" in the second. Three events give three ticks, but just the
        // order event refreshes the tables.
        QTest::newRow("transfer confirmed lifts the suppression")
            << QByteArrayList{created7, R"({"event_id":2,"event_type":"payment.manual_transfer.proof_submitted","payload":{"id":31,"order_id":7}})"}
            << QByteArray(R"({"event_id":3,"event_type":"payment.manual_transfer.confirmed","payload":{"request_id":31}})")
            << QStringList{
                   "payment.manual_transfer.proof_submitted #7 Transfer payment needs review | A customer uploaded transfer proof. Verify the bank receipt before acting. [rhp]",
                   "order.created #7 Order needs acceptance | T4 order A12 is waiting for acceptance [p]"}
            << 3 << 1 << "";
    }
    void handleEvent()
    {
        QFETCH(QByteArrayList, before);
        QFETCH(QByteArray, event);
        QFETCH(QStringList, notices);
        QFETCH(int, ticks);
        QFETCH(int, tableRefreshes);
        QFETCH(QString, spoken);
        Rig rig;
        // The transfer's enrichment and reconciliation find nothing more at the service.
        rig.cloud.on("GET", "/v2/pos/terminals/manual-transfer-requests/*",
                     FakeReply::error(500, "BOOM", "down"));
        rig.cloud.on("GET", "/v2/pos/orders", FakeReply::error(500, "BOOM", "down"));
        for (const QByteArray &earlier : before)
            rig.apply(earlier);
        // Speech from the earlier events is forgotten, so `spoken` is compared with what this
        // event caused.
        rig.platform->calls.clear();
        rig.apply(event);
        // An empty `spoken` can be checked only after background work has ended; without this wait
        // a late speech call would go unnoticed.
        QVERIFY(settled());
        QCOMPARE(describe(rig.notices()), notices);
        QCOMPARE(rig.controller().state().refreshTick, ticks);
        QCOMPARE(rig.cashier->tableRefreshes, tableRefreshes);
        // No speech is an empty list, not a list holding one empty string.
        QCOMPARE(rig.platform->callsStartingWith("speak"),
                 spoken.isEmpty() ? QStringList{} : QStringList{spoken});
        // In each row the event's id is at least as high as those before it, so it is the id
        // expected to remain. The ignored repeat gives max(1, 1) = 1.
        const qint64 id = parse(event).value("event_id").toInteger();
        QCOMPARE(rig.controller().state().lastEventId, std::max<qint64>(id, before.size()));
        // The id is stored under a key naming restaurant 12 and terminal 7, the ids the scope's
        // session is signed in with.
        QCOMPARE(rig.prefs->values.value("pos.realtime.last_event_id.r12.t7").toLongLong(),
                 std::max<qint64>(id, before.size()));
    }

    void catalogAndPrintEvents()
    {
        Rig rig;
        rig.apply(R"({"event_id":1,"event_type":"catalog.changed"})");
        // One load, with forceRefresh set.
        QCOMPARE(rig.cashier->catalogLoads, QList<bool>{true});
        // Printing claims only with the client of the current session.
        rig.scope.override(posApiClientProvider, [&rig](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(rig.apiClient);
        });
        rig.apply(R"({"event_id":2,"event_type":"print.task.created","payload":{"print_job_id":4}})");
        // Two events but one tick: the print event moves it, the catalog change does not.
        QCOMPARE(rig.controller().state().refreshTick, 1);
        QCOMPARE(rig.cashier->tableRefreshes, 0);
        QCOMPARE(rig.cloud.requests("GET", "/v2/pos/restaurants/12/printers").size(), 1);
        // The printer list has been read by the time handleEvent returns, so the line above
        // compares at once; the claim is polled for because it may go out later.
        QTRY_COMPARE(rig.cloud.requests("POST", "/v2/pos/print-jobs/claim").size(), 1);
    }

    // A replay applies a page's events one after the other, and a print event reads the
    // printer list before the print jobs are claimed. The page's first read serves the rest of
    // the page (its events were all logged before it was asked); the next page, and an event
    // that arrives afterwards, read again.
    void printEventsOfOnePageShareOnePrinterRead()
    {
        Rig rig;
        rig.service.pushing = false;
        // Ids 10, 20 and so on up to 150 are print events, 15 in total. A read for each would make
        // 15 printer requests.
        for (int i = 1; i <= 150; ++i)
            rig.service.raise("7", i % 10 == 0 ? "print.task.created" : "waiter_call.acked");
        PosRealtimeController &controller = rig.controller();
        await(controller.refreshToken(rig.client(), false));
        await(controller.replayMissedEvents(rig.client(), *rig.prefs));
        QCOMPARE(controller.state().lastEventId, 150);
        // Each replayed event counts towards the tick, print event or not, so sharing the printer
        // read skips no event.
        QCOMPARE(controller.state().refreshTick, 150);
        const auto printerReads = [&rig] {
            return rig.cloud.requests("GET", "/v2/pos/restaurants/12/printers").size();
        };
        // Two reads for 15 print events: one for each page of the replay.
        QCOMPARE(printerReads(), 2);
        // This event comes after the replay, so the list read for the last page must not serve it;
        // the count goes from 2 to 3.
        rig.apply(R"({"event_id":151,"event_type":"print.task.created"})");
        QCOMPARE(printerReads(), 3);
    }

    void acknowledgements()
    {
        Rig rig;
        const QByteArray event = R"({"event_id":9,"event_type":"order.accepted","requires_ack":true,"payload":{}})";
        // Without a realtime token nothing is queued; the id still advances.
        rig.apply(event);
        QCOMPARE(rig.controller().state().lastEventId, 9);
        // From this point the controller has a token to acknowledge with. Event 9 was handled
        // before that and is not acknowledged afterwards, which is why the list below holds 10
        // alone.
        await(rig.controller().refreshToken(rig.client(), false));
        QVERIFY(rig.controller().hasToken());
        rig.apply(R"({"event_id":10,"event_type":"order.accepted","requires_ack":true,"payload":{}})");
        // The same id again, acknowledgement asked for or not, queues nothing more.
        rig.apply(R"({"event_id":10,"event_type":"order.accepted","requires_ack":true,"payload":{}})");
        QTRY_COMPARE(rig.service.ackedIds("7"), QList<qint64>{10});
        // The first comparison waits for the acknowledgement to arrive; this wait gives a
        // duplicate the time to show up before the same list is compared again.
        QVERIFY(settled());
        QCOMPARE(rig.service.ackedIds("7"), QList<qint64>{10});
        // Events 9 and 10 moved the tick; the repeated 10 did not.
        QCOMPARE(rig.controller().state().refreshTick, 2);
    }

    // The events carry no event_id, as the text is built directly from the envelope and no last id
    // is consulted.
    void noticeTexts_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");

        // With acceptance mode auto_paid, a submitted order asks for payment rather than
        // acceptance. "partial" still counts as not paid, like "unpaid" in the next row.
        const QByteArray gated = R"({"event_type":"order.created","payload":{"status":"submitted","acceptance_mode":"auto_paid","payment_status":"partial","table_name":"T2","display_number_text":"A7"}})";
        QTest::newRow("payment gate, table") << gated << "en" << "Order awaiting payment"
                                             << "T2 order A7 must be paid before preparation.";
        QTest::newRow("payment gate, no table")
            << QByteArray(R"({"event_type":"order.created","payload":{"status":"submitted","acceptance_mode":"auto_paid","payment_status":"unpaid","order_no":"N1"}})")
            << "en" << "Order awaiting payment" << "Order N1 must be paid before preparation.";
        // In a raw string the escape reaches the JSON parser untouched and becomes "#", so the
        // display number is "#123". A number of that form is skipped and order_no supplies the
        // label.
        QTest::newRow("legacy number passed over for the order number")
            << QByteArray(R"({"event_type":"order.created","payload":{"status":"submitted","display_number_text":"\u0023123","order_no":"N-9"}})")
            << "en" << "Order needs acceptance" << "Order N-9 is waiting for acceptance";
        QTest::newRow("no label leaves two blanks")
            << QByteArray(R"({"event_type":"order.created","payload":{"status":"submitted"}})")
            << "en" << "Order needs acceptance" << "Order  is waiting for acceptance";
        QTest::newRow("spanish") << QByteArray(R"({"event_type":"order.created","payload":{"status":"submitted","table_name":"M3","order_no":"7"}})")
                                 << "es" << "Pedido pendiente" << "M3 pedido 7 espera aceptación";
        QTest::newRow("traditional chinese") << QByteArray(R"({"event_type":"order.created","payload":{"status":"accepted","order_no":"7"}})")
                                             << "zh-TW" << "新訂單" << "收到新訂單 7";
        // Placeholders must be filled in one pass. Filling the table first and the label second
        // would turn "{label} received new order 7" into "7 received new order 7".
        QTest::newRow("a table named like a placeholder stays")
            << QByteArray(R"({"event_type":"order.created","payload":{"status":"accepted","table_name":"{label}","order_no":"7"}})")
            << "en" << "New order" << "{label} received new order 7";
        // With neither table nor order number the accepted order gets the bare "New order",
        // without blanks where a label would go.
        QTest::newRow("other language gets english")
            << QByteArray(R"({"event_type":"order.created","payload":{"status":"accepted"}})")
            << "de" << "New order" << "New order";
        QTest::newRow("addition, simplified chinese")
            << QByteArray(R"({"event_type":"order.item_batch.submitted","payload":{"batch_no":"B1","batch_sequence":2,"table_name":"T4"}})")
            << "zh-CN" << "加菜待确认" << "T4 · 第 2 次加菜";
        // Without a table the order number leads the message, and without a sequence a general
        // text replaces the count, as "Add-on batch 0" would make no sense.
        QTest::newRow("addition without sequence")
            << QByteArray(R"({"event_type":"order.item_batch.submitted","payload":{"batch_no":"B1","order_no":"N3"}})")
            << "es" << "Adición pendiente" << "N3 · Platos añadidos";
        // The table name is trimmed from " T1 " to "T1" before it is joined to the display number.
        // The status "reviewing" changes the title as well as the message.
        QTest::newRow("transfer under review with context")
            << QByteArray(R"({"event_type":"payment.manual_transfer.proof_submitted","payload":{"id":4,"status":"reviewing","table_name":" T1 ","display_number":"A3"}})")
            << "en" << "Transfer payment under review"
            << "T1 · A3 uploaded transfer proof. Verify the bank receipt.";
        QTest::newRow("transfer, traditional chinese, no context")
            << QByteArray(R"({"event_type":"payment.manual_transfer.proof_submitted","payload":{"request_id":4}})")
            << "zh-TW" << "轉帳付款待審核" << "顧客已上傳轉帳憑證，請核對銀行實際到帳後處理";
        // The option is translated under "zh" while the terminal asks for "zh-CN", so the lookup
        // has to accept the base language.
        QTest::newRow("waiter call, translated option")
            << QByteArray(R"({"event_type":"waiter_call.created","payload":{"waiter_call_option_translations":{"zh":"加水"}}})")
            << "zh-CN" << "服务呼叫" << "加水";
    }
    void noticeTexts()
    {
        QFETCH(QByteArray, event);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const auto envelope = PosRealtimeEnvelope::fromJson(parse(event));
        // The time is left invalid because only title and message are compared here;
        // noticeFields() checks the time.
        const auto built = PosRealtimeEvents::noticeFromEvent(*envelope, language, QDateTime());
        QVERIFY(built);
        QCOMPARE(built->title, title);
        QCOMPARE(built->message, message);
    }

    void noticeFields()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Ids and amounts may come as numbers or as strings: orderId "8" becomes 8 and
        // batch_total_minor "900" becomes 900. The payload gives no priority and no status, so
        // "normal" and "submitted" below are defaults. The batch total of 900 must not be mixed up
        // with the order's 2500.
        auto built = PosRealtimeEvents::noticeFromEvent(
            *PosRealtimeEnvelope::fromJson(parse(R"({"event_id":3,"event_type":"order.item_batch.submitted","payload":{"orderId":"8","batchNo":"B2","itemCount":3,"batch_total_minor":"900","total_minor":2500,"currency":"EUR","acceptance_mode":"manual"}})")),
            "en", now);
        QCOMPARE(built->createdAt, now);
        QCOMPARE(built->priority, QString("normal"));
        QCOMPARE(built->orderId, 8);
        QCOMPARE(built->batchStatus, QString("submitted"));
        QCOMPARE(built->itemCount, 3);
        QCOMPARE(built->batchTotalMinor, 900);
        QCOMPARE(built->totalMinor, 2500);
        QCOMPARE(built->acceptanceMode, QString("manual"));
        QVERIFY(built->requiresItemBatchDecision());
        // The call id is the string "5", which is refused even though an order id in that form is
        // accepted above. The order_id of 4 is dropped too.
        auto call = PosRealtimeEvents::noticeFromEvent(
            *PosRealtimeEnvelope::fromJson(parse(R"({"event_type":"waiter_call.created","payload":{"waiter_call_id":"5","order_id":4}})")),
            "en", now);
        // Only a number names a call, and a call has no order.
        QCOMPARE(call->waiterCallId, 0);
        QCOMPARE(call->orderId, 0);
        // An acceptance closes a notice and never makes one, so the result is empty.
        QVERIFY(!PosRealtimeEvents::noticeFromEvent(
            *PosRealtimeEnvelope::fromJson(parse(R"({"event_type":"order.accepted"})")), "en", now));
    }

    // `eventIds` and `suppressedBy` describe the resulting list position by position, newest
    // first, and so must have the same length. `announce` tells whether the incoming notice is
    // news for staff.
    void push_data()
    {
        using List = QList<PosRealtimeNotice>;
        QTest::addColumn<List>("listed");
        QTest::addColumn<PosRealtimeNotice>("incoming");
        QTest::addColumn<QStringList>("acknowledged");
        QTest::addColumn<QList<qint64>>("eventIds");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<QList<qint64>>("suppressedBy");
        // Whether the inserted notice stays off the shelf.
        QTest::addColumn<bool>("hidden");

        List fifty;
        // Filled from 50 down to 1 to match the list's newest-first order. The order ids 1001 to
        // 1050 differ from each other and from 2000, so nothing is replaced as the same matter and
        // only the limit removes a notice.
        for (int i = 50; i >= 1; --i)
            fifty.append(notice(i, "order.created", 1000 + i));
        QList<qint64> kept{51};
        for (int i = 50; i >= 2; --i)
            kept.append(i);
        QTest::newRow("a 51st drops the oldest") << fifty << notice(51, "order.created", 2000)
                                                 << QStringList{} << kept << true
                                                 << QList<qint64>(50, 0) << false;
        // The earlier notice was resolved, so the same event opens the matter anew and is
        // announced. In the next row it is still open and is replaced silently.
        QTest::newRow("same event id as a resolved one")
            << List{notice(4, "order.created", 9).copyWith({.resolved = true})}
            << notice(4, "order.created", 9) << QStringList{} << QList<qint64>{4} << true
            << QList<qint64>{0} << false;
        QTest::newRow("same event id as an open one")
            << List{notice(4, "order.created", 9)} << notice(4, "order.created", 9)
            << QStringList{} << QList<qint64>{4} << false << QList<qint64>{0} << false;
        PosRealtimeNotice call = notice(6, "waiter_call.created");
        call.waiterCallId = 3;
        PosRealtimeNotice sameCall = call;
        // Another event id for call 3: the call's own id ties the two together, so 8 replaces 6
        // instead of standing beside it.
        sameCall.eventId = 8;
        QTest::newRow("the same waiter call") << List{call} << sameCall << QStringList{}
                                              << QList<qint64>{8} << false << QList<qint64>{0}
                                              << false;
        // The key is made of type, "order" and order id, without the event id. The notice is still
        // listed, but hidden and unannounced.
        QTest::newRow("dismissed before") << List{} << notice(4, "order.created", 815)
                                          << QStringList{"order.created:order:815"}
                                          << QList<qint64>{4} << false << QList<qint64>{0} << true;
        // Both listed notices belong to order 5, but just the one of the same type gives way to
        // event 3.
        QTest::newRow("second items added replaces the first, the order notice stays")
            << List{notice(2, "order.items_added", 5), notice(1, "order.created", 5)}
            << notice(3, "order.items_added", 5) << QStringList{} << QList<qint64>{3, 1} << true
            << QList<qint64>{0, 0} << false;
        // The order's notice stays listed in second place and carries 31, the request that holds
        // it back, so that resolving the request can release it.
        QTest::newRow("a proof hides its order's notice")
            << List{notice(1, "order.created", 9)} << transferProof(2, 31, 9) << QStringList{}
            << QList<qint64>{2, 1} << true << QList<qint64>{0, 31} << false;
        // The last column is false although the order's notice is held back: suppression has its
        // own field and leaves hiddenFromPopup, the mark for what staff put aside, untouched.
        QTest::newRow("an order notice arrives hidden behind its proof")
            << List{transferProof(2, 31, 9)} << notice(3, "order.created", 9) << QStringList{}
            << QList<qint64>{3, 2} << true << QList<qint64>{31, 0} << false;

        // What staff did to a listed notice holds when the same matter comes again (a recovery
        // pass, a replay, an enrichment), not when a new matter takes its place.
        PosRealtimeNotice addition = notice(12, "order.item_batch.submitted", 11);
        addition.batchNo = QStringLiteral("B7");
        PosRealtimeNotice recovered = addition;
        // The event id differs from the listed 12, so only the order and batch B7 can show that
        // this is the same addition.
        recovered.eventId = -40;
        const PosRealtimeNotice snoozed = addition.copyWith({.hiddenFromPopup = true});
        // The recovered copy takes over the hidden mark and moves to the front as -40; order 9's
        // notice stays behind it. Losing the mark would bring a snoozed addition back onto the
        // shelf at each recovery.
        QTest::newRow("a snoozed addition recovered again")
            << List{snoozed, notice(3, "order.created", 9)} << recovered << QStringList{}
            << QList<qint64>{-40, 3} << false << QList<qint64>{0, 0} << true;
        QTest::newRow("a snoozed event brought again")
            << List{notice(4, "order.created", 9).copyWith({.hiddenFromPopup = true})}
            << notice(4, "order.created", 9) << QStringList{} << QList<qint64>{4} << false
            << QList<qint64>{0} << true;
        // The listed notice is both hidden and resolved. Once resolved, its hidden mark must not
        // pass to the copy, or an addition that needs a decision again would stay out of sight.
        QTest::newRow("a decided addition brought again is news")
            << List{snoozed.copyWith({.resolved = true})} << recovered << QStringList{}
            << QList<qint64>{-40} << true << QList<qint64>{0} << false;
        // Event 3 replaces the snoozed event 2 because the order is the same, yet it brings other
        // items, so the hidden mark is not carried over.
        QTest::newRow("new items on the order of snoozed ones are news")
            << List{notice(2, "order.items_added", 5).copyWith({.hiddenFromPopup = true})}
            << notice(3, "order.items_added", 5) << QStringList{} << QList<qint64>{3} << true
            << QList<qint64>{0} << false;
    }
    void push()
    {
        QFETCH(QList<PosRealtimeNotice>, listed);
        QFETCH(PosRealtimeNotice, incoming);
        QFETCH(QStringList, acknowledged);
        QFETCH(QList<qint64>, eventIds);
        QFETCH(bool, announce);
        QFETCH(QList<qint64>, suppressedBy);
        QFETCH(bool, hidden);
        const auto pushed = PosRealtimeNoticeList::push(listed, incoming, acknowledged);
        QList<qint64> ids;
        QList<qint64> suppressed;
        for (const PosRealtimeNotice &n : pushed.notices) {
            ids.append(n.eventId);
            suppressed.append(n.suppressedByManualTransferRequestId);
        }
        QCOMPARE(ids, eventIds);
        QCOMPARE(pushed.announce, announce);
        QCOMPARE(suppressed, suppressedBy);
        // The incoming notice is placed first, so first() is the one whose shelf mark the row
        // describes.
        QCOMPARE(pushed.notices.first().hiddenFromPopup, hidden);
    }

    void resolvingATransferAnswersItsOrder()
    {
        Rig rig;
        PosRealtimeController &controller = rig.controller();
        controller.pushNotice(notice(1, "order.created", 9));
        controller.pushNotice(transferProof(2, 31, 9));
        // The proof was pushed last and sits first; the order's notice is at the end, suppressed
        // and so not active.
        QVERIFY(!controller.state().notices.last().isActive());
        // Returns the order behind the request, 9, and lifts the suppression on that order's
        // notice. For a request that is not listed, like 77 below, it returns 0.
        QCOMPARE(controller.resolveManualTransferNotice(31), 9);
        QVERIFY(controller.state().notices.last().isActive());
        QVERIFY(controller.state().notices.first().resolved);
        QCOMPARE(controller.resolveManualTransferNotice(77), 0);
    }

    void acknowledgedKeys()
    {
        QStringList keys;
        for (int i = 1; i <= 100; ++i)
            keys = PosRealtimeNoticeList::remember(keys, QString::number(i));
        // The list holds 100 keys, oldest first, so the 101st pushes out "1" and "2" becomes the
        // first.
        keys = PosRealtimeNoticeList::remember(keys, "101");
        QCOMPARE(keys.size(), 100);
        QCOMPARE(keys.first(), QString("2"));
        // A key seen again moves to the end instead of being added twice, which keeps it from
        // being the next one dropped.
        keys = PosRealtimeNoticeList::remember(keys, "50");
        QCOMPARE(keys.last(), QString("50"));
        QCOMPARE(keys.count("50"), 1);

        // Strings are trimmed, so " a " becomes "a"; the empty string and the number 3 are skipped
        // without rejecting the rest. An object, broken text and a missing value each decode to an
        // empty list below.
        QCOMPARE(PosRealtimeNoticeList::decodeAcknowledgedKeys(QString(R"([" a ","",3,"b"])")),
                 QStringList({"a", "b"}));
        QCOMPARE(PosRealtimeNoticeList::decodeAcknowledgedKeys(QString(R"({"a":"b"})")),
                 QStringList{});
        QCOMPARE(PosRealtimeNoticeList::decodeAcknowledgedKeys(QString("not json")), QStringList{});
        QCOMPARE(PosRealtimeNoticeList::decodeAcknowledgedKeys(std::nullopt), QStringList{});
    }

    void aDismissedMatterStaysQuietAfterARestart()
    {
        Rig rig;
        PosRealtimeController &controller = rig.controller();
        controller.pushNotice(notice(4, "order.created", 815));
        controller.dismissNotice(4);
        controller.dismissNotice(99); // not listed: only the reminder is cancelled
        QVERIFY(controller.state().notices.isEmpty());
        // dismissNotice() returns before its key has been written, so the stored value is polled
        // for. The key of the unlisted notice 99 must not appear in it.
        QTRY_COMPARE(rig.prefs->values.value("pos.realtime.acknowledged_notice_keys.r12.t7").toString(),
                     QString(R"(["order.created:order:815"])"));

        // The next start reads the keys back; the same matter comes in quietly.
        rig.publish(rig.session);
        await(controller.loadStoredProgress(*rig.prefs));
        rig.platform->calls.clear();
        // Event 20 is not the event that was dismissed, but its type and order give the same key,
        // so it is listed hidden.
        rig.apply(R"({"event_id":20,"event_type":"order.created","payload":{"order_id":815,"status":"submitted"}})");
        QCOMPARE(describe(controller.state().notices).size(), 1);
        QVERIFY(controller.state().notices.first().hiddenFromPopup);
        QVERIFY(settled());
        QVERIFY(rig.platform->callsStartingWith("speak").isEmpty());
    }

    void scopedKeys_data()
    {
        QTest::addColumn<qint64>("restaurant");
        QTest::addColumn<qint64>("terminal");
        QTest::addColumn<QString>("key");
        QTest::newRow("both ids") << qint64(12) << qint64(7) << "pos.realtime.last_event_id.r12.t7";
        // A restaurant id of 0 counts as no id, and the key then loses the terminal part too
        // rather than becoming a half-scoped "r0.t7".
        QTest::newRow("no restaurant") << qint64(0) << qint64(7) << "pos.realtime.last_event_id";
    }
    void scopedKeys()
    {
        QFETCH(qint64, restaurant);
        QFETCH(qint64, terminal);
        QFETCH(QString, key);
        Rig rig;
        PosSessionState next = rig.session;
        next.restaurantId = restaurant;
        next.terminalId = terminal;
        // The controller takes the ids from the published session record, so changing `next` alone
        // would have no effect on the key.
        rig.publish(next);
        QCOMPARE(rig.controller().lastEventIdPrefsKey(), key);
    }

    void reconcileAgainstTheService()
    {
        Rig rig;
        PosRealtimeController &controller = rig.controller();
        for (qint64 order : {1, 2, 3, 4, 5})
            controller.pushNotice(notice(order, "order.created", order));
        // The list of submitted orders returns order 1 alone. Orders 2 to 5 are missing from it,
        // which does not yet prove them decided, so each is looked up by itself.
        rig.cloud.on("GET", "/v2/pos/orders",
                     FakeReply::json({{"items", QJsonArray{QJsonObject{
                                           {"id", 1},
                                           {"order_confirmation_print", QJsonObject{{"state", "printed"}}}}}}}));
        rig.cloud.on("GET", "/v2/pos/orders/2", FakeReply::json({{"status", "accepted"}}));
        rig.cloud.on("GET", "/v2/pos/orders/3", FakeReply::error(404, "NOT_FOUND", "gone"));
        rig.cloud.on("GET", "/v2/pos/orders/4", FakeReply::error(500, "BOOM", "down"));
        rig.cloud.on("GET", "/v2/pos/orders/5", FakeReply::json({{"status", " pending "}}));
        await(controller.reconcileOrderAcceptanceNotices(rig.client()));
        // Indexed by order because the notice list runs newest first, with order 5 at the front.
        QHash<qint64, PosRealtimeNotice> byOrder;
        for (const PosRealtimeNotice &n : controller.state().notices)
            byOrder.insert(n.orderId, n);
        // Order 1 is still waiting, so its notice stays open and just takes over the print state
        // from the list.
        QCOMPARE(byOrder[1].orderConfirmationPrint.state, OrderConfirmationPrintState::printed);
        QVERIFY(!byOrder[1].resolved);
        QVERIFY(byOrder[2].resolved);
        // Order 3 answers 404: an order that no longer exists cannot be accepted, so its notice is
        // closed. Order 4 answers 500, which says nothing about the order, so that notice stays
        // open.
        QVERIFY(byOrder[3].resolved);
        QVERIFY(!byOrder[4].resolved);
        // The status " pending " is trimmed and counts as still waiting.
        QVERIFY(!byOrder[5].resolved);
        const auto query = rig.cloud.requests("GET", "/v2/pos/orders").first().query;
        QCOMPARE(query.queryItemValue("status"), QString("submitted"));
        QCOMPARE(query.queryItemValue("page_size"), QString("100"));
    }

    // Events are handled side by side: a slower older one must not store its id over a newer
    // one's.
    void theStoredIdNeverMovesBack()
    {
        // Event 8's write needs 150 ms and event 9's only 5 ms. Were both sent off independently,
        // 9 would land first and 8 would overwrite it, and after a restart event 9 would be
        // replayed.
        Rig rig;
        SlowIntPreferences slow;
        slow.slowValue = 8;
        PosRealtimeController &controller = rig.controller();
        posSpawn(controller.handleEvent(rig.client(), slow, parse(R"({"event_id":8,"event_type":"waiter_call.acked"})")));
        // Waits until the write of 8 has begun but not landed; sending event 9 any earlier could
        // let both share one write and miss the race.
        QTRY_COMPARE(slow.writes, 1);
        posSpawn(controller.handleEvent(rig.client(), slow, parse(R"({"event_id":9,"event_type":"waiter_call.acked"})")));
        QTRY_COMPARE(controller.state().lastEventId, 9);
        // The spawned handlers still use `slow`, a local of this test, so they have to finish
        // before it is read for the last time and destroyed.
        QVERIFY(settled());
        QCOMPARE(slow.values.value("pos.realtime.last_event_id.r12.t7").toLongLong(), 9);
        QCOMPARE(controller.state().lastEventId, 9);
    }

    // A burst of frames handled in one turn stores the last event id once, and only when every
    // one of them has been applied; one arriving after the write is stored by a write of its own.
    void eventsEndingInOneTurnShareOneWrite()
    {
        Rig rig;
        SlowIntPreferences counted;
        PosRealtimeController &controller = rig.controller();
        // The loop never returns to the event loop, so the 20 handlers start within one turn. A
        // write for each would leave `writes` at 20 instead of 1.
        for (qint64 id = 1; id <= 20; ++id) {
            posSpawn(controller.handleEvent(
                rig.client(), counted,
                {{"event_id", id}, {"event_type", "waiter_call.acked"}}));
        }
        QTRY_COMPARE(controller.state().lastEventId, 20);
        QVERIFY(settled());
        QCOMPARE(counted.values.value("pos.realtime.last_event_id.r12.t7").toLongLong(), 20);
        QCOMPARE(counted.writes, 1);

        // This one is awaited, and its write has landed when handleEvent returns, so the value is
        // compared without polling.
        await(controller.handleEvent(rig.client(), counted,
                                     {{"event_id", 21}, {"event_type", "waiter_call.acked"}}));
        QCOMPARE(counted.values.value("pos.realtime.last_event_id.r12.t7").toLongLong(), 21);
        QCOMPARE(counted.writes, 2);
    }

    // The same event by socket and by replay while the first is still being applied.
    void anEventArrivingTwiceAtOnceIsAppliedOnce()
    {
        Rig rig;
        // Replaces Rig's immediate reply. The 150 ms delay holds the first event in the middle of
        // its printer read while the second copy arrives.
        rig.cloud.on("GET", "/v2/pos/restaurants/*/printers",
                     [](const RecordedRequest &) {
                         FakeReply reply = FakeReply::json({{"items", QJsonArray{}}});
                         reply.delayMs = 150;
                         return reply;
                     });
        await(rig.controller().refreshToken(rig.client(), false));
        const QJsonObject event = parse(R"({"event_id":8,"event_type":"print.task.created","requires_ack":true})");
        PosRealtimeController &controller = rig.controller();
        posSpawn(controller.handleEvent(rig.client(), *rig.prefs, event));
        // The request having reached the cloud shows that the first copy is being applied; without
        // this wait the second might be handled before the first had got that far.
        QTRY_COMPARE(rig.cloud.requests("GET", "/v2/pos/restaurants/12/printers").size(), 1);
        await(controller.handleEvent(rig.client(), *rig.prefs, event));
        QTRY_COMPARE(controller.state().lastEventId, 8);
        // Gives a second printer read, tick or acknowledgement time to appear before the counts
        // are taken.
        QVERIFY(settled());
        QCOMPARE(rig.cloud.requests("GET", "/v2/pos/restaurants/12/printers").size(), 1);
        QCOMPARE(controller.state().refreshTick, 1);
        QTRY_COMPARE(rig.service.ackedIds("7"), QList<qint64>{8});
        QVERIFY(settled());
        QCOMPARE(rig.service.ackedIds("7"), QList<qint64>{8});
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the timers and network traffic
// used here. The .moc include after it is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestRealtimeEvents)
#include "tst_realtime_events.moc"
