#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quorvale {

enum class POSLocalQueueType { printJob, realtimeAck, syncAction };
enum class POSLocalQueueStatus { pending, processing, succeeded, failed, uncertain };

// The words stored in the table, and their readings (unknown words read as the documented
// defaults).
QString posLocalQueueTypeValue(POSLocalQueueType type);
POSLocalQueueType posLocalQueueTypeFromValue(const QString &text);
QString posLocalQueueStatusValue(POSLocalQueueStatus status);
POSLocalQueueStatus posLocalQueueStatusFromValue(const QString &text);

// A row as the processors see it.
struct POSLocalQueueTask {
    qint64 id = 0;
    POSLocalQueueType type = POSLocalQueueType::syncAction;
    POSLocalQueueStatus status = POSLocalQueueStatus::pending;
    QString dedupeKey;
    QString entityId;
    qint64 eventId = 0;
    QString payloadJson;
    qint64 attempts = 0;
    bool operator==(const POSLocalQueueTask &) const = default;
};

struct POSLocalQueueSummary {
    qint64 pendingPrintJobs = 0;
    qint64 pendingRealtimeAcks = 0;
    qint64 pendingSyncActions = 0;
    qint64 processing = 0;
    qint64 failedOrUncertain = 0;
    bool operator==(const POSLocalQueueSummary &) const = default;
};

QString posPrintJobDedupeKey(qint64 printJobId, qint64 dispatchGeneration);

// The durable job queue. Every operation is awaited on the UI thread.
class POSLocalQueueRepository
{
public:
    virtual ~POSLocalQueueRepository() = default;

    virtual QCoro::Task<POSLocalQueueSummary> summary() = 0;
    virtual QCoro::Task<qint64> enqueuePrintJob(
        qint64 printJobId, qint64 dispatchGeneration, QString payloadJson)
        = 0;
    virtual QCoro::Task<qint64> enqueueSyncAction(QString actionType, QString entityId,
        QString entityType, QString actionKey, QString payloadJson, int priority)
        = 0;
    virtual QCoro::Task<qint64> enqueueRealtimeAck(qint64 eventId) = 0;
    virtual QCoro::Task<QList<POSLocalQueueTask>> claimDue(int limit, QDateTime now,
        POSLocalQueueType type, std::optional<QSet<QString>> dedupeKeys = std::nullopt)
        = 0;
    virtual QCoro::Task<> markSucceeded(qint64 id) = 0;
    virtual QCoro::Task<> markFailed(
        qint64 id, QString error, QDateTime retryAt, int maxAttempts = 5)
        = 0;
    virtual QCoro::Task<> markUncertain(qint64 id, QString error) = 0;
    virtual QCoro::Task<int> recoverStaleProcessing(POSLocalQueueType type, QDateTime staleBefore)
        = 0;
    virtual QCoro::Task<int> discardInactiveRemotePrintJobs(
        QSet<QString> activeDedupeKeys, QDateTime createdBefore)
        = 0;
    // The service's event log was reset: every acknowledgement row queued so far belongs to the
    // old log. Those not yet sent are closed; all of them are marked, so that the new log's event
    // of the same id queues its acknowledgement again, once. Gives the number of rows changed.
    virtual QCoro::Task<int> closeRealtimeAcksOfResetLog() = 0;
};

} // namespace quorvale
