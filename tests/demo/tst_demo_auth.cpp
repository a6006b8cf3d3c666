// The demo restaurant's sign-in side, driven by the terminal's real session over loopback.
#include "auth/session_test_fixture.h"
#include "demo/demo_restaurant.h"

using namespace quorvale;
using namespace quorvale::test;

namespace {

constexpr quint16 kUnusedPrinterPort = 9;

const QString kOwner = QLatin1String(DemoAuth::ownerEmail);
const QString kAdminPassword = QLatin1String(DemoAuth::adminPassword);

} // namespace

class TestDemoAuth : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { prepareSessionTests(m_settingsDir); }

    void ownerChoosesTheStoreOfTheNewTerminal()
    {
        SessionDevice device;
        DemoRestaurant demo(device.cloud, kUnusedPrinterPort);
        device.start();
        PosSessionController &session = device.session();

        await(session.activateWithAccount(kOwner, "en", "wrong", 0, "Bar till"));
        QCOMPARE(device.state().errorField, QStringLiteral("manager_password"));

        await(session.activateWithAccount(kOwner, "en", kAdminPassword, 0, "Bar till"));
        QCOMPARE(device.state().phase, PosSessionPhase::unpaired);
        QCOMPARE(device.state().error, QString());
        QCOMPARE(device.state().pendingRestaurants.size(), 2);
        const qint64 chosen = device.state().pendingRestaurants.at(1).restaurantId;
        QCOMPARE(chosen, DemoRestaurant::hilltopRestaurantId);

        await(session.activateWithAccount(kOwner, "en", kAdminPassword, chosen, "Bar till"));
        QCOMPARE(device.state().phase, PosSessionPhase::locked);
        QCOMPARE(device.state().restaurantId, chosen);
        QCOMPARE(device.state().terminalName, QStringLiteral("Bar till"));
        QVERIFY(device.state().terminalId > DemoRestaurant::secondTerminalId);
    }

    // Both sign-in methods of both staff members, on a terminal that an administrator of one
    // restaurant activated.
    void staffSignInOnAnActivatedTerminal_data()
    {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<int>("phase");
        const int pin = int(PosLoginMethod::pin);
        const int password = int(PosLoginMethod::password);
        const int in = int(PosSessionPhase::authenticated);
        const int choosing = int(PosSessionPhase::selectingRestaurant);
        const int refused = int(PosSessionPhase::locked);
        QTest::newRow("cashier PIN") << "c100" << pin << DemoAuth::cashierPin << in;
        QTest::newRow("cashier password")
            << DemoAuth::cashierStaffNo << password << DemoAuth::cashierPassword << in;
        QTest::newRow("cashier, wrong password")
            << DemoAuth::cashierStaffNo << password << DemoAuth::managerPassword << refused;
        QTest::newRow("manager e-mail and password")
            << DemoAuth::managerEmail << password << DemoAuth::managerPassword << choosing;
        QTest::newRow("manager PIN") << DemoAuth::managerStaffNo << pin << DemoAuth::managerPin
                                     << choosing;
    }

    void staffSignInOnAnActivatedTerminal()
    {
        QFETCH(QString, loginId);
        QFETCH(int, method);
        QFETCH(QString, secret);
        QFETCH(int, phase);
        SessionDevice device;
        DemoRestaurant demo(device.cloud, kUnusedPrinterPort);
        device.start();
        await(device.session().activateWithAccount(
            QLatin1String(DemoAuth::harbourAdminEmail), "en", kAdminPassword, 0, "Terrace"));
        QCOMPARE(device.state().phase, PosSessionPhase::locked);
        QCOMPARE(device.state().restaurantId, DemoRestaurant::harbourRestaurantId);

        await(device.session().login("en", loginId, PosLoginMethod(method), secret));
        QCOMPARE(int(device.state().phase), phase);
        if (phase == int(PosSessionPhase::locked))
            QVERIFY(!device.state().error.isEmpty());
        if (phase == int(PosSessionPhase::selectingRestaurant)) {
            // The activated terminal first, then one terminal of the other restaurant.
            const auto pending = device.state().pendingRestaurants;
            QCOMPARE(pending.size(), 2);
            QCOMPARE(pending.at(0).terminalId, device.state().terminalId);
            QCOMPARE(pending.at(1).restaurantId, DemoRestaurant::hilltopRestaurantId);
        }
    }

    // The terminal pairs and signs in, the demo cloud restarts, the terminal restarts: still
    // paired and signed in. Without a state file the demo forgets both.
    void pairingSurvivesADemoRestart_data()
    {
        QTest::addColumn<bool>("stateFile");
        QTest::newRow("state file") << true;
        QTest::newRow("in memory only") << false;
    }

    void pairingSurvivesADemoRestart()
    {
        QFETCH(bool, stateFile);
        QTemporaryDir dir;
        const QString state = stateFile ? dir.filePath("demo-state.json") : QString();
        SessionDevice device;
        auto demo = std::make_unique<DemoRestaurant>(device.cloud, kUnusedPrinterPort, state);
        device.start();
        await(device.session().pair("en", QLatin1String(DemoAuth::pairingCode)));
        await(device.session().login(
            "en", DemoAuth::cashierStaffNo, PosLoginMethod::pin, DemoAuth::cashierPin));
        QCOMPARE(device.state().phase, PosSessionPhase::authenticated);

        demo.reset();
        demo = std::make_unique<DemoRestaurant>(device.cloud, kUnusedPrinterPort, state);
        device.start();
        QCOMPARE(device.state().phase,
            stateFile ? PosSessionPhase::authenticated : PosSessionPhase::unpaired);
        if (stateFile) {
            QCOMPARE(device.state().terminalId, DemoRestaurant::pairedTerminalId);
            QCOMPARE(QFileInfo(state).permissions()
                    & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                QFileDevice::Permissions());
        }
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_GUILESS_MAIN(TestDemoAuth)
#include "tst_demo_auth.moc"
