// How fast a terminal catches up: 1,000 and 10,000 missed events replayed in pages of 100 from
// the loopback service, each applied (notices, refresh counter, the last event id). The
// baseline in the same run fetches the same pages without applying anything; the terminal's own
// rate counts only the time the replay took beyond that. Each size runs twice: with the
// preferences in memory (the apply path alone) and durably, with the terminal's own settings
// file and SQLite queue in a temporary folder, which is read afresh after the replay to check
// that it holds the last event id; a replay still running after a minute is cut off and counts
// the events applied by then. With "acks" every tenth event also asks for an
// acknowledgement, which waits for its row in the SQLite queue before the event counts as
// applied. With "prints" the log holds 65 and 650 print events, as after a restart that missed
// a busy kitchen: each one has the printer list read before the print jobs are claimed, and
// the service answers that list after 25 ms; the reads the replay made are counted.
//
//   cmake --build build --target bench_realtime_replay
//   build/tests/bench_realtime_replay          (no acknowledgements)
//   build/tests/bench_realtime_replay acks     (every tenth event acknowledged)
//   build/tests/bench_realtime_replay prints   (print events only)
#include "core/pos_async.h"
#include "realtime/realtime_test_scope.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "support/fake_realtime_service.h"
#include "support/qcoro_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>

using namespace quorvale;
using namespace quorvale::test;

