/*
 * Claims due print rows from the local queue and takes them through preparing, opening the
 * printer, reporting the start, sending and settling the row. processDuePrintJobs runs the passes
 * and sums up; handleTask carries one row to its end. A lease in the payload decides the path:
 * with one, the service hears of the start before anything is sent; without one, a printer that
 * could not be reached is tried again locally. Outcomes for the service are queued as sync actions
 * in the same repository, and a deferral is first tried as a direct call.
 */
#include "shared/printing/queue/pos_print_queue_processor.h"

#include "core/json_readers.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/printing/adapter/pos_print_adapter_providers.h"
#include "shared/printing/health/pos_printer_failure_text.h"
#include "shared/printing/queue/pos_print_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace quorvale {

namespace {

const QString kPrintJobEntity = QStringLiteral("print_job");

// Thrown when the processor went away while a run waited: the run unwinds without touching
// anything that belonged to it.
struct RunAbandoned {
};

// Belongs after a co_await and before members or the repository are used again: the processor may
// have been deleted while the coroutine was suspended, which leaves `this` dangling while the
// QPointer reads null.
void ensureAlive(const QPointer<POSPrintQueueProcessor> &self)
{
    if (!self)
        throw RunAbandoned{};
}

// Text that does not parse and valid JSON that is no object, such as [1], both give none, so
// callers have one failure case.
std::optional<QJsonObject> payloadObject(const QString &payloadJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payloadJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// One JSON value as compact text.
QByteArray jsonText(const QJsonValue &value)
{
    // The value is wrapped in an array to make a document, then the brackets are cut off: 12
    // becomes [12], and mid(1, 4 - 2) gives 12 back.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// A report payload with its keys in the order the reports are read and compared by.
QString orderedJson(const QList<QPair<QString, QJsonValue>> &members)
{
    // Put together by hand because QJsonObject keeps its keys sorted and would lose the order of
    // the list. Keys go through jsonText too, which quotes and escapes them.
    QByteArray out("{");
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += jsonText(members[i].first) + ':' + jsonText(members[i].second);
    }
    out += '}';
    return QString::fromUtf8(out);
}

// Leaves the report unchanged for a row without a lease. The lease's job id is not added, since
// the callers have already set print_job_id from the row.
void appendLease(QList<QPair<QString, QJsonValue>> &members,
                 const std::optional<POSPrintLeaseFacts> &lease)
{
    if (!lease)
        return;
    members.append({QStringLiteral("executor_instance_id"), lease->executorInstanceId});
    members.append({QStringLiteral("claim_token"), lease->claimToken});
    members.append({QStringLiteral("claim_generation"), lease->claimGeneration});
}

// 0 stands for no usable id: an empty text or one such as "abc" fails the conversion, and callers
// queue no report for 0 or less.
qint64 entityJobId(const POSLocalQueueTask &task)
{
    bool ok = false;
    const qint64 id = task.entityId.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// "print-complete-12" or "print-complete-12-dispatch-3".
QString reportKey(const char *prefix, qint64 jobId, const POSLocalQueueTask &task)
{
    QString key = QLatin1String(prefix) + QString::number(jobId);
    // A generation of 1 or more gives each dispatch of the same job its own key; 0, which also
    // means unreadable, leaves the short form.
    const qint64 generation = posPrintDispatchGeneration(task.payloadJson);
    if (generation >= 1)
        key += QStringLiteral("-dispatch-") + QString::number(generation);
    return key;
}

// Shared by the direct defer call and the report queued when that call fails, so the service can
// tell that both mean the same deferral. Job 12 with claim generation 3 gives "print-defer-12-3".
QString deferKey(const POSPrintLeaseFacts &lease)
{
    return QStringLiteral("print-defer-%1-%2").arg(lease.printJobId).arg(lease.claimGeneration);
}

// Status 0 counts as no answer and 500 upward as a failure on the service's side. Anything
// between, such as 409, is a refusal, which is neither repeated nor queued.
bool isServiceOutage(const PosApiException &error)
{
    return error.statusCode() == 0 || error.statusCode() >= 500;
}

// An exception_ptr shows its type only when rethrown, hence the throw and catch for a plain yes or
// no.
bool isPreflightFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const POSPrintPreflightException &) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<QDateTime> dateTimeValue(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // The service writes UTC; a time without an offset is read as such.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeSpec(Qt::UTC);
    return parsed.toUTC();
}

// Takes the job by value so that the coroutine holds its own copy while suspended. A failed close
// is dropped because the callers have already settled on the outcome they return.
QCoro::Task<> closeQuietly(std::optional<POSPreparedPrintJob> job)
{
    if (!job)
        co_return;
    try {
        auto closing = job->close();
        co_await std::move(closing);
    } catch (...) {
    }
}

// Reports the start before the first byte; one more try after 150 ms when the service did not
// answer or failed on its side, with the same key so that it can tell a repeat.
QCoro::Task<> startLeasedPrintJob(std::shared_ptr<PosApiClient> client, POSPrintLeaseFacts lease,
                                  std::shared_ptr<const PosDelay> delay)
{
    const QString key =
        QStringLiteral("print-start-%1-%2").arg(lease.printJobId).arg(lease.claimGeneration);
    for (int attempt = 0;; ++attempt) {
        // The exception is kept in a variable because C++ does not allow co_await inside a catch
        // handler, and the pause has to be awaited after it.
        std::exception_ptr failure;
        bool retryable = false;
        try {
            auto starting = client->startPrintJob(lease.printJobId, lease.executorInstanceId,
                                                  lease.claimToken, lease.claimGeneration, key);
            co_await std::move(starting);
            co_return;
        } catch (const PosApiException &e) {
            failure = std::current_exception();
            retryable = isServiceOutage(e);
        } catch (...) {
            failure = std::current_exception();
        }
        // A 503 on attempt 0 goes on to the pause and a second call; a 503 on attempt 1 is
        // rethrown. A refusal or an exception of another type is rethrown at once.
        if (!retryable || attempt >= 1)
            std::rethrow_exception(failure);
        auto pause = delay->sleep(POSPrintQueueProcessor::startRetryDelay);
        co_await std::move(pause);
    }
}

} // namespace

std::optional<POSPrintLeaseFacts> POSPrintLeaseFacts::fromPayload(const QString &payloadJson)
{
    const auto payload = payloadObject(payloadJson);
    if (!payload)
        return std::nullopt;
    POSPrintLeaseFacts lease;
    lease.printJobId = json::intValue(payload->value(QLatin1String("print_job_id"))).value_or(0);
    lease.claimGeneration =
        json::intValue(payload->value(QLatin1String("claim_generation"))).value_or(0);
    lease.claimToken = json::text(payload->value(QLatin1String("claim_token")));
    lease.executorInstanceId = json::text(payload->value(QLatin1String("executor_instance_id")));
    // Missing or unreadable numbers became 0 above and are turned away here with negative ones, so
    // a lease is either complete or absent, and later code need not check its fields.
    if (lease.printJobId <= 0 || lease.claimGeneration <= 0 || lease.claimToken.isEmpty()
        || lease.executorInstanceId.isEmpty()) {
        return std::nullopt;
    }
    return lease;
}

qint64 posPrintDispatchGeneration(const QString &payloadJson)
{
    const auto payload = payloadObject(payloadJson);
    if (!payload)
        return 0;
    // The first name wins by being present, not by being usable: {"dispatch_generation": null,
    // "dispatchGeneration": 3} gives 0, because null is neither a number nor a string.
    const QJsonValue value = payload->contains(QLatin1String("dispatch_generation"))
        ? payload->value(QLatin1String("dispatch_generation"))
        : payload->value(QLatin1String("dispatchGeneration"));
    if (!value.isDouble() && !value.isString())
        return 0;
    return json::intValue(value).value_or(0);
}

// What one run works with, shared by its coroutines. The shared pointers hold on to the same
// adapter and client for the whole run, while the repository is only borrowed and must not be used
// once the processor is gone.
struct POSPrintQueueProcessor::Run {
    POSLocalQueueRepository *repository = nullptr;
    std::shared_ptr<POSPrintAdapter> adapter;
    std::shared_ptr<PosApiClient> client;
};

// An empty clock is kept and makes now() read the system time. A null delay is replaced here, so
// m_delay can be used without a check.
POSPrintQueueProcessor::POSPrintQueueProcessor(Scope &scope, Clock clock,
                                               std::shared_ptr<const PosDelay> delay,
                                               QObject *parent)
    : QObject(parent), m_scope(scope), m_clock(std::move(clock)),
      m_delay(delay ? std::move(delay) : std::make_shared<PosDelay>())
{
}

POSPrintQueueProcessor::~POSPrintQueueProcessor() = default;

QString POSPrintQueueProcessor::busyMessage()
{
    return QStringLiteral("Print queue is already processing.");
}

QString POSPrintQueueProcessor::clientRequiredMessage()
{
    return QStringLiteral("A server-leased print job requires an authenticated client.");
}

// The text made here goes into the row, the reports and maxAttemptsForError alike. Trimming comes
// before the cut, so leading blanks do not use up the limit.
QString POSPrintQueueProcessor::printErrorMessage(std::exception_ptr failure)
{
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const POSPrintPreflightException &e) {
        text = e.errorMessage();
    } catch (...) {
        text = posPrinterFailureText(failure);
    }
    text = text.trimmed();
    if (text.size() > maxErrorLength)
        text.truncate(maxErrorLength);
    return text;
}

