/*
 * Runs the printer health controller against scripted probes, and the default probe against a fake
 * printer, a stalled listener and a scripted host list. In the controller tests, a pass loads the
 * settings, probes the printable profiles through the scripted probe and publishes a state that
 * the test then reads. Recorded print results and test pages change that same state without a
 * probe. Passes start only when a test asks for one, and most tests replace the clock, so counts,
 * timestamps and pauses can be compared exactly. Settings, script and clock may be changed between
 * passes, because they are read again when needed.
 */
#include "shared/printing/discovery/io_printer_discovery_service.h"
#include "shared/printing/health/pos_printer_health_controller.h"
#include "shared/printing/transport/io_printer_print_service.h"
#include "support/fake_printer.h"
#include "support/qcoro_test.h"
#include "support/settled.h"
#include "support/stalled_listener.h"

#include <QCoro/QCoroTimer>

#include <QHash>
#include <QStandardPaths>
#include <QTest>

#include <stdexcept>

using namespace quorvale;
using namespace quorvale::test;
using namespace std::chrono_literals;
using Status = POSPrinterHealthStatus;

namespace {

// Fills in the address fields of all three connection types, so a test only has to pick the type
// and change what it is about. The name equals the id, which lets a rename be noticed later.
NetworkESCPOSPrinterProfile printer(const QString &id,
                                    POSPrinterConnectionType type = POSPrinterConnectionType::network)
{
    NetworkESCPOSPrinterProfile p;
    p.id = id;
    p.name = id;
    p.enabled = true;
    p.connectionType = type;
    p.host = QStringLiteral("127.0.0.1");
    p.bluetoothAddress = QStringLiteral("00:11:22:33:44:55");
    p.usbDeviceId = QStringLiteral("usb-1");
    return p;
}

// Answers each profile's probes from a script: an empty text is a success, anything else the
// failure's text; the last answer repeats. Every answer comes after `latency`.
class ScriptedProbe final : public POSPrinterHealthProbe
{
public:
    // Keyed by profile id. A profile without a script succeeds on every probe.
    QHash<QString, QStringList> script;
    // Counts probes per profile and is also the position in the script, so clearing it makes the
    // next probe read the first answer again.
    QHash<QString, int> calls;
    std::chrono::milliseconds latency{5};
    int inFlight = 0;
    int mostInFlight = 0;

    QCoro::Task<> check(NetworkESCPOSPrinterProfile profile) override
    {
        // The old value is the index of this probe: the first call gets 0. With the answers
        // {"refused", ""}, call 0 fails, call 1 succeeds, and call 2 is held at index 1 and
        // succeeds as well.
        const int call = calls[profile.id]++;
        const QStringList answers = script.value(profile.id, {QString()});
        const QString answer = answers.value(std::min<qsizetype>(call, answers.size() - 1));
        // Raised before the suspension and lowered after it, so the maximum is the number of
        // probes that really overlapped. Everything runs on one event loop, so plain integers are
        // enough.
        mostInFlight = std::max(mostInFlight, ++inFlight);
        co_await QCoro::sleepFor(latency);
        // Lowered before the throw below, otherwise a failing probe would count as running for the
        // rest of the test.
        --inFlight;
        if (!answer.isEmpty())
            throw std::runtime_error(answer.toStdString());
    }
};

// The host's printer list as the printing system would give it.
class ListedPrinters final : public PrinterHostChannel
{
public:
    QVariant answer;
    // The host holds every listing until this is cleared.
    bool neverAnswers = false;
    // Calls made so far, against calls still held. The first shows whether a probe reached the
    // host at all, the second whether a coroutine is still suspended in here.
    int asked = 0;
    int unanswered = 0;

