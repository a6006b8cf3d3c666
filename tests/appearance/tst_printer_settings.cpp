#include "features/appearance/presentation/printer_settings_card_state.h"
#include "features/appearance/presentation/printer_texts.h"
#include "printer_fixture.h"
#include "shared/i18n/pos_i18n.h"
#include "support/qcoro_test.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

using Purpose = POSPrinterPurpose;
using Type = POSPrinterConnectionType;

const QString kAdvice = QStringLiteral(
    "Check that the tablet and printer are on the same LAN, the printer IP and port are "
    "correct, port 9100 is common; disable router AP isolation and confirm the printer supports "
    "raw ESC/POS over network.");
const QString kColon = QStringLiteral("\uFF1A");

QString defaultsOf(const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    QStringList ids;
    for (const auto &profile : profiles) {
        if (profile.defaultForUnmatched)
            ids << profile.id;
    }
    return ids.join(',');
}

QString idsOf(const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    QStringList ids;
    for (const auto &profile : profiles)
        ids << profile.id;
    return ids.join(',');
}

QString idsOf(const QList<PrinterProfileForm *> &forms)
{
    QStringList ids;
    for (const auto *form : forms)
        ids << form->id();
    return ids.join(',');
}

// The card's forms, without the card on screen.
struct Card {
    Scope scope;
    std::shared_ptr<ListedHostPrinters> host = useHostPrinters(scope);
    PrinterSettingsCardState state{scope};

    PrinterProfileForm *form(const QString &id) const
    {
        for (PrinterProfileForm *form : state.forms()) {
            if (form->id() == id)
                return form;
        }
        return nullptr;
    }
};

} // namespace

class TestPrinterSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_printer_settings"));
        qputenv("TZ", "UTC");
    }
    void init() { clearStoredSettings(); }

    // The failure texts.
    void operationErrorMessage_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("profileKind"); // 0 none, 1 network, 2 bluetooth
        QTest::addColumn<QString>("message");
        const QString prefix = QStringLiteral("Printer operation failed");
        QTest::newRow("refused") << "connect: Connection refused" << 0 << prefix + kColon + kAdvice;
        QTest::newRow("refused, network profile")
            << "Connection refused" << 1 << prefix + " 10.0.0.7:9100" + kColon + kAdvice;
        QTest::newRow("TIMEOUT in capitals") << "TIMEOUT" << 0 << prefix + kColon + kAdvice;
        QTest::newRow("Socket") << "Socket closed early" << 2 << prefix + kColon + kAdvice;
        QTest::newRow("permission before the time-out")
            << "Nearby devices denied; timed out" << 1
            << posT("en", "printer.bluetooth_permission_required");
        QTest::newRow("local network permission") << "LOCAL_NETWORK_PERMISSION" << 1
            << "Nearby devices or local network permission is required to find and connect to "
               "printers. Allow it, then search again.";
        QTest::newRow("refused local write")
            << "The device rejected the local printer settings write." << 0
            << "This device could not persist the printer settings. Check local storage and try "
               "again.";
        QTest::newRow("other text, kept as written") << "  Paper Jam  " << 2
                                                     << prefix + kColon + "Paper Jam";
        QTest::newRow("empty") << "" << 0 << prefix + kColon;
    }
    void operationErrorMessage()
    {
        QFETCH(QString, failure);
        QFETCH(int, profileKind);
        QFETCH(QString, message);
        NetworkESCPOSPrinterProfile profile = printerProfile(
            "p", Purpose::bar, " 10.0.0.7 ", true, false, 0,
            profileKind == 2 ? Type::bluetooth : Type::network);
        QCOMPARE(PrinterTexts::operationErrorMessage("en", failure, profileKind ? &profile : nullptr),
                 message);
    }

    void sourceLabels_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("label");
        QTest::newRow("saved and scanned") << "saved_config,tcp_9100"
                                           << "Saved address, confirmed reachable by LAN scan";
        QTest::newRow("saved, blanks and a trailing comma") << " saved_config ,"
                                                            << "Saved address is reachable";
        QTest::newRow("service discovery and scan") << "tcp_scan,service_discovery"
                                                    << "Service discovery + port 9100 reachable";
        QTest::newRow("scan") << "tcp_9100" << "Port 9100 reachable";
        QTest::newRow("nothing") << "" << "Port 9100 reachable";
    }
    void sourceLabels()
    {
        QFETCH(QString, source);
        QFETCH(QString, label);
        QCOMPARE(PrinterTexts::discoverySourceLabel("en", source), label);
    }

    void statusLines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("status");
        QTest::newRow("USB without a name")
            << int(Type::usb) << true << "USB001" << 9100 << "Saved and enabled: USB001";
        QTest::newRow("network") << int(Type::network) << true << "10.0.0.9" << 9101
                                 << "Saved and enabled: 10.0.0.9:9101";
        QTest::newRow("network, port 0") << int(Type::network) << true << "10.0.0.9" << 0
                                         << "Enter the printer fixed IP and port, then save.";
        QTest::newRow("endpoint, switched off")
            << int(Type::bluetooth) << false << "AA:BB" << 9100
            << "Endpoint saved but disabled. Turn on the switch before test printing.";
        QTest::newRow("USB, none") << int(Type::usb) << true << "" << 9100
                                   << "Select a USB printer detected on this computer.";
    }
    void statusLines()
    {
        QFETCH(int, type);
        QFETCH(bool, enabled);
        QFETCH(QString, endpoint);
        QFETCH(int, port);
        QFETCH(QString, status);
        NetworkESCPOSPrinterProfile profile;
        profile.connectionType = Type(type);
        profile.enabled = enabled;
        profile.port = port;
        profile.host = profile.usbDeviceId = profile.bluetoothAddress = endpoint;
        QCOMPARE(PrinterTexts::profileStatusText("en", profile), status);
    }

    void systemPrinterEntries()
    {
        SystemPrinterEndpoint printer;
        printer.name = "Receipt 80";
        QCOMPARE(PrinterTexts::systemPrinterOptionLabel("en", printer), "Receipt 80 · available");
        printer.isDefault = true;
        QCOMPARE(PrinterTexts::systemPrinterOptionLabel("en", printer),
                 "Receipt 80 · available · default");
        printer.isDefault = false;
        printer.isAvailable = false;
        QCOMPARE(PrinterTexts::systemPrinterOptionLabel("es", printer),
                 "Receipt 80 · sin conexión");
    }

    // The forms and their rules.
    void firstFormsFromTheStore()
    {
        Card card;
        test::await(card.state.load());
        QCOMPARE(card.state.forms().size(), 1);
        const NetworkESCPOSPrinterProfile front = card.state.forms().first()->toProfile();
        QCOMPARE(front.id, "front");
        QCOMPARE(front.name, "Customer receipt printer");
        QCOMPARE(front.connectionType, Type::network);
        QCOMPARE(card.state.forms().first()->port()->text(), "9100");
        QVERIFY(!front.enabled);
        QVERIFY(front.defaultForUnmatched);
        QCOMPARE(front.paperWidth, POSPrinterPaperWidth::mm80);
        QVERIFY(!card.state.loading());
    }

    void storedProfilesAreSortedAndBackupIsFront()
    {
        NetworkESCPOSPrinterSettings settings;
        settings.profiles = {
            printerProfile("bare", Purpose::bar, "", true),
            printerProfile("zeta", Purpose::kitchen, "10.0.0.3", true),
            printerProfile("alpha", Purpose::bar, "10.0.0.4", true),
            printerProfile("Beta", Purpose::bar, "10.0.0.5", true),
            printerProfile("spare", Purpose::backup, "10.0.0.6", true, true),
        };
        test::await(settings.save());
        Card card;
        test::await(card.state.load());
        // With an endpoint first, the default first among them, capitals before small letters.
        QCOMPARE(idsOf(card.state.forms()), "spare,Beta,alpha,zeta,bare");
        QCOMPARE(card.form("spare")->purpose(), Purpose::frontReceipt);
        QCOMPARE(card.state.profilesForSave().first().purpose, Purpose::frontReceipt);
    }

    void profilesForSave_data()
    {
        using List = QList<NetworkESCPOSPrinterProfile>;
        QTest::addColumn<List>("profiles");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("defaults");
        QTest::newRow("nothing on, no endpoint: all unchanged")
            << List{printerProfile("a", Purpose::bar, "", false),
                    printerProfile("b", Purpose::kitchen, "", false)}
            << "a,b" << "";
        QTest::newRow("two printable, no default: the first")
            << List{printerProfile("k", Purpose::kitchen, "10.0.0.1", true),
                    printerProfile("b", Purpose::bar, "10.0.0.2", true),
                    printerProfile("f", Purpose::frontReceipt, "10.0.0.3", true)}
            << "k,b,f" << "b";
        QTest::newRow("only a kitchen printer prints")
            << List{printerProfile("k", Purpose::kitchen, "10.0.0.1", true),
                    printerProfile("x", Purpose::bar, "", true)}
            << "k,x" << "k";
        QTest::newRow("a printable default kept, second flag too")
            << List{printerProfile("f", Purpose::frontReceipt, "10.0.0.3", true, true),
                    printerProfile("b", Purpose::bar, "10.0.0.2", true, true)}
            << "f,b" << "f,b";
        QTest::newRow("a kitchen default gives way")
            << List{printerProfile("k", Purpose::kitchen, "10.0.0.1", true, true),
                    printerProfile("f", Purpose::frontReceipt, "10.0.0.3", true)}
            << "k,f" << "f";
        QTest::newRow("a host switched off is saved on; blank ones dropped")
            << List{printerProfile("off", Purpose::bar, "10.0.0.8", false),
                    printerProfile("blank", Purpose::bar, "", false)}
            << "off" << "off";
    }
    void profilesForSave()
    {
        QFETCH(QList<NetworkESCPOSPrinterProfile>, profiles);
        QFETCH(QString, kept);
        QFETCH(QString, defaults);
        const auto saved = PrinterFormRules::profilesForSave(profiles);
        QCOMPARE(idsOf(saved), kept);
        QCOMPARE(defaultsOf(saved), defaults);
        for (const auto &profile : saved) {
            if (profile.hasEndpoint())
                QVERIFY(profile.enabled);
        }
    }

    void portTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("abc") << "abc" << 9100;
        QTest::newRow("empty") << "" << 9100;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("padded") << " 9101 " << 9101;
    }
    void portTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        PrinterProfileForm form(printerProfile("p", Purpose::bar, "10.0.0.1", true));
        form.port()->setText(text);
        QCOMPARE(form.toProfile().port, port);
    }

    void theDefaultOnlyMoves()
    {
        Card card;
        card.state.replaceProfiles({printerProfile("a", Purpose::bar, "", false, true),
                                    printerProfile("b", Purpose::bar, "", false),
                                    printerProfile("c", Purpose::bar, "", false)});
        card.state.setDefault(card.form("a"), false);
        QVERIFY(card.form("a")->defaultForUnmatched());
        card.state.setDefault(card.form("c"), true);
        QVERIFY(!card.form("a")->defaultForUnmatched());
        QVERIFY(card.form("c")->defaultForUnmatched());
        card.state.setDefault(card.form("c"), false);
        QVERIFY(card.form("a")->defaultForUnmatched());
    }

    void editsSwitchOnAndTakeTheDefault()
    {
        Card card;
        card.state.replaceProfiles({printerProfile("k", Purpose::kitchen, "", false),
                                    printerProfile("f", Purpose::frontReceipt, "", false)});
        card.state.setStatus("Saved", false);
        card.form("k")->host()->setText("10.0.0.1");
        card.state.handleProfileChanged(card.form("k"));
        QVERIFY(card.form("k")->enabled());
        QVERIFY(!card.form("k")->defaultForUnmatched());
        QVERIFY(card.state.status().isEmpty());
        card.form("f")->host()->setText("10.0.0.2");
        card.state.handleProfileChanged(card.form("f"));
        QVERIFY(card.form("f")->defaultForUnmatched());

        // The switch of a form with a host goes straight back on; without a host it stays off.
        card.form("f")->setEnabled(false);
        card.state.handleProfileChanged(card.form("f"));
        QVERIFY(card.form("f")->enabled());
        card.form("f")->host()->setText("");
        card.form("f")->setEnabled(false);
        card.state.handleProfileChanged(card.form("f"));
        QVERIFY(!card.form("f")->enabled());
    }

    void removingTheLastFormRefills()
    {
        Card card;
        card.state.replaceProfiles({printerProfile("a", Purpose::bar, "10.0.0.1", true),
                                    printerProfile("b", Purpose::bar, "", false)});
        QVERIFY(card.state.canRemove());
        card.state.removePrinter(card.form("a"));
        QVERIFY(!card.state.canRemove());
        card.state.removePrinter(card.form("b"));
        QCOMPARE(idsOf(card.state.forms()), "front");
    }

    void picksAndTheDefault()
    {
        Card card;
        NetworkESCPOSPrinterProfile usb =
            printerProfile("usb", Purpose::frontReceipt, "", true, true, 9100, Type::usb);
        usb.usbDeviceId = "USB001";
        card.state.replaceProfiles({usb, printerProfile("lan", Purpose::kitchen, "10.0.0.5", true,
                                                        false, 9100)});
        card.form("lan")->name()->setText(" ");

        // A Bluetooth pick leaves the default with the USB printer that can print.
        card.state.bindBluetoothPrinter({{" ", "aa:bb:cc"}, Purpose::bar, POSPrinterPaperWidth::mm58});
        QVERIFY(card.form("usb")->defaultForUnmatched());
        PrinterProfileForm *bluetooth = card.state.forms().last();
        QVERIFY(bluetooth->id().startsWith("bluetooth_"));
        QCOMPARE(bluetooth->toProfile().name, "Bar printer");
        // The same device again, in capitals: the form is updated, not added.
        card.state.bindBluetoothPrinter({{"Bar BT", " AA:BB:CC "}, Purpose::frontReceipt,
                                         POSPrinterPaperWidth::mm80});
        QCOMPARE(card.state.forms().size(), 3);
        QCOMPARE(bluetooth->toProfile().bluetoothDeviceName, "Bar BT");

        // A LAN pick of a known host and port updates it and fills its blank name; a non-kitchen
        // pick takes the default from the USB printer.
        card.state.bindDiscoveredPrinter({{"10.0.0.5", 9100, "tcp_9100"}, Purpose::bar,
                                          POSPrinterPaperWidth::mm58});
        QCOMPARE(card.state.forms().size(), 3);
        QCOMPARE(card.form("lan")->toProfile().name, "Bar printer");
        QCOMPARE(card.form("lan")->purpose(), Purpose::bar);
        QCOMPARE(card.form("lan")->paperWidth(), POSPrinterPaperWidth::mm58);
        QVERIFY(card.form("lan")->defaultForUnmatched());
        QVERIFY(!card.form("usb")->defaultForUnmatched());

        card.state.bindDiscoveredPrinter({{"10.0.0.6", 9100, "tcp_9100"}, Purpose::kitchen,
                                          POSPrinterPaperWidth::mm80});
        const NetworkESCPOSPrinterProfile added = card.state.forms().last()->toProfile();
        QVERIFY(added.id.startsWith("discovered_"));
        QCOMPARE(added.name, "Kitchen printer");
        QVERIFY(added.enabled && !added.defaultForUnmatched);
    }

    void addingPrinters()
    {
        Card card;
        card.state.replaceProfiles({printerProfile("a", Purpose::bar, "", false)});
        card.host->printers = {ListedHostPrinters::usb("USB001", "Receipt 80"),
                               ListedHostPrinters::usb("USB002", "Label", true),
                               ListedHostPrinters::usb("USB003", "Old", false)};
        test::await(card.state.loadSystemPrinters());
        card.state.addUsbPrinter();
        NetworkESCPOSPrinterProfile usb = card.state.forms().last()->toProfile();
        QVERIFY(usb.id.startsWith("usb_"));
        QCOMPARE(usb.usbDeviceId, "");
        QCOMPARE(usb.usbDeviceName, "USB printer");
        QCOMPARE(usb.name, "USB receipt printer");

        card.host->printers.removeAt(1);
        test::await(card.state.loadSystemPrinters());
        card.state.addUsbPrinter();
        usb = card.state.forms().last()->toProfile();
        QCOMPARE(usb.usbDeviceId, "USB001");
        QCOMPARE(usb.usbDeviceName, "Receipt 80");

        card.state.addNetworkPrinter();
        const NetworkESCPOSPrinterProfile network = card.state.forms().last()->toProfile();
        QVERIFY(network.id.startsWith("custom_"));
        QVERIFY(!network.enabled && !network.defaultForUnmatched);
        QCOMPARE(network.port, 9100);
    }

    void systemPrinterFailureKeepsTheList()
    {
        Card card;
        card.state.replaceProfiles({printerProfile("u", Purpose::bar, "", true, false, 9100,
                                                   Type::usb)});
        card.host->printers = {ListedHostPrinters::usb("USB001", "Receipt 80")};
        test::await(card.state.loadSystemPrinters());
        card.host->fails = true;
        test::await(card.state.loadSystemPrinters());
        QCOMPARE(card.state.systemPrinters().size(), 1);
        QCOMPARE(card.form("u")->usbHelp(),
                 "Could not read system printers. Check print permission and retry.");
        QVERIFY(card.form("u")->usbHelpIsError());
        QVERIFY(!card.state.systemPrintersLoading());
    }
};

QTEST_MAIN(TestPrinterSettings)
#include "tst_printer_settings.moc"
