// What a durable preference write costs, on a settings file the size of a working terminal's
// (session facts, printer profiles, 100 acknowledged notice keys: about 6 KB).
//
//   before: QSettings setValue and sync per write, as the store wrote until now (no check that
//           the whole file reached the disk);
//   after:  the store, one awaited write per event (the socket's frames, one by one);
//   after, gathered: 100 writes asked for in one turn of the event loop (a replay page, a burst
//           of frames), stored together.
//
//   cmake --build build --target bench_preferences_write
//   build/tests/bench_preferences_write [folder]     (default: a temporary folder under /tmp)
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

double storeGatheredPerWrite(const QString &file)
{
    PlatformPOSPreferencesStore store(file);
    QElapsedTimer clock;
    clock.start();
    for (int burst = 0; burst < kWrites / 100 * 10; ++burst) {
        std::vector<QCoro::Task<>> writes;
        for (int i = 1; i <= 100; ++i)
            writes.push_back(store.setInt(kKey, burst * 100 + i));
        for (QCoro::Task<> &write : writes)
            test::await(std::move(write));
    }
    return double(clock.nsecsElapsed()) / 1e6 / (kWrites * 10);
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
    QList<double> gathered;
    for (int round = 0; round < kRounds; ++round) {
        const QString old = dir.filePath(QStringLiteral("before-%1.ini").arg(round));
        const QString fresh = dir.filePath(QStringLiteral("after-%1.ini").arg(round));
        const QString burst = dir.filePath(QStringLiteral("gathered-%1.ini").arg(round));
        fill(old);
        fill(fresh);
        fill(burst);
        before.append(qsettingsPerWrite(old));
        after.append(storePerWrite(fresh));
        gathered.append(storeGatheredPerWrite(burst));
    }
    std::printf("durable preference writes on a %lld-byte settings file in %s, median of %d "
                "rounds:\n",
                static_cast<long long>(QFileInfo(dir.filePath("after-0.ini")).size()),
                qPrintable(base), kRounds);
    std::printf("  before (QSettings, sync per write):   %8.3f ms per write\n", median(before));
    std::printf("  after (one awaited write each):       %8.3f ms per write\n", median(after));
    std::printf("  after (100 gathered in one turn):     %8.3f ms per write\n", median(gathered));
    return 0;
}
