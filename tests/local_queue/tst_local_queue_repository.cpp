/*
 * Tests the SQL-backed local queue against real SQLite files: its schema, enqueueing by key,
 * claiming, failure and recovery, and what the file holds after refused opens and killed
 * processes. Tests await repository calls and then read the rows back through the same database
 * object, with a clock they set themselves, so times can be compared exactly. The program has a
 * second role: started with a special argument it becomes a child that works on a queue without
 * end, and the kill test starts it, kills it and compares its printed reports with the file.
 */
#include "core/pos_async.h"
#include "core/scope.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"
#include "support/file_modes.h"
#include "support/qcoro_test.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace quorvale;

namespace {

// Passed by the kill test to a new process of this same program; main looks for it before it runs
// the tests.
const QString kClaimLoopArgument = QStringLiteral("--claim-loop");

// Reads a time written without a zone, with or without milliseconds. setTimeSpec then labels the
// same clock reading as UTC and does not shift it, so the result does not depend on the machine's
// time zone.
QDateTime at(const char *isoUtc)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs);
    time.setTimeSpec(Qt::UTC);
    return time;
}

// The place where the database is expected to put its file under a base folder; several tests also
// prepare or damage that path before the first open.
QString filePath(const QString &base)
{
    return QDir(base).filePath(QStringLiteral("quorvale_pos/pos_local_queue.sqlite"));
}

// Covers the main file alone, not SQLite's write-ahead log beside it. Connections must therefore
// be closed before a digest is taken: closing the last one moves the log's content into the main
// file. An unreadable file gives an empty array.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A database in a folder of its own and a repository whose clock the test sets.
struct Queue {
    // The clock function captures this and reads the member at each call, so a test changes the
    // time by assigning clock. For the same reason a Queue must stay where it was constructed.
    explicit Queue(const QString &base)
        : database(std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(base)))
        , repository(
              std::make_unique<SqlPOSLocalQueueRepository>(*database, [this] { return clock; }))
    {
    }

    // Condition and binds are captured by value, so the work has its own copies when it runs. The
    // default lists the whole table in order of insertion.
    QList<POSLocalQueueItem> rows(
        const QString &condition = QStringLiteral("ORDER BY id"), QVariantList binds = {})
    {
        return test::await(database->run<QList<POSLocalQueueItem>>(
            [condition, binds](POSLocalConnection &connection) {
                return connection.selectItems(condition, binds);
            }));
    }
    // Throws unless there is exactly one such row, so a test stops at a missing row instead of
    // comparing default values.
    POSLocalQueueItem row(qint64 id)
    {
        const auto found = rows(QStringLiteral("WHERE id = ?"), { id });
        if (found.size() != 1)
            throw std::runtime_error("no such row");
        return found.first();
    }
    QList<QSqlRecord> select(const QString &sql)
    {
        return test::await(database->run<QList<QSqlRecord>>(
            [sql](POSLocalConnection &connection) { return connection.select(sql); }));
    }
    // Claims this one row and returns its attempts after the claim. Narrowing by the row's key
    // leaves other due rows alone. The row must be pending, of the given type and due at clock, or
    // the call throws.
    qint64 claimOnce(qint64 id, POSLocalQueueType type = POSLocalQueueType::printJob)
    {
        const auto tasks = test::await(
            repository->claimDue(1, clock, type, QSet<QString> { row(id).dedupeKey }));
        if (tasks.size() != 1)
            throw std::runtime_error("row was not claimed");
        return tasks.first().attempts;
    }

    // Declared before the database and the repository, so it is set before they are made and
    // destroyed after them.
    QDateTime clock = at("2024-05-01T10:00:00.000");
    std::unique_ptr<POSLocalDatabase> database;
    std::unique_ptr<SqlPOSLocalQueueRepository> repository;
};

