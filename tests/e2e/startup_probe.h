#pragma once

// What a start reports to the start-up benchmark, shared by the benchmark's own children and
// the bare window of the program beside it: when the first frame that shows the first screen
// was swapped, then, after a quiet spell, the memory and the shared objects mapped. Qt Quick
// alone, so that the bare window's program links nothing more.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace quorvale::test {

inline constexpr int startupIdleMs = 3000;

// The bare window the terminal is measured against.
inline constexpr const char *bareQuickWindowQml
    = "import QtQuick\n"
      "Window { width: 1280; height: 800; visible: true\n"
      "  Rectangle { anchors.fill: parent; color: \"#14213D\" } }\n";

// steady_clock is CLOCK_MONOTONIC on Linux, one clock for the launcher and its children.
inline qint64 startupMonotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct StartupMemory {
    qint64 rssKiB = 0;
    qint64 pssKiB = 0;
    int sharedObjects = 0; // distinct shared object files mapped
};

inline StartupMemory startupMemory()
{
    StartupMemory memory;
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "Rss:")
                memory.rssKiB = parts[1].toLongLong();
            if (parts.size() >= 2 && parts[0] == "Pss:")
                memory.pssKiB = parts[1].toLongLong();
        }
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        QSet<QByteArray> objects;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            const QByteArray path = slash >= 0 ? line.mid(slash) : QByteArray();
            if (path.contains(".so"))
                objects.insert(path);
        }
        memory.sharedObjects = int(objects.size());
    }
    return memory;
}

// Reports when the first frame that shows `shown` was swapped, then the memory after a quiet
// spell, and ends the program. The frame is recognised on the render thread: a frame swapped
// after the screen was created may still be one synchronised before (a spinner turning), so it
// is the frame's own synchronisation that must see the screen. The GUI thread waits while a
// frame synchronises, so its items can be looked at then.
inline void watchFirstFrame(QQuickWindow *window, std::function<bool()> shown)
{
    struct Watch {
        std::atomic<bool> synchronised { false };
        std::atomic<bool> swapped { false };
    };
    auto watch = std::make_shared<Watch>();
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [watch, shown] {
            if (!watch->synchronised && shown())
                watch->synchronised = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, watch] {
            if (!watch->synchronised || watch->swapped.exchange(true))
                return;
            const qint64 frameUs = startupMonotonicUs();
            QMetaObject::invokeMethod(window, [window, frameUs] {
                QTimer::singleShot(startupIdleMs, window, [frameUs] {
                    const StartupMemory memory = startupMemory();
                    std::printf("frame_us=%lld rss_kib=%lld pss_kib=%lld objects=%d\n",
                        static_cast<long long>(frameUs), static_cast<long long>(memory.rssKiB),
                        static_cast<long long>(memory.pssKiB), memory.sharedObjects);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            });
        },
        Qt::DirectConnection);
}

// Runs a window given as QML text until its first frame is reported.
inline int runStartupWindow(QGuiApplication &app, const QByteArray &qml)
{
    QQmlApplicationEngine engine;
    engine.loadData(qml);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    watchFirstFrame(window, [] { return true; });
    return app.exec();
}

} // namespace quorvale::test
