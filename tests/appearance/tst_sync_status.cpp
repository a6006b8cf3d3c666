// The terminal health check of the Sync status tab and the sync and updates page: what each
// check and tile reads, a whole run against the loopback cloud and a real queue database, and
// a queue that cannot be read.
#include "features/appearance/presentation/terminal_health_check_state.h"
#include "features/offline_sync/presentation/offline_sync_page_state.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "printer_fixture.h"
#include "settings_fixture.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "support/qcoro_test.h"
#include "support/recording_realtime_platform.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using Purpose = POSPrinterPurpose;

namespace {

// A scope signed in through `client` (none: signed out), with a queue database of its own.
struct SyncRig {
    // Declared ahead of `scope`, so it is destroyed after it: the scope is handed `service.client`
    // and must not outlive it.
    SettingsCloud service;
    Scope scope;
    QTemporaryDir queueDir;

    // Signed out means a null client and 0 in place of 11; the queue and realtime overrides are
    // the same either way.
    explicit SyncRig(bool signedIn = true)
    {
        settingsScope(scope, signedIn ? service.client : nullptr, signedIn ? 11 : 0, nullptr);
        // The factory reads `queueDir` through `this`, so a rig has to stay where it was built.
        // Each rig gets its own folder, which keeps one test's tasks out of another's counts.
        scope.override(posLocalDatabaseProvider, [this](Scope &) {
            return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(queueDir.path()));
        });
        scope.override(posRealtimePlatformProvider,
                       [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                           return std::make_unique<RecordingRealtimePlatform>();
                       });
    }

    // Goes through the scope's provider, so what a test enqueues here lands in the database the
    // check later counts.
    POSLocalQueueRepository &queue() { return scope.read(posLocalQueueRepositoryProvider); }

    // Attaching starts the run by itself. The wait spins the event loop so the asynchronous checks
    // can proceed, and the items are returned by value because `state` ends with this function.
    QList<TerminalHealthItem> check()
    {
        TerminalHealthCheckState state;
        state.attach(scope);
        // QVERIFY returns without a value and cannot be used in a function that returns a list, so
        // a run still going after ten seconds aborts the whole test program.
        if (!QTest::qWaitFor([&] { return !state.running(); }, 10000))
            qFatal("the health check did not end");
        return state.itemList();
    }
};

// Keeps the order of the items, so one comparison covers both the texts and their positions.
QStringList valuesOf(const QList<TerminalHealthItem> &items)
{
    QStringList out;
    for (const TerminalHealthItem &item : items)
        out << item.value;
    return out;
}

NetworkESCPOSPrinterSettings printers(const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    NetworkESCPOSPrinterSettings settings;
    settings.profiles = profiles;
    return settings;
}

// The two versions differ in every phase, including `upToDate`. A row that expects "Up to date"
// therefore shows that the phase decides, not a comparison of 2.3.0 with 2.4.0.
PosUpdateState updateIn(POSUpdatePhase phase)
{
    PosUpdateState state;
    state.phase = phase;
    state.currentVersion = QStringLiteral("2.3.0");
    state.latestVersion = QStringLiteral("2.4.0");
    return state;
}

} // namespace

