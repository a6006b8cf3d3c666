/*
 * Binds a terminal by pairing code or by manager account against a scripted cloud, and compares
 * the outcome in the controller's state, in the recorded requests and in the stores. A test
 * creates its own SessionDevice, registers the replies for the routes it needs, starts the
 * controller and awaits the call under test; a reply has to be registered before the call that
 * asks for it. Slots ending in _data fill the table for the slot of the same name, which then runs
 * once per row. The directory handed over in initTestCase is shared by the tests of the class.
 */
#include "features/auth/domain/pos_login_text.h"
#include "session_test_fixture.h"

#include <QJsonArray>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Takes the body as bytes instead of a JSON object, so that a row can send an answer of the wrong
// shape or an empty one.
FakeReply rawReply(int status, const QByteArray &body)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// The expected text is looked up by kind, so a reworded message does not break the rows; what they
// check is which message was chosen.
QString en(PosLoginText kind)
{
    return posLoginText(QStringLiteral("en"), kind);
}

// The spaces around the restaurant name are deliberate: the pairing test expects them back
// unchanged, which would show up any trimming on the way.
const QJsonObject kPairedTerminal { { "id", 7 }, { "restaurant_id", 3 },
    { "restaurant_name", " Casa Lola " }, { "name", "Front till" }, { "currency", "MXN" },
    { "timezone", "America/Mexico_City" } };

} // namespace

