#pragma once

// The loopback world of a printing terminal: the service's print-job lease behind FakeCloud, a
// network printer, the queue's SQLite file in a temporary folder, and one Scope per run of the
// terminal process. A "restart" is a new Scope over the same file; a "crash" drops the Scope
// wherever the terminal happens to be.

#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/local_queue/pos_local_sync_queue_processor.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"
#include "shared/printing/adapter/pos_print_adapter_providers.h"
#include "shared/printing/discovery/io_printer_discovery_service.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"
#include "shared/printing/health/pos_printer_health_controller.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"
#include "shared/printing/queue/pos_print_queue_processor.h"
#include "shared/printing/transport/io_printer_print_service.h"
#include "support/escpos_reader.h"
#include "support/fake_cloud.h"
#include "support/fake_printer.h"
#include "support/qcoro_test.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>

namespace quorvale::test {

using namespace std::chrono_literals;

// The service's side of the lease: jobs wait, are leased to one executor under a generation
// and a token, are started, and end completed, failed or deferred. A job whose lease runs out
// before its start is offered again under a new generation; a started job never is. Every
// write is remembered by its Idempotency-Key and a repeat gets the first answer again.
class FakeLeaseService
{
public:
    enum class State { queued, leased, started, completed, failed, deferred };
    enum class Fault {
        none,
        error500,
        error503,
        error409,
        drop,       // the request never reaches the service
        dropAfter,  // handled, but the answer is lost
        crashAfter, // handled, and the terminal stops before it reads the answer
    };

    struct Job {
        qint64 id = 0;
        QJsonObject payload;
        // The payload's text in the claim answer, when it must be written just so.
        QByteArray payloadText;
        State state = State::queued;
        qint64 generation = 0;
        QString token;
        QString executor;
        bool failRetry = true;
        bool failSafeToRetry = true;
        QString failMessage;
        QString deferCode;
    };

    std::function<void()> crash;
    // Called when a claim request arrives, before it is answered.
    std::function<void()> onClaim;
    // Called with the job id once a claim has been answered with that job.
    std::function<void(qint64 id)> onClaimAnswered;
    QDateTime nextAttemptAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 30), Qt::UTC);
    // Answers of an action that come this many milliseconds late.
    QHash<QString, int> delayMs;
    // The next attempt time named for one job's deferral, instead of `nextAttemptAt`.
    QHash<qint64, QDateTime> nextAttemptFor;
    QList<QList<qint64>> readyIdsSeen;

    void attach(FakeCloud &cloud)
    {
        cloud.on("POST", QStringLiteral("/v2/pos/print-jobs/claim"),
                 [this](const RecordedRequest &r) { return handle(QStringLiteral("claim"), r); });
        for (const char *action : {"start", "complete", "fail", "defer"}) {
            const QString name = QLatin1String(action);
            cloud.on("POST", QStringLiteral("/v2/pos/print-jobs/*/") + name,
                     [this, name](const RecordedRequest &r) { return handle(name, r); });
        }
    }

    void addJob(qint64 id, const QJsonObject &payload)
    {
        Job job;
        job.id = id;
        job.payload = payload;
        m_jobs[id] = job;
        m_order.append(id);
    }
    // A job whose claim answer carries the payload exactly as `payloadText` writes it.
    void addJobWrittenAs(qint64 id, const QByteArray &payloadText)
    {
        addJob(id, QJsonDocument::fromJson(payloadText).object());
        m_jobs[id].payloadText = payloadText;
    }
    const Job &job(qint64 id) const { return m_jobs.at(id); }
    // One fault per call, in order; the calls after them go well.
    void setFaults(const QString &action, QList<Fault> faults) { m_faults[action] = faults; }
    // Every call fails this way until the outage ends. Qt resends a request whose connection
    // closed without an answer, so "no answer" for one attempt of the terminal is an outage.
    void setOutage(const QString &action, Fault fault) { m_outages[action] = fault; }
    void endOutages() { m_outages.clear(); }
    int calls(const QString &action) const { return m_calls.value(action); }

    // Leases a waiting job as a claim would, and gives its payload as the terminal stores it.
    QString leaseDirectly(qint64 id, const QString &executor)
    {
        Job &job = m_jobs.at(id);
        job.state = State::leased;
        ++job.generation;
        job.token = QStringLiteral("tok-%1-%2").arg(id).arg(job.generation);
        job.executor = executor;
        QJsonObject stored = job.payload;
        stored.insert(QStringLiteral("print_job_id"), id);
        stored.insert(QStringLiteral("dispatch_generation"), job.generation);
        stored.insert(QStringLiteral("claim_generation"), job.generation);
        stored.insert(QStringLiteral("claim_token"), job.token);
        stored.insert(QStringLiteral("executor_instance_id"), executor);
        return QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    }

    // The lease of every job that was never started runs out.
    void expireLeases()
    {
        for (auto &[id, job] : m_jobs) {
            if (job.state == State::leased)
                job.state = State::queued;
        }
    }
    // Deferred jobs reach their next attempt time.
    void releaseDeferred()
    {
        for (auto &[id, job] : m_jobs) {
            if (job.state == State::deferred)
                job.state = State::queued;
        }
    }

    static QString stateName(State state)
    {
        static const char *names[] = {"queued",    "leased", "started",
                                      "completed", "failed", "deferred"};
        return QLatin1String(names[int(state)]);
    }

