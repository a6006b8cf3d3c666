// The print queue processor on its own: rows stored straight into the queue file, printed on a
// loopback printer, with the service's lease behind FakeCloud.
#include "lease_rig.h"
#include "shared/printing/dispatch/pos_print_executor_identity.h"
#include "support/settled.h"
#include "support/stalled_listener.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using Fault = FakeLeaseService::Fault;
using State = FakeLeaseService::State;

namespace {

// The job number recurs as literal text in the keys, tokens and request paths below ("tok-501-1",
// "/v2/pos/print-jobs/501/start"), so changing it here means changing those too.
constexpr qint64 kJob = 501;
const QString kMarker = QStringLiteral("JOB-501");
// The queue's dedupe key for the row that storeLeasedJob() stores: job 501, dispatch generation 1.
// It has to agree with the arguments given to enqueuePrintJob(), or process() would select no row.
const QString kKey = QStringLiteral("print_job:501:dispatch:1");

// Job 501 leased to this terminal and stored as the dispatcher stores it.
void storeLeasedJob(LeaseRig &rig, const QJsonObject &ticket = LeaseRig::ticket(kMarker))
{
    // The service must know the job before it can lease it.
    rig.service.addJob(kJob, ticket);
    // The lease is made out to the executor id of the rig's own scope, the same id the tests later
    // expect in the start and complete reports.
    const QString payload =
        rig.service.leaseDirectly(kJob, rig.scope->read(posPrintExecutorInstanceIdProvider));
    // The generation 1 given here ends up in the row's key as ":dispatch:1", which is what kKey
    // selects.
    await(rig.queue().enqueuePrintJob(kJob, 1, payload));
}

// Reports to the service wait in the same queue file as the print rows, told apart by their type.
QList<QueueRow> reports(const LeaseRig &rig)
{
    return rig.rows(QStringLiteral("sync_action"));
}

// Gives the field of the one expected row. With any other number of rows it returns a text such as
// "<2 rows>", so the comparison fails and shows the count, and first() is not called on an empty
// list.
QString only(const QList<QueueRow> &rows, QString QueueRow::*field)
{
    return rows.size() == 1 ? rows.first().*field : QStringLiteral("<%1 rows>").arg(rows.size());
}

} // namespace

// Apart from leaseFacts(), which only parses text, each test builds its own LeaseRig, so no rows,
// faults or clock changes carry over. A run is usually judged from several sides: the result it
// returns, what the printer received, the row's final status, and the requests or queued reports
// meant for the service.
class TestPrintQueueProcessor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode moves Qt's standard paths to separate test locations, so that the run does not
        // touch the user's own files. It is set before any rig is built.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_print_queue_processor"));
    }

    void leasedJobPrintsOnceAndReportsIt();
    void startRetry_data();
    void startRetry();
    void deferral_data();
    void deferral();
    void leasedJobNeedsTheSessionsClient_data();
    void leasedJobNeedsTheSessionsClient();
    void emptyKeySetRecoversStaleRows();
    void callsWhileBusyMakeOneMorePass();
    void rowsWithoutLease();
    void bookkeepingFailsAfterTheSend_data();
    void bookkeepingFailsAfterTheSend();
    void adapterStatus();
    void leaseFacts_data();
    void leaseFacts();
};

