// The demo's kitchen as a terminal meets it: what the terminal sends to the kitchen (a new
// order, items added, an item voided) is announced over the realtime link and printed on that
// announcement, without waiting for the link's periodic recovery pass.
#include "auth/session_test_fixture.h"
#include "demo/demo_cashier.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"
#include "support/escpos_reader.h"
#include "support/fake_printer.h"
#include "support/recording_realtime_platform.h"

using namespace quorvale;
using namespace quorvale::test;

namespace {

constexpr int kSettleMs = 30000;

// A write of the terminal that sends lines to the kitchen; gives the order's number.
using KitchenWrite = std::function<QString(PosApiClient &)>;

QJsonObject dish(qint64 menuItemId, qint64 categoryId, int quantity)
{
    return { { "menu_id", 1 }, { "category_id", categoryId }, { "menu_item_id", menuItemId },
        { "quantity", quantity } };
}

// A terminal at the demo with its realtime link and a printer that keeps its paper, signed in
// as the manager (who voids without asking for an approval). Its periodic recovery pass is
// stretched beyond any case, so only an announcement brings a job to it. Its settings and
// queue files are its own: the printer profiles a sign-in stores would otherwise point the
// next case at the last case's printer.
struct KitchenTerminal {
    QTemporaryDir settingsDir;
    QTemporaryDir queueDir;
    FakePrinter printer;
    std::unique_ptr<SessionDevice> device;
    std::unique_ptr<DemoRestaurant> demo;

    ~KitchenTerminal()
    {
        // The demo goes first: its routes live on the device's cloud.
        demo.reset();
        device.reset();
    }

    // Signed in, connected, and the tickets the day started with printed and reported.
    void start()
    {
        prepareSessionTests(settingsDir);
        QVERIFY(printer.listen());
        device = std::make_unique<SessionDevice>();
        const QString queue = queueDir.path();
        device->overrides = [queue](Scope &scope) {
            scope.override(
                posRealtimePlatformProvider, [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                    return std::make_unique<RecordingRealtimePlatform>();
                });
            scope.override(
                posDelayProvider, [](Scope &) { return std::make_unique<RecordingDelay>(1000.0); });
            scope.override(posLocalDatabaseProvider, [queue](Scope &) {
                return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(queue));
            });
        };
        demo = std::make_unique<DemoRestaurant>(device->cloud, printer.port());
        PosSessionController &session = device->start();
        await(session.pair(QStringLiteral("en"), QLatin1String(DemoRestaurant::pairingCode)));
        await(session.login(QStringLiteral("en"), QLatin1String(DemoRestaurant::managerStaffNo),
            PosLoginMethod::pin, QLatin1String(DemoRestaurant::managerPin)));
        for (const PosRestaurantAccess &access : session.state().pendingRestaurants) {
            if (access.restaurantId == DemoRestaurant::harbourRestaurantId)
                await(session.selectLoginRestaurant(access));
        }
        QCOMPARE(session.state().phase, PosSessionPhase::authenticated);

        // Nothing of the start-up is still under way when the case writes: every event taken
        // in, the dispatcher idle and the day's first tickets done.
        PosRealtimeController &realtime = device->scope->read(posRealtimeControllerProvider);
        const QString terminal = DemoRealtime::terminalOf(DemoRestaurant::harbourRestaurantId);
        const FakeRealtimeService &events = demo->findChild<DemoRealtime *>()->service();
        const auto &dispatcher = device->scope->read(posServerPrintDispatcherProvider);
        QTRY_VERIFY_WITH_TIMEOUT(realtime.state().connected
                && realtime.lastEventId() == events.newestEventId(terminal) && !dispatcher.isBusy()
                && startingJobsDone(),
            kSettleMs);
    }

    bool startingJobsDone() const
    {
        for (const DemoRestaurant::PrintJob &job : demo->printJobs()) {
            if (job.restaurantId == DemoRestaurant::harbourRestaurantId
                && job.status != DemoRestaurant::JobStatus::completed)
                return false;
        }
        return true;
    }

    PosApiClient &client() { return *device->scope->read(posApiClientProvider); }

    // The tickets on the paper that hold every one of the texts.
    int ticketsWith(const QStringList &texts) const
    {
        int count = 0;
        for (int i = 0; i < printer.connectionCount(); ++i) {
            const QString ticket = EscPosReader::readText(printer.received(i));
            count += std::all_of(texts.cbegin(), texts.cend(),
                [&](const QString &text) { return ticket.contains(text); });
        }
        return count;
    }
};

} // namespace

Q_DECLARE_METATYPE(KitchenWrite)

class TestDemoKitchen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_demo_kitchen"));
    }

    void ticketsPrintOnTheirAnnouncement_data();
    void ticketsPrintOnTheirAnnouncement();
};

void TestDemoKitchen::ticketsPrintOnTheirAnnouncement_data()
{
    QTest::addColumn<KitchenWrite>("write");
    QTest::addColumn<QString>("line");
    QTest::newRow("a new order") << KitchenWrite([](PosApiClient &client) {
        PosApiClient::OrderRequest order;
        order.orderType = QStringLiteral("takeaway");
        order.langCode = QStringLiteral("en");
        order.items = { dish(2004, 10, 2) };
        return await(client.createOrder(order)).value("display_number_text").toString();
    }) << QStringLiteral("2x Black pepper beef pasta");
    QTest::newRow("items added to an order") << KitchenWrite([](PosApiClient &client) {
        return await(client.addOrderItems(DemoCashier::unpaidOrderId, { dish(3002, 30, 1) }))
            .value("display_number_text")
            .toString();
    }) << QStringLiteral("1x Americano");
    QTest::newRow("an item voided") << KitchenWrite([](PosApiClient &client) {
        const QJsonObject order = await(client.getOrder(DemoCashier::unpaidOrderId));
        const QJsonObject item = order.value("items")[0].toObject();
        await(client.adjustOrderItems(DemoCashier::unpaidOrderId,
            { QJsonObject { { "order_item_id", item.value("id") }, { "action_type", "void_item" },
                { "quantity_delta", item.value("quantity") } } },
            QStringLiteral("wrong_item"), QStringLiteral("wrong dish"), QString()));
        return order.value("display_number_text").toString();
    }) << QStringLiteral("VOID");
}

void TestDemoKitchen::ticketsPrintOnTheirAnnouncement()
{
    QFETCH(KitchenWrite, write);
    QFETCH(QString, line);
    KitchenTerminal terminal;
    terminal.start();
    if (QTest::currentTestFailed())
        return;
    try {
        const QString label = write(terminal.client());
        QVERIFY(!label.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(terminal.ticketsWith({ label, line }), 1, kSettleMs);
    } catch (const PosApiException &error) {
        QFAIL(error.what());
    }
}

QTEST_GUILESS_MAIN(TestDemoKitchen)
#include "tst_demo_kitchen.moc"
