#include "e2e_device.h"

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using namespace quorvale::test::e2e;

class TestTerminalEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        useAsDeviceHome(m_home.path());
    }

    void aDayAtTheDemoRestaurant()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        FakeCloud cloud;
        QVERIFY(cloud.listen());
        DemoRestaurant restaurant(cloud, printer.port());
        DemoRealtime *events = restaurant.findChild<DemoRealtime *>();
        QVERIFY(events);
        const QString harbourTerminal = QString::number(DemoRestaurant::pairedTerminalId);
        if (qEnvironmentVariableIsSet("QUORVALE_E2E_LOG"))
            connect(&restaurant, &DemoRestaurant::logLine, this,
                    [](const QString &line) { qInfo().noquote() << line; });

        Device device(cloud.baseUrl());
        QVERIFY(device.start());

        // A fresh device: pair it with the code from the back office.
        QVERIFY(device.waitFor(QStringLiteral("terminal-activation-page")));
        // The service check of the top bar answers.
        QTRY_COMPARE_WITH_TIMEOUT(
            device.item(QStringLiteral("pos-auth-service-text"))->property("text").toString(),
            posT(device.scope().read(cashierControllerProvider).langCode(),
                 QStringLiteral("login.service_online")),
            screenTimeoutMs);
        device.snapshot(QStringLiteral("activation"));
        QVERIFY(device.tap(QStringLiteral("pos-activation-mode-selector-code")));
        QVERIFY(device.waitFor(QStringLiteral("pos-activation-code")));
        QTRY_VERIFY(device.item(QStringLiteral("pos-activation-code"))->hasActiveFocus());
        device.type(DemoRestaurant::pairingCode);
        QVERIFY(device.tap(QStringLiteral("pos-activation-submit")));
        QVERIFY(device.waitFor(QStringLiteral("pos-login-page")));
        QCOMPARE(restaurant.pairings(), 1);
        QCOMPARE(device.session().restaurantName, QStringLiteral("Harbour Noodle Bar"));

        // The cashier signs in with her staff number and PIN.
        signInWithPin(device, DemoRestaurant::cashierStaffNo, DemoRestaurant::cashierPin);
        QVERIFY(device.waitFor(QStringLiteral("pos-shell")));
        QCOMPARE(device.session().staffName, QLatin1String(DemoRestaurant::cashierName));
        device.snapshot(QStringLiteral("shell"));

        // Connected to the realtime channel, the terminal claims what the service queued for it
        // and prints it, by itself.
        QTRY_COMPARE_WITH_TIMEOUT(tickets(printer).size(), 3, screenTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(completedJobs(restaurant), 3, screenTimeoutMs);
        QStringList paper = tickets(printer);
        QVERIFY2(paper[0].contains(QLatin1String("<center bold 2x2>Kitchen\n<center>A12")),
                 qPrintable(paper[0]));
        QVERIFY(paper[0].contains(QLatin1String("\n2x Beef noodle soup\n  - Large\n"
                                                "  * No coriander\n1x Jasmine tea\n")));
        QVERIFY2(paper[1].startsWith(QLatin1String("<center bold 2x2>Order confirmation\n"
                                                   "Store order no.:")),
                 qPrintable(paper[1]));
        QVERIFY(paper[1].contains(QRegularExpression(QStringLiteral("\n<bold>Total +EUR 29.30\n"))));
        QVERIFY2(paper[2].contains(QLatin1String("<center>Thank you, see you soon")),
                 qPrintable(paper[2]));
        for (const QString &ticket : paper)
            QVERIFY(ticket.endsWith(QLatin1String("[CUT]")));

        // The decisions waiting at the service became notices; every event was acknowledged.
        PosRealtimeController &link = device.realtime();
        QTRY_VERIFY_WITH_TIMEOUT(link.state().connected, screenTimeoutMs);
        const QList<QJsonObject> waiting = events->service().events(harbourTerminal);
        QTRY_COMPARE_WITH_TIMEOUT(link.state().lastEventId,
                                  waiting.last().value("event_id").toInteger(), screenTimeoutMs);
        QStringList kinds;
        for (const PosRealtimeNotice &notice : link.state().notices)
            kinds.append(notice.eventType);
        kinds.sort();
        // Three of the bank-transfer demo's requests wait for a decision (two proofs submitted,
        // one under review): the recovery pass raises a notice for each.
        QCOMPARE(kinds, (QStringList{"order.created", "order.created", "order.item_batch.submitted",
                                     "payment.manual_transfer.proof_submitted",
                                     "payment.manual_transfer.proof_submitted",
                                     "payment.manual_transfer.proof_submitted",
                                     "waiter_call.created"}));

        // The socket drops while two more events come: the reconnection's replay applies and
        // acknowledges each of them once.
        events->service().pushing = false;
        QVERIFY(events->raise(QStringLiteral("waiter-call"), harbourTerminal));
        QVERIFY(events->raise(QStringLiteral("order"), harbourTerminal));
        events->service().pushing = true;
        cloud.dropWebSockets();
        const QList<QJsonObject> logged = events->service().events(harbourTerminal);
        QTRY_COMPARE_WITH_TIMEOUT(link.state().lastEventId,
                                  logged.last().value("event_id").toInteger(), screenTimeoutMs);
        // A drain asked for while one runs is dropped; the 20 s recovery pass sends the rest.
        QTRY_COMPARE_WITH_TIMEOUT(events->service().ackedIds(harbourTerminal).size(),
                                  logged.size(), 45000);
        for (const QJsonObject &event : logged)
            QCOMPARE(events->service().ackedIds(harbourTerminal).count(
                         event.value("event_id").toInteger()),
                     1);
        // The new call is one more notice; the order raised again replaces its own.
        QCOMPARE(link.state().notices.size(), 8);

        // Switched off and on again while a new order came in: the terminal comes back signed
        // in, prints the new ticket and nothing it had printed before.
        device.stop();
        const qint64 late = events->queueKitchenTicket(
            DemoRestaurant::harbourRestaurantId, QStringLiteral("A13"),
            {QStringLiteral("1x Wonton soup")});
        QVERIFY(device.start());
        QVERIFY(device.waitFor(QStringLiteral("pos-shell")));
        QTRY_COMPARE_WITH_TIMEOUT(tickets(printer).size(), 4, screenTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(completedJobs(restaurant), 4, screenTimeoutMs);
        paper = tickets(printer);
        QVERIFY2(paper[3].contains(QLatin1String("<center>A13\n")), qPrintable(paper[3]));
        QCOMPARE(ticketsWith(printer, QStringLiteral("A12")), 2); // kitchen and confirmation
        QCOMPARE(ticketsWith(printer, QStringLiteral("A11")), 1);

        // Locked; the manager signs in and picks the second restaurant, whose ticket prints.
        lock(device);
        signInWithPin(device, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
        QVERIFY(device.waitFor(QStringLiteral("pos-login-restaurant-list")));
        QVERIFY(device.tap(QStringLiteral("pos-login-restaurant-tile-1")));
        QVERIFY(device.tap(QStringLiteral("pos-login-enter-restaurant")));
        QVERIFY(device.waitFor(QStringLiteral("pos-shell")));
        QCOMPARE(device.session().restaurantId, DemoRestaurant::hilltopRestaurantId);
        QCOMPARE(device.session().terminalId, DemoRestaurant::secondTerminalId);
        QTRY_COMPARE_WITH_TIMEOUT(tickets(printer).size(), 5, screenTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(completedJobs(restaurant), 5, screenTimeoutMs);
        paper = tickets(printer);
        QVERIFY2(paper[4].contains(QLatin1String("6x Pork dumplings")), qPrintable(paper[4]));

        // Both bindings are forgotten on the sign-in screen, the current one first.
        lock(device);
        unpair(device);
        QVERIFY(device.waitFor(QStringLiteral("pos-login-page")));
        QTRY_COMPARE(device.session().terminalId, DemoRestaurant::pairedTerminalId);
        unpair(device);
        QVERIFY(device.waitFor(QStringLiteral("terminal-activation-page")));
        QCOMPARE(device.session().savedRestaurants.size(), 0);
        QVERIFY(!device.keychain().values.contains(
            QStringLiteral("quorvale.pos.session.secure.terminal_token")));

        // What the service saw: every job started and completed exactly once. A lease that had
        // not started when the terminal's executor changed (the switch of restaurant) may be
        // leased again to the new one; that is not a second print.
        const QList<DemoRestaurant::PrintJob> jobs = restaurant.printJobs();
        QCOMPARE(jobs.size(), 5);
        for (const DemoRestaurant::PrintJob &job : jobs) {
            QCOMPARE(job.status, DemoRestaurant::JobStatus::completed);
            QVERIFY(job.claims >= 1);
            QCOMPARE(job.starts, 1);
            QCOMPARE(job.completions, 1);
            QCOMPARE(job.failures + job.deferrals, 0);
        }
        QVERIFY(restaurant.printJob(late));
        QCOMPARE(restaurant.signIns(), (QStringList{QLatin1String(DemoRestaurant::cashierStaffNo),
                                                    QLatin1String(DemoRestaurant::managerStaffNo)}));
        QCOMPARE(restaurant.pairings(), 1);
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestTerminalEndToEnd)
#include "tst_terminal_end_to_end.moc"
