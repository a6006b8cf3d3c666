// How fast a terminal catches up: 10,000 missed events replayed in pages of 100 from the
// loopback service, each applied (notices, refresh counter, stored last event id). The baseline
// in the same run fetches the same pages without applying anything, so the difference is the
// terminal's own work. With "acks" every tenth event also asks for an acknowledgement, which
// waits for its row in the SQLite queue before the event counts as applied.
//
//   cmake --build build --target bench_realtime_replay
//   build/tests/bench_realtime_replay          (no acknowledgements)
//   build/tests/bench_realtime_replay acks     (every tenth event acknowledged)
#include "realtime/realtime_test_scope.h"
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

constexpr int kEvents = 10000;
constexpr int kRounds = 3;

void fillLog(FakeRealtimeService &service, bool acks)
{
    service.pushing = false;
    for (int i = 1; i <= kEvents; ++i) {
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool acks = app.arguments().contains(QStringLiteral("acks"));
    QList<double> fetchRates;
    QList<double> applyRates;
    for (int round = 0; round < kRounds; ++round) {
        RealtimeTestScope rig;
        FakeRealtimeService service(rig.cloud);
        fillLog(service, acks);
        std::shared_ptr<PosApiClient> client
            = PosApiClient::forBaseUrl(rig.cloud.baseUrl(), "7", "terminal-token", "staff-token");
        const QString token = await(client->createRealtimeToken()).value("token").toString();

        QElapsedTimer clock;
        clock.start();
        await(fetchOnly(client, token), 120000);
        fetchRates.append(kEvents * 1000.0 / std::max<qint64>(1, clock.elapsed()));

        PosRealtimeController &controller = rig.controller();
        await(controller.refreshToken(client, false));
        clock.restart();
        await(controller.replayMissedEvents(client, *rig.prefs), 600000);
        applyRates.append(kEvents * 1000.0 / std::max<qint64>(1, clock.elapsed()));
        if (controller.state().lastEventId != kEvents) {
            std::fprintf(stderr, "replay stopped at %lld\n",
                         static_cast<long long>(controller.state().lastEventId));
            return 1;
        }
    }
    std::printf("replay of %d events in pages of 100%s, median of %d rounds:\n", kEvents,
                acks ? ", every tenth acknowledged" : "", kRounds);
    std::printf("  pages fetched only:   %8.0f events/s\n", median(fetchRates));
    std::printf("  fetched and applied:  %8.0f events/s\n", median(applyRates));
    return 0;
}