// The plain path in full: the row is claimed, the start is announced, the ticket is printed, and
// the complete report is queued rather than sent by the processor.
void TestPrintQueueProcessor::leasedJobPrintsOnceAndReportsIt()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    storeLeasedJob(rig);
    const QString executor = rig.scope->read(posPrintExecutorInstanceIdProvider);

    const auto result = rig.process({kKey}, rig.client);
    // One row claimed, one printed, none failed, with no message and no retry time.
    QCOMPARE(result, (POSPrintQueueProcessResult{1, 1, 0, false, {}, std::nullopt}));
    QCOMPARE(rig.printedCount(kMarker), 1);
    QCOMPARE(rig.rows(QStringLiteral("print_job")).first().status, QStringLiteral("succeeded"));

    const auto starts = rig.cloud.requests("POST", QStringLiteral("/v2/pos/print-jobs/501/start"));
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.first().header("Idempotency-Key"), QByteArray("print-start-501-1"));
    QCOMPARE(starts.first().json(),
             (QJsonObject{{QStringLiteral("executor_instance_id"), executor},
                          {QStringLiteral("claim_token"), QStringLiteral("tok-501-1")},
                          {QStringLiteral("claim_generation"), 1}}));

    const auto queued = reports(rig);
    // The key consists of the row type, the action and the action's own idempotency key, so a
    // second report of the same completion would carry the same key.
    QCOMPARE(only(queued, &QueueRow::dedupeKey),
             QStringLiteral("sync_action:print_job.complete:print-complete-501-dispatch-1"));
    QCOMPARE(queued.first().priority, 70);
    // The payload is compared as text, so the order of its fields counts as well as their values.
    QCOMPARE(queued.first().payload,
             QStringLiteral("{\"action_type\":\"print_job.complete\",\"print_job_id\":501,"
                            "\"executor_instance_id\":\"%1\",\"claim_token\":\"tok-501-1\","
                            "\"claim_generation\":1}")
                 .arg(executor));

    // The row is no longer pending: the same claim cannot print again.
    QCOMPARE(rig.process({kKey}, rig.client).claimed, 0);
    // The restart shows that the row's status is kept in the queue file and not just in the
    // processor's memory.
    rig.restart();
    QCOMPARE(rig.process({kKey}, rig.client).claimed, 0);
    QCOMPARE(rig.printedCount(kMarker), 1);
    QCOMPARE(reports(rig).size(), 1);
}

void TestPrintQueueProcessor::startRetry_data()
{
    QTest::addColumn<QList<Fault>>("faults");
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("printed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");

    // One fault in the list spoils one call, so the second start is accepted and the job prints.
    QTest::newRow("503, then accepted") << QList<Fault>{Fault::error503} << 2 << 1
                                        << "succeeded" << "";
    // The start is tried twice at most within a run: after the second 500 the row fails and
    // nothing is printed.
    QTest::newRow("500 twice") << QList<Fault>{Fault::error500, Fault::error500} << 2 << 0
                               << "failed" << "boom";
    // A 409 is an answer about the lease itself and not a passing failure, so the start is not
    // tried again.
    QTest::newRow("refused") << QList<Fault>{Fault::error409} << 1 << 0 << "failed"
                             << "lease conflict";
}

// Printing waits for an accepted start. This test checks how often the start is sent and that a
// job whose start never succeeds leaves the printer untouched.
void TestPrintQueueProcessor::startRetry()
{
    QFETCH(QList<Fault>, faults);
    QFETCH(int, starts);
    QFETCH(int, printed);
    QFETCH(QString, status);
    QFETCH(QString, message);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    storeLeasedJob(rig);
    rig.service.setFaults(QStringLiteral("start"), faults);

    const auto result = rig.process({kKey}, rig.client);
    QCOMPARE(result.printed, printed);
    QCOMPARE(result.message, message);
    QCOMPARE(rig.printedCount(kMarker), printed);
    const auto calls = rig.cloud.requests("POST", QStringLiteral("/v2/pos/print-jobs/501/start"));
    QCOMPARE(calls.size(), starts);
    // The retry carries the same key as the first call, which lets the service recognise it as a
    // repeat should the first one have got through.
    for (const auto &call : calls)
        QCOMPARE(call.header("Idempotency-Key"), QByteArray("print-start-501-1"));
    const auto row = rig.rows(QStringLiteral("print_job")).first();
    QCOMPARE(row.status, status);
    // A start the service never accepted is not reported: it offers the job again.
    if (!printed) {
        QVERIFY(reports(rig).isEmpty());
        QCOMPARE(row.lastError, message);
    }
}

