// What a signed-in terminal costs while nothing happens: the cashier workspace of the demo
// restaurant, realtime connected, left alone. For each start it reports the share of one core
// the terminal's process used (all its threads, rendering included) and the frames its window
// swapped over the measured spell, next to a bare Material window left alone the same way. The
// demo restaurant runs in this program; the terminals and the bare window are processes of their
// own, one after the other, so only their own work is counted. The spell starts once the
// workspace shows its menu and the first catch-up is over, and is long enough for the recovery
// pass of the realtime link to run in it.
//
//   cmake --build build --target bench_workspace_idle
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/bench_workspace_idle [runs] [--seconds N]
//       [--baseline PROGRAM] [--trace]
//       default 3 runs of 30 s each. --baseline adds the terminal of another build of this
//       program (an older commit) to the same run; it may be given more than once. --trace
//       prints, for each terminal start, when each frame was swapped and when each request
//       reached the restaurant, in ms from the start of the spell, and the items whose
//       properties changed before each frame (the trace's own work counts in its figures).
//   bench_workspace_idle --child bare|terminal BASE_URL SECONDS [trace]   one start
#include "app/pos_application.h"
#include "app/pos_install_readiness.h"
#include "app/quorvale_pos_app_state.h"
#include "core/scope.h"
#include "demo/demo_printer.h"
#include "demo/demo_restaurant.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/auth/data/pos_secret_store.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "shared/theme/pos_theme_data.h"
#include "support/fake_cloud.h"
#include "support/in_memory_secret_store.h"
#include "support/recording_realtime_platform.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// How long a start may take to reach the settled workspace.
constexpr int setUpTimeoutMs = 60000;
// After the workspace first shows its menu: the catch-up's requests, the first notices and
// the shelf's entrance are over by then.
constexpr int settleMs = 5000;

// Processor time of this process, all threads, in µs.
qint64 processCpuUs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto us = [](const timeval &t) { return qint64(t.tv_sec) * 1000000 + t.tv_usec; };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// An item as a trace names it: its object name, else its type, with the nearest named
// ancestor.
QString itemLabel(const QQuickItem *item)
{
    QString own = item->objectName().isEmpty()
        ? QString::fromLatin1(item->metaObject()->className())
        : item->objectName();
    for (const QQuickItem *above = item->parentItem(); above; above = above->parentItem()) {
        if (!above->objectName().isEmpty())
            return above->objectName() + QStringLiteral(" > ") + own;
    }
    return own;
}

// What a trace compares between frames: every item of the window with the values of its plain
// properties (geometry, texts, colours, numbers, switches, enumerations).
QHash<const QQuickItem *, QStringList> sceneFacts(QQuickItem *root)
{
    QHash<const QQuickItem *, QStringList> facts;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        QStringList values;
        const QMetaObject *meta = item->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Sizes a text item lays out only when asked: reading them would mark it dirty and
            // cause the very frame the trace looks for. Its width and height show any change.
            static const QSet<QByteArray> laidOutOnRead{
                "implicitWidth", "implicitHeight", "contentWidth", "contentHeight",
                "paintedWidth", "paintedHeight", "lineCount", "truncated", "advance"};
            if (laidOutOnRead.contains(property.name()))
                continue;
            const QVariant value = property.read(item);
            QString text;
            switch (property.metaType().id()) {
            case QMetaType::QPointF:
                text = QStringLiteral("%1,%2").arg(value.toPointF().x()).arg(value.toPointF().y());
                break;
            case QMetaType::QSizeF:
                text = QStringLiteral("%1x%2")
                           .arg(value.toSizeF().width())
                           .arg(value.toSizeF().height());
                break;
            case QMetaType::QRectF: {
                const QRectF rect = value.toRectF();
                text = QStringLiteral("%1,%2 %3x%4")
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(rect.width())
                           .arg(rect.height());
                break;
            }
            default:
                // Plain values and enumerations; objects and lists are left out.
                if (!(property.metaType().flags() & QMetaType::PointerToQObject)
                    && value.canConvert<QString>())
                    text = value.toString();
                else
                    continue;
            }
            values.append(QLatin1String(property.name()) + QLatin1Char('=') + text);
        }
        facts.insert(item, values);
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children)
            visit(child);
    };
    visit(root);
    return facts;
}

