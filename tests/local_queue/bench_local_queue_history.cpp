// The queue of a terminal that has run for years: rows are never deleted, so a busy restaurant
// (about 1,000 rows a day) holds a million finished rows after three years. This program fills
// one file with a small history and one with a long one, each with the same backlog of pending
// print jobs, and times the repository's calls on both, side by side in one run: enqueue, claim
// of one due job, marking it done, and the summary. Medians of many calls.
//
//   bench_local_queue_history [history rows] [small history rows] [calls] [pending rows]
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace quorvale;

namespace {

struct Settings {
    qint64 history = 1'000'000;
    qint64 smallHistory = 1'000;
    int calls = 300;
    int pending = 1'000;
};

// Times are in milliseconds per call.
struct Medians {
    double enqueue = 0;
    double claim = 0;
    double mark = 0;
    double summary = 0;
    QString claimPlan;
};

// Takes a copy, since it sorts. For 300 values it averages the sorted ones at 149 and 150; an odd
// count gives the middle value and an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// SQLITE_ROW and SQLITE_DONE are the good results of sqlite3_step, SQLITE_OK that of the other
// calls, so one check serves them all.
void check(sqlite3 *db, int result)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Writes the history straight through SQLite in one transaction, into a file whose schema the
// repository created: finished rows of every type over three years (most succeeded, some failed
// or uncertain), then the backlog of pending print jobs, due now.
void fill(const QString &path, qint64 history, int pending)
{
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(path.toUtf8().constData(), &db));
    // The relaxed level holds for this connection alone and does not carry over to the
    // repository's, which is the one measured.
    check(db, sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt *insert = nullptr;
    check(db, sqlite3_prepare_v2(db,
                  "INSERT INTO pos_local_queue_items (queue_type, status, dedupe_key, "
                  "entity_type, entity_id, event_id, payload_json, priority, attempts, "
                  "available_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, "
                  "?, ?)",
                  -1, &insert, nullptr));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 start = now - 3 * 365 * 86400;
    const QByteArray payload = QByteArrayLiteral(
        "{\"id\":1,\"printer_id\":3,\"document_type\":\"kitchen_ticket\",\"content\":{\"lines\":["
        "\"2 x Pho bo\",\"1 x Spring rolls\",\"Table 12\"]}}");
    // Binds and runs one insert. The key doubles as entity id and is copied, because the caller's
    // temporary is gone while the binding remains. Type, status and payload outlive the
    // statement's use of them and are bound without a copy. attempts is a fixed 1 in the SQL, for
    // the backlog too.
    auto row = [&](const char *type, const char *status, const QByteArray &key, qint64 priority,
                   qint64 at) {
        sqlite3_bind_text(insert, 1, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, status, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, "print_job", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 6, 0);
        sqlite3_bind_text(insert, 7, payload.constData(), int(payload.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 8, priority);
        // available_at, created_at and updated_at all get the same time.
        for (int column = 9; column <= 11; ++column)
            sqlite3_bind_int64(insert, column, at);
        check(db, sqlite3_step(insert));
        sqlite3_reset(insert);
    };
    static const char *const types[] = { "print_job", "sync_action", "realtime_ack" };
    for (qint64 i = 0; i < history; ++i) {
        // One row in 200 is failed and one uncertain: rows 7 and 207 failed, 9 and 209 uncertain.
        const char *status = i % 200 == 7 ? "failed" : i % 200 == 9 ? "uncertain" : "succeeded";
        // The three types go with priorities 0, 50 and 100 in turn. The times are spread evenly
        // from start to now, so a million rows lie about 95 seconds apart.
        row(types[i % 3], status, "history:" + QByteArray::number(i), (i % 3) * 50,
            start + i * (now - start) / std::max<qint64>(history, 1));
    }
    // A minute in the past makes the backlog due at once and older than the rows the measured loop
    // enqueues.
    for (int i = 0; i < pending; ++i)
        row("print_job", "pending", "print_job:backlog:" + QByteArray::number(i), 100, now - 60);
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

// Asks SQLite how it would run a claim of one print job, without running it. The plus before
// available_at must stay, as it affects which index is chosen.
QString claimPlan(const QString &path)
{
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(path.toUtf8().constData(), &db));
    sqlite3_stmt *plan = nullptr;
    check(db, sqlite3_prepare_v2(db,
                  "EXPLAIN QUERY PLAN SELECT * FROM pos_local_queue_items WHERE +available_at <= "
                  "1 AND status = 'pending' AND queue_type = 'print_job' ORDER BY priority "
                  "DESC, created_at ASC LIMIT 1",
                  -1, &plan, nullptr));
    QStringList steps;
    // Column 3 of EXPLAIN QUERY PLAN is the readable description of a step.
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3))));
    sqlite3_finalize(plan);
    sqlite3_close(db);
    return steps.join(QStringLiteral("; "));
}

