// The shift controller against the loopback service: what each operation sends, which answers
// may change the state, and how failures end up.
#include "features/auth/domain/pos_session_state.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Drives a ShiftController through a real API client against a fake service and checks the
// requests that arrived, the state the controller shows and the idempotency keys its writes
// carried. A test scripts its answers by method and path before the operation that meets them.
// Most tests begin with signIn(), which waits for the first shift read and then clears the
// recorded requests, so later counts hold what the test itself caused. Delayed or held answers let
// a test change the session, or start another call, while a request is on its way. Tables carry
// operations as function objects, so one test body serves several kinds of write.
const QString kShiftPath = QStringLiteral("/v2/pos/shifts/current");

// A staff member at a terminal of a restaurant, in the given phase.
PosSessionState sessionIn(PosSessionPhase phase)
{
    PosSessionState session;
    session.phase = phase;
    // The terminal, the restaurant and the staff number make up the sign-in: the key tests change
    // one of them to get another sign-in, while changed names leave it the same. They are filled
    // in for every phase, so a locked record still carries them.
    session.terminalId = 42;
    session.restaurantId = 7;
    session.restaurantName = QStringLiteral("Harbour");
    session.staffNo = QStringLiteral("1001");
    session.staffName = QStringLiteral("Ana");
    return session;
}

// The shift number follows from the id, so id 31 gives "S-31". The same answer serves the read of
// the current shift and the writes.
QJsonObject openShiftAnswer(qint64 id = 12)
{
    return { { "shift",
        QJsonObject { { "id", id }, { "shift_no", QStringLiteral("S-%1").arg(id) },
            { "expected_cash_minor", 20000 } } } };
}

using Operation = std::function<void(ShiftController &)>;
// A write of the shift, as first typed or changed; true when it was recorded.
using Write = std::function<bool(ShiftController &, bool changed)>;
// A write of the shift on its way; true when it was recorded.
using Press = std::function<QCoro::Task<bool>(ShiftController &)>;
// The session records published one after the other.
using Sessions = QList<PosSessionState>;

// Cash in, cash out and the drawer opening all post here and are told apart by event_type in the
// body.
const QString kCashPath = QStringLiteral("/v2/pos/cash-drawer-events");

// Turns the closing's optional answer into the plain yes or no that a Press gives. The task comes
// in by value, so this coroutine owns it for as long as it is suspended.
QCoro::Task<bool> answered(QCoro::Task<std::optional<QJsonObject>> closing)
{
    co_return (co_await std::move(closing)).has_value();
}

} // namespace

// Test tables store their columns through Qt's meta-type system, so types it does not know must be
// declared. The macro specialises a Qt template and has to stand at global scope, after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(Sessions)
Q_DECLARE_METATYPE(quorvale::test::FakeReply)

class TestShiftController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function and around every row of its
    // table, so no row sees the service, keys or counters of another.
    void init();
    void cleanup();

    // Qt Test finds a table by its name: the slot with the suffix _data runs first and fills the
    // rows for the slot without it. Renaming one means renaming the other.
    void firstLoadReadsTheShiftRecord_data();
    void firstLoadReadsTheShiftRecord();
    void notSignedInLoadsNothing();

    void writesSendExactlyTheirBodies_data();
    void writesSendExactlyTheirBodies();
    void withoutAShiftNothingIsSent();
    void openAnswerWithoutTheRecordReadsTheShiftAtOnce();
    void closeEndsTheShiftAndHandsBackTheAnswer();
    void anUnconfirmedWriteIsRepeatedUnderItsKey_data();
    void anUnconfirmedWriteIsRepeatedUnderItsKey();
    void aRepeatTurnedAwayUnreadKeepsItsKey_data();
    void aRepeatTurnedAwayUnreadKeepsItsKey();
    void keysOutliveSessionRecordsOfTheSameSignIn_data();
    void keysOutliveSessionRecordsOfTheSameSignIn();
    void anAnswerAfterANewSessionRecordSettlesItsKey_data();
    void anAnswerAfterANewSessionRecordSettlesItsKey();
    void aShiftOpenedElsewhereIsReadBeforeARefusal_data();
    void aShiftOpenedElsewhereIsReadBeforeARefusal();
    void aShiftReadAcrossASignInIsHandedToNoOne_data();
    void aShiftReadAcrossASignInIsHandedToNoOne();

    void laterReadMakesAnEarlierRefreshStale();
    void failures_data();
    void failures();
    void answersOfAnEarlierSessionAreDropped();

private:
    // Builds a signed-in controller and waits for its first load.
    void signIn(const QJsonObject &currentShift);
    // Records a cash in of 5.00 answered by `reply`; the idempotency key it was sent with, or
    // none when nothing was sent or the result was not `recorded`.
    QByteArray pressCashIn(const FakeReply &reply, bool recorded);

    // Members are destroyed in reverse order, so the controller goes before the client and the
    // client before the service, the same order as in cleanup().
    std::unique_ptr<FakeCloud> m_cloud;
    // Shared, because the same client is handed to the controller again with every signed-in
    // session record a test publishes.
    std::shared_ptr<PosApiClient> m_client;
    std::unique_ptr<ShiftController> m_controller;
    // Counts how often the controller reported an expired session through its first callback.
    int m_unauthorized = 0;
};

void TestShiftController::init()
{
    m_cloud = std::make_unique<FakeCloud>();
    QVERIFY(m_cloud->listen());
    // The service has to listen before this, as the client is built from its base URL. The
    // terminal "42" matches the terminalId in sessionIn().
    m_client = PosApiClient::forBaseUrl(m_cloud->baseUrl(), "42", "terminal-token", "staff-token");
    // One test object serves all tests and rows, so the count would otherwise carry over from the
    // row before.
    m_unauthorized = 0;
    // The second callback fixes the language to English; the expected texts taken from posT("en",
    // ...) depend on it.
    m_controller = std::make_unique<ShiftController>(
        [this] { ++m_unauthorized; }, [] { return QStringLiteral("en"); });
}

