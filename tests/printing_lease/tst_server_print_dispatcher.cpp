// The claim loop against the fake service's lease: what it asks for, what it stores and prints,
// when it comes back by itself, and that a session change stops it.
#include "lease_rig.h"
#include "shared/printing/dispatch/pos_print_executor_identity.h"
#include "support/settled.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using State = FakeLeaseService::State;

namespace {

// Returns the recorded claim requests, whose number shows how far a run got. An undisturbed run
// ends on a claim that brings no job, so two waiting jobs leave three requests, while a run that
// stopped early leaves fewer.
QList<RecordedRequest> claims(const LeaseRig &rig)
{
    return rig.cloud.requests("POST", QStringLiteral("/v2/pos/print-jobs/claim"));
}

// The ticket text carries the id, so printedCount can tell one job's paper from another's and
// reveal a job that was printed twice.
void addJobs(LeaseRig &rig, QList<qint64> ids)
{
    for (qint64 id : ids)
        rig.service.addJob(id, LeaseRig::ticket(QStringLiteral("JOB-%1").arg(id)));
}

// An adapter that prints like the real one but cannot tell its ready printers.
class NoReadyIdsAdapter final : public POSPrintAdapter
{
public:
    // Shares ownership of the wrapped adapter. The other calls are passed on to it, so a job can
    // still be prepared and printed after the question about ready printers has failed.
    explicit NoReadyIdsAdapter(std::shared_ptr<POSPrintAdapter> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<bool> isAvailable() override { return m_inner->isAvailable(); }
    QCoro::Task<QString> unavailableReason() override { return m_inner->unavailableReason(); }
    QCoro::Task<QSet<qint64>> readyPrinterIds() override
    {
        throw std::runtime_error("health unknown");
        // Not reached, but it makes this function a coroutine. The exception is therefore kept in
        // the task and rethrown where the caller awaits it; without this line the throw would
        // leave the call itself, before there was a task to await.
        co_return {};
    }
    QCoro::Task<std::optional<POSPreparedPrintJob>> preparePrintJob(POSLocalQueueTask t) override
    {
        return m_inner->preparePrintJob(std::move(t));
    }
    QCoro::Task<> printJob(POSLocalQueueTask t) override { return m_inner->printJob(std::move(t)); }

private:
    std::shared_ptr<POSPrintAdapter> m_inner;
};

} // namespace

// Runs the dispatcher against a fake service, printer and queue held by a LeaseRig. Apart from
// executorIdentity, each test builds its own rig, so leases, rows and recorded requests do not
// carry over. A slot with a matching _data slot runs once for each row of it.
class TestServerPrintDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode and the names below must be set before a rig touches paths or settings,
        // because Qt derives the storage locations from them.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_server_print_dispatcher"));
    }

    void orderJobsNeedAClientAndAnOrder();
    void claimAnswers_data();
    void claimAnswers();
    void claimRequests();
    void readyIdsWhenTheAdapterCannotTell();
    void storedRowCarriesTheLease();
    void payloadIsStoredAsWritten();
    void rowsOfAnEarlierProcessAreClosedOnce();
    void attention_data();
    void attention();
    void dispatchWhileBusyRunsOneMorePass();
    void taskArrivingDuringAJobIsPrinted_data();
    void taskArrivingDuringAJobIsPrinted();
    void deferredRecovery();
    void sessionChange_data();
    void sessionChange();
    void executorIdentity();
};

void TestServerPrintDispatcher::orderJobsNeedAClientAndAnOrder()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    addJobs(rig, {501});
    POSServerPrintDispatchResult nothing;
    // A refused dispatch equals a default result with just this flag set. Comparing the whole
    // value also shows that nothing was claimed, printed or failed.
    nothing.queueResult.skipped = true;
    QCOMPARE(await(rig.dispatcher().dispatchOrderJobs({}, 12)), nothing);
    QCOMPARE(await(rig.dispatcher().dispatchOrderJobs(rig.client, 0)), nothing);
    QVERIFY(!nothing.requiresAttention());
    // Job 501 was waiting all along, so the empty list shows that both refusals came before the
    // service was asked.
    QVERIFY(claims(rig).isEmpty());

    // The order id only decides whether to run: the claim takes what the service has.
    const auto ran = await(rig.dispatcher().dispatchOrderJobs(rig.client, 12));
    QCOMPARE(ran.claimed, 1);
    QCOMPARE(ran.queueResult.printed, 1);
    QCOMPARE(rig.service.job(501).state, State::completed);
}

