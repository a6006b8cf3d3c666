/*
 * Claims print jobs from the service one at a time, stores each as a local row, has it printed and
 * sends due reports before claiming the next. The public entry points all end in claimAndDispatch,
 * which lets one run through at a time; a call made meanwhile returns as skipped and leaves a
 * request for another pass. The run is a coroutine that can outlive its dispatcher or its session,
 * so after its awaits it checks that the object still exists, and before claiming, storing or
 * reporting that its client is still the session's. A deferred job sets a timer that starts a
 * later run.
 */
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"

#include "core/json_readers.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/local_queue/pos_local_sync_queue_processor.h"
#include "shared/printing/adapter/pos_print_adapter_providers.h"
#include "shared/printing/dispatch/pos_print_executor_identity.h"
#include "shared/printing/document/print_payload_json.h"
#include "shared/printing/queue/pos_print_session.h"

#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace quorvale {

namespace {

// Thrown to leave the nested claim loops once the dispatcher is destroyed; a type of its own keeps
// this apart from real failures, which are passed on to the caller.
struct DispatchAbandoned {
};

// Called after an await and before the next use of a member, because the dispatcher may be deleted
// while the coroutine is suspended.
void ensureAlive(const QPointer<POSServerPrintDispatcher> &self)
{
    if (!self)
        throw DispatchAbandoned{};
}

// Counts add up, the first message that is not empty stays, and the earliest retry wins: 10:05
// followed by 10:02 leaves 10:02.
void addQueueResult(POSPrintQueueProcessResult &total, const POSPrintQueueProcessResult &run)
{
    total.claimed += run.claimed;
    total.printed += run.printed;
    total.failed += run.failed;
    total.skipped = total.skipped || run.skipped;
    if (total.message.isEmpty())
        total.message = run.message;
    if (run.nextRetryAt && (!total.nextRetryAt || *run.nextRetryAt < *total.nextRetryAt))
        total.nextRetryAt = run.nextRetryAt;
}

// A member of the item, or of the payload when the item lacks it.
QString itemOrPayloadText(const QJsonObject &item, const QJsonObject &payload, const char *key)
{
    const QLatin1String name(key);
    // A null member counts as lacking, but an empty string in the item is kept and hides the
    // payload's value.
    const QJsonValue own = item.value(name);
    if (!own.isUndefined() && !own.isNull())
        return json::text(own);
    return json::text(payload.value(name));
}

QString claimKey(const QString &executorInstanceId, int index)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The index tells claims of one pass apart even within the same microsecond; the time tells
    // passes apart.
    return QStringLiteral("print-claim-%1-%2-%3").arg(executorInstanceId).arg(micros).arg(index);
}

// Takes the task by value, so it lives in this coroutine's frame until the run ends.
QCoro::Task<> runIgnoringResult(QCoro::Task<POSServerPrintDispatchResult> run)
{
    co_await std::move(run);
}

// Reading the session while being made makes the dispatcher a dependent of it, so a new client
// resets the dispatcher.
void watchSessionClient(Scope &scope)
{
    (void)scope.read(posPrintSessionProvider);
}

} // namespace

bool POSServerPrintDispatchResult::requiresAttention() const
{
    // A run that took no complete job does not ask for attention, even when an incomplete claim
    // has set `failed` to 1.
    if (claimed <= 0)
        return false;
    // Being skipped because the processor was busy is no reason for attention; being skipped for
    // another reason is.
    return queueResult.failed > 0
        || (queueResult.skipped && queueResult.message != POSPrintQueueProcessor::busyMessage());
}