void TestPrintQueueProcessor::deferral_data()
{
    QTest::addColumn<Fault>("deferFault");
    QTest::addColumn<bool>("reportQueued");
    QTest::addColumn<bool>("nextRetryKnown");

    // Only an answered deferral brings the time of the next attempt. A refusal is final, so
    // nothing is queued; a failure or silence leaves the outcome open, so the deferral is queued
    // to be sent later.
    QTest::newRow("answered") << Fault::none << false << true;
    QTest::newRow("refused") << Fault::error409 << false << false;
    QTest::newRow("service fails") << Fault::error500 << true << false;
    QTest::newRow("not answered") << Fault::drop << true << false;
}

// The printer cannot be reached, so the job is handed back to the service with a deferral. The
// four cases differ only in how the service takes it; the row's end state and the content of the
// request are the same in each.
void TestPrintQueueProcessor::deferral()
{
    QFETCH(Fault, deferFault);
    QFETCH(bool, reportQueued);
    QFETCH(bool, nextRetryKnown);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    // The printer does not answer the connection.
    StalledListener stalled;
    QVERIFY(stalled.isValid());
    rig.savePrinter(stalled.port());
    storeLeasedJob(rig);
    // Sets the baseline: without a known state free of print failures, the check at the end would
    // not prove that this run caused one.
    await(rig.health().refresh());
    QVERIFY(!rig.health().state().hasActualPrintFailure());
    // The outage makes every defer call go unanswered, whereas the fault list covers only the
    // first call. Fault::none in that list leaves the call alone.
    if (deferFault == Fault::drop)
        rig.service.setOutage(QStringLiteral("defer"), Fault::drop);
    else
        rig.service.setFaults(QStringLiteral("defer"), {deferFault});

    const auto result = rig.process({kKey}, rig.client);
    QCOMPARE(result.claimed, 1);
    QCOMPARE(result.failed, 1);
    // The text comes from the connection attempt that ran out of time, and the deferral passes the
    // same text on as its error_message.
    QVERIFY2(result.message.contains(QLatin1String("timed out")), qPrintable(result.message));
    QCOMPARE(result.nextRetryAt.has_value(), nextRetryKnown);
    if (nextRetryKnown)
        QCOMPARE(*result.nextRetryAt, rig.service.nextAttemptAt);
    // Nothing reached the printer and the service never heard of a start.
    QCOMPARE(rig.cloud.requests("POST", QStringLiteral("/v2/pos/print-jobs/*/start")).size(), 0);
    // Succeeded here means that the row is finished, not that it was printed: the result counts it
    // as failed, yet the terminal must not retry it, because the next attempt comes as a new
    // dispatch from the service.
    QCOMPARE(rig.rows(QStringLiteral("print_job")).first().status, QStringLiteral("succeeded"));

    const auto defer = rig.cloud.requests("POST", QStringLiteral("/v2/pos/print-jobs/501/defer"));
    QVERIFY(!defer.isEmpty());
    QCOMPARE(defer.first().header("Idempotency-Key"), QByteArray("print-defer-501-1"));
    const QJsonObject body = defer.first().json();
    QCOMPARE(body.value(QLatin1String("failure_stage")).toString(), QStringLiteral("connect"));
    QCOMPARE(body.value(QLatin1String("failure_code")).toString(),
             QStringLiteral("PRINTER_CONNECT_FAILED"));
    QCOMPARE(body.value(QLatin1String("error_message")).toString(), result.message);

    const auto queued = reports(rig);
    // A deferral that got an answer, even a refusal, must not be sent a second time from the
    // queue.
    QCOMPARE(queued.size(), reportQueued ? 1 : 0);
    if (reportQueued) {
        QCOMPARE(queued.first().dedupeKey,
                 QStringLiteral("sync_action:print_job.defer:print-defer-501-1"));
        QCOMPARE(queued.first().priority, 95);
        const QJsonObject payload = QJsonDocument::fromJson(queued.first().payload.toUtf8()).object();
        QCOMPARE(payload.value(QLatin1String("failure_code")).toString(),
                 QStringLiteral("PRINTER_CONNECT_FAILED"));
        // The start of the payload is compared as text, which pins the order of its first fields;
        // the failure code is read from the parsed object above.
        QVERIFY(queued.first().payload.startsWith(
            QLatin1String("{\"action_type\":\"print_job.defer\",\"print_job_id\":501,"
                          "\"failure_stage\":\"connect\",")));
    }
    // The failed open reached the health controller as a real print failure.
    QVERIFY(rig.health().state().hasActualPrintFailure());
}

