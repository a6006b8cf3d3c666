/*
 * Drives the sign-in page state the way a screen would and checks what it shows, which field it
 * wants focused and what reaches the service. LoginScreen joins a seeded device, a scripted
 * session and a page; tests change the session through script(), press keys on the page and read
 * the requests recorded by the fake cloud. Sign-in replies arrive through the event loop, so their
 * results are awaited with waitForRequest or the QTRY macros, while page changes are checked at
 * once. The last tests attach the restaurant choice panel and the saved restaurant picker to the
 * same kind of session.
 */
#include "auth_screens_fixture.h"
#include "features/auth/presentation/pos_login_page_state.h"
#include "features/auth/presentation/pos_restaurant_choice_state.h"
#include "shared/i18n/pos_i18n.h"

#include <QSignalSpy>

using namespace quorvale;
using namespace quorvale::test;
using Mode = PosLoginPageState::LoginMode;
using Target = PosLoginPageState::PinInputTarget;

namespace {

// PIN and password sign-in both post here; the body tells them apart, with staff_no and pin for
// one and email and password for the other.
const QString kStaffPath = QStringLiteral("/v2/pos/login");

// A paired terminal, locked, as the sign-in page finds it.
struct LoginScreen {
    // The optional record is applied before the page receives the session. The page copies saved
    // values into its fields only once, so a record scripted after construction would come too
    // late to fill them.
    LoginScreen(const std::function<void(PosSessionState &)> &record = {})
    {
        device.seedBinding(7, 3, QStringLiteral("tok-7"));
        device.acceptEveryTerminal();
        session = &device.startScripted();
        if (record)
            session->script(record);
        page.setLangCode(QStringLiteral("en"));
        page.setSession(session);
    }
    // Takes the on-screen keypad's path, where "back" and "clear" are keys with names. Hardware
    // keys go through handlePinFormKey instead.
    void type(const QStringList &keys)
    {
        for (const QString &key : keys)
            page.pressLoginKey(key);
    }

    // Members are destroyed in reverse order, so the page goes before the device that started its
    // session. The session pointer is only borrowed; this struct never deletes it.
    ScreenDevice device;
    ScriptedSession *session = nullptr;
    PosLoginPageState page;
};

// A sign-in answer that names a single terminal. With it the session reaches authenticated
// directly, without passing through a restaurant choice.
QJsonObject oneRestaurantAnswer()
{
    return {{"staff_session_token", "staff-tok"},
            {"staff", QJsonObject{{"display_name", "Ana"}, {"staff_no", "A01"}}},
            {"terminal", terminalJson(7, 3, "Front", "Casa")}};
}

} // namespace