POSServerPrintClaim POSServerPrintClaim::fromItem(const QJsonObject &item,
                                                  const QJsonValue &claimToken)
{
    POSServerPrintClaim claim;
    // A missing id or generation becomes 0, which isComplete() rejects.
    claim.printJobId = json::intValue(item.value(QLatin1String("id"))).value_or(0);
    claim.claimGeneration =
        json::intValue(item.value(QLatin1String("claim_generation"))).value_or(0);
    claim.claimToken = json::text(claimToken);
    // "payload" counts only when "payload_json" is missing altogether.
    const QJsonValue payload = item.contains(QLatin1String("payload_json"))
        ? item.value(QLatin1String("payload_json"))
        : item.value(QLatin1String("payload"));
    // toObject() turns anything that is not an object into an empty one, so this flag is what
    // tells a real {} from a missing payload.
    claim.payloadIsObject = payload.isObject();
    claim.payload = payload.toObject();
    claim.printJobNo = json::text(item.value(QLatin1String("print_job_no")));
    claim.jobType = itemOrPayloadText(item, claim.payload, "job_type");
    claim.ticketType = itemOrPayloadText(item, claim.payload, "ticket_type");
    return claim;
}

bool POSServerPrintClaim::isComplete() const
{
    return printJobId > 0 && claimGeneration > 0 && !claimToken.isEmpty() && payloadIsObject;
}

POSServerPrintClaim POSServerPrintClaim::fromAnswer(const QByteArray &answerText,
                                                    const QJsonObject &answer)
{
    POSServerPrintClaim claim = fromItem(answer.value(QLatin1String("item")).toObject(),
                                         answer.value(QLatin1String("claim_token")));
    const QString text = QString::fromUtf8(answerText);
    // The values come from the decoded answer, but the payload is cut out of the raw text, because
    // decoding would lose how its numbers were written. The member is chosen by the same
    // preference as in fromItem.
    if (const auto item = printPayloadJsonMemberText(text, QStringLiteral("item"))) {
        auto payload = printPayloadJsonMemberText(*item, QStringLiteral("payload_json"));
        if (!payload)
            payload = printPayloadJsonMemberText(*item, QStringLiteral("payload"));
        if (payload)
            claim.payloadText = payload->toString();
    }
    return claim;
}

QString POSServerPrintClaim::storedPayloadText(const QString &executorInstanceId) const
{
    // The claim generation goes in under two names: a lease of generation 3 stores 3 as both
    // dispatch_generation and claim_generation.
    const QList<std::pair<QString, QJsonValue>> lease = {
        {QStringLiteral("print_job_id"), printJobId},
        {QStringLiteral("print_job_no"), printJobNo},
        {QStringLiteral("job_type"), jobType},
        {QStringLiteral("ticket_type"), ticketType},
        {QStringLiteral("dispatch_generation"), claimGeneration},
        {QStringLiteral("claim_generation"), claimGeneration},
        {QStringLiteral("claim_token"), claimToken},
        {QStringLiteral("executor_instance_id"), executorInstanceId},
    };
    QList<std::pair<QString, QString>> leaseText;
    for (const auto &[key, value] : lease)
        leaseText.append({key, printPayloadJsonText(value)});
    if (auto written = withPrintPayloadJsonMembers(payloadText, leaseText))
        return *written;
    // Not found as written (it always is when the answer decoded): the decoded payload.
    QJsonObject stored = payload;
    // insert() replaces a member of the same name, so the lease values win over those the payload
    // carried.
    for (const auto &[key, value] : lease)
        stored.insert(key, value);
    return QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

// A missing delay is replaced by a default one, so later code uses m_delay without a null check.
POSServerPrintDispatcher::POSServerPrintDispatcher(Scope &scope, Clock clock,
                                                   std::shared_ptr<const PosDelay> delay,
                                                   QObject *parent)
    : QObject(parent), m_scope(scope), m_clock(std::move(clock)),
      m_delay(delay ? std::move(delay) : std::make_shared<PosDelay>())
{
    m_recoveryTimer.setSingleShot(true);
    // Not before the time the service names.
    m_recoveryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_recoveryTimer, &QTimer::timeout, this, &POSServerPrintDispatcher::onRecoveryTimer);
}

POSServerPrintDispatcher::~POSServerPrintDispatcher()
{
    dispose();
}

QString POSServerPrintDispatcher::incompleteClaimMessage()
{
    return QStringLiteral("Server returned an incomplete print claim.");
}

QDateTime POSServerPrintDispatcher::now() const
{
    // Converted to UTC whichever clock is used, so a test clock in local time gives the same
    // instant.
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toUTC();
}

void POSServerPrintDispatcher::dispose()
{
    m_recoveryTimer.stop();
    m_recoveryAt.reset();
    m_recoveryClient.reset();
}

