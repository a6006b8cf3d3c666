#include "app/pos_application.h"
#include "core/scope.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/auth/data/pos_secret_store.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "shared/i18n/pos_i18n.h"
#include "support/escpos_reader.h"
#include "support/fake_cloud.h"
#include "support/fake_printer.h"
#include "support/in_memory_secret_store.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"
#include "support/recording_realtime_platform.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

constexpr int screenTimeoutMs = 15000;

// One device with its data folder (the test's home) and its keychain. The terminal starts on
// it the way `main` starts it, stops, and starts again over the same data. A person works it
// through its window: finds controls by their objectName, taps them and types on the keyboard.
class Device : public QuickWindowDriver
{
public:
    explicit Device(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}
    ~Device() { stop(); }

    bool start()
    {
        m_scope = std::make_unique<Scope>();
        // No keychain service runs on a test machine; this stand-in keeps the entries from one
        // start to the next as the system keychain would.
        const QHash<QString, QString> carried = m_keychain;
        m_scope->override(posSecretStoreProvider, [carried](Scope &) {
            auto store = std::make_unique<InMemorySecretStore>();
            store->values = carried;
            return store;
        });
        const QString base = m_baseUrl;
        m_scope->override(posDefaultApiBaseUrlProvider,
                          [base](Scope &) { return std::make_unique<QString>(base); });
        // Alerts are recorded, not played or spoken; the realtime link itself is real.
        m_scope->override(posRealtimePlatformProvider,
                          [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                              return std::make_unique<RecordingRealtimePlatform>();
                          });
        m_app = std::make_unique<PosApplication>(*m_scope);
        if (!m_app->start())
            return false;
        setWindow(qobject_cast<QQuickWindow *>(m_app->rootObject()));
        return window() && QTest::qWaitForWindowExposed(window());
    }

    void stop()
    {
        if (!m_scope)
            return;
        m_keychain = keychain().values;
        setWindow(nullptr);
        m_app.reset();
        m_scope.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Scope &scope() { return *m_scope; }
    PosRealtimeController &realtime() { return m_scope->read(posRealtimeControllerProvider); }
    const PosSessionState &session() { return m_scope->read(posSessionControllerProvider).state(); }
    InMemorySecretStore &keychain()
    {
        return static_cast<InMemorySecretStore &>(m_scope->read(posSecretStoreProvider));
    }

    // Shows and takes input.
    bool offers(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible() && found->isEnabled();
    }
    bool waitFor(const QString &name)
    {
        return QTest::qWaitFor([&] { return offers(name); }, screenTimeoutMs);
    }
    // A closing dialog still covers the screen (and takes the taps) until it has faded out.
    // Dialogs are popups: objects of the window's content, not items of the visual tree.
    bool waitGone(const QString &name)
    {
        return QTest::qWaitFor(
            [&] {
                const QObject *found = object(name);
                return !found || !found->property("visible").toBool();
            },
            screenTimeoutMs);
    }
    // Taps the centre of a control once it shows and takes input.
    bool tap(const QString &name)
    {
        if (!waitFor(name))
            return false;
        return scrollIntoView(item(name)) && click(name);
    }
    // A control below the fold of a scrolling pane: turn the wheel over the pane until the
    // control is on the screen.
    bool scrollIntoView(QQuickItem *target)
    {
        const QRectF screen(QPointF(0, 0), window()->size());
        for (int turn = 0; turn < 40; ++turn) {
            const QRectF at = target->mapRectToScene(
                QRectF(0, 0, target->width(), target->height()));
            if (screen.contains(at))
                return true;
            const QPointF over(qBound(1.0, at.center().x(), screen.width() - 1),
                               qBound(1.0, at.center().y(), screen.height() - 1));
            const QPoint delta(0, at.bottom() > screen.bottom() ? -120 : 120);
            QWheelEvent wheel(over, window()->mapToGlobal(over), QPoint(), delta, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window(), &wheel);
            QTest::qWait(20);
        }
        return false;
    }
    // With QUORVALE_E2E_SHOTS naming a folder, the screen as it is now goes there as a PNG.
    void snapshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVALE_E2E_SHOTS");
        if (!folder.isEmpty() && window())
            window()->grabWindow().save(folder + QLatin1Char('/') + name
                                        + QStringLiteral(".png"));
    }

private:
    QString m_baseUrl;
    QHash<QString, QString> m_keychain;
    std::unique_ptr<Scope> m_scope;
    std::unique_ptr<PosApplication> m_app;
};

// The tickets on the printer's paper, one readable text per connection that carried bytes
// (health checks connect without printing).
QStringList tickets(const FakePrinter &printer)
{
    QStringList out;
    for (int i = 0; i < printer.connectionCount(); ++i) {
        const QByteArray bytes = printer.received(i);
        if (!bytes.isEmpty())
            out.append(EscPosReader::readText(bytes));
    }
    return out;
}

int ticketsWith(const FakePrinter &printer, const QString &text)
{
    int count = 0;
    for (const QString &ticket : tickets(printer))
        count += ticket.contains(text) ? 1 : 0;
    return count;
}

} // namespace

class TestTerminalEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QStandardPaths::setTestModeEnabled(true);
        // The device's data folder: preferences, printer settings and the queue file.
        qputenv("HOME", m_home.path().toLocal8Bit());
        const QString config = m_home.filePath(QStringLiteral("config"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        PosApplication::prepareProcess();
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
    // Jobs whose printing the service has heard completed.
    static int completedJobs(const DemoRestaurant &restaurant)
    {
        int done = 0;
        for (const DemoRestaurant::PrintJob &job : restaurant.printJobs())
            done += job.status == DemoRestaurant::JobStatus::completed ? 1 : 0;
        return done;
    }

    // The shell's lock button and its confirmation sign the staff member out.
    void lock(Device &device)
    {
        QVERIFY(device.tap(QStringLiteral("pos-shell-lock")));
        QVERIFY(device.tap(QStringLiteral("pos-confirm-dialog-confirm")));
        QVERIFY(device.waitGone(QStringLiteral("pos-confirm-dialog")));
        QVERIFY(device.waitFor(QStringLiteral("pos-login-page")));
    }

    void unpair(Device &device)
    {
        QVERIFY(device.tap(QStringLiteral("pos-login-terminal-management")));
        QVERIFY(device.tap(QStringLiteral("pos-confirm-dialog-confirm")));
        QVERIFY(device.waitGone(QStringLiteral("pos-confirm-dialog")));
    }

    void signInWithPin(Device &device, const char *staffNo, const char *pin)
    {
        QVERIFY(device.waitFor(QStringLiteral("pin-login-form")));
        // The form remembers the last staff number and waits on the PIN: go back to the staff
        // number (Tab) and clear it (Escape) first.
        QObject *page = device.object(QStringLiteral("pos-login-page-state"));
        QVERIFY(page);
        if (page->property("targetIsPin").toBool())
            device.key(Qt::Key_Tab);
        QVERIFY(!page->property("targetIsPin").toBool());
        device.key(Qt::Key_Escape);
        device.type(QByteArray(staffNo).toLower());
        device.key(Qt::Key_Return);
        for (const char *digit = pin; *digit; ++digit)
            QVERIFY(device.tap(QStringLiteral("pos-pin-key-") + QLatin1Char(*digit)));
        QVERIFY(device.tap(QStringLiteral("pos-login-submit")));
    }

    QTemporaryDir m_home;
};

QTEST_MAIN(TestTerminalEndToEnd)
#include "tst_terminal_end_to_end.moc"
