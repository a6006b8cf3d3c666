/*
 * Tests the printer settings from their texts and form rules up to the card's save, takeover, test
 * print and search. The card is driven through its state object, without QML: Card gives it a
 * scope with a listed host only, CloudCard adds a session and a loopback cloud whose recorded
 * requests are checked. Tickets are read back from fake printers on loopback. Saves go to one real
 * settings file, which init() empties before each test and data row. Tasks the tests hold are
 * awaited; work a dialog state starts by itself is polled for.
 */
#include "demo/demo_printer.h"
#include "features/appearance/data/pos_printer_binding_service.h"
#include "features/appearance/presentation/printer_pick_dialogs.h"
#include "features/appearance/presentation/printer_settings_card_state.h"
#include "features/appearance/presentation/printer_texts.h"
#include "printer_fixture.h"
#include "settings_fixture.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/printing/adapter/pos_print_adapter_providers.h"
#include "support/escpos_reader.h"
#include "support/fake_printer.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

using Purpose = POSPrinterPurpose;
using Type = POSPrinterConnectionType;

// Written out rather than looked up through posT(), so a change to the catalogue's English wording
// fails the tests.
const QString kAdvice = QStringLiteral(
    "Check that the tablet and printer are on the same LAN, the printer IP and port are "
    "correct, port 9100 is common; disable router AP isolation and confirm the printer supports "
    "raw ESC/POS over network.");
// The full-width colon, which the failure messages use in English too; an ASCII colon would not
// compare equal.
const QString kColon = QStringLiteral("\uFF1A");

// The ids of the default profiles in list order: "" when there is none, "f,b" when two carry the
// flag, so a surplus default shows up in a comparison.
QString defaultsOf(const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    QStringList ids;
    for (const auto &profile : profiles) {
        if (profile.defaultForUnmatched)
            ids << profile.id;
    }
    return ids.join(',');
}

// Joins in list order, so one comparison checks which profiles are there and how they are sorted.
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
    // Members are initialised in this order and destroyed in reverse. The host's discovery must be
    // in the scope before the state is built on it, and the state must go before the scope.
    Scope scope;
    std::shared_ptr<ListedHostPrinters> host = useHostPrinters(scope);
    PrinterSettingsCardState state{scope};

    // Returns null for an unknown id. Look a form up again after replaceProfiles() or a save,
    // since both can put other forms in the list.
    PrinterProfileForm *form(const QString &id) const
    {
        for (PrinterProfileForm *form : state.forms()) {
            if (form->id() == id)
                return form;
        }
        return nullptr;
    }
};

// Restaurant 5 is also the id CloudCard and the binding service are given; with another id these
// paths would not be the ones requested.
const QString kPrinters = QStringLiteral("/v2/pos/restaurants/5/printers");
const QString kBindings = QStringLiteral("/v2/pos/restaurants/5/printers/bindings");
const QString kUpdate = QStringLiteral("restaurant.settings.update");

// The port is a JSON value so that a row can answer the number 9100 or the text "9100".
QJsonObject printerItem(qint64 id, const QString &host, const QJsonValue &port)
{
    return {{"id", id}, {"name", "Printer " + QString::number(id)}, {"connection_type", "network"},
            {"host", host}, {"port", port}, {"purpose", "front_receipt"}};
}

// The card signed in to restaurant 5 on the loopback cloud, or signed out.
struct CloudCard {
    // Declared first, so the cloud is destroyed last and stays up while the scope and the state
    // that use its client are taken down.
    SettingsCloud cloud;
    Scope scope;
    std::shared_ptr<ListedHostPrinters> host;
    // Built in the constructor body, once the session and the discovery are in the scope; a plain
    // member would be built before them.
    std::unique_ptr<PrinterSettingsCardState> state;
    // Each takeover the state asked about, including those answered with no.
    QList<POSPrinterBindingIssue> asked;
    // The answer to the next question; a test flips it between two attempts.
    bool confirms = true;

    explicit CloudCard(bool signedIn = true, QStringList permissions = {kUpdate})
    {
        // Signed out means no client and restaurant 0. The null pointer says that no test here
        // needs the preferences store itself.
        settingsScope(scope, signedIn ? cloud.client : nullptr, signedIn ? 5 : 0, nullptr,
                      permissions);
        host = useHostPrinters(scope);
        state = std::make_unique<PrinterSettingsCardState>(scope);
        // Stands in for the confirmation dialog. The lambda keeps `this`, so a CloudCard has to
        // stay where it was built.
        state->confirmTakeOver = [this](POSPrinterBindingIssue issue) -> QCoro::Task<bool> {
            asked.append(issue);
            co_return confirms;
        };
    }
    PrinterProfileForm *form(const QString &id) const
    {
        for (PrinterProfileForm *form : state->forms()) {
            if (form->id() == id)
                return form;
        }
        return nullptr;
    }
};

// The settings file of the test cannot be written: a folder stands where the file would be.
struct RefusedSettingsFile {
    // Depends on the organization and application names from initTestCase(); this is the same file
    // save() and load() use.
    QString path = QSettings().fileName();
    RefusedSettingsFile()
    {
        // A file left at the path would make mkpath() fail, and the settings would still be
        // writable.
        QFile::remove(path);
        QDir().mkpath(path);
    }
    // Takes the folder away again, or init() could not clear the settings for the next test.
    ~RefusedSettingsFile() { QDir(path).removeRecursively(); }
};

// The paper a printer got, one ticket per connection, as readable text.
QStringList paper(const FakePrinter &printer)
{
    // Gives what has been received up to now, so a test that may look too early retries the call.
    QStringList tickets;
    for (int i = 0; i < printer.connectionCount(); ++i)
        tickets << EscPosReader::readText(printer.received(i));
    return tickets;
}

// Call it after listen(), which is what gives the printer its port, and before refuse().
NetworkESCPOSPrinterProfile at(const FakePrinter &printer, const QString &id, Purpose purpose,
                               bool isDefault = false)
{
    return printerProfile(id, purpose, "127.0.0.1", true, isDefault, printer.port());
}

// The port is text, as in the form's field, so that "abc" can be passed; the last member, the
// Bluetooth address, stays empty.
PrinterPickForm networkForm(const QString &host, const QString &port)
{
    return {POSPrinterConnectionType::network, host, port, {}};
}

} // namespace

