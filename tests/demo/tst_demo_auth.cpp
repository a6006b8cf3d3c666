// The demo restaurant's sign-in side, driven by the terminal's real session over loopback.
#include "auth/session_test_fixture.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_store.h"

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
    // Runs once before the first case. The settings folder is a member, so it lasts until the test
    // object itself goes.
    void initTestCase() { prepareSessionTests(m_settingsDir); }

    void ownerChoosesTheStoreOfTheNewTerminal()
    {
        SessionDevice device;
        // The demo puts its routes on the device's cloud, so the device is declared first and the
        // demo, destroyed in reverse order, goes before it.
        DemoRestaurant demo(device.cloud, kUnusedPrinterPort);
        device.start();
        PosSessionController &session = device.session();

        // Restaurant id 0 means that none is chosen yet. The wrong password must be blamed on its
        // own field, so the activation form can point at it.
        await(session.activateWithAccount(kOwner, "en", "wrong", 0, "Bar till"));
        QCOMPARE(device.state().errorField, QStringLiteral("manager_password"));

        // With the right password and still no choice, nothing is activated: the terminal stays
        // unpaired without an error and holds the two restaurants to pick from.
        await(session.activateWithAccount(kOwner, "en", kAdminPassword, 0, "Bar till"));
        QCOMPARE(device.state().phase, PosSessionPhase::unpaired);
        QCOMPARE(device.state().error, QString());
        QCOMPARE(device.state().pendingRestaurants.size(), 2);
        const qint64 chosen = device.state().pendingRestaurants.at(1).restaurantId;
        QCOMPARE(chosen, DemoRestaurant::hilltopRestaurantId);

        // The choice is made by sending the whole activation again with the restaurant's id.
        // Locked means activated with no staff member signed in.
        await(session.activateWithAccount(kOwner, "en", kAdminPassword, chosen, "Bar till"));
        QCOMPARE(device.state().phase, PosSessionPhase::locked);
        QCOMPARE(device.state().restaurantId, chosen);
        QCOMPARE(device.state().terminalName, QStringLiteral("Bar till"));
        // The new terminal's id must lie above the demo's second terminal, so being handed one of
        // the lower ids fails here.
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
        // The enums travel through the table as int; the test casts the method back before it
        // signs in.
        const int pin = int(PosLoginMethod::pin);
        const int password = int(PosLoginMethod::password);
        const int in = int(PosSessionPhase::authenticated);
        const int choosing = int(PosSessionPhase::selectingRestaurant);
        const int refused = int(PosSessionPhase::locked);
        // This row sends the literal c100, not cashierStaffNo, so it has to be changed by hand if
        // the staff number changes.
        QTest::newRow("cashier PIN") << "c100" << pin << DemoAuth::cashierPin << in;
        QTest::newRow("cashier password")
            << DemoAuth::cashierStaffNo << password << DemoAuth::cashierPassword << in;
        // The secret is a real password, but the manager's: it must not open the cashier's
        // account, and the terminal stays locked.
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
        // The same id 0 that left the owner with a choice is enough here: this administrator's
        // activation goes straight to locked at the harbour restaurant.
        await(device.session().activateWithAccount(
            QLatin1String(DemoAuth::harbourAdminEmail), "en", kAdminPassword, 0, "Terrace"));
        QCOMPARE(device.state().phase, PosSessionPhase::locked);
        QCOMPARE(device.state().restaurantId, DemoRestaurant::harbourRestaurantId);

        await(device.session().login("en", loginId, PosLoginMethod(method), secret));
        QCOMPARE(int(device.state().phase), phase);
        // A refused sign-in ends in the phase it started from, so only the error text tells it
        // from a sign-in that did nothing.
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
    // paired and signed in. Without a store the demo forgets both.
    void pairingSurvivesADemoRestart_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept in the data folder") << true;
        QTest::newRow("in memory only") << false;
    }

    void pairingSurvivesADemoRestart()
    {
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString folder = dir.filePath("demo-data");
        // Declared before the demo, which gets a plain pointer to it, so that the store outlives
        // the demo at the end of the case too.
        std::unique_ptr<DemoStore> store;
        QString error;
        // Returns null when the folder can't be opened and leaves the reason in error. In the
        // memory-only row the store stays null, and the demo is given a null pointer.
        const auto startDemo = [&](SessionDevice &device) -> std::unique_ptr<DemoRestaurant> {
            if (kept) {
                store = std::make_unique<DemoStore>(folder);
                if (!store->open(&error))
                    return nullptr;
            }
            return std::make_unique<DemoRestaurant>(device.cloud, kUnusedPrinterPort, store.get());
        };
        SessionDevice device;
        auto demo = startDemo(device);
        QVERIFY2(demo, qPrintable(error));
        device.start();
        await(device.session().pair("en", QLatin1String(DemoAuth::pairingCode)));
        await(device.session().login(
            "en", DemoAuth::cashierStaffNo, PosLoginMethod::pin, DemoAuth::cashierPin));
        QCOMPARE(device.state().phase, PosSessionPhase::authenticated);

        // The demo goes before the store it points to, and both are gone before the same folder is
        // opened again.
        demo.reset();
        store.reset();
        demo = startDemo(device);
        QVERIFY2(demo, qPrintable(error));
        QCOMPARE(demo->resumed(), kept);
        // The second start stands for the terminal's restart. What it finds depends on the demo:
        // one that resumed still knows its token, a new one doesn't.
        device.start();
        QCOMPARE(device.state().phase,
            kept ? PosSessionPhase::authenticated : PosSessionPhase::unpaired);
        if (kept) {
            QCOMPARE(device.state().terminalId, DemoRestaurant::pairedTerminalId);
            // The file holds the tokens the demo handed out: its user's alone.
            for (const QString &path : {folder, store->path()}) {
                // Masking leaves just the two read bits that must be off. A mode of 0600 gives an
                // empty set and passes; 0640 leaves ReadGroup and fails.
                QCOMPARE(QFileInfo(path).permissions()
                        & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                    QFileDevice::Permissions());
            }
        }
    }

    // Every pairing with the code is a terminal of its own: the first device stays paired and
    // signed in while a second one pairs.
    void eachPairingIsATerminalOfItsOwn()
    {
        SessionDevice first;
        DemoRestaurant demo(first.cloud, kUnusedPrinterPort);
        first.start();
        await(first.session().pair("en", QLatin1String(DemoAuth::pairingCode)));
        await(first.session().login(
            "en", DemoAuth::cashierStaffNo, PosLoginMethod::pin, DemoAuth::cashierPin));
        QCOMPARE(first.state().terminalId, DemoRestaurant::pairedTerminalId);

        // The second device talks to the same demo.
        SessionDevice second;
        const QString base = first.cloud.baseUrl();
        // The second device has a cloud of its own, so its base address is pointed at the first
        // one's before it starts. The address is captured by value and each read of the provider
        // gets its own copy.
        second.overrides = [base](Scope &scope) {
            scope.override(posDefaultApiBaseUrlProvider,
                [base](Scope &) { return std::make_unique<QString>(base); });
        };
        second.start();
        await(second.session().pair("en", QLatin1String(DemoAuth::pairingCode)));
        QCOMPARE(second.state().phase, PosSessionPhase::locked);
        QCOMPARE(second.state().restaurantId, DemoRestaurant::harbourRestaurantId);
        // Both devices used the same code at the same restaurant, so the terminal id is what keeps
        // them apart.
        QVERIFY(second.state().terminalId != first.state().terminalId);
        QCOMPARE(demo.pairings(), 2);

        // The first terminal's token is still good: it restarts signed in.
        first.start();
        QCOMPARE(first.state().phase, PosSessionPhase::authenticated);
        QCOMPARE(first.state().terminalId, DemoRestaurant::pairedTerminalId);
    }

private:
    QTemporaryDir m_settingsDir;
};

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestDemoAuth)
#include "tst_demo_auth.moc"
