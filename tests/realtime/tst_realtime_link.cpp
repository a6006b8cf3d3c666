#include "features/auth/application/pos_session_services.h"
#include "features/realtime/application/pos_realtime_queue_processor.h"
#include "printing_lease/lease_rig.h"
#include "realtime/realtime_test_scope.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"
#include "support/fake_realtime_service.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString kTerminal = QStringLiteral("7");

// A signed-in terminal against the loopback service, with waits scaled down a hundredfold
// (3 s reconnect: 30 ms; 20 s recovery: 200 ms) and the queue on a clock the test moves.
struct Rig : RealtimeTestScope {
    Rig()
    {
        linkEnabled = true;
        scope.override(posDelayProvider, [](Scope &) { return std::make_unique<PosDelay>(0.01); });
        scope.override(posLocalQueueRepositoryProvider,
                       [this](Scope &inner) -> std::unique_ptr<POSLocalQueueRepository> {
                           return std::make_unique<SqlPOSLocalQueueRepository>(
                               inner.read(posLocalDatabaseProvider), [this] { return now; });
                       });
        scope.override(posRealtimeQueueProcessorProvider, [this](Scope &inner) {
            return std::make_unique<PosRealtimeQueueProcessor>(inner, [this] { return now; });
        });
        cloud.on("GET", "/v2/pos/orders", FakeReply::json({{"items", QJsonArray{}}, {"total", 0}}));
        cloud.on("GET", "/v2/pos/terminals/manual-transfer-requests",
                 FakeReply::json({{"items", QJsonArray{}}}));
        cloud.on("GET", "/v2/pos/restaurants/*/printers", FakeReply::json({{"items", QJsonArray{}}}));
        cloud.on("POST", "/v2/pos/print-jobs/claim", FakeReply::json({}));
    }

    // Builds the controller in a signed-in session and waits for its socket.
    PosRealtimeController &connect()
    {
        PosRealtimeController &c = controller();
        [&] { QTRY_COMPARE(cloud.openWebSockets(), 1); }();
        [&] { QTRY_VERIFY(c.state().connected); }();
        return c;
    }

    // Builds the controller once the service has logged events 1 to 9, waits until it has
    // applied them, and has the service push what comes next. No recovery pass runs meanwhile:
    // the test replays itself.
    PosRealtimeController &connectAfterNineEvents()
    {
        scope.override(posDelayProvider, [](Scope &) { return std::make_unique<PosDelay>(1.0); });
        service.pushing = false;
        for (int i = 0; i < 9; ++i)
            service.raise(kTerminal, "waiter_call.acked");
        PosRealtimeController &c = connect();
        [] { QVERIFY(settled()); }();
        service.pushing = true;
        return c;
    }
    int tokenRequests() const { return int(cloud.requests("POST", "/v2/pos/realtime-tokens").size()); }
    QList<qint64> replayAfterIds() const
    {
        QList<qint64> out;
        for (const RecordedRequest &r : cloud.requests("GET", "/v2/pos/realtime/events"))
            out.append(r.query.queryItemValue("after_id").toLongLong());
        return out;
    }

    // One drain pass of the acknowledgement processor alone, sending with a token of the
    // service (no controller: nothing else drains meanwhile).
    void drain() { await(draining()); }
    QCoro::Task<> draining()
    {
        if (!ackClient) {
            ackClient = PosApiClient::forBaseUrl(cloud.baseUrl(), kTerminal, "terminal-token",
                                                 "staff-token");
            ackToken = await(ackClient->createRealtimeToken()).value("token").toString();
        }
        std::shared_ptr<PosApiClient> client = ackClient;
        const QString token = ackToken;
        return scope.read(posRealtimeQueueProcessorProvider)
            .processRealtimeAcks(
                [client, token](qint64 id) { return client->ackRealtimeEvent(id, token); });
    }
    int ackRequests() const { return int(cloud.requests("POST", "/v2/pos/realtime/events/ack").size()); }

    // Runs one statement on the terminal's queue file over a connection of the test's own.
    void onQueueFile(const QString &statement)
    {
        const QString name = QStringLiteral("test-side");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QDir(dir.path()).filePath(POSLocalQueryExecutor::folderName()
                                                         + QLatin1Char('/')
                                                         + POSLocalQueryExecutor::fileName()));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        QSqlDatabase::removeDatabase(name);
    }

    FakeRealtimeService service{cloud};
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    std::shared_ptr<PosApiClient> ackClient;
    QString ackToken;
};

QJsonObject createdPayload(qint64 orderId)
{
    return {{"order_id", orderId}, {"status", "submitted"}, {"table_name", "T1"}};
}

// A printing terminal with its realtime link: the lease service, a printer and the realtime
// side of the service on loopback; the queue file and the preferences file in the rig's folder
// outlast a crash of the terminal.
struct PrintingTerminal {
    PrintingTerminal()
    {
        ready = rig.setUp();
        if (!ready)
            return;
        // Order 31 still awaits acceptance, so its notice stays open across a restart.
        rig.cloud.on("GET", "/v2/pos/orders",
                     FakeReply::json({{"items", QJsonArray{QJsonObject{{"id", 31}, {"status", "submitted"}}}},
                                      {"total", 1}}));
        rig.cloud.on("GET", "/v2/pos/terminals/manual-transfer-requests",
                     FakeReply::json({{"items", QJsonArray{}}}));
        rig.cloud.on("GET", "/v2/pos/restaurants/*/printers", [this](const RecordedRequest &) {
            // The printers are kept as they are; only the time the answer takes matters.
            FakeReply reply = FakeReply::error(503, "UNAVAILABLE", "later");
            reply.delayMs = printersDelayMs;
            return reply;
        });
        prepare();
    }