// A test with a name_data() partner runs once for each row that partner adds. The type in QFETCH
// has to be the type given to addColumn, or the run aborts.
class TestPrinterSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The names must be set before the first QSettings, since they
    // decide which file the tests clear and write.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_printer_settings"));
        // Local time is then the same on every machine, whatever zone it is set to.
        qputenv("TZ", "UTC");
    }
    // Also runs before each data row. Saved printers live in a file, so without this one test's
    // profiles would be loaded by the next.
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
        // The failure is matched without regard to case.
        QTest::newRow("TIMEOUT in capitals") << "TIMEOUT" << 0 << prefix + kColon + kAdvice;
        // The profile is a Bluetooth one here, and its message carries no host or port.
        QTest::newRow("Socket") << "Socket closed early" << 2 << prefix + kColon + kAdvice;
        // The text fits both a denied permission and a time-out; the permission must win, because
        // the network advice would not help with it.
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
        // A failure that is not recognised is shown itself: trimmed at both ends, its capitals
        // kept.
        QTest::newRow("other text, kept as written") << "  Paper Jam  " << 2
                                                     << prefix + kColon + "Paper Jam";
        // With nothing to show, the message ends after the colon.
        QTest::newRow("empty") << "" << 0 << prefix + kColon;
    }
    void operationErrorMessage()
    {
        QFETCH(QString, failure);
        QFETCH(int, profileKind);
        QFETCH(QString, message);
        // The padded host and port 0 are deliberate; the rows with a network profile expect them
        // cleaned up.
        NetworkESCPOSPrinterProfile profile = printerProfile(
            "p", Purpose::bar, " 10.0.0.7 ", true, false, 0,
            profileKind == 2 ? Type::bluetooth : Type::network);
        // Kind 0 passes no profile, as for a failure that belongs to no single printer.
        QCOMPARE(PrinterTexts::operationErrorMessage("en", failure, profileKind ? &profile : nullptr),
                 message);
    }

    void sourceLabels_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("label");
        QTest::newRow("saved and scanned") << "saved_config,tcp_9100"
                                           << "Saved address, confirmed reachable by LAN scan";
        // The parts are trimmed and empty ones ignored, so this reads as saved_config alone and
        // promises no scan.
        QTest::newRow("saved, blanks and a trailing comma") << " saved_config ,"
                                                            << "Saved address is reachable";
        // The order of the parts does not matter: the scan is named first here, but the label
        // starts with the service discovery.
        QTest::newRow("service discovery and scan") << "tcp_scan,service_discovery"
                                                    << "Service discovery + port 9100 reachable";
        QTest::newRow("scan") << "tcp_9100" << "Port 9100 reachable";
        // An endpoint without a source gets the same label as one found by the port scan.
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
        // Without a device name the id stands in for it. The port is left out although the profile
        // has one, since USB does not use it.
        QTest::newRow("USB without a name")
            << int(Type::usb) << true << "USB001" << 9100 << "Saved and enabled: USB001";
        QTest::newRow("network") << int(Type::network) << true << "10.0.0.9" << 9101
                                 << "Saved and enabled: 10.0.0.9:9101";
        // Port 0 counts as no endpoint, so the text asks for the address although a host is there
        // and the printer is enabled.
        QTest::newRow("network, port 0") << int(Type::network) << true << "10.0.0.9" << 0
                                         << "Enter the printer fixed IP and port, then save.";
        // The endpoint is looked at before the switch: with one, a disabled profile is told to
        // switch on, not to enter an address.
        QTest::newRow("endpoint, switched off")
            << int(Type::bluetooth) << false << "AA:BB" << 9100
            << "Endpoint saved but disabled. Turn on the switch before test printing.";
        // Being enabled is not enough; without a device the text asks for one, in words that fit
        // the type.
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
        // All three endpoint fields get the value, and the connection type decides which one is
        // read, so one column serves every type.
        profile.host = profile.usbDeviceId = profile.bluetoothAddress = endpoint;
        QCOMPARE(PrinterTexts::profileStatusText("en", profile), status);
    }

    void systemPrinterEntries()
    {
        SystemPrinterEndpoint printer;
        printer.name = "Receipt 80";
        // Only the name has been set, so "available" comes from the endpoint's own default.
        QCOMPARE(PrinterTexts::systemPrinterOptionLabel("en", printer), "Receipt 80 · available");
        printer.isDefault = true;
        QCOMPARE(PrinterTexts::systemPrinterOptionLabel("en", printer),
                 "Receipt 80 · available · default");
        // The offline text replaces "available", and Spanish shows that the words follow the
        // language while the printer's name does not.
        printer.isDefault = false;
        printer.isAvailable = false;
        QCOMPARE(PrinterTexts::systemPrinterOptionLabel("es", printer),
                 "Receipt 80 · sin conexión");
    }

    // The forms and their rules.
    void firstFormsFromTheStore()
    {
        // init() has emptied the file, so load() has to make up the single form: a front printer
        // that is the default but switched off, since it has no host yet.
        Card card;
        test::await(card.state.load());
        QCOMPARE(card.state.forms().size(), 1);
        const NetworkESCPOSPrinterProfile front = card.state.forms().first()->toProfile();
        QCOMPARE(front.id, "front");
        QCOMPARE(front.name, "Customer receipt printer");
        QCOMPARE(front.connectionType, Type::network);
        // The form holds the port as text, ready for the field, where the profile holds a number.
        QCOMPARE(card.state.forms().first()->port()->text(), "9100");
        QVERIFY(!front.enabled);
        QVERIFY(front.defaultForUnmatched);
        QCOMPARE(front.paperWidth, POSPrinterPaperWidth::mm80);
        QVERIFY(!card.state.loading());
    }

    // The profiles are stored in an order that breaks each sorting rule. Ids double as names here,
    // which is why "Beta" comes before "alpha": a capital B sorts before a small a.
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
        // The backup purpose is turned into front receipt on loading, and the profile that would
        // be saved next has it too, so the old value does not return to the file.
        QCOMPARE(card.form("spare")->purpose(), Purpose::frontReceipt);
        QCOMPARE(card.state.profilesForSave().first().purpose, Purpose::frontReceipt);
    }

    // The expected columns hold the ids as idsOf() and defaultsOf() join them, in the order of the
    // saved list.
    void profilesForSave_data()
    {
        using List = QList<NetworkESCPOSPrinterProfile>;
        QTest::addColumn<List>("profiles");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("defaults");
        // With nothing worth saving, the blank profiles are kept rather than dropped, and none is
        // made the default.
        QTest::newRow("nothing on, no endpoint: all unchanged")
            << List{printerProfile("a", Purpose::bar, "", false),
                    printerProfile("b", Purpose::kitchen, "", false)}
            << "a,b" << "";
        // "First" leaves out kitchens: k is first in the list, but the default goes to b, the
        // first printable printer that is not a kitchen.
        QTest::newRow("two printable, no default: the first")
            << List{printerProfile("k", Purpose::kitchen, "10.0.0.1", true),
                    printerProfile("b", Purpose::bar, "10.0.0.2", true),
                    printerProfile("f", Purpose::frontReceipt, "10.0.0.3", true)}
            << "k,b,f" << "b";
        // The kitchen takes the default only because x, though enabled, has no endpoint and cannot
        // print. x is kept all the same, because it is switched on.
        QTest::newRow("only a kitchen printer prints")
            << List{printerProfile("k", Purpose::kitchen, "10.0.0.1", true),
                    printerProfile("x", Purpose::bar, "", true)}
            << "k,x" << "k";
        // One default that is printable and no kitchen is enough to leave the flags alone, even
        // when two profiles carry one.
        QTest::newRow("a printable default kept, second flag too")
            << List{printerProfile("f", Purpose::frontReceipt, "10.0.0.3", true, true),
                    printerProfile("b", Purpose::bar, "10.0.0.2", true, true)}
            << "f,b" << "f,b";
        // A kitchen loses the default as soon as another printer can print, here f.
        QTest::newRow("a kitchen default gives way")
            << List{printerProfile("k", Purpose::kitchen, "10.0.0.1", true, true),
                    printerProfile("f", Purpose::frontReceipt, "10.0.0.3", true)}
            << "k,f" << "f";
        // The host decides, not the switch: "off" is saved enabled and becomes the default.
        // "blank" is neither on nor has an endpoint, and goes because another profile is worth
        // saving.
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
        // Holds for every row: a profile with an endpoint is not saved switched off.
        for (const auto &profile : saved) {
            if (profile.hasEndpoint())
                QVERIFY(profile.enabled);
        }
    }

    void portTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        // Text that is no number falls back to 9100, as an empty field does.
        QTest::newRow("abc") << "abc" << 9100;
        QTest::newRow("empty") << "" << 9100;
        // A zero is a number and is kept, not replaced by 9100; a network profile with port 0 then
        // counts as having no endpoint.
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("padded") << " 9101 " << 9101;
    }
    void portTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        // A form works without a card: it is built from a profile, and toProfile() reads the
        // edited fields back.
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
        // The holder cannot just give the default up: with no other form chosen, it stays where it
        // is.
        card.state.setDefault(card.form("a"), false);
        QVERIFY(card.form("a")->defaultForUnmatched());
        card.state.setDefault(card.form("c"), true);
        QVERIFY(!card.form("a")->defaultForUnmatched());
        QVERIFY(card.form("c")->defaultForUnmatched());
        // Switching it off on c hands it back to a, the first form, so the list still has a
        // default.
        card.state.setDefault(card.form("c"), false);
        QVERIFY(card.form("a")->defaultForUnmatched());
    }

    void editsSwitchOnAndTakeTheDefault()
    {
        Card card;
        card.state.replaceProfiles({printerProfile("k", Purpose::kitchen, "", false),
                                    printerProfile("f", Purpose::frontReceipt, "", false)});
        // A status to be cleared: the next edit has to remove it, since "Saved" would no longer be
        // true.
        card.state.setStatus("Saved", false);
        // Setting the text alone does not apply the card's rules, so the test calls
        // handleProfileChanged() after each edit.
        card.form("k")->host()->setText("10.0.0.1");
        card.state.handleProfileChanged(card.form("k"));
        QVERIFY(card.form("k")->enabled());
        // A kitchen with a host is switched on but does not take the default; the front printer
        // below, edited the same way, does.
        QVERIFY(!card.form("k")->defaultForUnmatched());
        QVERIFY(card.state.status().isEmpty());
        card.form("f")->host()->setText("10.0.0.2");
        card.state.handleProfileChanged(card.form("f"));
        QVERIFY(card.form("f")->defaultForUnmatched());

        // The switch of a form with a host goes straight back on; without a host it stays off.
        card.form("f")->setEnabled(false);
        card.state.handleProfileChanged(card.form("f"));
        QVERIFY(card.form("f")->enabled());
        // With the host gone, the rule that switches the form on no longer applies, so the next
        // attempt to switch it off holds.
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
        // One form is left and canRemove() says no, yet removePrinter() still accepts it; the list
        // is then refilled with the blank front form instead of staying empty.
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
        // Blanked so that the LAN pick further down has a name to fill in.
        card.form("lan")->name()->setText(" ");

        // A Bluetooth pick leaves the default with the USB printer that can print.
        card.state.bindBluetoothPrinter({{" ", "aa:bb:cc"}, Purpose::bar, POSPrinterPaperWidth::mm58});
        QVERIFY(card.form("usb")->defaultForUnmatched());
        // The new form is the last one. The pointer is used again after the second pick, which
        // works because that pick updates this form in place.
        PrinterProfileForm *bluetooth = card.state.forms().last();
        // New forms get an id with a prefix telling how they were added; only the prefix is
        // checked, as the rest differs from form to form.
        QVERIFY(bluetooth->id().startsWith("bluetooth_"));
        QCOMPARE(bluetooth->toProfile().name, "Bar printer");
        // The same device again, in capitals: the form is updated, not added.
        card.state.bindBluetoothPrinter({{"Bar BT", " AA:BB:CC "}, Purpose::frontReceipt,
                                         POSPrinterPaperWidth::mm80});
        // " AA:BB:CC " and "aa:bb:cc" are one device: the address is compared trimmed and without
        // regard to case.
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

        // No form has this host, so one is added at the end. It is switched on at once, having an
        // endpoint, but a kitchen pick leaves the default with "lan".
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
        // Two of the three are available, so there is no single obvious choice and the new form is
        // left without a device, under general names.
        card.host->printers = {ListedHostPrinters::usb("USB001", "Receipt 80"),
                               ListedHostPrinters::usb("USB002", "Label", true),
                               ListedHostPrinters::usb("USB003", "Old", false)};
        // addUsbPrinter() chooses from the list read last, so the list has to be loaded before
        // each call.
        test::await(card.state.loadSystemPrinters());
        card.state.addUsbPrinter();
        NetworkESCPOSPrinterProfile usb = card.state.forms().last()->toProfile();
        QVERIFY(usb.id.startsWith("usb_"));
        QCOMPARE(usb.usbDeviceId, "");
        QCOMPARE(usb.usbDeviceName, "USB printer");
        QCOMPARE(usb.name, "USB receipt printer");

        // Removes "Label", which leaves Receipt 80 as the only available printer; the unavailable
        // one is not counted, and the next form takes Receipt 80 by itself.
        card.host->printers.removeAt(1);
        test::await(card.state.loadSystemPrinters());
        card.state.addUsbPrinter();
        usb = card.state.forms().last()->toProfile();
        QCOMPARE(usb.usbDeviceId, "USB001");
        QCOMPARE(usb.usbDeviceName, "Receipt 80");

        // Unlike a picked printer, an empty network form starts switched off and without the
        // default: it has a port but no host.
        card.state.addNetworkPrinter();
        const NetworkESCPOSPrinterProfile network = card.state.forms().last()->toProfile();
        QVERIFY(network.id.startsWith("custom_"));
        QVERIFY(!network.enabled && !network.defaultForUnmatched);
        QCOMPARE(network.port, 9100);
    }

    void systemPrinterFailureKeepsTheList()
    {
        Card card;
        // A USB form is needed because the failure is reported in its help text.
        card.state.replaceProfiles({printerProfile("u", Purpose::bar, "", true, false, 9100,
                                                   Type::usb)});
        card.host->printers = {ListedHostPrinters::usb("USB001", "Receipt 80")};
        test::await(card.state.loadSystemPrinters());
        // The second read fails. The printer from the first stays in the list, the error is shown
        // beside it, and the loading mark is taken off as after a success.
        card.host->fails = true;
        test::await(card.state.loadSystemPrinters());
        QCOMPARE(card.state.systemPrinters().size(), 1);
        QCOMPARE(card.form("u")->usbHelp(),
                 "Could not read system printers. Check print permission and retry.");
        QVERIFY(card.form("u")->usbHelpIsError());
        QVERIFY(!card.state.systemPrintersLoading());
    }

    // The binding service.
    void bindingSave_data()
    {
        // Each row gives the permission, the id of the profile saved and the cloud's two answers,
        // then what the save must report and which printer_id it must have sent.
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("profileId");
        QTest::addColumn<QJsonObject>("listAnswer");
        QTest::addColumn<int>("putStatus");
        QTest::addColumn<QJsonObject>("putAnswer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonValue>("sentPrinterId");

        // The ids the restaurant already has. A profile's id is sent only when it is one of these.
        const QJsonObject listed{{"items", QJsonArray{printerItem(12, "10.0.0.1", 9100),
                                                      printerItem(15, "10.0.0.2", 9100)}}};
        // The same endpoint as the saved profile, with blanks round the host and the port as text;
        // it has to be recognised as a match.
        const QJsonObject echo{{"items", QJsonArray{printerItem(12, " 192.168.1.50 ", "9100")}}};
        const QJsonObject otherPort{{"items", QJsonArray{printerItem(12, "192.168.1.50", 9101)}}};
        // Reported when the cloud answers 200 but a saved printer is not in its answer.
        const QString missing = "The server response did not contain every saved printer binding.";
        const int synced = int(POSPrinterBindingSaveStatus::synced);
        const int remote = int(POSPrinterBindingSaveStatus::localOnlyRemoteFailed);
        const int denied = int(POSPrinterBindingSaveStatus::localOnlyPermissionDenied);
        QTest::newRow("a listed id, the endpoint echoed with blanks and a text port")
            << QStringList{kUpdate} << "12" << listed << 200 << echo << synced << ""
            << QJsonValue(12);
        // The id ends in digits but is not a printer's number, so the binding goes out without a
        // printer_id. The key is then absent, which value() reports as Undefined, not as null.
        QTest::newRow("a custom id sends none") << QStringList{kUpdate} << "custom_17" << listed
                                                << 200 << echo << synced << "" << QJsonValue(QJsonValue::Undefined);
        // Failing to read the ids does not stop the save; the binding is sent as if no id were
        // known.
        QTest::newRow("ids unreadable: none sent")
            << QStringList{kUpdate} << "12" << QJsonObject{{"items", "nope"}} << 200 << echo
            << synced << "" << QJsonValue(QJsonValue::Undefined);
        // The host is right and the port is not, so the printer counts as not saved, in spite of
        // the 200.
        QTest::newRow("another port answered") << QStringList{kUpdate} << "12" << listed << 200
                                               << otherPort << remote << missing << QJsonValue(12);
        // The missing permission changes the status and not the message: the same answer with the
        // permission would be a failed sync.
        QTest::newRow("no items answered, without the permission")
            << QStringList{} << "12" << listed << 200 << QJsonObject{} << denied << missing
            << QJsonValue(12);
        // A 403 alone is not taken as a lack of permission; the session's own list decides between
        // the two statuses.
        QTest::newRow("403 with the permission")
            << QStringList{kUpdate} << "12" << listed << 403 << QJsonObject{} << remote
            << "No printers for you" << QJsonValue(12);
        QTest::newRow("403 without it") << QStringList{} << "12" << listed << 403 << QJsonObject{}
                                        << denied << "No printers for you" << QJsonValue(12);
        // The status for a signed-out device is not used here, because the save did have a
        // session.
        QTest::newRow("401 is a failed sync too") << QStringList{kUpdate} << "12" << listed << 401
                                                  << QJsonObject{} << remote
                                                  << "No printers for you" << QJsonValue(12);
    }
    void bindingSave()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QString, profileId);
        QFETCH(QJsonObject, listAnswer);
        QFETCH(int, putStatus);
        QFETCH(QJsonObject, putAnswer);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QJsonValue, sentPrinterId);
        SettingsCloud cloud;
        cloud.cloud.on("GET", kPrinters, FakeReply::json(listAnswer));
        cloud.cloud.on("PUT", kBindings,
                       putStatus == 200 ? FakeReply::json(putAnswer)
                                        : FakeReply::error(putStatus, "forbidden",
                                                           "No printers for you"));
        // The permission is only a flag to the service. It does not hold the request back: the
        // rows without it still expect one PUT.
        POSPrinterBindingService service(5, permissions.contains(kUpdate), cloud.client);
        NetworkESCPOSPrinterSettings settings;
        // The second profile is off and has no endpoint, so the service leaves it out and exactly
        // one binding is sent.
        settings.profiles = {printerProfile(profileId, Purpose::frontReceipt, "192.168.1.50", true,
                                            true),
                             printerProfile("front", Purpose::bar, "", false)};
        const POSPrinterBindingSaveResult result = test::await(service.save(settings));
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.message, message);
        const QList<RecordedRequest> puts = cloud.cloud.requests("PUT", kBindings);
        QCOMPARE(puts.size(), 1);
        const QJsonArray items = puts[0].json().value("items").toArray();
        QCOMPARE(items.size(), 1);
        const QJsonObject sent = items[0].toObject();
        QCOMPARE(sent.value("printer_id"), sentPrinterId);
        QCOMPARE(sent.value("host"), QJsonValue("192.168.1.50"));
        // printerProfile() sets no paper width, so this is the default of 80 mm, sent as a plain
        // number.
        QCOMPARE(sent.value("paper_width_mm"), QJsonValue(80));
        // Only the start of the key is checked, as the rest is not known to the test.
        QVERIFY(puts[0].header("Idempotency-Key").startsWith("pos-printer-bindings-save-"));
        // Whatever the sync did, the printers are stored.
        const auto stored = test::await(NetworkESCPOSPrinterSettings::load());
        QVERIFY(!stored.profiles.isEmpty());
        // After a sync the settings carry the cloud's id, so "custom_17" comes back as "12". After
        // a failure they come back exactly as given, with no profile dropped or switched on.
        if (status == int(POSPrinterBindingSaveStatus::synced))
            QCOMPARE(result.settings.profiles.first().id, "12");
        else
            QCOMPARE(result.settings, settings);
    }

    void bindingServiceSignedOutOrIdle()
    {
        SettingsCloud cloud;
        NetworkESCPOSPrinterSettings settings;
        settings.profiles = {printerProfile("a", Purpose::bar, "10.0.0.1", true)};
        // Restaurant 0 and no client are what a signed-out session gives. Saving still works
        // locally and there are no issues to list.
        POSPrinterBindingService signedOut(0, true, nullptr);
        QCOMPARE(int(test::await(signedOut.save(settings)).status),
                 int(POSPrinterBindingSaveStatus::localOnlyUnauthenticated));
        QVERIFY(test::await(signedOut.loadIssues()).isEmpty());
        // A takeover cannot be done locally, so unlike the two calls above it throws. QFAIL
        // returns from the test if it does not.
        try {
            test::await(signedOut.takeOver({}));
            QFAIL("the takeover ran signed out");
        } catch (const std::exception &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     "Printer takeover is unavailable while signed out.");
        }
        // Signed in, but nothing can print: stored, nothing published.
        POSPrinterBindingService idle(5, true, cloud.client);
        // The only profile is blank and off. The status is the signed-out one although the service
        // has a client, so read it as "stored here only", not as proof of a missing session.
        settings.profiles = {printerProfile("a", Purpose::bar, "", false)};
        QCOMPARE(int(test::await(idle.save(settings)).status),
                 int(POSPrinterBindingSaveStatus::localOnlyUnauthenticated));
        QVERIFY(cloud.cloud.requests("PUT", kBindings).isEmpty());
    }

    void bindingIssuesAndTakeOver()
    {
        SettingsCloud cloud;
        // Only the first entry is usable. The others have no printer id, no owner terminal or are
        // not an object, and are skipped without failing the whole list.
        const QJsonArray issues{
            QJsonObject{{"printer_id", 7}, {"printer_name", " Bar "}, {"owner_terminal_id", 3},
                        {"owner_terminal_online", "true"}, {"pending_print_job_count", 2.9}},
            QJsonObject{{"printer_id", 0}, {"owner_terminal_id", 3}},
            QJsonObject{{"printer_id", 8}, {"owner_terminal_id", 0}},
            QJsonValue("not an issue")};
        cloud.cloud.on("GET", kPrinters, FakeReply::json({{"binding_issues", issues}}));
        POSPrinterBindingService service(5, true, cloud.client);
        const QList<POSPrinterBindingIssue> read = test::await(service.loadIssues());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].printerName, "Bar");
        // The text "true" is not the boolean true, so the owner counts as offline; likewise the
        // count 2.9 below is cut to 2.
        QVERIFY(!read[0].ownerTerminalOnline);
        QCOMPARE(read[0].pendingPrintJobCount, 2);

        cloud.cloud.on("POST", "/v2/pos/restaurants/5/printers/7/binding-takeovers",
                       FakeReply::json({{"items", QJsonArray{printerItem(7, "10.0.0.7", 9100)}}}));
        // The takeover answers with the settings after the move, where the printer appears under
        // its cloud id, "7".
        const NetworkESCPOSPrinterSettings moved = test::await(service.takeOver(read[0]));
        QVERIFY(moved.profileById("7").has_value());
        const auto posts = cloud.cloud.requests("POST", "/v2/pos/restaurants/5/printers/*/*");
        QCOMPARE(posts.size(), 1);
        // The owner the user was shown goes along, so the cloud can refuse when the printer has
        // moved to another terminal meanwhile.
        QCOMPARE(posts[0].json(), (QJsonObject{{"expected_owner_terminal_id", 3}}));
        QVERIFY(posts[0].header("Idempotency-Key").startsWith("pos-printer-binding-takeover-7-"));
    }

    void bindingStatusTexts()
    {
        POSPrinterBindingSaveResult result;
        result.status = POSPrinterBindingSaveStatus::localOnlyRemoteFailed;
        // The padding has to go before the message is joined to the sentence.
        result.message = "  Service down ";
        QCOMPARE(printerBindingSaveStatusMessage("en", result).text,
                 "Saved locally, but cloud printer sync failed: Service down");
        // The separator belongs to the translation: Chinese has a full-width colon with no blank
        // after it, English a plain colon and a blank.
        QCOMPARE(printerBindingSaveStatusMessage("zh-CN", result).text,
                 "已保存在本机，但门店打印机记录同步失败：Service down");
        // A blank message must not leave the sentence ending in a colon. It is still an error
        // without a detail.
        result.message = " ";
        QCOMPARE(printerBindingSaveStatusMessage("es", result).text,
                 "Guardada localmente, pero falló la sincronización");
        QVERIFY(printerBindingSaveStatusMessage("en", result).isError);
    }

    // The printer settings card against the cloud.
    void cardSaveSignedOut()
    {
        // Signed out, the whole save is local: the file has the new host, the status is no error
        // and the cloud gets no request at all.
        CloudCard card(false);
        test::await(card.state->load());
        card.form("front")->host()->setText("10.0.0.9");
        card.state->handleProfileChanged(card.form("front"));
        test::await(card.state->saveOnly());
        QCOMPARE(card.state->status(),
                 "Printer saved locally. Sign in online to sync the restaurant record.");
        QVERIFY(!card.state->statusIsError());
        QVERIFY(card.cloud.cloud.requests().isEmpty());
        QVERIFY(!card.state->saving());
        // Read from the file again, not from the card, to show that the edit was really stored.
        QCOMPARE(test::await(NetworkESCPOSPrinterSettings::load()).profiles.first().host,
                 "10.0.0.9");
    }

    void cardSaveRefusedLocally()
    {
        CloudCard card;
        card.cloud.cloud.on("GET", kPrinters, FakeReply::json({{"items", QJsonArray{}}}));
        test::await(card.state->load());
        // Loading the card has already asked the cloud for its printers. Those requests are
        // forgotten so that the check below counts only what the save sent.
        card.cloud.cloud.clearRequests();
        card.form("front")->host()->setText("10.0.0.9");
        // Made after the load and removed at the end of the test. The local write comes first in a
        // save, so its failure must stop the save before anything is sent.
        RefusedSettingsFile refused;
        test::await(card.state->saveOnly());
        QCOMPARE(card.state->status(), "This device could not persist the printer settings. "
                                       "Check local storage and try again.");
        QVERIFY(card.state->statusIsError());
        QVERIFY(card.cloud.cloud.requests().isEmpty());
        // The forms stay as edited.
        QCOMPARE(card.form("front")->host()->text(), "10.0.0.9");
    }

    void cardSyncedSaveListsTheServicesIds()
    {
        CloudCard card;
        card.cloud.cloud.on("GET", kPrinters, FakeReply::json({{"items", QJsonArray{}}}));
        test::await(card.state->load());
        card.state->addNetworkPrinter();
        PrinterProfileForm *added = card.state->forms().last();
        QVERIFY(added->id().startsWith("custom_"));
        added->host()->setText("10.0.0.20");
        card.state->handleProfileChanged(added);
        // Echoes each binding with the id 77, as a cloud that has just created the printer would;
        // the endpoint has to come back unchanged, or the save would count as failed.
        card.cloud.cloud.on("PUT", kBindings, [](const RecordedRequest &request) {
            QJsonArray items;
            for (const QJsonValue &binding : request.json().value("items").toArray()) {
                QJsonObject item = binding.toObject();
                item.insert("id", 77);
                items.append(item);
            }
            return FakeReply::json({{"items", items}});
        });
        (void)card.scope.read(posPrintAdapterStatusProvider);
        // The adapter status was read just before to make it exist in the scope; otherwise the
        // last check, that the save discards it, would pass without showing anything.
        test::await(card.state->saveOnly());
        QCOMPARE(card.state->status(),
                 "Printer bindings saved and synced to the restaurant record.");
        // The custom form now has the cloud's id, and the blank front form is gone, as it was off
        // and had no endpoint.
        QCOMPARE(idsOf(card.state->forms()), "77");
        QCOMPARE(card.form("77")->host()->text(), "10.0.0.20");
        // What depends on the stored printers reads them again.
        QVERIFY(!card.scope.exists(posPrintAdapterStatusProvider));
    }

    void cardTakeOver()
    {
        CloudCard card;
        const QJsonObject issue{{"printer_id", 33}, {"printer_name", "Bar printer"},
                                {"connection_type", "network"}, {"host", "192.168.1.60"},
                                {"port", 9100}, {"owner_terminal_id", 8},
                                {"owner_terminal_name", "Front desk"},
                                {"pending_print_job_count", 3}};
        // Loading the card reads the binding issues with the printers, so the row is there without
        // another call.
        card.cloud.cloud.on("GET", kPrinters,
                            FakeReply::json({{"items", QJsonArray{}},
                                             {"binding_issues", QJsonArray{issue}}}));
        test::await(card.state->load());
        QCOMPARE(card.state->bindingIssueRows().size(), 1);
        // The owner, the endpoint and the number of queued jobs, in that order. The online flag is
        // not in the answer, and the row does without it.
        QCOMPARE(card.state->bindingIssueRows()[0].toMap().value("detail").toString(),
                 "Front desk · 192.168.1.60:9100 · 3 queued");

        // Cancelled: nothing is sent, every row stays usable.
        card.confirms = false;
        // One question is asked and answered with no. Printer id 0 afterwards means that no
        // takeover is running.
        test::await(card.state->takeOverPrinter(card.state->bindingIssues().first()));
        QCOMPARE(card.asked.size(), 1);
        QVERIFY(card.cloud.cloud.requests("POST", "/v2/pos/restaurants/5/printers/*/*").isEmpty());
        QCOMPARE(card.state->takingOverPrinterId(), 0);

        // Refused: the failure in the status, the rows usable again.
        card.confirms = true;
        const QString takeover = "/v2/pos/restaurants/5/printers/33/binding-takeovers";
        // The cloud has found another owner than the one expected. The reason it gives is added to
        // the status, so the user can see why.
        card.cloud.cloud.on("POST", takeover, FakeReply::error(409, "changed", "Moved meanwhile"));
        test::await(card.state->takeOverPrinter(card.state->bindingIssues().first()));
        QCOMPARE(card.state->status(), "Could not move the printer. Refresh and retry: Moved meanwhile");
        QVERIFY(card.state->statusIsError());
        QCOMPARE(card.state->takingOverPrinterId(), 0);

        // Moved: the issues are read again and the printer is one of the forms.
        card.cloud.cloud.on("POST", takeover, [&card](const RecordedRequest &) {
            // The list changes only when the takeover arrives, so the empty issues seen afterwards
            // must come from reading it again, not from the first load.
            card.cloud.cloud.on("GET", kPrinters,
                                FakeReply::json({{"items", QJsonArray{printerItem(33, "192.168.1.60", 9100)}},
                                                 {"binding_issues", QJsonArray{}}}));
            return FakeReply::json({{"items", QJsonArray{printerItem(33, "192.168.1.60", 9100)}}});
        });
        // Counted before the call, to tell the one new read from those made earlier.
        const qsizetype reads = card.cloud.cloud.requests("GET", kPrinters).size();
        test::await(card.state->takeOverPrinter(card.state->bindingIssues().first()));
        QCOMPARE(card.cloud.cloud.requests("GET", kPrinters).size(), reads + 1);
        QVERIFY(card.state->bindingIssues().isEmpty());
        QVERIFY(card.form("33"));
        QCOMPARE(card.state->status(), "“Bar printer” is now assigned to this POS. Queued jobs "
                                       "will resume automatically.");
        QVERIFY(!card.state->statusIsError());
    }

    // While a save runs, the forms are not to be edited: the save replaces them when it ends.
    void nothingChangesWhileASaveRuns()
    {
        CloudCard card;
        card.cloud.cloud.on("GET", kPrinters,
                            FakeReply::json({{"items", QJsonArray{}},
                                             {"binding_issues", QJsonArray{QJsonObject{
                                                 {"printer_id", 33}, {"owner_terminal_id", 8}}}}}));
        test::await(card.state->load());
        // No handleProfileChanged() is needed: a form with a host is switched on when the profiles
        // are gathered for the save.
        card.form("front")->host()->setText("10.0.0.9");
        card.cloud.cloud.on("PUT", kBindings, [](const RecordedRequest &request) {
            return FakeReply::json({{"items", request.json().value("items")}});
        });
        // The answer is held back, which keeps the save running while the card is tried.
        card.cloud.cloud.hold("PUT", kBindings);
        // The task runs up to its first wait as soon as it is called. It is kept, not awaited,
        // because it cannot end before the answer is released.
        auto saving = card.state->saveOnly();
        // Waits until the PUT is at the cloud, so the calls below surely fall in the middle of the
        // save.
        QTRY_COMPARE(card.cloud.cloud.heldCount("PUT", kBindings), 1);
        QVERIFY(card.state->locked());
        card.state->addNetworkPrinter();
        card.state->removePrinter(card.form("front"));
        // While the card is locked both calls have to return at once. One that waited for the held
        // request would hang here, as the release comes later.
        test::await(card.state->takeOverPrinter(card.state->bindingIssues().first()));
        test::await(card.state->saveOnly());
        QCOMPARE(card.state->forms().size(), 1);
        // The takeover stopped before its question; the user is not asked about something that
        // could not be done.
        QVERIFY(card.asked.isEmpty());
        QCOMPARE(card.cloud.cloud.requests("PUT", kBindings).size(), 1);
        card.cloud.cloud.releaseAll("PUT", kBindings);
        // The task can only be moved, not copied. Once it has ended, the lock must be gone.
        test::await(std::move(saving));
        QVERIFY(!card.state->locked());
    }

    // Test prints and the route test, on printers on loopback.
    void testPageNamesTheTerminal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("printed");
        // The name is trimmed before it is printed.
        QTest::newRow("named") << " Bar 2 " << "Bar 2";
        // A blank form name gives way to a general one, so the ticket is not left without a
        // terminal.
        QTest::newRow("blank") << "  " << "Quorvale POS";
    }
    void testPageNamesTheTerminal()
    {
        QFETCH(QString, name);
        QFETCH(QString, printed);
        FakePrinter printer;
        QVERIFY(printer.listen());
        Card card;
        NetworkESCPOSPrinterProfile profile = at(printer, "p", Purpose::bar);
        profile.enabled = false; // an endpoint switches it on for the test
        card.state.replaceProfiles({profile});
        card.form("p")->name()->setText(name);
        test::await(card.state.testPrintProfile(card.form("p")));
        QCOMPARE(card.state.status(), "Test ticket sent. Confirm the printer produced paper.");
        // The id of the profile being tested is set only while the test runs; empty means the
        // buttons are free again.
        QVERIFY(card.state.testPrintProfileId().isEmpty());
        // A connection can be there before its bytes, so the paper is then polled until the name
        // appears.
        QVERIFY(printer.waitForConnections(1));
        QTRY_VERIFY(paper(printer).join("\n").contains(printed));
        // The forms were stored first.
        QCOMPARE(test::await(NetworkESCPOSPrinterSettings::load()).profiles.first().id, "p");
    }

    void testPrintOfAnUnreachablePrinter()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        // Taken while the printer still listens: the number is then known to have been free, and
        // refuse() makes connecting to it fail.
        const quint16 port = printer.port();
        printer.refuse();
        Card card;
        card.state.replaceProfiles({printerProfile("p", Purpose::bar, "127.0.0.1", true, false, port)});
        test::await(card.state.testPrintProfile(card.form("p")));
        QVERIFY(card.state.statusIsError());
        // The status names the endpoint, so that with several printers the user knows which one
        // failed. The rest of the text is left open.
        QVERIFY2(card.state.status().startsWith(
                     QStringLiteral("Printer operation failed 127.0.0.1:%1：").arg(port)),
                 qPrintable(card.state.status()));
    }

    void routeTest_data()
    {
        QTest::addColumn<QStringList>("printers"); // purpose letters, the default marked with *
        QTest::addColumn<QStringList>("tickets");  // per printer, in order of the list
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("isError");
        const QString sent = QStringLiteral("Route test tickets sent：");
        // The front printer has printed by the time the missing kitchen is reported, so a ticket
        // on paper and an error status go together here.
        QTest::newRow("front only: cashier, then the kitchen missing")
            << QStringList{"f"} << QStringList{"CASHIER"}
            << "Printer operation failed：Missing printer setup: Production station: kitchen" << true;
        // The status names the kitchen first, then the cashier, then the bar.
        QTest::newRow("kitchen, front and bar")
            << QStringList{"k", "f*", "b"} << QStringList{"KITCHEN", "CASHIER", "BAR"}
            << sent + "Production station: kitchen / Customer receipt / cashier tickets / "
                      "Production station: bar"
            << false;
        // With no front printer the bar's serves the cashier as the default, and gets that ticket
        // only, not one for the bar as well.
        QTest::newRow("a bar default takes the cashier ticket")
            << QStringList{"k", "b*"} << QStringList{"KITCHEN", "CASHIER"}
            << sent + "Production station: kitchen / Customer receipt / cashier tickets" << false;
        // The default flag does not make a kitchen the cashier's printer while a front printer can
        // print.
        QTest::newRow("a kitchen default leaves the cashier to the front")
            << QStringList{"k*", "f"} << QStringList{"KITCHEN", "CASHIER"}
            << sent + "Production station: kitchen / Customer receipt / cashier tickets" << false;
        // The "!" marks a printer that refuses connections. The front printer stays empty too, as
        // the kitchen's failure ends the test. The status is left blank here because its text
        // holds a port that changes from run to run.
        QTest::newRow("an unreachable kitchen prints nothing")
            << QStringList{"k!", "f*"} << QStringList{"", ""} << "" << true;
    }
    void routeTest()
    {
        QFETCH(QStringList, printers);
        QFETCH(QStringList, tickets);
        QFETCH(QString, status);
        QFETCH(bool, isError);
        std::vector<std::unique_ptr<FakePrinter>> fakes;
        QList<NetworkESCPOSPrinterProfile> profiles;
        for (const QString &spec : printers) {
            // Held by pointer, so that the list can grow without moving a printer that is already
            // listening.
            auto fake = std::make_unique<FakePrinter>();
            QVERIFY(fake->listen());
            const Purpose purpose = spec[0] == 'k' ? Purpose::kitchen
                : spec[0] == 'b'                    ? Purpose::bar
                                                    : Purpose::frontReceipt;
            // The letter is the id as well, so a row must not use the same letter twice.
            profiles << at(*fake, spec.left(1), purpose, spec.contains('*'));
            // Only after at() has read the port, so that the profile points to a real but closed
            // one.
            if (spec.contains('!'))
                fake->refuse();
            fakes.push_back(std::move(fake));
        }
        Card card;
        card.state.replaceProfiles(profiles);
        test::await(card.state.testPrintRouting());
        QVERIFY(!card.state.routeTesting());
        QCOMPARE(card.state.statusIsError(), isError);
        if (!status.isEmpty())
            QCOMPARE(card.state.status(), status);
        else
            QVERIFY(card.state.status().startsWith("Printer operation failed："));
        for (size_t i = 0; i < fakes.size(); ++i) {
            const QStringList got = paper(*fakes[i]);
            // The text is checked, not the number of connections: a connection that carried
            // nothing is allowed.
            if (tickets[int(i)].isEmpty()) {
                QVERIFY(got.join("").trimmed().isEmpty());
                continue;
            }
            // Exactly one ticket for each printer, even when it serves both as default and for its
            // own purpose.
            QCOMPARE(got.size(), 1);
            QVERIFY2(got[0].contains("ROUTE TEST - " + tickets[int(i)]), qPrintable(got[0]));
            QVERIFY(got[0].contains("Quorvale print route test"));
            QVERIFY(got[0].contains(QStringLiteral("Endpoint: 127.0.0.1:%1").arg(fakes[i]->port())));
            QVERIFY(got[0].contains("Paper: 80mm"));
        }
    }

    // The screen's language decides the status only. The ticket's own text stays English, as the
    // last check shows.
    void routeTestNamesMissingPrintersInTheScreensLanguage()
    {
        FakePrinter kitchen;
        QVERIFY(kitchen.listen());
        Card card;
        card.state.setLangCode("es");
        card.state.replaceProfiles({at(kitchen, "k", Purpose::kitchen)});
        test::await(card.state.testPrintRouting());
        QCOMPARE(card.state.status(),
                 "Error de impresora：Falta configuración de impresora: tickets de cliente y caja");
        // value(0) gives an empty string when nothing was printed, so the check fails instead of
        // reading past the end.
        QVERIFY(paper(kitchen).value(0).contains("Production station: kitchen"));
    }

    // The LAN search, on a loopback subnet of its own.
    void lanSearch()
    {
        // The first subnet whose printer address is free: a parallel run holds its own.
        DemoPrinter printer;
        QString prefix;
        for (int subnet = 1; subnet < 255 && prefix.isEmpty(); ++subnet) {
            const QString candidate = QStringLiteral("127.88.%1").arg(subnet);
            if (printer.listen(QHostAddress(candidate + ".20"), 9100))
                prefix = candidate;
        }
        QVERIFY2(!prefix.isEmpty(), "port 9100 is taken on every 127.88.x.20");
        Scope scope;
        // The search is kept to the chosen subnet, so it cannot find the printer of another run or
        // a real one on the network.
        useHostPrinters(scope, std::make_shared<LoopbackPrinterDiscoveryNetwork>(prefix));
        const auto discovery = scope.read(printerDiscoveryServiceProvider);

        // A port that is no number searches 9100 and binds nothing; a form of the host and port
        // marks the printer bound.
        PrinterDiscoveryDialogState notBound(
            discovery, {networkForm(prefix + ".20", "abc"), networkForm("", "9100")}, "en");
        // The form with an empty host still counts as a target.
        QCOMPARE(notBound.targets().size(), 2);
        QCOMPARE(notBound.targets()[0].port, 9100);
        // The search starts with the dialog state itself; no call is needed.
        QVERIFY(notBound.busy());
        // The scan makes real connections, so it gets more time than the usual five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!notBound.busy(), 15000);
        QCOMPARE(notBound.results().size(), 1);
        QCOMPARE(notBound.results()[0].endpoint(), prefix + ".20:9100");
        // The port fell back to 9100 for the search only. The form itself has no valid port, so it
        // does not count as bound to the printer found there.
        QVERIFY(!notBound.rows()[0].toMap().value("bound").toBool());

        PrinterDiscoveryDialogState bound(discovery, {networkForm(" " + prefix + ".20 ", "9100")},
                                          "en");
        // Chosen while the search is still running, and expected to hold after it and after the
        // next one.
        bound.setPurposeValue(int(Purpose::kitchen));
        QTRY_VERIFY_WITH_TIMEOUT(!bound.busy(), 15000);
        QVERIFY(bound.rows()[0].toMap().value("bound").toBool());
        // The host was both in a form and found by the scan, so the label names both sources.
        QCOMPARE(bound.rows()[0].toMap().value("subtitle").toString(),
                 "Saved address, confirmed reachable by LAN scan");
        // The choices survive another search.
        bound.searchAgain();
        QTRY_VERIFY_WITH_TIMEOUT(!bound.busy(), 15000);
        QCOMPARE(bound.purposeValue(), int(Purpose::kitchen));
        // The index is that of the row. Binding only sets the result; bindingOf() turns it into
        // the printer with the purpose and paper width chosen.
        bound.bind(0);
        const auto binding = PrinterDiscoveryDialogState::bindingOf(*bound.result());
        QVERIFY(binding);
        QCOMPARE(binding->printer.host, prefix + ".20");
        QCOMPARE(binding->printer.port, 9100);
        QCOMPARE(binding->purpose, Purpose::kitchen);

    }

    // Closed, or gone, mid-search: the late answer or failure changes nothing.
    void searchClosedMidway_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("closed, then answered") << QString() << false;
        QTest::newRow("closed, then failed") << "Scan timed out" << false;
        // Here no object is left to look at; the row shows that the late failure can arrive
        // without the state being there.
        QTest::newRow("destroyed, then failed") << "Scan timed out" << true;
    }
    void searchClosedMidway()
    {
        QFETCH(QString, failure);
        QFETCH(bool, destroyed);
        auto discovery = std::make_shared<ScriptedDiscovery>();
        discovery->failure = failure;
        Gate answer;
        // Keeps the search unanswered until the test opens the gate. The gate is a local, so the
        // search has to end before the test returns.
        discovery->gate = &answer;
        // Counted before the state is made, so that the search's own task can be told from others
        // already running.
        const int running = posSpawnedTasksInFlight();
        auto closed = std::make_unique<PrinterDiscoveryDialogState>(
            discovery, QList<PrinterPickForm>{}, "en");
        // Without this wait the state could be closed before its search had begun, and nothing
        // would be tested.
        QVERIFY(QTest::qWaitFor([&] { return posSpawnedTasksInFlight() > running; }));
        if (destroyed)
            closed.reset();
        else
            closed->dismiss();
        answer.open();
        // The late answer has to be dealt with before the checks; looking sooner would find the
        // state untouched whatever it did.
        QVERIFY(settled(running));
        if (closed) {
            QVERIFY(closed->results().isEmpty());
            QVERIFY(!closed->result().has_value());
            QCOMPARE(closed->errorText(), QString());
        }
    }

    void searchAndPairedDevicesFailing()
    {
        auto discovery = std::make_shared<ScriptedDiscovery>();
        discovery->failure = "Scan timed out";
        PrinterDiscoveryDialogState search(discovery, {}, "en");
        QTRY_VERIFY(!search.busy());
        // The LAN search turns the time-out into the network advice. It has no single printer to
        // name, so no endpoint follows the prefix.
        QCOMPARE(search.errorText(), "Printer operation failed：" + kAdvice);
        // The same failure in the Bluetooth dialog: advice about IP addresses and ports would not
        // fit there.
        BluetoothPrinterDialogState paired(discovery, {}, "en");
        QTRY_VERIFY(!paired.busy());
        // Its own text, unchanged.
        QCOMPARE(paired.errorText(), "Scan timed out");
    }

    void pairedBluetoothPrinters()
    {
        auto discovery = std::make_shared<ScriptedDiscovery>();
        // The first device's name is only blanks, so its row gets a general title; its address
        // still tells it apart.
        discovery->paired = {{"  ", "AA:BB:CC:DD"}, {"Counter BT", "11:22:33:44"}};
        // The form's address is padded and in small letters, and must still mark the first device
        // as bound.
        BluetoothPrinterDialogState dialog(
            discovery, {{POSPrinterConnectionType::bluetooth, {}, {}, " aa:bb:cc:dd "}}, "en");
        // The purpose starts as front receipt, before the devices have been read and without a
        // choice by the user.
        QCOMPARE(dialog.purposeValue(), int(Purpose::frontReceipt));
        QTRY_VERIFY(!dialog.busy());
        const QVariantList rows = dialog.rows();
        QCOMPARE(rows[0].toMap().value("title").toString(), "Bluetooth printer");
        QVERIFY(rows[0].toMap().value("bound").toBool());
        QVERIFY(!rows[1].toMap().value("bound").toBool());
        // Set before binding, because the result takes the width chosen at that moment.
        dialog.setPaperWidthValue(int(POSPrinterPaperWidth::mm58));
        dialog.bind(1);
        const auto binding = BluetoothPrinterDialogState::bindingOf(*dialog.result());
        QVERIFY(binding);
        QCOMPARE(binding->device.address, "11:22:33:44");
        QCOMPARE(binding->paperWidth, POSPrinterPaperWidth::mm58);
    }
};

// Makes a main() that creates the application object before running the tests. The class is
// declared in this source file, so its moc output is included below, after the class.
QTEST_MAIN(TestPrinterSettings)
#include "tst_printer_settings.moc"
