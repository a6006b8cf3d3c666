/*
 * Drives the activation page in the real application window with clicks and keys, and checks what
 * the user sees and what the service receives. Each case sets its replies on a fake cloud, starts
 * the application through AuthAppHarness, and follows the page until the terminal is locked and
 * the sign-in page shows, or until the layout has been checked. The replies must be set before the
 * step that sends the request. Focus, page changes and answers arrive through the event loop, so
 * they are waited for with QTRY macros, and every case ends by checking that no QML warning was
 * recorded.
 */
#include "auth_app_harness.h"
#include "features/auth/application/pos_login_environment.h"
#include "features/cashier/application/cashier_controller.h"

#include <QJsonArray>
#include <QtQml/QQmlExtensionPlugin>

// Pulls the statically linked QML module into this program; the linker would otherwise be free to
// leave out its registration.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

Q_DECLARE_METATYPE(quorvale::POSCredentialHolder)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString kPairPath = QStringLiteral("/v2/pos/terminals/pair");
const QString kActivatePath = QStringLiteral("/v2/pos/terminals/activate-with-account");

// The restaurant id is a parameter so that a reply can name the store the request asked for.
QJsonObject pairedAnswer(qint64 terminalId, qint64 restaurantId)
{
    return {{"terminal_token", "tok"},
            {"terminal", terminalJson(terminalId, restaurantId, "Front", "Casa")}};
}

// Call it as the last step of a case: a failing QVERIFY2 returns from this helper only, so the
// case would carry on after it. It sees the warnings recorded up to the call.
void expectNoWarnings()
{
    QVERIFY2(AuthAppHarness::warnings().isEmpty(),
             qPrintable(AuthAppHarness::warnings().join('\n')));
}

} // namespace

