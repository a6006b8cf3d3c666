// Renders the Updates pane (inside a frame the size the settings dialog gives it) and the update
// dialog in several states, languages and window sizes into PNG files, to look at them:
// bench_update_screenshots <folder> [langs]

#include "features/cashier/application/cashier_controller.h"
#include "update_app_harness.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QStandardPaths>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin has to be referenced from C++, or the linker may leave it out and
// `import Quorvale.Pos` in the frame would fail. The macro must stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using Phase = POSUpdatePhase;

namespace {

// The settings dialog's frame around the pane: 1080 by 720 at most, 24 from the window's edges,
// a 58-high header, a 176-wide tab column and 18 around the pane.
const char *kPaneFrame = R"(
import QtQuick
import Quorvale.Pos
Rectangle {
    anchors.fill: parent
    color: Qt.rgba(0, 0, 0, 0.45)
    Rectangle {
        id: frame
        width: Math.min(1080, parent.width - 48)
        height: Math.min(720, parent.height - 48)
        anchors.centerIn: parent
        radius: 8
        color: "white"
        clip: true
        Rectangle { width: parent.width; height: 58; color: PosTheme.primary; radius: 8 }
        Rectangle {
            y: 58; width: 176; height: parent.height - 58
            color: PosTheme.surfaceTint
            anchors.left: parent.left
        }
        UpdateSettingsPane {
            anchors { fill: parent; topMargin: 58 + 18; bottomMargin: 18; rightMargin: 18; leftMargin: 176 + 18 }
        }
    }
}
)";

// One picture to take. `pane` chooses between the settings pane in its frame and the application's
// own dialog. `name` becomes part of the file name, so two scenes with the same name would
// overwrite each other's pictures. An empty `state` leaves the record as the check left it.
struct Scene {
    const char *name;
    bool pane;
    QString platformKey;
    QJsonObject manifest;
    std::function<void(ScriptedUpdateController &)> state; // applied once the first check ended
};

// Works on a copy of the current record, so the offer found by the check stays in it. The total
// equals the size in androidManifest, and 5 of 12 MiB shows a bar at about 42 percent.
PosUpdateState downloading(PosUpdateState s)
{
    s.phase = Phase::downloading;
    s.receivedBytes = 5 * 1048576;
    s.totalBytes = 12 * 1048576;
    return s;
}

} // namespace

// Each combination of scene, language and size gets an application of its own, so no state carries
// over from one picture to the next. With the default languages that makes 5 x 3 x 2 = 30 files.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PosApplication::prepareProcess();
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/update-shots");
    QDir().mkpath(out);
    // The languages come as one argument separated by commas, such as en,ar.
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};
    const QString notes = QStringLiteral("Faster receipt printing and a clearer shift report.");

    const QList<Scene> scenes{
        // This platform: the installed version, no manifest fetched.
        {"pane-up-to-date", true, "linux", {}, {}},
        {"pane-downloading", true, "android", androidManifest("2.4.0", 240, false, 0, notes),
         [](ScriptedUpdateController &c) { c.setState(downloading(c.state())); }},
        {"pane-failed", true, "android", androidManifest("2.4.0", 240),
         [](ScriptedUpdateController &c) {
             c.setState(c.state().copyWith({.phase = Phase::failed,
                                            .errorCode = POSUpdateFailureCode::installerUnavailable}));
         }},
        {"dialog-downloading", false, "android", androidManifest("2.4.0", 240, false, 0, notes),
         [](ScriptedUpdateController &c) { c.setState(downloading(c.state())); }},
        {"dialog-required", false, "android", androidManifest("2.4.0", 240, true, 0, notes), {}},
    };
    // The sizes reach both sides of the frame's limits: at 1280x800 it is the full 1080x720, at
    // 800x600 it shrinks to 752x552.
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                UpdateApp harness(scene.manifest, size, scene.platformKey);
                if (!harness.window())
                    return 1;
                // Set before the explicit check below, which is the one that has to see it.
                harness.updates.gateway->version = {QStringLiteral("1.0.0"), QString()};
                await(harness.updates.scope.read(cashierControllerProvider).setLanguage(lang));
                // The application's first check must be over before the next one starts and before
                // a scene sets its state, or its result could replace them. The wait's outcome is
                // dropped: after Qt's five seconds the program goes on regardless.
                auto &controller = harness.controller();
                (void)QTest::qWaitFor([&] { return controller.state().phase != Phase::idle
                                                   && controller.state().phase != Phase::checking; });
                await(controller.checkForUpdates(false)); // with this build's version
                if (scene.state)
                    scene.state(controller);
                QTest::qWait(200);
                // Declared after the harness, so the pane is destroyed before the engine and the
                // window it depends on.
                std::unique_ptr<QObject> pane;
                if (scene.pane) {
                    QQmlComponent component(&harness.app->engine());
                    component.setData(kPaneFrame, QUrl(QStringLiteral("qrc:/update_shots/Frame.qml")));
                    pane.reset(component.create());
                    if (!pane) {
                        qWarning().noquote() << component.errorString();
                        return 1;
                    }
                    // Without a visual parent the item would not be drawn, and `anchors.fill:
                    // parent` would have nothing to fill. Ownership stays with `pane`.
                    qobject_cast<QQuickItem *>(pane.get())->setParentItem(harness.window()->contentItem());
                }
                QTest::qWait(700);
                if (scene.pane) {
                    // The pane alone: the offer's dialog is shut.
                    for (QObject *dialog : harness.dialogs())
                        QMetaObject::invokeMethod(dialog, "close");
                    // The waits run the event loop, so the closing dialog can leave the screen
                    // before the window is grabbed.
                    QTest::qWait(400);
                }
                // For example pane-failed-zh-CN-800x600.png; the suffix also tells Qt which image
                // format to write.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                harness.window()->grabWindow().save(file);
                for (const QString &warning : WarningRecorder::warnings())
                    qInfo().noquote() << "warning:" << warning;
            }
        }
    }
    return 0;
}
