/*
 * Keeps a durable queue of print jobs, realtime acknowledgements and sync actions in one SQLite
 * table, one row per dedupe key. An enqueue adds a row or finds the one its key already has;
 * claimDue moves due rows from pending to processing, and the mark methods then record how the
 * work ended. A failed attempt goes back to pending until its attempts run out, and
 * recoverStaleProcessing picks up rows whose worker never reported back. The values to write are
 * built first, then handed by copy to a job on the database, whose result is awaited. Finished
 * rows stay in the table, so their keys still stop a repeat.
 */
#include "shared/local_queue/sql_pos_local_queue_repository.h"

#include "shared/local_queue/pos_local_database.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvale {

namespace {

// Serves as both queue type and entity type of print rows. It has to equal posLocalQueueTypeValue
// for printJob, since claimDue searches by that value while enqueuePrintJob writes this one.
const QString kPrintJob = QStringLiteral("print_job");
const QString kRealtimeEvent = QStringLiteral("realtime_event");

QString statusWord(POSLocalQueueStatus status)
{
    return posLocalQueueStatusValue(status);
}

// A set of keys travels as one bound JSON array, read back with json_each: the statement text
// stays the same whatever the set holds.
QString keyArray(const QSet<QString> &keys)
{
    // The keys a and b become ["a","b"], in no fixed order, which does not matter to the IN and
    // NOT IN tests that read them.
    QJsonArray array;
    for (const QString &key : keys)
        array.append(key);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Copies the row as it was read, before a claim changes it: status is still the one selected, and
// attempts lacks the current claim until claimDue adds it.
POSLocalQueueTask taskFromItem(const POSLocalQueueItem &item)
{
    POSLocalQueueTask task;
    task.id = item.id;
    task.type = posLocalQueueTypeFromValue(item.queueType);
    task.status = posLocalQueueStatusFromValue(item.status);
    task.dedupeKey = item.dedupeKey;
    task.entityId = item.entityId;
    task.eventId = item.eventId;
    task.payloadJson = item.payloadJson;
    task.attempts = item.attempts;
    return task;
}

} // namespace

SqlPOSLocalQueueRepository::SqlPOSLocalQueueRepository(
    POSLocalDatabase &database, POSLocalQueueClock clock)
    : m_database(database)
    , m_clock(std::move(clock))
{
}

QString SqlPOSLocalQueueRepository::staleRestartMessage()
{
    return QStringLiteral("POS restarted while physical print result was unknown.");
}

QString SqlPOSLocalQueueRepository::inactiveRemoteMessage()
{
    return QStringLiteral("Remote print job is no longer queued.");
}

// More than a text for people: closeRealtimeAcksOfResetLog stores it in last_error and enqueue
// compares against it exactly. After a rewording, rows closed under the former text would no
// longer be reopened.
QString SqlPOSLocalQueueRepository::resetLogMessage()
{
    return QStringLiteral(
        "Realtime event log was reset; this acknowledgement was for the old log.");
}

QDateTime SqlPOSLocalQueueRepository::now() const
{
    // An empty clock falls back to system time. The conversion lets a given clock answer in any
    // time zone.
    return (m_clock ? m_clock() : QDateTime::currentDateTimeUtc()).toUTC();
}

// Operations below never touch `this` after their first await: the database outlives the jobs
// it was handed, the repository need not. The task is made in a statement of its own: GCC 12
// destroys temporaries of a co_await full-expression twice.

QCoro::Task<POSLocalQueueSummary> SqlPOSLocalQueueRepository::summary()
{
    auto job = m_database.run<POSLocalQueueSummary>([](POSLocalConnection &connection) {
        POSLocalQueueSummary summary;
        const auto rows = connection.select(
            // Finished rows are kept for ever and counted by no field: only the unfinished
            // statuses are read, from the claim index.
            QStringLiteral("SELECT queue_type, status, COUNT(*) FROM pos_local_queue_items "
                           "WHERE status IN ('pending', 'processing', 'failed', 'uncertain') "
                           "GROUP BY queue_type, status"));
        // Each row is one pair of type and status with its count: three pending print jobs arrive
        // as a single row and add 3 to pendingPrintJobs. Only pending is split by type; the other
        // totals add up over all types.
        for (const QSqlRecord &row : rows) {
            const auto type = posLocalQueueTypeFromValue(row.value(0).toString());
            const auto status = posLocalQueueStatusFromValue(row.value(1).toString());
            const qint64 count = row.value(2).toLongLong();
            switch (status) {
            case POSLocalQueueStatus::pending:
                switch (type) {
                case POSLocalQueueType::printJob:
                    summary.pendingPrintJobs += count;
                    break;
                case POSLocalQueueType::realtimeAck:
                    summary.pendingRealtimeAcks += count;
                    break;
                case POSLocalQueueType::syncAction:
                    summary.pendingSyncActions += count;
                    break;
                }
                break;
            case POSLocalQueueStatus::processing:
                summary.processing += count;
                break;
            case POSLocalQueueStatus::failed:
            case POSLocalQueueStatus::uncertain:
                summary.failedOrUncertain += count;
                break;
            // The WHERE clause never lets this status through; the case keeps the switch complete.
            case POSLocalQueueStatus::succeeded:
                break;
            }
        }
        return summary;
    });
    co_return co_await std::move(job);
}

// A repeat with the same job and generation gives the id of the row already there, even a finished
// or failed one, and its new payload is dropped.
QCoro::Task<qint64> SqlPOSLocalQueueRepository::enqueuePrintJob(
    qint64 printJobId, qint64 dispatchGeneration, QString payloadJson)
{
    return enqueue(kPrintJob, posPrintJobDedupeKey(printJobId, dispatchGeneration), kPrintJob,
        QString::number(printJobId), 0, std::move(payloadJson), printJobPriority);
}

QCoro::Task<qint64> SqlPOSLocalQueueRepository::enqueueSyncAction(QString actionType,
    QString entityId, QString entityType, QString actionKey, QString payloadJson, int priority)
{
    // Type refund with action key 17 gives sync_action:refund:17. The entity is not part of the
    // key, so two different actions of one type need different action keys, or the second is taken
    // for a repeat.
    const QString key = QStringLiteral("sync_action:") + actionType + QLatin1Char(':') + actionKey;
    return enqueue(posLocalQueueTypeValue(POSLocalQueueType::syncAction), key,
        std::move(entityType), std::move(entityId), 0, std::move(payloadJson), priority);
}

// Event 42 gets the key realtime_ack:42 and the payload {"event_id":42}. After a log reset the
// same number can stand for a new event, so the reset note is passed along to let enqueue reopen
// the old row.
QCoro::Task<qint64> SqlPOSLocalQueueRepository::enqueueRealtimeAck(qint64 eventId)
{
    const QString id = QString::number(eventId);
    return enqueue(posLocalQueueTypeValue(POSLocalQueueType::realtimeAck),
        QStringLiteral("realtime_ack:") + id, kRealtimeEvent, id, eventId,
        QStringLiteral("{\"event_id\":") + id + QLatin1Char('}'), realtimeAckPriority,
        resetLogMessage());
}

QCoro::Task<qint64> SqlPOSLocalQueueRepository::enqueue(QString queueType, QString dedupeKey,
    QString entityType, QString entityId, qint64 eventId, QString payloadJson, qint64 priority,
    QString reopenedAfter)
{
    POSLocalQueueItemsCompanion row;
    // One instant serves all three times, so a new row is due at once and its creation time never
    // lies after its due time.
    const QDateTime at = now();
    row.queueType = queueType;
    row.dedupeKey = dedupeKey;
    row.entityType = entityType;
    row.entityId = entityId;
    row.eventId = eventId;
    row.payloadJson = payloadJson;
    row.priority = priority;
    row.availableAt = at;
    row.createdAt = at;
    row.updatedAt = at;
    // Look-up and insert run as one job, so two enqueues of one new key both get the one row.
    auto job = m_database.run<qint64>([row, reopenedAfter](POSLocalConnection &connection) {
        const auto existing = connection.select(
            QStringLiteral("SELECT id, last_error FROM pos_local_queue_items WHERE dedupe_key = ?"),
            { *row.dedupeKey });
        if (existing.isEmpty())
            return connection.insert(row);
        const qint64 id = existing.first().value(0).toLongLong();
        // An empty note switches reopening off. Without that test, a row that has no error would
        // equal the empty default and finished work would be queued again.
        if (!reopenedAfter.isEmpty() && existing.first().value(1).toString() == reopenedAfter) {
            // Reopening keeps the row's id but takes the new payload, priority and times. The new
            // created_at places it behind older rows of the same priority, and clearing the note
            // keeps the next enqueue from resetting it once more.
            POSLocalQueueItemsCompanion fresh = row;
            fresh.status = statusWord(POSLocalQueueStatus::pending);
            fresh.attempts = 0;
            fresh.lastError = QString();
            connection.update(fresh, QStringLiteral("WHERE id = ?"), { id });
        }
        return id;
    });
    co_return co_await std::move(job);
}

// Takes at most limit rows of one type, highest priority first and oldest first within a priority,
// and marks them processing in the same job, so that no other claim can take them too.
QCoro::Task<QList<POSLocalQueueTask>> SqlPOSLocalQueueRepository::claimDue(
    int limit, QDateTime now, POSLocalQueueType type, std::optional<QSet<QString>> dedupeKeys)
{
    // No set means any key, while an empty set means no key at all. The limit is checked here
    // because SQLite reads a negative LIMIT as no limit.
    if ((dedupeKeys && dedupeKeys->isEmpty()) || limit < 1)
        co_return QList<POSLocalQueueTask> {};
    // The unary plus keeps SQLite from ranging over available_at in the due index: the claim
    // index hands the pending rows of this type over in claim order, so a claim reads only
    // the rows it takes (and any not yet due before them) instead of sorting the backlog.
    QString condition = QStringLiteral("WHERE +available_at <= ? AND status = ? AND queue_type = ?");
    QVariantList binds = { posLocalQueueSeconds(now), statusWord(POSLocalQueueStatus::pending),
        posLocalQueueTypeValue(type) };
    if (dedupeKeys) {
        // Binds are matched by position, so the key array has to be appended after the three fixed
        // values and before the limit.
        condition += QStringLiteral(" AND dedupe_key IN (SELECT value FROM json_each(?))");
        binds.append(keyArray(*dedupeKeys));
    }
    condition += QStringLiteral(" ORDER BY priority DESC, created_at ASC LIMIT ?");
    binds.append(limit);

    POSLocalQueueItemsCompanion claimed;
    claimed.status = statusWord(POSLocalQueueStatus::processing);
    // The parameter now hides the method of that name, hence this->. The caller's time decides
    // what is due; the repository's clock stamps the claim, and recoverStaleProcessing later
    // measures its age from that stamp.
    claimed.updatedAt = this->now();
    auto job = m_database.run<QList<POSLocalQueueTask>>(
        [condition, binds, claimed](POSLocalConnection &connection) mutable {
            // One transaction covers the whole batch, so the claimed rows change to processing
            // together.
            return connection.transaction([&] {
                QList<POSLocalQueueTask> tasks;
                for (const POSLocalQueueItem &item : connection.selectItems(condition, binds)) {
                    POSLocalQueueTask task = taskFromItem(item);
                    // The attempt is counted when work starts, not when it fails, so one cut off
                    // by a crash counts as well.
                    task.attempts = item.attempts + 1;
                    claimed.attempts = task.attempts;
                    connection.update(claimed, QStringLiteral("WHERE id = ?"), { item.id });
                    tasks.append(task);
                }
                return tasks;
            });
        });
    co_return co_await std::move(job);
}

// Changes the row by id whatever its present status, and leaves last_error as it was. The row is
// kept, so the same key is not queued anew.
QCoro::Task<> SqlPOSLocalQueueRepository::markSucceeded(qint64 id)
{
    POSLocalQueueItemsCompanion changes;
    changes.status = statusWord(POSLocalQueueStatus::succeeded);
    changes.updatedAt = now();
    auto job = m_database.run<void>([changes, id](POSLocalConnection &connection) {
        connection.update(changes, QStringLiteral("WHERE id = ?"), { id });
    });
    co_await std::move(job);
}

// Decides between another try and giving up from the attempts stored in the row, read in the same
// job as the write so that the count cannot change in between.
QCoro::Task<> SqlPOSLocalQueueRepository::markFailed(
    qint64 id, QString error, QDateTime retryAt, int maxAttempts)
{
    POSLocalQueueItemsCompanion changes;
    changes.lastError = error;
    changes.availableAt = retryAt;
    changes.updatedAt = now();
    auto job = m_database.run<void>(
        [changes, id, maxAttempts](POSLocalConnection &connection) mutable {
            const auto rows = connection.select(
                QStringLiteral("SELECT attempts FROM pos_local_queue_items WHERE id = ?"), { id });
            // An id without a row is passed over silently.
            if (rows.isEmpty())
                return;
            const qint64 attempts = rows.first().value(0).toLongLong();
            // The claim has already counted this attempt. With maxAttempts 5, a failure on the
            // fourth claim (4 < 5) returns the row to pending, due at retryAt; on the fifth (5 < 5
            // is false) it stays failed, and retryAt no longer matters because claimDue reads
            // pending rows only.
            changes.status = statusWord(attempts < maxAttempts ? POSLocalQueueStatus::pending
                                                               : POSLocalQueueStatus::failed);
            connection.update(changes, QStringLiteral("WHERE id = ?"), { id });
        });
    co_await std::move(job);
}

// For work whose outcome is unknown. claimDue takes only pending rows and
// discardInactiveRemotePrintJobs only pending and failed ones, so the row is neither repeated nor
// closed by them.
QCoro::Task<> SqlPOSLocalQueueRepository::markUncertain(qint64 id, QString error)
{
    POSLocalQueueItemsCompanion changes;
    changes.status = statusWord(POSLocalQueueStatus::uncertain);
    changes.lastError = error;
    changes.updatedAt = now();
    auto job = m_database.run<void>([changes, id](POSLocalConnection &connection) {
        connection.update(changes, QStringLiteral("WHERE id = ?"), { id });
    });
    co_await std::move(job);
}

// Releases rows claimed at or before staleBefore and still processing. A limit set too late would
// also catch work that is still running.
QCoro::Task<int> SqlPOSLocalQueueRepository::recoverStaleProcessing(
    POSLocalQueueType type, QDateTime staleBefore)
{
    const QDateTime at = now();
    POSLocalQueueItemsCompanion changes;
    if (type == POSLocalQueueType::printJob) {
        // Whether the printer printed is unknown: never print it again on our own.
        changes.status = statusWord(POSLocalQueueStatus::uncertain);
        changes.lastError = staleRestartMessage();
    } else {
        // Other work may be repeated, so it goes back in the queue. The attempts stay as counted,
        // so the interrupted one still weighs in markFailed.
        changes.status = statusWord(POSLocalQueueStatus::pending);
    }
    changes.availableAt = at;
    changes.updatedAt = at;
    const QVariantList binds = { posLocalQueueTypeValue(type),
        statusWord(POSLocalQueueStatus::processing), posLocalQueueSeconds(staleBefore) };
    auto job = m_database.run<int>([changes, binds](POSLocalConnection &connection) {
        return connection.update(changes,
            QStringLiteral("WHERE queue_type = ? AND status = ? AND updated_at <= ?"), binds);
    });
    co_return co_await std::move(job);
}

// Closes print rows that the given set of active keys no longer names. Processing rows are left
// out because their work is under way, and uncertain ones keep their open question.
QCoro::Task<int> SqlPOSLocalQueueRepository::discardInactiveRemotePrintJobs(
    QSet<QString> activeDedupeKeys, QDateTime createdBefore)
{
    POSLocalQueueItemsCompanion changes;
    changes.status = statusWord(POSLocalQueueStatus::succeeded);
    changes.lastError = inactiveRemoteMessage();
    changes.updatedAt = now();
    // The created_at bound spares rows queued after the given moment, which the set of active keys
    // may not know yet.
    QString condition = QStringLiteral(
        "WHERE queue_type = ? AND entity_type = ? AND status IN (?, ?) AND created_at <= ?");
    QVariantList binds = { kPrintJob, kPrintJob, statusWord(POSLocalQueueStatus::pending),
        statusWord(POSLocalQueueStatus::failed), posLocalQueueSeconds(createdBefore) };
    // An empty set here means that nothing is active, so all rows matching the condition so far
    // are closed, unlike in claimDue, where an empty set selects nothing.
    if (!activeDedupeKeys.isEmpty()) {
        condition += QStringLiteral(" AND dedupe_key NOT IN (SELECT value FROM json_each(?))");
        binds.append(keyArray(activeDedupeKeys));
    }
    auto job = m_database.run<int>([changes, condition, binds](POSLocalConnection &connection) {
        return connection.update(changes, condition, binds);
    });
    co_return co_await std::move(job);
}

QCoro::Task<int> SqlPOSLocalQueueRepository::closeRealtimeAcksOfResetLog()
{
    const QString note = resetLogMessage();
    const QDateTime at = now();
    // Not sent yet: never to be sent, the id may name another event now. Like a print row whose
    // lease the service took back, the work is over rather than failed.
    POSLocalQueueItemsCompanion closed;
    closed.status = statusWord(POSLocalQueueStatus::succeeded);
    closed.lastError = note;
    closed.updatedAt = at;
    // Sets no status: an acknowledgement that has already ended keeps its outcome and gains only
    // the note, by which enqueue later knows it belongs to the old log.
    POSLocalQueueItemsCompanion marked;
    marked.lastError = note;
    marked.updatedAt = at;
    const QString ack = posLocalQueueTypeValue(POSLocalQueueType::realtimeAck);
    const QVariantList unsent = { ack, statusWord(POSLocalQueueStatus::pending),
        statusWord(POSLocalQueueStatus::processing) };
    // Rows that already carry the note are passed over, so repeating the call does not stamp them
    // again.
    const QVariantList unmarked = { ack, note };
    auto job
        = m_database.run<int>([closed, marked, unsent, unmarked](POSLocalConnection &connection) {
              return connection.transaction([&] {
                  return connection.update(closed,
                             QStringLiteral("WHERE queue_type = ? AND status IN (?, ?)"), unsent)
                      + connection.update(marked,
                          QStringLiteral("WHERE queue_type = ? AND last_error <> ?"), unmarked);
              });
          });
    co_return co_await std::move(job);
}

} // namespace quorvale