// The child side of the kill test: enqueue, claim and mark without end, reporting each finished
// call on stdout so that the parent knows what must be in the file.
int runClaimLoop(const QString &base)
{
    auto database = std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(base));
    SqlPOSLocalQueueRepository repository(*database);
    // Flushed line by line, because a killed process loses whatever is still in its output buffer.
    auto say = [](const char *what, qint64 id) {
        std::printf("%s %lld\n", what, static_cast<long long>(id));
        std::fflush(stdout);
    };
    auto loop = [&]() -> QCoro::Task<> {
        // Milliseconds times 1000 give each child its own range of job ids: one started a
        // millisecond later begins 1,000 ids higher. Keys from earlier rounds in the same file are
        // thus not met again, and each enqueue makes a new row.
        qint64 job = QDateTime::currentMSecsSinceEpoch() * 1000;
        // Tasks are made apart from their co_await: GCC 12 destroys temporaries of a co_await
        // full-expression twice.
        for (;;) {
            // Three rows are added and at most two claimed per pass, so the backlog grows and a
            // kill finds pending rows as well as finished ones.
            for (int i = 0; i < 3; ++i) {
                auto enqueue = repository.enqueuePrintJob(++job, 0, QStringLiteral("{}"));
                // Printed after the await, so the line stands for a call that has returned.
                say("enqueued", co_await std::move(enqueue));
            }
            auto claim = repository.claimDue(
                2, QDateTime::currentDateTimeUtc(), POSLocalQueueType::printJob);
            const auto tasks = co_await std::move(claim);
            // The whole batch is reported as claimed before the first row is marked, so a kill
            // between the two loops leaves claimed rows that have no done line.
            for (const auto &task : tasks)
                say("claimed", task.id);
            for (const auto &task : tasks) {
                auto mark = repository.markSucceeded(task.id);
                co_await std::move(mark);
                say("done", task.id);
            }
        }
    };
    // The loop has no normal end; an exception stops the child with exit code 3.
    posSpawn(loop(), [](std::exception_ptr) { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

} // namespace

// Each test gets a fresh folder and a Queue on it from init(). The file itself does not appear
// until the first call on the database, so a test may still prepare the path or use a Queue of its
// own.
class TestLocalQueueRepository : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Queue> m_queue;

    // Not to be called after a test has reset m_queue, as some do to close the file.
    Queue &queue() { return *m_queue; }
    // Hands out the interface, so the tests use the repository as other callers would.
    POSLocalQueueRepository &repo() { return *m_queue->repository; }

private slots:
    // Points QStandardPaths at test locations, away from the user's real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_queue = std::make_unique<Queue>(m_dir->path());
    }

    void cleanup()
    {
        // The queue goes first, so the file is closed before its folder is removed.
        m_queue.reset();
        m_dir.reset();
    }

    void freshFileHasTheSchemaAndASecondOpenChangesNothing()
    {
        // The application-support directory itself may be missing: it is created with the rest.
        const QString base = m_dir->filePath(QStringLiteral("support/nested"));
        auto fresh = std::make_unique<Queue>(base);
        // Constructing the database touches nothing on disk; the first call opens it and creates
        // the file.
        QVERIFY(!QFile::exists(filePath(base)));
        QCOMPARE(test::await(fresh->repository->summary()), POSLocalQueueSummary {});
        QVERIFY(QFile::exists(filePath(base)));

        // Ordering by rowid gives the entities in the order of their creation: the table, the two
        // indexes of version 1, then the claim index. SQLite's own entries are left out.
        const auto entities = fresh->select(QStringLiteral(
            "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
            "ORDER BY rowid"));
        QCOMPARE(entities.size(), 4);
        QCOMPARE(entities[0].value(1).toString(), QStringLiteral("pos_local_queue_items"));
        QCOMPARE(entities[1].value(2).toString(),
            QStringLiteral("CREATE UNIQUE INDEX idx_pos_local_queue_dedupe_key ON "
                           "pos_local_queue_items (dedupe_key)"));
        QCOMPARE(entities[2].value(2).toString(),
            QStringLiteral("CREATE INDEX idx_pos_local_queue_due ON pos_local_queue_items "
                           "(status, available_at, priority)"));
        QCOMPARE(entities[3].value(1).toString(), QStringLiteral("idx_pos_local_queue_claim"));
        // The claim index came without a new schema version, so the number stays 1.
        QCOMPARE(fresh->select(QStringLiteral("PRAGMA user_version")).first().value(0).toInt(), 1);
        QCOMPARE(fresh->select(QStringLiteral("PRAGMA journal_mode")).first().value(0).toString(),
            QStringLiteral("wal"));

        struct Column {
            const char *name;
            const char *type;
            // table_info returns a default as SQL text, which is why string defaults carry their
            // quotes. An empty QVariant stands for no default and compares as an empty string.
            QVariant defaultValue;
        };
        const QList<Column> expected = {
            { "id", "INTEGER", {} },
            { "queue_type", "TEXT", {} },
            { "status", "TEXT", "'pending'" },
            { "dedupe_key", "TEXT", {} },
            { "entity_type", "TEXT", "''" },
            { "entity_id", "TEXT", "''" },
            { "event_id", "INTEGER", "0" },
            { "payload_json", "TEXT", "'{}'" },
            { "priority", "INTEGER", "0" },
            { "attempts", "INTEGER", "0" },
            { "last_error", "TEXT", "''" },
            { "available_at", "INTEGER", {} },
            { "created_at", "INTEGER", {} },
            { "updated_at", "INTEGER", {} },
        };
        const auto columns
            = fresh->select(QStringLiteral("PRAGMA table_info(pos_local_queue_items)"));
        QCOMPARE(columns.size(), expected.size());
        for (int i = 0; i < columns.size(); ++i) {
            QCOMPARE(columns[i].value(QStringLiteral("name")).toString(),
                QString::fromLatin1(expected[i].name));
            QCOMPARE(columns[i].value(QStringLiteral("type")).toString(),
                QString::fromLatin1(expected[i].type));
            // No column may be null, so a row lacking a value without a default is an error.
            QCOMPARE(columns[i].value(QStringLiteral("notnull")).toInt(), 1);
            QCOMPARE(columns[i].value(QStringLiteral("dflt_value")).toString(),
                expected[i].defaultValue.toString());
        }
        QCOMPARE(columns[0].value(QStringLiteral("pk")).toInt(), 1);

        test::await(fresh->repository->enqueueRealtimeAck(1));
        // Closing brings the row just written into the main file, where the digest can see it.
        fresh.reset();
        const QByteArray before = fileDigest(filePath(base));
        auto again = std::make_unique<Queue>(base);
        // Reads the queue so that the second open really takes place; it must find the row and, as
        // the digest shows after the close, leave every byte as it was.
        QCOMPARE(test::await(again->repository->summary()).pendingRealtimeAcks, 1);
        again.reset();
        QCOMPARE(fileDigest(filePath(base)), before);
    }

    // Inserts below the repository, through the connection, to see what the table itself supplies
    // and refuses.
    void insertWithOnlyRequiredColumnsTakesTheDefaults()
    {
        POSLocalQueueItemsCompanion row;
        row.queueType = QStringLiteral("print_job");
        row.dedupeKey = QStringLiteral("k");
        // The three times have no default; together with queue_type and dedupe_key they are the
        // required columns.
        row.availableAt = row.createdAt = row.updatedAt = queue().clock;
        const qint64 id = test::await(queue().database->run<qint64>(
            [row](POSLocalConnection &connection) { return connection.insert(row); }));
        // Fields not set here are expected to equal the item's own defaults, such as empty texts
        // and zero numbers.
        POSLocalQueueItem expected;
        expected.id = id;
        expected.queueType = QStringLiteral("print_job");
        expected.status = QStringLiteral("pending");
        expected.dedupeKey = QStringLiteral("k");
        expected.payloadJson = QStringLiteral("{}");
        expected.availableAt = expected.createdAt = expected.updatedAt = queue().clock;
        QCOMPARE(queue().row(id), expected);

        // A lacking required column is named; a second row under a used key is refused even
        // when the first one is finished.
        row.createdAt.reset();
        try {
            test::await(queue().database->run<qint64>(
                [row](POSLocalConnection &connection) { return connection.insert(row); }));
            QFAIL("insert without created_at succeeded");
        } catch (const POSLocalDatabaseException &error) {
            QCOMPARE(error.message(), QStringLiteral("Missing required column: created_at."));
        }
        // The first row is finished before the second insert with key k. The unique index covers
        // rows of every status, so the insert must still fail.
        test::await(repo().markSucceeded(id));
        row.createdAt = queue().clock;
        QVERIFY_THROWS_EXCEPTION(POSLocalDatabaseException,
            test::await(queue().database->run<qint64>(
                [row](POSLocalConnection &connection) { return connection.insert(row); })));
        // Neither refused insert may leave a row behind.
        QCOMPARE(queue().rows().size(), 1);
    }

    // Checks the key, type, priority and payload that each kind of enqueue writes.
    void enqueueWritesEachKindOfRow()
    {
        // The fraction is there to be dropped: a row made at 10:00:00.700 must read back as
        // 10:00:00.000.
        queue().clock = at("2024-05-01T10:00:00.700");
        const qint64 print
            = test::await(repo().enqueuePrintJob(41, 3, QStringLiteral("{\"a\":1}")));
        // The row's key is built from the action and the fourth argument, not from the entity id:
        // print_job.fail and 41:7 give sync_action:print_job.fail:41:7.
        const qint64 report = test::await(repo().enqueueSyncAction(QStringLiteral("print_job.fail"),
            QStringLiteral("41"), QStringLiteral("print_job"), QStringLiteral("41:7"),
            QStringLiteral("{\"b\":2}"), 90));
        const qint64 ack = test::await(repo().enqueueRealtimeAck(9007));

        const auto printRow = queue().row(print);
        // The second argument, 3, becomes the dispatch part of the key, so another dispatch of job
        // 41 would be another row.
        QCOMPARE(printRow.dedupeKey, QStringLiteral("print_job:41:dispatch:3"));
        QCOMPARE(printRow.queueType, QStringLiteral("print_job"));
        QCOMPARE(printRow.entityType, QStringLiteral("print_job"));
        QCOMPARE(printRow.entityId, QStringLiteral("41"));
        QCOMPARE(printRow.priority, 100);
        QCOMPARE(printRow.payloadJson, QStringLiteral("{\"a\":1}"));
        QCOMPARE(printRow.status, QStringLiteral("pending"));
        QCOMPARE(printRow.createdAt, at("2024-05-01T10:00:00.000"));
        QCOMPARE(printRow.availableAt, printRow.createdAt);
        QCOMPARE(printRow.updatedAt, printRow.createdAt);

        const auto reportRow = queue().row(report);
        QCOMPARE(reportRow.dedupeKey, QStringLiteral("sync_action:print_job.fail:41:7"));
        QCOMPARE(reportRow.queueType, QStringLiteral("sync_action"));
        QCOMPARE(reportRow.entityId, QStringLiteral("41"));
        QCOMPARE(reportRow.priority, 90);

        const auto ackRow = queue().row(ack);
        QCOMPARE(ackRow.dedupeKey, QStringLiteral("realtime_ack:9007"));
        QCOMPARE(ackRow.entityType, QStringLiteral("realtime_event"));
        QCOMPARE(ackRow.entityId, QStringLiteral("9007"));
        QCOMPARE(ackRow.eventId, 9007);
        QCOMPARE(ackRow.priority, 80);
        // The caller passes just the event id; entity id, event_id column and payload are all
        // derived from it.
        QCOMPARE(ackRow.payloadJson, QStringLiteral("{\"event_id\":9007}"));

        // Dispatch 0 leaves the dispatch part out of the key.
        QCOMPARE(posPrintJobDedupeKey(41, 0), QStringLiteral("print_job:41"));
    }

    // Enqueueing is idempotent by key, whatever the state of the row: the caller gets the old id,
    // and the new payload is dropped.
    void anExistingKeyGivesTheExistingRowUnchanged()
    {
        const qint64 id = test::await(repo().enqueuePrintJob(5, 0, QStringLiteral("{\"v\":1}")));
        test::await(repo().markSucceeded(id));
        const auto before = queue().row(id);
        // A minute passes, so a rewritten updated_at would show in the comparison.
        queue().clock = queue().clock.addSecs(60);
        QCOMPARE(test::await(repo().enqueuePrintJob(5, 0, QStringLiteral("{\"v\":2}"))), id);
        QCOMPARE(queue().row(id), before);

        // Two enqueues of one new key in flight together both get the one row.
        auto first
            = repo().enqueueSyncAction(QStringLiteral("print_job.complete"), QStringLiteral("6"),
                QStringLiteral("print_job"), QStringLiteral("6:1"), QStringLiteral("{}"), 70);
        auto second
            = repo().enqueueSyncAction(QStringLiteral("print_job.complete"), QStringLiteral("6"),
                QStringLiteral("print_job"), QStringLiteral("6:1"), QStringLiteral("{}"), 70);
        // Both tasks exist before either is awaited, so the second call is made without knowing
        // the first one's result.
        const qint64 a = test::await(std::move(first));
        const qint64 b = test::await(std::move(second));
        QCOMPARE(a, b);
        QCOMPARE(queue().rows().size(), 2);
    }

    // Claims go by priority, highest first, then by creation time, within one type and up to a
    // limit.
    void claimOrderAndAttempts()
    {
        // The clock is moved back between the enqueues, so job 1 has the lower id but the later
        // time. Ordering by id instead of created_at would put it first and fail the test.
        queue().clock = at("2024-05-01T10:00:01");
        const qint64 second = test::await(repo().enqueuePrintJob(1, 0, {}));
        queue().clock = at("2024-05-01T10:00:00");
        const qint64 first = test::await(repo().enqueuePrintJob(2, 0, {}));
        queue().clock = at("2024-05-01T10:00:02");
        const qint64 third = test::await(repo().enqueuePrintJob(3, 0, {}));
        const qint64 complete
            = test::await(repo().enqueueSyncAction(QStringLiteral("print_job.complete"),
                QStringLiteral("1"), QStringLiteral("print_job"), QStringLiteral("a"), {}, 70));
        queue().clock = at("2024-05-01T10:00:03");
        // Priority 95 against 70 above, but made a second later: the claim must put priority
        // before age.
        const qint64 defer = test::await(repo().enqueueSyncAction(QStringLiteral("print_job.defer"),
            QStringLiteral("1"), QStringLiteral("print_job"), QStringLiteral("b"), {}, 95));
        const qint64 ack = test::await(repo().enqueueRealtimeAck(1));

        queue().clock = at("2024-05-01T10:00:10");
        const QDateTime now = queue().clock;
        // The claim's "now" decides what is due: rows made at 10:00:03 are not due at 10:00:02.
        QVERIFY(test::await(
                    repo().claimDue(5, at("2024-05-01T10:00:02"), POSLocalQueueType::syncAction))
                    .size()
            == 1);
        // Undoes the trial claim, so the checks below start again from pending rows with 0
        // attempts.
        test::await(queue().database->run<int>([](POSLocalConnection &connection) {
            return connection
                .execute(QStringLiteral("UPDATE pos_local_queue_items SET "
                                        "status = 'pending', attempts = 0"))
                .rowsAffected;
        }));

        // A limit of 2 against three due jobs: those of 10:00:00 and 10:00:01 are taken, and the
        // one of 10:00:02 stays pending.
        const auto prints = test::await(repo().claimDue(2, now, POSLocalQueueType::printJob));
        QCOMPARE(prints.size(), 2);
        QCOMPARE(prints[0].id, first);
        QCOMPARE(prints[1].id, second);
        QCOMPARE(prints[0].attempts, 1);
        QCOMPARE(prints[0].type, POSLocalQueueType::printJob);
        // Job 2 was enqueued at the earliest time, so it comes first.
        QCOMPARE(prints[0].entityId, QStringLiteral("2"));
        const auto claimedRow = queue().row(first);
        QCOMPARE(claimedRow.status, QStringLiteral("processing"));
        QCOMPARE(claimedRow.attempts, 1);
        QCOMPARE(claimedRow.updatedAt, now);
        QCOMPARE(queue().row(third).status, QStringLiteral("pending"));
        // A limit above what is left gives just the third row; rows already in processing are not
        // handed out again.
        const auto rest = test::await(repo().claimDue(5, now, POSLocalQueueType::printJob));
        QCOMPARE(rest.size(), 1);
        QCOMPARE(rest[0].id, third);

        const auto reports = test::await(repo().claimDue(5, now, POSLocalQueueType::syncAction));
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports[0].id, defer);
        QCOMPARE(reports[1].id, complete);

        // An empty key set claims nothing and touches nothing; a set narrows the claim.
        QVERIFY(
            test::await(repo().claimDue(5, now, POSLocalQueueType::realtimeAck, QSet<QString> {}))
                .isEmpty());
        QCOMPARE(queue().row(ack).status, QStringLiteral("pending"));
        QVERIFY(test::await(repo().claimDue(5, now, POSLocalQueueType::realtimeAck,
                                QSet<QString> { QStringLiteral("realtime_ack:2") }))
                    .isEmpty());
        // One key matches. The other contains a quote and must neither break the statement nor
        // count as a match.
        const auto acks = test::await(repo().claimDue(5, now, POSLocalQueueType::realtimeAck,
            QSet<QString> { QStringLiteral("realtime_ack:1"), QStringLiteral("x' OR 1=1 --") }));
        QCOMPARE(acks.size(), 1);
        QCOMPARE(acks[0].eventId, 1);
    }

    // A failure puts the row back to pending while attempts is below the limit, and to failed once
    // it reaches it: 4 of 5 is retried, 5 of 5 is not.
    void markFailedAtTheAttemptLimit_data()
    {
        QTest::addColumn<int>("claims");
        QTest::addColumn<int>("maxAttempts");
        QTest::addColumn<QString>("status");
        QTest::newRow("fourth of five") << 4 << 5 << QStringLiteral("pending");
        QTest::newRow("fifth of five") << 5 << 5 << QStringLiteral("failed");
        QTest::newRow("first of one") << 1 << 1 << QStringLiteral("failed");
    }

    void markFailedAtTheAttemptLimit()
    {
        QFETCH(int, claims);
        QFETCH(int, maxAttempts);
        QFETCH(QString, status);
        const qint64 id = test::await(repo().enqueuePrintJob(1, 0, {}));
        // Brings the row to the wanted count. Each pass claims it, which adds one attempt, and
        // fails it with a limit of 99 and a retry time of now, so it is pending and due again at
        // once. Three passes and the claim below make 4.
        for (int i = 1; i < claims; ++i) {
            queue().claimOnce(id);
            test::await(repo().markFailed(id, QStringLiteral("again"), queue().clock, 99));
        }
        QCOMPARE(queue().claimOnce(id), claims);
        const QDateTime retryAt = queue().clock.addSecs(10);
        test::await(repo().markFailed(id, QStringLiteral("paper out"), retryAt, maxAttempts));
        const auto row = queue().row(id);
        QCOMPARE(row.status, status);
        QCOMPARE(row.attempts, claims);
        QCOMPARE(row.lastError, QStringLiteral("paper out"));
        // The retry time is stored for a failed row too, though such a row is not claimed again.
        QCOMPARE(row.availableAt, retryAt);
        // The retry checks below apply to the first data row alone; the other two end as failed.
        if (status != QStringLiteral("pending"))
            return;
        // Due again exactly at the retry time, not a second before.
        QVERIFY(test::await(repo().claimDue(1, retryAt.addSecs(-1), POSLocalQueueType::printJob))
                    .isEmpty());
        QCOMPARE(test::await(repo().claimDue(1, retryAt, POSLocalQueueType::printJob)).size(), 1);
    }

    // Uses id + 1, which no row has, since the table holds a single one. The calls must return
    // without an exception and without a change.
    void markOperationsOnMissingRowsDoNothing()
    {
        const qint64 id = test::await(repo().enqueuePrintJob(1, 0, {}));
        const auto before = queue().row(id);
        test::await(repo().markFailed(id + 1, QStringLiteral("x"), queue().clock));
        test::await(repo().markUncertain(id + 1, QStringLiteral("x")));
        QCOMPARE(queue().rows(), QList<POSLocalQueueItem> { before });

        queue().claimOnce(id);
        test::await(repo().markUncertain(id, QStringLiteral("cut")));
        QCOMPARE(queue().row(id).status, QStringLiteral("uncertain"));
        QCOMPARE(queue().row(id).lastError, QStringLiteral("cut"));
        // An uncertain row is not claimed again, even a day later.
        QVERIFY(
            test::await(repo().claimDue(5, queue().clock.addDays(1), POSLocalQueueType::printJob))
                .isEmpty());
    }

    // Stored times and the claim's time are both cut to whole seconds before they are compared.
    void timesCompareInWholeSeconds()
    {
        queue().clock = at("2024-05-01T12:00:10.900");
        test::await(repo().enqueuePrintJob(1, 0, {}));
        // By the millisecond this claim comes 0.8 s before the row was made; cut to seconds both
        // are 12:00:10, so the row is due.
        QCOMPARE(test::await(
                     repo().claimDue(1, at("2024-05-01T12:00:10.100"), POSLocalQueueType::printJob))
                     .size(),
            1);
        // A time given in another offset is the same instant.
        queue().clock = at("2024-05-01T12:01:00");
        test::await(repo().enqueuePrintJob(2, 0, {}));
        // The same instant written as 13:00:59 at +01:00, one second before the second job is due.
        // Comparing clock readings instead of instants would make it look an hour late and claim
        // the job.
        QDateTime local = at("2024-05-01T12:00:59").toOffsetFromUtc(3600);
        QVERIFY(test::await(repo().claimDue(1, local, POSLocalQueueType::printJob)).isEmpty());
        QCOMPARE(
            test::await(repo().claimDue(1, local.addSecs(1), POSLocalQueueType::printJob)).size(),
            1);
        // An invalid time is refused with an exception and not treated as some default time.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            test::await(repo().claimDue(1, QDateTime(), POSLocalQueueType::printJob)));
    }

    // A print job left in processing becomes uncertain, with the restart message as its error, so
    // it is not printed again by itself. Reports and acknowledgements go back to pending and keep
    // the error they had.
    void staleProcessingRowsAreRecovered_data()
    {
        QTest::addColumn<POSLocalQueueType>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("print") << POSLocalQueueType::printJob << QStringLiteral("uncertain")
                               << SqlPOSLocalQueueRepository::staleRestartMessage();
        QTest::newRow("report") << POSLocalQueueType::syncAction << QStringLiteral("pending")
                                << QStringLiteral("earlier failure");
        QTest::newRow("ack") << POSLocalQueueType::realtimeAck << QStringLiteral("pending")
                             << QStringLiteral("earlier failure");
    }

    // With the start as second 0, the old row is last claimed at 0 and the young one at 31. At 151
    // the limit is set to 151 - 121 = 30, so the old row is stale and the young one is not. Moving
    // the limit to 31 then catches the young one exactly on it.
    void staleProcessingRowsAreRecovered()
    {
        QFETCH(POSLocalQueueType, type);
        QFETCH(QString, status);
        QFETCH(QString, lastError);
        // Makes a row of the type under test; n keeps the keys apart.
        auto enqueue = [&](int n) {
            switch (type) {
            case POSLocalQueueType::printJob:
                return test::await(repo().enqueuePrintJob(n, 0, {}));
            case POSLocalQueueType::realtimeAck:
                return test::await(repo().enqueueRealtimeAck(n));
            case POSLocalQueueType::syncAction:
                break;
            }
            return test::await(repo().enqueueSyncAction(QStringLiteral("print_job.complete"),
                QString::number(n), QStringLiteral("print_job"), QString::number(n), {}, 70));
        };
        const qint64 old = enqueue(1);
        queue().claimOnce(old, type);
        // Leaves an error text and a first attempt on the row, so the recovery can be seen to keep
        // the count of 2 and, except for print jobs, the text.
        test::await(repo().markFailed(old, QStringLiteral("earlier failure"), queue().clock));
        queue().claimOnce(old, type);
        queue().clock = queue().clock.addSecs(31);
        const qint64 young = enqueue(2);
        queue().claimOnce(young, type);
        const qint64 otherType = test::await(
            repo().enqueueSyncAction(QStringLiteral("x"), {}, {}, QStringLiteral("other"), {}, 1));
        // A row of another type must not be recovered. When the test is about sync actions this
        // row is of the same type, so it stays pending, where a recovery does not look.
        if (type != POSLocalQueueType::syncAction)
            queue().claimOnce(otherType, POSLocalQueueType::syncAction);

        queue().clock = queue().clock.addSecs(120);
        const QDateTime staleBefore = queue().clock.addSecs(-121);
        QCOMPARE(test::await(repo().recoverStaleProcessing(type, staleBefore)), 1);
        const auto recovered = queue().row(old);
        QCOMPARE(recovered.status, status);
        QCOMPARE(recovered.lastError, lastError);
        QCOMPARE(recovered.attempts, 2);
        // A recovered row is available from now, without a delay before its next claim.
        QCOMPARE(recovered.availableAt, queue().clock);
        QCOMPARE(recovered.updatedAt, queue().clock);
        // A claim younger than the limit, and other types, are left alone.
        QCOMPARE(queue().row(young).status, QStringLiteral("processing"));
        if (type != POSLocalQueueType::syncAction)
            QCOMPARE(queue().row(otherType).status, QStringLiteral("processing"));
        // Exactly at the limit counts as stale.
        QCOMPARE(test::await(repo().recoverStaleProcessing(type, staleBefore.addSecs(1))), 1);
    }

    // The service's event log was reset: every acknowledgement row so far is the old log's. Those
    // not sent are closed, all of them keep their key and row, and the new log's event of an
    // old id queues its acknowledgement again, once.
    void acknowledgementsOfAResetLogAreClosedAndTheirIdsQueueAgain()
    {
        // Four acknowledgements, one in each of the states pending, processing, succeeded and
        // failed, and a print job that must stay as it is.
        const qint64 pending = test::await(repo().enqueueRealtimeAck(1));
        const qint64 processing = test::await(repo().enqueueRealtimeAck(2));
        queue().claimOnce(processing, POSLocalQueueType::realtimeAck);
        const qint64 sent = test::await(repo().enqueueRealtimeAck(3));
        queue().claimOnce(sent, POSLocalQueueType::realtimeAck);
        test::await(repo().markSucceeded(sent));
        const qint64 failed = test::await(repo().enqueueRealtimeAck(4));
        queue().claimOnce(failed, POSLocalQueueType::realtimeAck);
        test::await(repo().markFailed(failed, QStringLiteral("refused"), queue().clock, 1));
        const qint64 print = test::await(repo().enqueuePrintJob(5, 0, {}));
        const auto printBefore = queue().row(print);

        queue().clock = queue().clock.addSecs(60);
        // All four count as closed, the one already sent among them, because every one gets the
        // note that marks it as belonging to the old log.
        QCOMPARE(test::await(repo().closeRealtimeAcksOfResetLog()), 4);
        const QString note = SqlPOSLocalQueueRepository::resetLogMessage();
        // Open rows end as succeeded, so they are not sent any more; a failed row keeps its
        // status.
        const QList<std::pair<qint64, QString>> closed { { pending, "succeeded" },
            { processing, "succeeded" }, { sent, "succeeded" }, { failed, "failed" } };
        for (const auto &[id, status] : closed) {
            const auto row = queue().row(id);
            QCOMPARE(row.status, status);
            QCOMPARE(row.lastError, note);
            QCOMPARE(row.updatedAt, queue().clock);
        }
        QCOMPARE(queue().row(print), printBefore);
        // Rows that carry the note are not closed twice.
        QCOMPARE(test::await(repo().closeRealtimeAcksOfResetLog()), 0);
        QVERIFY(test::await(repo().claimDue(25, queue().clock, POSLocalQueueType::realtimeAck))
                    .isEmpty());

        queue().clock = queue().clock.addSecs(60);
        // The key is taken by the closed row, so that row is put back into the queue with the same
        // id, fresh times and 0 attempts. Without the note, an existing key would have returned
        // the finished row unchanged and the new event would get no acknowledgement.
        QCOMPARE(test::await(repo().enqueueRealtimeAck(3)), sent);
        const auto queued = queue().row(sent);
        QCOMPARE(queued.dedupeKey, QStringLiteral("realtime_ack:3"));
        QCOMPARE(queued.status, QStringLiteral("pending"));
        QCOMPARE(queued.attempts, 0);
        QCOMPARE(queued.lastError, QString());
        QCOMPARE(queued.payloadJson, QStringLiteral("{\"event_id\":3}"));
        QCOMPARE(queued.createdAt, queue().clock);
        QCOMPARE(queued.availableAt, queue().clock);
        // Within the new log the same event queued twice is one row.
        QCOMPARE(test::await(repo().enqueueRealtimeAck(3)), sent);
        QCOMPARE(queue().row(sent), queued);
        const auto due
            = test::await(repo().claimDue(25, queue().clock, POSLocalQueueType::realtimeAck));
        QCOMPARE(due.size(), 1);
        QCOMPARE(due.first().id, sent);
        // The four acknowledgements and the print job: reuse has added no row.
        QCOMPARE(queue().rows().size(), 5);
    }

    // Builds one row for each case: pending and failed are to be discarded, while uncertain,
    // processing, listed as active, of another type or made after the cut-off are to be kept.
    void discardInactiveRemotePrintJobs()
    {
        auto print = [&](int n) { return test::await(repo().enqueuePrintJob(n, 0, {})); };
        const qint64 pending = print(1);
        const qint64 failed = print(2);
        queue().claimOnce(failed);
        test::await(repo().markFailed(failed, QStringLiteral("x"), queue().clock, 1));
        const qint64 uncertain = print(3);
        queue().claimOnce(uncertain);
        test::await(repo().markUncertain(uncertain, QStringLiteral("x")));
        const qint64 processing = print(4);
        queue().claimOnce(processing);
        const qint64 active = print(5);
        const qint64 ack = test::await(repo().enqueueRealtimeAck(1));
        // The rows so far were made in this very second and still count as old enough, so the
        // cut-off is inclusive. Job 6 is made one second later and is kept.
        const QDateTime cutOff = queue().clock;
        queue().clock = queue().clock.addSecs(1);
        const qint64 later = print(6);

        QCOMPARE(test::await(repo().discardInactiveRemotePrintJobs(
                     { QStringLiteral("print_job:5") }, cutOff)),
            2);
        // A discarded row is closed as succeeded with a note; it is not deleted.
        for (qint64 id : { pending, failed }) {
            QCOMPARE(queue().row(id).status, QStringLiteral("succeeded"));
            QCOMPARE(
                queue().row(id).lastError, QStringLiteral("Remote print job is no longer queued."));
            QCOMPARE(queue().row(id).updatedAt, queue().clock);
        }
        QCOMPARE(queue().row(uncertain).status, QStringLiteral("uncertain"));
        QCOMPARE(queue().row(processing).status, QStringLiteral("processing"));
        QCOMPARE(queue().row(active).status, QStringLiteral("pending"));
        QCOMPARE(queue().row(ack).status, QStringLiteral("pending"));
        QCOMPARE(queue().row(later).status, QStringLiteral("pending"));

        // With no active keys and the cut-off moved to now, the two remaining pending jobs, 5 and
        // 6, go as well.
        QCOMPARE(test::await(repo().discardInactiveRemotePrintJobs({}, queue().clock)), 2);
        QCOMPARE(queue().row(active).status, QStringLiteral("succeeded"));
        QCOMPARE(queue().row(ack).status, QStringLiteral("pending"));
    }

    void summaryCountsByStatusAndType()
    {
        // One row of each type in each status.
        for (int status = 0; status < 5; ++status) {
            for (int type = 0; type < 3; ++type) {
                // The suffix, such as 3-1, gives each of the 15 rows its own key. Status and type
                // are then written directly, because the repository's calls would need a different
                // path for each combination.
                const qint64 id = test::await(repo().enqueueSyncAction(QStringLiteral("t"), {}, {},
                    QStringLiteral("%1-%2").arg(status).arg(type), {}, 1));
                // Relies on the enums running from 0 without gaps, five statuses and three types.
                const auto word = posLocalQueueStatusValue(POSLocalQueueStatus(status));
                const auto kind = posLocalQueueTypeValue(POSLocalQueueType(type));
                test::await(queue().database->run<int>([=](POSLocalConnection &connection) {
                    return connection
                        .execute(QStringLiteral("UPDATE pos_local_queue_items SET status = ?, "
                                                "queue_type = ? WHERE id = ?"),
                            { word, kind, id })
                        .rowsAffected;
                }));
            }
        }
        // Each pending type has one row. The 3 is the processing status over all types, and the 6
        // is two further statuses of three rows each.
        const POSLocalQueueSummary expected { 1, 1, 1, 3, 6 };
        QCOMPARE(test::await(repo().summary()), expected);

        // The provider keeps its value until it is invalidated.
        Scope scope;
        POSLocalDatabase *database = queue().database.get();
        // The scope gets a repository of its own on the same database, so the provider and repo()
        // see the same rows.
        scope.override(posLocalQueueRepositoryProvider, [database](Scope &) {
            return std::make_unique<SqlPOSLocalQueueRepository>(*database);
        });
        QCOMPARE(test::await(scope.read(posLocalQueueSummaryProvider).value()), expected);
        // Written behind the provider's back: the next read must still give the old counts.
        test::await(repo().enqueueRealtimeAck(77));
        QCOMPARE(test::await(scope.read(posLocalQueueSummaryProvider).value()), expected);
        scope.invalidate(posLocalQueueSummaryProvider);
        // One acknowledgement from the loop and the new one, 77.
        QCOMPARE(
            test::await(scope.read(posLocalQueueSummaryProvider).value()).pendingRealtimeAcks, 2);
    }

    // The first call fails while opening, and later calls on the same database object must report
    // that same error.
    void anOpenFailureIsKeptUntilRestart()
    {
        // A file where the folder should be: the folder cannot be made.
        const QString base = m_dir->filePath(QStringLiteral("blocked"));
        QDir().mkpath(base);
        // An empty file under the folder's name makes creating the folder fail.
        QFile blocker(QDir(base).filePath(QStringLiteral("quorvale_pos")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Queue blocked(base);
        QString first;
        try {
            test::await(blocked.repository->enqueueRealtimeAck(1));
            QFAIL("enqueue succeeded without a folder");
        } catch (const POSLocalDatabaseException &error) {
            first = error.message();
        }
        QVERIFY(first.startsWith(QStringLiteral("Cannot create the folder")));
        // Clearing the way does not help this run: the failure is kept, nothing is retried.
        QVERIFY(QFile::remove(blocker.fileName()));
        try {
            test::await(blocked.repository->summary());
            QFAIL("summary succeeded after a failed open");
        } catch (const POSLocalDatabaseException &error) {
            QCOMPARE(error.message(), first);
        }
        // The second call made no new attempt, or the file would now exist.
        QVERIFY(!QFile::exists(filePath(base)));
    }

    // Checks the permissions of both the file and its folder, for a new file and for one that was
    // opened up afterwards.
    void theQueueIsTheUsersAlone()
    {
        // The rows hold the tokens of leased print jobs.
        const test::WorldReadableUmask umask;
        const QString base = m_dir->filePath(QStringLiteral("support"));
        auto fresh = std::make_unique<Queue>(base);
        test::await(fresh->repository->enqueueRealtimeAck(1));
        QVERIFY(test::isOwnersAlone(filePath(base)));
        QVERIFY(test::isOwnersAlone(QFileInfo(filePath(base)).absolutePath()));
        fresh.reset();

        // A file an earlier version left readable by others is closed on the next start.
        QVERIFY(QFile::setPermissions(filePath(base),
            QFile::permissions(filePath(base)) | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        auto again = std::make_unique<Queue>(base);
        QCOMPARE(test::await(again->repository->summary()).pendingRealtimeAcks, 1);
        QVERIFY(test::isOwnersAlone(filePath(base)));
    }

    // Both openers must end with the same working schema: the one that waits longer has to notice
    // that the other has created it in the meantime.
    void twoOpeningAFreshFileAtOnceBothWork()
    {
        // A third connection holds the write lock while both read the new file's version, so
        // that both find it empty; then both wait for the lock, and only one may create it.
        const QString base = m_dir->filePath(QStringLiteral("shared"));
        // The holder opens the file before the queue does, so the folder has to be made here.
        QVERIFY(QDir().mkpath(QFileInfo(filePath(base)).absolutePath()));
        const QString holderName = QStringLiteral("holder");
        {
            // The inner block ends the life of the QSqlDatabase copy before removeDatabase, which
            // must not be called while a copy is still in use.
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
            holder.setDatabaseName(filePath(base));
            QVERIFY(holder.open());
            // Takes the write lock at once while still letting others read, which is the state
            // both openers need to meet.
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
            Queue first(base);
            Queue second(base);
            // Two separate databases, so two connections compete for the lock. Both calls are
            // started before either is awaited.
            auto firstOpen = first.repository->summary();
            auto secondOpen = second.repository->summary();
            // Time for both to reach the lock: SQLite's busy wait shows no sign from outside.
            QTest::qWait(300);
            // Nothing was written under the lock, so the openers still find an empty file and one
            // of them must create the schema.
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
            QCOMPARE(test::await(std::move(firstOpen)), POSLocalQueueSummary {});
            QCOMPARE(test::await(std::move(secondOpen)), POSLocalQueueSummary {});
            // A row written through one connection and counted through the other shows that both
            // work on one file.
            test::await(second.repository->enqueueRealtimeAck(1));
            QCOMPARE(test::await(first.repository->summary()).pendingRealtimeAcks, 1);
            holder.close();
        }
        QSqlDatabase::removeDatabase(holderName);
    }

    // The claim index has to be added to a file that already has version 1, so the version number
    // alone cannot tell whether the file is complete.
    void aFileOfAnEarlierBuildGainsTheClaimIndexAndKeepsItsRows()
    {
        // Version 1 as earlier builds wrote it: the three entities, a rollback journal.
        m_queue.reset();
        const QString base = m_dir->filePath(QStringLiteral("earlier"));
        QVERIFY(QDir().mkpath(QFileInfo(filePath(base)).absolutePath()));
        const QString name = QStringLiteral("earlier-build");
        {
            QSqlDatabase earlier = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            earlier.setDatabaseName(filePath(base));
            QVERIFY(earlier.open());
            QSqlQuery query(earlier);
            // Run one by one, since a QSqlQuery takes a single statement at a time with SQLite.
            // The inserted row has all its times at 0, the start of 1970, so it is due at any
            // present time.
            for (const QString &statement : { POSLocalQueueItemsTable::createStatement(),
                     QStringLiteral("CREATE UNIQUE INDEX idx_pos_local_queue_dedupe_key ON "
                                    "pos_local_queue_items (dedupe_key)"),
                     QStringLiteral("CREATE INDEX idx_pos_local_queue_due ON "
                                    "pos_local_queue_items (status, available_at, priority)"),
                     QStringLiteral("INSERT INTO pos_local_queue_items (queue_type, dedupe_key, "
                                    "available_at, created_at, updated_at) VALUES "
                                    "('print_job', 'print_job:7:0', 0, 0, 0)"),
                     QStringLiteral("PRAGMA user_version = 1") }) {
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            }
            earlier.close();
        }
        QSqlDatabase::removeDatabase(name);

        // Its clock stands at the fixed test time, so the claim below passes the real time itself.
        Queue reopened(base);
        QCOMPARE(test::await(reopened.repository->summary()).pendingPrintJobs, 1);
        // Exactly one index of that name: it was added, and the open did not fail on the file's
        // existing parts.
        QCOMPARE(reopened
                     .select(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                            "'idx_pos_local_queue_claim'"))
                     .first()
                     .value(0)
                     .toInt(),
            1);
        const auto claimed = test::await(reopened.repository->claimDue(
            5, QDateTime::currentDateTimeUtc(), POSLocalQueueType::printJob));
        // The old row can be claimed through the new index and still has its own key, which is not
        // rewritten to the form used now.
        QCOMPARE(claimed.size(), 1);
        QCOMPARE(claimed.first().dedupeKey, QStringLiteral("print_job:7:0"));
    }

    // Version 2 stands for a file of a later schema. Opening it must fail before anything is
    // written, the claim index and the journal mode included.
    void aFileOfAnotherSchemaVersionIsRefusedUnchanged()
    {
        test::await(repo().enqueueRealtimeAck(1));
        test::await(queue().database->run<int>([](POSLocalConnection &connection) {
            return connection.execute(QStringLiteral("PRAGMA user_version = 2")).rowsAffected;
        }));
        // Closes the file, so the changed version number is in the main file before the digest is
        // taken.
        m_queue.reset();
        const QByteArray before = fileDigest(filePath(m_dir->path()));
        Queue newer(m_dir->path());
        QVERIFY_THROWS_EXCEPTION(
            POSLocalDatabaseException, test::await(newer.repository->summary()));
        // Closed again before the second digest, for the same reason.
        newer.database.reset();
        QCOMPARE(fileDigest(filePath(m_dir->path())), before);
    }

    // Kills a working child three times on one file and then compares the file with what the
    // children reported. A report follows its finished call, so the file may hold more than was
    // reported but not less.
    void aKilledClaimLoopLeavesAConsistentFile()
    {
        // Collected over all rounds, because each child goes on with the file its predecessor
        // left.
        QSet<qint64> enqueued;
        QSet<qint64> claimed;
        QSet<qint64> done;
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            // The child's error output goes straight to this process's own, so its messages stay
            // visible and do not mix with the reports.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(
                QCoreApplication::applicationFilePath(), { kClaimLoopArgument, m_dir->path() });
            QVERIFY(child.waitForStarted());
            // Let it run for a while, then kill it wherever it is.
            const int lines = 30 + int(QRandomGenerator::global()->bounded(60));
            QByteArray output;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    output += child.readAllStandardOutput();
                    return output.count('\n') >= lines;
                },
                60000));
            // Up to 39 ms more, so the kill falls at a different point of the loop each time and
            // not always just after a line.
            QTest::qWait(int(QRandomGenerator::global()->bounded(40)));
            child.kill();
            QVERIFY(child.waitForFinished());
            // Lines printed between the last read and the kill count too.
            output += child.readAllStandardOutput();
            for (const QByteArray &line : output.split('\n')) {
                const auto parts = line.split(' ');
                // Skips the empty piece after the last line break and anything else that is not a
                // word and an id.
                if (parts.size() != 2)
                    continue;
                const qint64 id = parts[1].toLongLong();
                if (parts[0] == "enqueued")
                    enqueued.insert(id);
                else if (parts[0] == "claimed")
                    claimed.insert(id);
                else if (parts[0] == "done")
                    done.insert(id);
            }
        }

        // Without finished rows the checks below would pass without testing anything.
        QVERIFY(!done.isEmpty());
        m_queue = std::make_unique<Queue>(m_dir->path());
        QCOMPARE(
            queue().select(QStringLiteral("PRAGMA integrity_check")).first().value(0).toString(),
            QStringLiteral("ok"));
        QHash<qint64, POSLocalQueueItem> rows;
        for (const auto &row : queue().rows())
            rows.insert(row.id, row);
        // Every call that finished is in the file; a claim is whole or absent.
        for (qint64 id : enqueued)
            QVERIFY2(rows.contains(id), qPrintable(QString::number(id)));
        // A later call may have finished the row, so processing and succeeded are both right;
        // pending would mean that a reported claim was lost.
        for (qint64 id : claimed)
            QVERIFY(rows.value(id).status != QStringLiteral("pending"));
        for (qint64 id : done)
            QCOMPARE(rows.value(id).status, QStringLiteral("succeeded"));
        // Status and attempts change together in a claim. The child neither fails nor recovers
        // rows, so no row returns to pending and none is claimed twice: pending goes with 0
        // attempts, any other status with 1. Another pair would be half a claim.
        for (const auto &row : rows) {
            if (row.status == QStringLiteral("pending"))
                QCOMPARE(row.attempts, 0);
            else
                QCOMPARE(row.attempts, 1);
        }
        // The file keeps working: what was left in processing is recovered.
        const int processing = test::await(repo().summary()).processing;
        QCOMPARE(test::await(repo().recoverStaleProcessing(
                     POSLocalQueueType::printJob, QDateTime::currentDateTimeUtc())),
            processing);
    }
};

// With the claim-loop argument and a base folder the program runs as the child of the kill test
// and does not return until it is killed or fails. With other arguments it runs the tests, and
// QTest reads the command line.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kClaimLoopArgument)
        return runClaimLoop(QString::fromLocal8Bit(argv[2]));
    TestLocalQueueRepository test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_local_queue_repository.moc"
