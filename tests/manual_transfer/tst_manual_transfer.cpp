// Bank-transfer review: the request records, the summary poll and the review controller against
// the loopback service, and a review at the demo restaurant.
#include "auth/session_test_fixture.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_transfers.h"
#include "features/manual_transfer/application/manual_transfer_controller.h"
#include "features/manual_transfer/application/manual_transfer_summary_controller.h"
#include "features/manual_transfer/domain/manual_transfer_request.h"
#include "support/settled.h"

#include <QImage>
#include <QSignalSpy>

#include <ctime>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Also the prefix of the detail, review, confirm, reject and proof routes.
const QString kRequests = QStringLiteral("/v2/pos/terminals/manual-transfer-requests");
const QString kSummary = QStringLiteral("/v2/pos/terminals/manual-transfer-summary");

// The default permission is the one the summary needs; a test passes another list to take it away.
PosSessionState signedIn(QStringList permissions = { QStringLiteral("payment.read") })
{
    PosSessionState session;
    session.phase = PosSessionPhase::authenticated;
    session.permissions = std::move(permissions);
    return session;
}

PosSessionState signedOut()
{
    PosSessionState session;
    session.phase = PosSessionPhase::locked;
    return session;
}

// Carries only what the controller tests look at. Everything else is missing, so the defaults of
// the record apply.
QJsonObject requestJson(qint64 id, const char *status)
{
    return { { "id", id }, { "status", status }, { "order_no", QStringLiteral("O-%1").arg(id) } };
}

QJsonObject listOf(std::initializer_list<QJsonObject> requests)
{
    QJsonArray items;
    for (const QJsonObject &request : requests)
        items.append(request);
    return { { "items", items }, { "total", int(items.size()) } };
}

// Flattens a record into one line so that a table row can state the whole expected result. A
// missing time shows as "-", and the last two places are R for canReview and C for canResolve, or
// "-" where not allowed.
QString describe(const ManualTransferRequest &request)
{
    QStringList proofs;
    for (const ManualTransferProof &proof : request.proofs)
        proofs.append(QString::number(proof.id));
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7%8")
        .arg(request.id)
        .arg(request.status)
        .arg(request.amountMinor)
        .arg(request.submittedAt ? request.submittedAt->toString(Qt::ISODate) : QStringLiteral("-"))
        .arg(proofs.join(QLatin1Char(',')))
        .arg(request.displayLabel())
        .arg(request.canReview() ? QLatin1Char('R') : QLatin1Char('-'))
        .arg(request.canResolve() ? QLatin1Char('C') : QLatin1Char('-'));
}

} // namespace

// Lets FakeReply be a column of a data table. The macro has to stand outside any namespace, hence
// the full name.
Q_DECLARE_METATYPE(quorvale::test::FakeReply)

class TestManualTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestRecords_data();
    void requestRecords();

    void summaryNeedsThePaymentReadRight();
    void summaryAnswers_data();
    void summaryAnswers();
    void summaryKeepsOnlyTheLatestAnswer();
    void summaryStopsPollingOnUnauthorized();

    void confirmationKeepsItsKeyUntilItSucceeds();
    void confirmWhileBusySendsNothing();
    void reviewIsMarkedOnlyWhenAskedAndDue_data();
    void reviewIsMarkedOnlyWhenAskedAndDue();
    void reloadChoosesTheSelection_data();
    void reloadChoosesTheSelection();
    void rejectionNeedsAReason();
    void searchAndStatusFilterReachTheService();
    void failuresAndSessions();

    void reviewAtTheDemoRestaurant();

private:
    // A signed-in review controller whose first list has been loaded.
    ManualTransferController &reviewController(const QJsonObject &firstList);

    // Lives as long as the test object, unlike the members below, which init() makes anew.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<FakeCloud> m_cloud;
    std::shared_ptr<PosApiClient> m_client;
    std::unique_ptr<ManualTransferSummaryController> m_summary;
    std::unique_ptr<ManualTransferController> m_review;
    // Counts the calls both controllers make when the service answers 401.
    int m_unauthorized = 0;
    int m_summaryRefreshes = 0;
    // Detail answers by request id, looked up when the request arrives, so a test may fill it
    // after the controller was built.
    QHash<qint64, FakeReply> m_details;
};