// The last two cases still pass a client, but one whose session has ended, so checking for a null
// pointer alone would not be enough.
void TestPrintQueueProcessor::leasedJobNeedsTheSessionsClient_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("no client") << "none";
    QTest::newRow("session ended before the run") << "before";
    QTest::newRow("session ended once the row was taken") << "taken";
}

void TestPrintQueueProcessor::leasedJobNeedsTheSessionsClient()
{
    QFETCH(QString, when);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    storeLeasedJob(rig);
    // A second shared pointer to the rig's client. Resetting it below affects only what is passed
    // to process(); the rig keeps its own.
    std::shared_ptr<PosApiClient> client = rig.client;
    if (when == QLatin1String("none")) {
        client.reset();
    } else if (when == QLatin1String("before")) {
        rig.changeSession();
    } else {
        // The session changes in the middle of the run, at the step that claims the row. The
        // client therefore has to be checked after the claim too, before the start is announced.
        rig.onStep = [&rig](const QString &step) {
            if (step == QLatin1String("claimDue:print_job"))
                rig.changeSession();
        };
    }

    const auto result = rig.process({kKey}, client);
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.message,
             QStringLiteral("A server-leased print job requires an authenticated client."));
    QCOMPARE(rig.rows(QStringLiteral("print_job")).first().status, QStringLiteral("failed"));
    QCOMPARE(rig.cloud.requests("POST", QStringLiteral("/v2/pos/print-jobs/*/start")).size(), 0);
    QCOMPARE(rig.printedCount(kMarker), 0);
    // No start was announced, so there is no outcome to report.
    QVERIFY(reports(rig).isEmpty());
}

// An empty key set selects no row to print, but the call still gives up rows that an earlier run
// left in processing.
void TestPrintQueueProcessor::emptyKeySetRecoversStaleRows()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    storeLeasedJob(rig);
    // A run took the row and the terminal stopped before it printed.
    const auto taken = await(rig.queue().claimDue(1, rig.now, POSLocalQueueType::printJob,
                                                  std::nullopt));
    // The row was taken directly from the queue, bypassing the processor, so it stays in
    // processing with nobody working on it.
    QCOMPARE(taken.size(), 1);
    rig.restart(60);
    QCOMPARE(rig.process({}, rig.client).claimed, 0);
    // Too early: the row could still belong to a run in progress, so it is left as it was.
    QCOMPARE(rig.rows().first().status, QStringLiteral("processing"));

    // Two minutes after its claim the row is given up as uncertain, printer or not.
    NetworkESCPOSPrinterSettings none;
    // Settings saved with their defaults leave the terminal without an enabled printer.
    await(none.save());
    // Together with the 60 given to restart(), this makes 121 seconds, just past the limit of two
    // minutes.
    rig.now = rig.now.addSecs(61);
    const auto result = rig.process({}, rig.client);
    // The run ends early for lack of a printer, yet the row below has been given up all the same,
    // so recovery must come before the printer check.
    QCOMPARE(result, (POSPrintQueueProcessResult{
                         0, 0, 0, true,
                         QStringLiteral(
                             "No enabled local ESC/POS printer is configured on this terminal."),
                         std::nullopt}));
    const auto row = rig.rows().first();
    // Uncertain and not pending: the ticket may have been printed before the stop, so printing it
    // again could produce a second copy.
    QCOMPARE(row.status, QStringLiteral("uncertain"));
    QCOMPARE(row.lastError,
             QStringLiteral("POS restarted while physical print result was unknown."));
    QCOMPARE(rig.printedCount(kMarker), 0);
}

