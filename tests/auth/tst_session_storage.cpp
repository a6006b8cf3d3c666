/*
 * Qt Test cases for PosSessionStorage, which splits session data between a preferences store for
 * plain values and a secret store for tokens and the password. A case that touches storage builds
 * its own StorageFixture, seeds one of the two stores directly where it needs old or damaged data,
 * runs a storage call through await, and then inspects both stores and the raw settings file. The
 * upsert and permission cases call static functions and need no fixture. Several cases also check
 * what a load changes, because loading can move tokens, rewrite the list or clear a session.
 */
#include "session_test_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace quorvale;
using namespace quorvale::test;

namespace {

PosRestaurantAccess access(qint64 terminalId, qint64 restaurantId, const QString &token = {})
{
    PosRestaurantAccess out;
    out.terminalId = terminalId;
    out.restaurantId = restaurantId;
    out.restaurantName = QStringLiteral("Restaurant %1").arg(restaurantId);
    out.terminalToken = token;
    return out;
}

// Storage over a real settings file and an in-memory keychain, with a fixed clock.
struct StorageFixture {
    // Member order matters: file is derived from dir, prefs from file, and storage from prefs and
    // secrets. Destruction runs in reverse, so the directory outlives everything that uses the
    // file in it.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("session.ini"));
    std::shared_ptr<PlatformPOSPreferencesStore> prefs
        = std::make_shared<PlatformPOSPreferencesStore>(file);
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // The clock lambda captures this and reads now at each call, so the fixture has to stay in
    // place while storage is in use.
    PosSessionStorage storage { prefs, secrets, [this] { return now; } };

    std::optional<QString> pref(const QString &key) { return await(prefs->getString(key)); }
    QString migrateTerminalToken()
    {
        return await(storage.readCredentialWithPrefsMigration(
            QString::fromLatin1(PosSessionStorage::legacyTerminalTokenKey),
            QString::fromLatin1(PosSessionStorage::terminalTokenKey)));
    }
    // Reads the file's bytes instead of asking prefs, so a leaked token is found under whatever
    // key it was stored. A file that cannot be opened also gives false.
    bool fileContains(const QString &text)
    {
        QFile settings(file);
        return settings.open(QIODevice::ReadOnly) && settings.readAll().contains(text.toUtf8());
    }
};

const QString kLegacyTerminal = QString::fromLatin1(PosSessionStorage::legacyTerminalTokenKey);
const QString kSecureTerminal = QString::fromLatin1(PosSessionStorage::terminalTokenKey);

} // namespace