    QCoro::Task<QVariant> systemPrinters() override
    {
        ++asked;
        ++unanswered;
        // Looks at the flag again every 5 ms, so a test releases all held calls by clearing it.
        // The answer is read after the loop and is therefore the one set at release time, not at
        // the time of the call.
        while (neverAnswers)
            co_await QCoro::sleepFor(5ms);
        --unanswered;
        // A copy: a member named in co_return would be moved from.
        QVariant listed = answer;
        co_return listed;
    }
    QCoro::Task<> printUsbEscPos(QString, QByteArray, int) override { co_return; }
};

// Turns the outcome into a text that can be compared: empty for a probe that succeeded, the
// exception's message otherwise.
QString probeFailure(DefaultPOSPrinterHealthProbe &probe, const NetworkESCPOSPrinterProfile &p)
{
    try {
        await(probe.check(p));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Owns everything the controller's callbacks reach through `this`, so it has to stay in place once
// make() has run. The controller is declared last and is thus destroyed first, while the data its
// callbacks use still exists.
struct Fixture {
    std::shared_ptr<ScriptedProbe> probe = std::make_shared<ScriptedProbe>();
    QList<NetworkESCPOSPrinterProfile> profiles;
    // One load per pass, which makes this the number of passes run.
    int loads = 0;
    // Moves only when a test moves it, so timestamps can be compared for equality.
    QDateTime clock = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    QList<POSPrinterHealthState> published;
    std::unique_ptr<POSPrinterHealthController> controller;

    // Has to run before entry() or any use of the controller. Profiles can be set before or after
    // it, since they are only read when a pass loads the settings.
    void make(std::chrono::milliseconds retryDelay = 30ms)
    {
        POSPrinterHealthController::Services services;
        services.probe = probe;
        // Wait between a first failed probe and its retry, kept short because each newly failing
        // printer costs a test this much time.
        services.retryDelay = retryDelay;
        services.autoStart = false;
        services.loadSettings = [this]() -> QCoro::Task<NetworkESCPOSPrinterSettings> {
            ++loads;
            NetworkESCPOSPrinterSettings settings;
            settings.profiles = profiles;
            co_return settings;
        };
        services.clock = [this] { return clock; };
        controller = std::make_unique<POSPrinterHealthController>(std::move(services));
        // Keeps a copy of the state at every change. States that exist only in the middle of a
        // pass, such as a first failure awaiting its retry, can be looked for afterwards.
        QObject::connect(controller.get(), &POSPrinterHealthController::stateChanged,
                         controller.get(), [this] { published.append(controller->state()); });
    }
    // Throws for an unknown id, so callers can read fields without a null check. The reference
    // leads into the controller's current state; copy the entry if it must outlast the next
    // change.
    const POSPrinterHealthEntry &entry(const QString &id) const
    {
        const auto *found = controller->state().entry(id);
        if (!found)
            throw std::runtime_error("no entry");
        return *found;
    }
};

} // namespace

// Each slot builds its own controller and fakes, so tests do not depend on the order in which they
// run. A slot ending in _data supplies the rows for the slot of the same name without that ending.
class TestPrinterHealth : public QObject
{
    Q_OBJECT
private slots:
    // Points QStandardPaths at test locations, so nothing here touches the user's own settings or
    // data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // One check of a printer whose probes answer as scripted, starting from a fresh entry or
    // from one that already failed.
    void probeOutcomes_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("alreadyUnreachable");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<int>("expectedProbes");
        QTest::addColumn<int>("expectedEpisode");

        QTest::newRow("answers at once")
            << QStringList{QString()} << false << int(Status::healthy) << 0 << 1 << 0;
        // The retry clears the failure: two probes, the count back at 0, and no episode, because
        // the printer never became unreachable.
        QTest::newRow("first failure, retry answers")
            << QStringList{QStringLiteral("Exception: Connection refused"), QString()} << false
            << int(Status::healthy) << 0 << 2 << 0;
        // The single answer repeats, so the first probe and its retry both fail. That gives 2
        // probes, a count of 2 and the first episode.
        QTest::newRow("two failures")
            << QStringList{QStringLiteral("Connection refused")} << false
            << int(Status::unreachable) << 2 << 2 << 1;
        // The preparing pass leaves a count of 2 and episode 1. One further failure makes the
        // count 3, and the episode stays because the printer was down already.
        QTest::newRow("unreachable fails again: no retry")
            << QStringList{QStringLiteral("Connection refused")} << true
            << int(Status::unreachable) << 3 << 1 << 1;
        // Recovery resets the failure count but not the episode, which keeps the 1 from the
        // preparing pass.
        QTest::newRow("unreachable answers")
            << QStringList{QString()} << true << int(Status::healthy) << 0 << 1 << 1;
    }
    void probeOutcomes()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, alreadyUnreachable);
        QFETCH(int, expectedStatus);
        QFETCH(int, expectedCount);
        QFETCH(int, expectedProbes);
        QFETCH(int, expectedEpisode);