private:
    FakeReply handle(const QString &action, const RecordedRequest &request)
    {
        ++m_calls[action];
        QList<Fault> &faults = m_faults[action];
        Fault fault = faults.isEmpty() ? Fault::none : faults.takeFirst();
        if (m_outages.contains(action))
            fault = m_outages.value(action);
        switch (fault) {
        case Fault::error500:
            return FakeReply::error(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("boom"));
        case Fault::error503:
            return FakeReply::error(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("busy"));
        case Fault::error409:
            return FakeReply::error(409, QStringLiteral("LEASE_CONFLICT"),
                                    QStringLiteral("lease conflict"));
        case Fault::drop: {
            FakeReply dropped;
            dropped.drop = true;
            return dropped;
        }
        default:
            break;
        }
        const QString key = action + QLatin1Char('|') + QString::fromUtf8(
                                                            request.header("Idempotency-Key"));
        FakeReply reply;
        const auto seen = m_answers.find(key);
        if (seen != m_answers.end()) {
            reply = seen->second;
        } else {
            reply = process(action, request);
            m_answers[key] = reply;
        }
        reply.delayMs = delayMs.value(action);
        if (fault == Fault::dropAfter)
            reply.drop = true;
        if (fault == Fault::crashAfter && crash)
            crash();
        return reply;
    }

    static qint64 pathId(const QString &path)
    {
        return path.section(QLatin1Char('/'), 4, 4).toLongLong();
    }

    bool leaseMatches(const Job &job, const QJsonObject &body) const
    {
        return body.value(QLatin1String("executor_instance_id")).toString() == job.executor
            && body.value(QLatin1String("claim_token")).toString() == job.token
            && body.value(QLatin1String("claim_generation")).toInteger() == job.generation;
    }

    FakeReply process(const QString &action, const RecordedRequest &request)
    {
        const QJsonObject body = request.json();
        if (action == QLatin1String("claim")) {
            if (onClaim)
                onClaim();
            QList<qint64> ready;
            for (const QJsonValue &id : body.value(QLatin1String("ready_printer_ids")).toArray())
                ready.append(id.toInteger());
            readyIdsSeen.append(ready);
            for (qint64 id : std::as_const(m_order)) {
                Job &job = m_jobs[id];
                if (job.state != State::queued)
                    continue;
                job.state = State::leased;
                ++job.generation;
                job.token = QStringLiteral("tok-%1-%2").arg(id).arg(job.generation);
                job.executor = body.value(QLatin1String("executor_instance_id")).toString();
                if (onClaimAnswered)
                    onClaimAnswered(id);
                QJsonObject item{{QStringLiteral("id"), id},
                                 {QStringLiteral("claim_generation"), job.generation},
                                 {QStringLiteral("payload_json"), job.payload},
                                 {QStringLiteral("print_job_no"), QStringLiteral("P-%1").arg(id)},
                                 {QStringLiteral("job_type"), QStringLiteral("kitchen")}};
                const QJsonObject answer{{QStringLiteral("item"), item},
                                         {QStringLiteral("claim_token"), job.token}};
                if (job.payloadText.isEmpty())
                    return FakeReply::json(answer);
                item.insert(QStringLiteral("payload_json"), QStringLiteral("@payload@"));
                FakeReply written = FakeReply::json(
                    {{QStringLiteral("item"), item}, {QStringLiteral("claim_token"), job.token}});
                written.body.replace("\"@payload@\"", job.payloadText);
                return written;
            }
            return FakeReply::json({{QStringLiteral("item"), QJsonValue::Null}});
        }
        const auto found = m_jobs.find(pathId(request.path));
        if (found == m_jobs.end())
            return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("no job"));
        Job &job = found->second;
        const bool lease = leaseMatches(job, body);
        const auto conflict = [] {
            return FakeReply::error(409, QStringLiteral("LEASE_CONFLICT"),
                                    QStringLiteral("lease conflict"));
        };
        if (action == QLatin1String("start")) {
            if (!lease || job.state != State::leased)
                return conflict();
            job.state = State::started;
        } else if (action == QLatin1String("complete")) {
            if (!lease || job.state != State::started)
                return conflict();
            job.state = State::completed;
        } else if (action == QLatin1String("fail")) {
            if (!lease || (job.state != State::started && job.state != State::leased))
                return conflict();
            job.state = State::failed;
            job.failRetry = body.value(QLatin1String("retry")).toBool(true);
            job.failSafeToRetry = body.value(QLatin1String("safe_to_retry")).toBool(true);
            job.failMessage = body.value(QLatin1String("error_message")).toString();
        } else if (action == QLatin1String("defer")) {
            if (!lease || job.state != State::leased)
                return conflict();
            job.state = State::deferred;
            job.deferCode = body.value(QLatin1String("failure_code")).toString();
            const QDateTime at = nextAttemptFor.value(job.id, nextAttemptAt);
            return FakeReply::json(
                {{QStringLiteral("next_attempt_at"), at.toString(Qt::ISODate)}});
        }
        return FakeReply::json({{QStringLiteral("ok"), true}});
    }

    std::map<qint64, Job> m_jobs;
    QList<qint64> m_order;
    QHash<QString, QList<Fault>> m_faults;
    QHash<QString, Fault> m_outages;
    QHash<QString, int> m_calls;
    std::map<QString, FakeReply> m_answers;
};