// Leaves m_busy alone: a run in progress still owns it and clears it when it ends. That run stops
// claiming at its next client check, and with the rerun request dropped it starts no further pass
// for the old session.
void POSServerPrintDispatcher::sessionChanged()
{
    dispose();
    m_rerun = false;
    m_rerunClient.reset();
}

QCoro::Task<POSServerPrintDispatchResult> POSServerPrintDispatcher::dispatchOrderJobs(
    std::shared_ptr<PosApiClient> client, qint64 orderId)
{
    // The order id only decides whether to ask at all; the claim names no order, so the run may
    // print other waiting jobs too.
    if (!client || orderId < 1) {
        POSServerPrintDispatchResult nothing;
        nothing.queueResult.skipped = true;
        co_return nothing;
    }
    auto run = claimAndDispatch(std::move(client));
    co_return co_await std::move(run);
}

QCoro::Task<POSServerPrintDispatchResult> POSServerPrintDispatcher::dispatchQueuedJobs(
    std::shared_ptr<PosApiClient> client)
{
    auto run = claimAndDispatch(std::move(client));
    co_return co_await std::move(run);
}

QCoro::Task<POSServerPrintDispatchResult> POSServerPrintDispatcher::recoverPendingJobs(
    std::shared_ptr<PosApiClient> client, RefreshOperation refreshPrinterConfiguration)
{
    // The refresh suspends this coroutine, and the dispatcher can be destroyed meanwhile, so the
    // guard is taken before it and tested before claimAndDispatch uses the object.
    QPointer<POSServerPrintDispatcher> self(this);
    if (refreshPrinterConfiguration) {
        try {
            auto refreshing = refreshPrinterConfiguration();
            co_await std::move(refreshing);
        } catch (...) {
            // The claim goes ahead with the configuration as it is.
        }
        if (!self)
            co_return POSServerPrintDispatchResult{};
    }
    auto run = claimAndDispatch(std::move(client));
    co_return co_await std::move(run);
}