// The first three answers hold no item object and count as "nothing to claim": no failure and no
// message. The remaining rows do hold an item object but lack something a claim needs, which gives
// one failure with a fixed message.
void TestServerPrintDispatcher::claimAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("message");

    QTest::newRow("no item") << QByteArray("{}") << 0 << "";
    QTest::newRow("item null") << QByteArray("{\"item\":null}") << 0 << "";
    QTest::newRow("item is a list") << QByteArray("{\"item\":[1]}") << 0 << "";
    const QString incomplete = QStringLiteral("Server returned an incomplete print claim.");
    // The token is expected beside the item, at the top level of the answer. A copy inside the
    // item does not replace it.
    QTest::newRow("token only inside the item")
        << QByteArray("{\"item\":{\"id\":5,\"claim_generation\":1,\"claim_token\":\"t\","
                      "\"payload\":{}}}")
        << 1 << incomplete;
    // A payload_json that is text makes the claim incomplete even though a usable payload object
    // stands next to it.
    QTest::newRow("payload_json is text, payload an object")
        << QByteArray("{\"claim_token\":\"t\",\"item\":{\"id\":5,\"claim_generation\":1,"
                      "\"payload_json\":\"{}\",\"payload\":{}}}")
        << 1 << incomplete;
    // Token, generation and payload are all present here, so the id of 0 is what makes the claim
    // incomplete.
    QTest::newRow("id zero")
        << QByteArray("{\"claim_token\":\"t\",\"item\":{\"id\":0,\"claim_generation\":1,"
                      "\"payload\":{}}}")
        << 1 << incomplete;
    QTest::newRow("no generation")
        << QByteArray("{\"claim_token\":\"t\",\"item\":{\"id\":\"5\",\"payload\":{}}}") << 1
        << incomplete;
}

void TestServerPrintDispatcher::claimAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, failed);
    QFETCH(QString, message);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    FakeReply reply;
    reply.body = answer;
    // The same fixed answer stands for the whole test, so a loop that retried a bad claim would
    // show up as more than one request below.
    rig.cloud.on("POST", QStringLiteral("/v2/pos/print-jobs/claim"), reply);

    const auto result = rig.dispatch();
    QVERIFY(result);
    QCOMPARE(claims(rig).size(), 1);
    QCOMPARE(result->claimed, 0);
    QCOMPARE(result->queueResult.failed, failed);
    QCOMPARE(result->queueResult.message, message);
    QVERIFY(rig.rows().isEmpty());
    // A failure by itself does not ask for attention: here failed can be 1 with claimed 0. In
    // attention() one failure among two claimed jobs does.
    QVERIFY(!result->requiresAttention());
}

void TestServerPrintDispatcher::claimRequests()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    // Two printers of the restaurant's list, both reachable.
    NetworkESCPOSPrinterSettings settings = await(NetworkESCPOSPrinterSettings::load());
    auto second = settings.profiles.first();
    // The blanks are deliberate. The profile keeps its id as text, while the request has to carry
    // the plain number 7.
    second.id = QStringLiteral(" 7 ");
    second.name = QStringLiteral("Bar");
    // The copy inherits the default mark of the first profile; it is cleared to leave one default
    // in the list.
    second.defaultForUnmatched = false;
    settings.profiles.append(second);
    await(settings.save());
    addJobs(rig, {501, 502});

    const auto result = rig.dispatch();
    QVERIFY(result);
    QCOMPARE(result->claimed, 2);
    const auto sent = claims(rig);
    // Two claims bring jobs 501 and 502, and the third finds nothing and ends the run.
    QCOMPARE(sent.size(), 3);
    const QString executor = rig.scope->read(posPrintExecutorInstanceIdProvider);
    QSet<QByteArray> keys;
    for (int i = 0; i < sent.size(); ++i) {
        const QJsonObject body = sent[i].json();
        QCOMPARE(body.value(QLatin1String("executor_instance_id")).toString(), executor);
        // The ids go out as numbers in ascending order: 7 comes first although its profile was
        // appended after the other one.
        QCOMPARE(body.value(QLatin1String("ready_printer_ids")).toArray(),
                 (QJsonArray{7, 12}));
        const QByteArray key = sent[i].header("Idempotency-Key");
        QVERIFY2(key.startsWith("print-claim-" + executor.toLatin1() + '-'), key.constData());
        // The key ends in a counter that starts at 0, so the three claims end in -0, -1 and -2. An
        // idempotency key stands for one request; reusing it would make the claim for the next job
        // look like a repeat of the last one.
        QVERIFY2(key.endsWith('-' + QByteArray::number(i)), key.constData());
        keys.insert(key);
    }
    QCOMPARE(keys.size(), 3);
    QCOMPARE(rig.printedCount(QStringLiteral("JOB-501")), 1);
    QCOMPARE(rig.printedCount(QStringLiteral("JOB-502")), 1);
    // Up to four reports go out after each job.
    QCOMPARE(rig.service.job(501).state, State::completed);
    QCOMPARE(rig.service.job(502).state, State::completed);
}

