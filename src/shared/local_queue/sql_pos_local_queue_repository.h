#pragma once

#include "shared/local_queue/pos_local_queue_types.h"

#include <QDateTime>

#include <functional>

namespace quorvale {

class POSLocalDatabase;

using POSLocalQueueClock = std::function<QDateTime()>;

// The queue over the local SQLite database. Each operation is one job on the database's
// worker, so a look-up and the write that depends on it cannot interleave with another caller.
class SqlPOSLocalQueueRepository : public POSLocalQueueRepository
{
public:
    static constexpr qint64 printJobPriority = 100;
    static constexpr qint64 realtimeAckPriority = 80;

    explicit SqlPOSLocalQueueRepository(POSLocalDatabase &database, POSLocalQueueClock clock = {});

    QCoro::Task<POSLocalQueueSummary> summary() override;
    QCoro::Task<qint64> enqueuePrintJob(
        qint64 printJobId, qint64 dispatchGeneration, QString payloadJson) override;
    QCoro::Task<qint64> enqueueSyncAction(QString actionType, QString entityId, QString entityType,
        QString actionKey, QString payloadJson, int priority) override;
    QCoro::Task<qint64> enqueueRealtimeAck(qint64 eventId) override;
    QCoro::Task<QList<POSLocalQueueTask>> claimDue(int limit, QDateTime now, POSLocalQueueType type,
        std::optional<QSet<QString>> dedupeKeys = std::nullopt) override;
    QCoro::Task<> markSucceeded(qint64 id) override;
    QCoro::Task<> markFailed(
        qint64 id, QString error, QDateTime retryAt, int maxAttempts = 5) override;
    QCoro::Task<> markUncertain(qint64 id, QString error) override;
    QCoro::Task<int> recoverStaleProcessing(POSLocalQueueType type, QDateTime staleBefore) override;
    QCoro::Task<int> discardInactiveRemotePrintJobs(
        QSet<QString> activeDedupeKeys, QDateTime createdBefore) override;
    QCoro::Task<int> closeRealtimeAcksOfResetLog() override;

    static QString staleRestartMessage();
    static QString inactiveRemoteMessage();
    // The closing note of an acknowledgement row of a reset event log.
    static QString resetLogMessage();

private:
    // `reopenedAfter`: a row of the key whose last error is this note stands for finished work
    // of an earlier life of the key; it is queued again as new instead of given unchanged.
    QCoro::Task<qint64> enqueue(QString queueType, QString dedupeKey, QString entityType,
        QString entityId, qint64 eventId, QString payloadJson, qint64 priority,
        QString reopenedAfter = {});
    QDateTime now() const;

    POSLocalDatabase &m_database;
    POSLocalQueueClock m_clock;
};

} // namespace quorvale