void TestManualTransfer::initTestCase()
{
    prepareSessionTests(m_settingsDir);
    // A time without an offset is local time: pin a zone that is not UTC.
    qputenv("TZ", "Asia/Tokyo");
    // The C library picks up the changed TZ only through this call. Tokyo is nine hours ahead of
    // UTC all year, which fixes the expected times in the record table.
    tzset();
}

// Only constructs the controllers. They have no session or client until a test calls build().
void TestManualTransfer::init()
{
    m_cloud = std::make_unique<FakeCloud>();
    QVERIFY(m_cloud->listen());
    m_client = PosApiClient::forBaseUrl(m_cloud->baseUrl(), "42", "terminal-token", "staff-token");
    m_unauthorized = 0;
    m_summaryRefreshes = 0;
    m_details.clear();
    m_summary = std::make_unique<ManualTransferSummaryController>([this] { ++m_unauthorized; });
    // The second callback stands in for refreshing the summary: it counts the call and finishes at
    // once.
    m_review = std::make_unique<ManualTransferController>([this] { ++m_unauthorized; },
        [this]() -> QCoro::Task<> {
            ++m_summaryRefreshes;
            co_return;
        });
}

// The controllers go first, before the client they were built with and the service behind it.
void TestManualTransfer::cleanup()
{
    m_review.reset();
    m_summary.reset();
    m_client.reset();
    m_cloud.reset();
}

// Returns with the first list and its selected record loaded and the request log emptied, so a
// test counts only the requests it causes itself.
ManualTransferController &TestManualTransfer::reviewController(const QJsonObject &firstList)
{
    m_cloud->on("GET", kRequests, FakeReply::json(firstList));
    // A record of each request; a test scripts other answers in m_details.
    m_cloud->on("GET", kRequests + "/*", [this](const RecordedRequest &request) {
        // The id is part 5 of the path, counting the empty part before the first slash as 0.
        const qint64 id = request.path.section('/', 5, 5).toLongLong();
        return m_details.value(id, FakeReply::json(requestJson(id, "proof_submitted")));
    });
    m_review->build(signedIn(), m_client);
    // QTRY_VERIFY contains a bare return, which would not compile in a function returning a
    // reference, so it sits in a lambda of its own. A timeout is recorded as a failure, but this
    // function still goes on.
    [&] { QTRY_VERIFY(!m_review->state().loading && !m_review->state().detailLoading); }();
    m_cloud->clearRequests();
    return *m_review;
}