void TestServerPrintDispatcher::readyIdsWhenTheAdapterCannotTell()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    // Read before the override is in place. A factory that read the provider itself would be
    // asking for the very value it is building.
    auto real = rig.scope->read(posPrintAdapterProvider);
    rig.scope->override(posPrintAdapterProvider, [real](Scope &) {
        return std::make_unique<std::shared_ptr<POSPrintAdapter>>(
            std::make_shared<NoReadyIdsAdapter>(real));
    });
    addJobs(rig, {501});
    QCOMPARE(rig.dispatch()->queueResult.printed, 1);
    // An adapter that cannot name its ready printers leads to an empty list in the request, not to
    // a dispatch that gives up: the job above was still claimed and printed.
    QCOMPARE(claims(rig).first().json().value(QLatin1String("ready_printer_ids")).toArray(),
             QJsonArray());
}

void TestServerPrintDispatcher::storedRowCarriesTheLease()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    QJsonObject payload = LeaseRig::ticket(QStringLiteral("JOB-501"));
    payload.insert(QStringLiteral("ticket_type"), QStringLiteral("kitchen_ticket"));
    // A payload may bring a field that belongs to the lease. The stored row must hold the token of
    // this claim, tok-501-1, because an old one would not match the lease.
    payload.insert(QStringLiteral("claim_token"), QStringLiteral("stale"));
    rig.service.addJob(501, payload);
    // Cuts the run at the step that stores the row, so the checks below see it as it was enqueued
    // and not as printing would leave it.
    rig.crashAtStep = QStringLiteral("enqueuePrintJob");
    rig.dispatch();

    const auto rows = rig.rows(QStringLiteral("print_job"));
    QCOMPARE(rows.size(), 1);
    // The key joins job id and dispatch generation, so the same job under another generation would
    // get a key of its own.
    QCOMPARE(rows.first().dedupeKey, QStringLiteral("print_job:501:dispatch:1"));
    QCOMPARE(rows.first().priority, 100);
    const QJsonObject stored = QJsonDocument::fromJson(rows.first().payload.toUtf8()).object();
    QCOMPARE(stored.value(QLatin1String("print_job_id")).toInteger(), 501);
    QCOMPARE(stored.value(QLatin1String("print_job_no")).toString(), QStringLiteral("P-501"));
    QCOMPARE(stored.value(QLatin1String("job_type")).toString(), QStringLiteral("kitchen"));
    // Unlike the token, ticket_type is kept from the payload.
    QCOMPARE(stored.value(QLatin1String("ticket_type")).toString(),
             QStringLiteral("kitchen_ticket"));
    QCOMPARE(stored.value(QLatin1String("dispatch_generation")).toInteger(), 1);
    QCOMPARE(stored.value(QLatin1String("claim_generation")).toInteger(), 1);
    QCOMPARE(stored.value(QLatin1String("claim_token")).toString(), QStringLiteral("tok-501-1"));
    QVERIFY(stored.value(QLatin1String("executor_instance_id")).toString().startsWith("pos-"));
    QCOMPARE(stored.value(QLatin1String("order_no")).toString(), QStringLiteral("JOB-501"));
}