// Runs passes until no request is left over. A pass ends when the service has no item, a claim is
// incomplete, printing is skipped, the session's client changes or maxClaimsPerPass is reached.
// Errors are held until the busy flag is cleared and then rethrown to the caller.
QCoro::Task<POSServerPrintDispatchResult> POSServerPrintDispatcher::claimAndDispatch(
    std::shared_ptr<PosApiClient> client)
{
    POSServerPrintDispatchResult result;
    // No await lies between this test and setting m_busy, so a second call on the same thread
    // cannot slip in between.
    if (m_busy) {
        m_rerun = true;
        m_rerunClient = client;
        result.queueResult.skipped = true;
        result.queueResult.message = POSPrintQueueProcessor::busyMessage();
        co_return result;
    }
    m_busy = true;
    QPointer<POSServerPrintDispatcher> self(this);
    std::exception_ptr failure;
    bool abandoned = false;
    std::shared_ptr<PosApiClient> passClient = client;
    try {
        auto &repository = m_scope.read(posLocalQueueRepositoryProvider);
        const std::shared_ptr<POSPrintAdapter> adapter = m_scope.read(posPrintAdapterProvider);
        const QString executorId = m_scope.read(posPrintExecutorInstanceIdProvider);
        auto &processor = m_scope.read(posPrintQueueProcessorProvider);
        auto &reports = m_scope.read(posLocalSyncQueueProcessorProvider);
        // A local reference keeps the delay alive while the run sleeps on it, even if the
        // dispatcher is destroyed.
        const std::shared_ptr<const PosDelay> delay = m_delay;

        bool anotherPass = true;
        while (anotherPass) {
            // Cleared as the pass starts, so a true value after the claim loop means that a call
            // was refused during this very pass.
            m_rerun = false;
            for (int index = 0; index < maxClaimsPerPass; ++index) {
                // Nothing is claimed with the client of a session that has ended.
                if (!posIsCurrentSessionClient(m_scope, passClient))
                    break;

                QList<qint64> ready;
                try {
                    auto asking = adapter->readyPrinterIds();
                    const QSet<qint64> ids = co_await std::move(asking);
                    ready = QList<qint64>(ids.begin(), ids.end());
                    // A QSet has no fixed order; sorting makes the same printers give the same
                    // list in each claim.
                    std::sort(ready.begin(), ready.end());
                } catch (...) {
                    // When the printers cannot be asked, the claim still goes out, with an empty
                    // list.
                    ready.clear();
                }
                // Stands outside the try block, whose catch-all would otherwise swallow
                // DispatchAbandoned.
                ensureAlive(self);

                auto claiming =
                    passClient->claimPrintJobText(executorId, ready, claimKey(executorId, index));
                const QByteArray answerText = co_await std::move(claiming);
                const QJsonObject answer = PosApiClient::asRecord(answerText);
                ensureAlive(self);
                // Answered for a session that ended meanwhile: the lease runs out unused and
                // the service offers the job again.
                if (!posIsCurrentSessionClient(m_scope, passClient))
                    break;

                // Runs before this dispatcher stores its first row, so the rows it closes cannot
                // include one just claimed.
                if (!m_inactiveRowsClosed) {
                    // Rows of an earlier process are never printed; their jobs come back
                    // through new claims.
                    auto closing = repository.discardInactiveRemotePrintJobs({}, now());
                    co_await std::move(closing);
                    ensureAlive(self);
                    // Set only once the closing has succeeded, so a closing that throws is tried
                    // again by the next run.
                    m_inactiveRowsClosed = true;
                }

                const QJsonValue item = answer.value(QLatin1String("item"));
                if (!item.isObject())
                    break;
                const POSServerPrintClaim claim =
                    POSServerPrintClaim::fromAnswer(answerText, answer);
                // Nothing is stored or printed for such a claim, and it is not counted in
                // `claimed`.
                if (!claim.isComplete()) {
                    result.queueResult.message = incompleteClaimMessage();
                    ++result.queueResult.failed;
                    break;
                }

                const QString payloadText = claim.storedPayloadText(executorId);
                // The row is stored before printing starts; if storing throws, the run ends
                // without printing the job.
                auto storing = repository.enqueuePrintJob(claim.printJobId,
                                                           claim.claimGeneration, payloadText);
                co_await std::move(storing);
                ensureAlive(self);

                // Job and generation together limit the processor to the row just stored, so a row
                // of the same job under an earlier lease is not picked up.
                const QString key = posPrintJobDedupeKey(claim.printJobId, claim.claimGeneration);
                POSPrintQueueProcessResult printed;
                // Repeats only while the processor refuses as busy. The processor may be taken
                // again between the end of the wait and the next call, so one retry would not be
                // enough.
                for (;;) {
                    auto printing = processor.processDuePrintJobs({key}, 1, passClient);
                    printed = co_await std::move(printing);
                    ensureAlive(self);
                    const bool refusedAsBusy = printed.skipped
                        && printed.message == POSPrintQueueProcessor::busyMessage();
                    if (!refusedAsBusy)
                        break;
                    // Another caller's run holds the processor (the realtime recovery's pass).
                    // Its extra pass never takes this row, and nothing else would print a job
                    // leased to this process: ask again once that run is over.
                    while (processor.isBusy()) {
                        auto waiting = delay->sleep(processorBusyPoll);
                        co_await std::move(waiting);
                        ensureAlive(self);
                    }
                    // Leaves `printed` holding the busy refusal, so the job counts as claimed and
                    // skipped, and the pass ends below.
                    if (!posIsCurrentSessionClient(m_scope, passClient))
                        break;
                }
                addQueueResult(result.queueResult, printed);

                // Reports go out after each job rather than after the whole pass, and only under
                // the client that claimed it while that is still current.
                if (posIsCurrentSessionClient(m_scope, passClient)) {
                    const std::shared_ptr<PosApiClient> sender = passClient;
                    auto sending = reports.processDueSyncActions(
                        reportsPerJob, [sender](POSLocalQueueTask task) {
                            return POSLocalSyncQueueProcessor::sendWithClient(sender,
                                                                              std::move(task));
                        });
                    co_await std::move(sending);
                    ensureAlive(self);
                }

                ++result.claimed;
                if (printed.skipped)
                    break;
            }
            // The breaks above leave only the claim loop, so a request made under a new session's
            // client still gets its pass here.
            anotherPass = m_rerun;
            // A pass asked for meanwhile claims with the client of the latest request.
            if (m_rerunClient)
                passClient = std::move(m_rerunClient);
            m_rerunClient.reset();
        }
    } catch (const DispatchAbandoned &) {
        abandoned = true;
    } catch (...) {
        // Kept rather than rethrown at once: leaving with m_busy still set would make every later
        // call be refused as busy.
        failure = std::current_exception();
    }
    // With the dispatcher gone, no member may be touched, not even to clear m_busy.
    if (abandoned || !self)
        co_return result;
    m_busy = false;
    // Done after a failure as well, since rows may have been stored or printed before the error.
    m_scope.invalidate(posLocalQueueSummaryProvider);
    if (failure) {
        // A request refused while this run was busy was promised a pass after it; the error
        // ends this run, not that promise (a print task announced meanwhile would otherwise
        // wait for the next recovery pass).
        if (m_rerun)
            runRequestedPass(passClient);
        std::rethrow_exception(failure);
    }
    // The retry time is the earliest over all passes of the run, not just the last one.
    if (posIsCurrentSessionClient(m_scope, passClient))
        scheduleDeferredRecovery(result.queueResult.nextRetryAt, passClient);
    co_return result;
}