// Counts the frames a window swaps from `begin` on; reports the spell's figures and ends the
// program after `seconds`. A trace also names the items that changed before each frame.
class IdleMeter : public QObject
{
public:
    IdleMeter(QQuickWindow *window, bool trace) : m_window(window), m_trace(trace)
    {
        if (trace) {
            // The GUI thread waits while a frame synchronises: its items can be read then.
            connect(
                window, &QQuickWindow::beforeSynchronizing, this,
                [this] {
                    if (m_measuring)
                        reportChanges();
                },
                Qt::DirectConnection);
        }
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (!m_measuring)
                    return;
                ++m_frames;
                if (m_trace)
                    std::fprintf(stderr, "frame at %lld ms\n", m_clock.elapsed());
            },
            Qt::DirectConnection);
    }

    void begin(int seconds)
    {
        m_cpuUs = processCpuUs();
        m_clock.start();
        // The parent stamps its request log from this line.
        std::printf("spell begins\n");
        std::fflush(stdout);
        if (m_trace)
            m_facts = sceneFacts(m_window->contentItem());
        m_measuring = true;
        QTimer::singleShot(seconds * 1000, this, [this] {
            m_measuring = false;
            const qint64 cpuUs = processCpuUs() - m_cpuUs;
            const qint64 wallUs = m_clock.nsecsElapsed() / 1000;
            std::printf("cpu_us=%lld wall_us=%lld frames=%d\n", static_cast<long long>(cpuUs),
                        static_cast<long long>(wallUs), m_frames.load());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

private:
    void reportChanges()
    {
        const QHash<const QQuickItem *, QStringList> now = sceneFacts(m_window->contentItem());
        int shown = 0;
        for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
            const auto before = m_facts.constFind(it.key());
            if (before != m_facts.constEnd() && *before == it.value())
                continue;
            if (++shown > 12)
                break;
            std::fprintf(stderr, "  %s %s\n", before == m_facts.constEnd() ? "new" : "changed",
                         qPrintable(itemLabel(it.key())));
            if (before != m_facts.constEnd()) {
                const QStringList &was = *before;
                const QStringList &is = it.value();
                for (qsizetype i = 0; i < is.size() && i < was.size(); ++i) {
                    if (is[i] != was[i])
                        std::fprintf(stderr, "    %s (was %s)\n", qPrintable(is[i]),
                                     qPrintable(was[i]));
                }
            }
        }
        const int gone = int(std::count_if(m_facts.keyBegin(), m_facts.keyEnd(),
                                           [&](const QQuickItem *item) {
                                               return !now.contains(item);
                                           }));
        if (gone > 0)
            std::fprintf(stderr, "  %d items gone\n", gone);
        m_facts = now;
    }

    QQuickWindow *m_window = nullptr;
    QHash<const QQuickItem *, QStringList> m_facts;
    bool m_trace = false;
    std::atomic<bool> m_measuring{false};
    std::atomic<int> m_frames{0};
    QElapsedTimer m_clock;
    qint64 m_cpuUs = 0;
};

int runBare(int argc, char *argv[], int seconds)
{
    QQuickStyle::setStyle(PosApplication::quickControlsStyle());
    QGuiApplication app(argc, argv);
    QFont font = QGuiApplication::font();
    font.setFamilies(posFontFamilies());
    QGuiApplication::setFont(font);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "import QtQuick.Controls\n"
                    "import QtQuick.Controls.Material\n"
                    "ApplicationWindow { width: 1280; height: 800; visible: true\n"
                    "  Material.theme: Material.Light\n"
                    "  Button { anchors.centerIn: parent; text: \"Idle\" } }\n");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    IdleMeter meter(window, false);
    QTimer::singleShot(settleMs, &meter, [&meter, seconds] { meter.begin(seconds); });
    return app.exec();
}

// Whether the workspace shows the menu: a card of the demo menu is on the screen.
bool workspaceShown(QQuickWindow *window)
{
    auto *workspace = window->findChild<QQuickItem *>(QStringLiteral("cashier-workspace"));
    if (!workspace || !workspace->isVisible())
        return false;
    std::function<bool(QQuickItem *)> hasCard = [&](QQuickItem *item) {
        if (item->objectName().startsWith(QLatin1String("menu-item-card-")) && item->isVisible())
            return true;
        const QList<QQuickItem *> children = item->childItems();
        return std::any_of(children.cbegin(), children.cend(), hasCard);
    };
    return hasCard(workspace);
}