class TestActivationPageView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        prepareSessionTests(m_settingsDir);
        PosApplication::prepareProcess();
    }

    // Goes through a refusal and then a success in the same window, so it also shows that an empty
    // submit leaves the form usable.
    void pairByCode()
    {
        ScreenDevice device;
        device.cloud.on("POST", kPairPath, FakeReply::json(pairedAnswer(7, 3)));
        AuthAppHarness app(device);
        QVERIFY(app.isReady());
        QTRY_VERIFY(app.shows("terminal-activation-page"));
        QVERIFY(app.shows("pos-activation-operations-panel"));

        QVERIFY(app.click("pos-activation-mode-selector-code"));
        QTRY_VERIFY(app.item("pos-activation-code")->hasActiveFocus());
        // Submitting an empty code shows the message under the field.
        QVERIFY(app.click("pos-activation-submit"));
        // The message is read from the field's own property, while the page's general error must
        // stay away.
        QTRY_VERIFY(!app.item("pos-activation-code")->property("errorText").toString().isEmpty());
        QVERIFY(!app.shows("pos-activation-error"));

        // Nothing is clicked before typing: the refused submit has to have given the focus back to
        // the code field, or the digits would go elsewhere.
        app.type("123456");
        app.key(Qt::Key_Return);
        const RecordedRequest sent = waitForRequest(device.cloud, "POST", kPairPath);
        QCOMPARE(sent.json().value("pairing_code").toString(), QStringLiteral("123456"));
        QTRY_COMPARE(device.state().phase, PosSessionPhase::locked);
        QCOMPARE(device.state().terminalId, qint64(7));
        QTRY_VERIFY(app.shows("pos-login-page"));
        expectNoWarnings();
    }

    void activateByAdministratorAccountWithStoreChoice()
    {
        ScreenDevice device;
        const QJsonArray restaurants{QJsonObject{{"restaurant_id", 3}, {"restaurant_name", "Casa"}},
                                     QJsonObject{{"restaurant_id", 4}, {"restaurant_name", "Mar"}}};
        device.cloud.on("POST", kActivatePath, [restaurants](const RecordedRequest &request) {
            // A request without a restaurant gets the list of stores; one with a restaurant pairs
            // the terminal with exactly that id. The final check for store 4 thus proves that the
            // click on the tile reached the service and came back into the session.
            if (!request.json().contains("restaurant_id"))
                return FakeReply::json(
                    {{"status", "restaurant_selection_required"}, {"restaurants", restaurants}});
            return FakeReply::json(pairedAnswer(11, request.json().value("restaurant_id").toInt()));
        });
        AuthAppHarness app(device);
        QVERIFY(app.isReady());
        QTRY_VERIFY(app.shows("account-activation"));

        // The account field has the focus; Tab moves on, Enter on the terminal name submits.
        QTRY_VERIFY(app.item("pos-activation-account")->hasActiveFocus());
        // No field is clicked in this form: each text goes to whichever item has the focus, so the
        // waits between the keys keep it from landing in the previous field.
        app.type("boss@casa.example");
        app.key(Qt::Key_Tab);
        QTRY_VERIFY(app.item("pos-activation-password")->hasActiveFocus());
        app.type("pw");
        app.key(Qt::Key_Tab);
        QTRY_VERIFY(app.item("pos-activation-terminal-name")->hasActiveFocus());
        app.type("Bar till");
        app.key(Qt::Key_Return);

        // The service asks for a store: the list shows with the first selected.
        QTRY_VERIFY(app.shows("pos-activation-restaurant-tile-1"));
        // Enter must have sent one request only, before a store is chosen.
        QCOMPARE(device.cloud.requests("POST", kActivatePath).size(), 1);
        // Tiles are numbered from 0, so tile 1 is the second store, with id 4.
        QVERIFY(app.click("pos-activation-restaurant-tile-1"));
        QVERIFY(app.click("pos-activation-submit"));
        QTRY_COMPARE(device.state().phase, PosSessionPhase::locked);
        const auto sent = device.cloud.requests("POST", kActivatePath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).json().value("email").toString(), QStringLiteral("boss@casa.example"));
        QCOMPARE(sent.at(1).json().value("password").toString(), QStringLiteral("pw"));
        QCOMPARE(sent.at(1).json().value("terminal_name").toString(), QStringLiteral("Bar till"));
        QCOMPARE(sent.at(1).json().value("restaurant_id").toInt(), 4);
        QCOMPARE(device.state().restaurantId, qint64(4));
        QTRY_VERIFY(app.shows("pos-login-page"));
        expectNoWarnings();
    }

    // Only the form of the chosen way is made; the other is made when first chosen, then kept,
    // and what was typed is still there when it comes back.
    void formsAreMadeWhenFirstChosenAndKept()
    {
        ScreenDevice device;
        AuthAppHarness app(device);
        QVERIFY(app.isReady());
        QTRY_VERIFY(app.shows("account-activation"));
        // Here item() has to find nothing, which means the form has not been made. After the
        // switch back, further down, the test asks only that the form is not shown, since by then
        // it exists and is kept.
        QVERIFY(!app.item("code-activation"));

        QVERIFY(app.click("pos-activation-mode-selector-code"));
        QTRY_VERIFY(app.shows("code-activation"));
        QTRY_VERIFY(app.item("pos-activation-code")->hasActiveFocus());
        app.type("4711");
        QVERIFY(app.click("pos-activation-mode-selector-account"));
        QTRY_VERIFY(app.item("pos-activation-account")->hasActiveFocus());
        QTRY_VERIFY(!app.shows("code-activation"));
        QVERIFY(app.click("pos-activation-mode-selector-code"));
        QTRY_VERIFY(app.item("pos-activation-code")->hasActiveFocus());
        // The text lives in the object behind the field's "controller" property, so it is read
        // from there.
        const auto *typed = app.item("pos-activation-code")->property("controller").value<QObject *>();
        QVERIFY(typed);
        QCOMPARE(typed->property("text").toString(), QStringLiteral("4711"));
        expectNoWarnings();
    }

    void sideFactsReadWhole_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<POSCredentialHolder>("holder");
        QTest::newRow("English") << "en" << POSCredentialHolder::unknown;
        QTest::newRow("right to left") << "ar" << POSCredentialHolder::unknown;
        // A one-word label beside a short value: the value takes a second line, not the label's
        // room.
        QTest::newRow("English, credentials in the private file")
            << "en" << POSCredentialHolder::credentialsFile;
        QTest::newRow("English, credentials in the keychain")
            << "en" << POSCredentialHolder::keychain;
        QTest::newRow("right to left, credentials in the private file")
            << "ar" << POSCredentialHolder::credentialsFile;
    }

    // At 800x600 the side pane is at its narrowest: the facts' labels (what a value means) and
    // values show whole, on a second line where one does not hold them, on the activation page
    // and then on the sign-in page.
    void sideFactsReadWhole()
    {
        QFETCH(QString, lang);
        QFETCH(POSCredentialHolder, holder);
        ScreenDevice device;
        device.cloud.on("POST", kPairPath, FakeReply::json(pairedAnswer(7, 3)));
        AuthAppHarness app(device, QSize(800, 600));
        QVERIFY(app.isReady());
        await(device.scope->read(cashierControllerProvider).setLanguage(lang));
        // Set after the start, so the facts change while the page is already on screen and may
        // need another layout pass before they read whole.
        device.scope->read(posLoginEnvironmentProvider).setCredentialHolder(holder);
        // Returns an empty string when all is well and otherwise the reason, such as the texts
        // that were cut. QTRY_COMPARE can then repeat it until the layout is done, and a failure
        // names the facts concerned.
        auto factsReadWhole = [&app, holder](const char *pane) {
            QQuickItem *panel = app.item(QLatin1String(pane));
            if (!panel || !app.isSettled(panel))
                return QStringLiteral("no side pane");
            QStringList cut;
            int facts = 0;
            // Searches the whole tree of visual children, as the facts may sit at any depth. It is
            // a std::function because a plain lambda could not call itself by name.
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *from) {
                for (QQuickItem *child : from->childItems()) {
                    if (child->objectName().startsWith(QLatin1String("pos-auth-fact-"))
                        && child->isVisible()) {
                        ++facts;
                        // A Text item sets "truncated" when its content did not fit and was cut or
                        // elided.
                        if (child->property("truncated").toBool())
                            cut.append(child->property("text").toString());
                    }
                    walk(child);
                }
            };
            walk(panel);
            // A known credential holder adds two items, which raises the count from 4 to 6.
            // Without this minimum, a pane with no facts yet would pass, as nothing in it is cut.
            const int expected = holder == POSCredentialHolder::unknown ? 4 : 6;
            return facts < expected ? QStringLiteral("no facts") : cut.join(" | ");
        };
        QTRY_COMPARE(factsReadWhole("pos-activation-operations-panel"), QString());

        // Items are found by object name and not by their text, so the same steps work in Arabic.
        QVERIFY(app.click("pos-activation-mode-selector-code"));
        QTRY_VERIFY(app.item("pos-activation-code")->hasActiveFocus());
        app.type("123456");
        app.key(Qt::Key_Return);
        QTRY_VERIFY(app.shows("pos-login-page"));
        // The language and the credential holder set above still apply, so the sign-in page's pane
        // is held to the same count.
        QTRY_COMPARE(factsReadWhole("pos-login-operations-panel"), QString());
        expectNoWarnings();
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestActivationPageView)
#include "tst_activation_page_view.moc"
