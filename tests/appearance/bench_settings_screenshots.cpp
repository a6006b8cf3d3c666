// Renders the settings dialog's tabs in several languages and sizes into PNG files, to look at
// them: bench_settings_screenshots [folder] [languages, comma separated] [scene names, comma
// separated].

#include "core/pos_async.h"
#include "demo/demo_printer.h"
#include "core/scope.h"
#include "features/appearance/application/theme_controller.h"
#include "features/appearance/presentation/appearance_dialog.h"
#include "features/appearance/presentation/printer_settings_card_state.h"
#include "features/auth/data/pos_secret_store.h"
#include "features/cashier/application/cashier_controller.h"
#include "printer_fixture.h"
#include "settings_fixture.h"
#include "shared/i18n/pos_locale.h"
#include "support/in_memory_secret_store.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"
#include "support/shot_window.h"

#include <QDir>
#include <QHostAddress>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>

// The macro refers to the statically linked plugin by name, so that the linker keeps it and its
// QML types can be found at run time.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A window like the application's: the skin's colours, the language's direction.

struct Scene {
    // Matched exactly against the third argument and used as the start of the PNG's name, so two
    // scenes of one name would overwrite each other's pictures.
    const char *name;
    bool printingTab = false;
    int tab = -1;              // the tab clicked after opening, if any
    bool signedIn = false;     // a manager of a restaurant on the loopback cloud
    // Run after the tab click and before the last wait and the grab; a scene without steps is
    // pictured as it opened.
    std::function<void(ShotWindow &, Scope &)> steps = {};
};

} // namespace

