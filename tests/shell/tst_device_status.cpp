/*
 * Checks the way of a battery reading from the host to the screen: the controller that keeps the
 * state, the functions that turn it into colour, label and tooltip, and the Linux service that
 * asks UPower. The controller tests script a FakeBattery through a Rig, call start() and then wait
 * with the QTRY macros, because readings are coroutines that finish on the event loop. The UPower
 * test needs no real battery: it starts a dbus-daemon of its own, with one connection playing
 * UPower and another used by the service. The scripted fields may be changed while a test runs,
 * and they take effect at the next reading or report.
 */
#include "features/shell/application/device_status_controller.h"
#include "features/shell/data/upower_battery_service.h"
#include "features/shell/presentation/device_status_look.h"
#include "features/shell/presentation/shell_palette.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QCoro/QCoroSignal>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace quorvale;
using namespace quorvale::test;
using namespace std::chrono_literals;

namespace {

// The host's battery as a test scripts it. With `held`, readings wait until release().
class FakeBattery final : public PosBatteryService
{
    Q_OBJECT
public:
    int level = 57;
    PosBatteryState batteryNow = PosBatteryState::discharging;
    bool failing = false;
    bool held = false;
    // Counts calls of batteryLevel(), including those that are held or fail, since the count goes
    // up first.
    int readings = 0;
    bool watching = false;

    // The order matters: a held reading looks at `failing` and `level` after release(), so it
    // gives the values of that moment and not those of the call.
    QCoro::Task<int> batteryLevel() override
    {
        ++readings;
        if (held)
            co_await qCoro(this, &FakeBattery::released);
        if (failing)
            throw std::runtime_error("no battery");
        co_return level;
    }
    // Fails together with batteryLevel(), but is neither held nor counted.
    QCoro::Task<PosBatteryState> batteryState() override
    {
        if (failing)
            throw std::runtime_error("no battery");
        co_return batteryNow;
    }
    void startWatching() override { watching = true; }
    void stopWatching() override { watching = false; }

    void release() { emit released(); }
    void report(PosBatteryState state) { emit stateChanged(state); }
    // Reports the failure and leaves `watching` as it is, so a test can tell a broken feed from a
    // stopped one.
    void breakFeed() { emit feedFailed(QStringLiteral("gone")); }

signals:
    void released();
};

// A controller on a scripted battery. The battery exists from the start, so a test can set its
// fields before start() makes the controller; state() may be called only after that. The shared
// pointer keeps the battery alive for a reading that outlasts the controller.
struct Rig {
    std::shared_ptr<FakeBattery> battery = std::make_shared<FakeBattery>();
    std::unique_ptr<DeviceStatusController> controller;

    // Tests of the timer pass a short interval; the others keep the controller's own.
    void start(std::chrono::milliseconds refreshEvery = DeviceStatusController::refreshInterval)
    {
        controller = std::make_unique<DeviceStatusController>(battery, refreshEvery);
    }
    const DeviceStatusState &state() const { return controller->state(); }
};

// UPower's display device on a private bus: answers GetAll with `properties` and can announce a
// change of its state.
class FakeUPower final : public QDBusVirtualObject
{
public:
    QVariantMap properties;

    QString introspect(const QString &) const override { return {}; }
    // Answers the one call GetAll. Returning false leaves other messages unhandled, and QtDBus
    // then replies to the caller with an error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties")
            || message.member() != QLatin1String("GetAll"))
            return false;
        // The map is wrapped in a QVariant so that it travels as a single argument, the dictionary
        // a GetAll reply consists of.
        connection.send(message.createReply(QVariant(properties)));
        return true;
    }
};

// Shared by the fake's registration and the hand-made signal, which have to name the same object
// for the service to hear both.
const QString displayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

