// Renders the review of a guest's addition (its notice card, the review, the review after the
// addition was decided elsewhere, the failure view) in several languages and sizes into PNG
// files, to look at them:
//   bench_item_batch_review_screens [folder] [languages, comma separated]

#include "auth_screens/auth_app_harness.h"
#include "core/pos_async.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_restaurant.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "features/shell/presentation/item_batch_review_dialog.h"
#include "shared/platform/pos_device_class_source.h"
#include "support/fake_printer.h"
#include "support/recording_realtime_platform.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// Drives the signed-in shell through four views of one guest addition and saves a window grab of
// each, per language and window size. Each pass builds its own printer, device, demo restaurant
// and harness, signs a cashier in, pushes a hand-made notice and opens the review on it. The
// scenes differ in which side learns of the decision: the demo's order record before the review
// opens, or the realtime controller once it is open. Fixed waits between the steps let the screen
// settle, so their order matters.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The demo's first addition as its notice names it.
PosRealtimeNotice additionNotice()
{
    PosRealtimeNotice notice;
    notice.eventId = 990001;
    notice.eventType = QStringLiteral("order.item_batch.submitted");
    notice.title = QStringLiteral("Guest added items");
    notice.message = QStringLiteral("Table 4 added items");
    notice.createdAt = QDateTime::currentDateTimeUtc();
    notice.orderId = DemoBackoffice::orderWithAdditionId;
    notice.orderLabel = QStringLiteral("A11");
    notice.tableName = QStringLiteral("Table 4");
    notice.currency = QStringLiteral("EUR");
    // Has to name a batch the demo order holds; the same number later picks the notice to resolve.
    notice.batchNo = QLatin1String(DemoBackoffice::pendingAdditionBatchNo);
    notice.batchStatus = QStringLiteral("submitted");
    notice.batchSequence = 2;
    notice.itemCount = 3;
    return notice;
}

// Marks the demo's first addition decided, as another terminal would.
void decideInDemo(DemoRestaurant &restaurant)
{
    QJsonObject *order = restaurant.findChild<DemoBackoffice *>()->orderRecord(
        DemoBackoffice::orderWithAdditionId);
    // The JSON array and object taken out here are copies, so the changed batch goes back into the
    // array and the array back into the order. The order needs at least one batch.
    QJsonArray batches = order->value("item_batches").toArray();
    QJsonObject first = batches.at(0).toObject();
    first.insert("status", "accepted");
    batches[0] = first;
    order->insert("item_batches", batches);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PosApplication::prepareProcess();
    // Redirects standard paths to test locations, so it comes before the session setup.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    prepareSessionTests(settingsDir);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(out);
    // Splits on bare commas without trimming: "en,ar" gives two languages, "en, ar" makes the
    // second one " ar".
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};
    // The names are compared below and also go into the file names. With the default languages the
    // run writes 4 x 3 x 2 = 24 images.
    const QStringList scenes{"card", "content", "decided-elsewhere", "failure"};

    for (const QString &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : {QSize(1280, 800), QSize(800, 600)}) {
                // Built anew for each image, so an addition decided in one pass is pending again
                // in the next.
                FakePrinter printer;
                printer.listen();
                ScreenDevice device;
                DemoRestaurant restaurant(device.cloud, printer.port());
                // A copy, captured by value: calling device.overrides from inside its own
                // replacement would recurse without end.
                const auto scripted = device.overrides;
                device.overrides = [scripted](Scope &scope) {
                    scripted(scope);
                    scope.override(posRuntimePlatformProvider, [](Scope &) {
                        return std::make_unique<POSRuntimePlatform>(POSRuntimePlatform::linux);
                    });
                    scope.override(posRealtimePlatformProvider,
                        [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                            return std::make_unique<RecordingRealtimePlatform>();
                        });
                };
                AuthAppHarness harness(device, size);
                // A failed start ends the whole run with code 1, a shell that does not show within
                // ten seconds with code 2; images already saved stay.
                if (!harness.isReady())
                    return 1;
                PosSessionController &session = device.session();
                await(session.pair(lang, QString::fromLatin1(DemoRestaurant::pairingCode)));
                await(session.login(lang, QString::fromLatin1(DemoRestaurant::cashierStaffNo),
                    PosLoginMethod::pin, QString::fromLatin1(DemoRestaurant::cashierPin)));
                if (!QTest::qWaitFor([&] { return harness.shows("pos-shell"); }, 10000))
                    return 2;
                await(device.scope->read(cashierControllerProvider).setLanguage(lang));
                // Lets the realtime link's first catch-up pass, which could otherwise replace the
                // notice pushed below.
                QTest::qWait(2500);
                PosRealtimeController &realtime =
                    device.scope->read(posRealtimeControllerProvider);
                const PosRealtimeNotice notice = additionNotice();
                realtime.pushNotice(notice);
                QTest::qWait(300);
                // Changes only the demo's record, before the review opens; the notice still says
                // "submitted".
                if (scene == QLatin1String("failure"))
                    decideInDemo(restaurant);
                if (scene != QLatin1String("card")) {
                    // Spawned, not awaited, so the loop goes on to grab the window with the dialog
                    // still open.
                    posSpawn(showItemBatchReviewDialog(harness.item(QStringLiteral("pos-shell")),
                                                       notice));
                    QTest::qWait(900);
                }
                if (scene == QLatin1String("decided-elsewhere")) {
                    // The reverse of the failure scene: the demo's record stays pending and only
                    // the controller is told, with the review already open.
                    realtime.markItemBatchNoticeResolved(notice.batchNo);
                    QTest::qWait(300);
                }
                // For example /tmp/shots/addition-failure-ar-800x600.png.
                const QString file = QStringLiteral("%1/addition-%2-%3-%4x%5.png")
                                         .arg(out, scene, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                // Warnings are only printed; they do not change the exit code.
                for (const QString &warning : AuthAppHarness::warnings())
                    qInfo().noquote() << scene << lang << "warning:" << warning;
            }
        }
    }
    return 0;
}