// The real queue, with a hook after each step so that a test can stop the terminal between
// two of them.
class SteppedQueueRepository final : public POSLocalQueueRepository
{
public:
    using Hook = std::function<void(const QString &step)>;

    SteppedQueueRepository(std::unique_ptr<POSLocalQueueRepository> inner, Hook hook)
        : m_inner(std::move(inner)), m_hook(std::move(hook))
    {
    }

    QCoro::Task<POSLocalQueueSummary> summary() override { return m_inner->summary(); }
    QCoro::Task<qint64> enqueuePrintJob(qint64 printJobId, qint64 dispatchGeneration,
                                        QString payloadJson) override
    {
        const QString name = QStringLiteral("enqueuePrintJob");
        before(name);
        auto step = m_inner->enqueuePrintJob(printJobId, dispatchGeneration, payloadJson);
        return after(std::move(step), name, m_hook, m_alive);
    }
    QCoro::Task<qint64> enqueueSyncAction(QString actionType, QString entityId,
                                          QString entityType, QString actionKey,
                                          QString payloadJson, int priority) override
    {
        const QString name = QStringLiteral("enqueueSyncAction:") + actionType;
        before(name);
        auto step = m_inner->enqueueSyncAction(actionType, entityId, entityType, actionKey,
                                               payloadJson, priority);
        return after(std::move(step), name, m_hook, m_alive);
    }
    QCoro::Task<qint64> enqueueRealtimeAck(qint64 eventId) override
    {
        return m_inner->enqueueRealtimeAck(eventId);
    }
    QCoro::Task<QList<POSLocalQueueTask>> claimDue(
        int limit, QDateTime now, POSLocalQueueType type,
        std::optional<QSet<QString>> dedupeKeys) override
    {
        auto step = m_inner->claimDue(limit, now, type, dedupeKeys);
        const QString name = QStringLiteral("claimDue:") + posLocalQueueTypeValue(type);
        return after(std::move(step), name, m_hook, m_alive);
    }
    QCoro::Task<> markSucceeded(qint64 id) override
    {
        before(QStringLiteral("markSucceeded"));
        auto step = m_inner->markSucceeded(id);
        return afterVoid(std::move(step), QStringLiteral("markSucceeded"), m_hook, m_alive);
    }
    QCoro::Task<> markFailed(qint64 id, QString error, QDateTime retryAt,
                             int maxAttempts) override
    {
        return m_inner->markFailed(id, error, retryAt, maxAttempts);
    }
    QCoro::Task<> markUncertain(qint64 id, QString error) override
    {
        return m_inner->markUncertain(id, error);
    }
    QCoro::Task<int> recoverStaleProcessing(POSLocalQueueType type,
                                            QDateTime staleBefore) override
    {
        return m_inner->recoverStaleProcessing(type, staleBefore);
    }
    QCoro::Task<int> discardInactiveRemotePrintJobs(QSet<QString> activeDedupeKeys,
                                                    QDateTime createdBefore) override
    {
        return m_inner->discardInactiveRemotePrintJobs(activeDedupeKeys, createdBefore);
    }
    QCoro::Task<int> closeRealtimeAcksOfResetLog() override
    {
        return m_inner->closeRealtimeAcksOfResetLog();
    }

private:
    // Told "before:" and the step's name first; a hook that throws fails the step unperformed.
    void before(const QString &name)
    {
        if (m_hook)
            m_hook(QStringLiteral("before:") + name);
    }