class TestLoginPageState : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the settings directory is prepared before any session
    // starts.
    void initTestCase() { prepareSessionTests(m_settingsDir); }

    // The rows spell out two separate rules. Password mode needs both the flag and a saved
    // password; one without the other stays on the PIN. The input target depends only on the login
    // id: any saved id moves it to the PIN, even when the page opens in password mode.
    void hydration_data()
    {
        QTest::addColumn<QString>("savedLoginId");
        QTest::addColumn<QString>("savedPassword");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<Target>("target");

        QTest::newRow("nothing saved") << "" << "" << false << Mode::pin << Target::staffNumber;
        QTest::newRow("login id only: the first digits go into the PIN")
            << "A01" << "" << false << Mode::pin << Target::pin;
        QTest::newRow("remembered password") << "boss@casa.example" << "secret" << true
                                             << Mode::password << Target::pin;
        QTest::newRow("remember flag without a password stays on the PIN")
            << "A01" << "" << true << Mode::pin << Target::pin;
        QTest::newRow("password without the flag") << "A01" << "secret" << false << Mode::pin
                                                   << Target::pin;
    }

    void hydration()
    {
        QFETCH(QString, savedLoginId);
        QFETCH(QString, savedPassword);
        QFETCH(bool, remember);
        LoginScreen screen([&](PosSessionState &s) {
            s.savedLoginId = savedLoginId;
            s.savedPassword = savedPassword;
            s.rememberPassword = remember;
        });
        PosLoginPageState &page = screen.page;
        QVERIFY(page.hydrated());
        QTEST(page.mode(), "mode");
        QTEST(page.pinInputTarget(), "target");
        // As stored, not normalised: an e-mail address shows unchanged in the staff number.
        QCOMPARE(page.pinLogin()->text(), savedLoginId);
        QCOMPARE(page.account()->text(), savedLoginId);
        QCOMPARE(page.password()->text(), savedPassword);
        QCOMPARE(page.rememberPassword(), remember);

        // Later saved values do not refill the fields while the page lives.
        screen.session->script([](PosSessionState &s) { s.savedLoginId = QStringLiteral("Z9"); });
        QCOMPARE(page.pinLogin()->text(), savedLoginId);
    }

    // A page given a session that is still loading must leave its fields empty, then fill them
    // when the phase changes, without a second setSession call.
    void hydrationWaitsForTheSessionToLoad()
    {
        LoginScreen screen;
        // A second page is needed because the one inside LoginScreen took its values during
        // construction.
        PosLoginPageState page;
        screen.session->script([](PosSessionState &s) {
            s.phase = PosSessionPhase::loading;
            s.savedLoginId = QStringLiteral("A01");
        });
        page.setSession(screen.session);
        QVERIFY(!page.hydrated());
        QVERIFY(page.pinLogin()->text().isEmpty());
        screen.session->script([](PosSessionState &s) { s.phase = PosSessionPhase::locked; });
        QVERIFY(page.hydrated());
        QCOMPARE(page.pinLogin()->text(), QStringLiteral("A01"));
    }

    // The rows share one rule: a key that really changes the staff number empties the PIN, since
    // the digits belonged to the old number. A refused key, or back and clear on an empty field,
    // changes nothing and so keeps "12".
    void keyPresses_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expectedStaff");
        QTest::addColumn<QString>("expectedPin");

        // Exactly at the length limit, so one more character is refused, while back still works
        // and leaves 31.
        const QString thirtyTwo(32, QLatin1Char('7'));
        // Each row starts with "12" already typed into the PIN.
        QTest::newRow("staff: letters in upper case, the PIN emptied")
            << "" << Target::staffNumber << QStringList{"a", "0", "-", "b"} << "A0-B" << "";
        QTest::newRow("staff: refused key keeps the PIN")
            << "A1" << Target::staffNumber << QStringList{"#", " ", ""} << "A1" << "12";
        QTest::newRow("staff: back") << "A12" << Target::staffNumber << QStringList{"back"}
                                     << "A1" << "";
        QTest::newRow("staff: back on empty keeps the PIN")
            << "" << Target::staffNumber << QStringList{"back", "clear"} << "" << "12";
        QTest::newRow("staff: clear") << "A12" << Target::staffNumber << QStringList{"clear"} << ""
                                      << "";
        QTest::newRow("staff: 32 characters take no more")
            << thirtyTwo << Target::staffNumber << QStringList{"8"} << thirtyTwo << "12";
        QTest::newRow("staff: 32 characters, back removes one")
            << thirtyTwo << Target::staffNumber << QStringList{"back"} << thirtyTwo.left(31) << "";
        // The first accepted key rewrites the whole text: letters go to upper case, the dots and
        // the at sign drop out, and then the 1 is added.
        QTest::newRow("staff: an e-mail address is normalised on the first edit")
            << "ana.b@casa.example" << Target::staffNumber << QStringList{"1"}
            << "ANABCASAEXAMPLE1" << "";
        QTest::newRow("staff: a refused key leaves the e-mail address as it is")
            << "ana@casa" << Target::staffNumber << QStringList{"@"} << "ana@casa" << "12";
        // "12" takes 3, 4, 5 and 6 and is full; the 7 is dropped rather than pushing out an
        // earlier digit.
        QTest::newRow("pin: digits up to six")
            << "A1" << Target::pin << QStringList{"3", "4", "5", "6", "7"} << "A1" << "123456";
        QTest::newRow("pin: back") << "A1" << Target::pin << QStringList{"back"} << "A1" << "1";
        QTest::newRow("pin: back twice more than typed")
            << "A1" << Target::pin << QStringList{"back", "back", "back"} << "A1" << "";
        QTest::newRow("pin: clear") << "A1" << Target::pin << QStringList{"clear", "9"} << "A1"
                                    << "9";
    }

    void keyPresses()
    {
        QFETCH(QString, staff);
        QFETCH(Target, target);
        QFETCH(QStringList, keys);
        LoginScreen screen;
        PosLoginPageState &page = screen.page;
        // The staff number is set before the PIN is typed, and the target is switched only
        // afterwards. Switching must keep the digits, or the rows that expect "12" would fail.
        page.pinLogin()->setText(staff);
        page.changePinInputTarget(Target::pin);
        screen.type({"1", "2"});
        page.changePinInputTarget(target);
        screen.type(keys);
        QTEST(page.pinLogin()->text(), "expectedStaff");
        QTEST(page.pin(), "expectedPin");
        // Typing never moves the target, not even when the sixth digit fills the PIN.
        QCOMPARE(page.pinInputTarget(), target);
    }

    // Each character of texts belongs to the key at the same position. The handled list holds the
    // expected return values: true when the page used the key, false when it leaves the key to
    // others.
    void hardwareKeys_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QList<bool>>("handled");
        QTest::addColumn<QString>("expectedStaff");
        QTest::addColumn<QString>("expectedPin");
        QTest::addColumn<Target>("expectedTarget");

        const int letter = Qt::Key_A;
        QTest::newRow("a 1 - b on the staff number")
            << Target::staffNumber << QList<int>{letter, Qt::Key_1, Qt::Key_Minus, Qt::Key_B}
            << "a1-b" << QList<bool>{true, true, true, true} << "A1-B" << "" << Target::staffNumber;
        QTest::newRow("space and number sign pass on")
            << Target::staffNumber << QList<int>{Qt::Key_Space, Qt::Key_NumberSign} << " #"
            << QList<bool>{false, false} << "" << "" << Target::staffNumber;
        // The same letter and minus are accepted on the staff number; the PIN takes digits only
        // and reports the rest as not handled.
        QTest::newRow("a letter on the PIN passes on")
            << Target::pin << QList<int>{letter, Qt::Key_Minus} << "a-" << QList<bool>{false, false}
            << "" << "" << Target::pin;
        QTest::newRow("digits on the PIN") << Target::pin << QList<int>{Qt::Key_4, Qt::Key_2}
                                           << "42" << QList<bool>{true, true} << "" << "42"
                                           << Target::pin;
        QTest::newRow("Enter on the staff number moves to the PIN")
            << Target::staffNumber << QList<int>{Qt::Key_Return} << "\r" << QList<bool>{true} << ""
            << "" << Target::pin;
        // Three presses go from staff number to PIN, back, and to the PIN again, so an odd count
        // ends on the other field.
        QTest::newRow("Tab flips both ways")
            << Target::staffNumber << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << "\t\t\t"
            << QList<bool>{true, true, true} << "" << "" << Target::pin;
        QTest::newRow("Escape and Backspace on the staff number")
            << Target::staffNumber << QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_Backspace}
            << "ab\b" << QList<bool>{true, true, true} << "A" << "" << Target::staffNumber;
        QTest::newRow("Escape empties the PIN")
            << Target::pin << QList<int>{Qt::Key_1, Qt::Key_2, Qt::Key_Escape} << "12\x1b"
            << QList<bool>{true, true, true} << "" << "" << Target::pin;
        // The Enter is still reported as handled, yet the five digits stay and no error or request
        // is expected. Calling submit() with a short PIN behaves differently, as a later test
        // shows.
        QTest::newRow("Enter with five digits does nothing")
            << Target::pin << QList<int>{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                                         Qt::Key_Enter}
            << "12345\r" << QList<bool>{true, true, true, true, true, true} << "" << "12345"
            << Target::pin;
    }

    void hardwareKeys()
    {
        QFETCH(Target, target);
        QFETCH(QList<int>, keys);
        QFETCH(QString, texts);
        QFETCH(QList<bool>, handled);
        LoginScreen screen;
        PosLoginPageState &page = screen.page;
        page.changePinInputTarget(target);
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(page.handlePinFormKey(keys.at(i), texts.mid(i, 1)), handled.at(i));
        QTEST(page.pinLogin()->text(), "expectedStaff");
        QTEST(page.pin(), "expectedPin");
        QTEST(page.pinInputTarget(), "expectedTarget");
        // Holds for every row, including the two that press Enter: moving on and an incomplete PIN
        // must not contact the service.
        QVERIFY(screen.device.cloud.requests("POST", kStaffPath).isEmpty());
    }

    void enterWithSixDigitsSignsIn()
    {
        LoginScreen screen;
        screen.device.cloud.on("POST", kStaffPath, FakeReply::json(oneRestaurantAnswer()));
        PosLoginPageState &page = screen.page;
        // Relies on a fresh page starting on the staff number; the carriage return then moves to
        // the PIN. For "a" the loop passes code 97, not Qt::Key_A, which is 65, so the text
        // argument is what carries the letter.
        for (const QChar c : QStringLiteral("a01\r123456"))
            page.handlePinFormKey(c == u'\r' ? int(Qt::Key_Return) : int(c.unicode()), c);
        QVERIFY(page.handlePinFormKey(Qt::Key_Enter, QStringLiteral("\r")));
        // The PIN empties at once, while the request runs.
        QVERIFY(page.pin().isEmpty());
        // The request leaves asynchronously, so it has to be awaited before its body can be read.
        const RecordedRequest sent = waitForRequest(screen.device.cloud, "POST", kStaffPath);
        QCOMPARE(sent.json().value("staff_no").toString(), QStringLiteral("A01"));
        QCOMPARE(sent.json().value("pin").toString(), QStringLiteral("123456"));
        QTRY_COMPARE(screen.session->state().phase, PosSessionPhase::authenticated);
    }

    // Checks that a running sign-in blocks a second one. The delayed reply keeps the page busy
    // while the following steps run one after another without waiting for it.
    void submitWhileBusyStartsNothing()
    {
        LoginScreen screen;
        FakeReply slow = FakeReply::json(oneRestaurantAnswer());
        slow.delayMs = 300;
        screen.device.cloud.on("POST", kStaffPath, slow);
        PosLoginPageState &page = screen.page;
        page.pinLogin()->setText(QStringLiteral("A01"));
        page.changePinInputTarget(Target::pin);
        screen.type({"1", "2", "3", "4", "5", "6"});
        page.submit();
        QVERIFY(page.busy());
        QCOMPARE(page.submitLabel(), QStringLiteral("Signing in..."));
        // Digits typed during the request stay; Enter with six of them starts no second sign-in
        // and, like any submission, empties them.
        screen.type({"6", "5", "4", "3", "2", "1"});
        QCOMPARE(page.pin(), QStringLiteral("654321"));
        QVERIFY(page.handlePinFormKey(Qt::Key_Return, QStringLiteral("\r")));
        QVERIFY(page.pin().isEmpty());
        // Two digits are too few for a sign-in, but submit() empties them just as it empties a
        // full PIN.
        screen.type({"7", "7"});
        page.submit();
        QVERIFY(page.pin().isEmpty());
        // Nor does a mode change while busy.
        page.changeMode(Mode::password);
        QCOMPARE(page.mode(), Mode::pin);
        QTRY_COMPARE(screen.session->state().phase, PosSessionPhase::authenticated);
        // Counted only after the session is authenticated, so a second request started by one of
        // the earlier attempts would be seen here.
        QCOMPARE(screen.device.cloud.requests("POST", kStaffPath).size(), 1);
        QCOMPARE(page.submitLabel(), QStringLiteral("Enter cashier"));
    }

    // A wrong PIN, retyped and entered again while the first attempt still runs: when the
    // service refuses it, the dots are empty and the staff number stays for the next try.
    void failedSignInLeavesEmptyDots()
    {
        LoginScreen screen;
        FakeReply refused = FakeReply::error(401, QStringLiteral("INVALID_CREDENTIALS"),
                                             QStringLiteral("Staff number or PIN is wrong."));
        refused.delayMs = 300;
        screen.device.cloud.on("POST", kStaffPath, refused);
        PosLoginPageState &page = screen.page;
        page.pinLogin()->setText(QStringLiteral("C100"));
        page.changePinInputTarget(Target::pin);
        screen.type({"1", "3", "5", "7", "9", "0"});
        page.submit();
        QVERIFY(page.busy());
        // These digits are typed during the first attempt, and the Enter below empties them.
        // Without that they would still fill the dots when the refusal arrives.
        screen.type({"1", "3", "5", "7", "9", "0"});
        QVERIFY(page.handlePinFormKey(Qt::Key_Enter, QStringLiteral("\r")));
        QTRY_VERIFY(!page.busy());
        QVERIFY(!page.error().isEmpty());
        // The accessible value gives the number of digits entered out of six, so it stands for the
        // dots without giving away the PIN.
        QCOMPARE(page.pinAccessibleValue(), QStringLiteral("0/6"));
        QCOMPARE(page.pinLogin()->text(), QStringLiteral("C100"));
        QCOMPARE(page.pinInputTarget(), Target::pin);
        // The second Enter was dropped, not held back to be sent once the first attempt had
        // failed.
        QCOMPARE(screen.device.cloud.requests("POST", kStaffPath).size(), 1);
    }

    // Unlike Enter, submit() does not ignore a short PIN: it empties the three digits and an error
    // appears. No request goes out, so the message comes from the terminal's own check and not
    // from the service.
    void shortPinShowsTheControllersMessageAndEmpties()
    {
        LoginScreen screen;
        PosLoginPageState &page = screen.page;
        page.pinLogin()->setText(QStringLiteral("A01"));
        page.changePinInputTarget(Target::pin);
        screen.type({"1", "2", "3"});
        page.submit();
        QVERIFY(page.pin().isEmpty());
        QVERIFY(!page.error().isEmpty());
        QCOMPARE(page.pinLogin()->text(), QStringLiteral("A01"));
        QVERIFY(screen.device.cloud.requests("POST", kStaffPath).isEmpty());
        // The error stays when the mode changes.
        page.changeMode(Mode::password);
        QVERIFY(!page.error().isEmpty());
    }

    void passwordSignIn()
    {
        LoginScreen screen;
        screen.device.cloud.on("POST", kStaffPath, FakeReply::json(oneRestaurantAnswer()));
        PosLoginPageState &page = screen.page;
        page.changeMode(Mode::password);
        page.account()->setText(QStringLiteral("boss@casa.example"));
        // The spaces around the password are deliberate: they must reach the service and stay in
        // the field, because trimming would change the secret.
        page.password()->setText(QStringLiteral(" pw "));
        page.setRememberPassword(true);
        // Tab from the password field goes back to the account; Enter there submits.
        QSignalSpy focus(&page, &PosLoginPageState::focusRequested);
        // The flag is false for Tab and true for Enter. takeFirst removes the signal it reads, so
        // each check below sees only the focus request of its own step.
        page.moveOnInPasswordForm(PosLoginPageState::passwordSecretNode, false);
        QCOMPARE(focus.takeFirst().first().toString(), PosLoginPageState::passwordAccountNode);
        page.moveOnInPasswordForm(PosLoginPageState::passwordAccountNode, true);
        QCOMPARE(focus.takeFirst().first().toString(), PosLoginPageState::passwordSecretNode);
        // An empty node name means that no field of the form has the focus; the page then starts
        // at the account instead of submitting.
        page.moveOnInPasswordForm(QString(), true);
        QCOMPARE(focus.takeFirst().first().toString(), PosLoginPageState::passwordAccountNode);
        // None of the three moves so far may have signed in. Only Enter on the password field
        // does, in the next step.
        QVERIFY(screen.device.cloud.requests("POST", kStaffPath).isEmpty());
        page.moveOnInPasswordForm(PosLoginPageState::passwordSecretNode, true);

        const RecordedRequest sent = waitForRequest(screen.device.cloud, "POST", kStaffPath);
        QCOMPARE(sent.json().value("email").toString(), QStringLiteral("boss@casa.example"));
        QCOMPARE(sent.json().value("password").toString(), QStringLiteral(" pw "));
        QTRY_COMPARE(screen.session->state().phase, PosSessionPhase::authenticated);
        QVERIFY(screen.session->state().rememberPassword);
        // Nothing is cleared by a password sign-in.
        QCOMPARE(page.password()->text(), QStringLiteral(" pw "));
    }

    // The target after a mode change is worked out anew from the trimmed staff number. The test
    // leaves it on the PIN beforehand, so the row with spaces proves that it really goes back.
    void modeChange_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<Target>("target");
        QTest::newRow("with a staff number the PIN is next") << "A1" << Target::pin;
        QTest::newRow("a staff number of spaces counts as none") << "  " << Target::staffNumber;
    }

    void modeChange()
    {
        QFETCH(QString, staff);
        LoginScreen screen;
        PosLoginPageState &page = screen.page;
        QSignalSpy focus(&page, &PosLoginPageState::focusRequested);
        page.changePinInputTarget(Target::pin);
        screen.type({"1", "2"});
        page.pinLogin()->setText(staff);
        // Drops any focus requests made while the page was being set up, so that the first one
        // left belongs to the mode change.
        focus.clear();
        page.changeMode(Mode::password);
        QCOMPARE(page.mode(), Mode::password);
        QVERIFY(page.pin().isEmpty());
        QTEST(page.pinInputTarget(), "target");
        // The extra parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the comma inside the braces.
        QCOMPARE(focus.takeFirst(),
                 (QVariantList{QString::fromLatin1(PosLoginPageState::passwordAccountNode), true}));
        page.changeMode(Mode::pin);
        QCOMPARE(focus.takeFirst(),
                 (QVariantList{QString::fromLatin1(PosLoginPageState::pinInputNode), true}));
        // The shown mode again changes nothing.
        page.changePinInputTarget(Target::pin);
        screen.type({"5"});
        // The digit 5 is the probe. A real mode change empties the PIN, so its survival shows that
        // choosing the current mode by name was ignored.
        page.chooseMode(QStringLiteral("pin"));
        QCOMPARE(page.pin(), QStringLiteral("5"));
    }

    // Covers a staff number that arrives as a whole text instead of key by key. " b-7x " loses its
    // spaces and becomes upper case, the old PIN goes, and the input moves on to the PIN.
    void staffNumberFromTheKeyboard()
    {
        LoginScreen screen;
        PosLoginPageState &page = screen.page;
        page.changePinInputTarget(Target::pin);
        screen.type({"1"});
        page.changePinInputTarget(Target::staffNumber);
        // Created after the target was switched, so the count of 1 covers replaceStaffNumber
        // alone.
        QSignalSpy focus(&page, &PosLoginPageState::focusRequested);
        page.replaceStaffNumber(QStringLiteral(" b-7x "));
        QCOMPARE(page.pinLogin()->text(), QStringLiteral("B-7X"));
        QVERIFY(page.pin().isEmpty());
        QCOMPARE(page.pinInputTarget(), Target::pin);
        QCOMPARE(focus.count(), 1);
        QCOMPARE(page.pinAccessibleValue(), QStringLiteral("0/6"));
        screen.type({"1", "2", "3"});
        QCOMPARE(page.pinAccessibleValue(), QStringLiteral("3/6"));
    }

    // A password filled in from storage must not become readable to whoever stands at the
    // terminal, so the toggle has no effect until the field is edited.
    void rememberedPasswordIsNeverRevealed()
    {
        LoginScreen screen([](PosSessionState &s) {
            s.savedLoginId = QStringLiteral("boss@casa.example");
            s.savedPassword = QStringLiteral("secret");
            s.rememberPassword = true;
        });
        PosLoginPageState &page = screen.page;
        QCOMPARE(page.mode(), Mode::password);
        QVERIFY(!page.passwordRevealAllowed());
        page.toggleShowPassword();
        QVERIFY(!page.showPassword());
        QVERIFY(page.obscurePassword());

        // Once edited, the field is the staff member's own typing again.
        page.password()->setText(QStringLiteral("other"));
        QVERIFY(page.passwordRevealAllowed());
        page.toggleShowPassword();
        QVERIFY(!page.obscurePassword());
        QCOMPARE(page.passwordToggleTooltip(), QStringLiteral("Hide password"));
        // A new password form starts hidden.
        page.changeMode(Mode::pin);
        page.changeMode(Mode::password);
        QVERIFY(page.obscurePassword());
        QCOMPARE(page.passwordToggleTooltip(), QStringLiteral("Show password"));
    }

    // Both names fall back when empty: the restaurant to its number, the terminal to a translated
    // label. A language change or a new session state must update them without attaching the
    // session again.
    void sidePaneTexts()
    {
        LoginScreen screen([](PosSessionState &s) {
            s.restaurantName.clear();
            s.restaurantId = 5;
            s.terminalName.clear();
        });
        PosLoginPageState &page = screen.page;
        QCOMPARE(page.restaurantTitle(), QStringLiteral("Restaurant #5"));
        QCOMPARE(page.terminalValue(), QStringLiteral("POS terminal"));
        page.setLangCode(QStringLiteral("es"));
        // Compared through the translation table, so a reworded Spanish text does not break this
        // test.
        QCOMPARE(page.terminalValue(), posT("es", "login.pos_terminal"));
        screen.session->script([](PosSessionState &s) {
            s.restaurantName = QStringLiteral("Casa");
            s.terminalName = QStringLiteral("Bar");
        });
        QCOMPARE(page.restaurantTitle(), QStringLiteral("Casa"));
        QCOMPARE(page.terminalValue(), QStringLiteral("Bar"));
    }

    // Follows the choice panel from an empty list through replaced lists and a busy session to
    // entering a restaurant. The selection is tied to the restaurant, not to its position in the
    // list.
    void restaurantChoice()
    {
        LoginScreen screen;
        PosRestaurantSelectPanelState panel;
        panel.setSession(screen.session);
        QVERIFY(!panel.canEnter());
        QCOMPARE(panel.selectedIndex(), -1);
        panel.back(); // an empty list still goes back

        PosRestaurantAccess a = access(3, "Casa", 7, "Front");
        // Empty names bring out the fallbacks in the tile texts, and the explicit currency shows
        // against the EUR that the first entry gets without naming one.
        PosRestaurantAccess b = access(4, "", 9, "", "USD");
        a.terminalToken = b.terminalToken = QStringLiteral("tok");
        a.staffSessionToken = b.staffSessionToken = QStringLiteral("staff");
        screen.session->script([&](PosSessionState &s) {
            s.phase = PosSessionPhase::selectingRestaurant;
            s.pendingRestaurants = {a, b};
        });
        QCOMPARE(panel.selectedIndex(), 0);
        const QVariantList tiles = panel.tiles();
        QCOMPARE(tiles.at(1).toMap().value("name").toString(), QStringLiteral("Restaurant #4"));
        QCOMPARE(tiles.at(1).toMap().value("detail").toString(), QStringLiteral("POS terminal · USD"));
        QCOMPARE(tiles.at(0).toMap().value("detail").toString(), QStringLiteral("Front · EUR"));
        QVERIFY(tiles.at(0).toMap().value("selected").toBool());

        panel.select(1);
        // A new list that still holds the choice keeps it; one without it starts at its first.
        screen.session->script([&](PosSessionState &s) { s.pendingRestaurants = {b, a}; });
        // Restaurant 4 was chosen at index 1 and now stands first, so the index follows it to 0.
        QCOMPARE(panel.selectedIndex(), 0);
        QCOMPARE(panel.selected()->restaurantId, qint64(4));
        screen.session->script([&](PosSessionState &s) {
            s.pendingRestaurants = {access(8, "X", 10), a};
        });
        // Restaurant 4 has gone, so the choice falls to the new first entry, 8, although
        // restaurant 3 is still in the list. Going back to the first list then drops 8 and selects
        // index 0 again.
        QCOMPARE(panel.selected()->restaurantId, qint64(8));
        screen.session->script([&](PosSessionState &s) { s.pendingRestaurants = {a, b}; });

        // While the session works the tiles ignore taps and neither button acts.
        screen.session->script([](PosSessionState &s) { s.busy = true; });
        panel.select(1);
        QCOMPARE(panel.selectedIndex(), 0);
        QVERIFY(!panel.canEnter());
        QVERIFY(!panel.canGoBack());
        // Had this call acted, the session would have left the choice phase, as the next test
        // shows for an idle session.
        panel.back();
        QCOMPARE(screen.session->state().phase, PosSessionPhase::selectingRestaurant);
        screen.session->script([](PosSessionState &s) { s.busy = false; });

        panel.select(1);
        panel.enter();
        QTRY_COMPARE(screen.session->state().phase, PosSessionPhase::authenticated);
        QCOMPARE(screen.session->state().restaurantId, qint64(4));
    }

    // Going back from the choice locks the session and drops the offered restaurants. The result
    // is checked without waiting, so it has to be in place when back() returns.
    void backSignsOut()
    {
        LoginScreen screen([](PosSessionState &s) {
            s.phase = PosSessionPhase::selectingRestaurant;
            s.pendingRestaurants = {access(3, "Casa", 7), access(4, "Mar", 8)};
            s.error = QStringLiteral("old");
        });
        PosRestaurantSelectPanelState panel;
        panel.setSession(screen.session);
        panel.back();
        QCOMPARE(screen.session->state().phase, PosSessionPhase::locked);
        QVERIFY(screen.session->state().pendingRestaurants.isEmpty());
        QVERIFY(panel.tiles().isEmpty());
    }

    void savedRestaurantPicker()
    {
        PosRestaurantAccess first = access(3, "Casa", 7, "Front");
        PosRestaurantAccess second = access(4, "", 8, "");
        // Shares terminal 8 with the entry before it but has other names, so it shows which of two
        // entries for one terminal is used.
        PosRestaurantAccess again = access(4, "Mar", 8, "Again");
        first.terminalToken = second.terminalToken = QStringLiteral("tok");
        LoginScreen screen([&](PosSessionState &s) { s.savedRestaurants = {first}; });
        PosSavedRestaurantPickerState picker;
        picker.setLangCode(QStringLiteral("en"));
        picker.setSession(screen.session);
        // One saved entry needs no list, so a plain card is shown. Its title and subtitle are
        // those of the session's current binding, not the "Casa" and "Front" of the saved entry.
        QVERIFY(!picker.usesDropDown());
        QCOMPARE(picker.cardTitle(), QStringLiteral("Restaurant 3"));
        QCOMPARE(picker.cardSubtitle(), QStringLiteral("Till 7"));

        screen.session->script([&](PosSessionState &s) {
            s.savedRestaurants = {first, second, again};
            s.terminalId = 99; // not saved: the first shows
        });
        QVERIFY(picker.usesDropDown());
        QCOMPARE(picker.currentIndex(), 0);
        const QVariantMap item = picker.items().at(1).toMap();
        QCOMPARE(item.value("title").toString(), QStringLiteral("Restaurant #4"));
        QCOMPARE(item.value("subtitle").toString(), QString());
        // The shown binding of a terminal missing from the list is still a switch.
        picker.choose(0);
        QTRY_COMPARE(screen.session->state().terminalId, qint64(7));
        QCOMPARE(picker.currentIndex(), 0);
        picker.choose(0); // the current one: nothing
        // The first binding saved for that terminal.
        picker.choose(2);
        QTRY_COMPARE(screen.session->state().terminalId, qint64(8));
        QCOMPARE(screen.session->state().terminalName, QString());
        QCOMPARE(picker.currentIndex(), 1);
    }

private:
    // A member rather than a local, so the directory lasts through all tests and is removed when
    // the test object is destroyed.
    QTemporaryDir m_settingsDir;
};

// Creates the application object before the test object; the waits for replies and state changes
// depend on its event loop.
QTEST_MAIN(TestLoginPageState)
#include "tst_login_page_state.moc"