namespace {

constexpr int kRounds = 5;
constexpr int kPrinterListMs = 25;

enum class Log { plain, acks, prints };

void fillLog(FakeRealtimeService &service, int events, Log kind)
{
    const bool acks = kind == Log::acks;
    service.pushing = false;
    for (int i = 1; i <= events; ++i) {
        if (kind == Log::prints)
            service.raise("7", "print.task.created", {{"print_job_id", i}}, i % 10 == 0);
        else if (i % 5 == 0)
            service.raise("7", "order.created",
                          {{"order_id", i}, {"status", "submitted"}, {"table_name", "T4"}},
                          acks && i % 10 == 0);
        else if (i % 5 == 1)
            service.raise("7", "waiter_call.acked");
        else
            service.raise("7", "order.items_adjusted", {{"order_id", i}});
    }
}

QCoro::Task<> fetchOnly(std::shared_ptr<PosApiClient> client, QString token)
{
    qint64 after = 0;
    for (;;) {
        auto page = client->listRealtimeEvents(token, after);
        const QJsonObject answer = co_await std::move(page);
        const QJsonArray items = answer.value("items").toArray();
        if (items.isEmpty())
            co_return;
        after = items.last().toObject().value("event_id").toInteger();
        if (!answer.value("has_more").toBool())
            co_return;
    }
}

// A replay that takes longer is cut off there; its rates count the events applied by then.
constexpr int kRoundLimitMs = 60000;

struct Round {
    qint64 fetchNs = 0;
    qint64 applyNs = 0;
    qint64 applied = 0;
    bool cutOff = false;
    qsizetype printerReads = 0;
};

std::optional<Round> replayRound(int events, Log kind, bool durable)
{
    RealtimeTestScope rig;
    // Two printers; the print jobs themselves are claimed by the dispatcher, which finds none.
    const QJsonArray printers{
        QJsonObject{{"id", "1"}, {"name", "Kitchen"}, {"host", "127.0.0.1"}, {"port", 9100}},
        QJsonObject{{"id", "2"}, {"name", "Bar"}, {"host", "127.0.0.1"}, {"port", 9101}}};
    rig.cloud.on("GET", "/v2/pos/restaurants/*/printers", [printers](const RecordedRequest &) {
        FakeReply reply = FakeReply::json({{"items", printers}});
        reply.delayMs = kPrinterListMs;
        return reply;
    });
    rig.cloud.on("POST", "/v2/pos/print-jobs/claim", FakeReply::json({}));
    if (durable) {
        // The terminal's own store: its settings file lives in the rig's folder.
        rig.scope.override(posPreferencesStoreProvider, [](Scope &) {
            return std::make_unique<PlatformPOSPreferencesStore>();
        });
    }
    POSPreferencesStore &store = rig.scope.read(posPreferencesStoreProvider);
    FakeRealtimeService service(rig.cloud);
    fillLog(service, events, kind);
    std::shared_ptr<PosApiClient> client
        = PosApiClient::forBaseUrl(rig.cloud.baseUrl(), "7", "terminal-token", "staff-token");
    const QString token = await(client->createRealtimeToken()).value("token").toString();

    QElapsedTimer clock;
    clock.start();
    await(fetchOnly(client, token), 120000);
    const qint64 fetchNs = clock.nsecsElapsed();

    PosRealtimeController &controller = rig.controller();
    await(controller.refreshToken(client, false));
    bool finished = false;
    bool failed = false;
    QEventLoop loop;
    clock.restart();
    posSpawn(
        [](PosRealtimeController &c, std::shared_ptr<PosApiClient> held, POSPreferencesStore &s,
           bool &done, QEventLoop &waiting) -> QCoro::Task<> {
            auto replay = c.replayMissedEvents(std::move(held), s);
            co_await std::move(replay);
            done = true;
            waiting.quit();
        }(controller, client, store, finished, loop),
        [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "the replay failed: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "the replay failed\n");
            }
            failed = finished = true;
            loop.quit();
        });
    if (!finished) {
        QTimer::singleShot(kRoundLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const qint64 applyNs = clock.nsecsElapsed();
    const qint64 applied = controller.state().lastEventId;
    const qsizetype printerReads = rig.cloud.requests("GET", "/v2/pos/restaurants/*/printers").size();
    if (!finished) {
        // A new generation: the replay drops itself after the step it waits for.
        controller.rebuild();
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else if (failed || applied != events) {
        std::fprintf(stderr, "replay stopped at %lld\n", static_cast<long long>(applied));
        return std::nullopt;
    } else if (durable) {
        // Durably applied: the settings file itself, read afresh, holds the last event id.
        PlatformPOSPreferencesStore reread(
            static_cast<PlatformPOSPreferencesStore &>(store).fileName());
        const std::optional<qint64> stored
            = await(reread.getInt(controller.lastEventIdPrefsKey()));
        if (stored != applied) {
            std::fprintf(stderr, "the settings file holds %lld, not %lld\n",
                         static_cast<long long>(stored.value_or(-1)),
                         static_cast<long long>(applied));
            return std::nullopt;
        }
    }
    return Round{fetchNs, applyNs, applied, applied != events, printerReads};
}

// Events per second over the elapsed ns, as text.
QString rate(qint64 events, qint64 ns)
{
    if (ns <= 0)
        return QStringLiteral("n/a");
    return QString::number(double(events) * 1e9 / double(ns), 'f', 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The durable rounds keep their settings file under these names, in each round's folder.
    QCoreApplication::setOrganizationName(QStringLiteral("quorvale-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_realtime_replay"));
    const Log kind = app.arguments().contains(QStringLiteral("prints")) ? Log::prints
        : app.arguments().contains(QStringLiteral("acks"))              ? Log::acks
                                                                         : Log::plain;
    std::printf("replay in pages of 100%s, events per second, best of %d rounds unless said\n",
                kind == Log::acks     ? ", every tenth event acknowledged"
                    : kind == Log::prints ? ", print events, the printer list answered in 25 ms"
                                          : "",
                kRounds);
    std::printf("%7s  %-9s %12s %12s %12s %14s\n", "events", "store", "fetched", "applied",
                "terminal", "printer reads");
    const QList<int> sizes = kind == Log::prints ? QList<int>{65, 650} : QList<int>{1000, 10000};
    for (const int events : sizes) {
        for (const bool durable : {false, true}) {
            // The fastest round is the one the loaded machine disturbed least.
            std::optional<Round> best;
            int rounds = 0;
            QElapsedTimer spent;
            spent.start();
            // A slow store would keep the machine busy for long: one round is enough to tell.
            while (rounds < kRounds && !(best && best->cutOff)
                   && (rounds == 0 || spent.elapsed() < kRoundLimitMs)) {
                const std::optional<Round> round = replayRound(events, kind, durable);
                if (!round)
                    return 1;
                ++rounds;
                if (!best) {
                    best = round;
                    continue;
                }
                best->fetchNs = std::min(best->fetchNs, round->fetchNs);
                best->applyNs = std::min(best->applyNs, round->applyNs);
            }
            // The pages of the events applied took their share of the fetching time.
            const qint64 fetchShareNs = best->fetchNs * best->applied / events;
            QString note;
            if (best->cutOff)
                note = QStringLiteral("   (cut off after %1 s)").arg(kRoundLimitMs / 1000);
            else if (rounds < kRounds)
                note = QStringLiteral("   (%1 of %2 rounds)").arg(rounds).arg(kRounds);
            std::printf("%7d  %-9s %12s %12s %12s %14lld%s\n", events,
                        durable ? "durable" : "in memory",
                        qPrintable(rate(events, best->fetchNs)),
                        qPrintable(rate(best->applied, best->applyNs)),
                        qPrintable(rate(best->applied, best->applyNs - fetchShareNs)),
                        static_cast<long long>(best->printerReads), qPrintable(note));
            std::fflush(stdout);
        }
    }
    std::printf("fetched: the pages alone; applied: fetched and applied; terminal: the events over "
                "the time applying added; printer reads: those the replay made\n");
    return 0;
}