class TestSessionPairing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { prepareSessionTests(m_settingsDir); }

    void pairing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("errorField");
        QTest::addColumn<QString>("currency");

        const QByteArray full = QJsonDocument(
            QJsonObject { { "terminal_token", "tok-7" }, { "terminal", kPairedTerminal } })
                                    .toJson();
        // The spaces around the code must not reach the cloud. The request is expected to carry
        // "123456".
        QTest::newRow("paired") << " 123456 " << 200 << full << QString() << QString() << "MXN";
        // An empty currency that is present differs from an absent one: here "" is kept, while the
        // next row, without the member, ends with EUR.
        QTest::newRow("empty currency stays empty")
            << "1" << 200
            << QByteArray(R"({"terminal_token":"t","terminal":{"id":7,"currency":""}})")
            << QString() << QString() << "";
        // The id 7.9 also covers fractions: the test expects terminal 7, so the number is cut and
        // not rounded to 8.
        QTest::newRow("no currency gives EUR")
            << "1" << 200 << QByteArray(R"({"terminal_token":"t","terminal":{"id":7.9}})")
            << QString() << QString() << "EUR";
        // Zero cannot be a terminal id, because a terminalId of 0 in the session state means that
        // no terminal is bound.
        QTest::newRow("terminal id 0")
            << "1" << 200 << QByteArray(R"({"terminal_token":"t","terminal":{"id":0}})")
            << en(PosLoginText::activationInvalidResponse) << QString() << QString();
        QTest::newRow("empty token")
            << "1" << 200 << QByteArray(R"({"terminal_token":"","terminal":{"id":7}})")
            << en(PosLoginText::activationInvalidResponse) << QString() << QString();
        // The answer has a token and status 200, but an array where an object belongs, so the
        // token alone must not be enough to bind the device.
        QTest::newRow("terminal of another type")
            << "1" << 200 << QByteArray(R"({"terminal_token":"t","terminal":[7]})")
            << en(PosLoginText::activationInvalidResponse) << QString() << QString();
        QTest::newRow("code expired")
            << "1" << 410 << QByteArray(R"({"code":"PAIRING_CODE_EXPIRED","message":"expired"})")
            << en(PosLoginText::activationCodeInvalid) << QString() << QString();
        // Status 0 marks the row in which no request may go out. The code is empty once trimmed,
        // so the error points at the input field and the scripted reply stays unused.
        QTest::newRow("code of spaces")
            << "   " << 0 << QByteArray() << en(PosLoginText::activationCodeRequired)
            << "activation_code" << QString();
    }

    void pairing()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, errorField);
        QFETCH(QString, currency);

        SessionDevice device;
        device.cloud.on("POST", "/v2/pos/terminals/pair", rawReply(status, body));
        PosSessionController &session = device.start();
        // French is requested while the table holds the English texts, so the failing rows also
        // pin that "fr" gets the English wording for these errors.
        await(session.pair(QStringLiteral("fr"), code));

        const PosSessionState &state = session.state();
        QCOMPARE(state.error, error);
        QCOMPARE(state.errorField, errorField);
        QVERIFY(!state.busy);
        const auto sent = device.cloud.requests("POST", "/v2/pos/terminals/pair");
        QCOMPARE(sent.size(), status == 0 ? 0 : 1);
        // A failed pairing must leave the device as it was. The early return is needed too: in the
        // row without a request, sent.first() below would read from an empty list.
        if (!error.isEmpty()) {
            QCOMPARE(state.phase, PosSessionPhase::unpaired);
            QVERIFY(!device.hasStored("terminal_id"));
            return;
        }
        QCOMPARE(sent.first().json().value("pairing_code").toString(), code.trimmed());
        QCOMPARE(
            sent.first().json().value("device_label").toString(), QStringLiteral("pos-quillon"));
        QVERIFY(sent.first().json().value("app_version").toString().startsWith("pos-quillon-"));
        QVERIFY(sent.first().header("Idempotency-Key").startsWith("pos-pair-"));
        // The request goes out before the device has any terminal token, so the header must be
        // absent and not merely empty.
        QVERIFY(!sent.first().hasHeader("X-Terminal-Token"));

        // Pairing binds the terminal but signs nobody in, hence locked and not authenticated.
        QCOMPARE(state.phase, PosSessionPhase::locked);
        QCOMPARE(state.terminalId, qint64(7));
        QCOMPARE(state.currency, currency);
        QCOMPARE(device.storedText("currency"), currency);
        QCOMPARE(terminalIds(state.savedRestaurants), QList<qint64> { 7 });
        QCOMPARE(device.storedSavedTerminalIds(), QList<qint64> { 7 });
        // Only the "paired" row uses this code and the full terminal object; the other successful
        // rows send "1" and carry no names to compare.
        if (status == 200 && code.contains("123456")) {
            // Texts of a pairing answer are taken as they stand.
            QCOMPARE(state.restaurantName, QStringLiteral(" Casa Lola "));
            QCOMPARE(state.timezone, QStringLiteral("America/Mexico_City"));
            QCOMPARE(device.secrets().values.value(PosSessionStorage::terminalTokenKey),
                QStringLiteral("tok-7"));
            // The token is held twice: once for the current terminal and once under a key made
            // from the terminal id. The argument is terminal 7, not restaurant 3, whatever the
            // function's name suggests.
            QCOMPARE(device.secrets().values.value(PosSessionStorage::secureRestaurantTokenKey(7)),
                QStringLiteral("tok-7"));
            QVERIFY(!device.settingsFileContains("tok-7"));
        }
        // The next start validates the new binding with its token.
        device.acceptEveryTerminal();
        // Starting the same device again restores from what the first run stored, so this fails if
        // pairing changed only the state in memory.
        QCOMPARE(device.start().state().terminalId, qint64(7));
    }

    // Saved bindings are told apart by terminal id. Pairing terminal 7 again, now for restaurant 4
    // with a new token, must overwrite its entry and its secret; a second entry for 7 would keep
    // the old restaurant selectable.
    void pairingAgainReplacesTheSavedTerminal()
    {
        SessionDevice device;
        device.seedBinding(7, 3, "old-7");
        device.acceptEveryTerminal();
        PosSessionController &session = device.start();
        QCOMPARE(session.state().phase, PosSessionPhase::locked);
        const QJsonObject terminal { { "id", 7 }, { "restaurant_id", 4 } };
        device.cloud.on("POST", "/v2/pos/terminals/pair",
            FakeReply::json({ { "terminal_token", "new-7" }, { "terminal", terminal } }));
        await(session.pair("es", "42"));
        QCOMPARE(terminalIds(session.state().savedRestaurants), QList<qint64> { 7 });
        QCOMPARE(session.state().savedRestaurants.first().restaurantId, qint64(4));
        QCOMPARE(session.state().restaurantId, qint64(4));
        QCOMPARE(device.secrets().values.value(PosSessionStorage::secureRestaurantTokenKey(7)),
            QStringLiteral("new-7"));
    }

    // One input is blank in each row. The first two share their message and differ only in
    // errorField, which is what tells the screen where the problem lies.
    void accountActivationChecksItsInput_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("terminalName");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("errorField");
        QTest::newRow("no account")
            << " "
            << "pw"
            << "Till" << en(PosLoginText::managerCredentialsRequired) << "manager_account";
        QTest::newRow("no password")
            << "a@b.c"
            << ""
            << "Till" << en(PosLoginText::managerCredentialsRequired) << "manager_password";
        QTest::newRow("no terminal name")
            << "a@b.c"
            << "pw"
            << "  " << en(PosLoginText::terminalNameRequired) << "terminal_name";
    }

    void accountActivationChecksItsInput()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, terminalName);
        QFETCH(QString, error);
        QFETCH(QString, errorField);
        SessionDevice device;
        PosSessionController &session = device.start();
        // The language is the second argument here, whereas pair() and login() take it first. The
        // 0 stands for no restaurant chosen yet.
        await(session.activateWithAccount(account, "en", password, 0, terminalName));
        QCOMPARE(session.state().error, error);
        QCOMPARE(session.state().errorField, errorField);
        // No reply is registered for this route; the empty request list shows that the input was
        // refused before the network was used.
        QVERIFY(device.cloud.requests().isEmpty());
    }

    // Activation for an account with several restaurants takes two calls: the first, without a
    // restaurant, brings back the choice, and the second repeats the credentials with the chosen
    // id and binds the terminal.
    void accountActivationWithRestaurantChoice()
    {
        SessionDevice device;
        const QJsonArray restaurants { QJsonObject {
                                           { "restaurant_id", 3 }, { "restaurant_name", "A" } },
            QJsonObject { { "restaurant_id", 4 }, { "restaurant_name", "B" } } };
        device.cloud.on("POST", "/v2/pos/terminals/activate-with-account",
            [restaurants](const RecordedRequest &request) {
                // The scripted service decides by the presence of the member, so a restaurant id
                // of 0 has to be left out of the request. Sent as 0, it would skip the choice.
                if (!request.json().contains("restaurant_id"))
                    return FakeReply::json({ { "status", "restaurant_selection_required" },
                        { "restaurants", restaurants } });
                return FakeReply::json({ { "terminal_token", "tok-11" },
                    { "terminal", QJsonObject { { "id", 11 }, { "currency", "USD" } } } });
            });
        PosSessionController &session = device.start();
        // Account and terminal name are expected without their outer spaces, but the password
        // exactly as typed, since spaces can be part of it.
        await(session.activateWithAccount(" boss@casa.example ", "en", " pw ", 0, " Bar till "));
        QCOMPARE(session.state().phase, PosSessionPhase::unpaired);
        QCOMPARE(session.state().pendingRestaurants.size(), 2);
        QVERIFY(session.state().error.isEmpty());
        QVERIFY(!device.hasStored("terminal_id"));

        await(session.activateWithAccount("boss@casa.example", "en", " pw ", 4, "Bar till"));
        const auto sent = device.cloud.requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).json().value("email").toString(), QStringLiteral("boss@casa.example"));
        QCOMPARE(sent.at(0).json().value("password").toString(), QStringLiteral(" pw "));
        QCOMPARE(sent.at(0).json().value("terminal_name").toString(), QStringLiteral("Bar till"));
        // The device label repeats the terminal name here, while pairing by code sends the fixed
        // label "pos-quillon".
        QCOMPARE(sent.at(0).json().value("device_label").toString(), QStringLiteral("Bar till"));
        QCOMPARE(sent.at(1).json().value("restaurant_id").toInt(), 4);
        QVERIFY(sent.at(1).header("Idempotency-Key").startsWith("pos-activate-terminal-"));
        // The two calls differ in content, so they need different keys: under one shared key a
        // service could take the second for a repeat of the first.
        QVERIFY(sent.at(0).header("Idempotency-Key") != sent.at(1).header("Idempotency-Key"));

        // The answer named neither the restaurant nor the terminal: the ones sent stay.
        const PosSessionState &state = session.state();
        QCOMPARE(state.phase, PosSessionPhase::locked);
        QCOMPARE(state.terminalId, qint64(11));
        QCOMPARE(state.restaurantId, qint64(4));
        QCOMPARE(state.terminalName, QStringLiteral("Bar till"));
        QCOMPARE(state.currency, QStringLiteral("USD"));
        QVERIFY(state.pendingRestaurants.isEmpty());
        QCOMPARE(device.storedSavedTerminalIds(), QList<qint64> { 11 });
    }

    void accountActivationFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("errorField");
        QTest::newRow("rejected account") << 401 << QByteArray(R"({"code":"UNAUTHORIZED"})")
                                          << en(PosLoginText::managerInvalid) << "manager_password";
        // A choice without anything to choose from would leave the user stuck, so it counts as an
        // error even with status 200.
        QTest::newRow("choice without a list")
            << 200 << QByteArray(R"({"status":"restaurant_selection_required","restaurants":[]})")
            << en(PosLoginText::restaurantListUnavailable) << QString();
        QTest::newRow("no token") << 200 << QByteArray(R"({"terminal":{"id":3}})")
                                  << en(PosLoginText::activationInvalidResponse) << QString();
        // Spelled out because the message includes the code from the answer, which a lookup by
        // kind alone does not supply.
        QTest::newRow("server error") << 500 << QByteArray(R"({"code":"BOOM"})")
                                      << "Activation failed. Try again (BOOM)." << QString();
    }

    void accountActivationFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, errorField);
        SessionDevice device;
        device.cloud.on("POST", "/v2/pos/terminals/activate-with-account", rawReply(status, body));
        PosSessionController &session = device.start();
        // German is requested and English expected, as with French in the pairing test.
        await(session.activateWithAccount("boss@casa.example", "de", "pw", 0, "Till"));
        QCOMPARE(session.state().phase, PosSessionPhase::unpaired);
        QCOMPARE(session.state().error, error);
        QCOMPARE(session.state().errorField, errorField);
        QVERIFY(!session.state().busy);
    }

private:
    // Has to outlive the tests, since the directory is deleted together with this object.
    QTemporaryDir m_settingsDir;
};

// Runs the tests under a QCoreApplication, so no display is needed. The include below it is
// required because a class with Q_OBJECT is defined in a .cpp.
QTEST_GUILESS_MAIN(TestSessionPairing)
#include "tst_session_pairing.moc"
