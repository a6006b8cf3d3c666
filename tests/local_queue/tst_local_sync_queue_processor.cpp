/*
 * Runs a sync queue processor against a temporary database and a loopback fake service, with the
 * time set by hand. Tests put rows in through the repository of the scope, run the processor at
 * chosen moments, then compare the requests the fake recorded with the row read back from the
 * database. The repository and the processor share one clock that returns m_now, so moving that
 * field makes a row due without waiting. The fixture is built anew for every test and data row,
 * and is taken down so that nothing outlives what it refers to.
 */
#include "core/scope.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/local_queue/pos_local_sync_queue_processor.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QCoro/QCoroFuture>
#include <QJsonDocument>
#include <QPromise>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class TestLocalSyncQueueProcessor : public QObject
{
    Q_OBJECT

private:
    // The folder holds the database, the scope's repository factory keeps a plain pointer to the
    // database, and the processor is built on the scope. Creation follows that order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<POSLocalDatabase> m_database;
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<POSLocalSyncQueueProcessor> m_processor;
    std::unique_ptr<FakeCloud> m_cloud;
    std::shared_ptr<PosApiClient> m_client;
    // Read by the clock at each call, not copied into it, so assigning it moves time for the
    // repository and the processor together.
    QDateTime m_now;

    // Goes through the provider that init() overrides, so rows land in the temporary database.
    POSLocalQueueRepository &repo() { return m_scope->read(posLocalQueueRepositoryProvider); }

    // Reads straight from the database, so checks don't depend on the repository. It throws
    // because QVERIFY contains a bare return, which a function with a return value can't use, and
    // first() must not be called on an empty list.
    POSLocalQueueItem row(qint64 id)
    {
        const auto rows
            = await(m_database->run<QList<POSLocalQueueItem>>([id](POSLocalConnection &connection) {
                  return connection.selectItems(QStringLiteral("WHERE id = ?"), { id });
              }));
        if (rows.size() != 1)
            throw std::runtime_error("no such row");
        return rows.first();
    }

    // The fourth argument ends up as the tail of the dedupe key: entity 7 gives "7:1", and the
    // stored key reads "sync_action:print_job.complete:7:1".
    qint64 enqueue(
        const QString &action, const QString &entityId, const QString &payload, int priority = 70)
    {
        return await(repo().enqueueSyncAction(action, entityId, QStringLiteral("print_job"),
            entityId + QStringLiteral(":1"), payload, priority));
    }

    POSLocalSyncQueueProcessor::SendOperation sendThroughClient()
    {
        // A local copy of the shared pointer is captured, so the operation itself keeps the client
        // alive; naming the member in the lambda would capture only this.
        std::shared_ptr<PosApiClient> client = m_client;
        return [client](POSLocalQueueTask task) {
            return POSLocalSyncQueueProcessor::sendWithClient(client, std::move(task));
        };
    }

    // Seconds count from the fixed start at 10:00 UTC, not from the previous run: runAt(40) after
    // runAt(10) moves time on by 30 seconds.
    POSLocalSyncQueueProcessResult runAt(int secondsFromStart)
    {
        m_now = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).addSecs(secondsFromStart);
        return await(m_processor->processDueSyncActions(4, sendThroughClient()));
    }