void TestShiftController::cleanup()
{
    // Users go before what they use: the controller holds the client, and the client talks to the
    // service.
    m_controller.reset();
    m_client.reset();
    m_cloud.reset();
}

// The scripted read stays in place afterwards, so a later refresh gets the same shift until a test
// scripts another answer for that path.
void TestShiftController::signIn(const QJsonObject &currentShift)
{
    m_cloud->on("GET", kShiftPath, FakeReply::json(currentShift));
    m_controller->build(sessionIn(PosSessionPhase::authenticated), m_client);
    // build() sets loading before it returns. Checking that first proves the read has begun;
    // without it, the wait below could pass before anything had started.
    QVERIFY(m_controller->state().loading);
    QTRY_VERIFY(!m_controller->state().loading);
    // Forgets the first read, so tests can expect exact request counts, zero included.
    m_cloud->clearRequests();
}

void TestShiftController::firstLoadReadsTheShiftRecord_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<qint64>("shiftId");
    QTest::addColumn<QString>("shiftNo");

    // The id 12.7 must come out as 12: the fraction is dropped and the record still counts.
    QTest::newRow("open shift") << QByteArray(R"({"shift":{"id":12.7,"shift_no":"S-12"}})") << true
                                << qint64(12) << "S-12";
    // This row and the next three are different ways of having no shift. They must all end without
    // a shift, with id 0, an empty number and no error.
    QTest::newRow("null shift") << QByteArray(R"({"shift":null})") << false << qint64(0) << "";
    QTest::newRow("no shift key") << QByteArray(R"({})") << false << qint64(0) << "";
    QTest::newRow("shift not an object")
        << QByteArray(R"({"shift":12})") << false << qint64(0) << "";
    QTest::newRow("answer not an object") << QByteArray(R"([1,2])") << false << qint64(0) << "";
    // An id the service wrote as text is no id: the close request needs a number.
    QTest::newRow("id as text") << QByteArray(R"({"shift":{"id":"12","shift_no":7}})") << true
                                << qint64(0) << "7";
}

void TestShiftController::firstLoadReadsTheShiftRecord()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, open);
    QFETCH(qint64, shiftId);
    QFETCH(QString, shiftNo);

    // The body is set as raw bytes because one row answers with an array at the top level, which
    // is not a JSON object.
    FakeReply reply;
    reply.body = answer;
    m_cloud->on("GET", kShiftPath, reply);
    m_controller->build(sessionIn(PosSessionPhase::authenticated), m_client);
    QCOMPARE(m_controller->state().loading, true);
    QTRY_COMPARE(m_controller->state().loading, false);

    // The state is looked at after loading has ended; before that, a missing shift would say
    // nothing about the answer.
    const ShiftState &state = m_controller->state();
    QCOMPARE(state.shift.has_value(), open);
    QCOMPARE(state.shiftId(), shiftId);
    QCOMPARE(state.shiftNo(), shiftNo);
    QCOMPARE(state.busy, false);
    QCOMPARE(state.error, QString());
}

void TestShiftController::notSignedInLoadsNothing()
{
    // A shift is there to be read, so a read sent by mistake would succeed and show up both in the
    // state and in the request count.
    m_cloud->on("GET", kShiftPath, FakeReply::json(openShiftAnswer()));
    // The same controller is built again for each phase, which also covers going from one phase
    // that loads nothing to another.
    for (PosSessionPhase phase :
        { PosSessionPhase::locked, PosSessionPhase::demo, PosSessionPhase::selectingRestaurant }) {
        m_controller->build(sessionIn(phase), m_client);
        QCOMPARE(m_controller->state(), ShiftState::idle);
    }
    // Signed in but without a client: idle as well, never stuck loading.
    m_controller->build(sessionIn(PosSessionPhase::authenticated), nullptr);
    QCOMPARE(m_controller->state(), ShiftState::idle);
    // Calls made while idle must finish by themselves. Each gives its own form of "not done": no
    // value, false or, for the drawer, a message.
    QCOMPARE(await(m_controller->loadXReport()), std::nullopt);
    QCOMPARE(await(m_controller->openShift(100, {})), false);
    QCOMPARE(await(m_controller->recordCashMovement(100, true, "float")), false);
    // The drawer opening gives back the failure's message, and no value means success. An empty
    // result here would therefore say that the drawer had opened.
    QCOMPARE(await(m_controller->openCashDrawer("approval")),
        std::optional<QString>("POS client is not ready"));
    // The count is taken once things have settled, because a request started in the background
    // could still arrive after the calls above have returned.
    QVERIFY(settled());
    QCOMPARE(m_cloud->requests().size(), 0);
}

