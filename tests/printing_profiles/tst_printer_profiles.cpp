/*
 * Checks how printer profiles are read, normalised, saved, chosen for a ticket and merged with the
 * service's printer list. Raw values or a Settings object go into QSettings, and load, save or
 * sync then has to give back the expected profiles. That settings file is shared by the tests, so
 * one that depends on its contents first puts it into a known state. The names set in initTestCase
 * decide which file it is and must come before the first access. Tests that change the
 * process-wide format or path of QSettings put it back through a scope guard.
 */
#include "shared/preferences/platform_pos_preferences_store.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"
#include "support/file_modes.h"
#include "support/nearly_full_disk.h"
#include "support/qcoro_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using Profile = NetworkESCPOSPrinterProfile;
using Settings = NetworkESCPOSPrinterSettings;

namespace {

// Text that does not parse gives an empty object and no error, so a typing slip in a test's JSON
// looks like an answer without printers.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Builds an enabled profile whose name equals its id. Routing also looks at names, so the id
// chosen here can decide which profile a station name finds.
Profile network(const QString &id, const QString &host, POSPrinterPurpose purpose,
                bool isDefault = false, int port = 9100)
{
    Profile p;
    p.id = id;
    p.name = id;
    p.host = host;
    p.port = port;
    p.purpose = purpose;
    p.enabled = true;
    p.defaultForUnmatched = isDefault;
    return p;
}

QStringList ids(const QList<Profile> &profiles)
{
    QStringList out;
    for (const auto &p : profiles)
        out.append(p.id);
    return out;
}

// Each profile's id, purpose and default mark, readable in a failed comparison.
QStringList bindings(const Settings &settings)
{
    QStringList out;
    for (const auto &p : settings.profiles) {
        out.append(p.id + QLatin1Char(' ') + posPrinterPurposeValue(p.purpose)
                   + (p.defaultForUnmatched ? QStringLiteral(" default") : QString()));
    }
    return out;
}

void store(const QVariantMap &values)
{
    QSettings settings;
    // Clears the whole file and not just the printer keys, so nothing from an earlier test can
    // influence a load.
    settings.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    // Writes the values out at once instead of leaving that to the event loop.
    settings.sync();
}

} // namespace

class TestPrinterProfiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_printer_profiles"));
    }
    void cleanupTestCase() { store({}); }

    void load_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("printable");

        // The placeholders have no host, so none of them can print, settings.enabled() is false
        // and there is no default profile.
        QTest::newRow("nothing stored: three placeholders")
            << QVariantMap{} << QStringList{"kitchen", "bar", "front"} << "" << 9100 << false;
        // The older form with one printer, stored without a port. The host is trimmed and the port
        // becomes 9100.
        const QVariantMap single{{Settings::enabledKey, true}, {Settings::hostKey, "  10.0.0.5 "}};
        QVariantMap emptyList = single;
        emptyList.insert(Settings::profilesKey, "[]");
        QVariantMap notJson = single;
        notJson.insert(Settings::profilesKey, "{not json");
        QTest::newRow("empty list falls back to single printer")
            << emptyList << QStringList{"front"} << "10.0.0.5" << 9100 << true;
        QTest::newRow("unreadable list falls back to single printer")
            << notJson << QStringList{"front"} << "10.0.0.5" << 9100 << true;
        // The second entry trims to the id "a", which is already taken, and the 7 is no object;
        // both are dropped. The port "abc" is replaced by 9100, and the -5 of "b" must also end up
        // positive.
        QTest::newRow("profiles json")
            << QVariantMap{{Settings::profilesKey,
                            R"([{"id":"a","host":"h","enabled":true,"port":"abc"},
                                {"id":" a ","host":"other"}, 7,
                                {"id":"b","port":-5,"host":"x"}])"}}
            << QStringList{"a", "b"} << "h" << 9100 << true;
    }

    void load()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QStringList, ids);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, printable);
        store(stored);
        const Settings settings = await(Settings::load());
        // The leading colons reach the helper function, which the fetched column of the same name
        // hides inside this test.
        QCOMPARE(::ids(settings.profiles), ids);
        QCOMPARE(settings.profiles.first().host, host);
        QCOMPARE(settings.profiles.first().port, port);
        QCOMPARE(settings.enabled(), printable);
        QCOMPARE(settings.defaultProfile().has_value(), printable);
        QCOMPARE(settings.timeoutMs, 8000);
        for (const Profile &profile : settings.profiles)
            QVERIFY(profile.port > 0);
    }

    void profileReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("enabled");
        // The purpose is trimmed and compared without regard to case.
        QTest::newRow("mixed-case purpose") << QByteArray(R"({"purpose":"Front_Receipt "})")
                                            << "front_receipt" << 80 << 9100 << false;
        QTest::newRow("unknown purpose") << QByteArray(R"({"purpose":"terrace"})") << "backup"
                                         << 80 << 9100 << false;
        QTest::newRow("paper text with 58") << QByteArray(R"({"paper_width_mm":"58mm"})")
                                            << "backup" << 58 << 9100 << false;
        // A width that is neither 58 nor 80 is not rounded to the nearer one, which would be 58;
        // it becomes 80.
        QTest::newRow("paper 60") << QByteArray(R"({"paper_width_mm":60})") << "backup" << 80
                                  << 9100 << false;
        // A null counts as missing, so the second key is consulted.
        QTest::newRow("paper fallback key") << QByteArray(R"({"paper_width_mm":null,"paper_width":58})")
                                            << "backup" << 58 << 9100 << false;
        QTest::newRow("port as number and text") << QByteArray(R"({"port":" 9200 "})") << "backup"
                                                 << 80 << 9200 << false;
        QTest::newRow("port fraction truncates") << QByteArray(R"({"port":9101.7})") << "backup"
                                                 << 80 << 9101 << false;
        // Just the JSON value true switches a printer on. The text "true" does not, so a badly
        // typed entry leaves the printer off.
        QTest::newRow("enabled only when true") << QByteArray(R"({"enabled":"true"})") << "backup"
                                                << 80 << 9100 << false;
        QTest::newRow("enabled true") << QByteArray(R"({"enabled":true})") << "backup" << 80
                                      << 9100 << true;
    }

    void profileReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, purpose);
        QFETCH(int, paper);
        QFETCH(int, port);
        QFETCH(bool, enabled);
        const Profile p = Profile::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(posPrinterPurposeValue(p.purpose), purpose);
        QCOMPARE(posPrinterPaperWidthMillimeters(p.paperWidth), paper);
        QCOMPARE(p.port, port);
        QCOMPARE(p.enabled, enabled);
        // None of the rows gives an id or a name, so both are filled in: a generated id with a
        // fixed prefix, and a plain name.
        QVERIFY(p.id.startsWith("printer_"));
        QCOMPARE(p.name, QStringLiteral("Printer"));
    }

    void normalisationKeepsOneDefault()
    {
        QList<Profile> three{network("a", "h1", POSPrinterPurpose::kitchen, true),
                             network("b", "h2", POSPrinterPurpose::bar, true),
                             network("c", "h3", POSPrinterPurpose::bar, true)};
        // With three marks the first one in list order is kept and the others are cleared.
        auto normalized = normalizePrinterProfiles(three);
        QCOMPARE(normalized[0].defaultForUnmatched, true);
        QCOMPARE(normalized[1].defaultForUnmatched, false);
        QCOMPARE(normalized[2].defaultForUnmatched, false);

        QList<Profile> none{network("a", "", POSPrinterPurpose::kitchen),
                            network("b", "h2", POSPrinterPurpose::bar)};
        // Nobody is marked. The first profile has no host, so the mark passes over it to the
        // second.
        normalized = normalizePrinterProfiles(none);
        QVERIFY(!normalized[0].defaultForUnmatched);
        QVERIFY(normalized[1].defaultForUnmatched);

        QList<Profile> unprintable{network("a", "", POSPrinterPurpose::kitchen),
                                   network("b", "", POSPrinterPurpose::bar)};
        // When no profile has a host the first one still gets the mark, so the list does not end
        // up without a default.
        QVERIFY(normalizePrinterProfiles(unprintable)[0].defaultForUnmatched);
    }

    void endpointKeys()
    {
        // Host names that differ in case count as two endpoints, while USB ids below are trimmed
        // and lowercased first.
        QVERIFY(network("a", "Printer.local", POSPrinterPurpose::bar).endpointKey()
                != network("b", "printer.local", POSPrinterPurpose::bar).endpointKey());
        Profile usb1;
        usb1.connectionType = POSPrinterConnectionType::usb;
        usb1.usbDeviceId = QStringLiteral(" USB-01 ");
        Profile usb2 = usb1;
        usb2.usbDeviceId = QStringLiteral("usb-01");
        QCOMPARE(usb1.endpointKey(), usb2.endpointKey());
        QCOMPARE(usb1.endpointKey(), QStringLiteral("usb:usb-01"));
        // Without a host there is no endpoint, and the key is empty instead of a bare port that
        // unrelated profiles would share.
        QCOMPARE(network("a", "", POSPrinterPurpose::bar).endpointKey(), QString());
    }

    void routing_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("profile");
        // A printer_id settles the matter alone. The title would point to the kitchen, but a
        // ticket meant for printer 17 must not come out somewhere else.
        QTest::newRow("explicit unknown printer routes nowhere")
            << QByteArray(R"({"printer_id":17,"ticket_title":"Cocina"})") << "";
        // The id is matched without regard to case, and it selects the second kitchen printer
        // where a kitchen word would select the first.
        QTest::newRow("explicit printer by id") << QByteArray(R"({"printer_id":"KITCHEN2"})")
                                                << "kitchen2";
        QTest::newRow("station name matches a profile name")
            << QByteArray(R"({"production_station_name":"Bar"})") << "bar";
        // Two enabled kitchen printers fit; the first in list order is taken.
        QTest::newRow("spanish kitchen word") << QByteArray(R"({"ticket_title":"Comanda cocina"})")
                                              << "kitchen1";
        QTest::newRow("kitchen beats bar") << QByteArray(R"({"title":"bar kitchen"})") << "kitchen1";
        QTest::newRow("receipt purpose without a front printer goes to the default")
            << QByteArray(R"({"job_type":"receipt"})") << "bar";
        QTest::newRow("nothing telling goes to the default") << QByteArray(R"({})") << "bar";
    }

    void routing()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, profile);
        Settings settings;
        settings.profiles = normalizePrinterProfiles(
            {network("off", "h0", POSPrinterPurpose::kitchen),
             network("kitchen1", "h1", POSPrinterPurpose::kitchen),
             network("kitchen2", "h2", POSPrinterPurpose::kitchen),
             network("bar", "h3", POSPrinterPurpose::bar, true)});
        // This profile is a kitchen printer at the head of the list. Switched off, it must be
        // passed over, so a kitchen title goes to kitchen1.
        settings.profiles[0].enabled = false;
        const auto routed = settings.resolveProfileForPayload(QJsonDocument::fromJson(payload).object());
        // An empty id stands for "no printer found", so that this case fits in the same column as
        // the others.
        QCOMPARE(routed ? routed->id : QString(), profile);
    }

    void saveWritesFiveKeysAndReadsBack()
    {
        store({});
        Settings settings;
        // A timeout of 0 is not stored as it is; the saved value is the default of 8000.
        settings.timeoutMs = 0;
        settings.profiles = {network(" x ", " 127.0.0.1 ", POSPrinterPurpose::frontReceipt)};
        await(settings.save());
        QSettings stored;
        QCOMPARE(stored.value(Settings::timeoutKey).toInt(), 8000);
        // Besides the list, save also writes the keys of the single-printer form, filled from the
        // profile with its host trimmed.
        QCOMPARE(stored.value(Settings::enabledKey).toBool(), true);
        QCOMPARE(stored.value(Settings::hostKey).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(stored.value(Settings::portKey).toInt(), 9100);
        const auto list = QJsonDocument::fromJson(stored.value(Settings::profilesKey).toByteArray());
        QCOMPARE(list.array().first().toObject().value("id").toString(), QStringLiteral("x"));
        const Settings back = await(Settings::load());
        QCOMPARE(ids(back.profiles), QStringList{"x"});
        // The profile was given without a default mark; after saving and loading it has one.
        QVERIFY(back.profiles.first().defaultForUnmatched);
    }

    void savedSettingsAreTheUsersAlone()
    {
        const WorldReadableUmask umask;
        // Permissions are chosen when a file is created. One left by an earlier test could keep
        // its own, so the save has to create it anew under the loose umask.
        QFile::remove(QSettings().fileName());
        Settings settings;
        settings.profiles = {network("x", "127.0.0.1", POSPrinterPurpose::frontReceipt)};
        await(settings.save());
        QVERIFY(isOwnersAlone(QSettings().fileName()));
    }

    void aWriteTheStorageLostFailsTheSave()
    {
        // Storage that takes every write without complaint and whose reader finds none of its
        // values.
        const QSettings::Format forgetful = QSettings::registerFormat(
            QStringLiteral("forgetful"), [](QIODevice &, QSettings::SettingsMap &) { return true; },
            [](QIODevice &device, const QSettings::SettingsMap &) {
                return device.write("kept nothing\n") > 0;
            });
        const QSettings::Format previous = QSettings::defaultFormat();
        QSettings::setDefaultFormat(forgetful);
        // The default format applies to the whole process. Without the guard, the later tests
        // would read their settings through the format that forgets them, even when a check here
        // returns early.
        const auto restoreFormat = qScopeGuard([previous] { QSettings::setDefaultFormat(previous); });
        // The save finds no file of this format, rather than one an earlier run left.
        QFile::remove(QSettings().fileName());

        Settings settings;
        settings.profiles = {network("x", "127.0.0.1", POSPrinterPurpose::frontReceipt)};
        try {
            await(settings.save());
            QFAIL("a lost write was reported as saved");
        } catch (const POSPrinterSettingsPersistenceException &error) {
            // The write itself reported success, so the loss shows just when save reads the values
            // back. The message tells this case apart from a rejected write.
            QCOMPARE(error.message(), POSPrinterSettingsPersistenceException::readBackMessage());
        }
    }

    void aSaveOnAFullDiskLeavesTheFileWhole_data()
    {
        QTest::addColumn<int>("freePages");
        QTest::newRow("one page free") << 1;
        QTest::newRow("two pages free") << 2;
        QTest::newRow("three pages free") << 3;
    }

    // The printers share the settings file with every other preference: a save that the disk
    // cuts short fails, and the file keeps all it held.
    void aSaveOnAFullDiskLeavesTheFileWhole()
    {
        QFETCH(int, freePages);
        NearlyFullDisk disk;
        // Where the small disk cannot be mounted the test is skipped with the reason, not failed.
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.path());
        // The path is process-wide as well. In test mode the location given here is the test
        // configuration folder, so later tests do not end up in the user's own settings.
        const auto restorePath = qScopeGuard([] {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QStandardPaths::writableLocation(
                                   QStandardPaths::GenericConfigLocation));
        });
        const QString file = QSettings().fileName();
        // Guards the setup: if the new path had not taken effect, the save would go to an ordinary
        // disk and the test would prove nothing.
        QVERIFY(file.startsWith(disk.path()));
        const auto key = [](int i) { return QStringLiteral("quorvale.pos.session.item_%1").arg(i); };
        // The number is padded to four places, so item 7 and item 199 have values of the same
        // length.
        const auto value = [](int i) { return QStringLiteral("a value of the item %1").arg(i, 4); };
        PlatformPOSPreferencesStore preferences(file);
        for (int i = 0; i < 200; ++i)
            await(preferences.setString(key(i), value(i)));
        // Taken before the disk is filled; the comparison after the failed save is made byte for
        // byte against this copy.
        const QByteArray before = bytesOf(file);
        QVERIFY(disk.leaveFree(freePages));

        Settings settings;
        for (int i = 0; i < 4; ++i) {
            settings.profiles.append(network(QStringLiteral("printer %1").arg(i),
                                             QStringLiteral("127.0.0.%1").arg(i + 1),
                                             POSPrinterPurpose::kitchen));
        }
        try {
            await(settings.save());
            QFAIL("a save the disk cut short was reported as stored");
        } catch (const POSPrinterSettingsPersistenceException &error) {
            // Here the write itself is refused, so the message differs from that of a write lost
            // without notice.
            QCOMPARE(error.message(), POSPrinterSettingsPersistenceException::rejectedWriteMessage());
        }
        // Compared before the contents, because a differing size is quicker to understand in a
        // failure than two long byte arrays.
        QCOMPARE(bytesOf(file).size(), before.size());
        QCOMPARE(bytesOf(file), before);
        // Hidden files are listed too, so a temporary file left behind by the failed save would be
        // noticed.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
        // Nothing was stored for the printers, so load gives the three placeholders. This also
        // shows that the rejected values do not linger in the copy QSettings keeps in memory.
        QCOMPARE(ids(await(Settings::load()).profiles), (QStringList{"kitchen", "bar", "front"}));

        // With room again the same save is stored beside every preference.
        disk.release();
        await(settings.save());
        // The saved file needs more pages than any row leaves free.
        QVERIFY(bytesOf(file).size() > 3 * NearlyFullDisk::pageSize);
        QCOMPARE(ids(await(Settings::load()).profiles), ids(settings.profiles));
        // Reads through a new store object and not through the one that wrote the values.
        PlatformPOSPreferencesStore restarted(file);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(await(restarted.getString(key(i))), value(i));
    }

    void merge_data()
    {
        QTest::addColumn<QList<Profile>>("local");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("defaultId");

        // The same ids that load returns when nothing is stored. network() switches a profile on,
        // so each one is switched off again here.
        const QList<Profile> placeholders = {
            [] { Profile p = network("kitchen", "", POSPrinterPurpose::kitchen); p.enabled = false; return p; }(),
            [] { Profile p = network("bar", "", POSPrinterPurpose::bar, true); p.enabled = false; return p; }(),
            [] { Profile p = network("front", "", POSPrinterPurpose::frontReceipt); p.enabled = false; return p; }()};
        // One usable printer from the service is enough for the untouched placeholders to
        // disappear, and it becomes the default.
        QTest::newRow("fresh terminal")
            << placeholders
            << QByteArray(R"({"items":[{"id":12,"name":"Caja","host":"127.0.0.1","status":"active"}]})")
            << QStringList{"12"} << "12";
        // One printer is disabled and the other has no host, so neither is taken over. The
        // placeholders then stay, and there is no default since none of them can print.
        QTest::newRow("inactive and hostless printers give nothing")
            << placeholders
            << QByteArray(R"({"items":[{"id":1,"host":"h","status":"disabled"},{"id":2,"host":""}]})")
            << QStringList{"kitchen", "bar", "front"} << "";
        QTest::newRow("not a list") << placeholders << QByteArray(R"({"items":{}})")
                                    << QStringList{"kitchen", "bar", "front"} << "";
        // The purposes come from the names, Cocina for kitchen and Barra for bar. The default goes
        // to the second printer, so list order does not decide here.
        QTest::newRow("bar becomes the default, not the kitchen")
            << QList<Profile>{}
            << QByteArray(R"({"items":[{"id":1,"host":"a","name":"Cocina"},{"id":2,"host":"b","name":"Barra"}]})")
            << QStringList{"1", "2"} << "2";
        // Printers of the service come first and the local one is appended. The default moves to
        // printer 5 although the local profile was marked.
        QTest::newRow("local profiles without a server twin stay")
            << QList<Profile>{network("mine", "10.1.1.1", POSPrinterPurpose::bar, true)}
            << QByteArray(R"({"items":[{"id":5,"host":"h5"}]})") << QStringList{"5", "mine"}
            << "5";
    }

    void merge()
    {
        QFETCH(QList<Profile>, local);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, ids);
        QFETCH(QString, defaultId);
        // A timeout other than the default of 8000 makes it visible that the merge carries it
        // over.
        Settings settings{local, 5000};
        const Settings merged =
            settings.mergeCloudPrinterConfiguration(QJsonDocument::fromJson(answer).object());
        QCOMPARE(::ids(merged.profiles), ids);
        const auto fallback = merged.defaultProfile();
        QCOMPARE(fallback ? fallback->id : QString(), defaultId);
        QCOMPARE(merged.timeoutMs, 5000);
    }

    void mergeKeepsLocalBindingOfAKnownEndpoint()
    {
        Profile front = network("front", "192.168.1.50", POSPrinterPurpose::kitchen, true);
        front.paperWidth = POSPrinterPaperWidth::mm58;
        front.enabled = false;
        Settings settings{{front}, 8000};
        // The ids "front" and 12 differ, so the match comes from host and port. Id and name are
        // then taken from the service, while purpose, enabled flag, default mark and the 58 mm
        // paper stay as set on the terminal, even though the service says 80.
        const Settings merged = settings.mergeCloudPrinterConfiguration(object(
            R"({"items":[{"id":12,"name":"Server name","host":"192.168.1.50","port":9100,
                          "paper_width_mm":80}]})"));
        QCOMPARE(merged.profiles.size(), 1);
        const Profile &p = merged.profiles.first();
        QCOMPARE(p.id, QStringLiteral("12"));
        QCOMPARE(p.name, QStringLiteral("Server name"));
        QCOMPARE(p.purpose, POSPrinterPurpose::kitchen);
        QCOMPARE(p.enabled, false);
        QCOMPARE(p.defaultForUnmatched, true);
        QCOMPARE(p.paperWidth, POSPrinterPaperWidth::mm58);
    }

    void mergeGivesEndpointToALocalProfileWithoutOne()
    {
        // Without a host there is no endpoint to compare, so this profile is found by its id "12".
        // It receives the service's host and keeps its bar purpose, although the name Cocina would
        // suggest the kitchen.
        Profile local = network("12", "", POSPrinterPurpose::bar, true);
        Settings settings{{local}, 8000};
        const Settings merged = settings.mergeCloudPrinterConfiguration(
            object(R"({"items":[{"id":"12","host":"10.0.0.9","name":"Cocina"}]})"));
        QCOMPARE(merged.profiles.first().host, QStringLiteral("10.0.0.9"));
        QCOMPARE(merged.profiles.first().purpose, POSPrinterPurpose::bar);
        QVERIFY(merged.profiles.first().defaultForUnmatched);
        QVERIFY(merged.profiles.first().enabled);
    }

    void serverPurpose_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("purpose");
        // One printer serves both a bar and a kitchen station, and bar is expected. Ticket titles
        // in routing_data go the other way, where kitchen beats bar.
        QTest::newRow("station barra") << QByteArray(R"({"items":[{"id":1,"host":"h"}],
            "routes":[{"printer_id":1,"route_type":"production_station","production_station_name":"Barra"},
                      {"printer_id":1,"route_type":"production_station","production_station_name":"Cocina"}]})")
                                       << int(POSPrinterPurpose::bar);
        QTest::newRow("station without bar is kitchen") << QByteArray(R"({"items":[{"id":1,"host":"h"}],
            "routes":[{"printer_id":1,"route_type":"production_station","production_station_name":"Plancha"}]})")
                                                        << int(POSPrinterPurpose::kitchen);
        // The route outweighs the name: Cocina alone would make this a kitchen printer.
        QTest::newRow("receipt ticket type") << QByteArray(R"({"items":[{"id":1,"host":"h","name":"Cocina"}],
            "routes":[{"printer_id":1,"ticket_type":"customer_receipt"}]})")
                                             << int(POSPrinterPurpose::frontReceipt);
        // With its one route switched off the printer is judged by its name again.
        QTest::newRow("disabled route does not count") << QByteArray(R"({"items":[{"id":1,"host":"h","name":"Cocina"}],
            "routes":[{"printer_id":1,"enabled":false,"ticket_type":"receipt"}]})")
                                                       << int(POSPrinterPurpose::kitchen);
        QTest::newRow("no routes, nothing telling") << QByteArray(R"({"items":[{"id":1,"host":"h","name":"P1"}]})")
                                                    << int(POSPrinterPurpose::frontReceipt);
    }

    void serverPurpose()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, purpose);
        const Settings merged =
            Settings{}.mergeCloudPrinterConfiguration(QJsonDocument::fromJson(answer).object());
        QCOMPARE(int(merged.profiles.first().purpose), purpose);
    }

    void repeatedSyncOfPrintersSharingAnEndpointChangesNothing()
    {
        store({});
        // One physical printer set up twice on the service, for the kitchen and for the bar.
        const QJsonObject answer = object(R"({"items":[
            {"id":12,"name":"Kitchen","host":"10.0.0.9"},
            {"id":13,"name":"Bar","host":"10.0.0.9"}]})");
        const Settings first = await(Settings::syncCloudPrinterConfiguration(answer));
        // Both entries survive although they share host and port. Matching by endpoint alone could
        // give one of them the purpose or default mark of the other, and a second sync could then
        // swap them.
        QCOMPARE(bindings(first), (QStringList{"12 kitchen", "13 bar default"}));
        // The file is not even written again: its time stays where the test put it.
        const QString file = QSettings().fileName();
        // A day in the past, so a rewrite would be noticed even if it happened within the same
        // second as the first sync.
        const QDateTime written = QDateTime::currentDateTimeUtc().addDays(-1);
        {
            // The inner block closes the file before the next sync uses it.
            QFile settingsFile(file);
            QVERIFY(settingsFile.open(QIODevice::ReadWrite));
            QVERIFY(settingsFile.setFileTime(written, QFileDevice::FileModificationTime));
        }
        for (int sync = 2; sync <= 3; ++sync) {
            const Settings again = await(Settings::syncCloudPrinterConfiguration(answer));
            QCOMPARE(bindings(again), bindings(first));
            QCOMPARE(again, first);
        }
        // Compared in whole seconds, because a file system may not keep finer times.
        QCOMPARE(QFileInfo(file).lastModified().toSecsSinceEpoch(), written.toSecsSinceEpoch());
        QCOMPARE(bindings(await(Settings::load())), bindings(first));
    }

    void syncStoresTheMergeOverTheSavedProfiles()
    {
        store({});
        Settings local;
        local.profiles = {network("mine", "10.1.1.1", POSPrinterPurpose::bar, true)};
        await(local.save());

        // The task is deliberately not awaited yet. It runs from the moment it is called, and the
        // load that follows must already see the merged list and not the state before the sync.
        auto sync = Settings::syncCloudPrinterConfiguration(
            object(R"({"items":[{"id":7,"host":"10.2.2.2"}]})"));
        auto loadedBefore = await(Settings::load());
        QCOMPARE(ids(loadedBefore.profiles), (QStringList{"7", "mine"}));
        // A task can be moved but not copied, so it is handed over here.
        const Settings synced = await(std::move(sync));
        QCOMPARE(ids(synced.profiles), (QStringList{"7", "mine"}));
        QCOMPARE(ids(await(Settings::load()).profiles), (QStringList{"7", "mine"}));
    }
};

QTEST_GUILESS_MAIN(TestPrinterProfiles)
#include "tst_printer_profiles.moc"