void TestServerPrintDispatcher::payloadIsStoredAsWritten()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    // The service's text of the payload: its own key order, a quantity written 2.0, a key of
    // the lease with a stale value.
    rig.service.addJobWrittenAs(501, R"({"title":"Kitchen","job_type":"bar","printer_id":12,)"
                                     R"("claim_token":"stale","order_no":"JOB-501",)"
                                     R"("items":[{"name":"Rice","qty":2.0}]})");
    const auto result = rig.dispatch();
    QVERIFY(result);
    QCOMPARE(result->queueResult.printed, 1);
    // The paper shows 2.0 as well, so the quantity keeps its written form all the way to the
    // printer.
    QCOMPARE(rig.printedCount(QStringLiteral("2.0x Rice")), 1);

    const QString executor = rig.scope->read(posPrintExecutorInstanceIdProvider);
    // Compared as text because the order matters. Keys already present keep their place and get
    // the lease's value: job_type changes from bar to kitchen, and claim_token from stale to
    // tok-501-1. Missing keys are appended after items. Parsing and rewriting with QJsonDocument
    // would sort the keys and turn 2.0 into 2.
    QCOMPARE(rig.rows(QStringLiteral("print_job")).first().payload,
             QStringLiteral(R"({"title":"Kitchen","job_type":"kitchen","printer_id":12,)"
                            R"("claim_token":"tok-501-1","order_no":"JOB-501",)"
                            R"("items":[{"name":"Rice","qty":2.0}],"print_job_id":501,)"
                            R"("print_job_no":"P-501","ticket_type":"","dispatch_generation":1,)"
                            R"("claim_generation":1,"executor_instance_id":"%1"})")
                 .arg(executor));
}

void TestServerPrintDispatcher::rowsOfAnEarlierProcessAreClosedOnce()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    // Left by an earlier run: one waiting, one failed, one uncertain.
    for (qint64 id : {401, 402, 403})
        await(rig.queue().enqueuePrintJob(id, 1, QStringLiteral("{}")));
    // Takes 402 and 403 by their keys and leaves 401 waiting, which gives the three kinds of row
    // this test needs.
    const auto taken = await(rig.queue().claimDue(2, rig.now, POSLocalQueueType::printJob,
                                                  QSet<QString>{QStringLiteral("print_job:402:dispatch:1"),
                                                                QStringLiteral("print_job:403:dispatch:1")}));
    QCOMPARE(taken.size(), 2);
    await(rig.queue().markFailed(taken[0].id, QStringLiteral("x"), rig.now, 1));
    await(rig.queue().markUncertain(taken[1].id, QStringLiteral("y")));
    // The cleanup runs once per process, so the rig has to start afresh before the next dispatch
    // treats these rows as leftovers.
    rig.restart();

    addJobs(rig, {501});
    QCOMPARE(rig.dispatch()->queueResult.printed, 1);
    QStringList seen;
    for (const QueueRow &row : rig.rows(QStringLiteral("print_job")))
        seen.append(row.status + QLatin1Char(':') + row.lastError);
    const QString closed = QStringLiteral("succeeded:Remote print job is no longer queued.");
    // Rows in the order 401, 402, 403, 501. The waiting and the failed row are closed with the
    // same note, which replaces the failure text "x". The uncertain row keeps both its status and
    // its text, and 501 is the job just printed.
    QCOMPARE(seen, (QStringList{closed, closed, QStringLiteral("uncertain:y"),
                                QStringLiteral("succeeded:")}));

    // Once per process: a later dispatch leaves a waiting row alone.
    await(rig.queue().enqueuePrintJob(404, 1, QStringLiteral("{}")));
    addJobs(rig, {502});
    QCOMPARE(rig.dispatch()->queueResult.printed, 1);
    // Index 4 is the row of 404, stored after 401, 402, 403 and 501.
    QCOMPARE(rig.rows(QStringLiteral("print_job"))[4].status, QStringLiteral("pending"));
}

void TestServerPrintDispatcher::attention_data()
{
    QTest::addColumn<bool>("printerConfigured");
    QTest::addColumn<bool>("secondUnroutable");
    QTest::addColumn<int>("claimed");
    QTest::addColumn<bool>("attention");

    QTest::newRow("all printed") << true << false << 2 << false;
    QTest::newRow("second fails to print") << true << true << 2 << true;
    // The first job is stored, the processor gives up for lack of a printer, the loop stops.
    QTest::newRow("no usable printer") << false << false << 1 << true;
}