void POSServerPrintDispatcher::scheduleDeferredRecovery(const std::optional<QDateTime> &at,
                                                        std::shared_ptr<PosApiClient> client)
{
    if (!at)
        return;
    const QDateTime when = at->toUTC();
    // Only the earliest time is kept: with 10:05 pending, 10:07 is ignored and 10:02 replaces it
    // together with its client.
    if (m_recoveryAt && *m_recoveryAt <= when)
        return;
    m_recoveryTimer.stop();
    m_recoveryAt = when;
    m_recoveryClient = std::move(client);
    // At 10:00:00, a retry due at 10:02:00 gives 120000 ms, handed to `scaled`; one due now or
    // already past uses the fixed 50 ms instead.
    const qint64 ahead = now().msecsTo(when);
    m_recoveryTimer.start(ahead > 0 ? m_delay->scaled(std::chrono::milliseconds(ahead))
                                    : overdueRecoveryDelay);
}

void POSServerPrintDispatcher::onRecoveryTimer()
{
    // Cleared before the run starts: a time already past would count as the earlier one in
    // scheduleDeferredRecovery and block every new schedule.
    m_recoveryAt.reset();
    std::shared_ptr<PosApiClient> client = std::move(m_recoveryClient);
    m_recoveryClient.reset();
    if (!posIsCurrentSessionClient(m_scope, client))
        return;
    // Failures are ignored: the next dispatch or recovery tries again.
    posSpawn(runIgnoringResult(claimAndDispatch(std::move(client))));
}

// Must be called after m_busy is cleared, or claimAndDispatch would refuse this pass too.
void POSServerPrintDispatcher::runRequestedPass(std::shared_ptr<PosApiClient> runClient)
{
    // The client of the latest refused request comes first; the failed run's own client serves
    // when that request left none.
    std::shared_ptr<PosApiClient> client = m_rerunClient ? std::move(m_rerunClient) : runClient;
    m_rerunClient.reset();
    m_rerun = false;
    if (!posIsCurrentSessionClient(m_scope, client))
        return;
    // Its failures are ignored like those of the recovery timer's run.
    posSpawn(runIgnoringResult(claimAndDispatch(std::move(client))));
}

const Provider<POSServerPrintDispatcher> posServerPrintDispatcherProvider{
    {"posServerPrintDispatcherProvider"},
    [](Scope &scope) {
        watchSessionClient(scope);
        return std::make_unique<POSServerPrintDispatcher>(scope);
    },
    [](POSServerPrintDispatcher &dispatcher, Scope &scope) {
        watchSessionClient(scope);
        // A new client resets the existing object instead of replacing it, so a run in progress
        // keeps its busy flag and its guard stays valid.
        dispatcher.sessionChanged();
    }};

} // namespace quorvale
