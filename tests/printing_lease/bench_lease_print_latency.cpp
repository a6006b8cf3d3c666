// How long a leased job takes from the service's claim answer to its last byte at the printer,
// on loopback with the queue file on disk: median over 100 jobs claimed one after another.
#include "lease_rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

using namespace quorvale;
using namespace quorvale::test;

// Queues every job up front, then lets the dispatcher drain them while two hooks take times from
// one clock: the claim hook by job id, the printer's signal by connection index. The ticket text
// read back afterwards joins the two, and the run fails unless each job yields one latency.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_lease_print_latency"));

    constexpr int jobs = 100;
    // True keeps the queue file out of /dev/shm, so the figures include its writes in the temp
    // folder.
    LeaseRig rig(true);
    if (!rig.setUp()) {
        std::fprintf(stderr, "loopback set-up failed\n");
        return 1;
    }
    // Ids run from 1000 to 1099, all four digits wide, as the parsing of the marker below expects.
    for (int i = 0; i < jobs; ++i)
        rig.service.addJob(1000 + i, LeaseRig::ticket(QStringLiteral("JOB-%1").arg(1000 + i)));

    QElapsedTimer clock;
    clock.start();
    QHash<qint64, qint64> answeredAt;
    rig.service.onClaimAnswered = [&](qint64 id) { answeredAt[id] = clock.nsecsElapsed(); };
    QHash<int, qint64> lastByteAt;
    QHash<int, qsizetype> seenBytes;
    QObject::connect(&rig.printer, &FakePrinter::bytesArrived, &rig.printer, [&] {
        // The handler scans all connections and moves a time only when that connection has grown,
        // so the time left at the end is that of its last bytes.
        for (int i = 0; i < rig.printer.connectionCount(); ++i) {
            const qsizetype size = rig.printer.received(i).size();
            if (size > seenBytes.value(i)) {
                seenBytes[i] = size;
                lastByteAt[i] = clock.nsecsElapsed();
            }
        }
    });

    // A pass takes at most 50 jobs.
    int printed = 0;
    for (int pass = 0; pass < 3 && printed < jobs; ++pass) {
        const auto result = rig.dispatch();
        printed += result ? result->queueResult.printed : 0;
    }
    if (printed != jobs) {
        std::fprintf(stderr, "%d of %d jobs printed\n", printed, jobs);
        return 1;
    }
    QList<double> latencies;
    for (int i = 0; i < rig.printer.connectionCount(); ++i) {
        const QStringList lines = EscPosReader::read(rig.printer.received(i));
        for (const QString &line : lines) {
            const qsizetype at = line.indexOf(QLatin1String("JOB-"));
            if (at < 0)
                continue;
            const qint64 id = line.mid(at + 4, 4).toLongLong();
            if (answeredAt.contains(id))
                latencies.append(double(lastByteAt.value(i) - answeredAt.value(id)) / 1e6);
            // One latency per connection, even if the marker is on several lines.
            break;
        }
    }
    // A ticket printed again on another connection also breaks this count.
    if (latencies.size() != jobs) {
        std::fprintf(stderr, "matched %d of %d jobs\n", int(latencies.size()), jobs);
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    // With 100 sorted values the median averages indexes 49 and 50, and p90 is index 90.
    std::printf("claim answer to last byte at the printer, %d jobs: median %.2f ms, "
                "p90 %.2f ms, min %.2f ms, max %.2f ms\n",
                jobs, (latencies[jobs / 2 - 1] + latencies[jobs / 2]) / 2,
                latencies[jobs * 9 / 10], latencies.first(), latencies.last());
    return 0;
}