// Requests that arrive during a run return at once with the busy result. They are not lost:
// together they cause one further pass when the current one ends.
void TestPrintQueueProcessor::callsWhileBusyMakeOneMorePass()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    int passes = 0;
    // Each pass claims due rows once, so counting that step counts the passes.
    rig.onStep = [&passes](const QString &step) {
        if (step == QLatin1String("claimDue:print_job"))
            ++passes;
    };
    storeLeasedJob(rig);
    // The start takes a while, long enough for two more requests to come in.
    rig.service.delayMs[QStringLiteral("start")] = 200;
    auto &processor = rig.processor();
    std::optional<POSPrintQueueProcessResult> first;
    // The coroutine reaches its variables through the lambda's captures, which live in the lambda
    // object. It therefore has to be a named local that outlives the run, not a temporary called
    // on the spot.
    auto running = [&]() -> QCoro::Task<> {
        auto run = processor.processDuePrintJobs(QSet<QString>{kKey}, 25, rig.client);
        first = co_await std::move(run);
    };
    // The task starts at once and runs until it first has to wait, so the processor is already
    // busy when this call returns.
    running();
    QVERIFY(processor.isBusy());
    const auto busy = POSPrintQueueProcessResult{0, 0, 0, true,
                                                 POSPrintQueueProcessor::busyMessage(),
                                                 std::nullopt};
    QCOMPARE(rig.process({}, rig.client), busy);
    QCOMPARE(rig.process({kKey}, rig.client), busy);
    // Waiting this way keeps the event loop turning, which the delayed answer and the printer's
    // socket need.
    QVERIFY(QTest::qWaitFor([&] { return first.has_value(); }, patientTimeoutMs));
    QCOMPARE(first->printed, 1);
    // Two and not three: the first pass plus one for both requests made while it was busy.
    QCOMPARE(passes, 2);
    QVERIFY(!processor.isBusy());
}

// Rows without lease fields are retried by the terminal itself, since there is no lease to defer.
// The first half covers a failure before anything was sent, the second a failure in the middle of
// sending.
void TestPrintQueueProcessor::rowsWithoutLease()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    rig.printer.refuse();
    QJsonObject ticket = LeaseRig::ticket(QStringLiteral("LOCAL-77"));
    // The generation is stored as text in the payload and passed as the number 2 to the queue;
    // both the row's key and the fail report carry it.
    ticket.insert(QStringLiteral("dispatchGeneration"), QStringLiteral("2"));
    await(rig.queue().enqueuePrintJob(
        77, 2, QString::fromUtf8(QJsonDocument(ticket).toJson(QJsonDocument::Compact))));
    const QSet<QString> key{QStringLiteral("print_job:77:dispatch:2")};

    // A printer that refuses the connection: nothing was sent, so the row is tried again, 10
    // and then 30 seconds later, three times in all.
    const QDateTime start = rig.now;
    // No client is passed, as a row without a lease needs none. The attempts fall at 0, 10 and 40
    // seconds, and the third failure is final.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const auto result = rig.process(key, {});
        QCOMPARE(result.claimed, 1);
        QVERIFY2(result.message.contains(QLatin1String("Connection refused")),
                 qPrintable(result.message));
        const auto row = rig.rows(QStringLiteral("print_job")).first();
        QCOMPARE(row.attempts, attempt);
        if (attempt < 3) {
            QCOMPARE(row.status, QStringLiteral("pending"));
            QVERIFY(reports(rig).isEmpty());
            // Not due before its retry time.
            const qint64 wait = attempt == 1 ? 10 : 30;
            // One second short of the retry time, so 9 or 29 seconds after the attempt, nothing
            // may be claimed; the next second makes the row due.
            rig.now = rig.now.addSecs(wait - 1);
            QCOMPARE(rig.process(key, {}).claimed, 0);
            rig.now = rig.now.addSecs(1);
        } else {
            QCOMPARE(row.status, QStringLiteral("failed"));
        }
    }
    QCOMPARE(rig.now, start.addSecs(40));
    const auto failed = reports(rig);
    // The report is queued only after the last attempt, and there is just one for all three.
    QCOMPARE(only(failed, &QueueRow::dedupeKey),
             QStringLiteral("sync_action:print_job.fail:print-fail-77-dispatch-2"));
    QCOMPARE(failed.first().priority, 90);
    // Both flags are false, so the service is told not to print the job again by itself.
    QVERIFY2(failed.first().payload.endsWith(
                 QLatin1String("\"retry\":false,\"safe_to_retry\":false}")),
             qPrintable(failed.first().payload));
    QVERIFY(!failed.first().payload.contains(QLatin1String("claim_token")));

    // Once bytes may have reached the printer, the row is never sent again, lease or not.
    QVERIFY(rig.printer.listen());
    rig.printer.closeAfter(2000);
    // Generation 0 stands for none: the key is then just "print_job:78", and the report's key
    // likewise lacks the dispatch part. The 80000 lines keep the send going long enough for the
    // hang-up to interrupt it.
    await(rig.queue().enqueuePrintJob(
        78, 0,
        QString::fromUtf8(QJsonDocument(LeaseRig::ticket(QStringLiteral("LOCAL-78"), 80000))
                              .toJson(QJsonDocument::Compact))));
    const QSet<QString> second{QStringLiteral("print_job:78")};
    // A single failure settles this row, unlike the refused connections above, which left two more
    // attempts.
    QCOMPARE(rig.process(second, {}).failed, 1);
    QCOMPARE(rig.rows(QStringLiteral("print_job")).last().status, QStringLiteral("uncertain"));
    QCOMPARE(reports(rig).last().dedupeKey,
             QStringLiteral("sync_action:print_job.fail:print-fail-78"));
    rig.printer.setBehaviour(FakePrinter::Behaviour::print);
    // An hour is far beyond the 10 and 30 second waits, and the printer works again, so only the
    // row's status keeps it from being sent.
    rig.now = rig.now.addSecs(3600);
    QCOMPARE(rig.process(second, {}).claimed, 0);
    // The one copy counted is the ticket that was cut off: its marker had already reached the
    // printer.
    QCOMPARE(rig.printedCount(QStringLiteral("LOCAL-78")), 1);
}

