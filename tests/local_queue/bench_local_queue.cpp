// Rows per second through the queue (worker thread, Qt SQL, each call awaited from a coroutine
// on the running event loop, as the terminal's callers do) against the same statements issued
// straight through the sqlite3 C API on the calling thread, on the same kind of file with the
// same settings. The two sides take turns in rounds, so drift of the disk hits both alike.
//
//   bench_local_queue [rows per round] [rounds] [claim batch]
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_item.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

using namespace quorvale;

namespace {

// The job id replaces %1, so each row has a payload of its own. Both sides build it inside their
// timed part, which keeps that cost equal.
const QString kPayload = QStringLiteral(
    "{\"id\":%1,\"printer_id\":3,\"document_type\":\"kitchen_ticket\",\"claim_token\":"
    "\"3f1c2a9e-8d7b-4c11-9a0e-5b2f7e6d4c3a\",\"claim_generation\":1,\"content\":{\"lines\":["
    "\"2 x Pho bo\",\"1 x Spring rolls\",\"Table 12\"]}}");

// Elapsed nanoseconds per phase, summed over the rounds.
struct Times {
    qint64 enqueue = 0;
    qint64 claimAndMark = 0;
};

// The repository's statements, prepared once and reused, on this thread.
class RawQueue
{
public:
    RawQueue(const QString &path, bool durable)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open");
        exec("BEGIN IMMEDIATE");
        exec(POSLocalQueueItemsTable::createStatement().toUtf8().constData());
        exec("CREATE UNIQUE INDEX idx_pos_local_queue_dedupe_key ON pos_local_queue_items "
             "(dedupe_key)");
        exec("CREATE INDEX idx_pos_local_queue_due ON pos_local_queue_items (status, "
             "available_at, priority)");
        exec("PRAGMA user_version = 1");
        exec("COMMIT");
        exec("CREATE INDEX IF NOT EXISTS idx_pos_local_queue_claim ON pos_local_queue_items "
             "(status, queue_type, priority DESC, created_at, available_at)");
        exec("PRAGMA journal_mode = WAL");
        exec(durable ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
        m_lookUp = prepare("SELECT id FROM pos_local_queue_items WHERE dedupe_key = ?");
        m_insert = prepare("INSERT INTO pos_local_queue_items (queue_type, dedupe_key, "
                           "entity_type, entity_id, event_id, payload_json, priority, "
                           "available_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?)");
        m_begin = prepare("BEGIN IMMEDIATE");
        m_commit = prepare("COMMIT");
        // The unary plus keeps SQLite from using an index for available_at. The equalities on
        // status and queue_type, followed by priority DESC and created_at, fit
        // idx_pos_local_queue_claim, which can give the rows in order without a sort. claim()
        // relies on the column positions: 0 is id, 9 is attempts.
        m_due = prepare("SELECT id, queue_type, status, dedupe_key, entity_type, entity_id, "
                        "event_id, payload_json, priority, attempts, last_error, available_at, "
                        "created_at, updated_at FROM pos_local_queue_items WHERE +available_at "
                        "<= ? AND status = ? AND queue_type = ? ORDER BY priority DESC, "
                        "created_at ASC LIMIT ?");
        m_claim = prepare("UPDATE pos_local_queue_items SET status = ?, attempts = ?, "
                          "updated_at = ? WHERE id = ?");
        m_succeed = prepare("UPDATE pos_local_queue_items SET status = ?, updated_at = ? "
                            "WHERE id = ?");
    }
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has some.
    ~RawQueue()
    {
        for (sqlite3_stmt *statement :
            { m_lookUp, m_insert, m_begin, m_commit, m_due, m_claim, m_succeed })
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    // Returns the id of the job's row, old or new. A key already in the table gives its row and
    // writes nothing. Otherwise the insert runs outside an explicit transaction, so SQLite commits
    // it by itself and a durable run pays for the disk once per row.
    qint64 enqueue(qint64 jobId, const QString &payload)
    {
        const QByteArray key = "print_job:" + QByteArray::number(jobId);
        text(m_lookUp, 1, key);
        if (sqlite3_step(m_lookUp) == SQLITE_ROW) {
            // Read before the reset, after which the row's columns are no longer available.
            const qint64 id = sqlite3_column_int64(m_lookUp, 0);
            sqlite3_reset(m_lookUp);
            return id;
        }
        sqlite3_reset(m_lookUp);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        text(m_insert, 1, "print_job");
        text(m_insert, 2, key);
        text(m_insert, 3, "print_job");
        text(m_insert, 4, QByteArray::number(jobId));
        sqlite3_bind_int64(m_insert, 5, 0);
        text(m_insert, 6, payload.toUtf8());
        sqlite3_bind_int64(m_insert, 7, 100);
        // Parameters 8 to 10 are available_at, created_at and updated_at: a new row is due in the
        // second it was made.
        for (int i = 8; i <= 10; ++i)
            sqlite3_bind_int64(m_insert, i, now);
        step(m_insert);
        return sqlite3_last_insert_rowid(m_db);
    }

    // Moves up to limit due rows from pending to processing in one transaction and returns their
    // ids in claim order. BEGIN IMMEDIATE takes the write lock before the rows are read, so no
    // other connection can claim the same ones between the SELECT and the updates. With nothing
    // due, it commits an empty transaction and returns an empty list.
    QList<qint64> claim(int limit)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        step(m_begin);
        // Asks as of one second ahead, as queueRound does, so rows stamped in the present second
        // are due.
        sqlite3_bind_int64(m_due, 1, now + 1);
        text(m_due, 2, "pending");
        text(m_due, 3, "print_job");
        sqlite3_bind_int64(m_due, 4, limit);
        QList<std::pair<qint64, qint64>> rows;
        while (sqlite3_step(m_due) == SQLITE_ROW) {
            // Read every column, as the repository maps whole rows.
            for (int c = 0; c < 14; ++c)
                sqlite3_column_value(m_due, c);
            rows.append({ sqlite3_column_int64(m_due, 0), sqlite3_column_int64(m_due, 9) });
        }
        // The rows are collected and the cursor closed before the updates, which change status, a
        // column of the index the SELECT may be walking.
        sqlite3_reset(m_due);
        QList<qint64> ids;
        for (const auto &[id, attempts] : rows) {
            text(m_claim, 1, "processing");
            sqlite3_bind_int64(m_claim, 2, attempts + 1);
            sqlite3_bind_int64(m_claim, 3, now);
            sqlite3_bind_int64(m_claim, 4, id);
            step(m_claim);
            ids.append(id);
        }
        step(m_commit);
        return ids;
    }

