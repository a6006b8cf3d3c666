// What a durable preference write costs, on a settings file the size of a working terminal's
// (session facts, printer profiles, 100 acknowledged notice keys: about 6 KB).
//
//   before: QSettings setValue and sync per write, as the store wrote until now (no check that
//           the whole file reached the disk);
//   after:  the store, which replaces the whole file and syncs it before a write completes.
//
// Then the realtime controller itself, storing its last event id in such a file: events
// applied one after the other (each stores the id: one rewrite of the file per event, as every
// event cost before), against a burst of 100 handled in one turn (the controller gathers their
// writes into one).
//
//   cmake --build build --target bench_preferences_write
//   build/tests/bench_preferences_write [folder]     (default: a temporary folder under /tmp)
#include "realtime/realtime_test_scope.h"
#include "shared/platform/pos_private_files.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "support/qcoro_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace quorvale;

namespace {

constexpr int kWrites = 200;
constexpr int kRounds = 5;
const QString kKey = QStringLiteral("pos.realtime.last_event_id.r12.t7");

void fill(const QString &file)
{
    QSettings settings(file, QSettings::IniFormat);
    for (int i = 0; i < 20; ++i)
        settings.setValue(QStringLiteral("quorvale.pos.session.item_%1").arg(i),
                          QStringLiteral("text:value of session item %1").arg(i));
    QStringList keys;
    for (int i = 0; i < 100; ++i)
        keys.append(QStringLiteral("\"order.created:order:%1\"").arg(100000 + i));
    settings.setValue(QStringLiteral("pos.realtime.acknowledged_notice_keys.r12.t7"),
                      QStringLiteral("text:[") + keys.join(',') + ']');
    settings.setValue(QStringLiteral("pos.printer.network.profiles"),
                      QStringLiteral(R"([{"id":"12","name":"Kitchen","host":"192.0.2.10","port":9100}])"));
    settings.setValue(kKey, QStringLiteral("int:0"));
}

// Milliseconds per write.
double qsettingsPerWrite(const QString &file)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kWrites; ++i) {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(kKey, QStringLiteral("int:%1").arg(i));
        settings.sync();
        posKeepFilePrivate(settings.fileName());
    }
    return double(clock.nsecsElapsed()) / 1e6 / kWrites;
}

double storePerWrite(const QString &file)
{
    PlatformPOSPreferencesStore store(file);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kWrites; ++i)
        test::await(store.setInt(kKey, i));
    return double(clock.nsecsElapsed()) / 1e6 / kWrites;
}

QJsonObject quickEvent(qint64 id)
{
    return {{"event_id", id}, {"event_type", "waiter_call.acked"}};
}

// Events per second through the controller, with the store writing `file`.
double eventsPerSecond(const QString &file, bool burst)
{
    test::RealtimeTestScope rig;
    PlatformPOSPreferencesStore store(file);
    PosRealtimeController &controller = rig.controller();
    const std::shared_ptr<PosApiClient> client;
    constexpr int kEvents = 100;
    QElapsedTimer clock;
    clock.start();
    if (burst) {
        std::vector<QCoro::Task<>> handlings;
        for (qint64 id = 1; id <= kEvents; ++id)
            handlings.push_back(controller.handleEvent(client, store, quickEvent(id)));
        for (QCoro::Task<> &handling : handlings)
            test::await(std::move(handling));
    } else {
        for (qint64 id = 1; id <= kEvents; ++id)
            test::await(controller.handleEvent(client, store, quickEvent(id)));
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (test::await(store.getInt(controller.lastEventIdPrefsKey())) != kEvents)
        std::fprintf(stderr, "the last event id was not stored\n");
    return kEvents / seconds;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("bench-prefs-XXXXXX")));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no folder under %s\n", qPrintable(base));
        return 2;
    }
    QList<double> before;
    QList<double> after;
    QList<double> oneByOne;
    QList<double> bursts;
    for (int round = 0; round < kRounds; ++round) {
        const QString old = dir.filePath(QStringLiteral("before-%1.ini").arg(round));
        const QString fresh = dir.filePath(QStringLiteral("after-%1.ini").arg(round));
        fill(old);
        fill(fresh);
        before.append(qsettingsPerWrite(old));
        after.append(storePerWrite(fresh));
        const QString events = dir.filePath(QStringLiteral("events-%1.ini").arg(round));
        fill(events);
        oneByOne.append(eventsPerSecond(events, false));
        fill(events);
        bursts.append(eventsPerSecond(events, true));
    }
    std::printf("durable preference writes on a %lld-byte settings file in %s, median of %d "
                "rounds:\n",
                static_cast<long long>(QFileInfo(dir.filePath("after-0.ini")).size()),
                qPrintable(base), kRounds);
    std::printf("  before (QSettings, sync per write):   %8.3f ms per write\n", median(before));
    std::printf("  after (whole file, synced):           %8.3f ms per write\n", median(after));
    std::printf("realtime events applied (each storing the last event id):\n");
    std::printf("  one after the other (a rewrite each): %8.1f events per second\n",
                median(oneByOne));
    std::printf("  100 side by side (a rewrite a burst): %8.1f events per second\n",
                median(bursts));
    std::printf("  ratio, side by side / one by one:     %8.1f x\n",
                median(bursts) / median(oneByOne));
    return 0;
}