// Each row is a service answer and the line describe() has to give for it. Odd values fall back to
// a default instead of failing.
void TestManualTransfer::requestRecords_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // id|status|amount|submitted|proofs|label|flags

    // object() of a document that holds an array is an empty object, so all defaults apply.
    QTest::newRow("not an object reads as empty") << QByteArray("[1,2]") << "0||0|-|||--";
    // Digits in quotes are not a number, so the amount is 0.
    QTest::newRow("amount as digit text")
        << QByteArray(R"({"amount_minor":"250"})") << "0||0|-|||--";
    // Fractions are cut toward zero, not rounded: 250.9 gives 250, and -3.7 below gives -3.
    QTest::newRow("amount fraction") << QByteArray(R"({"amount_minor":250.9})") << "0||250|-|||--";
    QTest::newRow("negative fraction") << QByteArray(R"({"amount_minor":-3.7})") << "0||-3|-|||--";
    // The status is trimmed before it is compared, otherwise neither flag would be set.
    QTest::newRow("status with spaces")
        << QByteArray(R"({"id":4,"status":" proof_submitted "})") << "4|proof_submitted|0|-|||RC";
    // A request under review can be resolved but not put under review again.
    QTest::newRow("reviewing resolves")
        << QByteArray(R"({"status":"reviewing"})") << "0|reviewing|0|-|||-C";
    QTest::newRow("confirmed is done")
        << QByteArray(R"({"status":"confirmed"})") << "0|confirmed|0|-|||--";
    QTest::newRow("time with offset")
        << QByteArray(R"({"submitted_at":"2026-03-01T10:00:00+02:00"})")
        << "0||0|2026-03-01T08:00:00Z|||--";
    // 10:00 in Tokyo is 01:00 UTC.
    QTest::newRow("time without offset is local")
        << QByteArray(R"({"submitted_at":"2026-03-01T10:00:00"})")
        << "0||0|2026-03-01T01:00:00Z|||--";
    // A date means midnight local time, which is 15:00 UTC on the day before.
    QTest::newRow("date alone") << QByteArray(R"({"submitted_at":"2026-03-01"})")
                                << "0||0|2026-02-28T15:00:00Z|||--";
    QTest::newRow("time unreadable") << QByteArray(R"({"submitted_at":"soon"})") << "0||0|-|||--";
    QTest::newRow("time blank") << QByteArray(R"({"submitted_at":"  "})") << "0||0|-|||--";
    // The number and the text in the list are passed over, and the id 9.5 is cut to 9.
    QTest::newRow("proofs skip non-objects")
        << QByteArray(R"({"proofs":[{"id":7},3,{"id":9.5},"x"]})") << "0||0|-|7,9||--";
    QTest::newRow("proofs not a list") << QByteArray(R"({"proofs":{"id":7}})") << "0||0|-|||--";
    // The label is the first of display number, table and order number that is not blank, trimmed.
    QTest::newRow("label from display number")
        << QByteArray(R"({"display_number":" A7 ","table_name":"T1","order_no":"O-1"})")
        << "0||0|-||A7|--";
    QTest::newRow("label from table")
        << QByteArray(R"({"table_name":"T1","order_no":"O-1"})") << "0||0|-||T1|--";
    // Empty text and a lone space both count as blank, and an order number sent as a number is
    // turned into text.
    QTest::newRow("label from order number")
        << QByteArray(R"({"display_number":"","table_name":" ","order_no":1042})")
        << "0||0|-||1042|--";
}

void TestManualTransfer::requestRecords()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(describe(ManualTransferRequest::fromJson(QJsonDocument::fromJson(json).object())),
        expected);
}

// Follows one controller through three sessions: without the right it stays empty and silent, with
// it it polls, and signing out clears what was loaded.
void TestManualTransfer::summaryNeedsThePaymentReadRight()
{
    m_cloud->on("GET", kSummary,
        FakeReply::json({ { "pending_review_count", 2 }, { "enabled", true },
            { "navigation_visible", true } }));
    m_summary->build(signedIn({ QStringLiteral("payment.create") }), m_client);
    QCOMPARE(m_summary->state(), ManualTransferSummaryState::empty);
    QVERIFY(!m_summary->polling());
    // Without the right, even an explicit refresh sends no request.
    await(m_summary->refresh());
    QVERIFY(settled());
    QCOMPARE(m_cloud->requests().size(), 0);

    m_summary->build(signedIn(), m_client);
    // A session with the right starts from initial rather than empty, and stays there until the
    // first answer arrives.
    QCOMPARE(m_summary->state(), ManualTransferSummaryState::initial);
    QVERIFY(m_summary->polling());
    QTRY_VERIFY(m_summary->state().loaded);
    QCOMPARE(m_summary->state().pendingReviewCount, 2);
    QVERIFY(m_summary->state().navigationVisible);

    m_summary->build(signedOut(), m_client);
    QCOMPARE(m_summary->state(), ManualTransferSummaryState::empty);
    QVERIFY(!m_summary->polling());
}

// The expected text lists loaded, enabled, count and navigation as the test joins them.
void TestManualTransfer::summaryAnswers_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("expected"); // loaded enabled count navigation

    // A count below zero is shown as 0, while the flags beside it are still taken.
    QTest::newRow("negative count") << FakeReply::json(
        { { "pending_review_count", -3 }, { "enabled", true }, { "navigation_visible", true } })
                                    << "1 1 0 1";
    // The flags accept JSON booleans only, so "true" and 1 both read as off; the count 4.8 is cut
    // to 4.
    QTest::newRow("flags as text") << FakeReply::json(
        { { "pending_review_count", 4.8 }, { "enabled", "true" }, { "navigation_visible", 1 } })
                                   << "1 0 4 0";
    // An empty object is a valid answer: it replaces the 5 from before with zero and turns both
    // flags off.
    QTest::newRow("nothing given") << FakeReply::json({}) << "1 0 0 0";
    // What was shown before stays: a count that is not a number, and failures.
    QTest::newRow("count as text")
        << FakeReply::json({ { "pending_review_count", "4" } }) << "1 1 5 1";
    QTest::newRow("500") << FakeReply::error(500, "INTERNAL", "Boom") << "1 1 5 1";
    QTest::newRow("403") << FakeReply::error(403, "FORBIDDEN", "No") << "1 1 5 1";
}

