// Kitchen tickets under a steady stream of orders: how long a ticket takes from its order to
// its last byte at the printer. The loopback service (realtime events, the print-job lease, the
// restaurant's printer list) answers late, as on a loaded machine, and turns away one claim in
// FAIL_EVERY with 503 (0: none); every order queues one ticket and announces it over the
// realtime socket, and the terminal's own realtime controller, dispatcher and print queue take
// it from there, with the recovery pass on its real 20 s period.
//
//   cmake --build build --target bench_kitchen_ticket_stream
//   build/tests/bench_kitchen_ticket_stream [ORDERS] [INTERVAL_MS] [FAIL_EVERY]
//                                                          (defaults: 60 orders, 1100 ms, 5)
//
// scripts/bench_kitchen_ticket_stream.sh builds it against a base commit as well and runs both
// in turns. The exit status is 0 only when every ticket was printed exactly once.
#include "features/realtime/application/pos_realtime_queue_processor.h"
#include "printing_lease/lease_rig.h"
#include "realtime/realtime_test_scope.h"
#include "support/bench_figures.h"
#include "support/fake_realtime_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString kTerminal = QStringLiteral("7");

// Service answers as slow as those of the loaded demo day, where a job took about 0.7 s:
// 0.26 s from its claim to its start, 0.29 s from its start to its completion and 0.17 s from
// there to the next claim.
constexpr int kClaimMs = 200;
constexpr int kStartMs = 250;
constexpr int kCompleteMs = 150;
constexpr int kPrintersMs = 150;

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Of one width, so that no ticket's marker is a part of another's.
QString marker(int order)
{
    return QStringLiteral("K-%1").arg(order, 5, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_kitchen_ticket_stream"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList args = app.arguments();
    const int orders = args.size() > 1 ? args.at(1).toInt() : 60;
    const int intervalMs = args.size() > 2 ? args.at(2).toInt() : 1100;
    const int failEvery = args.size() > 3 ? args.at(3).toInt() : 5;
    if (orders < 1 || intervalMs < 1 || failEvery < 0) {
        std::fprintf(stderr, "usage: %s [ORDERS] [INTERVAL_MS] [FAIL_EVERY]\n", argv[0]);
        return 2;
    }

    RealtimeTestScope terminal;
    terminal.linkEnabled = true;
    FakeCloud &cloud = terminal.cloud;
    FakeRealtimeService events(cloud);
    FakeLeaseService lease;
    FakePrinter printer;
    if (!terminal.dir.isValid() || !printer.listen()) {
        std::fprintf(stderr, "the loopback service could not start\n");
        return 2;
    }
    lease.attach(cloud);
    lease.delayMs[QStringLiteral("claim")] = kClaimMs;
    lease.delayMs[QStringLiteral("start")] = kStartMs;
    lease.delayMs[QStringLiteral("complete")] = kCompleteMs;
    if (failEvery > 0) {
        QList<FakeLeaseService::Fault> faults;
        for (int claim = 1; claim <= orders * 4; ++claim)
            faults.append(claim % failEvery == 0 ? FakeLeaseService::Fault::error503
                                                 : FakeLeaseService::Fault::none);
        lease.setFaults(QStringLiteral("claim"), faults);
    }
    cloud.on("GET", "/v2/pos/orders", FakeReply::json({{"items", QJsonArray{}}, {"total", 0}}));
    cloud.on("GET", "/v2/pos/terminals/manual-transfer-requests",
             FakeReply::json({{"items", QJsonArray{}}}));
    // The printers keep their configuration; a print event waits for the answer.
    cloud.on("GET", "/v2/pos/restaurants/*/printers", [](const RecordedRequest &) {
        FakeReply reply = FakeReply::error(503, "UNAVAILABLE", "later");
        reply.delayMs = kPrintersMs;
        return reply;
    });
    LeaseRig::savePrinter(printer.port(), 1000);

    QElapsedTimer clock;
    clock.start();
    QHash<int, qint64> orderedAt;
    QHash<int, qint64> printedAt;
    // A connection carries one ticket; its last byte is when the ticket is out.
    QHash<int, qsizetype> seenBytes;
    QObject::connect(&printer, &FakePrinter::bytesArrived, &printer, [&] {
        for (int i = 0; i < printer.connectionCount(); ++i) {
            const QByteArray bytes = printer.received(i);
            if (bytes.size() <= seenBytes.value(i))
                continue;
            seenBytes[i] = bytes.size();
            for (const QString &line : EscPosReader::read(bytes)) {
                const qsizetype at = line.indexOf(QLatin1String("K-"));
                if (at >= 0) {
                    printedAt[line.mid(at + 2, 5).toInt()] = clock.nsecsElapsed();
                    break;
                }
            }
        }
    });

    PosRealtimeController &controller = terminal.controller();
    if (!waitFor([&] { return controller.state().connected; }, 20000)) {
        std::fprintf(stderr, "the terminal did not connect\n");
        return 2;
    }

    const qint64 firstJob = 5000;
    for (int order = 1; order <= orders; ++order) {
        const qint64 due = qint64(order - 1) * intervalMs;
        waitFor([&] { return clock.elapsed() >= due; }, intervalMs * 2);
        lease.addJob(firstJob + order, LeaseRig::ticket(marker(order)));
        orderedAt[order] = clock.nsecsElapsed();
        events.raise(kTerminal, QStringLiteral("print.task.created"),
                     {{"print_job_id", firstJob + order}}, true);
    }
    // The last ticket may wait for one recovery pass of 20 s.
    const bool allOut = waitFor([&] { return printedAt.size() == orders; }, 45000);
    waitFor([] { return false; }, 500);

    QList<double> latencies;
    int twice = 0;
    int late = 0;
    for (int order = 1; order <= orders; ++order) {
        if (!printedAt.contains(order))
            continue;
        const double seconds = double(printedAt.value(order) - orderedAt.value(order)) / 1e9;
        latencies.append(seconds);
        late += seconds > 5 ? 1 : 0;
        twice += LeaseRig::printedCount(printer, marker(order)) > 1 ? 1 : 0;
    }
    std::printf("order to last byte at the printer, %d orders every %d ms, one claim in %d "
                "refused: p50 %.2f s, p90 %.2f s, max %.2f s; over 5 s: %d; not printed: %d; "
                "printed twice: %d\n",
                orders, intervalMs, failEvery, median(latencies), percentile(latencies, 0.9),
                latencies.isEmpty() ? 0.0 : *std::max_element(latencies.cbegin(), latencies.cend()),
                late, orders - int(latencies.size()), twice);
    return allOut && twice == 0 ? 0 : 1;
}