void TestServerPrintDispatcher::attention()
{
    QFETCH(bool, printerConfigured);
    QFETCH(bool, secondUnroutable);
    QFETCH(int, claimed);
    QFETCH(bool, attention);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    // Saving settings without profiles replaces the printer that the rig had set up.
    if (!printerConfigured)
        await(NetworkESCPOSPrinterSettings{}.save());
    addJobs(rig, {501});
    QJsonObject second = LeaseRig::ticket(QStringLiteral("JOB-502"));
    // No profile has the id 99. A ticket that names an unknown printer is not sent to the default
    // one instead, so this job fails.
    if (secondUnroutable)
        second.insert(QStringLiteral("printer_id"), 99);
    rig.service.addJob(502, second);

    const auto result = rig.dispatch();
    QVERIFY(result);
    QCOMPARE(result->claimed, claimed);
    QCOMPARE(result->requiresAttention(), attention);
    // Three claims are two jobs and the empty answer. Without a printer the loop ends after one
    // claim, which leaves 502 with the service and not leased by a terminal that cannot print it.
    QCOMPARE(claims(rig).size(), printerConfigured ? 3 : 1);
    if (!printerConfigured) {
        QVERIFY(result->queueResult.skipped);
        QCOMPARE(result->queueResult.message,
                 QStringLiteral("No enabled local ESC/POS printer is configured on this terminal."));
        // Giving up does not use up the row: it stays pending and so remains in the queue.
        QCOMPARE(rig.rows(QStringLiteral("print_job")).first().status, QStringLiteral("pending"));
    }
    if (secondUnroutable) {
        QCOMPARE(result->queueResult.failed, 1);
        QVERIFY2(result->queueResult.message.contains(QLatin1String("\"99\"")),
                 qPrintable(result->queueResult.message));
    }
}

void TestServerPrintDispatcher::dispatchWhileBusyRunsOneMorePass()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    addJobs(rig, {501});
    // Holding back the answer to the start report keeps the first run in the middle of job 501
    // while the second dispatch is made.
    rig.service.delayMs[QStringLiteral("start")] = 150;
    auto &dispatcher = rig.dispatcher();
    std::optional<POSServerPrintDispatchResult> first;
    // The coroutine uses its captures after it has been suspended, so the closure needs a name and
    // must live until the run is over. Calling a temporary lambda here would leave the captures
    // dangling.
    auto running = [&]() -> QCoro::Task<> {
        auto run = dispatcher.dispatchQueuedJobs(rig.client);
        first = co_await std::move(run);
    };
    // A QCoro task starts running when it is called, up to its first suspension. The dispatcher is
    // therefore busy by the next line although nothing awaits the task yet.
    running();
    QVERIFY(dispatcher.isBusy());
    // A job that arrives meanwhile is taken by the extra pass.
    addJobs(rig, {502});
    const auto busy = rig.dispatch();
    QVERIFY(busy);
    QCOMPARE(busy->claimed, 0);
    QVERIFY(busy->queueResult.skipped);
    QCOMPARE(busy->queueResult.message, QStringLiteral("Print queue is already processing."));
    // Being skipped as busy asks for no attention, in contrast to the skip for a missing printer
    // in attention().
    QVERIFY(!busy->requiresAttention());
    QVERIFY(QTest::qWaitFor([&] { return first.has_value(); }, patientTimeoutMs));
    // The first pass took 501 and 502 and found nothing more; the second pass found nothing.
    QCOMPARE(first->claimed, 2);
    // Claims for 501, for 502 and an empty one make up the first pass; the extra pass adds one
    // more empty claim.
    QCOMPARE(claims(rig).size(), 4);
    QVERIFY(!dispatcher.isBusy());
}

void TestServerPrintDispatcher::taskArrivingDuringAJobIsPrinted_data()
{
    QTest::addColumn<QString>("meanwhile");
    // The realtime recovery's own pass of the processor holds it when 502 is handed over.
    QTest::newRow("processor busy with another pass") << "processor";
    // The claim after 501 fails, ending the run that had been asked for one more pass.
    QTest::newRow("next claim fails") << "claim";
}