void TestPrintQueueProcessor::bookkeepingFailsAfterTheSend_data()
{
    QTest::addColumn<QString>("failingStep");
    QTest::addColumn<QString>("report");

    // The service still hears that the job printed.
    QTest::newRow("marking the row") << "markSucceeded" << "print_job.complete";
    // The service hears that the outcome is unknown and must not print it again by itself.
    QTest::newRow("queueing the report") << "enqueueSyncAction:print_job.complete"
                                         << "print_job.fail";
}

// The ticket is on paper, but the queue cannot record it. Whichever of the two steps fails, the
// row must end where no later run picks it up, and exactly one report must tell the service.
void TestPrintQueueProcessor::bookkeepingFailsAfterTheSend()
{
    QFETCH(QString, failingStep);
    QFETCH(QString, report);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    storeLeasedJob(rig);
    rig.failAtStep = failingStep;
    const auto result = rig.process({kKey}, rig.client);
    // The run counts the job as failed although it was printed, because the result follows the
    // bookkeeping and not the paper.
    QCOMPARE(result.printed, 0);
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.message, QStringLiteral("database or disk is full"));
    QCOMPARE(rig.printedCount(kMarker), 1);
    const auto row = rig.rows(QStringLiteral("print_job")).first();
    QCOMPARE(row.status, QStringLiteral("uncertain"));
    const auto queued = reports(rig);
    // If marking the row fails, the complete report is already queued and no fail report may join
    // it; if queueing that report fails, the fail report takes its place.
    QCOMPARE(queued.size(), 1);
    QVERIFY2(queued.first().dedupeKey.startsWith(QStringLiteral("sync_action:") + report),
             qPrintable(queued.first().dedupeKey));

    // With the fault gone and an hour passed, the row could be claimed if it had been left
    // pending.
    rig.failAtStep.clear();
    rig.now = rig.now.addSecs(3600);
    QCOMPARE(rig.process({kKey}, rig.client).claimed, 0);
    QCOMPARE(rig.printedCount(kMarker), 1);
}