// Prepares a file with the given history, then times the four calls in turn. Each pass adds one
// pending job, claims one and finishes it, so the backlog keeps its size while the finished rows
// grow by one.
QCoro::Task<Medians> measure(QString folder, qint64 history, Settings settings)
{
    // Must name the file that openPOSLocalDatabase uses under folder, since fill and claimPlan
    // open it directly.
    const QString path = folder + QStringLiteral("/quorvale_pos/pos_local_queue.sqlite");
    {
        // The repository makes the file and its schema, as on a terminal's first start.
        POSLocalDatabase database(openPOSLocalDatabase(folder));
        SqlPOSLocalQueueRepository repository(database);
        auto open = repository.summary();
        co_await std::move(open);
    }
    // The database object of the block above is destroyed by now, and the table it created is what
    // fill inserts into.
    fill(path, history, settings.pending);

    POSLocalDatabase database(openPOSLocalDatabase(folder));
    SqlPOSLocalQueueRepository repository(database);
    // Takes the cost of opening the file, which would otherwise count in the first enqueue.
    auto warm = repository.summary();
    co_await std::move(warm);

    QList<double> enqueue, claim, mark, summary;
    QElapsedTimer timer;
    for (int call = 0; call < settings.calls; ++call) {
        timer.start();
        // Ids from 900,000,000 up match no key in the file, so each call inserts a row instead of
        // finding one.
        auto add = repository.enqueuePrintJob(900'000'000 + call, 0, QStringLiteral("{}"));
        co_await std::move(add);
        enqueue.append(double(timer.nsecsElapsed()) / 1e6);

        timer.start();
        auto take = repository.claimDue(
            1, QDateTime::currentDateTimeUtc().addSecs(1), POSLocalQueueType::printJob);
        const QList<POSLocalQueueTask> tasks = co_await std::move(take);
        // The timer is read before the result is checked, so the checks are not measured.
        claim.append(double(timer.nsecsElapsed()) / 1e6);
        if (tasks.isEmpty())
            throw std::runtime_error("the backlog ran dry");

        timer.start();
        auto done = repository.markSucceeded(tasks.first().id);
        co_await std::move(done);
        mark.append(double(timer.nsecsElapsed()) / 1e6);

        timer.start();
        auto count = repository.summary();
        const POSLocalQueueSummary counted = co_await std::move(count);
        summary.append(double(timer.nsecsElapsed()) / 1e6);
        if (counted.pendingPrintJobs < 1)
            throw std::runtime_error("the summary lost the backlog");
    }
    // Closed first; claimPlan then opens the file on a connection of its own.
    database.close();
    co_return Medians { median(enqueue), median(claim), median(mark), median(summary),
        claimPlan(path) };
}

// Measures the small file, then the large one, and prints them side by side. An exception derived
// from std::exception gives a message and exit code 1.
QCoro::Task<int> benchmark(QString base, Settings settings)
{
    try {
        auto smallRun = measure(base + QStringLiteral("/small"), settings.smallHistory, settings);
        const Medians small = co_await std::move(smallRun);
        auto largeRun = measure(base + QStringLiteral("/large"), settings.history, settings);
        const Medians large = co_await std::move(largeRun);
        std::printf("median ms per call, %d calls, %d pending print jobs, synchronous = FULL\n",
            settings.calls, settings.pending);
        std::printf("%-10s %14lld rows %14lld rows   ratio\n", "", settings.smallHistory,
            settings.history);
        // The ratio is large over small, so a value near 1 means the call does not slow down as
        // the history grows. A small median of 0 prints 0 instead of dividing by it. The width of
        // 19 matches the header's 14 digits plus the word after them.
        auto line = [](const char *name, double a, double b) {
            std::printf("%-10s %19.3f %19.3f   %5.2f\n", name, a, b, a > 0 ? b / a : 0);
        };
        line("enqueue", small.enqueue, large.enqueue);
        line("claim", small.claim, large.claim);
        line("mark", small.mark, large.mark);
        line("summary", small.summary, large.summary);
        std::printf("claim plan: %s\n", qPrintable(large.claimPlan));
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
    // Zero is allowed here and leaves a file with the backlog alone.
    if (argc > 1)
        settings.history = std::max<qint64>(0, atoll(argv[1]));
    if (argc > 2)
        settings.smallHistory = std::max<qint64>(0, atoll(argv[2]));
    if (argc > 3)
        settings.calls = std::max(1, atoi(argv[3]));
    if (argc > 4)
        settings.pending = std::max(1, atoi(argv[4]));
    // With at least as many backlog rows as calls, each claim takes a backlog row, the oldest of
    // equal priority. 2,000 calls with 1,000 pending raise the backlog to 2,000; otherwise the
    // later claims would take rows the loop itself had enqueued.
    settings.pending = std::max(settings.pending, settings.calls);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    int code = 1;
    auto driver = [&]() -> QCoro::Task<> {
        auto run = benchmark(dir.path(), settings);
        code = co_await std::move(run);
        // Posted rather than called, because a quit before app.exec() has started would be lost.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    driver();
    app.exec();
    return code;
}