private slots:
    // Test mode sends the standard paths to separate test locations, away from the user's own
    // data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_database = std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(m_dir->path()));
        m_now = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        // Captures this rather than the value, so later changes to m_now are seen.
        auto clock = [this] { return m_now; };
        m_scope = std::make_unique<Scope>();
        POSLocalDatabase *database = m_database.get();
        // The factory runs when the provider is read, so the database it points to has to stay
        // alive as long as the scope may build from it.
        m_scope->override(posLocalQueueRepositoryProvider, [database, clock](Scope &) {
            return std::make_unique<SqlPOSLocalQueueRepository>(*database, clock);
        });
        m_processor = std::make_unique<POSLocalSyncQueueProcessor>(*m_scope, clock);
        m_cloud = std::make_unique<FakeCloud>();
        // Listening comes before baseUrl() is read for the client below.
        QVERIFY(m_cloud->listen());
        m_client = PosApiClient::forBaseUrl(
            m_cloud->baseUrl(), QStringLiteral("terminal-1"), QStringLiteral("terminal-token"));
    }

    // Users go before what they use: the processor before the scope, the scope before the
    // database, and the database before its folder, which QTemporaryDir deletes when destroyed.
    void cleanup()
    {
        m_client.reset();
        m_cloud.reset();
        m_processor.reset();
        m_scope.reset();
        m_database.reset();
        m_dir.reset();
    }

    void retriesWithGrowingDelaysUnderOneKey()
    {
        const FakeReply serverError
            = FakeReply::error(500, QStringLiteral("INTERNAL"), QStringLiteral("Try later."));
        // Replies are handed out in order, so the fourth attempt is the first to succeed.
        m_cloud->onSequence("POST", QStringLiteral("/v2/pos/print-jobs/7/complete"),
            { serverError, serverError, serverError, FakeReply() });
        // The lease is both part of the payload and the whole expected body: action_type and
        // print_job_id choose the request and are not sent in it.
        const QJsonObject lease { { "executor_instance_id", "exec-1" }, { "claim_token", "tok" },
            { "claim_generation", 2 } };
        QJsonObject payload = lease;
        payload.insert(QStringLiteral("action_type"), QStringLiteral("print_job.complete"));
        payload.insert(QStringLiteral("print_job_id"), 7);
        const qint64 id
            = enqueue(QStringLiteral("print_job.complete"), QStringLiteral("7"), jsonText(payload));

        // Sent at 0, then due 10, 30 and 120 seconds after each failure; never earlier.
        const QList<std::pair<int, int>> runs = { { 0, 1 }, { 9, 1 }, { 10, 2 }, { 39, 2 },
            { 40, 3 }, { 159, 3 }, { 160, 4 }, { 900, 4 } };
        // Each pair is a moment and the total number of requests by then. The runs at 9, 39 and
        // 159 come one second before the row is due; the one at 900 shows that a row that
        // succeeded is not sent again.
        for (const auto &[at, requests] : runs) {
            // A failed send is kept in the row and does not show in the result of the run, which
            // stays empty.
            QCOMPARE(runAt(at), POSLocalSyncQueueProcessResult {});
            QCOMPARE(m_cloud->requests().size(), requests);
        }
        const auto done = row(id);
        QCOMPARE(done.status, QStringLiteral("succeeded"));
        QCOMPARE(done.attempts, 4);
        // Success does not clear the message of the last failure.
        QCOMPARE(done.lastError, QStringLiteral("Try later."));
        // All four attempts carry the same key and body, which lets a service recognise a repeated
        // report.
        for (const RecordedRequest &request : m_cloud->requests()) {
            QCOMPARE(request.header("Idempotency-Key"),
                QByteArray("sync_action:print_job.complete:7:1"));
            QCOMPARE(request.json(), lease);
        }
    }

    // The action and entity id go into the row, the payload is stored as its text, and path and
    // body are what has to arrive at the service.
    void requestsFromPayloads_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("entityId");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");

        QTest::newRow("complete, id from the row, no lease")
            << "print_job.complete"
            << "42" << QJsonObject { { "action_type", "print_job.complete" } }
            << "/v2/pos/print-jobs/42/complete" << QJsonObject {};
        // Flags count only as JSON booleans: the text "true" for retry is sent as false, while the
        // real true for safe_to_retry passes. The id may be text.
        QTest::newRow("fail, retry only when true")
            << "print_job.fail"
            << "5"
            << QJsonObject { { "action_type", "print_job.fail" }, { "print_job_id", "5" },
                   { "error_message", "Paper jam" }, { "retry", "true" }, { "safe_to_retry", true },
                   { "executor_instance_id", "exec-1" }, { "claim_token", "tok" },
                   { "claim_generation", 3 } }
            << "/v2/pos/print-jobs/5/fail"
            << QJsonObject { { "error_message", "Paper jam" }, { "retry", false },
                   { "safe_to_retry", true }, { "executor_instance_id", "exec-1" },
                   { "claim_token", "tok" }, { "claim_generation", 3 } };
        // The payload's id wins over the row's 1, and 9.7 is cut to 9. Both flags are sent as
        // false when absent, but absent lease keys are left out.
        QTest::newRow("fail, camel-case keys")
            << "print_job.fail"
            << "1"
            << QJsonObject { { "actionType", "print_job.fail" }, { "printJobId", 9.7 },
                   { "errorMessage", "Cover open" } }
            << "/v2/pos/print-jobs/9/fail"
            << QJsonObject { { "error_message", "Cover open" }, { "retry", false },
                   { "safe_to_retry", false } };
        // Unlike complete and fail, defer fills what is missing with empty text or 0. It reads
        // error_message only, so the camel-case spelling leaves that field empty.
        QTest::newRow("defer sends all six keys")
            << "print_job.defer"
            << "8"
            << QJsonObject { { "action_type", "print_job.defer" }, { "print_job_id", 8 },
                   { "failure_stage", "preflight" }, { "errorMessage", "not read for defer" } }
            << "/v2/pos/print-jobs/8/defer"
            << QJsonObject { { "executor_instance_id", "" }, { "claim_token", "" },
                   { "claim_generation", 0 }, { "failure_stage", "preflight" },
                   { "failure_code", "" }, { "error_message", "" } };
    }

    void requestsFromPayloads()
    {
        QFETCH(QString, action);
        QFETCH(QString, entityId);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        m_cloud->on("POST", path, FakeReply());
        const qint64 id = enqueue(action, entityId, jsonText(payload));
        QCOMPARE(runAt(0), POSLocalSyncQueueProcessResult {});
        const auto requests = m_cloud->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, path);
        QCOMPARE(requests[0].json(), body);
        // The row's dedupe key is sent unchanged as the idempotency key.
        QCOMPARE(QString::fromUtf8(requests[0].header("Idempotency-Key")), row(id).dedupeKey);
        QCOMPARE(row(id).status, QStringLiteral("succeeded"));
    }

    // Payloads are raw text here because some are not JSON objects. An empty error column means
    // that only the presence of some message is checked.
    void unsendablePayloadsFailAfterTheFifthAttempt_data()
    {
        QTest::addColumn<QString>("entityId");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");
        QTest::newRow("array") << "1"
                               << "[]"
                               << "Sync action payload must be a JSON object.";
        QTest::newRow("not JSON") << "1"
                                  << "{oops"
                                  << "";
        // The row is enqueued as print_job.complete, yet the message names print_job.print: the
        // action is taken from the payload.
        QTest::newRow("unknown action") << "1"
                                        << R"({"action_type":"print_job.print","print_job_id":1})"
                                        << "Unsupported sync action: print_job.print.";
        // The row's action is no fallback for a missing one, so the name in the message is empty.
        QTest::newRow("no action") << "1"
                                   << "{}"
                                   << "Unsupported sync action: .";
        QTest::newRow("no id anywhere") << ""
                                        << R"({"action_type":"print_job.complete"})"
                                        << "Missing print job id.";
        // Neither the text "x" nor the row's 0 gives a usable id.
        QTest::newRow("id zero") << "0"
                                 << R"({"actionType":"print_job.defer","printJobId":"x"})"
                                 << "Missing print job id.";
    }

    void unsendablePayloadsFailAfterTheFifthAttempt()
    {
        QFETCH(QString, entityId);
        QFETCH(QString, payload);
        QFETCH(QString, error);
        const qint64 id = enqueue(QStringLiteral("print_job.complete"), entityId, payload);
        // Handled like any other failure: 10, 30, 120 and 600 seconds apart, then final.
        for (int at : { 0, 10, 40, 160 }) {
            runAt(at);
            QCOMPARE(row(id).status, QStringLiteral("pending"));
        }
        // m_now still stands at 160 from the last loop step, so the row is due at 760, the moment
        // of the fifth run.
        QCOMPARE(row(id).availableAt, m_now.addSecs(600));
        runAt(760);
        const auto failed = row(id);
        QCOMPARE(failed.status, QStringLiteral("failed"));
        QCOMPARE(failed.attempts, 5);
        if (error.isEmpty())
            QVERIFY(!failed.lastError.isEmpty());
        else
            QCOMPARE(failed.lastError, error);
        // Long after the final failure the row is not picked up again: the attempts stay at five.
        runAt(100000);
        QCOMPARE(row(id).attempts, 5);
        // The payload is refused before a request is made, in all five attempts.
        QVERIFY(m_cloud->requests().isEmpty());
    }

    void aRunWhileBusyIsRefused()
    {
        // The payload can stay empty because the operation below looks only at the task's id.
        const qint64 first
            = enqueue(QStringLiteral("print_job.defer"), QStringLiteral("1"), {}, 95);
        // Holds every report until it is opened. (Not a QTimer's timeout: awaiting a private
        // signal through QCoro binds a null reference.)
        QPromise<void> gate;
        gate.start();
        QList<qint64> sent;
        auto held = [&gate, &sent](POSLocalQueueTask task) -> QCoro::Task<> {
            sent.append(task.id);
            // Held in a named variable so that the future lives in the coroutine frame while the
            // coroutine waits.
            QFuture<void> opened = gate.future();
            co_await opened;
        };
        // Empty until the run has ended, which tells a run still waiting from one that returned an
        // empty result.
        std::optional<POSLocalSyncQueueProcessResult> firstResult;
        // The lambda has a name because its coroutine reaches the captures through the lambda
        // object, which must still exist when the run resumes after the gate opens.
        auto running = [&]() -> QCoro::Task<> {
            auto run = m_processor->processDueSyncActions(4, held);
            firstResult = co_await std::move(run);
        };
        // A QCoro task starts when called and goes on after its handle is dropped, so this returns
        // with the run under way.
        running();
        // Once an id is recorded, the run is waiting at the gate with its row claimed.
        QVERIFY(QTest::qWaitFor([&] { return !sent.isEmpty(); }));
        QVERIFY(m_processor->isBusy());
        const qint64 second
            = enqueue(QStringLiteral("print_job.defer"), QStringLiteral("2"), {}, 95);
        QCOMPARE(await(m_processor->processDueSyncActions(4, held)),
            POSLocalSyncQueueProcessResult {
                QStringLiteral("Local sync queue is already processing.") });
        QCOMPARE(row(second).status, QStringLiteral("pending"));
        const auto during = await(m_scope->read(posLocalQueueSummaryProvider).value());
        QCOMPARE(during.processing, 1);

        gate.finish();
        QVERIFY(QTest::qWaitFor([&] { return firstResult.has_value(); }));
        QCOMPARE(*firstResult, POSLocalSyncQueueProcessResult {});
        QVERIFY(!m_processor->isBusy());
        // The second row was taken neither by the refused call nor by the run that was already
        // going.
        QCOMPARE(sent, QList<qint64> { first });
        QCOMPARE(row(first).status, QStringLiteral("succeeded"));
        // The finished run, unlike the refused one, dropped the kept summary.
        const auto after = await(m_scope->read(posLocalQueueSummaryProvider).value());
        QCOMPARE(after.processing, 0);
        QCOMPARE(after.pendingSyncActions, 1);
    }

    void aReportLeftInProcessingIsSentAgain()
    {
        m_cloud->on("POST", QStringLiteral("/v2/pos/print-jobs/3/complete"), FakeReply());
        const qint64 id = enqueue(QStringLiteral("print_job.complete"), QStringLiteral("3"),
            R"({"action_type":"print_job.complete"})");
        // Claims the row without sending it, as if the program had stopped in between.
        QCOMPARE(await(repo().claimDue(1, m_now, POSLocalQueueType::syncAction)).size(), 1);
        // A claim holds for 120 seconds: at 119 the row is left alone, at 120 it is taken again.
        runAt(119);
        QCOMPARE(row(id).status, QStringLiteral("processing"));
        QVERIFY(m_cloud->requests().isEmpty());
        runAt(120);
        QCOMPARE(m_cloud->requests().size(), 1);
        QCOMPARE(row(id).status, QStringLiteral("succeeded"));
        // The abandoned claim counts as an attempt too.
        QCOMPARE(row(id).attempts, 2);
    }

    void aQueueErrorEndsTheRunAndReachesTheCaller()
    {
        // Replaces the factory from init() with one that throws as soon as the repository is
        // built.
        m_scope->override(posLocalQueueRepositoryProvider,
            [](Scope &) -> std::unique_ptr<POSLocalQueueRepository> {
                throw POSLocalDatabaseException(QStringLiteral("disk I/O error"));
            });
        // The second round shows that the error released the processor: if it were still busy, the
        // run would return a refusal instead of throwing.
        for (int i = 0; i < 2; ++i) {
            try {
                runAt(0);
                QFAIL("the run succeeded without a queue");
            } catch (const POSLocalDatabaseException &error) {
                QCOMPARE(error.message(), QStringLiteral("disk I/O error"));
            }
            QVERIFY(!m_processor->isBusy());
        }
    }
};

// Runs with a core application only: an event loop but no GUI. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLocalSyncQueueProcessor)
#include "tst_local_sync_queue_processor.moc"