void TestManualTransfer::summaryAnswers()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, expected);

    // The first answer always gives "1 1 5 1". A row that expects the same text therefore says
    // that its reply changed nothing.
    m_cloud->onSequence("GET", kSummary,
        { FakeReply::json({ { "pending_review_count", 5 }, { "enabled", true },
              { "navigation_visible", true } }),
            reply });
    m_summary->build(signedIn(), m_client);
    QTRY_VERIFY(m_summary->state().loaded);
    await(m_summary->refresh());
    const ManualTransferSummaryState &state = m_summary->state();
    QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                 .arg(int(state.loaded))
                 .arg(int(state.enabled))
                 .arg(state.pendingReviewCount)
                 .arg(int(state.navigationVisible)),
        expected);
    // Neither 403 nor 500 is treated as the end of the session; that is left to 401.
    QCOMPARE(m_unauthorized, 0);
}

// Three refreshes overlap, and their answers come back in another order: the third at once, the
// first after 200 ms, the failure of the second after 250 ms. Only the third may count.
void TestManualTransfer::summaryKeepsOnlyTheLatestAnswer()
{
    FakeReply slow = FakeReply::json({ { "pending_review_count", 1 }, { "enabled", true } });
    slow.delayMs = 200;
    FakeReply slowFailure = FakeReply::error(500, "INTERNAL", "Boom");
    slowFailure.delayMs = 250;
    // The leading reply serves the load that build() starts, which leaves the next three for the
    // refreshes below.
    m_cloud->onSequence("GET", kSummary,
        { FakeReply::json({ { "pending_review_count", 0 } }), slow, slowFailure,
            FakeReply::json({ { "pending_review_count", 2 }, { "enabled", true } }) });
    m_summary->build(signedIn(), m_client);
    QTRY_VERIFY(m_summary->state().loaded);

    // The calls are not awaited here, so all three are under way together.
    auto first = m_summary->refresh();
    auto second = m_summary->refresh();
    auto third = m_summary->refresh();
    await(std::move(third));
    await(std::move(first));
    await(std::move(second));
    // A count of 1 would mean that the late first answer had overwritten the newer one.
    QCOMPARE(m_summary->state().pendingReviewCount, 2);
    QVERIFY(m_summary->state().enabled);
}

void TestManualTransfer::summaryStopsPollingOnUnauthorized()
{
    m_cloud->on("GET", kSummary, FakeReply::error(401, "UNAUTHORIZED", "Expired"));
    m_summary->build(signedIn(), m_client);
    QVERIFY(m_summary->polling());
    // The controller reports the 401 through its callback once and then ends its own poll.
    QTRY_COMPARE(m_unauthorized, 1);
    QVERIFY(!m_summary->polling());
}