    // The hook may drop the scope and this object with it: only locals are used after it. A
    // step that ends after this object is gone belongs to a terminal that has stopped: the
    // process it ran in is over, and the hook (whose rig may be gone too) is not told.
    template <class T>
    static QCoro::Task<T> after(QCoro::Task<T> step, QString name, Hook hook,
                                std::weak_ptr<const int> alive)
    {
        T value = co_await std::move(step);
        if (hook && !alive.expired())
            hook(name);
        co_return value;
    }
    static QCoro::Task<> afterVoid(QCoro::Task<> step, QString name, Hook hook,
                                   std::weak_ptr<const int> alive)
    {
        co_await std::move(step);
        if (hook && !alive.expired())
            hook(name);
    }

    std::unique_ptr<POSLocalQueueRepository> m_inner;
    Hook m_hook;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

struct QueueRow {
    QString type;
    QString status;
    QString dedupeKey;
    QString payload;
    QString lastError;
    int priority = 0;
    int attempts = 0;
    qint64 availableAt = 0;
};

class LeaseRig
{
public:
    // By default in memory where the system offers it: the queue file then costs no disk
    // writes.
    explicit LeaseRig(bool queueOnDisk = false)
        : dir(!queueOnDisk && QDir(QStringLiteral("/dev/shm")).exists()
                  ? QStringLiteral("/dev/shm/quorvale-lease-XXXXXX")
                  : QDir::tempPath() + QStringLiteral("/quorvale-lease-XXXXXX"))
    {
    }

    QTemporaryDir dir;
    FakeCloud cloud;
    FakePrinter printer;
    FakeLeaseService service;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    std::shared_ptr<PosApiClient> client;
    std::unique_ptr<Scope> scope;
    // A step of the queue ("markSucceeded", "claimDue:print_job", ...) at which the terminal
    // stops once.
    QString crashAtStep;
    bool crashed = false;
    // Told of every queue step; may change the world in between.
    std::function<void(const QString &step)> onStep;
    // A queue step that fails, as with a full disk, without being performed.
    QString failAtStep;
    int printerTimeoutMs = 400;

    bool setUp()
    {
        if (!dir.isValid() || !cloud.listen() || !printer.listen())
            return false;
        // The printer settings of this rig only: another run of the same test (another
        // checkout, another job) must never send this rig's jobs to its printers.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        service.attach(cloud);
        service.crash = [this] { crash(); };
        newClient();
        savePrinter(printer.port());
        start();
        return true;
    }