void TestPrintQueueProcessor::adapterStatus()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    auto &status = rig.scope->read(posPrintAdapterStatusProvider);
    QCOMPARE(await(status.value()), POSPrintAdapterStatus{true});
    // The value is available without waiting once it has been awaited.
    QCOMPARE(status.current(), POSPrintAdapterStatus{true});

    // The settings screens invalidate it after a change.
    await(NetworkESCPOSPrinterSettings{}.save());
    // The status is worked out once and then kept, so the saved change shows only after this call.
    // The provider is read anew below instead of through the earlier reference.
    rig.scope->invalidate(posPrintAdapterStatusProvider);
    QCOMPARE(await(rig.scope->read(posPrintAdapterStatusProvider).value()),
             POSPrintAdapterStatus{false});
}

void TestPrintQueueProcessor::leaseFacts_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("leased");
    QTest::addColumn<qint64>("dispatchGeneration");

    // The values are inserted as raw JSON, so each row decides by its own quotes whether a field
    // is a number or a text.
    const QString lease = QStringLiteral(
        "\"print_job_id\":%1,\"claim_generation\":%2,\"claim_token\":%3,"
        "\"executor_instance_id\":\"pos-x\"");
    // The token " t " is trimmed to "t", and a payload without a dispatch generation counts as 0.
    QTest::newRow("numbers") << "{" + lease.arg("5", "2", "\" t \"") + "}" << true << qint64(0);
    // A job id given as text is accepted, and fractions are cut off, not rounded: 2.9 becomes 2
    // and 3.7 becomes 3.
    QTest::newRow("texts and a fraction")
        << "{" + lease.arg("\"5\"", "2.9", "\"t\"") + ",\"dispatch_generation\":3.7}" << true
        << qint64(3);
    QTest::newRow("camel-case generation")
        << "{" + lease.arg("5", "2", "\"t\"") + ",\"dispatchGeneration\":\"4\"}" << true
        << qint64(4);
    // Once the snake-case field is present, the other spelling is not consulted: true cannot be
    // read as a number, so the result is 0 and not 4.
    QTest::newRow("snake case wins even unreadable")
        << "{\"dispatch_generation\":true,\"dispatchGeneration\":4}" << false << qint64(0);
    // Only spaces remain nothing after trimming, and without a token there is no lease.
    QTest::newRow("blank token") << "{" + lease.arg("5", "2", "\"  \"") + "}" << false
                                 << qint64(0);
    // Claim generations count from 1, so 0 does not make a lease.
    QTest::newRow("generation 0") << "{" + lease.arg("5", "0", "\"t\"") + "}" << false
                                  << qint64(0);
    QTest::newRow("job id text") << "{" + lease.arg("\"five\"", "2", "\"t\"") + "}" << false
                                 << qint64(0);
    QTest::newRow("not an object") << "[1,2]" << false << qint64(0);
    QTest::newRow("not JSON") << "{print_job_id:5" << false << qint64(0);
}

void TestPrintQueueProcessor::leaseFacts()
{
    QFETCH(QString, payload);
    QFETCH(bool, leased);
    QFETCH(qint64, dispatchGeneration);

    // A payload that lacks a usable lease gives an empty optional, even when it is not JSON at
    // all.
    const auto lease = POSPrintLeaseFacts::fromPayload(payload);
    QCOMPARE(lease.has_value(), leased);
    if (lease) {
        QCOMPARE(lease->printJobId, 5);
        QCOMPARE(lease->claimGeneration, 2);
        QCOMPARE(lease->claimToken, QStringLiteral("t"));
    }
    // Checked outside the condition because the dispatch generation is read whether or not the
    // payload holds a lease.
    QCOMPARE(posPrintDispatchGeneration(payload), dispatchGeneration);
}

// Runs with a QCoreApplication, so the sockets get their event loop without the test needing a
// display.
QTEST_GUILESS_MAIN(TestPrintQueueProcessor)
#include "tst_print_queue_processor.moc"
