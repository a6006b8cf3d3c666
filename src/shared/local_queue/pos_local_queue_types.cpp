/*
 * Translates queue types and statuses to and from their stored words, and builds the dedupe key of
 * a print job. Unknown words do not fail: they read as syncAction or pending.
 */
#include "shared/local_queue/pos_local_queue_types.h"

namespace quorvale {

QString posLocalQueueTypeValue(POSLocalQueueType type)
{
    switch (type) {
    case POSLocalQueueType::printJob:
        return QStringLiteral("print_job");
    case POSLocalQueueType::realtimeAck:
        return QStringLiteral("realtime_ack");
    case POSLocalQueueType::syncAction:
        return QStringLiteral("sync_action");
    }
    // Reached only by a value outside the enum. With no default label, the compiler can warn when
    // a new type lacks a case.
    return QStringLiteral("sync_action");
}

POSLocalQueueType posLocalQueueTypeFromValue(const QString &text)
{
    if (text == QLatin1String("print_job"))
        return POSLocalQueueType::printJob;
    if (text == QLatin1String("realtime_ack"))
        return POSLocalQueueType::realtimeAck;
    return POSLocalQueueType::syncAction;
}

QString posLocalQueueStatusValue(POSLocalQueueStatus status)
{
    switch (status) {
    case POSLocalQueueStatus::pending:
        return QStringLiteral("pending");
    case POSLocalQueueStatus::processing:
        return QStringLiteral("processing");
    case POSLocalQueueStatus::succeeded:
        return QStringLiteral("succeeded");
    case POSLocalQueueStatus::failed:
        return QStringLiteral("failed");
    case POSLocalQueueStatus::uncertain:
        return QStringLiteral("uncertain");
    }
    return QStringLiteral("pending");
}

POSLocalQueueStatus posLocalQueueStatusFromValue(const QString &text)
{
    // Comparing against the writing function keeps both directions in step. A new status must join
    // this list too, or its word reads back as pending.
    for (auto status : { POSLocalQueueStatus::pending, POSLocalQueueStatus::processing,
             POSLocalQueueStatus::succeeded, POSLocalQueueStatus::failed,
             POSLocalQueueStatus::uncertain }) {
        if (posLocalQueueStatusValue(status) == text)
            return status;
    }
    return POSLocalQueueStatus::pending;
}

// Job 42 with generation 3 gives "print_job:42:dispatch:3", and with generation 0 just
// "print_job:42", so each dispatch from 1 up has a key of its own.
QString posPrintJobDedupeKey(qint64 printJobId, qint64 dispatchGeneration)
{
    if (dispatchGeneration < 1)
        return QStringLiteral("print_job:") + QString::number(printJobId);
    return QStringLiteral("print_job:%1:dispatch:%2").arg(printJobId).arg(dispatchGeneration);
}

} // namespace quorvale