        Fixture f;
        f.profiles = {printer(QStringLiteral("12"))};
        f.make();
        if (alreadyUnreachable) {
            f.probe->script[QStringLiteral("12")] = {QStringLiteral("down")};
            await(f.controller->refresh());
            QCOMPARE(f.entry(QStringLiteral("12")).status, Status::unreachable);
            // Drops the two probes of the preparing pass, so that expectedProbes counts one pass
            // only and the new answers are read from their start.
            f.probe->calls.clear();
        }
        f.probe->script[QStringLiteral("12")] = answers;
        f.published.clear();
        await(f.controller->refresh());

        const auto &entry = f.entry(QStringLiteral("12"));
        QCOMPARE(int(entry.status), expectedStatus);
        QCOMPARE(entry.failureCount, expectedCount);
        QCOMPARE(f.probe->calls.value(QStringLiteral("12")), expectedProbes);
        QCOMPARE(f.controller->state().failureEpisode, expectedEpisode);
        QVERIFY(!f.controller->state().checking);
        QVERIFY(!entry.actualPrintFailure);
        if (expectedStatus == int(Status::healthy)) {
            QVERIFY(entry.reason.isEmpty());
            QCOMPARE(entry.lastSuccessAt, std::optional<QDateTime>(f.clock));
        } else {
            QCOMPARE(entry.reason, QStringLiteral("Connection refused"));
        }
        // A first failure shows as checking with one failure and its reason until the retry.
        if (!alreadyUnreachable && answers.size() == 2) {
            // Only the retry row has two answers. Its script says "Exception: Connection refused",
            // so this also shows that the label is already gone in the state published between the
            // two probes.
            const bool sawFirstFailure = std::any_of(
                f.published.begin(), f.published.end(), [](const POSPrinterHealthState &s) {
                    const auto *e = s.entry(QStringLiteral("12"));
                    return e && e->status == Status::checking && e->failureCount == 1
                        && e->reason == QStringLiteral("Connection refused");
                });
            QVERIFY(sawFirstFailure);
        }
    }

    // The episode counts changes from no unreachable printer to at least one. Printer 1 failing
    // raises it from 0 to 1, printer 2 joining leaves it at 1, and a failure after full recovery
    // makes it 2.
    void episodeRisesOnlyForTheFirstUnreachablePrinter()
    {
        Fixture f;
        f.profiles = {printer(QStringLiteral("1")), printer(QStringLiteral("2"))};
        f.make();
        f.probe->script[QStringLiteral("1")] = {QStringLiteral("down")};
        await(f.controller->refresh());
        QCOMPARE(f.controller->state().failureEpisode, 1);
        QVERIFY(f.controller->state().hasAlert());
        // Printer 2 still answers, so there is an alert without everything being unavailable.
        QVERIFY(!f.controller->state().allUnavailable());

        f.probe->script[QStringLiteral("2")] = {QStringLiteral("down")};
        await(f.controller->refresh());
        QCOMPARE(f.controller->state().failureEpisode, 1);
        QVERIFY(f.controller->state().allUnavailable());
        QCOMPARE(f.controller->state().unreachable().size(), 2);

        // All healthy again, then one down: a new episode.
        f.probe->script.clear();
        await(f.controller->refresh());
        QVERIFY(!f.controller->state().hasAlert());
        // A failed print opens the new episode directly, with no probe or pass in between.
        f.controller->recordPrintFailure(QStringLiteral("2"), QStringLiteral("paper jam"));
        QCOMPARE(f.controller->state().failureEpisode, 2);
    }

    // A failed print job needs no retry to confirm it: the count goes straight from 0 to 2, the
    // same value that a failed probe and its failed retry reach together.
    void realPrintFailureMakesUnreachableAtOnce()
    {
        Fixture f;
        f.profiles = {printer(QStringLiteral("12"))};
        f.make();
        await(f.controller->refresh());
        QCOMPARE(f.entry(QStringLiteral("12")).status, Status::healthy);
        const auto successAt = f.entry(QStringLiteral("12")).lastSuccessAt;

        // Sets the failure at 10:00:30 against a success at 10:00:00. Without the step, the checks
        // on lastSuccessAt and lastCheckedAt below could not tell the two times apart.
        f.clock = f.clock.addSecs(30);
        f.controller->recordPrintFailure(QStringLiteral("12"),
                                         QStringLiteral("StateError: broken pipe"));
        auto entry = f.entry(QStringLiteral("12"));
        QCOMPARE(entry.status, Status::unreachable);
        QCOMPARE(entry.failureCount, 2);
        QCOMPARE(entry.reason, QStringLiteral("broken pipe"));
        QVERIFY(entry.actualPrintFailure);
        QCOMPARE(entry.lastSuccessAt, successAt);
        QCOMPARE(entry.lastCheckedAt, std::optional<QDateTime>(f.clock));
        QVERIFY(f.controller->state().hasActualPrintFailure());
        QVERIFY(f.controller->state().readyPrinterIds().isEmpty());

        // A recorded success brings the printer back without waiting for a pass, and clears the
        // mark of the failed print too.
        f.controller->recordSuccess(QStringLiteral("12"));
        QCOMPARE(f.entry(QStringLiteral("12")).status, Status::healthy);
        QVERIFY(!f.controller->state().hasActualPrintFailure());

        // Unknown ids change nothing.
        const auto before = f.controller->state();
        f.controller->recordPrintFailure(QStringLiteral("nope"), QStringLiteral("x"));
        f.controller->recordSuccess(QStringLiteral("nope"));
        QCOMPARE(f.controller->state(), before);
    }

    // However many calls arrive while a pass runs, they are merged into one more pass. Two calls
    // during the first pass give 2 loads, not 3, and each printer is probed twice.
    void callsDuringAPassMakeOneMorePass()
    {
        Fixture f;
        for (int i = 1; i <= 4; ++i)
            f.profiles.append(printer(QString::number(i)));
        // Long enough for the first pass to be still running when the two calls below are made.
        f.probe->latency = 40ms;
        f.make();
        bool done = false;
        // Kept in a named variable because the coroutine uses the lambda's captures after it
        // resumes; a temporary lambda would be gone by then.
        auto first = [&]() -> QCoro::Task<> {
            auto pass = f.controller->refresh();
            co_await std::move(pass);
            done = true;
        };
        // A QCoro task runs at once up to its first suspension, so the pass has begun when this
        // returns. The task itself is dropped, and completion is seen through `done`.
        first();
        QVERIFY(f.controller->state().checking);
        // Each returns at once while the pass runs.
        await(f.controller->refresh(), 1000);
        await(f.controller->refresh(true), 1000);
        // Shows that neither call waited for the running pass to finish.
        QVERIFY(!done);
        QVERIFY(QTest::qWaitFor([&] { return done; }, patientTimeoutMs));
        // `done` is set only after the extra pass as well, so the caller that started the first
        // pass waits for both.
        QCOMPARE(f.loads, 2);
        QCOMPARE(f.probe->calls.value(QStringLiteral("4")), 2);
        // Four printers but at most three probes at a time; the fourth has to wait for one to
        // finish.
        QCOMPARE(f.probe->mostInFlight, 3);
        QVERIFY(!f.controller->state().checking);

        // A later call starts a pass of its own.
        await(f.controller->refresh());
        QCOMPARE(f.loads, 3);
    }

    // Entries are matched to profiles by id at each pass, and only enabled profiles get one: three
    // profiles with one disabled give two entries.
    void entriesFollowTheSettings()
    {
        Fixture f;
        auto disabled = printer(QStringLiteral("off"));
        disabled.enabled = false;
        f.profiles = {printer(QStringLiteral("a")), disabled, printer(QStringLiteral("b"))};
        f.make();
        QVERIFY(!f.controller->state().loaded);
        await(f.controller->refresh());
        QVERIFY(f.controller->state().loaded);
        QCOMPARE(f.controller->state().entries.size(), 2);
        // Puts the count at 2, so that the failing probe after the rename can show it was kept: 3
        // instead of starting over.
        f.controller->recordPrintFailure(QStringLiteral("b"), QStringLiteral("jam"));

        // A renamed printer keeps its history; a removed one is gone.
        f.profiles = {printer(QStringLiteral("b"))};
        f.profiles[0].name = QStringLiteral("Bar");
        f.probe->latency = 1ms;
        f.probe->calls.clear();
        f.probe->script[QStringLiteral("b")] = {QStringLiteral("still down")};
        await(f.controller->refresh());
        QCOMPARE(f.controller->state().entries.size(), 1);
        QCOMPARE(f.entry(QStringLiteral("b")).profile.name, QStringLiteral("Bar"));
        QCOMPARE(f.entry(QStringLiteral("b")).failureCount, 3);
        // A single probe, since the printer was already unreachable and gets no retry.
        QCOMPARE(f.probe->calls.value(QStringLiteral("b")), 1);

        // No printable profile: loaded, not checking, nothing to alert about.
        f.profiles.clear();
        await(f.controller->refresh());
        QVERIFY(f.controller->state().entries.isEmpty());
        QVERIFY(!f.controller->state().checking);
        // An empty list does not count as all printers being unavailable, or a site without
        // printers would be alerted.
        QVERIFY(!f.controller->state().allUnavailable());
    }

    // refresh(true) is the periodic kind of pass and leaves a Bluetooth printer alone until 120
    // seconds have gone by since its last check. A plain refresh() probes it regardless.
    void periodicPassesPauseBluetooth()
    {
        Fixture f;
        f.profiles = {printer(QStringLiteral("bt"), POSPrinterConnectionType::bluetooth)};
        f.probe->script[QStringLiteral("bt")] = {
            QStringLiteral("Printer connection is not supported.")};
        f.make();
        await(f.controller->refresh());
        // The first probe and its retry.
        QCOMPARE(f.probe->calls.value(QStringLiteral("bt")), 2);

        // One second short of the pause, so the periodic pass must skip the printer. The plain
        // refresh after it makes the third probe and is then the latest check.
        f.clock = f.clock.addSecs(119);
        await(f.controller->refresh(true));
        QCOMPARE(f.probe->calls.value(QStringLiteral("bt")), 2);
        await(f.controller->refresh());
        QCOMPARE(f.probe->calls.value(QStringLiteral("bt")), 3);
        // Exactly 120 seconds after that check the pause is over, so the limit itself already
        // allows a probe.
        f.clock = f.clock.addSecs(120);
        await(f.controller->refresh(true));
        QCOMPARE(f.probe->calls.value(QStringLiteral("bt")), 4);
        QCOMPARE(f.entry(QStringLiteral("bt")).reason,
                 QStringLiteral("Printer connection is not supported."));
    }

    // Asking for the ids before any pass runs one first. Only reachable printers with a positive
    // numeric id are returned: "local-1" is no number, " 12 " is trimmed to 12, "0" is not
    // positive, and "7" is down.
    void readyPrinterIdsLoadsFirst()
    {
        Fixture f;
        f.profiles = {printer(QStringLiteral("local-1")), printer(QStringLiteral(" 12 ")),
                      printer(QStringLiteral("0")), printer(QStringLiteral("7"))};
        f.probe->script[QStringLiteral("7")] = {QStringLiteral("down")};
        f.make();
        const QSet<qint64> ids = await(f.controller->readyPrinterIds());
        QCOMPARE(ids, QSet<qint64>{12});
        QCOMPARE(f.loads, 1);
        // Loaded now: no further pass.
        await(f.controller->readyPrinterIds());
        // Still one load: the second call answered from the state already there.
        QCOMPARE(f.loads, 1);
    }

    // An exception from loading the settings passes through refresh() to whoever awaits it, and
    // must not leave the controller believing that a pass is still running.
    void settingsFailureReachesTheCaller()
    {
        POSPrinterHealthController::Services services;
        services.probe = std::make_shared<ScriptedProbe>();
        services.autoStart = false;
        // Declared before the controller, whose callback refers to it, so it outlives the
        // controller.
        int loads = 0;
        services.loadSettings = [&loads]() -> QCoro::Task<NetworkESCPOSPrinterSettings> {
            if (++loads == 1)
                throw std::runtime_error("settings unreadable");
            co_return NetworkESCPOSPrinterSettings{};
        };
        POSPrinterHealthController controller(std::move(services));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(controller.refresh()));
        // The running flag was cleared: the next call runs a pass.
        await(controller.refresh());
        // Had the failed pass still counted as running, the second call would have returned
        // without loading and this would be 1.
        QCOMPARE(loads, 2);
        QVERIFY(controller.state().loaded);
    }

    // An empty printFailure lets the page print. The expected status is that of printer 12 in
    // every row, including those that ask for another profile.
    void testPage_data()
    {
        QTest::addColumn<QString>("profileId");
        QTest::addColumn<QString>("printFailure");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<int>("expectedStatus");

        QTest::newRow("printed") << "12" << "" << "" << int(Status::healthy);
        // The caller gets the message exactly as thrown, label and address included.
        QTest::newRow("print fails")
            << "12" << "SocketException: Connection refused (127.0.0.1:9)"
            << "SocketException: Connection refused (127.0.0.1:9)" << int(Status::unreachable);
        // Printer 12 stays unreachable from its failed probes; a request for another id must not
        // touch it.
        QTest::newRow("profile gone")
            << "99" << "" << "Printer configuration is no longer available."
            << int(Status::unreachable);
        // The profile exists in the settings but is disabled, and is refused with the same message
        // as a missing one.
        QTest::newRow("profile cannot print")
            << "off" << "" << "Printer configuration is no longer available."
            << int(Status::unreachable);
    }
    void testPage()
    {
        QFETCH(QString, profileId);
        QFETCH(QString, printFailure);
        QFETCH(QString, expectedError);
        QFETCH(int, expectedStatus);

        auto disabled = printer(QStringLiteral("off"));
        disabled.enabled = false;
        QList<NetworkESCPOSPrinterProfile> profiles{printer(QStringLiteral("12")), disabled};
        QStringList printed;
        auto probe = std::make_shared<ScriptedProbe>();
        // With its probes failing, printer 12 can become healthy in the "printed" row only through
        // the page that was printed.
        probe->script[QStringLiteral("12")] = {QStringLiteral("down")};
        POSPrinterHealthController::Services services;
        services.probe = probe;
        services.retryDelay = 1ms;
        services.autoStart = false;
        services.loadSettings = [profiles]() -> QCoro::Task<NetworkESCPOSPrinterSettings> {
            NetworkESCPOSPrinterSettings settings;
            settings.profiles = profiles;
            co_return settings;
        };
        services.printTestPage = [&](NetworkESCPOSPrinterProfile profile,
                                     QString terminal) -> QCoro::Task<> {
            // Records profile and terminal together, for example "12@Till 2", which shows that
            // both arrive and that the page is printed once.
            printed.append(profile.id + QLatin1Char('@') + terminal);
            if (!printFailure.isEmpty())
                throw std::runtime_error(printFailure.toStdString());
            co_return;
        };
        POSPrinterHealthController controller(std::move(services));
        // Start from a printer whose probes failed.
        await(controller.refresh());
        QCOMPARE(controller.state().entry(QStringLiteral("12"))->status, Status::unreachable);

        QString error;
        try {
            await(controller.printTestPage(profileId, QStringLiteral("Till 2")));
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, expectedError);
        const auto *entry = controller.state().entry(QStringLiteral("12"));
        QVERIFY(entry);
        if (profileId == QLatin1String("12")) {
            QCOMPARE(printed, QStringList{QStringLiteral("12@Till 2")});
            QCOMPARE(int(entry->status), expectedStatus);
            // Separates a failed page from the failed probes before it: both leave the printer
            // unreachable, but only the page sets this mark.
            QCOMPARE(entry->actualPrintFailure, !printFailure.isEmpty());
        } else {
            // The request is turned down before the print callback is reached.
            QVERIFY(printed.isEmpty());
            QCOMPARE(int(entry->status), expectedStatus);
            QVERIFY(!entry->actualPrintFailure);
        }
    }

    // The probe opens and closes a connection, or looks the printer up among the host's, and
    // sends nothing.
    void defaultProbe()
    {
        FakePrinter fake;
        QVERIFY(fake.listen());
        StalledListener stalled;
        QVERIFY(stalled.isValid());
        auto host = std::make_shared<ListedPrinters>();
        // Both services share one host, so the same object supplies the printer list to whichever
        // asks. The last argument is the time limit that the stalled listener and the silent host
        // below run into.
        DefaultPOSPrinterHealthProbe probe(std::make_shared<IOPrinterPrintService>(host),
                                           std::make_shared<IOPrinterDiscoveryService>(host),
                                           200ms);

        auto network = printer(QStringLiteral("1"));
        network.port = fake.port();
        QCOMPARE(probeFailure(probe, network), QString());
        // The connection has to be closed before the received bytes are checked, otherwise data
        // could still be on its way.
        QVERIFY(fake.waitForClosed(0));
        QVERIFY(fake.received(0).isEmpty());

        fake.refuse();
        const QString refused = probeFailure(probe, network);
        QVERIFY2(refused.contains(QLatin1String("Connection refused")), qPrintable(refused));

        network.port = stalled.port();
        const QString timedOut = probeFailure(probe, network);
        // Accepts two wordings, because the test only cares that the failure is reported as a
        // timeout.
        QVERIFY2(timedOut.contains(QLatin1String("timed out"), Qt::CaseInsensitive)
                     || timedOut.contains(QLatin1String("in time")),
                 qPrintable(timedOut));

        QCOMPARE(probeFailure(probe, printer(QStringLiteral("bt"),
                                             POSPrinterConnectionType::bluetooth)),
                 QStringLiteral("Printer connection is not supported."));

        auto usb = printer(QStringLiteral("usb"), POSPrinterConnectionType::usb);
        // The spaces are deliberate: the id must be trimmed before it is compared with the "usb-1"
        // in the host's list.
        usb.usbDeviceId = QStringLiteral(" usb-1 ");
        const auto listed = [](bool available) {
            return QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("usb-1")},
                                            {QStringLiteral("name"), QStringLiteral("Bar")},
                                            {QStringLiteral("connectionType"),
                                             QStringLiteral("usb")},
                                            {QStringLiteral("isAvailable"), available}}};
        };
        host->answer = listed(true);
        QCOMPARE(probeFailure(probe, usb), QString());
        // Being listed is not enough; a printer marked as not available fails the probe.
        host->answer = listed(false);
        QCOMPARE(probeFailure(probe, usb),
                 QStringLiteral("USB printer is disconnected or unavailable."));
        host->answer = listed(true);
        // The held answer would be a good one, so this failure can only come from the time limit.
        // It reads the same as a disconnected printer.
        host->neverAnswers = true;
        QCOMPARE(probeFailure(probe, usb),
                 QStringLiteral("USB printer is disconnected or unavailable."));
        // The host answers in the end; nothing is left waiting when the test ends.
        host->neverAnswers = false;
        // Lets the held call finish while the host and the probe still exist.
        QTRY_COMPARE(host->unanswered, 0);
    }

    // A probe that timed out leaves its host call pending, and no second call is made for that
    // printer until the first one ends. Without this, every pass would add another waiting call.
    void aHostThatNeverAnswersHoldsOneProbePerPrinter()
    {
        auto host = std::make_shared<ListedPrinters>();
        DefaultPOSPrinterHealthProbe probe(std::make_shared<IOPrinterPrintService>(host),
                                           std::make_shared<IOPrinterDiscoveryService>(host),
                                           50ms);
        auto usb = printer(QStringLiteral("usb"), POSPrinterConnectionType::usb);
        usb.usbDeviceId = QStringLiteral("usb-1");
        host->answer = QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("usb-1")},
                                                {QStringLiteral("name"), QStringLiteral("Bar")},
                                                {QStringLiteral("connectionType"),
                                                 QStringLiteral("usb")},
                                                {QStringLiteral("isAvailable"), true}}};
        host->neverAnswers = true;
        // Three passes over a printer whose host call is stuck: one call waits, not three.
        for (int pass = 0; pass < 3; ++pass) {
            QCOMPARE(probeFailure(probe, usb), DefaultPOSPrinterHealthProbe::usbUnavailableMessage());
        }
        // Passes two and three failed with the same message without reaching the host.
        QCOMPARE(host->asked, 1);
        // Another printer is probed meanwhile.
        auto other = usb;
        // Only the profile id differs, the USB device is the same. The second host call therefore
        // shows that pending calls are tracked by profile and not by device.
        other.id = QStringLiteral("usb-other");
        QCOMPARE(probeFailure(probe, other), DefaultPOSPrinterHealthProbe::usbUnavailableMessage());
        QCOMPARE(host->asked, 2);

        // Once the host has answered, the printer is probed again.
        host->neverAnswers = false;
        // Both held calls must end first; a probe made earlier could still find the old one
        // pending and fail.
        QTRY_COMPARE(host->unanswered, 0);
        QCOMPARE(probeFailure(probe, usb), QString());
        // One call for each of the two printers while the host was silent, and one for this new
        // probe.
        QCOMPARE(host->asked, 3);
    }

    void reasonsAreCleaned_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("label") << "Exception: Connection refused" << "Connection refused";
        QTest::newRow("state error") << "StateError:   closed " << "closed";
        // A label is removed only at the very start of the text, so one that follows another word
        // stays.
        QTest::newRow("label inside stays") << "Socket Exception: x" << "Socket Exception: x";
        QTest::newRow("empty") << "  " << "Printer is not reachable.";
        // Nothing is left once the label is removed, so the default text is used, as for a blank
        // reason.
        QTest::newRow("only label") << "Exception: " << "Printer is not reachable.";
        // 300 characters are cut to 240, with no ellipsis added.
        QTest::newRow("long") << QString(300, QLatin1Char('r')) << QString(240, QLatin1Char('r'));
    }
    void reasonsAreCleaned()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(cleanPrinterHealthReason(text), expected);
    }
};

// Starts a QCoreApplication without a GUI, whose event loop the timers, sockets and coroutines
// here depend on.
QTEST_GUILESS_MAIN(TestPrinterHealth)
#include "tst_printer_health.moc"
