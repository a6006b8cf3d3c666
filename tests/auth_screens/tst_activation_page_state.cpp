/*
 * Tests the state behind the activation page without a window: which field gets the focus, where
 * an error shows, which store is chosen and what is sent to the service. Each case builds an
 * ActivationScreen, which joins the page state to a scripted session over a fake cloud, then calls
 * the page's methods as the view would. Calls go from the page to the session and on to the cloud,
 * and the answer comes back through the session's state, which the page reads. Refusals made
 * locally are checked at once, while anything that needs a reply is waited for with the QTRY
 * macros.
 */
#include "auth_screens_fixture.h"
#include "features/auth/presentation/terminal_activation_page_state.h"

#include <QSignalSpy>

using namespace quorvale;
using namespace quorvale::test;
using Mode = TerminalActivationPageState::ActivationMode;

namespace {

const QString kPairPath = QStringLiteral("/v2/pos/terminals/pair");
const QString kActivatePath = QStringLiteral("/v2/pos/terminals/activate-with-account");

// A terminal that was never paired, as the activation page finds it.
struct ActivationScreen {
    // The member initialisers run before this body, so the focus spy is already listening when the
    // page gets its session. Members are destroyed in reverse order, so the page goes before the
    // device that owns the session it points to.
    ActivationScreen()
    {
        session = &device.startScripted();
        page.setLangCode(QStringLiteral("en"));
        page.setSession(session);
    }
    // Returns the nodes asked for since the last call and empties the spy. A test must therefore
    // read it after each step whose focus requests should not count towards the next.
    QStringList focusedNodes()
    {
        QStringList out;
        for (const QVariantList &call : std::as_const(focus))
            out.append(call.first().toString());
        focus.clear();
        return out;
    }

    ScreenDevice device;
    ScriptedSession *session = nullptr;
    TerminalActivationPageState page;
    QSignalSpy focus{&page, &TerminalActivationPageState::focusRequested};
};

// The restaurant is always 3; only the terminal id differs between cases.
QJsonObject pairedAnswer(qint64 terminalId)
{
    return {{"terminal_token", "tok"},
            {"terminal", terminalJson(terminalId, 3, "Front", "Casa")}};
}

} // namespace