void TestShiftController::writesSendExactlyTheirBodies_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("scope");

    // The keys of a QJsonObject are kept sorted, so the expected bodies below list them
    // alphabetically, counted_amount_minor first, whatever the order they are written in here.
    const QJsonArray summaries { QJsonObject { { "payment_method_id", 1 },
        { "counted_amount_minor", 20000 }, { "note", "float from the safe" } } };
    // An opening without summaries leaves the field out of its body, whereas a close with none
    // sends an empty list, as the close row below shows.
    QTest::newRow("open without summaries")
        << Operation([](ShiftController &c) { QVERIFY(await(c.openShift(20000, {}))); })
        << "/v2/pos/shifts" << QByteArray(R"({"opening_cash_minor":20000})") << "shift-open";
    // Opening cash of 0 is sent as 0. It differs in this from a cash movement, where an amount of
    // 0 is left out.
    QTest::newRow("open with summaries")
        << Operation([summaries](ShiftController &c) { QVERIFY(await(c.openShift(0, summaries))); })
        << "/v2/pos/shifts"
        << QByteArray(
               R"({"opening_cash_minor":0,"opening_payment_summaries":[{"counted_amount_minor":20000,"note":"float from the safe","payment_method_id":1}]})")
        << "shift-open";
    // The operation runs twice, and the first close leaves no shift to close. The refresh reads
    // shift 12 again, so that both runs post to the same path.
    QTest::newRow("close with an empty list")
        << Operation([](ShiftController &c) {
               await(c.refresh()); // a close ends the shift; the service still has one open
               QVERIFY(await(c.closeShift(18500, {})));
           })
        << "/v2/pos/shifts/12/close"
        << QByteArray(R"({"counted_cash_minor":18500,"payment_summaries":[]})") << "shift-close";
    // An amount of 0 and an empty reason are left out of the body altogether, so only the event
    // type remains.
    QTest::newRow("cash in of 0 with an empty reason")
        << Operation([](ShiftController &c) { QVERIFY(await(c.recordCashMovement(0, true, ""))); })
        << "/v2/pos/cash-drawer-events" << QByteArray(R"({"event_type":"cash_in"})")
        << "cash-drawer";
    QTest::newRow("cash out with amount and reason")
        << Operation([](ShiftController &c) {
               QVERIFY(await(c.recordCashMovement(2500, false, "supplier")));
           })
        << "/v2/pos/cash-drawer-events"
        << QByteArray(R"({"amount_minor":2500,"event_type":"cash_out","reason":"supplier"})")
        << "cash-drawer";
    // The caller gives the approval token alone; the event type and the reason in the expected
    // body come from the controller.
    QTest::newRow("drawer opening")
        << Operation([](ShiftController &c) {
               QCOMPARE(await(c.openCashDrawer("approval-7")), std::nullopt);
           })
        << "/v2/pos/cash-drawer-events"
        << QByteArray(
               R"({"approval_token":"approval-7","event_type":"drawer_open","reason":"manual_pos_cash_drawer_open"})")
        << "cash-drawer";
}

void TestShiftController::writesSendExactlyTheirBodies()
{
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, scope);

    // The shift is open for the opening rows as well: openShift() sends its request even then and
    // leaves the refusal to the service.
    signIn(openShiftAnswer());
    m_cloud->on("POST", path, FakeReply::json(openShiftAnswer()));
    // Twice: a repeated write is a new request with a new key.
    operation(*m_controller);
    operation(*m_controller);

    const QList<RecordedRequest> writes = m_cloud->requests("POST", path);
    QCOMPARE(writes.size(), 2);
    for (const RecordedRequest &write : writes) {
        // The whole compact body is compared, so a field too many fails the row just as a missing
        // one does.
        QCOMPARE(QJsonDocument(write.json()).toJson(QJsonDocument::Compact), body);
        // The scope in the key tells the kinds of write apart: an opening's key begins with
        // "pos-shift-open-", a drawer event's with "pos-cash-drawer-".
        QVERIFY2(write.header("Idempotency-Key").startsWith(("pos-" + scope + "-").toUtf8()),
            write.header("Idempotency-Key").constData());
    }
    // The first write succeeded and so used up its key. Under the same key, a second movement of
    // the same amount would pass for a repeat of the first.
    QVERIFY(writes[0].header("Idempotency-Key") != writes[1].header("Idempotency-Key"));
    QCOMPARE(m_controller->state().busy, false);
    QCOMPARE(m_controller->state().error, QString());
}

void TestShiftController::withoutAShiftNothingIsSent()
{
    signIn({ { "shift", QJsonValue::Null } });
    // A close needs the shift's id for its path, so without a shift it gives no answer, and the
    // cash movement after it is turned down as well.
    QCOMPARE(await(m_controller->closeShift(100, {})), std::nullopt);
    QCOMPARE(await(m_controller->recordCashMovement(100, true, "float")), false);
    QVERIFY(settled());
    QCOMPARE(m_cloud->requests().size(), 0);
    // Turning the calls down leaves no trace: no error, no busy flag and no loading.
    QCOMPARE(m_controller->state(), ShiftState::idle);
}

void TestShiftController::openAnswerWithoutTheRecordReadsTheShiftAtOnce()
{
    signIn({ { "shift", QJsonValue::Null } });
    m_cloud->on("POST", "/v2/pos/shifts", FakeReply::json({ { "ok", true } }));
    // Scripted after the sign-in, so shift 31 can come only from a read made after the opening.
    m_cloud->on("GET", kShiftPath, FakeReply::json(openShiftAnswer(31)));

    // Created after the sign-in, so that it counts the changes of the opening alone.
    QSignalSpy changes(m_controller.get(), &ShiftController::stateChanged);
    // The new read is part of the opening: when the call finishes, shift 31 is already in the
    // state and no further waiting is needed.
    QVERIFY(await(m_controller->openShift(5000, {})));
    QCOMPARE(m_controller->state().shiftId(), 31);
    QCOMPARE(m_controller->state().loading, false);
    QCOMPARE(m_controller->state().busy, false);
    const QList<RecordedRequest> sent = m_cloud->requests();
    // Exactly two requests, the opening and then the read. Their order matters, because a read
    // sent first would still find no shift.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].path, kShiftPath);
    // Between the answer and the new read the badge saw "loading", never a settled "no shift".
    QVERIFY(changes.size() >= 2);
}