int runTerminal(int argc, char *argv[], const QString &baseUrl, int seconds, bool trace)
{
    // The same steps as main(), over the demo restaurant on loopback.
    PosApplication::prepareProcess();
    QGuiApplication app(argc, argv);
    enableWakeLock();
    Scope scope;
    installPosUpdateInstallGuard(scope);
    scope.override(posDefaultApiBaseUrlProvider,
                   [baseUrl](Scope &) { return std::make_unique<QString>(baseUrl); });
    // No keychain service runs here, and the announcements of the first notices are recorded
    // rather than played; the realtime link itself is real.
    scope.override(posSecretStoreProvider,
                   [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
    scope.override(posRealtimePlatformProvider,
                   [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                       return std::make_unique<RecordingRealtimePlatform>();
                   });
    PosApplication root(scope);
    if (!root.start())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(root.rootObject());
    if (!window)
        return 1;
    IdleMeter meter(window, trace);

    // The person's steps, as the screens would ask for them: pair with the back office's code,
    // then sign in with the cashier's PIN.
    PosSessionController &session = scope.read(posSessionControllerProvider);
    QElapsedTimer setUp;
    setUp.start();
    bool paired = false;
    bool signedIn = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (setUp.elapsed() > setUpTimeoutMs) {
            std::fprintf(stderr, "the workspace did not settle (phase %s)\n",
                         qPrintable(posSessionPhaseName(session.state().phase)));
            QCoreApplication::exit(1);
            return;
        }
        const PosSessionPhase phase = session.state().phase;
        if (phase == PosSessionPhase::unpaired && !paired) {
            paired = true;
            session.requestPairing(QStringLiteral("en"),
                                   QString::fromLatin1(DemoAuth::pairingCode));
        } else if (phase == PosSessionPhase::locked && !signedIn) {
            signedIn = true;
            session.requestPinLogin(QStringLiteral("en"),
                                    QString::fromLatin1(DemoAuth::cashierStaffNo),
                                    QString::fromLatin1(DemoAuth::cashierPin));
        } else if (phase == PosSessionPhase::authenticated
                   && scope.read(posRealtimeControllerProvider).connected()
                   && workspaceShown(window)) {
            poll.stop();
            QTimer::singleShot(settleMs, &meter, [&meter, seconds] { meter.begin(seconds); });
        }
    });
    poll.start();
    return app.exec();
}

struct Sample {
    double cpuPercent = 0;
    int frames = 0;
};

struct Contender {
    QString label;
    QString program;
    QString kind;
};

// One start of a contender; the restaurant keeps answering meanwhile.
std::optional<Sample> launch(const Contender &contender, FakeCloud &cloud, int seconds,
                             bool trace)
{
    // A fresh device each time: settings, queue and printer profiles start empty.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer spell;
    QByteArray output;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &child, [&] {
        output += child.readAllStandardOutput();
        if (!spell.isValid() && output.contains("spell begins"))
            spell.start();
    });
    QMetaObject::Connection logging;
    if (trace) {
        logging = QObject::connect(&cloud, &FakeCloud::requestReceived, &child,
                                   [&spell](const RecordedRequest &request) {
                                       if (!spell.isValid())
                                           return;
                                       std::fprintf(stderr, "request at %lld ms: %s %s\n",
                                                    spell.elapsed(), request.method.constData(),
                                                    qPrintable(request.path));
                                   });
    }
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QStringList arguments{QStringLiteral("--child"), contender.kind, cloud.baseUrl(),
                          QString::number(seconds)};
    if (trace)
        arguments.append(QStringLiteral("trace"));
    child.start(contender.program, arguments);
    // The restaurant answers from this loop while the child runs.
    QTimer::singleShot(setUpTimeoutMs + seconds * 1000 + 30000, &loop, &QEventLoop::quit);
    loop.exec();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    output += child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    qint64 cpuUs = -1;
    qint64 wallUs = 0;
    Sample sample;
    for (const QByteArray &line : output.split('\n')) {
        for (const QByteArray &field : line.trimmed().split(' ')) {
            const QList<QByteArray> pair = field.split('=');
            if (pair.value(0) == "cpu_us")
                cpuUs = pair.value(1).toLongLong();
            else if (pair.value(0) == "wall_us")
                wallUs = pair.value(1).toLongLong();
            else if (pair.value(0) == "frames")
                sample.frames = pair.value(1).toInt();
        }
    }
    if (cpuUs < 0 || wallUs <= 0)
        return std::nullopt;
    sample.cpuPercent = 100.0 * double(cpuUs) / double(wallUs);
    return sample;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

