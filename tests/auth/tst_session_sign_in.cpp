/*
 * Signs staff in on a bound terminal and follows the session until it ends by sign-out, an
 * unauthorized answer, a change of restaurant or unpairing. A sign-in runs through an input check,
 * the login request, an optional choice of restaurant, the storing of the credentials and a
 * printer request; the later tests interrupt it between these steps. Because the controller's
 * methods are coroutines, a test either awaits them or starts one and uses a delayed reply as the
 * window in which to act. What must hold throughout is that the state, the stores and the REST
 * client belong to the same terminal and the same staff session.
 */
#include "features/auth/domain/pos_login_text.h"
#include "features/cashier/application/cashier_controller.h"
#include "session_test_fixture.h"
#include "support/stalled_listener.h"

#include <QJsonArray>

using namespace quorvale;
using namespace quorvale::test;

namespace {

QString en(PosLoginText kind)
{
    return posLoginText(QStringLiteral("en"), kind);
}

// The base is a complete answer for one staff member, expiring at 08:00 in UTC+8, which is
// midnight UTC. Members in `extra` replace those of the same name, so a test can also spoil a
// field, for example by passing a text as "staff".
QJsonObject staffAnswer(const QJsonObject &extra = {})
{
    QJsonObject answer { { "staff_session_token", "staff-tok" },
        { "staff", QJsonObject { { "display_name", "Ana" }, { "staff_no", "S01" } } },
        { "permissions", QJsonArray { "pos", "orders" } },
        { "expires_at", "2999-01-01T08:00:00+08:00" } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        answer.insert(it.key(), it.value());
    return answer;
}

// A device bound to terminal 7 of restaurant 3 (time zone Europe/Madrid), nobody signed in.
PosSessionController &boundDevice(SessionDevice &device)
{
    // Everything is seeded before start(), because that is when the controller reads the stores
    // and validates the binding.
    device.seedBinding(7, 3, "tok-7");
    await(device.prefs->setString(sessionKey("timezone"), "Europe/Madrid"));
    device.acceptEveryTerminal();
    // A successful sign-in asks for printers, so an immediate answer is put in place for tests
    // that do not care about them.
    device.cloud.on("GET", "/v2/pos/restaurants/*/printers", FakeReply::json({}));
    return device.start();
}

// A printer list that answers only after the test had time to act meanwhile.
void slowPrinterSync(SessionDevice &device)
{
    FakeReply slow = FakeReply::json({});
    // These 300 ms keep the sign-in suspended at its printer request, when the login answer has
    // already been received. Shortening the delay narrows the window the tests rely on.
    slow.delayMs = 300;
    device.cloud.on("GET", "/v2/pos/restaurants/*/printers", slow);
}

// Memory, stores and the next start agree: locked on `terminalId` with its own token and no
// staff session anywhere.
void expectLockedOnlyOn(SessionDevice &device, qint64 terminalId, const QByteArray &token)
{
    // A failing check returns from this function only and not from the calling test, so callers
    // use it as their last step.
    PosSessionController &session = device.session();
    QCOMPARE(session.state().phase, PosSessionPhase::locked);
    QCOMPARE(session.state().terminalId, terminalId);
    const PosHttpHeaders held = session.buildClient()->headers();
    QCOMPARE(headerOf(held, "X-Terminal-Token"), token);
    QVERIFY(headerOf(held, "X-POS-Staff-Session-Token").isEmpty());

    // Polled because the stores are cleaned up in the background, after the state has already
    // changed.
    QTRY_VERIFY(!device.secrets().values.contains(PosSessionStorage::staffSessionTokenKey));
    QCOMPARE(device.storedText("staff_name"), QStringLiteral("<absent>"));
    // The id is stored as an integer and read as one; the staff name above is text, for which an
    // absent key reads "<absent>".
    QCOMPARE(await(device.prefs->getInt(sessionKey("terminal_id"))),
        std::optional<qint64>(terminalId));
    QCOMPARE(device.secrets().values.value(PosSessionStorage::terminalTokenKey).toUtf8(), token);

    // From here on the session is fetched from the device again: the reference taken at the top
    // belongs to the previous start.
    const PosSessionState &restarted = device.start().state();
    QCOMPARE(restarted.phase, PosSessionPhase::locked);
    QCOMPARE(restarted.terminalId, terminalId);
    QVERIFY(restarted.staffName.isEmpty());
    QCOMPARE(headerOf(device.session().buildClient()->headers(), "X-Terminal-Token"), token);
}

// Gives the tests a way to put the cashier into a state that normally arises in the middle of a
// submission, without running one.
class ProbeCashier : public CashierController
{
public:
    using CashierController::CashierController;
    // Works on a copy of the current state, so the other fields, such as the language, keep their
    // values.
    void markSubmitting()
    {
        CashierState next = state();
        next.submitting = true;
        setState(next);
    }
};

} // namespace

class TestSessionSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { prepareSessionTests(m_settingsDir); }