void TestShiftController::closeEndsTheShiftAndHandsBackTheAnswer()
{
    signIn(openShiftAnswer(12));
    // The answer holds a "shift" object of its own, with the status closed. It is handed back to
    // the caller unchanged and must not be taken for the current shift.
    const QJsonObject zReport {
        { "shift", QJsonObject { { "shift_no", "S-12" }, { "status", "closed" } } },
        { "payment_summaries", QJsonArray {} }
    };
    FakeReply slow = FakeReply::json(zReport);
    // The delay keeps the close under way long enough for the checks and the refresh below.
    slow.delayMs = 100;
    m_cloud->on("POST", "/v2/pos/shifts/12/close", slow);

    // The task starts running at once and returns at its first wait, so busy is already set on the
    // next line, before anything is awaited.
    auto task = m_controller->closeShift(20000, {});
    QCOMPARE(m_controller->state().busy, true);
    // A refresh while the close runs changes nothing and sends nothing.
    await(m_controller->refresh());
    QCOMPARE(m_controller->state().shiftId(), 12);
    // A task can be moved but not copied, so it is moved into await().
    QCOMPARE(await(std::move(task)), std::optional<QJsonObject>(zReport));
    QCOMPARE(m_controller->state(), ShiftState::idle);
    // No read at all: neither the refresh during the close nor the end of the close sends one. The
    // idle state follows from the successful close alone.
    QCOMPARE(m_cloud->requests("GET", kShiftPath).size(), 0);
}

void TestShiftController::anUnconfirmedWriteIsRepeatedUnderItsKey_data()
{
    // Each row varies a single part of the write between its two forms, so a key that ignored the
    // amount, the reason, the direction or the cash count would fail its own row.
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("path");
    QTest::newRow("cash in, amount changed")
        << Write([](ShiftController &c, bool changed) {
               return await(c.recordCashMovement(changed ? 600 : 500, true, "float"));
           })
        << "/v2/pos/cash-drawer-events";
    QTest::newRow("cash out, reason changed")
        << Write([](ShiftController &c, bool changed) {
               return await(c.recordCashMovement(500, false, changed ? "bank" : "drop"));
           })
        << "/v2/pos/cash-drawer-events";
    // Amount and reason stay the same here; only the direction turns, and that alone must make it
    // another write.
    QTest::newRow("cash in turned into cash out")
        << Write([](ShiftController &c, bool changed) {
               return await(c.recordCashMovement(500, !changed, "float"));
           })
        << "/v2/pos/cash-drawer-events";
    QTest::newRow("open, opening cash changed")
        << Write([](ShiftController &c, bool changed) {
               return await(c.openShift(changed ? 2100 : 2000, {}));
           })
        << "/v2/pos/shifts";
    QTest::newRow("close, counted cash changed")
        << Write([](ShiftController &c, bool changed) {
               return await(c.closeShift(changed ? 1900 : 1800, {})).has_value();
           })
        << "/v2/pos/shifts/12/close";
}

// Lost and server-failed answers leave the write unconfirmed and its key for the same write;
// a changed write, a refusal and a success each start a new key.
void TestShiftController::anUnconfirmedWriteIsRepeatedUnderItsKey()
{
    QFETCH(Write, write);
    QFETCH(QString, path);
    signIn(openShiftAnswer(12));
    FakeReply dropped;
    dropped.drop = true;
    // Each press meets its own answer: Qt itself sends a request again once when a kept-alive
    // connection closes without an answer, so a sequence of answers would be used up unevenly.
    QList<QByteArray> keys;
    // Scripts the answer, runs the write and notes the key of the last request on the path. Qt's
    // own resend of a request carries the same key, so taking the last one is right in either
    // case.
    const auto press = [&](bool changed, const FakeReply &reply) {
        m_cloud->on("POST", path, reply);
        const bool recorded = write(*m_controller, changed);
        const QList<RecordedRequest> sent = m_cloud->requests("POST", path);
        // An empty entry stands for a press that sent nothing, which keeps the positions in the
        // list equal to the order of the presses.
        keys.append(sent.isEmpty() ? QByteArray() : sent.last().header("Idempotency-Key"));
        return recorded;
    };
    const QString unconfirmed = posT("en", "top.shift_unconfirmed");

    // With A, B and C for the keys, the five presses should give A (lost), A (503), B (changed,
    // lost), B (refused) and C (recorded).
    QVERIFY(!press(false, dropped));
    QCOMPARE(m_controller->state().error, unconfirmed);
    QCOMPARE(m_controller->state().busy, false);
    // An unconfirmed write leaves the shift in place. The close row depends on this, since its
    // next press needs the shift's id again.
    QVERIFY(m_controller->state().shift.has_value());
    QVERIFY(!press(false, FakeReply::error(503, "UNAVAILABLE", "Service unavailable")));
    QCOMPARE(m_controller->state().error, unconfirmed);
    QVERIFY(!press(true, dropped));
    QCOMPARE(m_controller->state().error, unconfirmed);
    // A refusal is a definite answer, so the service's own message replaces the general text about
    // an unconfirmed write.
    QVERIFY(!press(true, FakeReply::error(422, "VALIDATION_ERROR", "Check the amount")));
    QCOMPARE(m_controller->state().error, QStringLiteral("Check the amount"));
    QVERIFY(press(true, FakeReply::json(openShiftAnswer(12))));
    QCOMPARE(m_controller->state().error, QString());

    QCOMPARE(keys.size(), 5);
    // Two empty keys would also compare equal, so the first must be shown to exist before the
    // others are compared with it.
    QVERIFY(!keys[0].isEmpty());
    QCOMPARE(keys[1], keys[0]); // the same write, unconfirmed twice
    QVERIFY(keys[2] != keys[0]); // changed
    QCOMPARE(keys[3], keys[2]); // the changed write, unconfirmed before
    QVERIFY(keys[4] != keys[3]); // after a refusal
}

// Failure is told by an empty key, because the QVERIFY and QCOMPARE macros leave with a bare
// return and cannot be used in a function that returns a value.
QByteArray TestShiftController::pressCashIn(const FakeReply &reply, bool recorded)
{
    m_cloud->on("POST", kCashPath, reply);
    // The count before the press tells a new request from an old one. Without it, a press that
    // sent nothing would hand back the key of the press before.
    const qsizetype before = m_cloud->requests("POST", kCashPath).size();
    const bool result = await(m_controller->recordCashMovement(500, true, "float"));
    const QList<RecordedRequest> sent = m_cloud->requests("POST", kCashPath);
    if (result != recorded || sent.size() == before)
        return {};
    return sent.last().header("Idempotency-Key");
}