// A confirmation that failed may still have reached the service, so a retry repeats its
// idempotency key. Only a success retires the key, and the next confirmation of the same request
// gets a new one.
void TestManualTransfer::confirmationKeepsItsKeyUntilItSucceeds()
{
    ManualTransferController &controller
        = reviewController(listOf({ requestJson(5, "proof_submitted") }));
    const QString confirmPath = kRequests + "/5/confirm";
    // Two failures, then two successes: attempts one to three have to share a key, and the fourth
    // starts another.
    m_cloud->onSequence("POST", confirmPath,
        { FakeReply::error(500, "INTERNAL", "Boom"), FakeReply::error(502, "GATEWAY", "Gateway"),
            FakeReply::json({}), FakeReply::json({}) });

    QVERIFY(!await(controller.confirm(5)));
    QCOMPARE(controller.state().error, QStringLiteral("Boom"));
    QVERIFY(!await(controller.confirm(5)));
    QVERIFY(await(controller.confirm(5)));
    // The two failures before did not refresh the summary.
    QCOMPARE(m_summaryRefreshes, 1);
    // The success reloaded the list and the selected record.
    QCOMPARE(m_cloud->requests("GET", kRequests).size(), 1);
    // Confirming again after the success counts as a new action, so it is sent.
    QVERIFY(await(controller.confirm(5)));

    const QList<RecordedRequest> sent = m_cloud->requests("POST", confirmPath);
    QCOMPARE(sent.size(), 4);
    const QByteArray key = sent[0].header("Idempotency-Key");
    // The request id is part of the key, so different requests do not share one.
    QVERIFY(key.startsWith("pos-manual-transfer-confirm-5-"));
    QCOMPARE(sent[1].header("Idempotency-Key"), key);
    QCOMPARE(sent[2].header("Idempotency-Key"), key);
    QVERIFY(sent[3].header("Idempotency-Key") != key);
    QCOMPARE(sent[3].json(), QJsonObject());

    // The key of a failed confirmation survives a new session.
    m_cloud->on("POST", kRequests + "/6/confirm", FakeReply::error(503, "BUSY", "Busy"));
    QVERIFY(!await(controller.confirm(6)));
    // Building again starts a new session state on the same controller; the pending key for
    // request 6 is kept outside of it.
    controller.build(signedIn(), m_client);
    QVERIFY(!await(controller.confirm(6)));
    const QList<RecordedRequest> six = m_cloud->requests("POST", kRequests + "/6/confirm");
    QCOMPARE(six.size(), 2);
    QCOMPARE(six[0].header("Idempotency-Key"), six[1].header("Idempotency-Key"));
}

void TestManualTransfer::confirmWhileBusySendsNothing()
{
    ManualTransferController &controller
        = reviewController(listOf({ requestJson(5, "proof_submitted") }));
    // The delay keeps the first confirmation open while the calls below are tried.
    FakeReply slow = FakeReply::json({});
    slow.delayMs = 150;
    m_cloud->on("POST", kRequests + "/5/confirm", slow);
    m_cloud->on("POST", kRequests + "/5/reject", FakeReply::json(requestJson(5, "rejected")));

    // The call runs up to its first wait before it returns, so busy is already set on the next
    // line.
    auto first = controller.confirm(5);
    QVERIFY(controller.state().busy);
    QVERIFY(!await(controller.confirm(5)));
    // One flag covers both actions: a rejection is refused while a confirmation is under way.
    QVERIFY(!await(controller.reject(5, "wrong amount")));
    QVERIFY(await(std::move(first)));
    QCOMPARE(controller.state().busy, false);
    QCOMPARE(m_cloud->requests("POST", kRequests + "/5/confirm").size(), 1);
    QCOMPARE(m_cloud->requests("POST", kRequests + "/5/reject").size(), 0);
}

// marked tells whether a review request has to be sent. That takes both the wish to review and the
// status proof_submitted.
void TestManualTransfer::reviewIsMarkedOnlyWhenAskedAndDue_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("review");
    QTest::addColumn<bool>("marked");

    QTest::newRow("new proof, review") << "proof_submitted" << true << true;
    QTest::newRow("new proof, only read") << "proof_submitted" << false << false;
    QTest::newRow("already reviewing") << "reviewing" << true << false;
    QTest::newRow("awaiting transfer") << "awaiting_transfer" << true << false;
}

void TestManualTransfer::reviewIsMarkedOnlyWhenAskedAndDue()
{
    QFETCH(QString, status);
    QFETCH(bool, review);
    QFETCH(bool, marked);

    // The empty list leaves nothing selected, so request 8 is opened only by the call below.
    ManualTransferController &controller = reviewController(listOf({}));
    m_details.insert(8, FakeReply::json(requestJson(8, status.toLatin1().constData())));
    m_cloud->on("POST", kRequests + "/8/review", FakeReply::json(requestJson(8, "reviewing")));

    await(controller.select(8, review));
    QCOMPARE(m_cloud->requests("POST", kRequests + "/8/review").size(), marked ? 1 : 0);
    QCOMPARE(controller.state().selectedId, 8);
    QVERIFY(controller.state().detail);
    // When the review is marked, the detail shown comes from the answer to that request, not from
    // the record loaded before it.
    QCOMPARE(controller.state().detail->status, marked ? QStringLiteral("reviewing") : status);
    QCOMPARE(controller.state().detailLoading, false);
}

