/*
 * Drives the real appearance dialog through a QML harness: it clicks items by object name and
 * compares what they show with the controllers and stored settings behind them. The controllers
 * are read from the harness's own scope, so a click in the dialog can be followed into them. Saved
 * settings and replaced services have to be ready before the dialog opens, since it reads them
 * while it builds. Most effects of a click arrive later and are polled for; plain checks follow
 * only once such a wait has passed.
 */
#include "core/pos_async.h"
#include "features/appearance/application/theme_controller.h"
#include "features/appearance/presentation/appearance_dialog.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/appearance/presentation/printer_settings_card_state.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "printer_fixture.h"
#include "shared/presentation/pos_qml_harness.h"
#include "shared/theme/cashier_skin_theme.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin has to be imported by name, or the linker may drop it and its
// types would not be found.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Where the skin ends up on a terminal with neither a paired device nor a signed-in staff member,
// which is the state these tests run in.
const QString kThemeKey = QStringLiteral("quorvale.pos.theme.unpaired-terminal.unpaired-staff");

// Looks among the visual items first and then among other objects, such as popups. A missing name
// gives an empty string, just like an empty text, so compare the result with words that must be
// there.
QString textOf(PosQmlHarness &harness, const QString &name)
{
    QObject *found = harness.item(name);
    if (!found)
        found = harness.object(name);
    return found ? found->property("text").toString() : QString();
}

// Sets English first because the tests compare visible text. The dialog is spawned and not
// awaited, so the test can go on to use it while it is open. Returns false if it does not open
// within the default wait, so callers have to check the result.
bool openDialog(PosQmlHarness &harness, bool printingTab)
{
    test::await(harness.scope().read(cashierControllerProvider).setLanguage("en"));
    posSpawn(showAppearanceDialog(harness.anchor(), printingTab));
    return QTest::qWaitFor([&] { return harness.isOpen(QStringLiteral("appearance-dialog")); });
}

} // namespace