// Qt Test runs the private slots as cases and feeds a slot from its _data partner, once per row.
// The class has no fields, so no case depends on what another one left behind.
class TestSessionStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void upsertKeepsOneEntryPerTerminalNewestFirst()
    {
        // Each new terminal goes to the front, so inserting 1 to 8 yields 8 first. Eight entries
        // is also the limit that the ninth terminal runs into below.
        QList<PosRestaurantAccess> list;
        for (qint64 id = 1; id <= 8; ++id)
            list = PosSessionStorage::upsertSavedRestaurant(list, access(id, 100 + id));
        QCOMPARE(terminalIds(list), (QList<qint64> { 8, 7, 6, 5, 4, 3, 2, 1 }));

        // Known terminal: moves to the front with its new values.
        PosRestaurantAccess moved = access(3, 500);
        list = PosSessionStorage::upsertSavedRestaurant(list, moved);
        QCOMPARE(terminalIds(list), (QList<qint64> { 3, 8, 7, 6, 5, 4, 2, 1 }));
        QCOMPARE(list.first().restaurantId, qint64(500));

        // A ninth terminal drops the oldest.
        list = PosSessionStorage::upsertSavedRestaurant(list, access(9, 109));
        QCOMPARE(terminalIds(list), (QList<qint64> { 9, 3, 8, 7, 6, 5, 4, 2 }));

        // Two terminals of one restaurant are two bindings.
        const auto same
            = PosSessionStorage::upsertSavedRestaurant({ access(4, 12) }, access(5, 12));
        QCOMPARE(terminalIds(same), (QList<qint64> { 5, 4 }));
    }

    void savedListKeepsTokensOutOfThePreferences()
    {
        StorageFixture f;
        // Both entries belong to restaurant 12. Secure entries are keyed by terminal id, so the
        // two tokens do not overwrite each other.
        await(f.storage.saveSavedRestaurants({ access(4, 12, "tok-4"), access(5, 12, "tok-5") }));
        QCOMPARE(f.secrets->values.value(PosSessionStorage::secureRestaurantTokenKey(4)),
            QStringLiteral("tok-4"));
        QVERIFY(!f.fileContains("tok-4"));
        const auto loaded = await(f.storage.loadSavedRestaurants());
        QCOMPARE(terminalIds(loaded), (QList<qint64> { 4, 5 }));
        QCOMPARE(loaded.at(1).terminalToken, QStringLiteral("tok-5"));
        QCOMPARE(loaded.at(1).restaurantId, qint64(12));
    }

    void loadingTheSavedList()
    {
        StorageFixture f;
        QJsonObject legacy = access(4, 12).toJson();
        legacy.insert("terminal_token", "plain-4");
        // Five elements cover the ways an entry can fare: 4 has a plain token, 5 has none, 6 gets
        // its token from the secret store, 7 is not an object, and the last has restaurant_id 0.
        // Only 4 and 6 survive the load.
        const QJsonArray stored { legacy, access(5, 12).toJson(), access(6, 13).toJson(), 7,
            QJsonObject { { "restaurant_id", 0 }, { "terminal_id", 8 } } };
        await(f.prefs->setString(PosSessionStorage::savedRestaurantsKey,
            QString::fromUtf8(QJsonDocument(stored).toJson())));
        f.secrets->values.insert(PosSessionStorage::secureRestaurantTokenKey(6), "tok-6");

        const auto loaded = await(f.storage.loadSavedRestaurants());
        // 5 has no token anywhere and is dropped; 4's plain token moved to its secure entry.
        QCOMPARE(terminalIds(loaded), (QList<qint64> { 4, 6 }));
        QCOMPARE(loaded.first().terminalToken, QStringLiteral("plain-4"));
        QCOMPARE(f.secrets->values.value(PosSessionStorage::secureRestaurantTokenKey(4)),
            QStringLiteral("plain-4"));
        QVERIFY(!f.fileContains("plain-4"));
        // Loading also writes the cleaned list back, so the stored text now holds two entries
        // instead of five.
        const auto rewritten
            = QJsonDocument::fromJson(f.pref(PosSessionStorage::savedRestaurantsKey)->toUtf8())
                  .array();
        QCOMPARE(rewritten.size(), 2);
        // Pins the number of keys in a stored entry; a field added to or removed from the saved
        // format has to change this count too.
        QCOMPARE(rewritten.first().toObject().size(), 11);
    }

    void brokenSavedListReadsAsEmpty_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "[{";
        QTest::newRow("an object") << R"({"terminal_id": 4})";
        QTest::newRow("empty") << "";
    }

    void brokenSavedListReadsAsEmpty()
    {
        QFETCH(QString, text);
        StorageFixture f;
        await(f.prefs->setString(PosSessionStorage::savedRestaurantsKey, text));
        QVERIFY(await(f.storage.loadSavedRestaurants()).isEmpty());
    }

    void legacyCredentialMovesOnce()
    {
        StorageFixture f;
        await(f.prefs->setString(kLegacyTerminal, "plain"));
        QCOMPARE(f.migrateTerminalToken(), QStringLiteral("plain"));
        QCOMPARE(f.secrets->values.value(kSecureTerminal), QStringLiteral("plain"));
        QVERIFY(!f.pref(kLegacyTerminal));
        // Emptying the write log means that whatever it holds afterwards comes from the second
        // call. That call finds no legacy entry and must answer from the secure one without
        // storing it again.
        f.secrets->writes.clear();
        QCOMPARE(f.migrateTerminalToken(), QStringLiteral("plain"));
        QVERIFY(f.secrets->writes.isEmpty());
    }

    void refusedSecureWritesKeepCredentialsInMemoryOnly()
    {
        StorageFixture f;
        f.secrets->refuseWrites = true;
        await(f.prefs->setString(kLegacyTerminal, "plain"));
        QCOMPARE(f.migrateTerminalToken(), QStringLiteral("plain"));
        // The plain entry stays: removing it would lose the terminal for good.
        QCOMPARE(f.pref(kLegacyTerminal), std::optional<QString>("plain"));

        // A new credential is held for this run and never written in plain text; the stale
        // plain copy of another value goes.
        QVERIFY(!await(f.storage.writeCredential(kSecureTerminal, "fresh", kLegacyTerminal)));
        QVERIFY(!f.pref(kLegacyTerminal));
        QVERIFY(!f.fileContains("fresh"));
        // Neither store holds "fresh" at this point, so the value can only come from the memory of
        // this same storage object.
        QCOMPARE(f.migrateTerminalToken(), QStringLiteral("fresh"));

        // A saved entry that still carries its plain token keeps it while the keychain refuses.
        QJsonObject legacy = access(4, 12).toJson();
        legacy.insert("terminal_token", "plain-4");
        await(f.prefs->setString(PosSessionStorage::savedRestaurantsKey,
            QString::fromUtf8(QJsonDocument(QJsonArray { legacy }).toJson())));
        const auto loaded = await(f.storage.loadSavedRestaurants());
        QCOMPARE(loaded.first().terminalToken, QStringLiteral("plain-4"));
        // Terminal 4 already had its token in plain text, so the save keeps it there. Terminal 9's
        // token was never in the file and must not enter it because the keychain refuses.
        await(f.storage.saveSavedRestaurants({ access(9, 13, "tok-9"), loaded.first() }));
        QVERIFY(f.fileContains("plain-4"));
        QVERIFY(!f.fileContains("tok-9"));
        // An entry without a token is dropped on load, so seeing 9 here shows that its token is
        // still held in memory.
        QCOMPARE(terminalIds(await(f.storage.loadSavedRestaurants())), QList<qint64>({ 9, 4 }));
    }

    void staffSessionExpiry_data()
    {
        // Rows are compared with the fixture's clock, 12:00 UTC on 1 March 2026. With its offset,
        // 13:30+01:00 is 12:30 UTC and still ahead; an expiry equal to now already counts as over.
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<bool>("restored");
        QTest::newRow("no expiry") << QString() << true;
        QTest::newRow("later") << "2026-03-01T12:00:01Z" << true;
        QTest::newRow("later, with an offset") << "2026-03-01T13:30:00+01:00" << true;
        QTest::newRow("equal to now") << "2026-03-01T12:00:00Z" << false;
        QTest::newRow("earlier") << "2026-03-01T11:59:59.999Z" << false;
        // Reading this as local time would make the result depend on the machine: at five hours
        // behind UTC, 11:00 would mean 16:00 UTC and the session would be restored.
        QTest::newRow("without offset, read as UTC") << "2026-03-01T11:00:00" << false;
        QTest::newRow("unreadable counts as none") << "tomorrow" << true;
    }

    void staffSessionExpiry()
    {
        QFETCH(QString, expiresAt);
        QFETCH(bool, restored);
        StorageFixture f;
        await(f.storage.persistStaffSession(std::nullopt, { "pos" }, "Ana", "S01", "staff-token"));
        // The expiry text is written straight to the preferences, so rows can hold forms that
        // persistStaffSession would not produce from a QDateTime. The "no expiry" row leaves the
        // entry as the nullopt call left it.
        if (!expiresAt.isEmpty())
            await(f.prefs->setString(sessionKey("staff_session_expires_at"), expiresAt));
        const auto loaded = await(f.storage.loadStaffSession());
        QCOMPARE(loaded.has_value(), restored);
        if (restored) {
            QCOMPARE(*loaded, (PersistedStaffSession { "staff-token", "Ana", "S01", { "pos" } }));
        } else {
            // Refusing an expired session also erases it: the token leaves the secret store and
            // the name leaves the preferences.
            QVERIFY(!f.secrets->values.contains(PosSessionStorage::staffSessionTokenKey));
            QVERIFY(!f.pref(sessionKey("staff_name")));
        }
    }

    void staffSessionWithoutNumberIsCleared()
    {
        StorageFixture f;
        // The expiry lies 3600 seconds ahead, so it cannot be why the load below returns nothing.
        // It is stored as UTC text with milliseconds.
        await(f.storage.persistStaffSession(f.now.addSecs(3600), {}, "Ana", "", "staff-token"));
        QCOMPARE(f.pref(sessionKey("staff_session_expires_at")),
            std::optional<QString>("2026-03-01T13:00:00.000Z"));
        QVERIFY(!await(f.storage.loadStaffSession()));
        QVERIFY(!f.secrets->values.contains(PosSessionStorage::staffSessionTokenKey));
        QVERIFY(!f.pref(sessionKey("staff_session_expires_at")));
    }

    void permissionsDecode_data()
    {
        QTest::addColumn<QString>("text"); // a null text: nothing stored
        QTest::addColumn<QStringList>("permissions");
        // Entries are trimmed, blank ones are dropped and the number 7 becomes the text "7". The
        // remaining rows all decode to an empty list.
        QTest::newRow("mixed") << R"([" orders.view ", "", 7])"
                               << QStringList { "orders.view", "7" };
        QTest::newRow("absent") << QString() << QStringList {};
        QTest::newRow("not json") << "orders" << QStringList {};
        QTest::newRow("not a list") << R"({"a":1})" << QStringList {};
    }

    void permissionsDecode()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, permissions);
        const auto stored = text.isNull() ? std::nullopt : std::optional<QString>(text);
        QCOMPARE(PosSessionStorage::decodePermissions(stored), permissions);
    }

    void loginPreference()
    {
        StorageFixture f;
        const QString legacy = QString::fromLatin1(PosSessionStorage::legacyPasswordKey);
        await(f.prefs->setString(legacy, "old plain"));
        // The spaces around the password are deliberate: unlike permission names, it has to come
        // back untrimmed. Saving also removes the old plain-text entry.
        await(f.storage.persistLoginPreference("S01", " secret ", true));
        QCOMPARE(
            f.secrets->values.value(PosSessionStorage::passwordKey), QStringLiteral(" secret "));
        QVERIFY(!f.pref(legacy));
        const auto remembered = await(f.storage.loadLoginPreference());
        QCOMPARE(remembered.password, QStringLiteral(" secret "));
        QVERIFY(remembered.remember);

        // Turning remember off deletes the stored password but still saves the new login id.
        await(f.storage.persistLoginPreference("S02", QString(), false));
        QVERIFY(!f.secrets->values.contains(PosSessionStorage::passwordKey));
        const auto forgotten = await(f.storage.loadLoginPreference());
        QCOMPARE(forgotten.loginId, QStringLiteral("S02"));
        QVERIFY(forgotten.password.isEmpty());
        QVERIFY(!f.fileContains("secret"));
    }
};

// Runs the cases under a QCoreApplication, without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestSessionStorage)
#include "tst_session_storage.moc"
