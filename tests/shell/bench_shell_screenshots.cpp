// Renders the shell's parts in several languages and sizes into PNG files, to look at them:
// bench_shell_screenshots [folder] [languages, comma separated].

#include "core/scope.h"
#include "features/appearance/presentation/appearance_dialog.h"
#include "features/shell/presentation/printer_health_dialog.h"
#include "features/auth/data/pos_secret_store.h"
#include "features/cashier/application/cashier_controller.h"
#include "shared/i18n/pos_locale.h"
#include "shared/preferences/pos_preferences_store.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/printing/health/pos_printer_health_controller.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secret_store.h"
#include "core/pos_async.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"
#include "support/shot_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>

// Refers to the plugin class so that a static build links it in and its QML types can be
// registered. It has to stand at global scope, outside the namespaces below.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A window like the application's: the skin's colours, the language's direction.

struct Scene {
    // Starts the picture's file name and labels its warnings, so two scenes with one name would
    // overwrite each other's files.
    const char *name;
    // QML source text, placed after the anchor item when the window is built.
    QString items;
    // Run once the window has had time to show, to open a dialog, an alert or a snack bar over the
    // items. A scene that is complete without it leaves it empty, and main() tests for that before
    // calling.
    std::function<void(ShotWindow &, Scope &)> steps = {};
};

// Serves as a scene of its own and as the backdrop of the alert, the appearance dialog and the
// snack bar. The first filter starts selected because `chosen` is 0, and the 30 rows run from
// #1040 to #1069.
const QString samplePage = QStringLiteral(R"(
    ManagementPage {
        id: page
        anchors.fill: parent
        property int chosen: 0
        title: PosI18n.t("nav.orders")
        subtitle: "Harbour Noodle Bar · " + PosI18n.t("nav.profile")
        filters: [
            FilterButton { label: PosI18n.t("nav.cashier"); selected: page.chosen === 0; action: () => page.chosen = 0 },
            FilterButton { label: PosI18n.t("nav.orders"); selected: page.chosen === 1; action: () => page.chosen = 1 },
            FilterButton { label: PosI18n.t("nav.manual_transfer"); selected: page.chosen === 2; action: () => page.chosen = 2 },
            FilterButton { label: PosI18n.t("nav.update") },
            FilterButton { label: PosI18n.t("common.refresh") }
        ]
        metrics: [
            MetricData { label: PosI18n.t("nav.orders"); value: "42"; icon: "receipt" },
            MetricData { label: PosI18n.t("nav.cashier"); value: "€ 1,284.50"; icon: "payments" },
            MetricData { label: PosI18n.t("nav.manual_transfer"); value: "3"; icon: "credit_card" },
            MetricData { label: PosI18n.t("nav.profile"); value: "Ana Costa"; icon: "person" }
        ]
        mainPanel: ContentPanel {
            title: PosI18n.t("nav.orders")
            ListView {
                model: 30
                delegate: Rectangle {
                    required property int index
                    width: ListView.view.width
                    height: 44
                    color: index % 2 ? "#F8FAFC" : "white"
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        text: "#" + (1040 + index) + "  ·  " + PosI18n.t("nav.cashier")
                    }
                }
            }
        }
        sidePanel: ContentPanel {
            title: PosI18n.t("nav.profile")
            trailing: BusyIndicator { running: true; implicitWidth: 28; implicitHeight: 28 }
            Item {}
        }
    })");

