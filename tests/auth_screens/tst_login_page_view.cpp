/*
 * Works the sign-in, restaurant choice, unpairing and activation screens through clicks and key
 * presses, against a scripted cloud held by a ScreenDevice. A test seeds the device's bindings and
 * scripts the login reply if it needs one, then builds the harness, so the app starts with that
 * data in place. Results are read in three places: the text and geometry of items, the request the
 * cloud recorded and the session's state. Changes that arrive through the event loop are awaited
 * with the QTRY macros; plain checks are for what must already hold.
 */
#include "auth_app_harness.h"
#include "features/auth/data/pos_session_storage.h"
#include "features/auth/domain/pos_login_text.h"

#include <QJsonArray>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin has to be referenced from the executable, or the linker can drop
// it and the module's import fails at run time.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString kLoginPath = QStringLiteral("/v2/pos/login");

QJsonObject staffAnswer(const QJsonArray &restaurants = {})
{
    // Terminal 7 of restaurant 3 is the binding pairDevice seeds, so the answer agrees with what
    // the device has stored.
    QJsonObject answer{{"staff_session_token", "staff-tok"},
                       {"staff", QJsonObject{{"display_name", "Ana"}, {"staff_no", "A01"}}},
                       {"terminal", terminalJson(7, 3, "Front", "Casa")}};
    // Without restaurants the key is left out altogether, not sent as an empty array.
    if (!restaurants.isEmpty())
        answer.insert("restaurants", restaurants);
    return answer;
}

// A terminal bound to restaurant 3 (terminal 7) and, when `twoBindings`, also to restaurant 4
// (terminal 8).
void pairDevice(ScreenDevice &device, bool twoBindings)
{
    // Terminal 7 is the binding in use at the start, also when two are saved.
    device.seedBinding(7, 3, QStringLiteral("tok-7"));
    device.acceptEveryTerminal();
    if (!twoBindings)
        return;
    // The order in the saved list matters: the picker is addressed by position, so restaurant 4
    // with terminal 8 has to stay at index 1.
    PosRestaurantAccess first = access(3, QStringLiteral("Restaurant 3"), 7, QStringLiteral("Till 7"));
    PosRestaurantAccess second = access(4, QStringLiteral("Mar"), 8, QStringLiteral("Bar"));
    device.seedSavedList(QJsonArray{first.toJson(), second.toJson()});
    // Each saved terminal has its own token under a key made from its id. After a switch to
    // terminal 8, requests must carry tok-8.
    device.seedSecret(PosSessionStorage::secureRestaurantTokenKey(7), QStringLiteral("tok-7"));
    device.seedSecret(PosSessionStorage::secureRestaurantTokenKey(8), QStringLiteral("tok-8"));
}

