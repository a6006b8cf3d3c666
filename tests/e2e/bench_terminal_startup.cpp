// Start-up cost of the terminal next to a bare Qt Quick window on the same machine: the time
// from launching the process to the first frame that shows the activation screen (a fresh
// device), and the resident memory and the shared objects mapped once it sits idle. Each run is
// a process of its own; the kinds alternate so that all see the same machine state. The anchor
// ("bare") is the bare window of bare_quick_window, a program of its own beside this one that
// links Qt Quick alone (its target is built with this one); "bare-in" is the same window inside
// this program, which links the whole terminal. Ratios are against the anchor.
//
//   bench_terminal_startup [runs] [--warm] [--styled] [--baseline PROGRAM]
//       the comparison (default 7 runs of each). --warm keeps each kind's cache folder from
//       one start to the next (after one start that is not counted), as on a terminal's every
//       start but its first: the graphics driver's compiled shaders are kept there. Settings,
//       queue and secrets start empty either way. --baseline adds the terminal of another build
//       of this program (an older commit) to the same run; it may be given more than once.
//       --styled adds a window in the terminal's style and fonts with one line of text: the
//       part of the cost that comes with the toolkit and the fonts, before the terminal's code.
//       --floor adds the terminal with two stand-ins for its activation page: "empty" (an
//       empty page: everything the terminal starts before its first screen) and "frame" (the
//       page's frame, top bar and card, with both panes left empty). They are read from files
//       and compiled at their first start, where the real page is compiled in.
//   bench_terminal_startup --child KIND   one start, KIND "bare", "styled", "terminal", "empty"
//       or "frame"
//
// Under Xvfb: xvfb-run -a -s "-screen 0 1280x800x24" build/tests/bench_terminal_startup 7
#include "app/pos_application.h"
#include "app/pos_install_readiness.h"
#include "app/quorvale_pos_app_state.h"
#include "core/scope.h"
#include "e2e/startup_probe.h"
#include "support/bench_figures.h"
#include "features/auth/application/pos_session_services.h"
#include "shared/theme/pos_theme_data.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QDir>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The bare window inside this program, which links the whole terminal.
int runBare(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    return runStartupWindow(app, bareQuickWindowQml);
}

// What every Qt Quick Controls screen in the terminal's style costs before any of the terminal's
// own code: the Material style and one line of text in the terminal's fonts.
int runStyled(int argc, char *argv[])
{
    QQuickStyle::setStyle(PosApplication::quickControlsStyle());
    QGuiApplication app(argc, argv);
    QFont font = QGuiApplication::font();
    font.setFamilies(posFontFamilies());
    QGuiApplication::setFont(font);
    return runStartupWindow(app, "import QtQuick\n"
                          "import QtQuick.Controls\n"
                          "import QtQuick.Controls.Material\n"
                          "ApplicationWindow { width: 1280; height: 800; visible: true\n"
                          "  Material.theme: Material.Light\n"
                          "  Label { anchors.centerIn: parent; text: \"Terminal activation\" } }\n");
}

// Stand-ins for the activation page, each with the properties and signal the session gate
// uses, so that the cost of the parts of the real page can be told apart.
QByteArray standInPage(const QByteArray &kind)
{
    const QByteArray head = "import QtQuick\n"
                            "import Quorvale.Pos\n"
                            "Item {\n"
                            "  id: page\n"
                            "  objectName: \"terminal-activation-page\"\n"
                            "  property string langCode\n"
                            "  signal languageChosen(string code)\n";
    if (kind == "empty")
        return head + "}\n";
    return head + "  POSAuthShell {\n"
                  "    anchors.fill: parent\n"
                  "    langCode: page.langCode\n"
                  "    environment: PosLoginEnvironment.revision >= 0\n"
                  "        ? PosLoginEnvironment.environmentFor(PosSession.baseUrl)\n"
                  "        : ({ loading: true })\n"
                  "    sidePane: Item {}\n"
                  "    mainPane: Item {}\n"
                  "  }\n"
                  "}\n";
}

// Sends the session gate's activation page to another file.
class PageRedirect : public QQmlAbstractUrlInterceptor
{
public:
    explicit PageRedirect(QUrl page) : m_page(std::move(page)) {}
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type == QmlFile && url.path().endsWith(QLatin1String("/TerminalActivationPage.qml")))
            return m_page;
        return url;
    }

private:
    QUrl m_page;
};

int runTerminal(int argc, char *argv[], const QByteArray &page = {})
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
    std::unique_ptr<PageRedirect> redirect;
    if (!page.isEmpty()) {
        // Kept in the cache folder, so that --warm starts find it compiled.
        const QDir folder(qEnvironmentVariable("XDG_CACHE_HOME"));
        if (!folder.mkpath(QStringLiteral(".")))
            return 1;
        const QString path = folder.filePath(QStringLiteral("stand-in-%1.qml").arg(page));
        QFile file(path);
        const QByteArray text = standInPage(page);
        if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.readAll() != text) {
            file.close();
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0)
                return 1;
        }
        file.close();
        redirect = std::make_unique<PageRedirect>(QUrl::fromLocalFile(path));
        root.engine().addUrlInterceptor(redirect.get());
    }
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
    double sharedObjects = 0;
};