int compare(int runs, int seconds, const QList<Contender> &contenders, bool trace)
{
    DemoPrinter printer;
    FakeCloud cloud;
    if (!printer.listen() || !cloud.listen()) {
        std::fprintf(stderr, "the demo restaurant cannot listen on 127.0.0.1\n");
        return 1;
    }
    DemoRestaurant restaurant(cloud, printer.port());
    QHash<QString, QList<Sample>> samples;
    for (int i = 0; i < runs; ++i) {
        for (const Contender &contender : contenders) {
            cloud.clearRequests();
            const bool traced = trace && contender.kind != QLatin1String("bare");
            const auto sample = launch(contender, cloud, seconds, traced);
            if (!sample) {
                std::fprintf(stderr, "the %s start failed\n", qPrintable(contender.label));
                return 1;
            }
            samples[contender.label].append(*sample);
        }
    }
    std::printf("idle for %d s after the workspace settled, medians of %d runs "
                "(each run's figures in brackets)\n",
                seconds, runs);
    const QString bare = contenders.first().label;
    auto cpuOf = [&](const QString &label) {
        QList<double> values;
        for (const Sample &sample : samples[label])
            values.append(sample.cpuPercent);
        return median(values);
    };
    for (const Contender &contender : contenders) {
        QList<double> frames;
        QStringList each;
        for (const Sample &sample : samples[contender.label]) {
            frames.append(sample.frames);
            each.append(QStringLiteral("%1 %/%2")
                            .arg(sample.cpuPercent, 0, 'f', 2)
                            .arg(sample.frames));
        }
        std::printf("%-9s CPU %6.2f %% of a core   frames %4.0f   [%s]\n",
                    qPrintable(contender.label), cpuOf(contender.label), median(frames),
                    qPrintable(each.join(QStringLiteral(", "))));
    }
    for (const Contender &contender : contenders.mid(1)) {
        std::printf("ratio %s/%s CPU: %.2f\n", qPrintable(contender.label), qPrintable(bare),
                    cpuOf(contender.label) / std::max(0.001, cpuOf(bare)));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) {
        const int seconds = QByteArray(argv[4]).toInt();
        if (seconds <= 0)
            return 2;
        if (qstrcmp(argv[2], "bare") == 0)
            return runBare(argc, argv, seconds);
        if (qstrcmp(argv[2], "terminal") == 0)
            return runTerminal(argc, argv, QString::fromLocal8Bit(argv[3]), seconds,
                               argc >= 6 && qstrcmp(argv[5], "trace") == 0);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QList<Contender> contenders{{QStringLiteral("bare"), self, QStringLiteral("bare")},
                                {QStringLiteral("terminal"), self, QStringLiteral("terminal")}};
    int runs = 3;
    int seconds = 30;
    bool trace = false;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--trace")) {
            trace = true;
        } else if (arguments[i] == QLatin1String("--seconds") && i + 1 < arguments.size()
                   && arguments[i + 1].toInt() > 0) {
            seconds = arguments[++i].toInt();
        } else if (arguments[i] == QLatin1String("--baseline") && i + 1 < arguments.size()) {
            const int others = int(contenders.size()) - 2;
            contenders.append({others ? QStringLiteral("base%1").arg(others + 1)
                                      : QStringLiteral("baseline"),
                               arguments[++i], QStringLiteral("terminal")});
        } else if (arguments[i].toInt() > 0) {
            runs = arguments[i].toInt();
        } else {
            std::fprintf(stderr,
                         "usage: %s [runs] [--seconds N] [--baseline PROGRAM] [--trace]\n",
                         qPrintable(self));
            return 2;
        }
    }
    return compare(runs, seconds, contenders, trace);
}