    void newClient()
    {
        client = PosApiClient::forBaseUrl(cloud.baseUrl(), QStringLiteral("7"),
                                          QStringLiteral("terminal-token"),
                                          QStringLiteral("staff-token"),
                                          PosHttpTimeouts{1000ms, 1500ms});
    }

    void savePrinter(quint16 port) { savePrinter(port, printerTimeoutMs); }
    // The one kitchen printer 12 at 127.0.0.1:`port`, in the settings of this process.
    static void savePrinter(quint16 port, int timeoutMs)
    {
        NetworkESCPOSPrinterProfile profile;
        profile.id = QStringLiteral("12");
        profile.name = QStringLiteral("Kitchen");
        profile.purpose = POSPrinterPurpose::kitchen;
        profile.enabled = true;
        profile.host = QStringLiteral("127.0.0.1");
        profile.port = port;
        profile.defaultForUnmatched = true;
        NetworkESCPOSPrinterSettings settings;
        settings.profiles = {profile};
        settings.timeoutMs = timeoutMs;
        await(settings.save());
    }

    QDateTime clock() const { return now; }

    // One run of the terminal process.
    void start()
    {
        crashed = false;
        scope = std::make_unique<Scope>();
        Scope &s = *scope;
        auto delay = std::make_shared<PosDelay>(0.001);
        s.override(posApiClientProvider, [this](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(client);
        });
        s.override(posLocalDatabaseProvider, [this](Scope &) {
            return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(dir.path()));
        });
        s.override(posLocalQueueRepositoryProvider, [this](Scope &inner) {
            auto sql = std::make_unique<SqlPOSLocalQueueRepository>(
                inner.read(posLocalDatabaseProvider), [this] { return clock(); });
            return std::make_unique<SteppedQueueRepository>(
                std::move(sql), [this](const QString &step) {
                    if (!failAtStep.isEmpty() && step == QStringLiteral("before:") + failAtStep)
                        throw POSLocalDatabaseException(QStringLiteral("database or disk is full"));
                    if (onStep)
                        onStep(step);
                    if (!crashed && !crashAtStep.isEmpty() && step == crashAtStep)
                        crash();
                });
        });
        s.override(posPrinterHealthAutoStartProvider,
                   [](Scope &) { return std::make_unique<bool>(false); });
        s.override(posPrinterHealthRetryDelayProvider,
                   [](Scope &) { return std::make_unique<std::chrono::milliseconds>(20); });
        s.override(posPrinterHealthProbeProvider, [](Scope &) {
            std::shared_ptr<POSPrinterHealthProbe> probe =
                std::make_shared<DefaultPOSPrinterHealthProbe>(
                    std::make_shared<IOPrinterPrintService>(),
                    std::make_shared<IOPrinterDiscoveryService>(), 300ms);
            return std::make_unique<std::shared_ptr<POSPrinterHealthProbe>>(probe);
        });
        s.override(posPrintQueueProcessorProvider, [this, delay](Scope &inner) {
            return std::make_unique<POSPrintQueueProcessor>(
                inner, [this] { return clock(); }, delay);
        });
        s.override(posLocalSyncQueueProcessorProvider, [this](Scope &inner) {
            return std::make_unique<POSLocalSyncQueueProcessor>(inner,
                                                                [this] { return clock(); });
        });
        s.override(posServerPrintDispatcherProvider, [this, delay](Scope &inner) {
            (void)inner.read(posApiClientProvider);
            return std::make_unique<POSServerPrintDispatcher>(
                inner, [this] { return clock(); }, delay);
        });
    }

    // The process ends wherever it is; what it was awaiting finds its owner gone.
    void crash()
    {
        crashed = true;
        scope.reset();
    }

    void restart(int secondsLater = 121)
    {
        scope.reset();
        now = now.addSecs(secondsLater);
        start();
    }

    POSServerPrintDispatcher &dispatcher() { return scope->read(posServerPrintDispatcherProvider); }
    POSPrintQueueProcessor &processor() { return scope->read(posPrintQueueProcessorProvider); }
    POSLocalQueueRepository &queue() { return scope->read(posLocalQueueRepositoryProvider); }
    POSPrinterHealthController &health()
    {
        return scope->read(posPrinterHealthControllerProvider);
    }
    std::shared_ptr<PosApiClient> session() { return scope->read(posApiClientProvider); }
    // Another sign-in: the session's REST client is replaced.
    void changeSession()
    {
        newClient();
        scope->invalidate(posApiClientProvider);
    }

