// How fast a terminal catches up: 1,000 and 10,000 missed events replayed in pages of 100 from
// the loopback service, each applied (notices, refresh counter, the last event id). The
// baseline in the same run fetches the same pages without applying anything; the terminal's own
// rate counts only the time the replay took beyond that. Each size runs twice: with the
// preferences in memory (the apply path alone) and durably, with the terminal's own settings
// file and SQLite queue in a temporary folder. With "acks" every tenth event also asks for an
// acknowledgement, which waits for its row in the SQLite queue before the event counts as
// applied.
//
//   cmake --build build --target bench_realtime_replay
//   build/tests/bench_realtime_replay          (no acknowledgements)
//   build/tests/bench_realtime_replay acks     (every tenth event acknowledged)
#include "realtime/realtime_test_scope.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "support/fake_realtime_service.h"
#include "support/qcoro_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>

using namespace quorvale;
using namespace quorvale::test;

namespace {

constexpr int kRounds = 3;

void fillLog(FakeRealtimeService &service, int events, bool acks)
{
    service.pushing = false;
    for (int i = 1; i <= events; ++i) {
        if (i % 5 == 0)
            service.raise("7", "order.created",
                          {{"order_id", i}, {"status", "submitted"}, {"table_name", "T4"}},
                          acks && i % 10 == 0);
        else if (i % 5 == 1)
            service.raise("7", "waiter_call.acked");
        else
            service.raise("7", "order.items_adjusted", {{"order_id", i}});
    }
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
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

struct Rates {
    double fetched = 0;
    double applied = 0;
    double terminal = 0;
};

// Events per second over the elapsed ns.
double rate(int events, qint64 ns)
{
    return events * 1e9 / double(std::max<qint64>(1, ns));
}

std::optional<Rates> replayRound(int events, bool acks, bool durable)
{
    RealtimeTestScope rig;
    if (durable) {
        // The terminal's own store: its settings file lives in the rig's folder.
        rig.scope.override(posPreferencesStoreProvider, [](Scope &) {
            return std::make_unique<PlatformPOSPreferencesStore>();
        });
    }
    POSPreferencesStore &store = rig.scope.read(posPreferencesStoreProvider);
    FakeRealtimeService service(rig.cloud);
    fillLog(service, events, acks);
    std::shared_ptr<PosApiClient> client
        = PosApiClient::forBaseUrl(rig.cloud.baseUrl(), "7", "terminal-token", "staff-token");
    const QString token = await(client->createRealtimeToken()).value("token").toString();

    QElapsedTimer clock;
    clock.start();
    await(fetchOnly(client, token), 120000);
    const qint64 fetchNs = clock.nsecsElapsed();

    PosRealtimeController &controller = rig.controller();
    await(controller.refreshToken(client, false));
    clock.restart();
    await(controller.replayMissedEvents(client, store), 3600000);
    const qint64 applyNs = clock.nsecsElapsed();
    if (controller.state().lastEventId != events) {
        std::fprintf(stderr, "replay stopped at %lld\n",
                     static_cast<long long>(controller.state().lastEventId));
        return std::nullopt;
    }
    return Rates{rate(events, fetchNs), rate(events, applyNs),
                 rate(events, std::max<qint64>(1, applyNs - fetchNs))};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool acks = app.arguments().contains(QStringLiteral("acks"));
    std::printf("replay in pages of 100%s, events per second, median of %d rounds unless said\n",
                acks ? ", every tenth event acknowledged" : "", kRounds);
    std::printf("%7s  %-9s %12s %12s %12s\n", "events", "store", "fetched", "applied",
                "terminal");
    for (const int events : {1000, 10000}) {
        for (const bool durable : {false, true}) {
            QList<double> fetched;
            QList<double> applied;
            QList<double> terminal;
            QElapsedTimer spent;
            spent.start();
            // A slow store would keep the machine busy for long: one round is enough to tell.
            for (int round = 0; round < kRounds && (round == 0 || spent.elapsed() < 60000);
                 ++round) {
                const std::optional<Rates> rates = replayRound(events, acks, durable);
                if (!rates)
                    return 1;
                fetched.append(rates->fetched);
                applied.append(rates->applied);
                terminal.append(rates->terminal);
            }
            const QString rounds = applied.size() < kRounds
                ? QStringLiteral("   (%1 of %2 rounds)").arg(applied.size()).arg(kRounds)
                : QString();
            std::printf("%7d  %-9s %12.0f %12.0f %12.0f%s\n", events,
                        durable ? "durable" : "in memory", median(fetched), median(applied),
                        median(terminal), qPrintable(rounds));
            std::fflush(stdout);
        }
    }
    std::printf("fetched: the pages alone; applied: fetched and applied; terminal: the events over "
                "the time applying added\n");
    return 0;
}
