// Start-up cost of the terminal next to a bare Qt Quick window on the same machine: the time
// from launching the process to the first frame that shows the activation screen (a fresh
// device), and the resident memory once it sits idle. Each run is a process of its own; the two
// kinds alternate so that both see the same machine state.
//
//   bench_terminal_startup [runs]        the comparison (default 7 runs of each)
//   bench_terminal_startup --child KIND   one start, KIND "bare" or "terminal"
#include "app/pos_application.h"
#include "app/pos_install_readiness.h"
#include "app/quorvale_pos_app_state.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_services.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;

namespace {

constexpr int idleMs = 3000;

// steady_clock is CLOCK_MONOTONIC on Linux, one clock for the launcher and its children.
qint64 monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Resident and proportional set sizes in KiB.
QPair<qint64, qint64> memoryKiB()
{
    qint64 rss = 0;
    qint64 pss = 0;
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "Rss:")
                rss = parts[1].toLongLong();
            if (parts.size() >= 2 && parts[0] == "Pss:")
                pss = parts[1].toLongLong();
        }
    }
    return {rss, pss};
}

// Reports the first frame on which `shown` holds, then the memory after a quiet spell.
void watchFirstFrame(QQuickWindow *window, std::function<bool()> shown)
{
    auto done = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, shown, done] {
        if (*done || !shown())
            return;
        *done = true;
        const qint64 frameUs = monotonicUs();
        QTimer::singleShot(idleMs, window, [frameUs] {
            const auto [rss, pss] = memoryKiB();
            std::printf("frame_us=%lld rss_kib=%lld pss_kib=%lld\n",
                        static_cast<long long>(frameUs), static_cast<long long>(rss),
                        static_cast<long long>(pss));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
}

int runBare(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { width: 1280; height: 800; visible: true\n"
                    "  Rectangle { anchors.fill: parent; color: \"#14213D\" } }\n");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    watchFirstFrame(window, [] { return true; });
    return app.exec();
}

int runTerminal(int argc, char *argv[])
{
    // The same steps as main().
    PosApplication::prepareProcess();
    QGuiApplication app(argc, argv);
    enableWakeLock();
    Scope scope;
    installPosUpdateInstallGuard(scope);
    // The activation screen checks the service as soon as it shows: keep that check on this
    // machine (nothing listens there, so it fails at once).
    scope.override(posDefaultApiBaseUrlProvider, [](Scope &) {
        return std::make_unique<QString>(QStringLiteral("http://127.0.0.1:1"));
    });
    PosApplication root(scope);
    if (!root.start())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(root.rootObject());
    if (!window)
        return 1;
    watchFirstFrame(window, [window] {
        auto *page = window->findChild<QQuickItem *>(QStringLiteral("terminal-activation-page"));
        return page && page->isVisible();
    });
    return app.exec();
}

struct Sample {
    double startMs = 0;
    double rssMiB = 0;
    double pssMiB = 0;
};

std::optional<Sample> launch(const QString &program, const QString &kind)
{
    // A fresh device each time: settings, queue and keychain-less secrets start empty.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launchedUs = monotonicUs();
    child.start(program, {QStringLiteral("--child"), kind});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return std::nullopt;
    Sample sample;
    for (const QByteArray &field : child.readAllStandardOutput().trimmed().split(' ')) {
        const QList<QByteArray> pair = field.split('=');
        if (pair.value(0) == "frame_us")
            sample.startMs = double(pair.value(1).toLongLong() - launchedUs) / 1000.0;
        else if (pair.value(0) == "rss_kib")
            sample.rssMiB = pair.value(1).toDouble() / 1024.0;
        else if (pair.value(0) == "pss_kib")
            sample.pssMiB = pair.value(1).toDouble() / 1024.0;
    }
    return sample;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

int compare(int runs, const QString &program)
{
    QHash<QString, QList<Sample>> samples;
    const QStringList kinds{QStringLiteral("bare"), QStringLiteral("terminal")};
    for (int i = 0; i < runs; ++i) {
        for (const QString &kind : kinds) {
            const auto sample = launch(program, kind);
            if (!sample) {
                std::fprintf(stderr, "the %s start failed\n", qPrintable(kind));
                return 1;
            }
            samples[kind].append(*sample);
        }
    }
    auto medianOf = [&](const QString &kind, double Sample::*field) {
        QList<double> values;
        for (const Sample &sample : samples[kind])
            values.append(sample.*field);
        return median(values);
    };
    for (const QString &kind : kinds) {
        std::printf("%-8s start to first frame %7.1f ms   idle RSS %6.1f MiB   PSS %6.1f MiB\n",
                    qPrintable(kind), medianOf(kind, &Sample::startMs),
                    medianOf(kind, &Sample::rssMiB), medianOf(kind, &Sample::pssMiB));
    }
    std::printf("ratio terminal/bare: start %.2f, RSS %.2f, PSS %.2f (medians of %d runs)\n",
                medianOf(kinds[1], &Sample::startMs) / medianOf(kinds[0], &Sample::startMs),
                medianOf(kinds[1], &Sample::rssMiB) / medianOf(kinds[0], &Sample::rssMiB),
                medianOf(kinds[1], &Sample::pssMiB) / medianOf(kinds[0], &Sample::pssMiB), runs);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        if (qstrcmp(argv[2], "bare") == 0)
            return runBare(argc, argv);
        if (qstrcmp(argv[2], "terminal") == 0)
            return runTerminal(argc, argv);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    return compare(runs, QCoreApplication::applicationFilePath());
}
