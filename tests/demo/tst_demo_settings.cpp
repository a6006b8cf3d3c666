// The printer settings at the demo restaurant, driven by the terminal's real session over
// loopback: a printer saved and published, a printer taken over from the old terminal, and its
// queued tickets printed here once each; a write repeated under its key is applied once.
#include "auth/session_test_fixture.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_settings.h"
#include "shared/data/api/pos_api_exception.h"
#include "features/appearance/presentation/printer_settings_card_state.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"
#include "support/fake_printer.h"

using namespace quorvale;
using namespace quorvale::test;

class TestDemoSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        prepareSessionTests(m_settingsDir);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_demo_settings"));
    }

    void aManagerTakesOverTheOldTerminalsPrinter()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        SessionDevice device;
        DemoRestaurant demo(device.cloud, printer.port());
        DemoSettings::addPrinterBoundElsewhere(demo, printer.port());
        if (qEnvironmentVariableIsSet("QUORVALE_E2E_LOG"))
            connect(&demo, &DemoRestaurant::logLine, this,
                    [](const QString &line) { qInfo().noquote() << line; });
        PosSessionController &session = device.start();
        // A queue database of this run only: the demo's job ids repeat from run to run.
        QTemporaryDir queueDir;
        device.scope->override(posLocalDatabaseProvider, [&queueDir](Scope &) {
            return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(queueDir.path()));
        });
        await(session.pair(QStringLiteral("en"), QLatin1String(DemoRestaurant::pairingCode)));
        await(session.login(QStringLiteral("en"), QLatin1String(DemoRestaurant::managerStaffNo),
                            PosLoginMethod::pin, QLatin1String(DemoRestaurant::managerPin)));
        // She works in both restaurants: the harbour one, where this terminal stands.
        QCOMPARE(session.state().phase, PosSessionPhase::selectingRestaurant);
        const PosRestaurantAccess harbour = *std::find_if(
            session.state().pendingRestaurants.cbegin(), session.state().pendingRestaurants.cend(),
            [](const PosRestaurantAccess &access) {
                return access.restaurantId == DemoRestaurant::harbourRestaurantId;
            });
        await(session.selectLoginRestaurant(harbour));
        QCOMPARE(session.state().phase, PosSessionPhase::authenticated);
        const qint64 bound = DemoSettings::boundElsewherePrinterId;

        // Bound elsewhere, its tickets wait for the old terminal.
        auto &dispatcher = device.scope->read(posServerPrintDispatcherProvider);
        auto client = device.scope->read(posApiClientProvider);
        await(dispatcher.dispatchQueuedJobs(client));
        for (const auto &job : demo.printJobs()) {
            if (job.printerId == bound)
                QCOMPARE(job.claims, 0);
        }

        PrinterSettingsCardState card(*device.scope);
        card.confirmTakeOver = [](POSPrinterBindingIssue) -> QCoro::Task<bool> { co_return true; };
        await(card.load());
        QCOMPARE(card.bindingIssues().size(), 1);
        QCOMPARE(card.bindingIssueRows()[0].toMap().value("detail").toString(),
                 QStringLiteral("Old counter POS · 127.0.0.1:%1 · 2 queued").arg(printer.port()));

        // A network printer added by hand is saved and published.
        card.addNetworkPrinter();
        PrinterProfileForm *added = card.forms().last();
        added->name()->setText(QStringLiteral("Pass printer"));
        added->host()->setText(QStringLiteral("127.0.0.1"));
        added->port()->setText(QString::number(printer.port()));
        card.handleProfileChanged(added);
        await(card.saveOnly());
        QCOMPARE(card.status(),
                 QStringLiteral("Printer bindings saved and synced to the restaurant record."));
        QVERIFY(std::none_of(card.forms().cbegin(), card.forms().cend(), [](auto *form) {
            return form->id().startsWith(QLatin1String("custom_"));
        }));

        await(card.takeOverPrinter(card.bindingIssues().first()));
        QVERIFY(card.bindingIssues().isEmpty());
        QCOMPARE(demo.printerOwner(bound), DemoRestaurant::pairedTerminalId);

        // The two tickets print here, once each.
        const int before = printer.connectionCount();
        await(dispatcher.dispatchQueuedJobs(client));
        const auto boundDone = [&demo, bound] {
            int done = 0;
            for (const auto &job : demo.printJobs())
                done += job.printerId == bound && job.status == DemoRestaurant::JobStatus::completed;
            return done;
        };
        QTRY_COMPARE(boundDone(), 2);
        for (const auto &job : demo.printJobs()) {
            if (job.printerId == bound)
                QCOMPARE(job.claims, 1);
        }
        QTRY_COMPARE(printer.connectionCount(), before + 2);

        // A write sent again under its key, as after a lost answer, gets the first answer and
        // changes nothing; under a new key it is a new request.
        const QJsonObject opening{{"opening_cash_minor", 5000}};
        const QString key = QStringLiteral("shift-open-demo-retry");
        const QJsonObject first = await(client->post(QStringLiteral("/v2/pos/shifts"), opening,
                                                     QStringLiteral("shift-open"), key));
        const QJsonObject again = await(client->post(QStringLiteral("/v2/pos/shifts"), opening,
                                                     QStringLiteral("shift-open"), key));
        QVERIFY(first.value("shift").toObject().value("id").toInteger() > 0);
        QCOMPARE(again, first);
        QVERIFY_THROWS_EXCEPTION(PosApiException,
                                 await(client->post(QStringLiteral("/v2/pos/shifts"), opening,
                                                    QStringLiteral("shift-open"), std::nullopt)));
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestDemoSettings)
#include "tst_demo_settings.moc"