// A message bus of the test's own, ended with the test.
class PrivateBus
{
public:
    // Each step that fails returns early and leaves the address empty, which isUp() reports as
    // false; the constructor itself does not throw.
    PrivateBus()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty() || !m_dir.isValid())
            return;
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        // The daemon puts its socket into the temporary folder given as %1. The policy lets any
        // connection own any name, which the test needs to register org.freedesktop.UPower without
        // system rights.
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                         "<auth>EXTERNAL</auth><policy context=\"default\">"
                         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                         "<allow own=\"*\"/></policy></busconfig>\n")
                         .arg(m_dir.path())
                         .toUtf8());
        // Closing writes the buffered text out, so the daemon finds the complete file when it
        // starts.
        config.close();
        // With --nofork the daemon stays this process's child and can be killed in the destructor;
        // --print-address makes it write the address that is read below.
        m_daemon.start(program, {QStringLiteral("--config-file=") + config.fileName(),
                                 QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // The connections are closed before their daemon goes, so that they do not see it vanish.
        for (const QString &name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        // Waits for the process to end before the members are destroyed. The folder is declared
        // first and so removed last, after the daemon that used it.
        m_daemon.waitForFinished();
    }

    bool isUp() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name)
    {
        // Names are kept for the destructor. They hold for the whole process, and connecting twice
        // under one name gives the same connection, so each side needs a name of its own.
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// Turns a task that throws a std::exception into an empty optional, so a test can write
// !outcome(...) for a question that has to fail.
template <class T>
std::optional<T> outcome(QCoro::Task<T> task)
{
    try {
        return await(std::move(task), 5000);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

class TestDeviceStatus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void readingsAreClampedAndColoured_data()
    {
        // The rows stand on both sides of each limit: 19 is low, 20 and 49 are a warning, 50 is
        // good. 120 and -5 check the clamping to 100 and 0.
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QString>("label");
        QTest::newRow("19") << 19 << 19 << ShellPalette::statusLow() << "19%";
        QTest::newRow("20") << 20 << 20 << ShellPalette::statusWarning() << "20%";
        QTest::newRow("49") << 49 << 49 << ShellPalette::statusWarning() << "49%";
        QTest::newRow("50") << 50 << 50 << ShellPalette::statusGood() << "50%";
        QTest::newRow("120") << 120 << 100 << ShellPalette::statusGood() << "100%";
        QTest::newRow("-5") << -5 << 0 << ShellPalette::statusLow() << "0%";
    }

    void readingsAreClampedAndColoured()
    {
        QFETCH(int, reported);
        QFETCH(int, shown);
        QFETCH(QColor, fill);
        QFETCH(QString, label);
        Rig rig;
        // Set before start(), so that the first reading already finds it.
        rig.battery->level = reported;
        rig.start();
        QTRY_VERIFY(rig.state().batteryLevel.has_value());
        QCOMPARE(*rig.state().batteryLevel, shown);
        QVERIFY(rig.state().batteryAvailable);
        QCOMPARE(batteryFillColor(rig.state().batteryLevel), fill);
        QCOMPARE(batteryLabel(rig.state().batteryLevel), label);
        QCOMPARE(batteryFillFraction(rig.state().batteryLevel), shown / 100.0);
        // The glyph clamps on its own too.
        QCOMPARE(batteryLabel(reported), label);
    }

    // A full battery counts as charging, because it is still on the charger; connected without
    // charging does not.
    void chargingFollowsTheBatteryState_data()
    {
        QTest::addColumn<PosBatteryState>("batteryState");
        QTest::addColumn<bool>("charging");
        QTest::newRow("charging") << PosBatteryState::charging << true;
        QTest::newRow("full on the charger") << PosBatteryState::full << true;
        QTest::newRow("discharging") << PosBatteryState::discharging << false;
        QTest::newRow("connected, not charging") << PosBatteryState::connectedNotCharging << false;
        QTest::newRow("unknown") << PosBatteryState::unknown << false;
    }

    void chargingFollowsTheBatteryState()
    {
        QFETCH(PosBatteryState, batteryState);
        QFETCH(bool, charging);
        Rig rig;
        rig.battery->batteryNow = batteryState;
        rig.start();
        // Waiting for the level proves that a reading has arrived; a false charging flag alone
        // would not.
        QTRY_VERIFY(rig.state().batteryLevel.has_value());
        QCOMPARE(rig.state().batteryCharging, charging);
    }

    // A state change shows at once and is followed by a reading; a broken feed or a failed
    // reading makes the battery unavailable and keeps what was known; the next success brings
    // it back.
    void feedAndFailures()
    {
        Rig rig;
        rig.start();
        // The plain comparisons after this wait rely on the controller finishing its first reading
        // before it starts watching.
        QTRY_VERIFY(rig.battery->watching);
        QCOMPARE(*rig.state().batteryLevel, 57);
        QCOMPARE(rig.battery->readings, 1);

        rig.battery->level = 58;
        rig.battery->batteryNow = PosBatteryState::charging;
        rig.battery->report(PosBatteryState::charging);
        // Checked without waiting, as the signal is handled within report(). The level of 58 needs
        // a second reading and is therefore waited for.
        QVERIFY(rig.state().batteryCharging);
        QTRY_COMPARE(*rig.state().batteryLevel, 58);
        QCOMPARE(rig.battery->readings, 2);

        rig.battery->breakFeed();
        QVERIFY(!rig.state().batteryAvailable);
        QCOMPARE(*rig.state().batteryLevel, 58);
        QVERIFY(rig.state().batteryCharging);

        rig.battery->failing = true;
        rig.battery->report(PosBatteryState::discharging);
        // The state change itself counts as a success; the reading after it fails.
        QTRY_COMPARE(rig.battery->readings, 3);
        // The report alone has made the battery available again, so this waits for the failed
        // reading to undo that. The level stays 58, while the charging flag keeps the reported
        // discharging.
        QTRY_VERIFY(!rig.state().batteryAvailable);
        QCOMPARE(*rig.state().batteryLevel, 58);
        QVERIFY(!rig.state().batteryCharging);

        rig.battery->failing = false;
        rig.battery->report(PosBatteryState::full);
        QTRY_VERIFY(rig.state().batteryAvailable);
        QVERIFY(rig.state().batteryCharging);
    }

    void refreshesOnItsTimer()
    {
        Rig rig;
        rig.start(20ms);
        // Nothing is reported here, so readings after the first can come only from the timer;
        // three of them show that it repeats.
        QTRY_VERIFY(rig.battery->readings >= 3);
        rig.battery->level = 12;
        QTRY_COMPARE(*rig.state().batteryLevel, 12);
    }

    // After disposal nothing changes the state: neither a reading under way, nor the feed, nor
    // the timer.
    void disposalFreezesTheState()
    {
        Rig rig;
        rig.start(20ms);
        QTRY_VERIFY(rig.battery->watching);
        const DeviceStatusState before = rig.state();
        // Set once the first reading is done, so that a reading started by the timer stays
        // suspended and is still under way at dispose().
        rig.battery->held = true;
        QTRY_VERIFY(rig.battery->readings >= 2);
        QSignalSpy changes(rig.controller.get(), &DeviceStatusController::stateChanged);

        rig.controller->dispose();
        QVERIFY(!rig.battery->watching);
        const int readings = rig.battery->readings;
        // Level 5 and the charging report differ from the state kept in `before`, so any of them
        // getting through would show in the last comparison.
        rig.battery->level = 5;
        rig.battery->held = false;
        rig.battery->release();
        rig.battery->report(PosBatteryState::charging);
        rig.battery->breakFeed();
        QVERIFY(settled());
        QCOMPARE(rig.battery->readings, readings);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(rig.state(), before);
    }

    void readingOutlivingTheController()
    {
        Rig rig;
        rig.battery->held = true;
        rig.start();
        QTRY_COMPARE(rig.battery->readings, 1);
        // Destroys the controller while its first reading is suspended. The reading then resumes
        // without it and must neither touch it nor start watching.
        rig.controller.reset();
        rig.battery->release();
        QVERIFY(settled());
        QVERIFY(!rig.battery->watching);
    }

    void tooltip_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<std::optional<int>>("level");
        QTest::addColumn<bool>("charging");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("text");
        QTest::newRow("before the first reading")
            << "en" << true << std::optional<int>() << false << true
            << "Realtime connected\nChecking battery";
        QTest::newRow("reconnecting, 80 % charging")
            << "en" << false << std::optional<int>(80) << true << true
            << "Realtime reconnecting\nBattery 80% · charging";
        // An unavailable battery wins over a known level: the 40 is not shown.
        QTest::newRow("no battery") << "en" << true << std::optional<int>(40) << false << false
                                    << "Realtime connected\nBattery unavailable";
        QTest::newRow("Chinese") << "zh-CN" << true << std::optional<int>(35) << false << true
                                 << QStringLiteral("实时连接正常\n电量 35%");
    }

    void tooltip()
    {
        QFETCH(QString, lang);
        QFETCH(bool, connected);
        QFETCH(std::optional<int>, level);
        QFETCH(bool, charging);
        QFETCH(bool, available);
        QFETCH(QString, text);
        DeviceStatusState state;
        state.batteryLevel = level;
        state.batteryCharging = charging;
        state.batteryAvailable = available;
        QCOMPARE(deviceStatusTooltip(lang, state, connected), text);
    }

    // The Linux service against a UPower of the test's own on a private bus.
    void upowerDisplayDevice()
    {
        PrivateBus bus;
        QVERIFY2(bus.isUp(), "dbus-daemon is needed (scripts/debian-packages.txt)");
        QDBusConnection host = bus.connect(QStringLiteral("upower-host"));
        // Separate connections make calls and signals pass through the bus, as they would between
        // two processes.
        QDBusConnection terminal = bus.connect(QStringLiteral("upower-terminal"));
        UPowerBatteryService service(terminal);

        // No UPower on the bus: every question fails.
        QVERIFY(!outcome(service.batteryLevel()));

        FakeUPower upower;
        // The object is registered before the service name, so whoever finds the name finds the
        // object too.
        QVERIFY(host.registerVirtualObject(displayDevice, &upower));
        QVERIFY(host.registerService(QStringLiteral("org.freedesktop.UPower")));
        // 57.6 checks that the percentage is rounded, to 58, and not cut to 57. The state is a
        // uint because D-Bus keeps signed and unsigned numbers apart.
        upower.properties = {{QStringLiteral("IsPresent"), true},
                             {QStringLiteral("Percentage"), 57.6},
                             {QStringLiteral("State"), QVariant::fromValue(uint(1))}};
        QCOMPARE(outcome(service.batteryLevel()), std::optional<int>(58));
        QCOMPARE(outcome(service.batteryState()), std::optional(PosBatteryState::charging));

        QSignalSpy changes(&service, &PosBatteryService::stateChanged);
        QSignalSpy failures(&service, &PosBatteryService::feedFailed);
        service.startWatching();
        QDBusMessage changed = QDBusMessage::createSignal(
            displayDevice, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The three arguments of PropertiesChanged: the interface, the changed values and the
        // names of invalidated ones. State 4 differs from the 1 that GetAll still gives, so the
        // expected `full` can come only from the signal.
        changed << QStringLiteral("org.freedesktop.UPower.Device")
                << QVariant(QVariantMap{{QStringLiteral("State"), QVariant::fromValue(uint(4))}})
                << QStringList();
        QVERIFY(host.send(changed));
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().value<PosBatteryState>(), PosBatteryState::full);
        QCOMPARE(failures.count(), 0);

        // A desktop without a battery: UPower answers, but nothing is present.
        upower.properties[QStringLiteral("IsPresent")] = false;
        QVERIFY(!outcome(service.batteryLevel()));
        QVERIFY(!outcome(service.batteryState()));

        service.stopWatching();
        QVERIFY(host.send(changed));
        // The host answers this call after it sent the signal, on the same connection: once the
        // answer is in, the signal has been delivered too, had anyone still listened.
        QVERIFY(!outcome(service.batteryLevel()));
        QCOMPARE(changes.count(), 1);
    }

    void upowerStateNumbers()
    {
        // 2, 3 and 6 all count as discharging, and a number outside the table, such as 99, falls
        // back to unknown.
        const QList<std::pair<uint, PosBatteryState>> table{
            {0, PosBatteryState::unknown},     {1, PosBatteryState::charging},
            {2, PosBatteryState::discharging}, {3, PosBatteryState::discharging},
            {4, PosBatteryState::full},        {5, PosBatteryState::connectedNotCharging},
            {6, PosBatteryState::discharging}, {99, PosBatteryState::unknown}};
        for (const auto &[number, state] : table)
            QCOMPARE(UPowerBatteryService::stateFromUPower(number), state);
    }

    void withoutABusTheFeedFails()
    {
        // A name under which no connection was made gives a disconnected QDBusConnection, so both
        // the question and the feed have to fail without a bus.
        UPowerBatteryService service(QDBusConnection(QStringLiteral("never-connected")));
        QSignalSpy failures(&service, &PosBatteryService::feedFailed);
        QVERIFY(!outcome(service.batteryLevel()));
        service.startWatching();
        QTRY_COMPARE(failures.count(), 1);
    }
};

// Supplies main(). The moc include after it is needed because classes with Q_OBJECT are defined in
// this source file and not in a header.
QTEST_MAIN(TestDeviceStatus)
#include "tst_device_status.moc"