// One kind of start: a program and the kind its child runs.
struct Contender {
    QString label;
    QString program;
    QString kind;
    // Kept across starts with --warm.
    std::shared_ptr<QTemporaryDir> cache;
};

std::optional<Sample> launch(const Contender &contender)
{
    // A fresh device each time: settings, queue and keychain-less secrets start empty.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), contender.cache
                                                     ? contender.cache->path()
                                                     : home.filePath(QStringLiteral("cache")));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launchedUs = startupMonotonicUs();
    child.start(contender.program, {QStringLiteral("--child"), contender.kind});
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
        else if (pair.value(0) == "objects")
            sample.sharedObjects = pair.value(1).toDouble();
    }
    return sample;
}

int compare(int runs, QList<Contender> contenders, bool warm)
{
    if (warm) {
        for (Contender &contender : contenders) {
            contender.cache = std::make_shared<QTemporaryDir>();
            if (!launch(contender)) {
                std::fprintf(stderr, "the %s start failed\n", qPrintable(contender.label));
                return 1;
            }
        }
    }
    QHash<QString, QList<Sample>> samples;
    for (int i = 0; i < runs; ++i) {
        for (const Contender &contender : contenders) {
            const auto sample = launch(contender);
            if (!sample) {
                std::fprintf(stderr, "the %s start failed\n", qPrintable(contender.label));
                return 1;
            }
            samples[contender.label].append(*sample);
        }
    }
    auto medianOf = [&](const QString &label, double Sample::*field) {
        QList<double> values;
        for (const Sample &sample : samples[label])
            values.append(sample.*field);
        return median(values);
    };
    std::printf("%s caches, medians of %d runs\n", warm ? "warm" : "cold", runs);
    for (const Contender &contender : contenders) {
        std::printf("%-8s start to first frame %7.1f ms   idle RSS %6.1f MiB   PSS %6.1f MiB   "
                    "shared objects %3.0f\n",
                    qPrintable(contender.label), medianOf(contender.label, &Sample::startMs),
                    medianOf(contender.label, &Sample::rssMiB),
                    medianOf(contender.label, &Sample::pssMiB),
                    medianOf(contender.label, &Sample::sharedObjects));
    }
    const QString bare = contenders.first().label;
    for (const Contender &contender : contenders.mid(1)) {
        std::printf("ratio %s/%s: start %.2f, RSS %.2f, PSS %.2f\n", qPrintable(contender.label),
                    qPrintable(bare),
                    medianOf(contender.label, &Sample::startMs) / medianOf(bare, &Sample::startMs),
                    medianOf(contender.label, &Sample::rssMiB) / medianOf(bare, &Sample::rssMiB),
                    medianOf(contender.label, &Sample::pssMiB) / medianOf(bare, &Sample::pssMiB));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        if (qstrcmp(argv[2], "bare") == 0)
            return runBare(argc, argv);
        if (qstrcmp(argv[2], "styled") == 0)
            return runStyled(argc, argv);
        if (qstrcmp(argv[2], "terminal") == 0)
            return runTerminal(argc, argv);
        if (qstrcmp(argv[2], "empty") == 0 || qstrcmp(argv[2], "frame") == 0)
            return runTerminal(argc, argv, argv[2]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    // The anchor is the bare window of the program beside this one; the same window inside
    // this program shows what linking the terminal alone costs.
    const QString anchor = QCoreApplication::applicationDirPath() + QStringLiteral("/bare_quick_window");
    QList<Contender> contenders{{QStringLiteral("bare"), anchor, QStringLiteral("bare"), {}},
                                {QStringLiteral("bare-in"), self, QStringLiteral("bare"), {}},
                                {QStringLiteral("terminal"), self, QStringLiteral("terminal"), {}}};
    bool styled = false;
    bool floor = false;
    int runs = 7;
    bool warm = false;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--warm")) {
            warm = true;
        } else if (arguments[i] == QLatin1String("--styled")) {
            styled = true;
        } else if (arguments[i] == QLatin1String("--floor")) {
            floor = true;
        } else if (arguments[i] == QLatin1String("--baseline") && i + 1 < arguments.size()) {
            const int others = int(contenders.size()) - 3;
            contenders.append({others ? QStringLiteral("base%1").arg(others + 1)
                                      : QStringLiteral("baseline"),
                               arguments[++i], QStringLiteral("terminal"), {}});
        } else if (arguments[i].toInt() > 0) {
            runs = arguments[i].toInt();
        } else {
            std::fprintf(stderr, "usage: %s [runs] [--warm] [--styled] [--floor] [--baseline PROGRAM]\n",
                         qPrintable(self));
            return 2;
        }
    }
    if (floor) {
        contenders.insert(2, {QStringLiteral("frame"), self, QStringLiteral("frame"), {}});
        contenders.insert(2, {QStringLiteral("empty"), self, QStringLiteral("empty"), {}});
    }
    if (styled)
        contenders.insert(2, {QStringLiteral("styled"), self, QStringLiteral("styled"), {}});
    return compare(runs, contenders, warm);
}
