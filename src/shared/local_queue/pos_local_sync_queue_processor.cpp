/*
 * Runs the queued sync actions: it recovers stale rows, claims the due ones, hands them one by one
 * to a send operation and records each outcome in the queue. sendWithClient() is a send operation
 * of this kind, turning a row's payload into one of three print-job calls. A failed send is
 * written to its row and the run moves on, whereas a failure of the queue itself ends the run and
 * reaches the caller. The processor may be destroyed during a wait, so its members are touched
 * again only after a check that it still exists.
 */
#include "shared/local_queue/pos_local_sync_queue_processor.h"

#include "core/json_readers.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"

#include <QJsonDocument>
#include <QPointer>

#include <cmath>

namespace quorvale {

namespace {

// A payload value as text, the way it was written; JSON null counts as missing.
std::optional<QString> textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below this bound a double holds whole numbers exactly and the cast stays within qint64,
        // so 42.0 gives "42". Larger numbers and fractions take the general form.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

// The alternative key is read only when the first is missing or null; an empty string under the
// first key wins. A value found under neither comes back empty, so callers cannot tell missing
// from empty.
QString text(const QJsonObject &payload, const char *key, const char *alternative = nullptr)
{
    if (auto value = textForm(payload.value(QLatin1String(key))))
        return *value;
    if (alternative) {
        if (auto value = textForm(payload.value(QLatin1String(alternative))))
            return *value;
    }
    return {};
}

bool isTrue(const QJsonObject &payload, const char *key)
{
    // Only a JSON true counts: the string "true", the number 1 and a missing key all give false.
    return payload.value(QLatin1String(key)) == QJsonValue(true);
}

} // namespace

// The UTF-8 copy gives what() a pointer that lives as long as the exception. It is made from
// m_message, which must stay declared before m_what because the parameter has already been moved
// from.
POSLocalSyncActionError::POSLocalSyncActionError(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

// The scope is held by reference and must outlive the processor. An empty clock means the system
// time.
POSLocalSyncQueueProcessor::POSLocalSyncQueueProcessor(
    Scope &scope, POSLocalQueueClock clock, QObject *parent)
    : QObject(parent)
    , m_scope(scope)
    , m_clock(std::move(clock))
{
}

QString POSLocalSyncQueueProcessor::busyMessage()
{
    return QStringLiteral("Local sync queue is already processing.");
}

// Gives 10, 30 and 120 seconds for attempts 1, 2 and 3, and 600 from the fourth on. Zero and
// negative counts are treated as the first attempt.
std::chrono::seconds POSLocalSyncQueueProcessor::retryDelay(qint64 attempts)
{
    using namespace std::chrono_literals;
    if (attempts <= 1)
        return 10s;
    if (attempts == 2)
        return 30s;
    if (attempts == 3)
        return 120s;
    return 600s;
}

// Rethrows the failure to find its type, so the pointer must not be null. The specific handlers
// come before std::exception, which would otherwise catch POSLocalSyncActionError first.
QString POSLocalSyncQueueProcessor::failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const POSLocalSyncActionError &error) {
        return error.message();
    } catch (const PosApiException &error) {
        return error.message();
    } catch (const POSLocalDatabaseException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error.");
}

POSLocalQueueRepository &POSLocalSyncQueueProcessor::repository()
{
    // Read at each use: the scope owns the repository, the processor only borrows it.
    return m_scope.read(posLocalQueueRepositoryProvider);
}

QCoro::Task<POSLocalSyncQueueProcessResult> POSLocalSyncQueueProcessor::processDueSyncActions(
    int limit, SendOperation send)
{
    // Nothing is awaited between this test and setting the flag, so two calls on one thread cannot
    // both get through. An empty message in the result means the run was carried out, even if
    // single sends failed.
    if (m_busy)
        co_return POSLocalSyncQueueProcessResult { busyMessage() };
    m_busy = true;
    QPointer<POSLocalSyncQueueProcessor> self(this);
    std::exception_ptr error;
    try {
        auto run = sendDue(limit, std::move(send));
        co_await std::move(run);
    } catch (...) {
        // Held back so that the flag is cleared and the summary invalidated before the caller sees
        // the error. Otherwise one failed run would leave the processor busy for good.
        error = std::current_exception();
    }
    if (self) {
        self->m_busy = false;
        self->m_scope.invalidate(posLocalQueueSummaryProvider);
    }
    if (error)
        std::rethrow_exception(error);
    co_return POSLocalSyncQueueProcessResult {};
}

QCoro::Task<> POSLocalSyncQueueProcessor::sendDue(int limit, SendOperation send)
{
    QPointer<POSLocalSyncQueueProcessor> self(this);
    // One clock reading serves the whole run. At 12:00:00 the stale limit is 11:58:00, and a row
    // failing with attempts at 2 is retried from 12:00:30, however long the sends before it took.
    const QDateTime now = (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toUTC();
    // Reports left in processing by a run that died are sent again.
    auto recover = repository().recoverStaleProcessing(
        POSLocalQueueType::syncAction, now.addSecs(-staleAfter.count()));
    co_await std::move(recover);
    // repository() goes through a member, so it must not be called once the processor is gone.
    if (!self)
        co_return;
    auto claim = repository().claimDue(limit, now, POSLocalQueueType::syncAction);
    const QList<POSLocalQueueTask> tasks = co_await std::move(claim);

    for (const POSLocalQueueTask &task : tasks) {
        std::exception_ptr failure;
        try {
            auto sending = send(task);
            co_await std::move(sending);
        } catch (...) {
            // A catch block cannot contain co_await, so the failure is carried out of it and
            // recorded below.
            failure = std::current_exception();
        }
        // Gone with the application: what stays in processing is recovered by the next start.
        if (!self)
            co_return;
        if (!failure) {
            auto mark = repository().markSucceeded(task.id);
            co_await std::move(mark);
        } else {
            const QDateTime retryAt = now.addSecs(retryDelay(task.attempts).count());
            auto mark
                = repository().markFailed(task.id, failureText(failure), retryAt, maxAttempts);
            co_await std::move(mark);
        }
        if (!self)
            co_return;
    }
}

// Both parameters are taken by value, so they stay alive in the coroutine while the call is under
// way. Each check throws before the service is contacted, and sendDue() records such an error like
// any other failed send.
QCoro::Task<> POSLocalSyncQueueProcessor::sendWithClient(
    std::shared_ptr<PosApiClient> client, POSLocalQueueTask task)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(task.payloadJson.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw POSLocalSyncActionError(QStringLiteral("%1 (at offset %2)")
                                          .arg(parseError.errorString())
                                          .arg(parseError.offset));
    }
    if (!document.isObject())
        throw POSLocalSyncActionError(QStringLiteral("Sync action payload must be a JSON object."));
    const QJsonObject payload = document.object();

    const QString action = text(payload, "action_type", "actionType");
    // The id is looked for under print_job_id, then printJobId, then in the row's entityId. If
    // none gives a number it becomes 0, which the check for a positive id below refuses.
    std::optional<qint64> readId = json::intValue(payload.value(QLatin1String("print_job_id")));
    if (!readId)
        readId = json::intValue(payload.value(QLatin1String("printJobId")));
    if (!readId)
        readId = json::intValue(task.entityId);
    const qint64 printJobId = readId.value_or(0);
    const QString executorInstanceId = text(payload, "executor_instance_id");
    const QString claimToken = text(payload, "claim_token");
    const qint64 claimGeneration
        = json::intValue(payload.value(QLatin1String("claim_generation"))).value_or(0);
    // This list must match the branches at the end: the last one takes whatever remains, so an
    // action added only here would be sent as a deferral.
    const bool known = action == QLatin1String("print_job.complete")
        || action == QLatin1String("print_job.fail") || action == QLatin1String("print_job.defer");
    if (!known) {
        throw POSLocalSyncActionError(
            QStringLiteral("Unsupported sync action: ") + action + QLatin1Char('.'));
    }
    if (printJobId <= 0)
        throw POSLocalSyncActionError(QStringLiteral("Missing print job id."));

    // Every attempt of one report carries the same key, so the service can spot a repeat.
    const QString key = task.dedupeKey;
    if (action == QLatin1String("print_job.complete")) {
        auto call = client->completePrintJob(
            printJobId, executorInstanceId, claimToken, claimGeneration, key);
        co_await std::move(call);
    } else if (action == QLatin1String("print_job.fail")) {
        // Both flags are false unless the payload says true outright, so a report without them
        // does not ask for a retry.
        auto call = client->failPrintJob(printJobId, executorInstanceId, claimToken,
            claimGeneration, text(payload, "error_message", "errorMessage"),
            isTrue(payload, "retry"), isTrue(payload, "safe_to_retry"), key);
        co_await std::move(call);
    } else {
        auto call = client->deferPrintJob(printJobId, executorInstanceId, claimToken,
            claimGeneration, text(payload, "failure_stage"), text(payload, "failure_code"),
            text(payload, "error_message"), key);
        co_await std::move(call);
    }
}

// Built without a clock, so these runs go by the system time.
const Provider<POSLocalSyncQueueProcessor> posLocalSyncQueueProcessorProvider {
    { "posLocalSyncQueueProcessorProvider" },
    [](Scope &scope) { return std::make_unique<POSLocalSyncQueueProcessor>(scope); }
};

} // namespace quorvale
