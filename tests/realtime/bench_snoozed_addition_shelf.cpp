// The demo restaurant's waiting addition after "Snooze all", on the terminal's own screens: the
// terminal signs in against the demo on loopback, waits for the addition's card on the shelf,
// taps "Snooze all", has the demo raise an unrelated waiter call, and waits for the next 20 s
// recovery pass. It prints after each step whether the addition's card is on the shelf, and
// saves the window after the pass (the waiter call's card alone on the shelf when the addition
// stays put aside) as PNG files:
//   bench_snoozed_addition_shelf [folder] [languages, comma separated]
// Run it under xvfb-run to look at the files.

#include "auth_screens/auth_app_harness.h"
#include "core/pos_async.h"
#include "demo/demo_restaurant.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "support/fake_printer.h"
#include "support/recording_realtime_platform.h"

#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The shelf shows the first five active notices nobody put aside.
bool additionOnShelf(const PosRealtimeController &realtime)
{
    int shown = 0;
    for (const PosRealtimeNotice &notice : realtime.state().notices) {
        if (!notice.isActive() || notice.hiddenFromPopup)
            continue;
        if (notice.requiresItemBatchDecision())
            return true;
        if (++shown == 5)
            break;
    }
    return false;
}

bool additionListed(const PosRealtimeController &realtime)
{
    return std::any_of(realtime.state().notices.cbegin(), realtime.state().notices.cend(),
                       [](const PosRealtimeNotice &notice) {
                           return notice.requiresItemBatchDecision();
                       });
}

void say(const QString &lang, const char *step, bool onShelf)
{
    std::printf("%-6s %-44s addition on the shelf: %s\n", qPrintable(lang), step,
                onShelf ? "yes" : "no");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PosApplication::prepareProcess();
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    prepareSessionTests(settingsDir);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "ar"};
    int status = 0;
    for (const QString &lang : langs) {
        FakePrinter printer;
        printer.listen();
        ScreenDevice device;
        DemoRestaurant restaurant(device.cloud, printer.port());
        const auto scripted = device.overrides;
        device.overrides = [scripted](Scope &scope) {
            scripted(scope);
            scope.override(posRealtimePlatformProvider,
                           [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                               return std::make_unique<RecordingRealtimePlatform>();
                           });
        };
        AuthAppHarness harness(device, QSize(1280, 800));
        if (!harness.isReady())
            return 1;
        PosSessionController &session = device.session();
        await(session.pair(lang, QString::fromLatin1(DemoRestaurant::pairingCode)));
        await(session.login(lang, QString::fromLatin1(DemoRestaurant::cashierStaffNo),
                            PosLoginMethod::pin, QString::fromLatin1(DemoRestaurant::cashierPin)));
        if (!QTest::qWaitFor([&] { return harness.shows("pos-shell"); }, 10000))
            return 2;
        await(device.scope->read(cashierControllerProvider).setLanguage(lang));
        PosRealtimeController &realtime = device.scope->read(posRealtimeControllerProvider);
        if (!QTest::qWaitFor([&] { return additionOnShelf(realtime); }, 15000)) {
            std::printf("%s: the demo's addition never reached the shelf\n", qPrintable(lang));
            return 3;
        }
        QTest::qWait(1000);
        say(lang, "after the catch-up", additionOnShelf(realtime));

        harness.click(QStringLiteral("realtime-notice-shelf-snooze-all"));
        QTest::qWait(300);
        say(lang, "after \"Snooze all\"", additionOnShelf(realtime));

        // A person raises a waiter call in the demo, as its page allows.
        QNetworkAccessManager network;
        QNetworkRequest raise(QUrl(device.cloud.baseUrl() + "/demo/events/waiter-call"));
        raise.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *raised = network.post(raise, QByteArrayLiteral("{}"));
        (void)QTest::qWaitFor([raised] { return raised->isFinished(); }, 5000);
        raised->deleteLater();
        QTest::qWait(2000);
        say(lang, "after an unrelated waiter call", additionOnShelf(realtime));

        // The recovery pass reads the orders with waiting additions every 20 s.
        const auto passes = [&device] {
            int count = 0;
            for (const RecordedRequest &r : device.cloud.requests("GET", "/v2/pos/orders")) {
                if (r.query.queryItemValue("pending_item_batches") == QLatin1String("true"))
                    ++count;
            }
            return count;
        };
        const int before = passes();
        if (!QTest::qWaitFor([&] { return passes() > before; }, 25000)) {
            std::printf("%s: no recovery pass within 25 s\n", qPrintable(lang));
            status = 4;
        }
        QTest::qWait(1500);
        say(lang, "after the next recovery pass", additionOnShelf(realtime));
        if (!additionListed(realtime))
            std::printf("%s: the addition is no longer listed at all\n", qPrintable(lang));
        const QString file = QStringLiteral("%1/snoozed-addition-%2-1280x800.png").arg(out, lang);
        harness.window()->grabWindow().save(file);
        for (const QString &warning : AuthAppHarness::warnings())
            std::printf("%s warning: %s\n", qPrintable(lang), qPrintable(warning));
    }
    return status;
}