void TestServerPrintDispatcher::taskArrivingDuringAJobIsPrinted()
{
    QFETCH(QString, meanwhile);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    addJobs(rig, {501});
    // The faults apply to successive claims: the first goes through and brings 501, the second is
    // answered with error 500.
    if (meanwhile == QLatin1String("claim"))
        rig.service.setFaults(QStringLiteral("claim"), {FakeLeaseService::Fault::none,
                                                        FakeLeaseService::Fault::error500});
    int stored = 0;
    bool announced = false;
    std::optional<POSServerPrintDispatchResult> refused;
    rig.onStep = [&](const QString &step) {
        // While 501 prints, the service queues 502 and announces it, as the realtime link
        // hands on a print task: the dispatch is refused as busy.
        if (step == QLatin1String("claimDue:print_job") && !announced) {
            // Set before anything else, because the claimDue step comes again for 502 and must not
            // announce it a second time.
            announced = true;
            addJobs(rig, {502});
            // The lambda takes parameters instead of captures, since they live in the coroutine's
            // frame while this temporary closure is gone after the statement. The client is passed
            // by value, which keeps it alive for the whole call.
            posSpawn([](POSServerPrintDispatcher &dispatcher, std::shared_ptr<PosApiClient> client,
                        std::optional<POSServerPrintDispatchResult> &answer) -> QCoro::Task<> {
                answer = co_await dispatcher.recoverPendingJobs(std::move(client));
            }(rig.dispatcher(), rig.client, refused));
        }
        // The second enqueue is the row of 502. Starting another pass of the processor at that
        // moment makes the dispatcher find it occupied.
        if (step == QLatin1String("enqueuePrintJob") && ++stored == 2
            && meanwhile == QLatin1String("processor"))
            posSpawn([](POSPrintQueueProcessor &processor) -> QCoro::Task<> {
                co_await processor.processDuePrintJobs({}, 5, nullptr);
            }(rig.processor()));
    };

    int failure = 0;
    const auto result = rig.dispatch(&failure);
    QVERIFY(refused);
    QCOMPARE(refused->queueResult.message, POSPrintQueueProcessor::busyMessage());
    if (meanwhile == QLatin1String("claim")) {
        // A failed claim surfaces as an error of the whole dispatch, with no result, although 501
        // had been printed before it.
        QVERIFY(!result);
        QCOMPARE(failure, 500);
    } else {
        QVERIFY(result);
        QCOMPARE(result->queueResult.printed, 2);
        QVERIFY(!result->queueResult.skipped);
    }
    // No recovery pass and no further dispatch: the pass that was asked for takes 502.
    QTRY_COMPARE(rig.service.job(502).state, State::completed);
    // Waits for the remaining activity before counting, so that a late second print of either job
    // would be seen.
    QVERIFY(rig.settle());
    QCOMPARE(rig.printedCount(QStringLiteral("JOB-501")), 1);
    QCOMPARE(rig.printedCount(QStringLiteral("JOB-502")), 1);
    QCOMPARE(rig.service.job(501).state, State::completed);
}

void TestServerPrintDispatcher::deferredRecovery()
{
    LeaseRig rig;
    QVERIFY(rig.setUp());
    rig.printer.refuse();
    addJobs(rig, {501, 502});
    const QDateTime later(QDate(2024, 5, 1), QTime(10, 0, 30), Qt::UTC);
    const QDateTime sooner(QDate(2024, 5, 1), QTime(10, 0, 10), Qt::UTC);
    // The job claimed first gets the later time. The earliest of the two has to win, not the first
    // or the last one reported.
    rig.service.nextAttemptFor[501] = later;
    rig.service.nextAttemptFor[502] = sooner;

    const auto result = rig.dispatch();
    QVERIFY(result);
    QCOMPARE(result->queueResult.failed, 2);
    QCOMPARE(result->queueResult.nextRetryAt, std::optional<QDateTime>(sooner));
    QVERIFY(result->requiresAttention());
    QCOMPARE(rig.dispatcher().deferredRecoveryAt(), std::optional<QDateTime>(sooner));

    // The deferred jobs come due; the one timer (10 s, scaled down) claims them.
    QVERIFY(rig.printer.listen());
    rig.service.releaseDeferred();
    const int before = claims(rig).size();
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Waiting for the dispatcher to be idle makes sure that the final empty claim is
            // included in the count below.
            return rig.service.job(502).state == State::completed
                && rig.service.job(501).state == State::completed && !rig.dispatcher().isBusy();
        },
        5000));
    // One timer serves both jobs: two claims that bring 502 and 501, and one empty claim.
    QCOMPARE(claims(rig).size(), before + 3);
    QVERIFY(!rig.dispatcher().deferredRecoveryAt());

    // A time already past fires after 50 ms.
    rig.printer.refuse();
    addJobs(rig, {503});
    rig.service.nextAttemptFor[503] = rig.now.addSecs(-5);
    rig.dispatch();
    QCOMPARE(rig.dispatcher().deferredRecoveryAt(),
             std::optional<QDateTime>(rig.now.addSecs(-5)));
    // Taken after the failing dispatch has ended, so a further claim can come just from the timer.
    const int afterDeferral = claims(rig).size();
    QVERIFY(QTest::qWaitFor([&] { return claims(rig).size() > afterDeferral; }, 2000));
}