// Tables of rows feed the functions that turn plain state into items and tiles; the tests with a
// `SyncRig` drive the state objects through a scope, with an event loop and a database.
class TestSyncStatus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode moves the standard paths away from the user's own folders, and the two names
        // below settle where default settings are stored. Both have to be in place before the
        // first test touches either.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_sync_status"));
    }
    // Qt Test calls this before every test function and again before each data row, so no row sees
    // settings an earlier one stored.
    void init() { clearStoredSettings(); }

    // ---- The health check ---------------------------------------------------------------

    void printingSetups_data()
    {
        QTest::addColumn<NetworkESCPOSPrinterSettings>("settings");
        QTest::addColumn<QString>("value");
        // The last two arguments are switched on and default, as the row names below use them.
        // This shared profile leaves the default flag out.
        const auto kitchen = printerProfile("kitchen", Purpose::kitchen, "127.0.0.1", true);
        QTest::newRow("none") << printers({}) << "Check setup";
        // Being switched on and the default is not enough for a kitchen printer standing alone.
        QTest::newRow("only a kitchen printer, the default")
            << printers({printerProfile("kitchen", Purpose::kitchen, "127.0.0.1", true, true)})
            << "Check setup";
        QTest::newRow("kitchen and a receipt default")
            << printers({kitchen, printerProfile("front", Purpose::frontReceipt, "127.0.0.2", true, true)})
            << "Configured";
        QTest::newRow("a bar default and a kitchen printer")
            << printers({printerProfile("bar", Purpose::bar, "127.0.0.3", true, true), kitchen})
            << "Configured";
        // Differs from the "Configured" receipt row only in the switched-on flag, so a default
        // that is off does not count.
        QTest::newRow("the receipt printer switched off")
            << printers({kitchen, printerProfile("front", Purpose::frontReceipt, "127.0.0.2", false, true)})
            << "Check setup";
    }
    void printingSetups()
    {
        QFETCH(NetworkESCPOSPrinterSettings, settings);
        QFETCH(QString, value);
        const TerminalHealthItem item = printingHealthItem(settings, "en");
        QCOMPARE(item.value, value);
        // Health has no column of its own: "Configured" is the one healthy value, and "Check
        // setup" must come with an unhealthy item.
        QCOMPARE(item.healthy, value == QLatin1String("Configured"));
    }

    void versionItems_data()
    {
        QTest::addColumn<PosUpdateState>("state");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("healthy");
        QTest::newRow("up to date") << updateIn(POSUpdatePhase::upToDate) << "Up to date"
                                    << "This terminal version can continue operating." << true;
        // A download in progress still reads as an available update, and the detail shows the step
        // from the current to the latest version.
        QTest::newRow("downloading") << updateIn(POSUpdatePhase::downloading) << "Update available"
                                     << "2.3.0 -> 2.4.0" << false;
        PosUpdateState failed = updateIn(POSUpdatePhase::failed);
        failed.errorCode = POSUpdateFailureCode::checkFailed;
        failed.errorDetails = QStringLiteral("The download site did not answer.");
        // The expected detail is taken from `failed.error()` when the row is built, so the row
        // checks that the item passes that text on, not how it is worded.
        QTest::newRow("failed") << failed << "Check failed" << failed.error() << false;
    }
    void versionItems()
    {
        QFETCH(PosUpdateState, state);
        QFETCH(QString, value);
        QFETCH(QString, detail);
        QFETCH(bool, healthy);
        const TerminalHealthItem item = versionHealthItem(state, "en");
        QCOMPARE(item.value, value);
        QCOMPARE(item.detail, detail);
        QCOMPARE(item.healthy, healthy);
    }

    // Signed out, the other four checks still run; two print jobs and one acknowledgement make
    // three; nothing is asked of the service.
    void signedOutRun()
    {
        SyncRig rig(false);
        await(rig.queue().enqueuePrintJob(1, 1, QStringLiteral("{}")));
        await(rig.queue().enqueuePrintJob(2, 1, QStringLiteral("{}")));
        await(rig.queue().enqueueRealtimeAck(41));
        const QList<TerminalHealthItem> items = rig.check();
        // This order is fixed, and the tests below rely on it: index 0 is the session and index 3
        // the queue.
        QCOMPARE(valuesOf(items), (QStringList{"Not signed in", "Disconnected", "Check setup", "3",
                                                "Up to date"}));
        QCOMPARE(items.at(0).detail, QStringLiteral("Sign in with staff number and PIN first."));
        QVERIFY(rig.service.cloud.requests().isEmpty());
    }

    // A session the service no longer knows is shown as an issue with its text, and the queue
    // counts only what waits: a task being processed leaves it clear.
    void expiredSessionShownOnly()
    {
        SyncRig rig;
        rig.service.cloud.on("GET", "/v2/pos/profile",
                             FakeReply::error(401, "UNAUTHORIZED", "Session expired."));
        await(rig.queue().enqueueRealtimeAck(42));
        // The time given is a minute ahead, so a task enqueued a moment ago already counts as due.
        auto claiming = rig.queue().claimDue(10, QDateTime::currentDateTimeUtc().addSecs(60),
                                             POSLocalQueueType::realtimeAck);
        // Makes sure the task really was claimed, so that "Clear" below speaks about a task in
        // progress and not about a failed claim.
        QCOMPARE(await(std::move(claiming)).size(), 1);
        const QList<TerminalHealthItem> items = rig.check();
        QCOMPARE(items.at(0).value, QStringLiteral("Issue"));
        QCOMPARE(items.at(0).detail, QStringLiteral("Session expired."));
        QVERIFY(!items.at(0).healthy);
        QCOMPARE(items.at(3).value, QStringLiteral("Clear"));
        // The check reports the 401 but does not act on it: the session stays authenticated.
        QCOMPARE(rig.scope.read(posSessionStateProvider).phase, PosSessionPhase::authenticated);
        // One request also means the check did not retry after the refusal.
        QCOMPARE(rig.service.cloud.requests("GET", "/v2/pos/profile").size(), 1);
    }

    // "Recheck" runs again and keeps the earlier results on screen meanwhile.
    void recheckKeepsResults()
    {
        SyncRig rig;
        rig.service.cloud.on("GET", "/v2/pos/profile", FakeReply::json({{"id", 7}}));
        TerminalHealthCheckState state;
        state.attach(rig.scope);
        // Holds straight after `attach`, before the event loop has run, so a view never sees an
        // idle state with no results.
        QVERIFY(state.running());
        QTRY_VERIFY(!state.running());
        QCOMPARE(state.itemList().at(0).value, QStringLiteral("Healthy"));
        // Holding the reply keeps the second run unfinished long enough to look at the state in
        // the middle of it.
        rig.service.cloud.hold("GET", "/v2/pos/profile");
        state.recheck();
        QTRY_VERIFY(state.running());
        // Waits until the second run has reached the service, so the next `recheck()` surely falls
        // inside a run.
        QTRY_COMPARE(rig.service.cloud.heldCount("GET", "/v2/pos/profile"), 1);
        state.recheck();
        QCOMPARE(state.itemList().size(), 5);
        rig.service.cloud.releaseAll("GET", "/v2/pos/profile");
        QTRY_VERIFY(!state.running());
        // One request from `attach` and one from the first `recheck()` make two; the `recheck()`
        // made during the held run added none.
        QCOMPARE(rig.service.cloud.requests("GET", "/v2/pos/profile").size(), 2);
    }

    // ---- The sync and updates page ------------------------------------------------------

    void pageTiles_data()
    {
        // The read state travels as an int and is cast back to `OfflineSyncRead` in `pageTiles()`.
        QTest::addColumn<int>("read");
        QTest::addColumn<POSLocalQueueSummary>("summary");
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<QString>("queueMetric");
        QTest::addColumn<QString>("queueTile");
        QTest::addColumn<bool>("queueHealthy");
        QTest::addColumn<QString>("printTile");
        QTest::addColumn<bool>("printHealthy");
        const POSLocalQueueSummary nothing;
        // Loading shows zeros and healthy tiles, so a page that has just opened does not look like
        // a fault.
        QTest::newRow("still loading")
            << int(OfflineSyncRead::loading) << nothing << false << "0" << "0 pending" << true
            << "No pending jobs" << true;
        // Waiting jobs leave the queue tile healthy, but the print tile is not, since no adapter
        // is there to print them. The next row changes only the adapter and turns that tile
        // healthy.
        QTest::newRow("three print jobs, no adapter")
            << int(OfflineSyncRead::ready) << POSLocalQueueSummary{3, 0, 0, 0, 0} << false << "3"
            << "3 pending" << true << "3 pending" << false;
        QTest::newRow("three print jobs, an adapter")
            << int(OfflineSyncRead::ready) << POSLocalQueueSummary{3, 0, 0, 0, 0} << true << "3"
            << "3 pending" << true << "3 pending" << true;
        // The last field counts failed tasks. They are not pending, so the count stays 0, yet one
        // is enough to make the queue tile unhealthy; the print tile is not affected.
        QTest::newRow("one failed task")
            << int(OfflineSyncRead::ready) << POSLocalQueueSummary{0, 0, 0, 0, 1} << false << "0"
            << "0 pending" << false << "No pending jobs" << true;
        // Uses the same empty summary as the loading row; the read state alone turns the zeros
        // into "-" and "Issue".
        QTest::newRow("unreadable")
            << int(OfflineSyncRead::failed) << nothing << false << "-" << "Issue" << false
            << "Issue" << false;
    }
    void pageTiles()
    {
        QFETCH(int, read);
        QFETCH(POSLocalQueueSummary, summary);
        QFETCH(bool, adapter);
        QFETCH(QString, queueMetric);
        QFETCH(QString, queueTile);
        QFETCH(bool, queueHealthy);
        QFETCH(QString, printTile);
        QFETCH(bool, printHealthy);
        OfflineSyncInputs inputs;
        inputs.summaryRead = OfflineSyncRead(read);
        inputs.summary = summary;
        inputs.adapter.available = adapter;
        const OfflineSyncView view = offlineSyncView(inputs, "en");
        QCOMPARE(view.metrics.at(2).value, queueMetric);
        QCOMPARE(view.syncTiles.at(0).value, queueTile);
        QCOMPARE(view.syncTiles.at(0).healthy, queueHealthy);
        QCOMPARE(view.syncTiles.at(1).value, printTile);
        QCOMPARE(view.syncTiles.at(1).healthy, printHealthy);
        // Compares two bools, so the adapter sentence must be present with an adapter and absent
        // without one.
        QCOMPARE(view.syncTiles.at(1).detail.startsWith("A local printer adapter"), adapter);
    }

    // The counts follow each language's way of writing them.
    void pendingCountsByLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("print");
        QTest::newRow("en") << "en" << "3 pending" << "2 pending";
        QTest::newRow("es") << "es" << "3 pendientes" << "2 pendientes";
        // Chinese puts the number after the label and uses different labels for the queue and for
        // printing, so the text cannot be built by appending one shared word to a number.
        QTest::newRow("zh-CN") << "zh-CN" << "待处理 3" << "待打印 2";
    }
    void pendingCountsByLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, queue);
        QFETCH(QString, print);
        OfflineSyncInputs inputs;
        inputs.summaryRead = OfflineSyncRead::ready;
        // The queue tile adds the kinds up, 2 + 1 = 3, while the print tile takes the first field
        // alone, 2.
        inputs.summary = POSLocalQueueSummary{2, 1, 0, 0, 0};
        const OfflineSyncView view = offlineSyncView(inputs, lang);
        QCOMPARE(view.syncTiles.at(0).value, queue);
        QCOMPARE(view.syncTiles.at(1).value, print);
    }

    // Open alerts leave resolved notices out; an event id of 0 and an unknown version read "-";
    // the version tile says the download site was not checked yet.
    void metricsAndVersion()
    {
        OfflineSyncInputs inputs;
        PosRealtimeNotice open;
        open.eventId = 1;
        // Copied from `open`, so apart from its id only the resolved flag can explain why one
        // alert is counted instead of two.
        PosRealtimeNotice resolved = open;
        resolved.eventId = 2;
        resolved.resolved = true;
        inputs.realtime.notices = {open, resolved};
        // Apart from the notices the inputs keep their defaults: not connected, no event seen and
        // no update state.
        OfflineSyncView view = offlineSyncView(inputs, "en");
        QCOMPARE(view.metrics.at(0).value, QStringLiteral("Reconnecting"));
        QCOMPARE(view.metrics.at(1).value, QStringLiteral("-"));
        QCOMPARE(view.syncTiles.at(3).value, QStringLiteral("-"));
        QCOMPARE(view.metrics.at(3).value, QStringLiteral("1"));
        QCOMPARE(view.metrics.at(4).value, QStringLiteral("-"));
        QCOMPARE(view.updateTiles.at(1).value, QStringLiteral("-"));
        QCOMPARE(view.updateTiles.at(1).detail,
                 QStringLiteral("The download site has not been checked yet."));

        // The same inputs are changed and passed in again; the view is a result of its inputs and
        // has to be built anew to show them.
        inputs.realtime.connected = true;
        inputs.realtime.lastEventId = 812;
        inputs.update = updateIn(POSUpdatePhase::available);
        view = offlineSyncView(inputs, "en");
        QCOMPARE(view.metrics.at(0).value, QStringLiteral("Online"));
        QCOMPARE(view.metrics.at(1).value, QStringLiteral("812"));
        QCOMPARE(view.metrics.at(4).value, QStringLiteral("2.3.0"));
        QCOMPARE(view.updateTiles.at(1).detail, QStringLiteral("Latest download version: 2.4.0"));
        // An available update makes the first update tile unhealthy, although the terminal itself
        // is online.
        QVERIFY(!view.updateTiles.at(0).healthy);
    }

    // The page reads the real queue once it is there; a queue database that cannot be opened
    // is an issue, not an empty queue.
    void pageReadsTheQueue()
    {
        SyncRig rig;
        await(rig.queue().enqueueSyncAction(QStringLiteral("order.note"), QStringLiteral("5"),
                                            QStringLiteral("order"), QStringLiteral("note-5"),
                                            QStringLiteral("{}"), 0));
        OfflineSyncPageState page;
        page.attach(rig.scope);
        // The queue is read asynchronously after `attach`, so the metric means something only once
        // the read is ready.
        QTRY_COMPARE(page.inputs().summaryRead, OfflineSyncRead::ready);
        QCOMPARE(page.view().metrics.at(2).value, QStringLiteral("1"));

        SyncRig broken;
        // Opening for writing and closing at once leaves an empty file on disk, which is all the
        // blocked path needs.
        QFile blocker(broken.queueDir.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Replaces the factory the rig installed. It has to come before anything reads the queue
        // from this scope, which is why no task is enqueued in `broken`.
        broken.scope.override(posLocalDatabaseProvider, [&blocker](Scope &) {
            // A file where the database's folder should be.
            return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(blocker.fileName()));
        });
        OfflineSyncPageState unreadable;
        unreadable.attach(broken.scope);
        // Waiting for `failed` itself matters: a page still loading would show "0", and the "-"
        // below belongs to the failed read.
        QTRY_COMPARE(unreadable.inputs().summaryRead, OfflineSyncRead::failed);
        QCOMPARE(unreadable.view().metrics.at(2).value, QStringLiteral("-"));
    }
};

// Supplies `main` with an application object, which the event-loop waits above need. The include
// after it brings in the meta-object code, required because the `Q_OBJECT` class is defined in a
// .cpp.
QTEST_MAIN(TestSyncStatus)
#include "tst_sync_status.moc"