void TestShiftController::aRepeatTurnedAwayUnreadKeepsItsKey_data()
{
    QTest::addColumn<bool>("lostFirst");
    QTest::addColumn<FakeReply>("repeatReply");
    QTest::addColumn<bool>("sameKey");
    // The flag holds for a repeat after a lost answer. The status alone does not decide it: of the
    // two 409 answers, the one about a key in progress keeps the key and the one about the shift
    // ends it.
    const struct {
        const char *name;
        FakeReply reply;
        bool keeps;
    } answers[] {
        { "rate limited", FakeReply::error(429, "RATE_LIMITED", "Slow down"), true },
        { "its key in progress",
            FakeReply::error(409, "IDEMPOTENCY_KEY_IN_PROGRESS", "Still working"), true },
        { "timed out at the service", FakeReply::error(408, "REQUEST_TIMEOUT", "Timed out"), true },
        { "session expired", FakeReply::error(401, "UNAUTHORIZED", "Session expired"), true },
        { "in conflict", FakeReply::error(409, "SHIFT_NOT_OPEN", "Open a shift first."), false },
        { "refused", FakeReply::error(422, "VALIDATION_ERROR", "Check the amount"), false },
    };
    for (const auto &answer : answers) {
        QTest::addRow("lost, then %s", answer.name) << true << answer.reply << answer.keeps;
        // Turned away with nothing before it, nothing can have been recorded.
        QTest::addRow("%s at once", answer.name) << false << answer.reply << false;
    }
}

// A cash movement whose answer was lost, pressed again: an answer that turned the repeat away
// unread says nothing of the first press, so the next press still carries its key; an answer
// that refused the movement itself ends it.
void TestShiftController::aRepeatTurnedAwayUnreadKeepsItsKey()
{
    QFETCH(bool, lostFirst);
    QFETCH(FakeReply, repeatReply);
    QFETCH(bool, sameKey);
    signIn(openShiftAnswer(12));
    FakeReply lost;
    lost.cutShort = true;
    // Lost, then rate limited, gives the keys A, A, A; lost, then refused, gives A, A, B. Rate
    // limited at once gives A, then B, as no earlier press is in doubt.
    const QByteArray first = lostFirst ? pressCashIn(lost, false) : QByteArray();
    const QByteArray repeated = pressCashIn(repeatReply, false);
    QVERIFY(!repeated.isEmpty());
    if (lostFirst)
        QCOMPARE(repeated, first);
    // An expired session is reported through the callback instead of a message, so the count is
    // checked here and not the error text.
    if (repeatReply.status == 401) {
        QCOMPARE(m_unauthorized, 1);
    } else {
        // The expected text is read from the scripted answer itself. It is shown when the write is
        // settled; while the first press is still in doubt, the unconfirmed text takes its place.
        const QString shown = QJsonDocument::fromJson(repeatReply.body)["message"].toString();
        QCOMPARE(m_controller->state().error,
            sameKey ? posT("en", "top.shift_unconfirmed") : shown);
    }
    // The last press succeeds in every row, so the key it carried is the one thing that differs
    // between them.
    const QByteArray last = pressCashIn(FakeReply::json({}), true);
    QVERIFY(!last.isEmpty());
    QCOMPARE(last == repeated, sameKey);
}

void TestShiftController::keysOutliveSessionRecordsOfTheSameSignIn_data()
{
    QTest::addColumn<Sessions>("records");
    QTest::addColumn<qint64>("shiftAfter"); // the shift open when the records are in
    QTest::addColumn<bool>("sameKey");

    const PosSessionState signedIn = sessionIn(PosSessionPhase::authenticated);
    // Starts from the signed-in record each time, so a row differs from it only in the fields it
    // names.
    const auto changed = [&](const std::function<void(PosSessionState &)> &change) {
        PosSessionState record = signedIn;
        change(record);
        return record;
    };
    // The session publishes a new record for every change, also while the same staff member
    // stays signed in at the same terminal.
    QTest::newRow("busy") << Sessions { changed([](auto &s) { s.busy = true; }), signedIn }
                          << qint64(12) << true;
    QTest::newRow("a message") << Sessions { changed([](auto &s) { s.error = "Check network"; }) }
                               << qint64(12) << true;
    QTest::newRow("names and regional settings") << Sessions { changed([](auto &s) {
        s.staffName = "Ana M.";
        s.restaurantName = "Harbour East";
        s.terminalName = "Bar";
        s.currency = "USD";
        s.timezone = "Europe/Madrid";
        s.permissions = QStringList { "shift.manage" };
    }) } << qint64(12) << true;
    // This row and the next two each change one part of the sign-in, and each change alone must be
    // enough to end the key.
    QTest::newRow("another staff member")
        << Sessions { changed([](auto &s) { s.staffNo = "1002"; }) } << qint64(12) << false;
    QTest::newRow("another restaurant")
        << Sessions { changed([](auto &s) { s.restaurantId = 8; }) } << qint64(12) << false;
    QTest::newRow("another terminal")
        << Sessions { changed([](auto &s) { s.terminalId = 43; }) } << qint64(12) << false;
    // A lock, or an expired session back at the PIN screen, and the same staff member again: the
    // screen promised that the movement submitted again unchanged is recorded once.
    const PosSessionState locked = sessionIn(PosSessionPhase::locked);
    QTest::newRow("locked, then the same staff member")
        << Sessions { locked, signedIn } << qint64(12) << true;
    // The first staff member comes back in the end, yet the key is gone: it ended when someone
    // else signed in and does not come back to life.
    QTest::newRow("locked, then another staff member")
        << Sessions { locked, changed([](auto &s) { s.staffNo = "1002"; }), signedIn }
        << qint64(12) << false;
    QTest::newRow("locked, then another restaurant and back")
        << Sessions { locked, changed([](auto &s) { s.restaurantId = 8; }), locked, signedIn }
        << qint64(12) << false;
    // The shift closed and another opened meanwhile: the movement in doubt is still the same
    // write, which the service records once, in the shift it first reached.
    QTest::newRow("locked, then the same staff member in another shift")
        << Sessions { locked, signedIn } << qint64(13) << true;
}