void TestServerPrintDispatcher::sessionChange_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("recovery pending") << "timer";
    QTest::newRow("claim in flight") << "claim";
    QTest::newRow("between jobs") << "report";
}

void TestServerPrintDispatcher::sessionChange()
{
    QFETCH(QString, when);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    addJobs(rig, {501, 502});
    // Kept because changeSession moves the rig on to a new session; the dispatch below has to run
    // with the client of the old one.
    auto oldClient = rig.client;

    if (when == QLatin1String("timer")) {
        rig.printer.refuse();
        rig.dispatch();
        QVERIFY(rig.dispatcher().deferredRecoveryAt());
        rig.changeSession();
        QVERIFY(!rig.dispatcher().deferredRecoveryAt());
        const int before = claims(rig).size();
        QVERIFY(settled());
        // The pending time is gone and no claim follows either, so the timer itself was stopped.
        QCOMPARE(claims(rig).size(), before);
        return;
    }
    if (when == QLatin1String("claim")) {
        // The service leases the first job while the terminal signs in again.
        rig.service.onClaim = [&rig] {
            rig.service.onClaim = {};
            rig.changeSession();
        };
    } else {
        rig.onStep = [&rig](const QString &step) {
            // At this step 501 has been printed and its row closed, and the claim for the next job
            // has not been sent.
            if (step == QLatin1String("markSucceeded") && rig.onStep) {
                rig.onStep = {};
                rig.changeSession();
            }
        };
    }
    const auto result = await(rig.dispatcher().dispatchQueuedJobs(oldClient));
    // Nothing more was claimed with the old session's client.
    QCOMPARE(claims(rig).size(), 1);
    for (const auto &request : rig.cloud.requests())
        QVERIFY(request.path != QLatin1String("/v2/pos/print-jobs/502/start"));
    if (when == QLatin1String("claim")) {
        // Its lease runs out unused; nothing was stored or printed.
        QCOMPARE(result.claimed, 0);
        QVERIFY(rig.rows().isEmpty());
        QCOMPARE(rig.service.job(501).state, State::leased);
    } else {
        // The job that was finished before the change still counts in the result.
        QCOMPARE(result.claimed, 1);
        QCOMPARE(rig.printedCount(QStringLiteral("JOB-501")), 1);
    }
    // The new session picks up where the old one stopped.
    rig.service.expireLeases();
    rig.dispatch();
    rig.sendReports();
    QCOMPARE(rig.service.job(501).state, State::completed);
    QCOMPARE(rig.service.job(502).state, State::completed);
    // One print in both cases: in one the new session prints 501, in the other it was already on
    // paper and must not come out again.
    QCOMPARE(rig.printedCount(QStringLiteral("JOB-501")), 1);
    QCOMPARE(rig.printedCount(QStringLiteral("JOB-502")), 1);
}

void TestServerPrintDispatcher::executorIdentity()
{
    // The id is also part of the claim's Idempotency-Key header, where it is written as Latin-1;
    // this character set keeps it unchanged there.
    const QRegularExpression form(QStringLiteral("^pos-[A-Za-z0-9_-]{32}$"));
    Scope first;
    const QString id = first.read(posPrintExecutorInstanceIdProvider);
    QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
    QCOMPARE(first.read(posPrintExecutorInstanceIdProvider), id);
    Scope second;
    // The id lasts as long as its Scope: repeated reads agree, and another Scope gets a different
    // one.
    QVERIFY(second.read(posPrintExecutorInstanceIdProvider) != id);
    QVERIFY(posNewPrintExecutorInstanceId() != posNewPrintExecutorInstanceId());
}

// Provides a QCoreApplication without a display, which the timers and network calls need for their
// event loop.
QTEST_GUILESS_MAIN(TestServerPrintDispatcher)
#include "tst_server_print_dispatcher.moc"