// A selected value of 0 stands for no selection.
void TestManualTransfer::reloadChoosesTheSelection_data()
{
    QTest::addColumn<QJsonObject>("reloaded");
    QTest::addColumn<bool>("keepSelection");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<qint64>("total");

    const QJsonObject both = listOf({ requestJson(1, "reviewing"), requestJson(2, "reviewing") });
    QTest::newRow("selection still listed") << both << true << qint64(2) << qint64(2);
    QTest::newRow("selection not kept") << both << false << qint64(1) << qint64(2);
    // Request 2 is no longer listed, so the selection falls to the first entry, 3.
    QTest::newRow("selection gone")
        << listOf({ requestJson(3, "reviewing") }) << true << qint64(3) << qint64(1);
    QTest::newRow("empty list") << listOf({}) << true << qint64(0) << qint64(0);
    // A total that is not a number is replaced by the number of items, here 2 instead of 40.
    QJsonObject textTotal = both;
    textTotal.insert("total", "40");
    QTest::newRow("total as text counts the list") << textTotal << true << qint64(2) << qint64(2);
    // The service may know more requests than it lists, so a numeric total is taken as given.
    QJsonObject bigger = both;
    bigger.insert("total", 140);
    QTest::newRow("total beyond the page") << bigger << true << qint64(2) << qint64(140);
}

void TestManualTransfer::reloadChoosesTheSelection()
{
    QFETCH(QJsonObject, reloaded);
    QFETCH(bool, keepSelection);
    QFETCH(qint64, selected);
    QFETCH(qint64, total);

    ManualTransferController &controller
        = reviewController(listOf({ requestJson(1, "reviewing"), requestJson(2, "reviewing") }));
    QCOMPARE(controller.state().selectedId, 1); // the first one is chosen at first
    // Moves away from the default choice. With 1 still selected, keeping the selection and falling
    // back to the first entry would look the same.
    await(controller.select(2, false));
    m_cloud->on("GET", kRequests, FakeReply::json(reloaded));
    // Drops the requests of the setup, so the counts below belong to the reload alone.
    m_cloud->clearRequests();

    await(controller.refresh(keepSelection));
    const ManualTransferState &state = controller.state();
    QCOMPARE(state.selectedId, selected);
    QCOMPARE(state.total, total);
    QCOMPARE(state.refreshing, false);
    // With nothing selected, the old detail is cleared and no record is fetched; otherwise exactly
    // one is.
    if (selected == 0) {
        QVERIFY(!state.detail);
        QCOMPARE(m_cloud->requests("GET", kRequests + "/*").size(), 0);
    } else {
        QCOMPARE(state.detail->id, selected);
        QCOMPARE(m_cloud->requests("GET", kRequests + "/*").size(), 1);
    }
}

void TestManualTransfer::rejectionNeedsAReason()
{
    ManualTransferController &controller
        = reviewController(listOf({ requestJson(5, "reviewing") }));
    QJsonObject rejected = requestJson(5, "rejected");
    rejected.insert("rejection_reason", "Wrong amount");
    m_cloud->on("POST", kRequests + "/5/reject", FakeReply::json(rejected));

    // A reason of only white space is refused before a request is made.
    QVERIFY(!await(controller.reject(5, " \t ")));
    QCOMPARE(m_cloud->requests().size(), 0);

    // The reload that follows reads the list as the service now has it.
    m_cloud->on("GET", kRequests, FakeReply::json(listOf({ rejected })));
    m_details.insert(5, FakeReply::json(rejected));
    QVERIFY(await(controller.reject(5, "  Wrong amount ")));
    const QList<RecordedRequest> sent = m_cloud->requests("POST", kRequests + "/5/reject");
    QCOMPARE(sent.size(), 1);
    // The reason is sent without the spaces around it.
    QCOMPARE(sent[0].json(), (QJsonObject { { "reason", "Wrong amount" } }));
    QCOMPARE(controller.state().detail->status, QStringLiteral("rejected"));
    // The list entry comes from the reload, the detail from the record: both have to show the
    // rejection.
    QCOMPARE(controller.state().items.value(0).rejectionReason, QStringLiteral("Wrong amount"));
    QCOMPARE(m_summaryRefreshes, 1);
}