// A cash movement whose answer was lost is sent again under its key after the session publishes
// new records, as long as it is the same staff member at the same terminal and restaurant.
void TestShiftController::keysOutliveSessionRecordsOfTheSameSignIn()
{
    QFETCH(Sessions, records);
    QFETCH(qint64, shiftAfter);
    QFETCH(bool, sameKey);
    signIn(openShiftAnswer(12));
    FakeReply lost;
    lost.cutShort = true;
    const QByteArray first = pressCashIn(lost, false);
    QVERIFY(!first.isEmpty());

    // The read has to be scripted before the records are published, because a signed-in record
    // starts a read of its own.
    m_cloud->on("GET", kShiftPath, FakeReply::json(openShiftAnswer(shiftAfter)));
    for (const PosSessionState &record : records) {
        // A locked session comes without a client, as it does when a staff member is signed out.
        m_controller->build(
            record, record.phase == PosSessionPhase::authenticated ? m_client : nullptr);
    }
    // In the rows that stay at shift 12, the id may match before the new read has ended, so the
    // end of loading is awaited as well.
    QTRY_COMPARE(m_controller->state().shiftId(), shiftAfter);
    QTRY_VERIFY(!m_controller->state().loading);

    const QByteArray second = pressCashIn(FakeReply::json({}), true);
    QVERIFY(!second.isEmpty());
    QCOMPARE(second == first, sameKey);
}

void TestShiftController::anAnswerAfterANewSessionRecordSettlesItsKey_data()
{
    // A press is a task here and not a finished result, because the test has to act between the
    // request and its answer.
    QTest::addColumn<Press>("press");
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error"); // empty: recorded
    QTest::addColumn<bool>("sameKey");

    FakeReply lost;
    lost.cutShort = true;
    const struct {
        const char *name;
        Press press;
        QString path;
    } writes[] {
        { "cash in", [](ShiftController &c) { return c.recordCashMovement(500, true, "float"); },
            kCashPath },
        { "open", [](ShiftController &c) { return c.openShift(2000, {}); }, "/v2/pos/shifts" },
        { "close", [](ShiftController &c) { return answered(c.closeShift(1800, {})); },
            "/v2/pos/shifts/12/close" },
    };
    // Three writes with three outcomes each give nine rows. Only the lost answers keep their key.
    for (const auto &write : writes) {
        QTest::addRow("%s, lost", write.name)
            << write.press << write.path << lost << posT("en", "top.shift_unconfirmed") << true;
        QTest::addRow("%s, recorded", write.name)
            << write.press << write.path << FakeReply::json({}) << QString() << false;
        QTest::addRow("%s, refused", write.name)
            << write.press << write.path
            << FakeReply::error(422, "VALIDATION_ERROR", "Check the amount")
            << QStringLiteral("Check the amount") << false;
    }
}

// The answer of a press arrives after a new record of the same sign-in: the press still says why
// it failed, and a recorded or refused write no longer holds the key, so the same write typed
// again is a new one.
void TestShiftController::anAnswerAfterANewSessionRecordSettlesItsKey()
{
    QFETCH(Press, press);
    QFETCH(QString, path);
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    QFETCH(bool, sameKey);
    signIn(openShiftAnswer(12));
    m_cloud->on("POST", path, reply);
    // The answer is held back, so the new session record is certain to come while the press is
    // still waiting.
    m_cloud->hold("POST", path);
    QCoro::Task<bool> pressing = press(*m_controller);
    // Waits until the request has reached the service; otherwise the new record could come first
    // and the test would cover another case.
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud->heldCount("POST", path), 1, patientTimeoutMs);

    // The new record's own read waits too, so that the press's answer is what sets the message.
    m_cloud->hold("GET", kShiftPath);
    // Only the busy flag differs, so this is a new record of the same sign-in and the press still
    // belongs to it.
    PosSessionState busy = sessionIn(PosSessionPhase::authenticated);
    busy.busy = true;
    m_controller->build(busy, m_client);
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud->heldCount("GET", kShiftPath), 1, patientTimeoutMs);
    QCOMPARE(m_cloud->releaseAll("POST", path), 1);
    QCOMPARE(await(std::move(pressing)), error.isEmpty());
    // Checked while the new record's read is still held, so the text can come only from the press.
    QCOMPARE(m_controller->state().error, error);
    QCOMPARE(m_cloud->releaseAll("GET", kShiftPath), 1);
    // The next press needs the shift in place. A recorded close has just ended it, and this read
    // brings shift 12 back for the second close.
    QTRY_VERIFY(m_controller->state().shift.has_value() && !m_controller->state().loading);

    m_cloud->on("POST", path, FakeReply::json(openShiftAnswer(12)));
    QVERIFY(await(press(*m_controller)));
    const QList<RecordedRequest> sent = m_cloud->requests("POST", path);
    // Exactly two requests, one for each press. The lost answer is one cut short, since a
    // connection closed with no answer at all can make Qt send the request again by itself.
    QCOMPARE(sent.size(), 2);
    QVERIFY(!sent.first().header("Idempotency-Key").isEmpty());
    QCOMPARE(
        sent.last().header("Idempotency-Key") == sent.first().header("Idempotency-Key"), sameKey);
}