// A port of 127.0.0.1 where nothing listens.
quint16 silentPort()
{
    // Port 0 lets the system pick a free port. The number is read while the probe still listens;
    // the probe closes as the function returns, so a later connection to that port finds no
    // listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Three printers, none listening; the kitchen one also failed a real print.
void installPrinters(Scope &scope)
{
    // The override is set before the read further down, which therefore gets the controller made
    // here.
    scope.override(posPrinterHealthControllerProvider, [](Scope &dependencies) {
        POSPrinterHealthController::Services services;
        services.probe = dependencies.read(posPrinterHealthProbeProvider);
        // installPrinters() runs for each picture and awaits a refresh in which no printer
        // answers, so a long delay here would be paid again and again: 42 times in a default run.
        services.retryDelay = std::chrono::milliseconds(10);
        // Leaves the check to the refresh() awaited below, so that it has ended before the
        // outcomes are recorded.
        services.autoStart = false;
        // The ids are used again below to record outcomes. The long kitchen name shows what the
        // layouts do with text that may not fit.
        const QList<std::pair<QString, QString>> printers{
            {QStringLiteral("31"), QStringLiteral("Counter printer")},
            {QStringLiteral("32"), QStringLiteral("Kitchen printer by the pass, second floor")},
            {QStringLiteral("33"), QStringLiteral("Bar")}};
        QList<NetworkESCPOSPrinterProfile> profiles;
        for (const auto &[id, name] : printers) {
            NetworkESCPOSPrinterProfile profile;
            profile.id = id;
            profile.name = name;
            profile.enabled = true;
            profile.host = QStringLiteral("127.0.0.1");
            profile.port = silentPort();
            profiles.append(profile);
        }
        // The list is captured by value because the local one ends with this factory, while the
        // controller keeps the function and can call it later.
        services.loadSettings = [profiles]() -> QCoro::Task<NetworkESCPOSPrinterSettings> {
            NetworkESCPOSPrinterSettings settings;
            settings.profiles = profiles;
            co_return settings;
        };
        return std::make_unique<POSPrinterHealthController>(std::move(services));
    });
    auto &health = scope.read(posPrinterHealthControllerProvider);
    // Awaited before the two records, so that no probe result arrives on top of them. Printer 31
    // then has a success, 32 a failed print, and 33 just what the refresh found.
    await(health.refresh());
    health.recordSuccess(QStringLiteral("31"));
    health.recordPrintFailure(QStringLiteral("32"), QStringLiteral("The printer closed the connection."));
}

// The indicators on a bar of the skin's colour, in their states.
const QString statusBar = QStringLiteral(R"(
    Rectangle {
        anchors.fill: parent
        color: PosTheme.background
        Column {
            anchors.fill: parent
            spacing: 12
            Rectangle {
                width: parent.width
                height: 64
                color: PosTheme.primary
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    PrinterHealthIndicator { health: PrinterHealth; langCode: PosI18n.langCode; terminalLabel: "Front counter" }
                    DeviceStatusIndicator { langCode: PosI18n.langCode; connected: true; batteryLevel: 80; batteryCharging: true }
                }
            }
            Rectangle {
                width: parent.width
                height: 58
                color: PosTheme.primary
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    PrinterHealthIndicator { compact: true; health: PrinterHealth; langCode: PosI18n.langCode }
                    DeviceStatusIndicator { langCode: PosI18n.langCode; connected: false; batteryLevel: 15 }
                    DeviceStatusIndicator { langCode: PosI18n.langCode; connected: false; batteryLevel: 42 }
                    DeviceStatusIndicator { langCode: PosI18n.langCode; connected: true }
                    DeviceStatusIndicator { langCode: PosI18n.langCode; connected: true; batteryAvailable: false }
                    NavigationCountBadge { count: 7; anchors.verticalCenter: parent.verticalCenter }
                    NavigationCountBadge { count: 120; inverted: true; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    })");

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; a later
    // call has no effect.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Sends the standard paths to test folders, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(out);
    // The pieces are used as they stand, so the argument is written without spaces: "en,ar" gives
    // two languages. The default list includes Arabic to cover the right-to-left layout.
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};

    const QList<Scene> scenes{
        {"status-bar", statusBar, [](ShotWindow &, Scope &) {}},
        {"printer-health-dialog", statusBar,
         [](ShotWindow &shot, Scope &scope) {
             // Spawned and not awaited: the loop has to go on and take the picture while the
             // dialog is still open.
             posSpawn(showPrinterHealthDialog(shot.item("anchor"),
                                              scope.read(cashierControllerProvider).langCode(),
                                              QStringLiteral("Front counter")));
         }},
        {"printer-failure-alert", samplePage,
         [](ShotWindow &shot, Scope &scope) {
             showPrinterFailureAlert(shot.item("anchor"),
                                     scope.read(cashierControllerProvider).langCode(),
                                     QStringLiteral("Front counter"));
         }},
        {"appearance-dialog", samplePage,
         [](ShotWindow &shot, Scope &) { posSpawn(showAppearanceDialog(shot.item("anchor"), true)); }},
        {"offline-sync-page", QStringLiteral("OfflineSyncPage { anchors.fill: parent }")},
        {"management-page", samplePage},
        {"snack-bar", samplePage,
         [](ShotWindow &shot, Scope &) {
             // The action is there to have its button drawn; nothing presses it, so its handler is
             // empty.
             showPosSnackBar(shot.item("anchor"),
                             QStringLiteral("Printer configuration is no longer available."),
                             QStringLiteral("shot-snack"),
                             PosSnackBarAction{QStringLiteral("View"), [] {}});
         }},
    };
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    // Seven scenes in three languages and two sizes make 42 pictures by default.
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // A new scope for each picture keeps language, preferences and printer states from
                // carrying over. It is declared before the window, so the window is destroyed
                // first, while the scope still exists.
                Scope scope;
                // Both stores are replaced before the cashier controller is read, so that whatever
                // it reads from them comes from memory and not from this machine.
                scope.override(posPreferencesStoreProvider, [](Scope &) {
                    return std::make_unique<InMemoryPreferencesStore>();
                });
                scope.override(posSecretStoreProvider,
                               [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
                // Stands before the window, so that warnings given while the QML loads are
                // recorded too.
                WarningRecorder warnings;
                auto &cashier = scope.read(cashierControllerProvider);
                // Awaited before the window exists, so that the items are created in the right
                // language and not switched afterwards.
                await(cashier.setLanguage(lang));
                installPrinters(scope);
                const bool rightToLeft = posLocaleFromCode(lang).textDirection() == Qt::RightToLeft;
                // The anchor item goes in front of the scene's own items; the steps find it by the
                // name "anchor" and open their dialogs from it.
                ShotWindow shot(scope, size, rightToLeft, ShotWindow::anchorItem() + scene.items);
                // A window that cannot be made ends the whole run with 1; the pictures saved so
                // far stay in the folder.
                if (!shot.window())
                    return 1;
                // qWait keeps the event loop running, so the page can load and lay itself out
                // before the steps act on it.
                QTest::qWait(300);
                if (scene.steps)
                    scene.steps(shot, scope);
                // Gives what the steps opened time to appear and finish its animation; a grab made
                // at once could catch it half drawn.
                QTest::qWait(600);
                // The first arg() fills %1 to %3 in one pass, the next two fill %4 and %5:
                // "status-bar" in "en" at 1280 by 800 becomes status-bar-en-1280x800.png in the
                // output folder.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                shot.window()->grabWindow().save(file);
                // Warnings are printed with their scene and language for the reader and do not
                // change the exit code.
                for (const QString &warning : WarningRecorder::warnings())
                    qInfo().noquote() << scene.name << lang << "warning:" << warning;
            }
        }
    }
    return 0;
}