void TestManualTransfer::searchAndStatusFilterReachTheService()
{
    ManualTransferController &controller = reviewController(listOf({}));

    // Trimmed before it is stored, which is why the next call counts as unchanged.
    await(controller.setQuery(QStringLiteral("  fish & chips + tea ")));
    await(controller.setQuery(QStringLiteral("fish & chips + tea"))); // unchanged: no reload
    // Changing the status keeps the search text, so the second request carries both.
    await(controller.setStatusFilter(QStringLiteral("proof_submitted")));
    await(controller.setStatusFilter(QStringLiteral("proof_submitted")));
    await(controller.setQuery(QString()));

    const QList<RecordedRequest> lists = m_cloud->requests("GET", kRequests);
    // Five calls lead to three requests, because the two that repeat a value send nothing.
    QCOMPARE(lists.size(), 3);
    // The & and + have to be escaped on the way: unescaped, & would end the parameter and + could
    // be read as a space.
    QCOMPARE(lists[0].query.queryItemValue("q", QUrl::FullyDecoded),
        QStringLiteral("fish & chips + tea"));
    QVERIFY(!lists[0].query.hasQueryItem("status"));
    QCOMPARE(lists[1].query.queryItemValue("status"), QStringLiteral("proof_submitted"));
    QCOMPARE(lists[1].query.queryItemValue("q", QUrl::FullyDecoded),
        QStringLiteral("fish & chips + tea"));
    QCOMPARE(lists[1].query.queryItemValue("page"), QStringLiteral("1"));
    QCOMPARE(lists[1].query.queryItemValue("page_size"), QStringLiteral("100"));
    // An empty search leaves the parameter out instead of sending it blank.
    QVERIFY(!lists[2].query.hasQueryItem("q"));
    QCOMPARE(controller.state().query, QString());
}

void TestManualTransfer::failuresAndSessions()
{
    // Without a client nothing is sent and nothing changes.
    m_review->build(signedOut(), m_client);
    // Each call returns normally: refresh and select do nothing, and loadProof gives an empty
    // array.
    await(m_review->refresh());
    await(m_review->select(3, true));
    QCOMPARE(await(m_review->loadProof(3, 4)), QByteArray());
    QCOMPARE(m_review->state(), ManualTransferState::idle);
    QCOMPARE(m_cloud->requests().size(), 0);

    ManualTransferController &controller
        = reviewController(listOf({ requestJson(5, "reviewing") }));
    // A 401 signs out and leaves no error; another failure keeps the list with its message.
    m_cloud->on("GET", kRequests, FakeReply::error(401, "UNAUTHORIZED", "Expired"));
    await(controller.refresh());
    QCOMPARE(m_unauthorized, 1);
    QCOMPARE(controller.state().error, QString());
    // The flag is lowered after a failure too; left up, the page would go on showing a reload.
    QCOMPARE(controller.state().refreshing, false);
    m_details.insert(5, FakeReply::error(500, "INTERNAL", "Boom"));
    // The failed detail leaves its message in the state, while the list loaded earlier stays.
    await(controller.select(5, true));
    QCOMPARE(controller.state().error, QStringLiteral("Boom"));
    QCOMPARE(controller.state().detailLoading, false);
    QCOMPARE(controller.state().items.size(), 1);

    // Proof failures reach the caller and leave the state alone.
    m_cloud->on("GET", kRequests + "/5/proofs/9", FakeReply::error(401, "UNAUTHORIZED", "No"));
    // Unlike refresh and select, loadProof lets the exception through to the caller.
    QVERIFY_THROWS_EXCEPTION(PosApiException, await(controller.loadProof(5, 9)));
    // Still 1 from the list above: a 401 on a proof is not reported as the end of the session.
    QCOMPARE(m_unauthorized, 1);

    // The answer of an earlier session is dropped.
    FakeReply slow = FakeReply::json(listOf({ requestJson(7, "reviewing") }));
    // Long enough for the session to change while the answer is still on its way.
    slow.delayMs = 150;
    m_cloud->on("GET", kRequests, slow);
    // Left running on purpose; the next line ends the session it belongs to.
    auto stale = controller.refresh();
    controller.build(signedOut(), m_client);
    await(std::move(stale));
    // Request 7 must not appear in the state of the signed-out session.
    QCOMPARE(controller.state(), ManualTransferState::idle);
}