    // The realtime side of one run of the terminal.
    void prepare()
    {
        useSignedInRealtime(*rig.scope, rig.dir.filePath(QStringLiteral("quorvale_pos.conf")),
                            [this](RecordingRealtimePlatform &made) { platform = &made; });
    }

    PosRealtimeController &controller() { return rig.scope->read(posRealtimeControllerProvider); }
    POSPreferencesStore &prefs() { return rig.scope->read(posPreferencesStoreProvider); }
    std::optional<qint64> storedLastEventId()
    {
        return await(prefs().getInt(QStringLiteral("pos.realtime.last_event_id.r12.t7")));
    }
    QString prefsText(const QString &key)
    {
        return await(prefs().getString(key)).value_or(QString());
    }
    QString ackStatus(qint64 eventId) const
    {
        for (const QueueRow &row : rig.rows(QStringLiteral("realtime_ack"))) {
            if (row.dedupeKey == QStringLiteral("realtime_ack:%1").arg(eventId))
                return row.status;
        }
        return {};
    }
    int ackCount(qint64 eventId) const
    {
        return int(events.ackedIds(kTerminal).count(eventId));
    }

    LeaseRig rig;
    bool ready = false;
    FakeRealtimeService events{rig.cloud};
    RecordingRealtimePlatform *platform = nullptr;
    int printersDelayMs = 0;
};

} // namespace

class TestRealtimeLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The printer settings need names for their file.
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_realtime_link"));
    }

    void socketAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("uri");
        QTest::newRow("https with port and path")
            << "https://api.example.test:8443/tenant/v1/"
            << "wss://api.example.test:8443/v2/pos/realtime/ws?token=t%2Bk%26n&after_id=42";
        QTest::newRow("http") << "http://127.0.0.1:8080"
                              << "ws://127.0.0.1:8080/v2/pos/realtime/ws?token=t%2Bk%26n&after_id=42";
    }
    void socketAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, uri);
        QCOMPARE(PosRealtimeController::websocketUri(base, "t+k&n", 42).toString(QUrl::FullyEncoded),
                 uri);
    }

    void startReadsTheScopedIdThenTheOldOne()
    {
        Rig rig;
        rig.service.pushing = false;
        for (int i = 0; i < 482; ++i)
            rig.service.raise(kTerminal, "waiter_call.acked");
        rig.prefs->values.insert("pos.realtime.last_event_id", QVariant::fromValue(qint64(480)));
        PosRealtimeController &controller = rig.connect();
        QCOMPARE(rig.replayAfterIds().first(), 480);
        QCOMPARE(controller.state().lastEventId, 482);
        QCOMPARE(rig.prefs->values.value("pos.realtime.last_event_id.r12.t7").toLongLong(), 482);
        // The socket asks for what follows the last applied event.
        const QUrlQuery socketQuery(rig.platform->connectedUris.last());
        QCOMPARE(socketQuery.queryItemValue("after_id"), QString("482"));
        QCOMPARE(socketQuery.queryItemValue("token"), QString("rt-7-1"));
    }

    void aServiceBehindUsResetsTheReplayOnce()
    {
        Rig rig;
        rig.service.pushing = false;
        for (int i = 0; i < 120; ++i)
            rig.service.raise(kTerminal, "order.items_adjusted");
        rig.service.maxEventIdOverride = 50;
        rig.prefs->values.insert("pos.realtime.last_event_id.r12.t7", QVariant::fromValue(qint64(500)));
        PosRealtimeController &controller = rig.connect();
        QCOMPARE(controller.state().lastEventId, 120);
        QCOMPARE(controller.state().refreshTick, 120);
        // After the one reset, a maximum still below ours does not reset again.
        QCOMPARE(rig.replayAfterIds(), (QList<qint64>{500, 0, 100}));
    }

    void aPageThatMovesNothingEndsTheReplay()
    {
        Rig rig;
        rig.service.alwaysHasMore = true;
        rig.service.raise(kTerminal, "order.items_adjusted");
        rig.connect();
        QCOMPARE(rig.replayAfterIds(), (QList<qint64>{0, 1}));
    }

    void noTokenNoSocket()
    {
        Rig rig;
        rig.service.issueTokens = false;
        PosRealtimeController &controller = rig.controller();
        QTRY_VERIFY(rig.tokenRequests() >= 2);
        QVERIFY(rig.platform->connectedUris.isEmpty());
        QVERIFY(!controller.state().connected);
        rig.service.issueTokens = true;
        QTRY_COMPARE(rig.cloud.openWebSockets(), 1);
    }

    void lockingStopsTheLink()
    {
        Rig rig;
        PosRealtimeController &controller = rig.connect();
        QVERIFY(controller.isRecoveryScheduled());
        PosSessionState locked = rig.session;
        locked.phase = PosSessionPhase::locked;
        rig.publish(locked);
        QTRY_COMPARE(rig.cloud.openWebSockets(), 0);
        // Nothing is scheduled that could ask for a token again.
        QVERIFY(!controller.isReconnectScheduled() && !controller.isRecoveryScheduled());
        const int tokens = rig.tokenRequests();
        QVERIFY(settled());
        QCOMPARE(rig.tokenRequests(), tokens);
        QVERIFY(!controller.state().connected);
        // Signing in again starts afresh.
        PosSessionState signedIn = rig.session;
        signedIn.phase = PosSessionPhase::authenticated;
        rig.publish(signedIn);
        QTRY_COMPARE(rig.cloud.openWebSockets(), 1);
    }

    void aSessionChangeLeavesOneSocket()
    {
        Rig rig;
        PosRealtimeController &controller = rig.connect();
        PosRealtimeNotice listed;
        listed.eventId = 3;
        listed.eventType = "order.created";
        controller.pushNotice(listed);
        PosSessionState next = rig.session;
        next.staffName = "Ana";
        rig.publish(next);
        QVERIFY(controller.state().notices.isEmpty());
        // A second change while the first start is still on its way.
        next.staffName = "Bea";
        rig.publish(next);
        QTRY_VERIFY(controller.state().connected);
        QVERIFY(settled());
        QCOMPARE(rig.cloud.openWebSockets(), 1);
        QCOMPARE(rig.platform->connectedUris.size(), 2);
    }

    void aDroppedSocketsMissedEventIsAppliedOnce()
    {
        Rig rig;
        PosRealtimeController &controller = rig.connect();
        const qint64 pushed = rig.service.raise(kTerminal, "order.created", createdPayload(1), true);
        QTRY_COMPARE(controller.state().lastEventId, pushed);
        rig.service.pushing = false;
        const qint64 missed = rig.service.raise(kTerminal, "order.created", createdPayload(2), true);
        rig.service.pushing = true;
        rig.cloud.dropWebSockets();
        QTRY_VERIFY(!controller.state().connected);
        QTRY_VERIFY(controller.state().connected);
        QTRY_COMPARE(controller.state().lastEventId, missed);
        QTRY_COMPARE(rig.service.ackedIds(kTerminal), (QList<qint64>{pushed, missed}));
        // Two recovery passes replay from the stored id and find the missed event done.
        const qsizetype replays = rig.replayAfterIds().size();
        QTRY_VERIFY(rig.replayAfterIds().size() >= replays + 2);
        QVERIFY(settled());
        QCOMPARE(rig.service.ackedIds(kTerminal), (QList<qint64>{pushed, missed}));
        QCOMPARE(controller.state().notices.size(), 2);
        QCOMPARE(controller.state().refreshTick, 2);
    }

    // A reconnect goes on from what this run has applied, not from the stored id, which may
    // not have caught up (a write under way, or refused by a full disk): nothing is applied,
    // listed or announced twice.
    void aReconnectGoesOnFromWhatThisRunApplied()
    {
        Rig rig;
        PosRealtimeController &controller = rig.connect();
        const qint64 applied = rig.service.raise(kTerminal, "order.created", createdPayload(1), true);
        QTRY_COMPARE(controller.state().lastEventId, applied);
        QTRY_COMPARE(rig.platform->callsStartingWith("speak").size(), 1);
        rig.prefs->values.insert(controller.lastEventIdPrefsKey(), applied - 1);
        const qsizetype replays = rig.replayAfterIds().size();
        rig.cloud.dropWebSockets();
        QTRY_VERIFY(!controller.state().connected);
        QTRY_VERIFY(controller.state().connected);
        QTRY_VERIFY(rig.replayAfterIds().size() > replays);
        QVERIFY(settled());
        const QList<qint64> afterReconnect = rig.replayAfterIds().mid(replays);
        QCOMPARE(afterReconnect, QList<qint64>(afterReconnect.size(), applied));
        QCOMPARE(controller.state().lastEventId, applied);
        QCOMPARE(controller.state().refreshTick, 1);
        QCOMPARE(controller.state().notices.size(), 1);
        QCOMPARE(rig.platform->callsStartingWith("speak").size(), 1);
    }

    // The service resets its log while an event of the old log (10, to be acknowledged) waits
    // for the printers. Whenever it ends, before the new log reaches 10 or after, it moves
    // nothing and acknowledges nothing, as id 10 now names the new log's own event; the new
    // log goes on past 10, and the stored id never passes what the new log applied.
    void anEventOfAResetLogMovesAndAcknowledgesNothing_data()
    {
        QTest::addColumn<bool>("endsFirst");
        QTest::newRow("ends before the new log reaches its id") << true;
        QTest::newRow("ends after the new log passed its id") << false;
    }
    void anEventOfAResetLogMovesAndAcknowledgesNothing()
    {
        QFETCH(bool, endsFirst);
        Rig rig;
        PosRealtimeController &controller = rig.connectAfterNineEvents();
        QCOMPARE(controller.lastEventId(), 9);

        const QString printers = QStringLiteral("/v2/pos/restaurants/*/printers");
        rig.cloud.hold("GET", printers);
        QCOMPARE(rig.service.raise(kTerminal, "print.task.created", {{"print_job_id", 501}}, true),
                 10);
        QTRY_COMPARE(rig.cloud.heldCount("GET", printers), 1);

        QList<QJsonObject> newLog;
        auto event = [&newLog](const QString &type, const QJsonObject &payload, bool ack) {
            const QJsonObject made{{"event_id", qint64(newLog.size() + 1)}, {"event_type", type},
                                   {"payload", payload}, {"requires_ack", ack}};
            newLog.append(made);
            return made;
        };
        auto push = [&rig](const QJsonObject &live) {
            rig.cloud.sendToWebSockets(QString::fromUtf8(QJsonDocument(live).toJson()));
        };
        for (int i = 0; i < 3; ++i)
            event("order.items_adjusted", {}, false);
        rig.cloud.on("GET", "/v2/pos/realtime/events", [&newLog](const RecordedRequest &r) {
            const qint64 after = r.query.queryItemValue("after_id").toLongLong();
            QJsonArray items;
            for (const QJsonObject &e : std::as_const(newLog)) {
                if (e.value("event_id").toInteger() > after)
                    items.append(e);
            }
            return FakeReply::json({{"items", items},
                                    {"max_event_id", qint64(newLog.size())},
                                    {"has_more", false}});
        });
        await(controller.replayMissedEvents(rig.client(), *rig.prefs));
        QCOMPARE(controller.lastEventId(), 3);

        if (endsFirst) {
            QCOMPARE(rig.cloud.releaseAll("GET", printers), 1);
            QVERIFY(settled());
            QCOMPARE(controller.lastEventId(), 3);
            QCOMPARE(rig.prefs->values.value(controller.lastEventIdPrefsKey()).toLongLong(), 3);
            QCOMPARE(rig.service.ackedIds(kTerminal), QList<qint64>{});
        }

        // The new log goes on live: 4 and its own 10 are to be acknowledged.
        const int waiting = posSpawnedTasksInFlight();
        push(event("order.created", createdPayload(31), true));
        for (int i = 0; i < 5; ++i)
            push(event("order.items_adjusted", {}, false));
        QTRY_COMPARE(controller.state().lastEventId, 9);
        QVERIFY(settled(waiting));
        QCOMPARE(rig.service.ackedIds(kTerminal), QList<qint64>{4});
        push(event("order.created", createdPayload(32), true));
        push(event("order.items_adjusted", {}, false));
        QTRY_COMPARE(controller.state().lastEventId, 11);
        QTRY_COMPARE(rig.service.ackedIds(kTerminal), (QList<qint64>{4, 10}));

        if (!endsFirst) {
            QCOMPARE(rig.cloud.releaseAll("GET", printers), 1);
            QVERIFY(settled());
        }
        QCOMPARE(controller.lastEventId(), 11);
        QCOMPARE(rig.prefs->values.value(controller.lastEventIdPrefsKey()).toLongLong(), 11);
        QCOMPARE(rig.service.ackedIds(kTerminal), (QList<qint64>{4, 10}));
        QList<qint64> listed;
        for (const PosRealtimeNotice &notice : controller.state().notices)
            listed.append(notice.eventId);
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, (QList<qint64>{4, 10}));
    }

    // The service resets its log while the acknowledgement of its event 6 is in one of the states
    // a queue row can be in. One not sent by then is never sent, since 6 now names an event of
    // the new log; the new log's event 6, when it asks for an acknowledgement, gets one of its
    // own, once, even where the old one went out. `acks` is every acknowledgement the service
    // took, old and new.
    void anAckOfAResetLogIsNeverSent_data()
    {
        QTest::addColumn<QString>("oldRow");
        QTest::addColumn<bool>("newEventAsks");
        QTest::addColumn<QList<qint64>>("acks");
        QTest::newRow("sent; the new event asks") << "sent" << true << QList<qint64> { 6, 6 };
        QTest::newRow("backing off") << "backingOff" << false << QList<qint64> {};
        QTest::newRow("cut by a kill, its lease ends after the reset")
            << "cut" << false << QList<qint64> {};
        QTest::newRow("cut by a kill; the new event asks") << "cut" << true << QList<qint64> { 6 };
        QTest::newRow("refused after the reset") << "refused" << false << QList<qint64> {};
        QTest::newRow("taken, answered after the reset; the new event asks")
            << "taken" << true << QList<qint64> { 6, 6 };
    }
    void anAckOfAResetLogIsNeverSent()
    {
        QFETCH(QString, oldRow);
        QFETCH(bool, newEventAsks);
        QFETCH(QList<qint64>, acks);
        Rig rig;
        PosRealtimeController &controller = rig.connectAfterNineEvents();
        POSLocalQueueRepository &queue = rig.scope.read(posLocalQueueRepositoryProvider);
        const QString ackPath = QStringLiteral("/v2/pos/realtime/events/ack");

        await(queue.enqueueRealtimeAck(6));
        std::optional<QCoro::Task<>> sending;
        if (oldRow == "sent") {
            rig.drain();
        } else if (oldRow == "backingOff") {
            rig.service.failingAcks = 1;
            rig.drain();
        } else if (oldRow == "cut") {
            // A pass claimed it and the terminal stopped before the answer.
            QCOMPARE(await(queue.claimDue(25, rig.now, POSLocalQueueType::realtimeAck)).size(), 1);
        } else {
            rig.service.failingAcks = oldRow == "refused" ? 1 : 0;
            rig.cloud.hold("POST", ackPath);
            sending.emplace(rig.draining());
            QTRY_COMPARE(rig.cloud.heldCount("POST", ackPath), 1);
        }

        // The new log holds seven events; its 6 asks for an acknowledgement or not.
        QList<QJsonObject> newLog;
        for (qint64 id = 1; id <= 7; ++id) {
            const bool asks = id == 6 && newEventAsks;
            newLog.append({ { "event_id", id },
                { "event_type", asks ? "order.created" : "order.items_adjusted" },
                { "payload", asks ? createdPayload(31) : QJsonObject {} },
                { "requires_ack", asks } });
        }
        rig.cloud.on("GET", "/v2/pos/realtime/events", [newLog](const RecordedRequest &r) {
            const qint64 after = r.query.queryItemValue("after_id").toLongLong();
            QJsonArray items;
            for (const QJsonObject &e : newLog) {
                if (e.value("event_id").toInteger() > after)
                    items.append(e);
            }
            return FakeReply::json(
                { { "items", items }, { "max_event_id", 7 }, { "has_more", false } });
        });
        await(controller.replayMissedEvents(rig.client(), *rig.prefs));
        QCOMPARE(controller.lastEventId(), 7);
        if (sending) {
            QCOMPARE(rig.cloud.releaseAll("POST", ackPath), 1);
            await(std::move(*sending));
        }
        QVERIFY(settled());
        // Long after every retry and lease: whatever is still to go goes now.
        rig.now = rig.now.addSecs(3600);
        rig.drain();
        QCOMPARE(rig.service.ackedIds(kTerminal), acks);
        if (newEventAsks) {
            // Within the new log the same event queued again is the row already sent.
            await(queue.enqueueRealtimeAck(6));
            rig.drain();
            QCOMPARE(rig.service.ackedIds(kTerminal), acks);
        }
        QCOMPARE(await(queue.summary()), POSLocalQueueSummary {});
    }

    // An acknowledgement an earlier run left due goes out once the replay's first page has shown
    // whether the service's log was reset meanwhile. Here it was: it never goes out.
    void aQueuedAckWaitsForTheReplaysFirstPage()
    {
        Rig rig;
        rig.service.pushing = false;
        for (int i = 0; i < 7; ++i)
            rig.service.raise(kTerminal, "order.items_adjusted");
        rig.prefs->values.insert(
            "pos.realtime.last_event_id.r12.t7", QVariant::fromValue(qint64(12)));
        await(rig.scope.read(posLocalQueueRepositoryProvider).enqueueRealtimeAck(6));
        const QString replay = QStringLiteral("/v2/pos/realtime/events");
        rig.cloud.hold("GET", replay);
        const int running = posSpawnedTasksInFlight();
        PosRealtimeController &controller = rig.controller();
        QTRY_COMPARE(rig.cloud.heldCount("GET", replay), 1);
        // Only the start waits for the page.
        QVERIFY(settled(running + 1));
        QCOMPARE(rig.ackRequests(), 0);
        QCOMPARE(rig.cloud.releaseAll("GET", replay), 1);
        QTRY_VERIFY(controller.state().connected);
        QCOMPARE(controller.lastEventId(), 7);
        QVERIFY(settled());
        QCOMPARE(rig.ackRequests(), 0);
    }

    // An event whose acknowledgement cannot be queued (the queue file refuses the row) is not
    // applied: the last id, and the stored one, stay below it even when a newer event has
    // finished, so the next replay brings it back; the newer one is not applied again.
    void anEventWhoseAckCannotBeQueuedComesBackWithTheNextReplay()
    {
        Rig rig;
        PosRealtimeController &controller = rig.connectAfterNineEvents();
        QCOMPARE(controller.lastEventId(), 9);

        rig.onQueueFile(QStringLiteral(
            "CREATE TRIGGER refuse_acks BEFORE INSERT ON pos_local_queue_items "
            "WHEN NEW.queue_type = 'realtime_ack' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        const qint64 ticks = controller.state().refreshTick;
        QCOMPARE(rig.service.raise(kTerminal, "order.created", createdPayload(31), true), 10);
        rig.service.raise(kTerminal, "order.items_adjusted");
        QTRY_COMPARE(controller.state().refreshTick, ticks + 2);
        QVERIFY(settled());
        QCOMPARE(controller.lastEventId(), 9);
        QCOMPARE(rig.prefs->values.value(controller.lastEventIdPrefsKey()).toLongLong(), 9);
        QCOMPARE(rig.ackRequests(), 0);

        rig.onQueueFile(QStringLiteral("DROP TRIGGER refuse_acks"));
        await(controller.replayMissedEvents(rig.client(), *rig.prefs));
        QCOMPARE(rig.replayAfterIds().last(), 9);
        QCOMPARE(controller.lastEventId(), 11);
        QCOMPARE(rig.prefs->values.value(controller.lastEventIdPrefsKey()).toLongLong(), 11);
        QTRY_COMPARE(rig.service.ackedIds(kTerminal), QList<qint64>{10});
        // 10 was applied again, 11 was not.
        QCOMPARE(controller.state().refreshTick, ticks + 3);
        QCOMPARE(controller.state().notices.size(), 1);
    }

    void connectingRecoversPrintJobsAndAnnouncesTheFirstOpenDecision()
    {
        Rig rig;
        rig.service.pushing = false;
        rig.service.raise(kTerminal, "order.created", createdPayload(1));
        rig.service.raise(kTerminal, "order.created", createdPayload(2));
        rig.cloud.on("GET", "/v2/pos/orders/*", FakeReply::json({{"status", "submitted"}}));
        rig.connect();
        QTRY_VERIFY(!rig.cloud.requests("POST", "/v2/pos/print-jobs/claim").isEmpty());
        // Nothing raised during the catch-up is announced but the newest open decision, once.
        QTRY_COMPARE(rig.platform->callsStartingWith("speak").size(), 1);
        QVERIFY(rig.platform->callsStartingWith("speak").first().contains("waiting for acceptance"));
    }

    void recoveredAdditions()
    {
        Rig rig;
        const QJsonObject batch{{"batch_no", "B7"}, {"status", "submitted"}, {"batch_sequence", 1}};
        const QJsonObject order{
            {"id", 11},
            {"table_name", "T3"},
            {"item_batches", QJsonArray{batch, QJsonObject{{"batch_no", "B1"}, {"status", "accepted"}}}},
            {"items", QJsonArray{
                 QJsonObject{{"id", 1}, {"add_batch_no", "B7"}, {"status", "active"}, {"total_minor", 1000}},
                 QJsonObject{{"id", 2}, {"add_batch_no", "B7"}, {"status", "active"}, {"total_minor", 0}, {"parent_order_item_id", 1}},
                 QJsonObject{{"id", 3}, {"add_batch_no", "B7"}, {"status", "pending_acceptance"}, {"total_minor", 0}, {"parent_order_item_id", 1}},
                 QJsonObject{{"id", 4}, {"add_batch_no", "B7"}, {"status", "voided"}, {"total_minor", 500}}}},
            {"price_lines", QJsonArray{QJsonObject{{"add_batch_no", "B7"}, {"amount_minor", -100}}}},
        };
        QCOMPARE(PosRealtimeController::recoveredBatchFacts(order, "B7"),
                 (QJsonObject{{"item_count", 1}, {"batch_total_minor", 900}}));
        QVERIFY(PosRealtimeController::forgedBatchEventId("B7") < 0);
        QCOMPARE(PosRealtimeController::forgedBatchEventId("B7"),
                 PosRealtimeController::forgedBatchEventId(QString("B") + "7"));

        // Two listed orders share the addition number: one notice; a listed addition the
        // service no longer has pending is resolved.
        rig.cloud.on("GET", "/v2/pos/orders",
                     FakeReply::json({{"items", QJsonArray{QJsonObject{{"id", 11}}, QJsonObject{{"order_id", 12}}}}, {"total", 2}}));
        rig.cloud.on("GET", "/v2/pos/orders/11", FakeReply::json(order));
        QJsonObject other = order;
        other.insert("id", 12);
        rig.cloud.on("GET", "/v2/pos/orders/12", FakeReply::json(other));
        PosRealtimeController &controller = rig.controller();
        PosRealtimeNotice stale;
        stale.eventId = 5;
        stale.eventType = "order.item_batch.submitted";
        stale.orderId = 9;
        stale.batchNo = "B0";
        stale.batchStatus = "submitted";
        controller.pushNotice(stale);
        await(controller.recoverPendingItemBatchNotices(rig.client()));
        QList<PosRealtimeNotice> open;
        for (const PosRealtimeNotice &n : controller.state().notices) {
            if (n.isActive())
                open.append(n);
        }
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().batchNo, QString("B7"));
        QCOMPARE(open.first().itemCount, 1);
        QCOMPARE(open.first().batchTotalMinor, 900);
        QCOMPARE(open.first().message, QString("T3 · Add-on batch 1"));
        QCOMPARE(rig.cloud.requests("GET", "/v2/pos/orders").first().query.queryItemValue("pending_item_batches"),
                 QString("true"));
    }

    // The pass every 20 s recreates the open additions. When the service still lists what the
    // notices show, nothing is published or announced again, and a notice staff snoozed stays
    // off the shelf; here the order has two additions (the newer one's notice stands for both)
    // and a waiter's call came in after them.
    void aRecoveryPassThatFindsNothingNewChangesNothing_data()
    {
        QTest::addColumn<bool>("snoozeAll");
        QTest::newRow("as listed") << false;
        QTest::newRow("snoozed") << true;
    }
    void aRecoveryPassThatFindsNothingNewChangesNothing()
    {
        QFETCH(bool, snoozeAll);
        Rig rig;
        const QJsonObject order{
            {"id", 11},
            {"table_name", "T3"},
            {"item_batches",
             QJsonArray{QJsonObject{{"batch_no", "B7"}, {"status", "submitted"},
                                    {"batch_sequence", 1}, {"submitted_at", "2026-05-01T11:50:00Z"}},
                        QJsonObject{{"batch_no", "B8"}, {"status", "submitted"},
                                    {"batch_sequence", 2}, {"submitted_at", "2026-05-01T11:55:00Z"}}}},
        };
        rig.cloud.on("GET", "/v2/pos/orders",
                     FakeReply::json({{"items", QJsonArray{QJsonObject{{"id", 11}}}}, {"total", 1}}));
        rig.cloud.on("GET", "/v2/pos/orders/11", FakeReply::json(order));
        PosRealtimeController &controller = rig.connect();
        rig.service.raise(kTerminal, "waiter_call.created", {{"waiter_call_id", 5}, {"table_name", "T2"}});
        auto listed = [&] {
            QStringList out;
            for (const PosRealtimeNotice &notice : controller.state().notices)
                out.append(notice.eventType + QLatin1Char(' ') + notice.batchNo);
            return out;
        };
        const QStringList shown{"waiter_call.created ", "order.item_batch.submitted B8"};
        QTRY_COMPARE(listed(), shown);
        QTRY_COMPARE(rig.platform->callsStartingWith("speak en-US T2").size(), 1);
        const qsizetype announced = rig.platform->callsStartingWith("speak").size();
        // The waiter's call is stored as the last event once it has been applied.
        QTRY_VERIFY(controller.state().lastEventId > 0);
        QVERIFY(settled());
        if (snoozeAll)
            controller.snoozeAllNotices();
        const QList<PosRealtimeNotice> before = controller.state().notices;
        QSignalSpy published(&controller, &PosRealtimeController::stateChanged);
        // Two more reads of the order: at least one whole pass has ended since.
        const qsizetype reads = rig.cloud.requests("GET", "/v2/pos/orders/11").size();
        QTRY_VERIFY(rig.cloud.requests("GET", "/v2/pos/orders/11").size() >= reads + 2);
        QCOMPARE(published.size(), 0);
        QCOMPARE(listed(), shown);
        QCOMPARE(controller.state().notices, before);
        QCOMPARE(rig.platform->callsStartingWith("speak").size(), announced);
    }

    void eventIdOfAQueuedRow_data()
    {
        QTest::addColumn<qint64>("column");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<qint64>("eventId");
        QTest::newRow("the column") << qint64(5) << "{\"event_id\":9}" << qint64(5);
        QTest::newRow("a text in the payload") << qint64(0) << "{\"event_id\":\"77\"}" << qint64(77);
        QTest::newRow("no id") << qint64(0) << "{}" << qint64(0);
        QTest::newRow("not json") << qint64(0) << "event 4" << qint64(0);
    }
    void eventIdOfAQueuedRow()
    {
        QFETCH(qint64, column);
        QFETCH(QString, payload);
        QFETCH(qint64, eventId);
        POSLocalQueueTask task;
        task.eventId = column;
        task.payloadJson = payload;
        QCOMPARE(PosRealtimeQueueProcessor::eventIdFromTask(task), eventId);
    }

    void acknowledgementRetries()
    {
        Rig rig;
        POSLocalQueueRepository &queue = rig.scope.read(posLocalQueueRepositoryProvider);
        await(queue.enqueueRealtimeAck(1042));
        await(queue.enqueueRealtimeAck(0));
        rig.service.failingAcks = 5;
        rig.drain();
        QCOMPARE(rig.ackRequests(), 1);
        int sent = 1;
        for (int wait : {5, 15, 60, 300}) {
            rig.now = rig.now.addSecs(wait - 1);
            rig.drain();
            QCOMPARE(rig.ackRequests(), sent);
            rig.now = rig.now.addSecs(1);
            rig.drain();
            QCOMPARE(rig.ackRequests(), ++sent);
        }
        // Failed after the fifth attempt: never sent again.
        rig.now = rig.now.addSecs(3600);
        rig.drain();
        QCOMPARE(rig.ackRequests(), 5);
        const POSLocalQueueSummary summary = await(queue.summary());
        QCOMPARE(summary.failedOrUncertain, 1);
        // The row without an event id was closed without a request.
        QCOMPARE(summary.pendingRealtimeAcks, 0);
        QSet<QByteArray> keys;
        for (const RecordedRequest &r : rig.cloud.requests("POST", "/v2/pos/realtime/events/ack")) {
            QCOMPARE(r.json(), QJsonObject({{"event_id", 1042}}));
            QCOMPARE(r.query.queryItemValue("token"), rig.ackToken);
            QVERIFY(r.header("idempotency-key").startsWith("pos-realtime-ack-1042-"));
            keys.insert(r.header("idempotency-key"));
        }
        QCOMPARE(keys.size(), 5);
    }

    void aPassSendsTwentyFive()
    {
        Rig rig;
        POSLocalQueueRepository &queue = rig.scope.read(posLocalQueueRepositoryProvider);
        for (int id = 1; id <= 30; ++id)
            await(queue.enqueueRealtimeAck(id));
        rig.drain();
        QCOMPARE(rig.service.acks().size(), 25);
        rig.drain();
        QCOMPARE(rig.service.acks().size(), 30);
    }

    // Frames are applied side by side: a newer event finishes while an older one waits for
    // the printers. The stored id stays below the older one, so a crash between them replays
    // it, and what the newer one did is not done again.
    void aCrashBetweenASlowOlderEventAndAQuickNewerOne()
    {
        PrintingTerminal t;
        QVERIFY(t.ready);
        t.events.pushing = false;
        for (int i = 0; i < 9; ++i)
            t.events.raise(kTerminal, "waiter_call.acked");
        PosRealtimeController &controller = t.controller();
        QTRY_VERIFY(controller.state().connected);
        QCOMPARE(t.storedLastEventId(), qint64(9));
        // The print recovery of the connection has asked the printers and claimed nothing.
        QTRY_VERIFY(t.rig.service.calls("claim") >= 1);

        t.events.pushing = true;
        t.printersDelayMs = 5000;
        const auto printerRefreshes = [&t] {
            return t.rig.cloud.requests("GET", "/v2/pos/restaurants/12/printers").size();
        };
        const qsizetype refreshesBefore = printerRefreshes();
        const qint64 ticksBefore = controller.state().refreshTick;
        t.rig.service.addJob(501, LeaseRig::ticket("M-501"));
        const qint64 slow = t.events.raise(kTerminal, "print.task.created",
                                           {{"print_job_id", 501}}, true);
        QTRY_COMPARE(printerRefreshes(), refreshesBefore + 1);
        const qint64 quick = t.events.raise(kTerminal, "order.created", createdPayload(31), true);
        QTRY_COMPARE(t.ackStatus(quick), QStringLiteral("succeeded"));
        QTRY_COMPARE(t.platform->callsStartingWith("speak").size(), 1);
        QCOMPARE(controller.lastEventId(), 9);
        QCOMPARE(t.storedLastEventId(), qint64(9));

        // A recovery pass meanwhile replays both: neither is applied again.
        await(controller.replayMissedEvents(t.rig.client, t.prefs()));
        QCOMPARE(controller.state().notices.size(), 1);
        QCOMPARE(controller.state().refreshTick, ticksBefore + 1);
        QCOMPARE(t.platform->callsStartingWith("speak").size(), 1);
        QCOMPARE(printerRefreshes(), refreshesBefore + 1);
        QCOMPARE(t.ackCount(quick), 1);

        // The cashier dismisses the newer event's notice; then the terminal is killed while the
        // older event still waits.
        controller.dismissNotice(quick);
        QTRY_VERIFY(t.prefsText(controller.acknowledgedNoticeKeysPrefsKey())
                        .contains(QStringLiteral("order.created:order:31")));
        t.rig.crash();
        t.printersDelayMs = 0;
        t.rig.restart(0);
        t.prepare();
        PosRealtimeController &restarted = t.controller();
        QTRY_VERIFY(restarted.state().connected);
        QTRY_COMPARE(t.ackCount(slow), 1);
        QTRY_COMPARE(t.rig.service.job(501).state, FakeLeaseService::State::completed);
        QTRY_COMPARE(t.storedLastEventId(), quick);
        QCOMPARE(t.rig.printedCount("M-501"), 1);
        QCOMPARE(t.ackCount(quick), 1);
        QCOMPARE(t.rig.rows(QStringLiteral("realtime_ack")).size(), 2);
        // The replayed notice is not shown again: listed once, kept from the popup, not spoken.
        int ordersListed = 0;
        for (const PosRealtimeNotice &notice : restarted.state().notices) {
            if (notice.eventId == quick) {
                ++ordersListed;
                QVERIFY(notice.hiddenFromPopup);
            }
        }
        QCOMPARE(ordersListed, 1);
        QCOMPARE(t.platform->callsStartingWith("speak").size(), 0);

        // Three newer events finish behind a slow older one; once it ends, the stored id is
        // the newest of them, whatever order they are kept in (a few rounds, each its own).
        const QString printers = QStringLiteral("/v2/pos/restaurants/*/printers");
        qint64 stored = quick;
        for (int round = 0; round < 3; ++round) {
            t.rig.cloud.hold("GET", printers);
            t.events.raise(kTerminal, "print.task.created");
            QTRY_COMPARE(t.rig.cloud.heldCount("GET", printers), 1);
            const qint64 ticks = restarted.state().refreshTick;
            QList<qint64> behind;
            for (int i = 0; i < 3; ++i)
                behind.append(t.events.raise(kTerminal, "waiter_call.acked"));
            QTRY_COMPARE(restarted.state().refreshTick, ticks + 3);
            QCOMPARE(restarted.lastEventId(), stored);
            QCOMPARE(t.rig.cloud.releaseAll("GET", printers), 1);
            stored = behind.last();
            QTRY_COMPARE(restarted.lastEventId(), stored);
            QTRY_COMPARE(t.storedLastEventId(), stored);
        }
    }

    void anAckCutOffByACrashIsSentLater()
    {
        Rig rig;
        POSLocalQueueRepository &queue = rig.scope.read(posLocalQueueRepositoryProvider);
        await(queue.enqueueRealtimeAck(8));
        // A pass claimed the row and the terminal stopped before the answer.
        QCOMPARE(await(queue.claimDue(25, rig.now, POSLocalQueueType::realtimeAck)).size(), 1);
        rig.now = rig.now.addSecs(60);
        rig.drain();
        QVERIFY(rig.service.acks().isEmpty());
        rig.now = rig.now.addSecs(61);
        rig.drain();
        QCOMPARE(rig.service.ackedIds(kTerminal), QList<qint64>{8});
    }
};

QTEST_GUILESS_MAIN(TestRealtimeLink)
#include "tst_realtime_link.moc"