    // Commits by itself, so a batch of 4 costs one commit for the claim and four for the marks.
    void markSucceeded(qint64 id)
    {
        text(m_succeed, 1, "succeeded");
        sqlite3_bind_int64(m_succeed, 2, QDateTime::currentSecsSinceEpoch());
        sqlite3_bind_int64(m_succeed, 3, id);
        step(m_succeed);
    }

private:
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return statement;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries, such as
    // QByteArray::number(jobId), that are gone before the statement is stepped.
    static void text(sqlite3_stmt *statement, int index, const QByteArray &value)
    {
        sqlite3_bind_text(statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    // For statements whose rows are not wanted. The statement is reset whether it worked or not,
    // so it can run again; its bindings survive the reset until the next caller overwrites them.
    void step(sqlite3_stmt *statement)
    {
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (result != SQLITE_DONE && result != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_lookUp = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    sqlite3_stmt *m_due = nullptr;
    sqlite3_stmt *m_claim = nullptr;
    sqlite3_stmt *m_succeed = nullptr;
};

// Enqueues the jobs one at a time, then claims and marks until as many are done, timing the two
// phases apart. Each call is awaited before the next one starts, so calls do not overlap. The
// repository is taken by reference and must outlive the task.
QCoro::Task<Times> queueRound(
    SqlPOSLocalQueueRepository &repository, qint64 firstJob, int rows, int batch)
{
    Times times;
    QElapsedTimer timer;
    timer.start();
    for (qint64 job = firstJob; job < firstJob + rows; ++job) {
        // The task gets a name before its co_await because GCC 12 destroys temporaries of a
        // co_await expression twice.
        auto enqueue = repository.enqueuePrintJob(job, 0, kPayload.arg(job));
        co_await std::move(enqueue);
    }
    times.enqueue = timer.nsecsElapsed();

    timer.restart();
    int done = 0;
    while (done < rows) {
        auto claim = repository.claimDue(
            batch, QDateTime::currentDateTimeUtc().addSecs(1), POSLocalQueueType::printJob);
        const auto tasks = co_await std::move(claim);
        // Without this, a queue with fewer pending rows than expected would keep the loop turning
        // on empty claims.
        if (tasks.isEmpty())
            throw std::runtime_error("queue ran dry");
        for (const auto &task : tasks) {
            auto mark = repository.markSucceeded(task.id);
            co_await std::move(mark);
        }
        // Counts what was really claimed, as the last batch may be short: 10 rows in claims of 4
        // come as 4, 4 and 2.
        done += int(tasks.size());
    }
    times.claimAndMark = timer.nsecsElapsed();
    co_return times;
}

// The same two phases as queueRound, in plain calls that block the thread, and the event loop with
// it, until the round is over.
Times rawRound(RawQueue &queue, qint64 firstJob, int rows, int batch)
{
    Times times;
    QElapsedTimer timer;
    timer.start();
    for (qint64 job = firstJob; job < firstJob + rows; ++job)
        queue.enqueue(job, kPayload.arg(job));
    times.enqueue = timer.nsecsElapsed();

    timer.restart();
    int done = 0;
    while (done < rows) {
        const QList<qint64> ids = queue.claim(batch);
        if (ids.isEmpty())
            throw std::runtime_error("queue ran dry");
        for (qint64 id : ids)
            queue.markSucceeded(id);
        done += int(ids.size());
    }
    times.claimAndMark = timer.nsecsElapsed();
    return times;
}

// The defaults give 200 x 4 = 800 rows per side, taken up by 50 claims a round.
struct Settings {
    int rows = 200;
    int rounds = 4;
    int batch = 4;
};

// Runs all rounds for one synchronous setting and prints rates over their summed times. base is
// taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<> compare(QString base, Settings settings, bool durable)
{
    POSLocalDatabase database(openPOSLocalDatabase(base + QStringLiteral("/queue")));
    SqlPOSLocalQueueRepository repository(database);
    // Awaited before a timer starts, so the opening is not measured.
    auto open = repository.summary(); // opens the file and creates the schema
    co_await std::move(open);
    // The synchronous level belongs to a connection and is not stored in the file, so it is
    // changed on the queue's own connection once that is open. The raw side sets it in its
    // constructor.
    if (!durable) {
        auto relax = database.run<int>([](POSLocalConnection &connection) {
            return connection.execute(QStringLiteral("PRAGMA synchronous = OFF")).rowsAffected;
        });
        co_await std::move(relax);
    }
    QDir().mkpath(base + QStringLiteral("/raw"));
    RawQueue raw(base + QStringLiteral("/raw/raw.sqlite"), durable);

    Times queueTimes;
    Times rawTimes;
    for (int round = 0; round < settings.rounds; ++round) {
        // Job ids run on from round to round: with the defaults 1 to 200, then 201 to 400. A
        // repeated id would find its finished row by key and insert nothing, and the claims would
        // run dry.
        const qint64 firstJob = qint64(round) * settings.rows + 1;
        const Times r = rawRound(raw, firstJob, settings.rows, settings.batch);
        auto pass = queueRound(repository, firstJob, settings.rows, settings.batch);
        const Times q = co_await std::move(pass);
        rawTimes.enqueue += r.enqueue;
        rawTimes.claimAndMark += r.claimAndMark;
        queueTimes.enqueue += q.enqueue;
        queueTimes.claimAndMark += q.claimAndMark;
    }

    const double rows = double(settings.rows) * settings.rounds;
    // 800 rows in 2,000,000,000 ns give 400 rows/s.
    auto rate = [rows](qint64 nanoseconds) { return rows * 1e9 / double(nanoseconds); };
    std::printf("%s\n",
        durable ? "synchronous = FULL (as shipped)"
                : "synchronous = OFF (the per-call cost without the disk)");
    // The ratio is raw time over queue time, which equals queue rate over raw rate: 1 s raw
    // against 4 s queued prints 0.25.
    std::printf("  enqueue        queue %9.1f rows/s   raw %9.1f rows/s   ratio %.2f\n",
        rate(queueTimes.enqueue), rate(rawTimes.enqueue),
        double(rawTimes.enqueue) / double(queueTimes.enqueue));
    std::printf("  claim + mark   queue %9.1f rows/s   raw %9.1f rows/s   ratio %.2f\n",
        rate(queueTimes.claimAndMark), rate(rawTimes.claimAndMark),
        double(rawTimes.claimAndMark) / double(queueTimes.claimAndMark));
    // Shows this setting's figures before the next run begins, even when stdout is a pipe.
    std::fflush(stdout);
}

QCoro::Task<int> benchmark(QString base, Settings settings)
{
    try {
        auto durable = compare(base + QStringLiteral("/full"), settings, true);
        co_await std::move(durable);
        auto fast = compare(base + QStringLiteral("/off"), settings, false);
        co_await std::move(fast);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        co_return 1;
    }
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Settings settings;
    // atoi gives 0 for text that is not a number, so such an argument becomes 1, as do zero and
    // negative ones.
    if (argc > 1)
        settings.rows = std::max(1, atoi(argv[1]));
    if (argc > 2)
        settings.rounds = std::max(1, atoi(argv[2]));
    if (argc > 3)
        settings.batch = std::max(1, atoi(argv[3]));
    // Lives until main returns, so the files outlast the whole run; its destructor then removes
    // them.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("%d rounds of %d rows, claims of %d, files in %s\n", settings.rounds, settings.rows,
        settings.batch, qPrintable(dir.path()));
    int code = 1;
    // The captures live in the lambda object, not in the coroutine, so the lambda keeps a name and
    // stays alive until app.exec() has returned.
    auto driver = [&]() -> QCoro::Task<> {
        auto run = benchmark(dir.path(), settings);
        code = co_await std::move(run);
        // Queued, so the quit is handled inside app.exec() even if the coroutine ends before the
        // loop has started.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    driver();
    app.exec();
    return code;
}