void TestShiftController::aShiftOpenedElsewhereIsReadBeforeARefusal_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QJsonObject>("heldBefore"); // the current shift as this terminal read it
    QTest::addColumn<FakeReply>("openReply");
    QTest::addColumn<int>("reads");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<QString>("error");

    const QJsonObject none { { "shift", QJsonValue::Null } };
    const Operation open = [](ShiftController &c) { QCOMPARE(await(c.openShift(100, {})), false); };
    // A check for a shift gives back the same state the controller shows afterwards, whether it
    // had to read the shift or already held one.
    const Operation ensure = [](ShiftController &c) {
        const std::optional<ShiftState> given = await(c.ensureCurrentShift());
        QCOMPARE(given, std::optional<ShiftState>(c.state()));
    };
    const FakeReply conflict
        = FakeReply::error(409, "SHIFT_ALREADY_OPEN", "A shift is already open.");
    // One read follows the refusal. The shift it finds is shown, and the refusal's message must
    // survive that read.
    QTest::newRow("open refused: a shift is already open")
        << open << none << conflict << 1 << qint64(31) << "A shift is already open.";
    // A refusal that says nothing of an open shift causes no read, so the terminal goes on showing
    // none although the service has one by now.
    QTest::newRow("open refused for another reason")
        << open << none << FakeReply::error(422, "VALIDATION_ERROR", "Check the amount") << 0
        << qint64(0) << "Check the amount";
    QTest::newRow("no shift held") << ensure << none << conflict << 1 << qint64(31) << "";
    // A shift already held is taken as it is: no read is sent and 12 stays, although the service
    // would now answer with 31.
    QTest::newRow("a shift held") << ensure << openShiftAnswer(12) << conflict << 0 << qint64(12)
                                  << "";
}

// Another terminal opened the shift after this one last read it: the refusals for want of a
// shift read it first, and then show it.
void TestShiftController::aShiftOpenedElsewhereIsReadBeforeARefusal()
{
    QFETCH(Operation, operation);
    QFETCH(QJsonObject, heldBefore);
    QFETCH(FakeReply, openReply);
    QFETCH(int, reads);
    QFETCH(qint64, shown);
    QFETCH(QString, error);

    signIn(heldBefore);
    // Changing the answer after the sign-in plays the part of the other terminal: this one still
    // holds what it read before.
    m_cloud->on("GET", kShiftPath, FakeReply::json(openShiftAnswer(31)));
    m_cloud->on("POST", "/v2/pos/shifts", openReply);
    operation(*m_controller);

    QCOMPARE(m_cloud->requests("GET", kShiftPath).size(), reads);
    const ShiftState &state = m_controller->state();
    QCOMPARE(state.shiftId(), shown);
    QCOMPARE(state.error, error);
    QCOMPARE(state.busy, false);
    QCOMPARE(state.loading, false);
}

void TestShiftController::aShiftReadAcrossASignInIsHandedToNoOne_data()
{
    QTest::addColumn<Sessions>("sessions");
    QTest::addColumn<bool>("handed");
    const PosSessionState here = sessionIn(PosSessionPhase::authenticated);
    PosSessionState otherRestaurant = here;
    otherRestaurant.restaurantId = 8;
    PosSessionState otherStaff = here;
    otherStaff.staffNo = QStringLiteral("1002");
    PosSessionState busy = here;
    busy.busy = true;
    QTest::newRow("another restaurant") << Sessions { otherRestaurant } << false;
    QTest::newRow("another staff member") << Sessions { otherStaff } << false;
    // The staff member is the same before and after, but the lock in between is enough to end a
    // waiting check. The key of an unconfirmed write, by contrast, outlives such a lock.
    QTest::newRow("signed out and in again")
        << Sessions { sessionIn(PosSessionPhase::locked), here } << false;
    QTest::newRow("a new record of the same sign-in") << Sessions { busy } << true;
}

// A check for a shift (the settlement's, the drawer's) reads the current shift, and a sign-in or
// a change of restaurant comes while it waits; the new session's own read answers first, with
// its shift 77. The check began for the earlier one: it is handed nothing.
void TestShiftController::aShiftReadAcrossASignInIsHandedToNoOne()
{
    QFETCH(Sessions, sessions);
    QFETCH(bool, handed);
    signIn({ { "shift", QJsonValue::Null } });
    m_cloud->on("GET", kShiftPath, FakeReply::json(openShiftAnswer(77)));
    m_cloud->hold("GET", kShiftPath);
    auto ensuring = m_controller->ensureCurrentShift();
    // The check's own read is now the first one held, at position 0. The new session's read
    // becomes the second, at position 1.
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud->heldCount("GET", kShiftPath), 1, patientTimeoutMs);
    for (const PosSessionState &session : sessions) {
        m_controller->build(
            session, session.phase == PosSessionPhase::authenticated ? m_client : nullptr);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_cloud->heldCount("GET", kShiftPath), 2, patientTimeoutMs);
    // Releases the second read first, so the new session has its shift before the earlier read is
    // answered.
    QVERIFY(m_cloud->releaseOne("GET", kShiftPath, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_controller->shiftId(), 77, patientTimeoutMs);
    QCOMPARE(m_cloud->releaseAll("GET", kShiftPath), 1);
    const std::optional<ShiftState> given = await(std::move(ensuring));
    // Both reads answer with shift 77, so the id cannot tell them apart. What counts is whether
    // the check is given anything at all.
    QCOMPARE(given.has_value(), handed);
    if (given)
        QCOMPARE(given->shiftId(), 77);
}