QString textOf(AuthAppHarness &app, const QString &name)
{
    QQuickItem *item = app.item(name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// Scene coordinates make items under different parents comparable. A null item gives an empty
// rectangle, for which QRectF::contains is false, so a missing item fails the containment checks
// instead of crashing them.
QRectF sceneRect(const QQuickItem *item)
{
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

} // namespace

class TestLoginPageView : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the settings folder and the process-wide
    // setup are ready before a harness is built.
    void initTestCase()
    {
        prepareSessionTests(m_settingsDir);
        PosApplication::prepareProcess();
    }

    void pinOnTheKeypadThenRestaurantChoiceThenLock()
    {
        ScreenDevice device;
        pairDevice(device, false);
        // Both choices name terminal 7, so only the restaurant id can show which one was entered.
        const QJsonArray restaurants{
            QJsonObject{{"restaurant_id", 3}, {"restaurant_name", "Casa"}, {"terminal_id", 7}},
            QJsonObject{{"restaurant_id", 4}, {"restaurant_name", "Mar"}, {"terminal_id", 7}}};
        device.cloud.on("POST", kLoginPath, FakeReply::json(staffAnswer(restaurants)));
        AuthAppHarness app(device);
        QVERIFY(app.isReady());
        QTRY_VERIFY(app.shows("pos-login-page"));
        QVERIFY(app.shows("pos-login-current-restaurant"));
        QTRY_VERIFY(app.shows("pin-login-form"));

        // Hardware keys go to the PIN form: the staff number, then Enter moves to the PIN.
        QTRY_VERIFY(app.item("pin-login-form")->hasActiveFocus());
        // The field normalises what is typed: "a" becomes "A", "#" is dropped, and "a0#1" ends as
        // "A01".
        app.type("a0#1");
        app.key(Qt::Key_Return);
        QCOMPARE(textOf(app, "pos-login-staff-number-text"), QStringLiteral("A01"));
        // The 9 takes the sixth place, the back key removes it and the 6 fills it again, which
        // leaves 123456. This covers both digit entry and correction.
        for (const char *key : {"pos-pin-key-1", "pos-pin-key-2", "pos-pin-key-3", "pos-pin-key-4",
                                "pos-pin-key-5", "pos-pin-key-9", "pos-pin-key-back",
                                "pos-pin-key-6"})
            QVERIFY2(app.click(QString::fromLatin1(key)), key);
        // The accessible value tells how many digits are in, out of six, and not the digits
        // themselves.
        QCOMPARE(app.item("pos-login-pin-target")->property("accessibleValue").toString(),
                 QStringLiteral("6/6"));
        QVERIFY(app.click("pos-login-submit"));

        const RecordedRequest sent = waitForRequest(device.cloud, "POST", kLoginPath);
        QCOMPARE(sent.json().value("staff_no").toString(), QStringLiteral("A01"));
        QCOMPARE(sent.json().value("pin").toString(), QStringLiteral("123456"));
        // The PIN is already cleared once the request has been recorded, so a further attempt
        // would need it typed again.
        QCOMPARE(app.item("pos-login-pin-target")->property("accessibleValue").toString(),
                 QStringLiteral("0/6"));

        // Two restaurants: the choice replaces the form, the first preselected.
        QTRY_VERIFY(app.shows("pos-login-restaurant-list"));
        QCOMPARE(device.state().phase, PosSessionPhase::selectingRestaurant);
        QTRY_VERIFY(app.shows("pos-login-restaurant-tile-1"));
        // Tiles count from 0, so tile 1 is the second restaurant, Mar, with id 4. Picking the one
        // that is not preselected proves that the click counted.
        QVERIFY(app.click("pos-login-restaurant-tile-1"));
        QVERIFY(app.click("pos-login-enter-restaurant"));
        QTRY_COMPARE(device.state().phase, PosSessionPhase::authenticated);
        QCOMPARE(device.state().restaurantId, qint64(4));
        QTRY_VERIFY(app.shows("pos-shell"));

        // Locking brings a new sign-in page, filled again from the saved login id.
        device.session().signOut();
        QTRY_VERIFY(app.shows("pos-login-page"));
        QTRY_COMPARE(textOf(app, "pos-login-staff-number-text"), QStringLiteral("A01"));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    void passwordSavedBindingAndUnpair()
    {
        ScreenDevice device;
        pairDevice(device, true);
        // Each login in this test is refused, which keeps the sign-in page up for the unpairing
        // steps at the end.
        device.cloud.on("POST", kLoginPath, FakeReply::error(401, "INVALID_CREDENTIALS", "no"));
        AuthAppHarness app(device);
        QVERIFY(app.isReady());
        QTRY_VERIFY(app.shows("pos-login-restaurant-picker"));
        QCOMPARE(device.state().terminalId, qint64(7));

        // Switch the binding to the other saved restaurant.
        QQuickItem *picker = app.item("pos-login-restaurant-picker");
        // Emitting the picker's signal directly spares opening its popup. The argument is the
        // position in the saved list: 1 stands for restaurant 4 and terminal 8.
        QVERIFY(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 1)));
        QTRY_COMPARE(device.state().terminalId, qint64(8));
        QTRY_COMPARE(textOf(app, "pos-auth-visual-title"), QStringLiteral("Mar"));

        // Password mode: account, Tab, password, remember, Enter.
        QVERIFY(app.click("pos-login-mode-selector-password"));
        // Typed keys go to whichever item has the focus, so the test waits for the focus before it
        // types, here and after Tab.
        QTRY_VERIFY(app.item("pos-login-account")->hasActiveFocus());
        app.type("boss@casa.example");
        app.key(Qt::Key_Tab);
        QTRY_VERIFY(app.item("pos-login-password")->hasActiveFocus());
        app.type("pw");
        // The form fades in.
        QTRY_VERIFY(app.shows("pos-login-remember-password"));
        QVERIFY(app.click("pos-login-remember-password"));
        app.key(Qt::Key_Return);
        const RecordedRequest sent = waitForRequest(device.cloud, "POST", kLoginPath);
        QCOMPARE(sent.json().value("email").toString(), QStringLiteral("boss@casa.example"));
        QCOMPARE(sent.json().value("password").toString(), QStringLiteral("pw"));
        // The login must go out under the binding just switched to, not with the tok-7 the device
        // started with.
        QCOMPARE(sent.header("X-Terminal-Token"), QByteArray("tok-8"));
        QTRY_VERIFY(app.shows("pos-login-error"));
        // The remember choice reached the session, which keeps it whatever the answer.
        QCOMPARE(device.storedText("login_id"), QStringLiteral("boss@casa.example"));
        // A preference that was never written reads as false here and fails the check.
        QVERIFY(await(device.prefs->getBool(sessionKey("remember_password"))).value_or(false));

        // Unpair, confirmed: the terminal falls back to the remaining binding.
        QVERIFY(app.click("pos-login-terminal-management"));
        QTRY_VERIFY(app.shows("pos-confirm-dialog-confirm"));
        QVERIFY(app.click("pos-confirm-dialog-confirm"));
        QTRY_COMPARE(device.state().terminalId, qint64(7));
        QCOMPARE(terminalIds(device.state().savedRestaurants), QList<qint64>{7});
        // And again: nothing is left, the activation page follows.
        QTRY_VERIFY(!app.shows("pos-confirm-dialog-confirm"));
        // The first confirmation has to be gone by now, or its button could satisfy the next wait
        // and take the click meant for the second one.
        QVERIFY(app.click("pos-login-terminal-management"));
        QTRY_VERIFY(app.shows("pos-confirm-dialog-confirm"));
        QVERIFY(app.click("pos-confirm-dialog-confirm"));
        QTRY_COMPARE(device.state().phase, PosSessionPhase::unpaired);
        QTRY_VERIFY(app.shows("terminal-activation-page"));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // Right to left, a field's label stands at the field's right end (as its value does), and a
    // confirmation's buttons stand in mirrored order: confirm at the far left, cancel beside it.
    void arabicMirrorsFieldLabelsAndDialogButtons()
    {
        ScreenDevice device;
        pairDevice(device, false);
        AuthAppHarness app(device);
        QVERIFY(app.isReady());
        QTRY_VERIFY(app.shows("pos-login-page"));
        // The await ends when the language is set; the page may lay itself out again later, hence
        // the retried checks that follow.
        await(device.scope->read(cashierControllerProvider).setLanguage("ar"));
        // Clicked again until the new layout has taken it.
        QTRY_VERIFY(app.click("pos-login-mode-selector-password") && app.shows("pos-login-account"));

        QQuickItem *field = app.item("pos-login-account");
        // The label is looked up inside the field, so that a box of the same kind elsewhere on the
        // page cannot supply it.
        QQuickItem *label = AuthAppHarness::item(field, "pos-outlined-box-label");
        QVERIFY(label);
        QTRY_VERIFY(sceneRect(label).center().x() > sceneRect(field).center().x());
        // Being in the right half is not enough: the right edges must be less than 24 pixels
        // apart. A field ending at 700 with a label ending at 684 gives 16 and passes.
        QVERIFY(sceneRect(field).right() - sceneRect(label).right() < 24);

        QVERIFY(app.click("pos-login-terminal-management"));
        QTRY_VERIFY(app.shows("pos-confirm-dialog-confirm"));
        QQuickItem *confirm = app.item("pos-confirm-dialog-confirm");
        QQuickItem *cancel = app.item("pos-confirm-dialog-cancel");
        QQuickItem *icon = app.item("pos-dialog-header");
        QTRY_VERIFY(sceneRect(confirm).right() < sceneRect(cancel).left());
        // The header's left edge serves as the dialog's content edge, and confirm has to start
        // within 40 pixels of it.
        QVERIFY(sceneRect(confirm).left() - sceneRect(icon).left() < 40);
        QVERIFY(app.click("pos-confirm-dialog-cancel"));
        QTRY_VERIFY(!app.shows("pos-confirm-dialog-confirm"));
        // Cancelling must leave the pairing alone: the phase is still locked, not unpaired.
        QCOMPARE(device.state().phase, PosSessionPhase::locked);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // On an 800 by 600 screen with a long error, the primary action stays inside the card,
    // not scrolled away below it, and answers a click.
    void primaryActionStaysOnScreenAt800x600_data()
    {
        // The test function runs once per row and fetches these columns by name and type, so both
        // have to match its QFETCH lines.
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("submit");
        QTest::newRow("PIN") << true << "pos-login-mode-selector-pin" << "pos-login-submit";
        QTest::newRow("password") << true << "pos-login-mode-selector-password"
                                  << "pos-login-submit";
        // A device without a binding starts on the activation page, which has its own mode
        // selector and submit button.
        QTest::newRow("activation code") << false << "pos-activation-mode-selector-code"
                                         << "pos-activation-submit";
    }

    void primaryActionStaysOnScreenAt800x600()
    {
        QFETCH(bool, paired);
        QFETCH(QString, mode);
        QFETCH(QString, submit);
        ScreenDevice device;
        if (paired)
            pairDevice(device, true);
        AuthAppHarness app(device, QSize(800, 600));
        QVERIFY(app.isReady());
        QTRY_VERIFY(app.shows(submit));
        QVERIFY(app.click(mode));
        // The cast is unchecked, so it relies on the device's session being a ScriptedSession.
        // Scripting the state puts the long error on screen without a login round trip.
        auto &session = static_cast<ScriptedSession &>(device.session());
        const QString longError = posLoginText("en", PosLoginText::terminalUnavailable);
        session.script([&](PosSessionState &r) { r.error = longError; });

        QTRY_VERIFY(sceneRect(app.item("pos-auth-card")).contains(sceneRect(app.item(submit))));
        // The card itself could reach past the window, so being inside the card does not yet prove
        // that the button is on screen.
        QVERIFY(QRectF(0, 0, 800, 600).contains(sceneRect(app.item(submit))));
        QVERIFY(app.click(submit));
        // Nothing typed: the session answers with its own message, which replaces the first.
        QTRY_VERIFY(device.state().error != longError);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // A message on screen is given again when the language changes.
    void messageFollowsTheScreenLanguage()
    {
        ScreenDevice device;
        pairDevice(device, false);
        device.cloud.on("POST", kLoginPath, FakeReply::error(401, "INVALID_CREDENTIALS", "no"));
        AuthAppHarness app(device);
        QVERIFY(app.isReady());
        QTRY_VERIFY(app.shows("pos-login-page"));
        // The language is set outright, so the first comparison does not depend on the default.
        await(device.scope->read(cashierControllerProvider).setLanguage("en"));
        QTRY_VERIFY(app.item("pin-login-form")->hasActiveFocus());
        app.type("A01");
        app.key(Qt::Key_Return);
        app.type("123456");
        QVERIFY(app.click("pos-login-submit"));
        QTRY_COMPARE(textOf(app, "pos-auth-error-text"),
                     posLoginText("en", PosLoginText::pinInvalid));

        // Nothing is submitted again: the message already shown has to change its language by
        // itself.
        await(device.scope->read(cashierControllerProvider).setLanguage("es"));
        QTRY_COMPARE(textOf(app, "pos-auth-error-text"),
                     posLoginText("es", PosLoginText::pinInvalid));
        // If both languages had the same text, the comparison above would pass without any
        // translation.
        QVERIFY(posLoginText("es", PosLoginText::pinInvalid)
                != posLoginText("en", PosLoginText::pinInvalid));
    }

private:
    // As a member the folder outlives each test, and QTemporaryDir removes it when the test object
    // is destroyed.
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestLoginPageView)
#include "tst_login_page_view.moc"