class TestActivationPageState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { prepareSessionTests(m_settingsDir); }

    // Checked straight after the start, before any event is processed: an unpaired terminal needs
    // no reply from the service to show its first form. A restaurant id of 0 stands for no store
    // chosen.
    void startsInAccountModeWithoutAStore()
    {
        ActivationScreen screen;
        QCOMPARE(screen.session->state().phase, PosSessionPhase::unpaired);
        QCOMPARE(screen.page.mode(), Mode::account);
        QCOMPARE(screen.page.restaurantId(), qint64(0));
        QCOMPARE(screen.page.submitLabel(), QStringLiteral("Activate terminal"));
        QCOMPARE(screen.page.methodValue(), QStringLiteral("Admin account"));
        screen.page.setLangCode(QStringLiteral("zh-TW"));
        // Traditional Chinese shows the simplified text.
        QCOMPARE(screen.page.methodValue(), QStringLiteral("管理员账号"));
    }

    // The code in the first row has a space on each side, to show that it is trimmed before it is
    // sent and not refused for them.
    void codeActivation_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("focusesTheField");
        QTest::addColumn<bool>("sent");
        QTest::newRow("a code") << " 123456 " << false << true;
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("spaces count as empty") << "   " << true << false;
    }

    void codeActivation()
    {
        QFETCH(QString, code);
        QFETCH(bool, focusesTheField);
        QFETCH(bool, sent);
        ActivationScreen screen;
        screen.device.cloud.on("POST", kPairPath, FakeReply::json(pairedAnswer(7)));
        screen.page.changeMode(Mode::code);
        // Changing the mode asks for the focus by itself. Reading it here clears the spy, so the
        // comparison after submit sees only what submit asked for.
        QCOMPARE(screen.focusedNodes(), QStringList{TerminalActivationPageState::codeNode});
        screen.page.code()->setText(code);
        screen.page.submit();
        // There is no waiting here: an empty code is refused inside submit, before any request is
        // made, and the focus goes back to the field in the same call.
        QCOMPARE(screen.focusedNodes(),
                 focusesTheField ? QStringList{TerminalActivationPageState::codeNode} : QStringList{});
        if (!sent) {
            // The session holds a single error text; the page decides where it belongs. An error
            // about the code must show under the code field and not a second time as the general
            // one.
            QCOMPARE(screen.page.codeError(), screen.session->state().error);
            QVERIFY(!screen.page.codeError().isEmpty());
            QVERIFY(screen.page.generalError().isEmpty());
            // The code's error shows nowhere in account mode.
            screen.page.changeMode(Mode::account);
            QVERIFY(screen.page.accountError().isEmpty());
            QVERIFY(screen.page.generalError().isEmpty());
            QVERIFY(screen.device.cloud.requests("POST", kPairPath).isEmpty());
            return;
        }
        const RecordedRequest request = waitForRequest(screen.device.cloud, "POST", kPairPath);
        // The row's " 123456 " arrives as "123456".
        QCOMPARE(request.json().value("pairing_code").toString(), QStringLiteral("123456"));
        QTRY_COMPARE(screen.session->state().phase, PosSessionPhase::locked);
    }

    // The fields are checked in the order account, password, terminal name, and the first one
    // missing takes both the focus and the error. In the last row the three spaces pass as a
    // password because it is not trimmed, so the empty terminal name is the one reported.
    void accountActivationFocusesTheFirstMissingField_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("errorOf");

        QTest::newRow("all empty") << "" << "" << "" << "activation_email" << "account";
        QTest::newRow("account of spaces") << "  " << "pw" << "Bar" << "activation_email"
                                           << "account";
        QTest::newRow("no password") << "boss" << "" << "Bar" << "activation_password"
                                     << "password";
        QTest::newRow("terminal name of spaces")
            << "boss" << "pw" << "   " << "activation_terminal_name" << "terminal";
        QTest::newRow("a password of spaces counts as present")
            << "boss" << "   " << "" << "activation_terminal_name" << "terminal";
    }

    void accountActivationFocusesTheFirstMissingField()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, terminal);
        QFETCH(QString, errorOf);
        ActivationScreen screen;
        screen.page.email()->setText(account);
        screen.page.password()->setText(password);
        screen.page.terminalName()->setText(terminal);
        screen.page.submit();
        // Joining the names also catches a surplus request: two nodes would give
        // "activation_email,activation_password", which matches no row. QTEST reads the expected
        // value from the "node" column itself.
        QTEST(screen.focusedNodes().join(','), "node");
        const QString error = screen.session->state().error;
        QVERIFY(!error.isEmpty());
        // The same session error is compared with all three fields, so it has to appear under the
        // one named by errorOf and leave the other two empty.
        QCOMPARE(screen.page.accountError(), errorOf == "account" ? error : QString());
        QCOMPARE(screen.page.passwordError(), errorOf == "password" ? error : QString());
        QCOMPARE(screen.page.terminalNameError(), errorOf == "terminal" ? error : QString());
        QVERIFY(screen.page.generalError().isEmpty());
        QVERIFY(screen.device.cloud.requests("POST", kActivatePath).isEmpty());
    }

    // Activation by account can take two requests: the first is answered with a list of stores,
    // the second repeats the form with the chosen store's id.
    void storeChoice()
    {
        ActivationScreen screen;
        const QJsonArray restaurants{
            QJsonObject{{"restaurant_id", 3}, {"restaurant_name", "Casa"}, {"currency", "MXN"}},
            QJsonObject{{"restaurant_id", 4}, {"restaurant_name", ""}}};
        screen.device.cloud.on("POST", kActivatePath, [restaurants](const RecordedRequest &request) {
            // The answer depends only on whether the request names a restaurant, so the first
            // submit must not send one, or the list would never appear.
            if (!request.json().contains("restaurant_id"))
                return FakeReply::json(
                    {{"status", "restaurant_selection_required"}, {"restaurants", restaurants}});
            return FakeReply::json(pairedAnswer(11));
        });
        TerminalActivationPageState &page = screen.page;
        page.email()->setText(QStringLiteral("boss@casa.example"));
        page.password()->setText(QStringLiteral("pw"));
        page.terminalName()->setText(QStringLiteral("Bar till"));
        page.submit();
        QTRY_VERIFY(page.choosingStore());
        // Having to choose a store is not a phase of its own: the terminal counts as unpaired
        // until the second answer arrives.
        QCOMPARE(screen.session->state().phase, PosSessionPhase::unpaired);
        QCOMPARE(page.submitLabel(), QStringLiteral("Bind selected store and continue"));
        QVariantList tiles = page.tiles();
        QCOMPARE(tiles.size(), 2);
        // The first store is selected without a click, so submitting at once would send 3. The
        // second has an empty name and falls back to one made from its id.
        QVERIFY(tiles.at(0).toMap().value("selected").toBool());
        QCOMPARE(tiles.at(0).toMap().value("currency").toString(), QStringLiteral("MXN"));
        QCOMPARE(tiles.at(1).toMap().value("name").toString(), QStringLiteral("Restaurant #4"));
        QCOMPARE(page.restaurantIdToSend(), qint64(3));

        page.selectRestaurant(4);
        QVERIFY(page.tiles().at(1).toMap().value("selected").toBool());
        QVERIFY(!page.tiles().at(0).toMap().value("selected").toBool());
        // Switching the mode and back selects the first store again.
        page.changeMode(Mode::code);
        QCOMPARE(page.submitLabel(), QStringLiteral("Activate terminal"));
        page.changeMode(Mode::account);
        QCOMPARE(page.restaurantIdToSend(), qint64(3));

        // The mode switch has put the selection back to 3, so store 4 has to be chosen again
        // before submitting.
        page.selectRestaurant(4);
        page.submit();
        QTRY_COMPARE(screen.session->state().phase, PosSessionPhase::locked);
        const auto sent = screen.device.cloud.requests("POST", kActivatePath);
        // Two requests in all: switching modes and choosing tiles send nothing. The second one
        // carries the email and terminal name again from fields that the switch left filled.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).json().value("restaurant_id").toInt(), 4);
        QCOMPARE(sent.at(1).json().value("email").toString(), QStringLiteral("boss@casa.example"));
        QCOMPARE(sent.at(1).json().value("terminal_name").toString(), QStringLiteral("Bar till"));
    }

    // The reply is held back for 300 ms, so the second activation and the mode switch, both called
    // without returning to the event loop, fall while the first request is still under way.
    void busyRefusesASecondActivationAndTheModeSwitch()
    {
        ActivationScreen screen;
        FakeReply slow = FakeReply::json(pairedAnswer(7));
        slow.delayMs = 300;
        screen.device.cloud.on("POST", kPairPath, slow);
        TerminalActivationPageState &page = screen.page;
        page.changeMode(Mode::code);
        page.code()->setText(QStringLiteral("123456"));
        page.activateWithCode();
        // The page is busy as soon as the call returns, before the request has been answered; this
        // is what blocks the second call.
        QVERIFY(page.busy());
        QCOMPARE(page.submitLabel(), QStringLiteral("Activating..."));
        page.activateWithCode();
        page.changeMode(Mode::account);
        QCOMPARE(page.mode(), Mode::code);
        QTRY_COMPARE(screen.session->state().phase, PosSessionPhase::locked);
        // Counted only after the phase has changed, when the first activation has run to its end.
        QCOMPARE(screen.device.cloud.requests("POST", kPairPath).size(), 1);
    }

    // A code of "1" is not empty, so it passes the local check and the refusal comes from the
    // service. Such an error belongs to no field, which is why it stays visible when the mode
    // changes.
    void generalErrorShowsInBothModes()
    {
        ActivationScreen screen;
        screen.device.cloud.on("POST", kPairPath,
                               FakeReply::error(410, "PAIRING_CODE_EXPIRED", "expired"));
        TerminalActivationPageState &page = screen.page;
        page.changeMode(Mode::code);
        page.code()->setText(QStringLiteral("1"));
        page.submit();
        QTRY_VERIFY(!page.generalError().isEmpty());
        QVERIFY(page.codeError().isEmpty());
        page.changeMode(Mode::account);
        QCOMPARE(page.generalError(), screen.session->state().error);
    }

    // The flag tells Enter (true) from Tab (false). Tab goes from the account to the password, to
    // the terminal name and round to the account again; a node the form does not know also leads
    // to the account, even with Enter.
    void tabAndEnterInTheAccountForm()
    {
        ActivationScreen screen;
        TerminalActivationPageState &page = screen.page;
        using S = TerminalActivationPageState;
        page.moveOnInAccountForm(S::emailNode, false);
        page.moveOnInAccountForm(S::passwordNode, false);
        page.moveOnInAccountForm(S::terminalNameNode, false);
        page.moveOnInAccountForm(QString(), true);
        QCOMPARE(screen.focusedNodes(),
                 (QStringList{S::passwordNode, S::terminalNameNode, S::emailNode, S::emailNode}));
        QVERIFY(screen.session->state().error.isEmpty());
        // Enter on the terminal name submits: the empty form is refused under the account.
        page.moveOnInAccountForm(S::terminalNameNode, true);
        QCOMPARE(screen.focusedNodes(), QStringList{S::emailNode});
        QVERIFY(!page.accountError().isEmpty());
    }

    // Leaving the account form hides the password again, so one that was made visible is not still
    // readable on return.
    void passwordToggle()
    {
        ActivationScreen screen;
        TerminalActivationPageState &page = screen.page;
        QCOMPARE(page.passwordToggleTooltip(), QStringLiteral("Show password"));
        page.toggleShowPassword();
        QVERIFY(page.showPassword());
        QCOMPARE(page.passwordToggleTooltip(), QStringLiteral("Hide password"));
        page.changeMode(Mode::code);
        page.changeMode(Mode::account);
        QVERIFY(!page.showPassword());
    }

private:
    // A member, so the folder outlives every case that uses the settings prepared in initTestCase.
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestActivationPageState)
#include "tst_activation_page_state.moc"