    POSPrintQueueProcessResult process(QSet<QString> keys, std::shared_ptr<PosApiClient> with)
    {
        return await(processor().processDuePrintJobs(std::move(keys), 25, std::move(with)));
    }

    // A dispatch as checkout or the realtime controller asks for it; a failure of the claim
    // gives its status.
    std::optional<POSServerPrintDispatchResult> dispatch(int *failureStatus = nullptr)
    {
        try {
            return await(dispatcher().dispatchQueuedJobs(client));
        } catch (const PosApiException &e) {
            if (failureStatus)
                *failureStatus = e.statusCode();
            return std::nullopt;
        }
    }

    // Waits until the dispatcher has no run going and none scheduled. After a deferral it
    // comes back by itself, and a dispatch asked for meanwhile joins that run; left running,
    // the run would still hold its lease while a test moves the clock on. False when it does
    // not settle.
    bool settle()
    {
        if (!scope)
            return true;
        POSServerPrintDispatcher &running = dispatcher();
        return QTest::qWaitFor(
            [&running] { return !running.isBusy() && !running.deferredRecoveryAt(); }, 10000);
    }

    // The realtime recovery's pass: prints nothing, brings back stale rows.
    POSPrintQueueProcessResult recoveryPass()
    {
        return await(processor().processDuePrintJobs({}, 25, client));
    }

    void sendReports(int limit = 10)
    {
        auto sender = client;
        await(scope->read(posLocalSyncQueueProcessorProvider)
                  .processDueSyncActions(limit, [sender](POSLocalQueueTask task) {
                      return POSLocalSyncQueueProcessor::sendWithClient(sender, std::move(task));
                  }));
    }

    QList<QueueRow> rows() const
    {
        const QString name = QUuid::createUuid().toString();
        QList<QueueRow> out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QDir(dir.path())
                                   .filePath(POSLocalQueryExecutor::folderName() + QLatin1Char('/')
                                             + POSLocalQueryExecutor::fileName()));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral(
                    "SELECT queue_type, status, dedupe_key, payload_json, last_error, priority, "
                    "attempts, available_at FROM pos_local_queue_items ORDER BY id"));
                while (query.next()) {
                    out.append({query.value(0).toString(), query.value(1).toString(),
                                query.value(2).toString(), query.value(3).toString(),
                                query.value(4).toString(), query.value(5).toInt(),
                                query.value(6).toInt(), query.value(7).toLongLong()});
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    QList<QueueRow> rows(const QString &type) const
    {
        QList<QueueRow> out;
        for (const QueueRow &row : rows()) {
            if (row.type == type)
                out.append(row);
        }
        return out;
    }

    // How many times the printer got the job's marker line, over all connections.
    int printedCount(const QString &marker) const { return printedCount(printer, marker); }
    static int printedCount(const FakePrinter &printer, const QString &marker)
    {
        int count = 0;
        for (int i = 0; i < printer.connectionCount(); ++i) {
            for (const QString &line : EscPosReader::read(printer.received(i))) {
                if (line.contains(marker))
                    ++count;
            }
        }
        return count;
    }

    // A kitchen ticket for printer 12 whose order number is the marker; `extraLines` makes it
    // long enough to outlast the socket buffers.
    static QJsonObject ticket(const QString &marker, int extraLines = 0)
    {
        QJsonArray lines;
        for (int i = 0; i < extraLines; ++i)
            lines.append(QStringLiteral("Line %1 of a long ticket ................................")
                             .arg(i));
        return QJsonObject{
            {QStringLiteral("job_type"), QStringLiteral("kitchen")},
            {QStringLiteral("title"), QStringLiteral("Kitchen")},
            {QStringLiteral("order_no"), marker},
            {QStringLiteral("printer_id"), 12},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Paella")},
                                    {QStringLiteral("qty"), 2}}}},
        };
    }
};

} // namespace quorvale::test
