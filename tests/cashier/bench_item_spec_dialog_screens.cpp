// Renders the item configuration dialog for dishes of the demo menu into PNG files, to look at
// them: bench_item_spec_dialog_screens [folder] [languages]. The set's pictures come from the
// demo restaurant on 127.0.0.1.

#include "demo/demo_catalog.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/cashier/presentation/item_spec_dialog_state.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

// Opens the dialog once for each scene, language and window size, plays the scene's taps on the
// dialog's state and saves the window. One loopback cloud with the demo restaurant serves the
// whole run, while the catalog is built again for each language and the harness for each shot. The
// dialog runs as a task beside main: main waits until it is open, works on its state, dismisses it
// and waits for the task to finish before the harness goes away.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

struct Scene {
    const char *name;
    // Looked up among the items of the built catalog, so it has to be an id of the demo menu.
    qint64 menuItemId;
    // Taps made before the shot, on the dialog's state.
    std::function<void(ItemSpecDialogState &)> taps;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/item-spec-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList { "en", "zh-CN", "ar" };

    FakeCloud cloud;
    if (!cloud.listen())
        return 1;
    DemoRestaurant demo(cloud, 9);
    // The catalog's picture addresses start with this, so they point to the cloud of this run.
    const QString pictures = cloud.baseUrl() + QStringLiteral("/demo/menu/");

    const QList<Scene> scenes {
        { "set", 4001, [](ItemSpecDialogState &) {} },
        { "set-chosen", 4001,
            [](ItemSpecDialogState &s) {
                s.selectCombo(41, 412);
                s.selectComponentSpec(421, 31, 312);
            } },
        { "noodles", 1001,
            [](ItemSpecDialogState &s) {
                s.tapSpecOption(12, 121);
                s.stepSpecOption(13, 131, 1);
                // A second step on the same option, so the two calls together ask for two more of
                // it.
                s.stepSpecOption(13, 131, 1);
            } },
    };
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            const CashierCatalog catalog = buildCatalogFromApi(QStringLiteral("EUR"),
                DemoCatalog::menus(DemoRestaurant::harbourRestaurantId, lang,
                    QStringLiteral("dine_in"), 0, pictures),
                {}, QDateTime::currentDateTimeUtc());
            // Stays a default item if no id matches; if several match, the last one is used.
            MenuItem dish;
            for (const MenuItem &item : catalog.items) {
                if (item.menuItemId == scene.menuItemId)
                    dish = item;
            }
            for (const QSize &size : { QSize(1280, 800), QSize(800, 600) }) {
                // Extra QML for the harness that mirrors the window and all its children for
                // Arabic; empty for the other languages.
                const QString mirroring = lang == u"ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\n"
                                     "LayoutMirroring.childrenInherit: true")
                    : QString();
                PosQmlHarness harness(size, mirroring);
                // Started without waiting for its result, since the task only finishes once the
                // dialog is closed, further down.
                auto pending = startTask(
                    showItemSpecDialog(harness.anchor(), dish, QStringLiteral("EUR"), lang));
                (void)QTest::qWaitFor([&] { return harness.isOpen("item-spec-dialog"); });
                QObject *dialog = harness.object("item-spec-dialog");
                // The taps go straight to the state behind the dialog, so no click positions are
                // needed and the scenes work in both window sizes and in the mirrored layout.
                auto *state = qobject_cast<ItemSpecDialogState *>(
                    dialog->property("session").value<QObject *>());
                scene.taps(*state);
                // Pictures arrive over the loopback.
                QTest::qWait(600);
                // Connected before the update is requested, so that the swap is not missed.
                QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
                harness.window()->requestUpdate();
                (void)frame.wait(500);
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                qInfo().noquote() << file;
                // Lets the pending task finish. It was started on the harness's anchor item, so it
                // must be done before the harness is destroyed at the end of this round.
                state->dismiss();
                (void)QTest::qWaitFor([&] { return pending->done(); });
            }
        }
    }
    return 0;
}