void TestShiftController::laterReadMakesAnEarlierRefreshStale()
{
    signIn({ { "shift", QJsonValue::Null } });
    FakeReply slowShift = FakeReply::json(openShiftAnswer(44));
    // The delay lets the report requested later answer first, which is the order this test is
    // about.
    slowShift.delayMs = 200;
    m_cloud->on("GET", kShiftPath, slowShift);
    m_cloud->on("GET", "/v2/pos/shifts/current/x-report",
        FakeReply::json({ { "methods", QJsonArray {} } }));

    // The refresh must start before the report: the later call is the one that makes the earlier
    // one stale.
    auto refresh = m_controller->refresh();
    QCOMPARE(m_controller->state().loading, true);
    QVERIFY(await(m_controller->loadXReport()).has_value());
    // The loader's completion clears loading although the refresh has not answered yet.
    QCOMPARE(m_controller->state().loading, false);

    // The refresh answers later and is stale: the shift record stays as it was.
    await(std::move(refresh));
    // The one read shows that the refresh did go out and that its answer with shift 44 was set
    // aside, not that it was never sent.
    QCOMPARE(m_cloud->requests("GET", kShiftPath).size(), 1);
    QCOMPARE(m_controller->state().shift.has_value(), false);
    QCOMPARE(m_controller->state().loading, false);
}

void TestShiftController::failures_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("unauthorized");
    // True in every row: none of these failures may take away the shift the terminal holds.
    QTest::addColumn<bool>("keepsShift");

    const FakeReply expired = FakeReply::error(401, "UNAUTHORIZED", "Session expired");
    const FakeReply conflict = FakeReply::error(409, "SHIFT_ALREADY_OPEN", "A shift is open.");
    FakeReply dropped;
    dropped.drop = true;
    // A read that got no answer shows the plain network message. The text about an unconfirmed
    // write is kept for writes, where something may have been recorded.
    const QString network = PosApiException::networkErrorMessage();

    // An expired session is reported once through the callback and leaves the error empty, for
    // reads and for the cash movement alike.
    QTest::newRow("loader 401 leaves no error")
        << Operation([](ShiftController &c) { QCOMPARE(await(c.loadXReport()), std::nullopt); })
        << QByteArray("GET") << "/v2/pos/shifts/current/x-report" << expired << "" << 1 << true;
    QTest::newRow("refresh 401") << Operation([](ShiftController &c) { await(c.refresh()); })
                                 << QByteArray("GET") << kShiftPath << expired << "" << 1 << true;
    QTest::newRow("refresh without an answer")
        << Operation([](ShiftController &c) { await(c.refresh()); }) << QByteArray("GET")
        << kShiftPath << dropped << network << 0 << true;
    // This refusal makes the controller read the current shift. The sign-in's answer is still
    // scripted, so shift 12 is read again and stays.
    QTest::newRow("open refused") << Operation([](ShiftController &c) {
        QCOMPARE(await(c.openShift(1, {})), false);
    }) << QByteArray("POST") << "/v2/pos/shifts"
                                  << conflict << "A shift is open." << 0 << true;
    QTest::newRow("close refused")
        << Operation([](ShiftController &c) { QCOMPARE(await(c.closeShift(1, {})), std::nullopt); })
        << QByteArray("POST") << "/v2/pos/shifts/12/close" << conflict << "A shift is open." << 0
        << true;
    QTest::newRow("cash movement 401") << Operation([](ShiftController &c) {
        QCOMPARE(await(c.recordCashMovement(5, true, "r")), false);
    }) << QByteArray("POST") << "/v2/pos/cash-drawer-events"
                                       << expired << "" << 1 << true;
    // The message reaches the caller as the result and is also left in the state.
    QTest::newRow("drawer refused gives the message")
        << Operation([](ShiftController &c) {
               QCOMPARE(await(c.openCashDrawer("t")), std::optional<QString>("Approval required"));
           })
        << QByteArray("POST") << "/v2/pos/cash-drawer-events"
        << FakeReply::error(403, "APPROVAL_REQUIRED", "Approval required") << "Approval required"
        << 0 << true;
}

void TestShiftController::failures()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    QFETCH(int, unauthorized);
    QFETCH(bool, keepsShift);

    signIn(openShiftAnswer(12));
    // Set after the sign-in, because the refresh rows replace the answer of the very path the
    // sign-in reads.
    m_cloud->on(method, path, reply);
    operation(*m_controller);

    const ShiftState &state = m_controller->state();
    QCOMPARE(state.error, error);
    // An exact count, so a session reported as expired twice fails the row too.
    QCOMPARE(m_unauthorized, unauthorized);
    QCOMPARE(state.busy, false);
    QCOMPARE(state.loading, false);
    QCOMPARE(state.shift.has_value(), keepsShift);
}

void TestShiftController::answersOfAnEarlierSessionAreDropped()
{
    signIn({ { "shift", QJsonValue::Null } });
    FakeReply slowOpen = FakeReply::json(openShiftAnswer(70));
    // Both answers take 150 ms, which leaves time to sign out before either one arrives.
    slowOpen.delayMs = 150;
    m_cloud->on("POST", "/v2/pos/shifts", slowOpen);
    FakeReply slowExpiry = FakeReply::error(401, "UNAUTHORIZED", "Session expired");
    slowExpiry.delayMs = 150;
    m_cloud->on("GET", "/v2/pos/payment-methods", slowExpiry);

    // Both tasks send their requests as soon as they are called; awaiting them later only collects
    // the results.
    auto open = m_controller->openShift(100, {});
    auto methods = m_controller->loadPaymentMethods();
    QCOMPARE(m_controller->state().busy, true);
    // The staff member signs out while both requests are on their way.
    m_controller->build(sessionIn(PosSessionPhase::locked), nullptr);
    QCOMPARE(m_controller->state(), ShiftState::idle);

    // The caller still learns that the opening was recorded, since the service did record it.
    // Shift 70 must not appear in the state, which now belongs to another session.
    QCOMPARE(await(std::move(open)), true);
    QCOMPARE(await(std::move(methods)), std::nullopt);
    QCOMPARE(m_controller->state(), ShiftState::idle);
    // The old session's 401 does not sign out whoever is signed in now.
    QCOMPARE(m_unauthorized, 0);
}

// Runs the tests with a core application, which provides the event loop that networking needs
// without a display. The include below it brings in the moc code, needed because the test class is
// declared in a source file.
QTEST_GUILESS_MAIN(TestShiftController)
#include "tst_shift_controller.moc"