// These tests write real settings to disk, unlike ones with an in-memory store, so they rely on
// init() to start from nothing.
class TestSettingsViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The organization and application names decide where settings are kept. They are set
        // before anything is read, so the tests stay away from the settings of an installed
        // application.
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_settings_views"));
    }
    // Runs before each test and each data row. Otherwise the skin saved by one test or the USB
    // printer saved by another would show up in the next.
    void init() { clearStoredSettings(); }

    void opensOnTheTabOfItsEntry_data()
    {
        QTest::addColumn<bool>("printingTab");
        // Tabs are counted from 0. The same dialog opens on the presets or on the printers,
        // depending only on the flag its caller passes.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("pane");
        QTest::newRow("top bar and profile page") << false << 0 << "appearance-presets";
        QTest::newRow("printer-health dialog") << true << 2 << "printing-settings-scroll-view";
    }
    void opensOnTheTabOfItsEntry()
    {
        QFETCH(bool, printingTab);
        QFETCH(int, tab);
        QFETCH(QString, pane);
        PosQmlHarness harness;
        QVERIFY(harness.isReady());
        QVERIFY(openDialog(harness, printingTab));
        QCOMPARE(harness.object("appearance-dialog")->property("currentTab").toInt(), tab);
        QTRY_VERIFY(harness.shows(pane));
        QVERIFY(harness.item(QStringLiteral("appearance-dialog-tab-%1").arg(tab))
                    ->property("selected")
                    .toBool());

        // Every tab opens whatever the session; signed out, the Receipts tab says so and
        // offers no save.
        QVERIFY(harness.click("appearance-dialog-tab-3"));
        QTRY_VERIFY(harness.shows("receipts-error"));
        QCOMPARE(textOf(harness, "receipts-error-text"),
                 "This terminal is not signed into a restaurant. Sign in and retry.");
        QVERIFY(!harness.item("receipts-save")->isEnabled());
        // The Sync status tab checks the terminal each time it opens.
        QVERIFY(harness.click("appearance-dialog-tab-4"));
        // Waits for the fifth entry before reading the first, so the list is complete by the time
        // its text is compared.
        QTRY_VERIFY(harness.shows("terminal-health-item-4"));
        QCOMPARE(textOf(harness, "terminal-health-item-0-value"), "Not signed in");
        QVERIFY(harness.item("terminal-health-recheck")->isEnabled());
        QVERIFY(harness.click("appearance-dialog-tab-5"));
        QTRY_VERIFY(harness.shows("update-settings-pane"));
        QVERIFY(harness.click("pos-dialog-close"));
        // Waits for the object to be gone, not just hidden, so closing has to destroy the dialog.
        QTRY_VERIFY(!harness.object("appearance-dialog"));
        // Comes last so that warnings raised while the tabs were built and the dialog closed count
        // as well.
        POS_VERIFY_NO_WARNINGS();
    }

    void previewRecoloursTheOpenDialogUntilSaved()
    {
        PosQmlHarness harness;
        QVERIFY(harness.isReady());
        ThemeController &theme = harness.scope().read(themeControllerProvider);
        // The load has to end first: a skin previewed before that gives way to the stored one.
        QTRY_VERIFY(!theme.isLoading());
        QVERIFY(openDialog(harness, false));
        QTRY_VERIFY(harness.shows("appearance-skin-emerald"));
        QCOMPARE(textOf(harness, "appearance-status"), "Saved");

        QVERIFY(harness.click("appearance-skin-emerald"));
        QCOMPARE(theme.previewThemeKey(), "emerald");
        QCOMPARE(textOf(harness, "appearance-status"), "Previewing");
        // Taken from the preset table, so the test still holds if the skin's colour is changed
        // there.
        const QColor emerald = cashierSkinPresetByKey("emerald").theme.primary;
        QTRY_COMPARE(harness.object("pos-dialog-header")->property("color").value<QColor>(),
                     emerald);
        QVERIFY(harness.item("appearance-skin-emerald-check")->isVisible());

        // Nothing has been saved yet, so the default and the saved skin are both "classic_blue"
        // here.
        QVERIFY(harness.click("appearance-restore"));
        QCOMPARE(theme.previewThemeKey(), "classic_blue");
        QVERIFY(harness.click("appearance-skin-emerald"));
        QVERIFY(harness.click("appearance-save"));
        QTRY_COMPARE(textOf(harness, "appearance-status"), "Saved");
        QTRY_VERIFY(harness.object("settings-message"));
        QCOMPARE(theme.savedThemeKey(), "emerald");
        auto &preferences = harness.scope().read(posPreferencesStoreProvider);
        // Reads the store itself, because the status text and the controller could both say saved
        // without a write. The optional also tells a missing key from an empty one.
        QCOMPARE(test::await(preferences.getString(kThemeKey)), std::optional<QString>("emerald"));
        POS_VERIFY_NO_WARNINGS();
    }

    void alertSwitchesReachTheRealtimeController()
    {
        PosQmlHarness harness;
        QVERIFY(harness.isReady());
        PosRealtimeController &realtime = harness.scope().read(posRealtimeControllerProvider);
        QVERIFY(openDialog(harness, false));
        QVERIFY(harness.click("appearance-dialog-tab-1"));
        QTRY_VERIFY(harness.shows("alert-sound-chip-3"));
        // With the settings cleared, sound starts switched on, so the first click on the switch
        // below turns it off.
        QVERIFY(realtime.alertSoundEnabled());
        QVERIFY(harness.click("alert-sound-chip-3"));
        // The key is the chip's number as text.
        QTRY_COMPARE(realtime.alertSoundKey(), "3");

        // Sound off: the chips and Preview stop reacting, the choice stays marked.
        QVERIFY(harness.click("alerts-sound-switch"));
        QTRY_VERIFY(!realtime.alertSoundEnabled());
        QVERIFY(!harness.item("alert-sound-chip-2")->isEnabled());
        QVERIFY(!harness.item("alert-sound-preview")->isEnabled());
        QVERIFY(harness.item("alert-sound-chip-3")->property("chosen").toBool());
        // Voice is a switch of its own and still reacts while sound is off.
        QVERIFY(harness.click("alerts-voice-switch"));
        QTRY_COMPARE(realtime.voiceEnabled(), false);
        QVERIFY(harness.click("alerts-sound-switch"));
        QTRY_VERIFY(harness.item("alert-sound-chip-2")->isEnabled());
        POS_VERIFY_NO_WARNINGS();
    }

    void printerProfileCards()
    {
        // A USB profile has no host, so the empty address is intended. It is saved before the
        // harness exists so that the dialog finds it on opening.
        NetworkESCPOSPrinterProfile usb = printerProfile(
            "usb", POSPrinterPurpose::frontReceipt, "", true, true, 9100,
            POSPrinterConnectionType::usb);
        // This device is not in the host's list below, which holds only USB001. That is what makes
        // the saved printer show as not detected.
        usb.usbDeviceId = "USB009";
        usb.usbDeviceName = "Counter";
        NetworkESCPOSPrinterSettings settings;
        settings.profiles = {usb};
        test::await(settings.save());

        PosQmlHarness harness;
        QVERIFY(harness.isReady());
        auto host = useHostPrinters(harness.scope());
        host->printers = {ListedHostPrinters::usb("USB001", "Receipt 80")};
        // Holds back the host's printer list until open() is called, so the loading state can be
        // checked without racing it.
        Gate listed;
        host->gate = &listed;
        QVERIFY(openDialog(harness, true));
        QTRY_VERIFY(harness.shows("printer-profile-card-usb"));
        // One printer: nothing to remove.
        QVERIFY(!harness.shows("printer-remove-usb"));

        // While the system's printers load, the drop-down does not open; then it is built again
        // with the saved printer, no longer detected, first and chosen.
        QQuickItem *loadingDropDown = harness.item("system-usb-printer-dropdown-usb:USB009:");
        QVERIFY(loadingDropDown);
        QVERIFY(!loadingDropDown->isEnabled());
        listed.open();
        const QString dropDown = "system-usb-printer-dropdown-usb:USB009:USB001";
        QTRY_VERIFY(harness.item(dropDown) && harness.item(dropDown)->isEnabled());
        QCOMPARE(textOf(harness, dropDown + "-text"), "Counter (not detected)");

        // This platform has no Bluetooth printing: the menu says why.
        QVERIFY(harness.click("add-printer-type-button"));
        QTRY_VERIFY(harness.shows("printer-type-menu-bluetooth"));
        QVERIFY(!harness.item("printer-type-menu-bluetooth")->isEnabled());
        QVERIFY(harness.item("printer-type-menu-usb")->isEnabled());
        QVERIFY(textOf(harness, "printer-type-menu-bluetooth-line")
                    .startsWith("Bluetooth printing currently supports paired receipt printers"));
        // The menu has to be closed before the steps below use the dialog again.
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!harness.shows("printer-type-menu-bluetooth"));

        // Takes the state object the QML is bound to, so the steps below change the same cards
        // that are on screen.
        auto *card = harness.item("printer-settings")
                         ->property("cardState")
                         .value<PrinterSettingsCardState *>();
        QVERIFY(card);
        card->addNetworkPrinter();
        // A new printer is added at the end. Its id is made at run time, so the item names below
        // are put together from it.
        PrinterProfileForm *network = card->forms().last();
        const QString id = network->id();
        // With two printers the first card can be removed as well, so its button appears now.
        QTRY_VERIFY(harness.shows("printer-remove-usb"));
        QVERIFY(harness.item("printer-remove-" + id));

        // A host with port 0 cannot print, whatever the switch says.
        network->host()->setText("10.0.0.9");
        network->port()->setText("0");
        network->setEnabled(true);
        QVERIFY(!harness.item("printer-test-print-" + id)->isEnabled());
        QCOMPARE(textOf(harness, "printer-status-" + id),
                 "Enter the printer fixed IP and port, then save.");

        // The default selector asks for the opposite of its flag; the card moves the default.
        // Scrolled to the end once the new card is laid out.
        QQuickItem *list = harness.item("printer-profile-list");
        // The content height still changes while the new card is laid out, and scrolling too early
        // would stop short. The end is the content height less the visible height: 1000 in a view
        // of 400 gives 600.
        QTRY_VERIFY(harness.isSettled(list));
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        QVERIFY(harness.click("printer-default-" + id));
        QTRY_VERIFY(network->defaultForUnmatched());
        // There is one default at a time, so setting it on the new card has to clear it on the
        // first.
        QVERIFY(!card->forms().first()->defaultForUnmatched());
        POS_VERIFY_NO_WARNINGS();
    }

    // The LAN search ignores taps outside it; Bluetooth, refused here, is explained instead.
    void printerPickDialogs()
    {
        PosQmlHarness harness;
        QVERIFY(harness.isReady());
        // Searches loopback addresses instead of the local network, so the result does not depend
        // on printers near the machine. The search goes through a range of addresses, hence the
        // longer timeouts below.
        useHostPrinters(harness.scope(),
                        std::make_shared<LoopbackPrinterDiscoveryNetwork>("127.89.250"));
        QVERIFY(openDialog(harness, true));
        QTRY_VERIFY(harness.shows("printer-search-lan"));
        QVERIFY(harness.click("printer-search-lan"));
        QTRY_VERIFY(harness.isOpen("printer-discovery-dialog"));
        QTRY_VERIFY_WITH_TIMEOUT(harness.shows("discovery-empty"), 15000);
        QCOMPARE(textOf(harness, "discovery-empty-title"), "No reachable printers found");
        // The long receipts chip wraps onto a second row; the paper width row stands below it.
        const auto chipRect = [&harness](const QString &name) {
            QQuickItem *chip = harness.item(name);
            return chip ? chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()))
                        : QRectF();
        };
        const QRectF kitchen = chipRect("discovery-purpose-0");
        const QRectF receipts = chipRect("discovery-purpose-2");
        const QRectF paper = chipRect("discovery-paper-0");
        QVERIFY(receipts.top() > kitchen.top());
        QVERIFY2(receipts.bottom() <= paper.top(),
                 qPrintable(QStringLiteral("receipts chip ends at %1, paper row starts at %2")
                                .arg(receipts.bottom())
                                .arg(paper.top())));
        // Taken while the search is idle, as the level of running tasks to compare with after the
        // tap and after Escape.
        const int running = posSpawnedTasksInFlight();
        harness.clickAt(QPointF(3, 3));
        // The dialog would also be open just after a tap that is about to close it. Waiting first
        // is what gives the next check its meaning.
        QVERIFY(settled(running));
        QVERIFY(harness.isOpen("printer-discovery-dialog"));
        QVERIFY(harness.click("discovery-search-again"));
        QTRY_VERIFY_WITH_TIMEOUT(harness.shows("discovery-empty"), 15000);
        harness.key(Qt::Key_Escape);
        QVERIFY(settled(running));
        QVERIFY(harness.isOpen("printer-discovery-dialog"));
        auto *dialog = qobject_cast<QObject *>(harness.object("printer-discovery-dialog"));
        QVERIFY(dialog);
        // Neither a tap outside nor Escape closes this dialog, so the test calls its session's
        // dismiss by name. The outer check fails if no such method can be called.
        QVERIFY(QMetaObject::invokeMethod(dialog->property("session").value<QObject *>(), "dismiss"));
        QTRY_VERIFY(!harness.object("printer-discovery-dialog"));

        auto *card = harness.item("printer-settings")
                         ->property("cardState")
                         .value<PrinterSettingsCardState *>();
        // Called on the state directly because the Bluetooth entry in the menu is disabled on this
        // platform and cannot be clicked.
        card->chooseAddPrinterType(int(POSPrinterConnectionType::bluetooth));
        QTRY_VERIFY(harness.isOpen("printer-type-unavailable-dialog"));
        QCOMPARE(textOf(harness, "printer-type-unavailable-title"), "Bluetooth printer");
        QVERIFY(textOf(harness, "printer-type-unavailable-text")
                    .startsWith("Bluetooth printing currently supports paired receipt printers"));
        QVERIFY(harness.click("printer-type-unavailable-close"));
        QTRY_VERIFY(!harness.object("printer-type-unavailable-dialog"));
        POS_VERIFY_NO_WARNINGS();
    }
};

// As the test class is declared in this .cpp, the moc code is included below it.
QTEST_MAIN(TestSettingsViews)
#include "tst_settings_views.moc"