// Makes one picture for each scene, language and size: by default 15 scenes, 3 languages and 2
// sizes give 90 files. Each picture gets its own scope and window, while the stored printers, the
// cloud and the LAN printer are shared.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; later
    // calls have no effect.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QStandardPaths::setTestModeEnabled(true);
    // QSettings finds its file through these two names, so they are set before the stored settings
    // are cleared and the profiles saved.
    QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_settings_screenshots"));
    clearStoredSettings();
    {
        // A network printer that can print and a USB printer no longer detected.
        NetworkESCPOSPrinterProfile network = printerProfile(
            "31", POSPrinterPurpose::frontReceipt, "192.168.1.40", true, true);
        // printerProfile() copies the id into the name, so without this the card would be titled
        // "31".
        network.name = QStringLiteral("Front counter");
        NetworkESCPOSPrinterProfile usb = printerProfile(
            "usb_1", POSPrinterPurpose::kitchen, "", true, false, 9100,
            POSPrinterConnectionType::usb);
        usb.name = QStringLiteral("Kitchen USB");
        // Matches neither USB001 nor USB002, the printers the host lists below, which makes this
        // the undetected one.
        usb.usbDeviceId = QStringLiteral("USB009");
        usb.usbDeviceName = QStringLiteral("Old kitchen printer");
        NetworkESCPOSPrinterSettings settings;
        settings.profiles = {network, usb};
        // Saved once, before the loops; nothing clears the file afterwards, so the scenes all
        // start from these two profiles.
        await(settings.save());
    }
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(out);
    // The parts are not trimmed: "en, ar" asks for "en" and " ar".
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList{"en", "zh-CN", "ar"};
    // No third argument means every scene. An empty one gives a list holding one empty name, which
    // matches no scene, so nothing is rendered.
    const QStringList only = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(',') : QStringList{};

    // A printer on the bench's loopback shop network for the LAN search to find.
    DemoPrinter lanPrinter;
    (void)lanPrinter.listen(QHostAddress(QStringLiteral("127.89.251.20")), 9100);
    // Declared outside the loops because the signed-in scopes share its client; the signed-out
    // ones get a null client and cannot reach these answers.
    SettingsCloud cloud;
    // The paths below carry restaurant 5, the id the signed-in scenes hand to settingsScope(); the
    // two have to change together.
    cloud.cloud.on("GET", "/v2/pos/profile", FakeReply::json({{"id", 7}}));
    cloud.cloud.on("GET", "/v2/pos/restaurants/5/print-settings",
                   FakeReply::json({{"can_update", true},
                                    {"footer_enabled", true},
                                    {"footer_text", "Gracias por su visita"},
                                    {"customer_receipt_route_ready", true},
                                    {"guest_check_route_ready", true},
                                    {"production_route_ready", false},
                                    {"refund_receipt_route_ready", false}}));

    // No printers of the restaurant itself, but one binding issue: printer 33 is held by terminal
    // 8 with two jobs waiting.
    cloud.cloud.on("GET", "/v2/pos/restaurants/5/printers",
                   FakeReply::json({{"items", QJsonArray{}},
                                    {"binding_issues",
                                     QJsonArray{QJsonObject{{"printer_id", 33},
                                                            {"printer_name", "Bar printer"},
                                                            {"connection_type", "network"},
                                                            {"host", "192.168.1.60"},
                                                            {"port", 9100},
                                                            {"owner_terminal_id", 8},
                                                            {"owner_terminal_name", "Old counter POS"},
                                                            {"owner_terminal_online", true},
                                                            {"pending_print_job_count", 2}}}}}));

    // Fields left out keep their defaults: {"settings-alerts", false, 1} opens signed out, clicks
    // tab 1 and runs no steps.
    const QList<Scene> scenes{
        {"printer-discovery-dialog", true, -1, false,
         [](ShotWindow &shot, Scope &) {
             shot.click("printer-search-lan");
             // Time for the scan to reach the printer on 127.89.251.20. The wait does not depend
             // on the result, so a slower scan would be pictured while still running.
             QTest::qWait(1500);
         }},
        {"bluetooth-printer-dialog", true, -1, false,
         [](ShotWindow &shot, Scope &scope) {
             // Takes the place of the discovery useHostPrinters() gave this scope, before the
             // dialog opens, so the rows come from these two devices and not from the machine. The
             // second has no name of its own.
             auto discovery = std::make_shared<ScriptedDiscovery>();
             discovery->paired = {{"Counter BT-58", "AA:BB:CC:DD:EE:01"},
                                  {"", "AA:BB:CC:DD:EE:02"}};
             scope.override(printerDiscoveryServiceProvider, [discovery](Scope &) {
                 return std::make_unique<std::shared_ptr<PrinterDiscoveryService>>(discovery);
             });
             auto *card = shot.item("printer-settings")
                              ->property("cardState")
                              .value<PrinterSettingsCardState *>();
             // Spawned and not awaited: nothing here closes the dialog, which has to stay open for
             // the picture.
             posSpawn(card->showBluetoothPrinters());
         }},
        {"printer-type-unavailable", true, -1, false,
         [](ShotWindow &shot, Scope &) {
             // Picks the type on the card's state directly, without opening the type menu, and
             // with the platform's own discovery still in place.
             auto *card = shot.item("printer-settings")
                              ->property("cardState")
                              .value<PrinterSettingsCardState *>();
             card->chooseAddPrinterType(int(POSPrinterConnectionType::bluetooth));
         }},
        {"settings-printing-bound-elsewhere", true, -1, true},
        {"settings-printing-add-menu", true, -1, false,
         [](ShotWindow &shot, Scope &) { shot.click("add-printer-type-button"); }},
        {"settings-appearance", false, -1, false,
         [](ShotWindow &shot, Scope &) { shot.click("appearance-skin-emerald"); }},
        {"settings-alerts", false, 1},
        {"settings-printing", true},
        {"settings-printing-usb", true, -1, false,
         [](ShotWindow &shot, Scope &) {
             // Scrolls to the end of the list: content 900 high in a list 500 high is moved to
             // 400. Without a list the picture is taken unscrolled.
             QQuickItem *list = shot.item("printer-profile-list");
             if (list)
                 list->setProperty("contentY", list->property("contentHeight").toReal()
                                                   - list->height());
         }},
        {"settings-receipts-signed-out", false, 3},
        {"settings-sync-signed-out", false, 4},
        {"settings-sync-manager", false, 4, true},
        {"settings-receipts-manager", false, 3, true},
        {"settings-sync", false, 4},
        {"settings-updates", false, 5},
    };
    const QList<QSize> sizes{QSize(1280, 800), QSize(800, 600)};
    for (const Scene &scene : scenes) {
        if (!only.isEmpty() && !only.contains(QLatin1String(scene.name)))
            continue;
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // Declared before the window, so it is destroyed after it and outlives what the
                // window reads from it.
                Scope scope;
                TestPreferencesStore *preferences = nullptr;
                // A null client and restaurant 0 give a locked session; 5 gives an authenticated
                // one.
                settingsScope(scope, scene.signedIn ? cloud.client : nullptr,
                              scene.signedIn ? 5 : 0, &preferences);
                // The LAN search stays on the loopback subnet where lanPrinter listens.
                auto host = useHostPrinters(
                    scope, std::make_shared<LoopbackPrinterDiscoveryNetwork>("127.89.251"));
                // Receipt 80 is available and the default; the label printer is listed but
                // unavailable.
                host->printers = {ListedHostPrinters::usb("USB001", "Receipt 80", true, true),
                                  ListedHostPrinters::usb("USB002", "Label printer", false)};
                scope.override(posSecretStoreProvider,
                               [](Scope &) { return std::make_unique<InMemorySecretStore>(); });
                // In place before the window is made, so that warnings from loading the QML are
                // recorded too.
                WarningRecorder warnings;
                // Set before the window exists, so the dialog is built in this language from the
                // start.
                await(scope.read(cashierControllerProvider).setLanguage(lang));
                const bool rightToLeft = posLocaleFromCode(lang).textDirection() == Qt::RightToLeft;
                ShotWindow shot(scope, size, rightToLeft);
                // Ends the whole run; the remaining pictures are not made.
                if (!shot.window())
                    return 1;
                QTest::qWait(200);
                // The task is left running while the dialog is open; the waits around it give the
                // dialog time to appear and settle.
                posSpawn(showAppearanceDialog(shot.item("anchor"), scene.printingTab));
                QTest::qWait(400);
                // Tab 4, for example, is the item "appearance-dialog-tab-4". Scenes with -1 stay
                // on the tab the dialog opened with.
                if (scene.tab >= 0)
                    shot.click(QStringLiteral("appearance-dialog-tab-%1").arg(scene.tab));
                QTest::qWait(300);
                if (scene.steps)
                    scene.steps(shot, scope);
                QTest::qWait(600);
                // For example "/tmp/shots/settings-sync-ar-800x600.png"; an earlier run's file of
                // that name is replaced.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, QLatin1String(scene.name), lang)
                                         .arg(size.width())
                                         .arg(size.height());
                shot.window()->grabWindow().save(file);
                for (const QString &warning : WarningRecorder::warnings())
                    qInfo().noquote() << scene.name << lang << "warning:" << warning;
            }
        }
    }
    return 0;
}