// Judges by the message text, ignoring case: "Connection refused" gives 3 and "Paper out" gives 5.
// Rewording the failure texts can therefore change how often a row is tried.
int POSPrintQueueProcessor::maxAttemptsForError(const QString &text)
{
    const QString lower = text.toLower();
    for (const char *word : {"socketexception", "connection timed out", "connection refused",
                             "network is unreachable", "no route to host"}) {
        if (lower.contains(QLatin1String(word)))
            return 3;
    }
    return 5;
}

// The wait is 10, 30 and 120 seconds for attempts 1 to 3 and 600 from the fourth on; 0 or less
// counts as the first.
std::chrono::seconds POSPrintQueueProcessor::retryDelay(qint64 attempts)
{
    if (attempts <= 1)
        return std::chrono::seconds(10);
    if (attempts == 2)
        return std::chrono::seconds(30);
    if (attempts == 3)
        return std::chrono::seconds(120);
    return std::chrono::seconds(600);
}

// An injected clock may answer in another time zone; converting here gives every caller UTC.
QDateTime POSPrintQueueProcessor::now() const
{
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toUTC();
}

bool POSPrintQueueProcessor::hasCurrentClient(const Run &run)
{
    return posIsCurrentSessionClient(m_scope, run.client);
}

QCoro::Task<POSPrintQueueProcessResult> POSPrintQueueProcessor::processDuePrintJobs(
    QSet<QString> dedupeKeys, int limit, std::shared_ptr<PosApiClient> client)
{
    POSPrintQueueProcessResult result;
    // No co_await lies between this check and setting m_busy, so two runs cannot both get past it.
    // A refused call leaves only m_rerun behind: the extra pass works with the keys and limit of
    // the running call.
    if (m_busy) {
        m_rerun = true;
        result.skipped = true;
        result.message = busyMessage();
        co_return result;
    }
    m_busy = true;
    QPointer<POSPrintQueueProcessor> self(this);
    std::exception_ptr failure;
    bool abandoned = false;
    try {
        auto run = std::make_shared<Run>();
        run->repository = &m_scope.read(posLocalQueueRepositoryProvider);
        run->adapter = m_scope.read(posPrintAdapterProvider);
        run->client = client;
        bool firstPass = true;
        do {
            // Another pass only for the session that asked for this run.
            if (!firstPass && client && !hasCurrentClient(*run))
                break;
            firstPass = false;
            // Cleared at the start of the pass, so that a call refused during any later co_await
            // of this pass is still seen by the loop condition.
            m_rerun = false;
            // One time serves the whole recovery and claim of this pass. With a start at 12:02:00,
            // the recovery cutoff is 12:00:00. Recovery comes before the printer check, so stale
            // rows are dealt with even when no printer is usable.
            const QDateTime passStart = now();
            auto recovering = run->repository->recoverStaleProcessing(
                POSLocalQueueType::printJob, passStart.addSecs(-staleAfter.count()));
            co_await std::move(recovering);
            ensureAlive(self);

            auto asking = run->adapter->isAvailable();
            const bool available = co_await std::move(asking);
            ensureAlive(self);
            // Ends the run even if m_rerun is set. The reason replaces a message from an earlier
            // pass, while the counts collected so far stay.
            if (!available) {
                auto explaining = run->adapter->unavailableReason();
                const QString reason = co_await std::move(explaining);
                ensureAlive(self);
                result.skipped = true;
                result.message = reason;
                result.nextRetryAt.reset();
                break;
            }

            auto claiming = run->repository->claimDue(limit, passStart,
                                                      POSLocalQueueType::printJob, dedupeKeys);
            const QList<POSLocalQueueTask> tasks = co_await std::move(claiming);
            ensureAlive(self);
            // Rows are handled one after the other, so one job is finished with before the next is
            // prepared.
            for (const POSLocalQueueTask &task : tasks) {
                auto handling = handleTask(run, task);
                const TaskOutcome outcome = co_await std::move(handling);
                ensureAlive(self);
                if (outcome.printed) {
                    ++result.printed;
                    continue;
                }
                ++result.failed;
                // Only the first failed row with a text sets the message, and its close failure
                // goes ahead of its print failure.
                if (result.message.isEmpty())
                    result.message = outcome.closeFailure;
                if (result.message.isEmpty())
                    result.message = outcome.failure;
                // Keeps the earliest time: 12:05 from one row and 12:03 from a later one leave
                // 12:03.
                if (outcome.nextRetryAt
                    && (!result.nextRetryAt || *outcome.nextRetryAt < *result.nextRetryAt)) {
                    result.nextRetryAt = outcome.nextRetryAt;
                }
            }
            result.claimed += int(tasks.size());
        } while (m_rerun);
    } catch (const RunAbandoned &) {
        abandoned = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // With the processor gone, m_busy and m_scope must not be touched, so this return has to stay
    // ahead of the lines below.
    if (abandoned || !self)
        co_return result;
    // Released before the rethrow, otherwise one failed run would leave later calls refused as
    // busy. The summary is invalidated on failure too, since rows may already have changed.
    m_busy = false;
    m_scope.invalidate(posLocalQueueSummaryProvider);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<POSPrintQueueProcessor::TaskOutcome> POSPrintQueueProcessor::handleTask(
    std::shared_ptr<Run> run, POSLocalQueueTask task)
{
    QPointer<POSPrintQueueProcessor> self(this);
    // Borrowed through the run, so it is used after a suspension only once ensureAlive has passed.
    POSLocalQueueRepository &repository = *run->repository;
    TaskOutcome outcome;
    const std::optional<POSPrintLeaseFacts> lease = POSPrintLeaseFacts::fromPayload(task.payloadJson);

    // Routing, rendering and encoding all happen here, before any printer is touched.
    std::optional<POSPreparedPrintJob> job;
    // Reused by the later steps as the mark that one of them failed. Each branch that finds it set
    // returns, so it is null again whenever the next step begins.
    std::exception_ptr failure;
    try {
        auto preparing = run->adapter->preparePrintJob(task);
        job = co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(self);
    if (failure) {
        outcome.failure = printErrorMessage(failure);
        // Passes an attempt limit of 1, unlike the retry branch near the end, which passes 3 or 5
        // and a later time.
        auto marking = repository.markFailed(task.id, outcome.failure, now(), 1);
        co_await std::move(marking);
        ensureAlive(self);
        if (lease) {
            auto reporting = queueFailReport(run, task, lease, outcome.failure);
            co_await std::move(reporting);
        }
        co_return outcome;
    }

    if (lease) {
        // Checked before the printer is opened, so there is no connection to close. Unlike a
        // preparation failure, this queues no fail report.
        if (!hasCurrentClient(*run)) {
            outcome.failure = clientRequiredMessage();
            auto marking = repository.markFailed(task.id, outcome.failure, now(), 1);
            co_await std::move(marking);
            co_return outcome;
        }

        // Preflight: the printer must be reachable before the service hears of the job.
        if (job) {
            try {
                auto opening = job->open();
                co_await std::move(opening);
            } catch (...) {
                failure = std::current_exception();
            }
            ensureAlive(self);
        }
        if (failure) {
            auto closing = closeQuietly(job);
            co_await std::move(closing);
            ensureAlive(self);
            outcome.failure = printErrorMessage(failure);
            // Copied out of the handler because the deferral below has to be awaited, which a
            // catch block does not allow.
            std::optional<POSPrintPreflightException> preflight;
            try {
                std::rethrow_exception(failure);
            } catch (const POSPrintPreflightException &e) {
                preflight = e;
            } catch (...) {
            }
            if (preflight) {
                // The time may be none, when the service refused, gave no readable time or could
                // not be asked; the row is finished in each case.
                auto deferring = deferLeased(run, task, *lease, *preflight);
                outcome.nextRetryAt = co_await std::move(deferring);
                ensureAlive(self);
                // Finished here; another attempt comes from the service as a new claim.
                auto marking = repository.markSucceeded(task.id);
                co_await std::move(marking);
                co_return outcome;
            }
            // An open that failed in another way than preflight is final for this row, and the
            // service is told through the fail report instead of a deferral.
            auto marking = repository.markFailed(task.id, outcome.failure, now(), 1);
            co_await std::move(marking);
            ensureAlive(self);
            auto reporting = queueFailReport(run, task, lease, outcome.failure);
            co_await std::move(reporting);
            co_return outcome;
        }

        // The session may have ended while the printer was reached: the job is not started
        // with a client that no longer belongs to it.
        if (!hasCurrentClient(*run)) {
            auto closing = closeQuietly(job);
            co_await std::move(closing);
            ensureAlive(self);
            outcome.failure = clientRequiredMessage();
            auto marking = repository.markFailed(task.id, outcome.failure, now(), 1);
            co_await std::move(marking);
            co_return outcome;
        }

        // Comes after open() and before send(): an unreachable printer never leads to a reported
        // start, and no byte goes out for a job whose start was not accepted.
        try {
            auto starting = startLeasedPrintJob(run->client, *lease, m_delay);
            co_await std::move(starting);
        } catch (...) {
            failure = std::current_exception();
        }
        ensureAlive(self);
        if (failure) {
            // The service never accepted the start: nothing to report, nothing printed.
            auto closing = closeQuietly(job);
            co_await std::move(closing);
            ensureAlive(self);
            outcome.failure = printErrorMessage(failure);
            auto marking = repository.markFailed(task.id, outcome.failure, now(), 1);
            co_await std::move(marking);
            co_return outcome;
        }
    }

    // From here on bytes may reach the printer. A leased job's connection is already open.
    bool mayHaveReachedPrinter = lease && job;
    bool completeQueued = false;
    try {
        // Without a prepared job the adapter connects and prints in one step, so the flag is set
        // before the outcome is known and taken back below if the failure was a preflight one.
        if (!job) {
            auto printing = run->adapter->printJob(task);
            mayHaveReachedPrinter = true;
            co_await std::move(printing);
        } else {
            // A row without a lease is opened only here. If that fails, the flag is still false
            // and the row may be tried again.
            if (!lease) {
                auto opening = job->open();
                co_await std::move(opening);
            }
            // Set before sending, because a send that fails halfway may already have put something
            // on paper.
            mayHaveReachedPrinter = true;
            auto sending = job->send();
            co_await std::move(sending);
        }
        ensureAlive(self);
        // The report goes first: should the terminal stop right here, the row is recovered as
        // uncertain and the service still hears that the job printed.
        auto reporting = queueCompleteReport(run, task, lease);
        co_await std::move(reporting);
        ensureAlive(self);
        completeQueued = true;
        auto marking = repository.markSucceeded(task.id);
        co_await std::move(marking);
        ensureAlive(self);
        outcome.printed = true;
    } catch (const RunAbandoned &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The row is already settled as printed, so a close that fails now must not turn it into a
    // failure.
    if (outcome.printed) {
        auto closing = closeQuietly(job);
        co_await std::move(closing);
        co_return outcome;
    }
    ensureAlive(self);

    // A one-step print that failed before its connection was made sent nothing.
    if (!job && !outcome.printed && isPreflightFailure(failure))
        mayHaveReachedPrinter = false;
    outcome.failure = printErrorMessage(failure);
    // Once the start of a leased job was accepted, each failure ends here, even one where nothing
    // was sent, because retrying is then the service's decision.
    if (lease || mayHaveReachedPrinter) {
        // Whether paper came out is unknown: never printed again by this terminal, and the
        // report tells the service not to retry on its own.
        auto marking = repository.markUncertain(task.id, outcome.failure);
        co_await std::move(marking);
        ensureAlive(self);
        // Bookkeeping that failed after the complete report was queued: the service already
        // has the outcome.
        if (!completeQueued) {
            auto reporting = queueFailReport(run, task, lease, outcome.failure);
            co_await std::move(reporting);
            ensureAlive(self);
        }
    } else {
        const int maxAttempts = maxAttemptsForError(outcome.failure);
        // For "connection refused" with attempts at 1, the limit is 3 and the next try is due in
        // 10 seconds. This time goes into the row only; outcome.nextRetryAt stays empty, as it
        // carries times named by the service.
        const QDateTime retryAt = now().addSecs(retryDelay(task.attempts).count());
        auto marking = repository.markFailed(task.id, outcome.failure, retryAt, maxAttempts);
        co_await std::move(marking);
        ensureAlive(self);
        // The service hears of the failure only when the limit is reached: with a limit of 3,
        // attempts 1 and 2 stay local and 3 queues the report.
        if (task.attempts >= maxAttempts) {
            auto reporting = queueFailReport(run, task, lease, outcome.failure);
            co_await std::move(reporting);
            ensureAlive(self);
        }
    }
    if (job) {
        QString closeFailure;
        try {
            auto closing = job->close();
            co_await std::move(closing);
        } catch (...) {
            closeFailure = printErrorMessage(std::current_exception());
        }
        // After a possible send, the print failure is the text that matters, so the close failure
        // is kept only when nothing went out.
        if (!mayHaveReachedPrinter)
            outcome.closeFailure = closeFailure;
    }
    co_return outcome;
}

// Asks the service to put the job off and returns the next attempt time it names. On an outage the
// same facts are queued as a report and none is returned, since no time is known yet.
QCoro::Task<std::optional<QDateTime>> POSPrintQueueProcessor::deferLeased(
    std::shared_ptr<Run> run, POSLocalQueueTask task, POSPrintLeaseFacts lease,
    POSPrintPreflightException preflight)
{
    QPointer<POSPrintQueueProcessor> self(this);
    const QString key = deferKey(lease);
    bool queueReport = false;
    std::optional<QDateTime> nextAttemptAt;
    try {
        auto deferring = run->client->deferPrintJob(
            lease.printJobId, lease.executorInstanceId, lease.claimToken, lease.claimGeneration,
            preflight.failureStage(), preflight.failureCode(), preflight.errorMessage(), key);
        const QJsonObject answer = co_await std::move(deferring);
        nextAttemptAt = dateTimeValue(answer.value(QLatin1String("next_attempt_at")));
    } catch (const PosApiException &e) {
        // A refusal is the service's word on this lease; only an outage is worth a report.
        queueReport = isServiceOutage(e);
    } catch (...) {
        queueReport = true;
    }
    ensureAlive(self);
    // Covers both an accepted deferral and a refusal; after a refusal the time is still none.
    if (!queueReport)
        co_return nextAttemptAt;

    const qint64 jobId = entityJobId(task);
    if (jobId <= 0)
        co_return std::nullopt;
    QList<QPair<QString, QJsonValue>> members{
        {QStringLiteral("action_type"), QStringLiteral("print_job.defer")},
        {QStringLiteral("print_job_id"), jobId},
        {QStringLiteral("failure_stage"), preflight.failureStage()},
        {QStringLiteral("failure_code"), preflight.failureCode()},
        {QStringLiteral("error_message"), preflight.errorMessage()},
    };
    appendLease(members, lease);
    auto queueing = run->repository->enqueueSyncAction(
        QStringLiteral("print_job.defer"), QString::number(jobId), kPrintJobEntity, key,
        orderedJson(members), 95);
    co_await std::move(queueing);
    co_return std::nullopt;
}

// Both retry flags are false, so the service does not print the job again on its own. The row's
// dispatch generation goes into the key, and a row without a positive job id queues nothing.
QCoro::Task<> POSPrintQueueProcessor::queueFailReport(std::shared_ptr<Run> run,
                                                      POSLocalQueueTask task,
                                                      std::optional<POSPrintLeaseFacts> lease,
                                                      QString text)
{
    const qint64 jobId = entityJobId(task);
    if (jobId <= 0)
        co_return;
    QList<QPair<QString, QJsonValue>> members{
        {QStringLiteral("action_type"), QStringLiteral("print_job.fail")},
        {QStringLiteral("print_job_id"), jobId},
        {QStringLiteral("error_message"), text},
        {QStringLiteral("retry"), false},
        {QStringLiteral("safe_to_retry"), false},
    };
    appendLease(members, lease);
    auto queueing = run->repository->enqueueSyncAction(
        QStringLiteral("print_job.fail"), QString::number(jobId), kPrintJobEntity,
        reportKey("print-fail-", jobId, task), orderedJson(members), 90);
    co_await std::move(queueing);
}

// Awaited before markSucceeded in handleTask. If queueing throws, the row ends uncertain and a
// fail report is tried instead, although the bytes were sent.
QCoro::Task<> POSPrintQueueProcessor::queueCompleteReport(std::shared_ptr<Run> run,
                                                          POSLocalQueueTask task,
                                                          std::optional<POSPrintLeaseFacts> lease)
{
    const qint64 jobId = entityJobId(task);
    if (jobId <= 0)
        co_return;
    QList<QPair<QString, QJsonValue>> members{
        {QStringLiteral("action_type"), QStringLiteral("print_job.complete")},
        {QStringLiteral("print_job_id"), jobId},
    };
    appendLease(members, lease);
    auto queueing = run->repository->enqueueSyncAction(
        QStringLiteral("print_job.complete"), QString::number(jobId), kPrintJobEntity,
        reportKey("print-complete-", jobId, task), orderedJson(members), 70);
    co_await std::move(queueing);
}

// Built with the system clock and the default delay. The busy check lives in the instance, so
// callers have to share this one for runs to exclude each other.
const Provider<POSPrintQueueProcessor> posPrintQueueProcessorProvider{
    {"posPrintQueueProcessorProvider"},
    [](Scope &scope) { return std::make_unique<POSPrintQueueProcessor>(scope); }};

} // namespace quorvale