// Goes through pairing, login, review and sign-out with the controllers taken from the device's
// scope, so it also covers how session, summary and review are wired together.
void TestManualTransfer::reviewAtTheDemoRestaurant()
{
    SessionDevice device;
    DemoRestaurant restaurant(device.cloud, quint16(9));
    // Gives access to the records on the service side, to check them apart from what the
    // controller shows.
    auto *transfers = restaurant.findChild<DemoTransfers *>();
    QVERIFY(transfers);
    PosSessionController &session = device.start();
    await(session.pair(QStringLiteral("en"), QLatin1String(DemoRestaurant::pairingCode)));
    await(session.login(QStringLiteral("en"), QLatin1String(DemoRestaurant::cashierStaffNo),
        PosLoginMethod::pin, QLatin1String(DemoRestaurant::cashierPin)));
    QCOMPARE(session.state().phase, PosSessionPhase::authenticated);

    ManualTransferSummaryController &summary
        = device.scope->read(manualTransferSummaryControllerProvider);
    ManualTransferController &review = device.scope->read(manualTransferControllerProvider);
    // Nothing calls build() here: both controllers load because the session is authenticated.
    QTRY_VERIFY(summary.state().loaded);
    QCOMPARE(summary.state().pendingReviewCount, 2);
    QVERIFY(summary.state().navigationVisible);
    QTRY_VERIFY(!review.state().loading && !review.state().detailLoading);
    QCOMPARE(review.state().items.size(), 4); // the active ones

    const qint64 first = DemoTransfers::firstProofRequestId;
    // Asking for a review of a new proof also marks it, so the status has already moved on when
    // this returns.
    await(review.select(first, true));
    QCOMPARE(review.state().detail->status, QStringLiteral("reviewing"));
    QCOMPARE(review.state().detail->proofs.size(), 1);
    const QByteArray png = await(review.loadProof(first, review.state().detail->proofs[0].id));
    // Decoding the bytes shows that a real picture arrived and not just a non-empty answer.
    QImage slip;
    QVERIFY(slip.loadFromData(png, "PNG"));
    QVERIFY(slip.width() > 100);

    QVERIFY(await(review.confirm(first)));
    // Read from the service's own record, so the confirmation is known to have arrived there.
    QCOMPARE(transfers->request(first).value("status").toString(), QStringLiteral("confirmed"));
    // The summary follows without a call from the test: a successful confirmation refreshes it,
    // and the confirmed request leaves the list of active ones, 4 down to 3.
    QCOMPARE(summary.state().pendingReviewCount, 1);
    QCOMPARE(review.state().items.size(), 3);

    const qint64 second = DemoTransfers::secondProofRequestId;
    QVERIFY(await(review.reject(second, QStringLiteral("Slip is unreadable"))));
    QCOMPARE(summary.state().pendingReviewCount, 0);

    // Rejected requests are not among the active ones, so the filter has to be set to find this
    // one again.
    await(review.setStatusFilter(QStringLiteral("rejected")));
    await(review.setQuery(QStringLiteral("terrace")));
    // The filter and the search apply together, and "terrace" finds "Terrace 1" in spite of the
    // capital.
    QCOMPARE(review.state().items.size(), 1);
    QCOMPARE(review.state().items[0].displayLabel(), QStringLiteral("Terrace 1"));

    // Signing out returns both to their first state and ends the poll.
    session.signOut();
    QCOMPARE(summary.state(), ManualTransferSummaryState::empty);
    QVERIFY(!summary.polling());
    QCOMPARE(review.state(), ManualTransferState::idle);
}

// No GUI application is needed: QImage decodes the slip without one.
QTEST_GUILESS_MAIN(TestManualTransfer)
#include "tst_manual_transfer.moc"
