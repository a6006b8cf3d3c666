/*
 * Seeds the preferences and the secret store of a device, starts the session controller and checks
 * what it makes of them. A stored binding is validated with a bootstrap request; the answer
 * decides whether the binding is forgotten or kept, and a stored staff session that has not
 * expired then leads on to the authenticated phase and a printer request. Seeding and scripted
 * replies therefore have to come before device.start(). The checks compare the state with the
 * stores, because both must tell the same story at the next start.
 */
#include "features/auth/domain/pos_login_text.h"
#include "session_test_fixture.h"

#include <QJsonArray>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Goes through PosRestaurantAccess::toJson(), so the seeded list has the format the application
// itself writes. No token is set on the entry; the tests seed it in the secret store.
QJsonObject savedEntry(qint64 terminalId, qint64 restaurantId)
{
    PosRestaurantAccess access;
    access.terminalId = terminalId;
    access.restaurantId = restaurantId;
    access.restaurantName = QStringLiteral("Restaurant %1").arg(restaurantId);
    access.terminalName = QStringLiteral("Till %1").arg(terminalId);
    return access.toJson();
}

// A different token per terminal lets the recorded header show which binding was used: terminal 9
// must send "token-9".
QString tokenOf(qint64 terminalId)
{
    return QStringLiteral("token-%1").arg(terminalId);
}

// Restoring takes no language argument, and the errors it raises are expected in Chinese.
QString zh(PosLoginText kind)
{
    return posLoginText(QStringLiteral("zh-CN"), kind);
}

} // namespace

