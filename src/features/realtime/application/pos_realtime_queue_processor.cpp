#include "features/realtime/application/pos_realtime_queue_processor.h"

#include "core/json_readers.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/local_queue/pos_local_sync_queue_processor.h"

#include <QJsonDocument>
#include <QPointer>

namespace quorvale {

const Provider<PosRealtimeQueueProcessor> posRealtimeQueueProcessorProvider{
    {"posRealtimeQueueProcessorProvider"},
    [](Scope &scope) { return std::make_unique<PosRealtimeQueueProcessor>(scope); }};

PosRealtimeQueueProcessor::PosRealtimeQueueProcessor(Scope &scope, POSLocalQueueClock clock,
                                                     QObject *parent)
    : QObject(parent), m_scope(scope), m_clock(std::move(clock))
{
}

QDateTime PosRealtimeQueueProcessor::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

std::chrono::seconds PosRealtimeQueueProcessor::retryDelay(qint64 attempts)
{
    if (attempts <= 1)
        return std::chrono::seconds(5);
    if (attempts == 2)
        return std::chrono::seconds(15);
    if (attempts == 3)
        return std::chrono::seconds(60);
    return std::chrono::seconds(300);
}

qint64 PosRealtimeQueueProcessor::eventIdFromTask(const POSLocalQueueTask &task)
{
    if (task.eventId > 0)
        return task.eventId;
    const QJsonDocument payload = QJsonDocument::fromJson(task.payloadJson.toUtf8());
    if (!payload.isObject())
        return 0;
    return json::intValue(payload.object().value(QLatin1String("event_id"))).value_or(0);
}

QCoro::Task<> PosRealtimeQueueProcessor::processRealtimeAcks(Sender sender)
{
    if (m_running)
        co_return;
    m_running = true;
    // However the pass ends, unless the terminal went away meanwhile: the flag drops and the
    // summary is counted again.
    struct PassEnd {
        QPointer<PosRealtimeQueueProcessor> processor;
        ~PassEnd()
        {
            if (!processor)
                return;
            processor->m_running = false;
            processor->m_scope.invalidate(posLocalQueueSummaryProvider);
        }
    } passEnd{this};
    QPointer<PosRealtimeQueueProcessor> self(this);
    // Rows claimed before a reset of the event log were closed by it, and their ids may already
    // stand for new events whose rows wait to be sent: once the log moved on, this pass touches
    // nothing more. Each step checks right before it goes to the queue or the service, so all it
    // claimed was claimed before the reset closed the old rows.
    const quint64 logGeneration = m_logGeneration;
    const auto sameLog = [&self, logGeneration] {
        return self && self->m_logGeneration == logGeneration;
    };

    POSLocalQueueRepository &repository = m_scope.read(posLocalQueueRepositoryProvider);
    const QDateTime started = now();
    auto awaited = repository.recoverStaleProcessing(POSLocalQueueType::realtimeAck,
                                               started.addSecs(-staleAfter.count()));
    co_await std::move(awaited);
    if (!sameLog())
        co_return;
    auto awaited2 = repository.claimDue(rowsPerPass, started, POSLocalQueueType::realtimeAck);
    const QList<POSLocalQueueTask> tasks
        = co_await std::move(awaited2);
    for (const POSLocalQueueTask &task : tasks) {
        if (!sameLog())
            co_return;
        const qint64 eventId = eventIdFromTask(task);
        if (eventId <= 0) {
            auto awaited3 = repository.markSucceeded(task.id);
            co_await std::move(awaited3);
            continue;
        }
        QString failure;
        try {
            auto awaited4 = sender(eventId);
            co_await std::move(awaited4);
        } catch (...) {
            if (!self)
                co_return;
            failure = POSLocalSyncQueueProcessor::failureText(std::current_exception());
            if (failure.isEmpty())
                failure = QStringLiteral("Acknowledgement failed.");
        }
        if (!sameLog())
            co_return;
        if (failure.isEmpty()) {
            auto awaited5 = repository.markSucceeded(task.id);
            co_await std::move(awaited5);
        } else {
            auto awaited6 = repository.markFailed(task.id, failure,
                                           now().addSecs(retryDelay(task.attempts).count()));
            co_await std::move(awaited6);
        }
    }
}

QCoro::Task<> PosRealtimeQueueProcessor::closeAcksOfResetLog()
{
    ++m_logGeneration;
    QPointer<PosRealtimeQueueProcessor> self(this);
    auto closing = m_scope.read(posLocalQueueRepositoryProvider).closeRealtimeAcksOfResetLog();
    co_await std::move(closing);
    if (self)
        m_scope.invalidate(posLocalQueueSummaryProvider);
}

} // namespace quorvale