    // The rows hold input that must be refused locally. The PIN rows show the rule from several
    // sides: "12345" is too short, and "12345a" has the right length but a letter in it.
    void inputIsCheckedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<PosLoginMethod>("method");
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("error");
        const auto pin = PosLoginMethod::pin;
        const auto password = PosLoginMethod::password;
        // The PIN itself is valid, so the error must come from the absent terminal; there is no
        // restaurant to sign in to.
        QTest::newRow("no bound terminal") << false << pin << "S01"
                                           << "123456" << en(PosLoginText::selectStore);
        QTest::newRow("five digits") << true << pin << "S01"
                                     << "12345" << en(PosLoginText::pinRequired);
        QTest::newRow("pin with a letter") << true << pin << "S01"
                                           << "12345a" << en(PosLoginText::pinRequired);
        // Six Arabic-Indic digits. Unicode counts them as digits, so a check with QChar::isDigit()
        // would let them pass; only 0 to 9 are accepted.
        QTest::newRow("pin of non-ASCII digits")
            << true << pin << "S01" << QString::fromUtf8("١٢٣٤٥٦") << en(PosLoginText::pinRequired);
        // A blank staff number gives the same message as a bad PIN.
        QTest::newRow("no staff number") << true << pin << "  "
                                         << "123456" << en(PosLoginText::pinRequired);
        // Spaces alone count as no password, although spaces around a real password are kept, as
        // the tests with " pw " show.
        QTest::newRow("password of spaces") << true << password << "ana@casa.example"
                                            << "   " << en(PosLoginText::passwordRequired);
    }

    void inputIsCheckedBeforeAnythingIsSent()
    {
        QFETCH(bool, bound);
        QFETCH(PosLoginMethod, method);
        QFETCH(QString, loginId);
        QFETCH(QString, secret);
        QFETCH(QString, error);
        SessionDevice device;
        PosSessionController &session = bound ? boundDevice(device) : device.start();
        // Starting a bound device has already sent its validation request. Without this the check
        // for an empty list would fail for a reason unrelated to the login.
        device.cloud.clearRequests();
        await(session.login("en", loginId, method, secret));
        QCOMPARE(session.state().error, error);
        QVERIFY(device.cloud.requests().isEmpty());
        // The login id is remembered only once the input has passed the check, so a refused
        // attempt leaves no trace in the preferences.
        QVERIFY(!device.hasStored("login_id"));
    }

    void pinSignIn()
    {
        SessionDevice device;
        PosSessionController &session = boundDevice(device);
        device.cloud.on("POST", "/v2/pos/login",
            FakeReply::json(staffAnswer({ { "terminal",
                QJsonObject { { "restaurant_name", "Casa Lola" }, { "timezone", "UTC" } } } })));
        // One input, two results: the request carries the staff number as "S01", trimmed and in
        // capitals, while the remembered login id is "s01", trimmed but otherwise as typed.
        await(session.login("en", " s01 ", PosLoginMethod::pin, " 123456"));

        const auto sent = device.cloud.requests("POST", "/v2/pos/login");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json().value("pin").toString(), QStringLiteral("123456"));
        QCOMPARE(sent.first().json().value("staff_no").toString(), QStringLiteral("S01"));
        QVERIFY(!sent.first().json().contains("password"));
        QCOMPARE(sent.first().header("X-Terminal-Id"), QByteArray("7"));
        QCOMPARE(sent.first().header("X-Terminal-Token"), QByteArray("tok-7"));
        // Unlike pairing and account activation, a login is sent without an idempotency key.
        QVERIFY(!sent.first().hasHeader("Idempotency-Key"));

        const PosSessionState &state = session.state();
        QCOMPARE(state.phase, PosSessionPhase::authenticated);
        QCOMPARE(state.staffName, QStringLiteral("Ana"));
        QCOMPARE(state.permissions, (QStringList { "pos", "orders" }));
        // The restaurant name is taken from the terminal object of the answer, which overrides the
        // stored binding where it has something to say.
        QCOMPARE(state.restaurantName, QStringLiteral("Casa Lola"));
        // The answer's terminal has no name and a "UTC" zone: the binding's own stay.
        QCOMPARE(state.terminalName, QStringLiteral("Till 7"));
        QCOMPARE(state.timezone, QStringLiteral("Europe/Madrid"));
        QCOMPARE(state.savedLoginId, QStringLiteral("s01"));
        QVERIFY(!state.busy);
        QCOMPARE(device.secrets().values.value(PosSessionStorage::staffSessionTokenKey),
            QStringLiteral("staff-tok"));
        // Stored in UTC whatever offset the service used: 08:00 at +08:00 becomes 00:00Z.
        QCOMPARE(device.storedText("staff_session_expires_at"),
            QStringLiteral("2999-01-01T00:00:00.000Z"));
        // The permission list is kept as one compact JSON text, and its order is preserved.
        QCOMPARE(device.storedText("staff_permissions"), QStringLiteral(R"(["pos","orders"])"));
        QCOMPARE(device.cloud.requests("GET", "/v2/pos/restaurants/3/printers").size(), 1);
        QVERIFY(!device.settingsFileContains("staff-tok"));

        // The REST client of every other part of the terminal carries both credentials.
        auto client = device.scope->read(posApiClientProvider);
        // The provider holds no client until somebody is signed in, so this also shows that the
        // sign-in reached the other parts of the terminal.
        QVERIFY(client);
        QCOMPARE(headerOf(client->headers(), "X-POS-Staff-Session-Token"), QByteArray("staff-tok"));

        // The next start finds the staff session.
        QCOMPARE(device.start().state().phase, PosSessionPhase::authenticated);
    }

    void answerShapes_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<PosSessionPhase>("phase");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("error");
        // A list with a single restaurant needs no choice, so the sign-in completes at once. The
        // permissions of the answer itself apply, and "only.here" from the entry is ignored.
        QTest::newRow("one restaurant with its own permissions")
            << staffAnswer({ { "restaurants",
                   QJsonArray { QJsonObject { { "restaurant_id", 3 }, { "terminal_id", 7 },
                       { "permissions", QJsonArray { "only.here" } } } } } })
            << PosSessionPhase::authenticated << QStringList { "pos", "orders" } << QString();
        // A successful status is not enough. Without a token there is no session to hold, so the
        // answer is reported like a network failure and the terminal stays locked.
        QTest::newRow("no staff session token")
            << QJsonObject { { "staff", QJsonObject { { "staff_no", "S01" } } } }
            << PosSessionPhase::locked << QStringList {} << en(PosLoginText::network);
        QTest::newRow("staff of another type")
            << staffAnswer({ { "staff", "Ana" } }) << PosSessionPhase::locked << QStringList {}
            << en(PosLoginText::network);
        // Entries are turned into trimmed texts one by one: the number 7 becomes "7" and " pos "
        // becomes "pos".
        QTest::newRow("numbers as permissions")
            << staffAnswer({ { "permissions", QJsonArray { 7, " pos " } } })
            << PosSessionPhase::authenticated << QStringList { "7", "pos" } << QString();
    }

    void answerShapes()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(PosSessionPhase, phase);
        QFETCH(QStringList, permissions);
        QFETCH(QString, error);
        SessionDevice device;
        PosSessionController &session = boundDevice(device);
        device.cloud.on("POST", "/v2/pos/login", FakeReply::json(answer));
        await(session.login("en", "S01", PosLoginMethod::pin, "123456"));
        QCOMPARE(session.state().phase, phase);
        QCOMPARE(session.state().permissions, permissions);
        QCOMPARE(session.state().error, error);
        // The token is stored exactly in the rows that end authenticated; a refused answer must
        // not leave one behind for the next start to find.
        QCOMPARE(device.secrets().values.contains(PosSessionStorage::staffSessionTokenKey),
            phase == PosSessionPhase::authenticated);
    }

    // A login may be repeated only when the first attempt cannot have reached the service. A
    // connection that was never made qualifies, whereas an answer that was cut off does not, since
    // the login may already have been carried out.
    void oneRetryOnlyWhenNoConnectionWasMade_data()
    {
        QTest::addColumn<int>("stalledAttempts"); // attempts sent to a listener that never accepts
        QTest::addColumn<bool>("dropAnswer");
        QTest::addColumn<int>("waits");
        QTest::addColumn<QString>("error");
        // Attempt 1 goes to the stalled listener and runs into the connect timeout. After one
        // pause, attempt 2 reaches the cloud and succeeds.
        QTest::newRow("second attempt succeeds") << 1 << false << 1 << QString();
        QTest::newRow("both attempts fail")
            << 2 << false << 1 << en(PosLoginText::networkAfterRetry);
        // No attempt is stalled here: the request arrives and only its answer is lost, so there is
        // no pause and no second attempt.
        QTest::newRow("answer cut off is not retried")
            << 0 << true << 0 << en(PosLoginText::networkOutcomeUnknown);
    }

    void oneRetryOnlyWhenNoConnectionWasMade()
    {
        QFETCH(int, stalledAttempts);
        QFETCH(bool, dropAnswer);
        QFETCH(int, waits);
        QFETCH(QString, error);
        StalledListener stalled;
        QVERIFY(stalled.isValid());
        SessionDevice device;
        // Shortened so that a stalled attempt fails quickly. It has to be set before boundDevice()
        // starts the session, as does the override below.
        device.httpTimeouts.connect = std::chrono::milliseconds(150);
        // The lambdas below capture by value, so a plain int would be copied into them and the
        // test would still read 0 at the end. The shared pointer gives them and the test one
        // counter.
        auto attempts = std::make_shared<int>(0);
        const QString stalledBase = QStringLiteral("http://127.0.0.1:%1").arg(stalled.port());
        device.overrides = [=](Scope &scope) {
            // The authenticator is wrapped and not replaced: timeouts, request and error handling
            // remain the real ones, and only the target address of the first attempts changes.
            scope.override(posStaffAuthenticatorProvider, [=](Scope &s) {
                const PosStaffAuthenticator real
                    = makePosStaffAuthenticator(s.read(posHttpTimeoutsProvider));
                return std::make_unique<PosStaffAuthenticator>(
                    [=](PosStaffAuthenticationRequest request) {
                        // The old count is compared before it goes up. With one stalled attempt, 0
                        // < 1 redirects the first call, and 1 < 1 leaves the second one alone.
                        if ((*attempts)++ < stalledAttempts)
                            request.baseUrl = stalledBase;
                        return real(std::move(request));
                    });
            });
        };
        PosSessionController &session = boundDevice(device);
        FakeReply answer = FakeReply::json(staffAnswer());
        answer.drop = dropAnswer;
        device.cloud.on("POST", "/v2/pos/login", answer);

        await(session.login("en", "S01", PosLoginMethod::pin, "123456"));
        QCOMPARE(session.state().error, error);
        QCOMPARE(session.state().phase,
            error.isEmpty() ? PosSessionPhase::authenticated : PosSessionPhase::locked);
        QCOMPARE(device.delay().waits.size(), waits);
        // The pause before the second attempt is checked through the recorded waits, not by
        // measuring time.
        if (waits > 0)
            QCOMPARE(device.delay().waits.first(), std::chrono::milliseconds(250));
        QCOMPARE(*attempts, dropAnswer ? 1 : 2);
    }

    void severalRestaurantsWaitForAChoice()
    {
        SessionDevice device;
        PosSessionController &session = boundDevice(device);
        // The first entry is the terminal already bound and brings no tokens. The second belongs
        // to another terminal and has its own terminal token, staff token and permissions, so a
        // mix-up between entry and sign-in becomes visible.
        const QJsonArray restaurants { QJsonObject { { "restaurant_id", 3 }, { "terminal_id", 7 },
                                           { "restaurant_name", "A" } },
            QJsonObject { { "restaurant_id", 4 }, { "terminal_id", 12 }, { "restaurant_name", "B" },
                { "terminal_token", "tok-12" }, { "staff_session_token", "staff-12" },
                { "permissions", QJsonArray { "b.only" } } } };
        device.cloud.on("POST", "/v2/pos/login",
            FakeReply::json(staffAnswer({ { "restaurants", restaurants } })));
        await(session.login("en", "ana@casa.example", PosLoginMethod::password, " pw ", true));

        QCOMPARE(session.state().phase, PosSessionPhase::selectingRestaurant);
        QCOMPARE(session.state().pendingRestaurants.size(), 2);
        // The list as the screen receives it: a QVariantMap per restaurant with camel-case keys,
        // unlike the snake-case names in the answer.
        QCOMPARE(session.pendingRestaurants().at(1).toMap().value("terminalId").toLongLong(), 12);
        // Until a restaurant is chosen it is open which credentials apply, so the other parts of
        // the terminal get no client.
        QVERIFY(!device.scope->read(posApiClientProvider));
        // Only the login preference has been stored.
        QCOMPARE(
            device.secrets().values.value(PosSessionStorage::passwordKey), QStringLiteral(" pw "));
        QVERIFY(!device.secrets().values.contains(PosSessionStorage::staffSessionTokenKey));
        QCOMPARE(device.storedText("terminal_id"), QStringLiteral("<absent>"));

        // Busy while the choice is stored and the restaurant's printers are fetched.
        FakeReply slowPrinters = FakeReply::json({ { "items", QJsonArray {} } });
        // Holds the entry open long enough for the busy flag to be observed.
        slowPrinters.delayMs = 200;
        device.cloud.on("GET", "/v2/pos/restaurants/*/printers", slowPrinters);
        // Not awaited yet: a QCoro task starts running at the call and returns at its first
        // suspension, so busy can be checked on the next line. The task is kept in order to await
        // the rest of it afterwards.
        auto entering = session.selectLoginRestaurant(session.state().pendingRestaurants.at(1));
        QVERIFY(session.state().busy);
        await(std::move(entering));
        const PosSessionState &state = session.state();
        QVERIFY(!state.busy);
        QCOMPARE(state.phase, PosSessionPhase::authenticated);
        QCOMPARE(state.terminalId, qint64(12));
        QCOMPARE(state.restaurantId, qint64(4));
        // With several restaurants the permissions of the chosen entry count, not the "pos" and
        // "orders" of the sign-in.
        QCOMPARE(state.permissions, QStringList { "b.only" });
        // The restaurant just entered goes to the front, and the earlier binding of terminal 7
        // remains selectable.
        QCOMPARE(terminalIds(state.savedRestaurants), (QList<qint64> { 12, 7 }));
        QCOMPARE(device.secrets().values.value(PosSessionStorage::terminalTokenKey),
            QStringLiteral("tok-12"));
        // "staff-12" comes from the chosen entry and takes the place of "staff-tok" from the
        // sign-in. Keeping the latter would pair the new terminal with a token issued outside its
        // entry.
        QCOMPARE(device.secrets().values.value(PosSessionStorage::staffSessionTokenKey),
            QStringLiteral("staff-12"));
        // The expiry of the sign-in is kept through the choice.
        QCOMPARE(device.storedText("staff_session_expires_at"),
            QStringLiteral("2999-01-01T00:00:00.000Z"));
        QCOMPARE(headerOf(device.scope->read(posApiClientProvider)->headers(), "X-Terminal-Token"),
            QByteArray("tok-12"));
    }

    // Remembering depends on the wish of the user and not on the success of the login: the
    // password is in the secret store even though the service answers 401.
    void rememberedPasswordIsStoredBeforeTheRequest()
    {
        SessionDevice device;
        PosSessionController &session = boundDevice(device);
        device.cloud.on("POST", "/v2/pos/login", FakeReply::error(401, "UNAUTHORIZED", "no"));
        await(session.login("en", "ana@casa.example", PosLoginMethod::password, " pw ", true));
        QCOMPARE(session.state().error, en(PosLoginText::passwordInvalid));
        QCOMPARE(session.state().phase, PosSessionPhase::locked);
        // Sent with its spaces, since trimming would change the password.
        QCOMPARE(device.cloud.requests().last().json().value("password").toString(),
            QStringLiteral(" pw "));
        QCOMPARE(
            device.secrets().values.value(PosSessionStorage::passwordKey), QStringLiteral(" pw "));

        // This login leaves out the remember argument, and that is what deletes the password
        // stored a moment ago, although this attempt fails as well.
        await(session.login("en", "S01", PosLoginMethod::pin, "123456"));
        QCOMPARE(session.state().error, en(PosLoginText::pinInvalid));
        QVERIFY(!device.secrets().values.contains(PosSessionStorage::passwordKey));
        QCOMPARE(device.storedText("remember_password"), QStringLiteral("<absent>"));
        // The preference is written as false and not removed; it shows through the bool getter but
        // not as text.
        QCOMPARE(await(device.prefs->getBool(sessionKey("remember_password"))),
            std::optional<bool>(false));
    }

    void signOutAndUnauthorized()
    {
        SessionDevice device;
        PosSessionController &session = boundDevice(device);
        device.cloud.on("POST", "/v2/pos/login", FakeReply::json(staffAnswer()));
        await(session.login("en", "ana@casa.example", PosLoginMethod::password, "pw", true));
        QCOMPARE(session.state().phase, PosSessionPhase::authenticated);
        auto firstClient = device.scope->read(posApiClientProvider);
        QVERIFY(firstClient);

        // An unauthorized answer ends the staff session only. The binding and the login
        // preferences stay, so staff can sign in again without pairing the device anew.
        session.handleUnauthorized();
        QCOMPARE(session.state().phase, PosSessionPhase::locked);
        QVERIFY(session.state().staffName.isEmpty());
        QVERIFY(session.state().permissions.isEmpty());
        QVERIFY(!device.scope->read(posApiClientProvider));
        // Later 401 answers of the same session change nothing.
        const PosSessionState afterFirst = session.state();
        // The comparison needs the copy taken beforehand: state() hands out a reference, and
        // through a second reference the state would be compared with itself.
        session.handleUnauthorized();
        QCOMPARE(session.state(), afterFirst);
        QCOMPARE(session.state().savedLoginId, QStringLiteral("ana@casa.example"));
        QCOMPARE(session.state().savedPassword, QStringLiteral("pw"));
        QCOMPARE(session.state().terminalId, qint64(7));
        // handleUnauthorized() returns before the secret is gone, so the removal is polled;
        // restarting earlier could still find the old token.
        QTRY_VERIFY(!device.secrets().values.contains(PosSessionStorage::staffSessionTokenKey));

        const PosSessionState &restarted = device.start().state();
        QCOMPARE(restarted.phase, PosSessionPhase::locked);
        QCOMPARE(restarted.savedPassword, QStringLiteral("pw"));
        QCOMPARE(terminalIds(restarted.savedRestaurants), QList<qint64> { 7 });
    }

    void signOutLeavesARestaurantChoice()
    {
        SessionDevice device;
        PosSessionController &session = boundDevice(device);
        // The entries carry nothing but a restaurant id, and the answer names the list "stores"
        // instead of "restaurants". Both are enough to offer a choice.
        const QJsonArray two { QJsonObject { { "restaurant_id", 3 } },
            QJsonObject { { "restaurant_id", 4 } } };
        device.cloud.on(
            "POST", "/v2/pos/login", FakeReply::json(staffAnswer({ { "stores", two } })));
        await(session.login("en", "S01", PosLoginMethod::pin, "123456"));
        QCOMPARE(session.state().phase, PosSessionPhase::selectingRestaurant);
        // While a choice is pending there is no staff session to end, so a 401 from elsewhere must
        // not take the choice away. Only an explicit sign-out does.
        session.handleUnauthorized();
        QCOMPARE(session.state().phase, PosSessionPhase::selectingRestaurant);
        session.signOut();
        QCOMPARE(session.state().phase, PosSessionPhase::locked);
        QVERIFY(session.state().pendingRestaurants.isEmpty());
        QVERIFY(session.state().staffNo.isEmpty());
    }

    // Work begun for one session must not carry over into the next. The submitting flag is
    // therefore set twice and has to be cleared by the sign-in as well as by the sign-out.
    void cashierReturnsToItsFirstStateOnEverySessionChange()
    {
        SessionDevice device;
        device.overrides = [](Scope &scope) {
            scope.override(cashierControllerProvider, [](Scope &s) {
                // The result is not used, so the read can matter only through what the scope notes
                // about it: the cashier provider asked for the session state.
                s.read(posSessionStateProvider);
                return std::make_unique<ProbeCashier>(s.read(posPreferencesStoreProvider));
            });
        };
        PosSessionController &session = boundDevice(device);
        // The cast holds only because the override above builds a ProbeCashier; the override must
        // be in place before the scope creates the cashier.
        auto &cashier = static_cast<ProbeCashier &>(device.scope->read(cashierControllerProvider));
        await(cashier.setLanguage("de"));
        device.cloud.on("POST", "/v2/pos/login", FakeReply::json(staffAnswer()));

        cashier.markSubmitting();
        await(session.login("en", "S01", PosLoginMethod::pin, "123456"));
        QVERIFY(!cashier.submitting());
        cashier.markSubmitting();
        session.signOut();
        QVERIFY(!cashier.submitting());
        // The language is a setting of the device and not of the session, so it survives the
        // resets.
        QCOMPARE(cashier.langCode(), QStringLiteral("de"));
        // The reset happens within the same object, so a reference taken earlier, such as
        // `cashier` here, stays valid across session changes.
        QCOMPARE(&device.scope->read(cashierControllerProvider), &cashier);
    }

    void unpair_data()
    {
        QTest::addColumn<QList<qint64>>("saved");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("next"); // 0: nothing is left
        // Removing terminal 4 from 4, 9 makes the first remaining entry current, which is 9.
        QTest::newRow("current and another") << QList<qint64> { 4, 9 } << qint64(4) << qint64(9);
        QTest::newRow("the only binding") << QList<qint64> { 4 } << qint64(4) << qint64(0);
        // The current terminal need not be in the saved list. Removing 4 then takes nothing out of
        // 9, 5, and 9 follows as the first entry.
        QTest::newRow("current not in the list")
            << QList<qint64> { 9, 5 } << qint64(4) << qint64(9);
    }

    void unpair()
    {
        QFETCH(QList<qint64>, saved);
        QFETCH(qint64, current);
        QFETCH(qint64, next);
        SessionDevice device;
        QJsonArray entries;
        for (qint64 id : saved) {
            PosRestaurantAccess access;
            access.terminalId = id;
            // Restaurant and terminal ids differ by 30, so terminal 9 belongs to restaurant 39 and
            // a confusion of the two would fail the comparison.
            access.restaurantId = 30 + id;
            entries.append(access.toJson());
            device.seedSecret(
                PosSessionStorage::secureRestaurantTokenKey(id), QStringLiteral("tok-%1").arg(id));
        }
        device.seedSavedList(entries);
        device.seedBinding(current, 30 + current, QStringLiteral("tok-%1").arg(current));
        // A fact about the old restaurant that differs from the default, placed here to see
        // whether it leaks into the next binding.
        await(device.prefs->setString(sessionKey("business_day_cutover_time"), "04:00:00"));
        await(device.prefs->setString(sessionKey("login_id"), "S01"));
        // Validation is unavailable: the stored binding stays current but is not re-stored.
        device.cloud.on("GET", "/v2/pos/terminals/*/bootstrap", FakeReply::error(503, "X", "x"));
        PosSessionController &session = device.start();
        QCOMPARE(session.state().terminalId, current);
        // The expected list is taken from the running controller and not from the table, as the
        // start may have changed it. The current terminal is taken out and the order of the others
        // kept.
        const QList<qint64> remaining = [&] {
            QList<qint64> out = terminalIds(session.state().savedRestaurants);
            out.removeAll(current);
            return out;
        }();

        await(session.unpair());
        const PosSessionState &state = session.state();
        const auto &secrets = device.secrets().values;
        // The secret goes together with the binding, whether or not the terminal appeared in the
        // saved list.
        QVERIFY(!secrets.contains(PosSessionStorage::secureRestaurantTokenKey(current)));
        QCOMPARE(terminalIds(state.savedRestaurants), remaining);
        QCOMPARE(device.storedSavedTerminalIds(), remaining);
        QCOMPARE(state.savedLoginId, QStringLiteral("S01"));
        if (next == 0) {
            QCOMPARE(state.phase, PosSessionPhase::unpaired);
            QCOMPARE(state.terminalId, qint64(0));
            // With nothing left to move on to, the keys of the binding must disappear. A remaining
            // terminal id would be restored at the next start.
            for (const char *key : { "terminal_id", "restaurant_id", "terminal_name",
                     "business_day_cutover_time", "effective_time_format" })
                QVERIFY2(!device.hasStored(key), key);
            QVERIFY(!secrets.contains(PosSessionStorage::terminalTokenKey));
            QCOMPARE(device.storedText("login_id"), QStringLiteral("S01"));
            return;
        }
        QCOMPARE(state.phase, PosSessionPhase::locked);
        QCOMPARE(state.terminalId, next);
        QCOMPARE(state.restaurantId, 30 + next);
        // Back to midnight: the next binding has no cutover time of its own, and the 04:00:00 of
        // the removed one must not apply to it.
        QCOMPARE(device.storedText("business_day_cutover_time"), QStringLiteral("00:00:00"));
        // The token of the next terminal has to become the current one in the secret store as well
        // as in the client, or a restart would send the token of the removed terminal.
        QCOMPARE(
            secrets.value(PosSessionStorage::terminalTokenKey), QStringLiteral("tok-%1").arg(next));
        QCOMPARE(headerOf(session.buildClient()->headers(), "X-Terminal-Token"),
            QStringLiteral("tok-%1").arg(next).toUtf8());
    }

    // Two terminals of restaurant 12 must stay two entries. Matching by restaurant id would merge
    // them and lose one of the tokens.
    void savedBindingsOfOneRestaurantStayApart()
    {
        SessionDevice device;
        device.seedSavedTerminals({ { 4, 12 }, { 5, 12 } });
        device.seedBinding(4, 12, "tok-4");
        device.acceptEveryTerminal();
        PosSessionController &session = device.start();
        QCOMPARE(session.state().terminalId, qint64(4));

        // The argument is a terminal id, despite the name of the method. The call returns before
        // the change is complete, hence the polling below.
        session.chooseSavedRestaurant(5);
        QTRY_COMPARE(session.state().terminalId, qint64(5));
        QCOMPARE(session.state().terminalName, QStringLiteral("Till 5"));
        // Changing the current terminal leaves the order alone: 5 is current now, but the list
        // remains 4, 5.
        QCOMPARE(terminalIds(session.state().savedRestaurants), (QList<qint64> { 4, 5 }));
        QCOMPARE(device.secrets().values.value(PosSessionStorage::terminalTokenKey),
            QStringLiteral("tok-5"));

        // A copy of the entry for terminal 4 with its token removed. Selecting it must fail before
        // anything changes, so terminal 5 stays current.
        PosRestaurantAccess withoutToken = session.state().savedRestaurants.first();
        withoutToken.terminalToken.clear();
        await(session.selectSavedRestaurant(withoutToken));
        QCOMPARE(session.state().error,
            posLoginText("zh-CN", PosLoginText::restaurantCredentialsMissing));
        QCOMPARE(session.state().terminalId, qint64(5));
    }

    // The sign-in for terminal 7 is caught between its answer and its end, and the user moves to
    // terminal 9. The staff token was issued for 7, so it must not end up beside the terminal
    // token of 9 in the client or in the stores.
    void switchingRestaurantDuringASignInLeavesNoMixedCredentials()
    {
        SessionDevice device;
        device.seedSavedTerminals({ { 7, 3 }, { 9, 5 } });
        device.seedBinding(7, 3, "tok-7");
        device.acceptEveryTerminal();
        slowPrinterSync(device);
        device.cloud.on("POST", "/v2/pos/login", FakeReply::json(staffAnswer()));
        PosSessionController &session = device.start();
        QCOMPARE(session.state().terminalId, qint64(7));

        bool done = false;
        // The coroutine reaches its captures through the lambda object, so the lambda has to be a
        // named local that lives until `done` is set. Called as a temporary, it would be gone
        // after the first suspension.
        auto signIn = [&]() -> QCoro::Task<> {
            co_await session.login("en", "S01", PosLoginMethod::pin, "123456");
            done = true;
        };
        signIn();
        // The printer request proves that the login answer has been processed; switching before it
        // would test an earlier step.
        QTRY_COMPARE(device.cloud.requests("GET", "/v2/pos/restaurants/*/printers").size(), 1);
        session.chooseSavedRestaurant(9);
        QTRY_COMPARE(session.state().terminalId, qint64(9));
        // The interrupted sign-in has to run to its end before the stores are checked, since a
        // late write is exactly what could mix the credentials.
        QTRY_VERIFY(done);
        expectLockedOnlyOn(device, 9, "tok-9");
    }

    // Here the interruption hits the entry into a chosen restaurant. Terminal 12 is being taken
    // over when the user signs out, and the device must return to terminal 7 with "tok-7".
    void backWhileEnteringARestaurantLeavesNoMixedCredentials()
    {
        SessionDevice device;
        PosSessionController &session = boundDevice(device);
        const QJsonArray restaurants { QJsonObject { { "restaurant_id", 3 }, { "terminal_id", 7 } },
            QJsonObject { { "restaurant_id", 4 }, { "terminal_id", 12 },
                { "terminal_token", "tok-12" }, { "staff_session_token", "staff-12" } } };
        device.cloud.on("POST", "/v2/pos/login",
            FakeReply::json(staffAnswer({ { "restaurants", restaurants } })));
        await(session.login("en", "S01", PosLoginMethod::pin, "123456"));
        QCOMPARE(session.state().phase, PosSessionPhase::selectingRestaurant);

        // Slowed only now, because the step to be interrupted is the entry below and not the login
        // before it.
        slowPrinterSync(device);
        bool done = false;
        auto enter = [&]() -> QCoro::Task<> {
            co_await session.selectLoginRestaurant(session.state().pendingRestaurants.at(1));
            done = true;
        };
        enter();
        // The screen disables "Back" while the restaurant is being entered.
        QVERIFY(session.state().busy);
        QTRY_COMPARE(device.cloud.requests("GET", "/v2/pos/restaurants/*/printers").size(), 1);
        session.signOut();
        // The earlier binding is back in the state as soon as signOut() returns, while the
        // abandoned entry is still waiting for its printers.
        QCOMPARE(session.state().terminalId, qint64(7));
        QTRY_VERIFY(done);
        expectLockedOnlyOn(device, 7, "tok-7");
    }

    void answersOfAnEndedSessionAreDropped_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("sign-out") << 0;
        QTest::newRow("another restaurant") << 1;
        QTest::newRow("unpair") << 2;
    }

    // In contrast to the tests above, the login answer itself is delayed, so the session changes
    // while the request is under way. An answer that arrives afterwards belongs to a session that
    // has ended and must have no effect.
    void answersOfAnEndedSessionAreDropped()
    {
        QFETCH(int, change);
        SessionDevice device;
        PosSessionController &session = boundDevice(device);
        FakeReply slow = FakeReply::json(staffAnswer());
        slow.delayMs = 200;
        device.cloud.on("POST", "/v2/pos/login", slow);
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await session.login("en", "S01", PosLoginMethod::pin, "123456");
            done = true;
        };
        run();
        // Waits until the request has reached the cloud; a change made earlier could prevent it
        // from being sent at all.
        QTRY_COMPARE(device.cloud.requests("POST", "/v2/pos/login").size(), 1);
        QVERIFY(session.state().busy);
        // The second case selects the only saved entry, terminal 7 itself. Even choosing the same
        // terminal again counts as a new session and makes the pending answer void.
        if (change == 0)
            session.signOut();
        else if (change == 1)
            await(session.selectSavedRestaurant(session.state().savedRestaurants.first()));
        else
            await(session.unpair());
        // A copy, so that it still holds the state from before the late answer. Busy must already
        // be cleared here, since the abandoned login no longer may do so.
        const PosSessionState afterChange = session.state();
        QVERIFY(!afterChange.busy);
        QTRY_VERIFY(done);
        QCOMPARE(session.state(), afterChange);
        QVERIFY(!device.scope->read(posApiClientProvider));
        QVERIFY(!device.secrets().values.contains(PosSessionStorage::staffSessionTokenKey));
        // A dropped answer starts none of the later steps, so no printers are requested.
        QVERIFY(device.cloud.requests("GET", "/v2/pos/restaurants/*/printers").isEmpty());
    }

    // When the secret store refuses writes, the credentials live in memory for this run. Pairing
    // and sign-in still work, and the price is that nothing is kept for the next start.
    void withoutAKeychainTheTerminalPairsAndSignsInForTheRun()
    {
        SessionDevice device;
        device.refuseSecretWrites();
        const QJsonObject terminal { { "id", 7 }, { "restaurant_id", 3 } };
        device.cloud.on("POST", "/v2/pos/terminals/pair",
            FakeReply::json({ { "terminal_token", "tok-7" }, { "terminal", terminal } }));
        device.cloud.on("POST", "/v2/pos/login", FakeReply::json(staffAnswer()));
        device.cloud.on("GET", "/v2/pos/restaurants/*/printers", FakeReply::json({}));
        PosSessionController &session = device.start();
        await(session.pair("en", "123"));
        QCOMPARE(session.state().phase, PosSessionPhase::locked);
        await(session.login("en", "ana@casa.example", PosLoginMethod::password, "pw", true));
        QCOMPARE(session.state().phase, PosSessionPhase::authenticated);
        // The login carries the token received by pairing, which can only have come from memory.
        QCOMPARE(device.cloud.requests("POST", "/v2/pos/login").first().header("X-Terminal-Token"),
            QByteArray("tok-7"));
        QVERIFY(device.secrets().values.isEmpty());
        // The secrets must not fall back to the plain settings file either. The password is
        // searched for with its quotes, because two bare letters could turn up inside unrelated
        // text.
        for (const char *secret : { "tok-7", "staff-tok", "\"pw\"" })
            QVERIFY2(!device.settingsFileContains(secret), secret);
    }

private:
    QTemporaryDir m_settingsDir;
};

// A QCoreApplication is enough here, and its event loop drives the coroutines and the delayed
// replies.
QTEST_GUILESS_MAIN(TestSessionSignIn)
#include "tst_session_sign_in.moc"