class TestSessionRestore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { prepareSessionTests(m_settingsDir); }

    void restore_data()
    {
        QTest::addColumn<QList<qint64>>("saved"); // saved terminals (all of restaurant 3)
        QTest::addColumn<qint64>("storedTerminal"); // 0: no terminal keys
        QTest::addColumn<int>("bootstrapStatus"); // 0: the connection drops
        QTest::addColumn<QString>("bootstrapCode");
        QTest::addColumn<QString>("staffExpiry"); // "-": no staff session stored
        QTest::addColumn<int>("printerStatus");
        QTest::addColumn<PosSessionPhase>("phase");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<qint64>>("savedAfter");
        QTest::addColumn<int>("printerRequests");

        const QString none;
        const QString unavailable = zh(PosLoginText::terminalVerificationUnavailable);
        const QString invalid = zh(PosLoginText::savedCredentialsInvalid);
        using L = QList<qint64>;
        // Nothing is stored, so there is nothing to validate and the 200 in this row is never
        // asked for.
        QTest::newRow("fresh device") << L {} << qint64(0) << 200 << none << "-" << 200
                                      << PosSessionPhase::unpaired << none << L {} << 0;
        // Only terminal 9 is validated, yet the refusal clears the whole saved list, including 5
        // and its token.
        QTest::newRow("404 with two saved bindings")
            << L { 5, 9 } << qint64(9) << 404 << none << "-" << 200 << PosSessionPhase::unpaired
            << invalid << L {} << 0;
        QTest::newRow("403 forgets the binding")
            << L { 9 } << qint64(9) << 403 << none << "-" << 200 << PosSessionPhase::unpaired
            << invalid << L {} << 0;
        // The code in a 409 answer has the same effect here as a 403 or 404: the binding is
        // forgotten.
        QTest::newRow("terminal unavailable code")
            << L { 9 } << qint64(9) << 409 << "POS_TERMINAL_UNAVAILABLE"
            << "-" << 200 << PosSessionPhase::unpaired << invalid << L {} << 0;
        // Silence from the service proves nothing about the binding, so it stays and only a
        // warning is shown. The list changes from 5, 9 to 9, 5 because the current terminal moves
        // to the front.
        QTest::newRow("no answer keeps the binding")
            << L { 5, 9 } << qint64(9) << 0 << none << "-" << 200 << PosSessionPhase::locked
            << unavailable << L { 9, 5 } << 0;
        QTest::newRow("500 keeps the binding")
            << L { 9 } << qint64(9) << 500 << none << "-" << 200 << PosSessionPhase::locked
            << unavailable << L { 9 } << 0;
        // A stored staff session is enough to keep working without the service. The warning
        // remains, and the printer list is still requested once.
        QTest::newRow("no answer, staff session current")
            << L { 9 } << qint64(9) << 0 << none << "" << 200 << PosSessionPhase::authenticated
            << unavailable << L { 9 } << 1;
        QTest::newRow("saved 5 and 9, stored 9")
            << L { 5, 9 } << qint64(9) << 200 << none << "-" << 200 << PosSessionPhase::locked
            << none << L { 9, 5 } << 0;
        // Without stored terminal keys the first saved entry becomes the current terminal. That is
        // 5, so the order stays 5, 9.
        QTest::newRow("saved list only") << L { 5, 9 } << qint64(0) << 200 << none << "-" << 200
                                         << PosSessionPhase::locked << none << L { 5, 9 } << 0;
        QTest::newRow("expired staff session")
            << L { 9 } << qint64(9) << 200 << none << "2020-01-01T00:00:00Z" << 200
            << PosSessionPhase::locked << none << L { 9 } << 0;
        // An empty expiry in this table is seeded as no expiry at all, and such a session counts
        // as current.
        QTest::newRow("staff session without expiry")
            << L { 9 } << qint64(9) << 200 << none << "" << 200 << PosSessionPhase::authenticated
            << none << L { 9 } << 1;
        // The expiry carries an offset of +02:00, so this row also covers times that are not
        // written in UTC.
        QTest::newRow("staff session expiring later")
            << L { 9 } << qint64(9) << 200 << none << "2999-01-01T00:00:00+02:00" << 200
            << PosSessionPhase::authenticated << none << L { 9 } << 1;
        // Printers are an extra: their failure must neither undo the sign-in nor show an error.
        QTest::newRow("printer list fails with 500")
            << L { 9 } << qint64(9) << 200 << none << "" << 500 << PosSessionPhase::authenticated
            << none << L { 9 } << 1;
    }

    void restore()
    {
        QFETCH(QList<qint64>, saved);
        QFETCH(qint64, storedTerminal);
        QFETCH(int, bootstrapStatus);
        QFETCH(QString, bootstrapCode);
        QFETCH(QString, staffExpiry);
        QFETCH(int, printerStatus);
        QFETCH(PosSessionPhase, phase);
        QFETCH(QString, error);
        QFETCH(QList<qint64>, savedAfter);
        QFETCH(int, printerRequests);

        SessionDevice device;
        QJsonArray entries;
        for (qint64 id : saved) {
            entries.append(savedEntry(id, 3));
            device.seedSecret(PosSessionStorage::secureRestaurantTokenKey(id), tokenOf(id));
        }
        if (!saved.isEmpty())
            device.seedSavedList(entries);
        if (storedTerminal > 0)
            device.seedBinding(storedTerminal, 3, tokenOf(storedTerminal));
        // Three cases share one column: "-" seeds no staff session, an empty text seeds one
        // without expiry, and other texts are passed on as the expiry.
        if (staffExpiry != QLatin1String("-"))
            device.seedStaffSession("staff-token", "Ana", "S01",
                staffExpiry.isEmpty() ? std::nullopt : std::optional<QString>(staffExpiry));
        await(device.prefs->setString(sessionKey("login_id"), "S01"));
        await(device.prefs->setBool(sessionKey("remember_password"), true));
        device.seedSecret(PosSessionStorage::passwordKey, "remembered");

        // A successful answer names only the currency. JPY in the state can then come from nowhere
        // but this reply, and the seeded fields show whether they survive the merge.
        FakeReply bootstrap = bootstrapStatus == 200
            ? FakeReply::json({ { "terminal", QJsonObject { { "currency", "JPY" } } } })
            : FakeReply::error(
                bootstrapStatus, bootstrapCode.isEmpty() ? "X" : bootstrapCode, "no");
        // With status 0 the connection is cut, so the status and code set above never reach the
        // controller.
        bootstrap.drop = bootstrapStatus == 0;
        device.cloud.on("GET", "/v2/pos/terminals/*/bootstrap", bootstrap);
        device.cloud.on("GET", "/v2/pos/restaurants/3/printers",
            printerStatus == 200 ? FakeReply::json({ { "printers", QJsonArray {} } })
                                 : FakeReply::error(printerStatus, "UNKNOWN_ERROR", "down"));

        const PosSessionState &state = device.start().state();
        QCOMPARE(state.phase, phase);
        QCOMPARE(state.error, error);
        QCOMPARE(terminalIds(state.savedRestaurants), savedAfter);
        QCOMPARE(device.storedSavedTerminalIds(), savedAfter);
        QCOMPARE(
            device.cloud.requests("GET", "/v2/pos/restaurants/*/printers").size(), printerRequests);
        // The login preferences survive whatever happens to the binding.
        QCOMPARE(state.savedLoginId, QStringLiteral("S01"));
        QCOMPARE(state.savedPassword, QStringLiteral("remembered"));
        QVERIFY(state.rememberPassword);

        const auto &secrets = device.secrets().values;
        // Forgetting a binding has to reach both stores. A token left behind for one of the saved
        // ids would outlast the list entry it belonged to, while the remembered password is not
        // part of the binding and stays.
        if (phase == PosSessionPhase::unpaired) {
            QCOMPARE(state.terminalId, qint64(0));
            QVERIFY(!device.hasStored("terminal_id"));
            QVERIFY(!device.hasStored("restaurant_name"));
            QVERIFY(!secrets.contains(PosSessionStorage::terminalTokenKey));
            for (qint64 id : saved)
                QVERIFY(!secrets.contains(PosSessionStorage::secureRestaurantTokenKey(id)));
            QCOMPARE(secrets.value(PosSessionStorage::passwordKey), QStringLiteral("remembered"));
            // One refusal is final: with 5 and 9 saved, the controller does not go on to try 5, so
            // there is a single request.
            QCOMPARE(device.cloud.requests("GET", "/v2/pos/terminals/*/bootstrap").size(),
                saved.isEmpty() ? 0 : 1);
            return;
        }

        // The current terminal comes first in the expected lists, so the first id serves as the
        // expected one: 9 for the list 9, 5.
        const qint64 current = savedAfter.first();
        QCOMPARE(state.terminalId, current);
        QCOMPARE(device.session().buildClient()->terminalId(), QString::number(current));
        const auto validations = device.cloud.requests("GET", "/v2/pos/terminals/*/bootstrap");
        // Qt's network layer may repeat a GET once on a dropped connection by itself.
        QVERIFY(!validations.isEmpty());
        QCOMPARE(validations.first().header("X-Terminal-Token"), tokenOf(current).toUtf8());
        // A validated binding takes the service's facts and is stored as the current one.
        QCOMPARE(state.currency, QString(bootstrapStatus == 200 ? "JPY" : "EUR"));
        if (bootstrapStatus == 200)
            QCOMPARE(device.storedText("currency"), QStringLiteral("JPY"));
        if (phase == PosSessionPhase::authenticated) {
            QCOMPARE(state.staffName, QStringLiteral("Ana"));
            QCOMPARE(state.permissions, QStringList { "pos" });
            const auto printers = device.cloud.requests("GET", "/v2/pos/restaurants/*/printers");
            // The printer request must already carry the restored staff token, so the session has
            // to be in place before the list is fetched.
            QCOMPARE(
                printers.first().header("X-POS-Staff-Session-Token"), QByteArray("staff-token"));
        } else {
            QVERIFY(state.staffName.isEmpty());
        }
        // An expired session is removed from the stores as well as ignored; otherwise its remains
        // would be read again at the next start.
        if (staffExpiry.startsWith("2020")) {
            QVERIFY(!secrets.contains(PosSessionStorage::staffSessionTokenKey));
            QVERIFY(!device.hasStored("staff_name"));
            QVERIFY(!device.hasStored("staff_session_expires_at"));
        }
    }

    // The stored address belongs to a foreign host. It is replaced in the state and in the
    // preferences, so that terminal credentials are not sent there now or after the next start.
    void storedBaseAddressOfAnotherHostIsReplaced()
    {
        SessionDevice device;
        await(device.prefs->setString(sessionKey("base_url"), "https://elsewhere.example:8443/x"));
        const PosSessionState &state = device.start().state();
        QCOMPARE(state.baseUrl, device.cloud.baseUrl());
        QCOMPARE(device.storedText("base_url"), device.cloud.baseUrl());
    }

    void legacyPlainTerminalTokenMovesToTheSecureStore()
    {
        SessionDevice device;
        // The empty token leaves the plain legacy entry, seeded next, as the only source of a
        // token.
        device.seedBinding(7, 3, QString());
        await(device.prefs->setString(
            QString::fromLatin1(PosSessionStorage::legacyTerminalTokenKey), "legacy-7"));
        device.acceptEveryTerminal();

        const PosSessionState &state = device.start().state();
        QCOMPARE(state.phase, PosSessionPhase::locked);
        QCOMPARE(terminalIds(state.savedRestaurants), QList<qint64> { 7 });
        // The very first request must already use the old token; without it the validation could
        // not identify the terminal.
        QCOMPARE(
            device.cloud.requests().first().header("X-Terminal-Token"), QByteArray("legacy-7"));
        QCOMPARE(device.secrets().values.value(PosSessionStorage::terminalTokenKey),
            QStringLiteral("legacy-7"));
        // Once the secret store holds the token, the plain entry has to go, or the secret would
        // remain readable in the settings file.
        QVERIFY(!await(
            device.prefs->getString(QString::fromLatin1(PosSessionStorage::legacyTerminalTokenKey)))
                     .has_value());
        QVERIFY(!device.settingsFileContains("legacy-7"));
    }

    // These answers arrive with a normal status and differ in shape. An empty object changes
    // nothing, a name replaces "Till 7", and a terminal that is not an object counts as a failed
    // verification, which keeps the binding.
    void validationAnswerShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("terminalName");
        QTest::addColumn<QString>("error");
        QTest::newRow("no terminal member") << QByteArray("{}") << "Till 7" << QString();
        QTest::newRow("new terminal name")
            << QByteArray(R"({"terminal":{"name":"Front till"}})") << "Front till" << QString();
        QTest::newRow("terminal member of another type") << QByteArray(
            R"({"terminal":"x"})") << "Till 7" << zh(PosLoginText::terminalVerificationUnavailable);
    }

    void validationAnswerShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, terminalName);
        QFETCH(QString, error);
        SessionDevice device;
        device.seedBinding(7, 3, "token-7");
        // The status is left at the default of FakeReply, since the rows vary only the body.
        FakeReply reply;
        reply.body = body;
        device.cloud.on("GET", "/v2/pos/terminals/7/bootstrap", reply);

        const PosSessionState &state = device.start().state();
        QCOMPARE(state.phase, PosSessionPhase::locked);
        QCOMPARE(state.error, error);
        QCOMPARE(state.terminalName, terminalName);
        // The name is held in three places: the state, the saved entry and the preferences.
        // Updating only some of them would bring the old name back later.
        QCOMPARE(state.savedRestaurants.first().terminalName, terminalName);
        QCOMPARE(device.storedText("terminal_name"), terminalName);
    }

    void withoutAKeychainTheLegacyTokenStaysAndTheTerminalStillWorks()
    {
        SessionDevice device;
        device.seedBinding(7, 3, QString());
        await(device.prefs->setString(
            QString::fromLatin1(PosSessionStorage::legacyTerminalTokenKey), "legacy-7"));
        // Has to precede the start, which is when the legacy token would be moved.
        device.refuseSecretWrites();
        device.acceptEveryTerminal();

        PosSessionController &session = device.start();
        QCOMPARE(session.state().phase, PosSessionPhase::locked);
        // The client takes the token from the session in memory, so the terminal works although
        // nothing could be written to the secret store.
        QCOMPARE(
            headerOf(session.buildClient()->headers(), "X-Terminal-Token"), QByteArray("legacy-7"));
        // The plain entry is the only lasting copy while the keychain refuses it.
        QCOMPARE(await(device.prefs->getString(
                     QString::fromLatin1(PosSessionStorage::legacyTerminalTokenKey))),
            std::optional<QString>("legacy-7"));
        QVERIFY(device.secrets().values.isEmpty());
    }

private:
    // Shared by the tests of this class and deleted with it.
    QTemporaryDir m_settingsDir;
};

QTEST_GUILESS_MAIN(TestSessionRestore)
#include "tst_session_restore.moc"
