#pragma once

#include "core/scope.h"
#include "shared/local_queue/pos_local_queue_types.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace quorvale {

// Sends the queued acknowledgements of realtime events, one after the other: claims up to 25
// due rows, sends each through the caller's sender and retries a failed one after 5, 15, 60
// and 300 s until its fifth failure. One pass at a time; a pass asked for while one runs is
// dropped, its rows wait for the next.
class PosRealtimeQueueProcessor : public QObject
{
    Q_OBJECT
public:
    using Sender = std::function<QCoro::Task<>(qint64 eventId)>;

    static constexpr int rowsPerPass = 25;
    // Rows a pass left processing (the terminal stopped mid-send) go back to pending after
    // this, so an acknowledgement cut off by a crash is still sent.
    static constexpr std::chrono::seconds staleAfter{120};

    explicit PosRealtimeQueueProcessor(Scope &scope, POSLocalQueueClock clock = {},
                                       QObject *parent = nullptr);

    QCoro::Task<> processRealtimeAcks(Sender sender);
    bool isRunning() const { return m_running; }
    // The service's event log was reset: the old log's acknowledgements not yet sent are closed,
    // since their ids may name events of the new log, and a pass under way sends and marks
    // nothing more of what it claimed before. A failure of the queue reaches the caller.
    QCoro::Task<> closeAcksOfResetLog();

    static std::chrono::seconds retryDelay(qint64 attempts);
    // The row's event id column, else its payload's "event_id", else 0.
    static qint64 eventIdFromTask(const POSLocalQueueTask &task);

private:
    QDateTime now() const;

    Scope &m_scope;
    POSLocalQueueClock m_clock;
    bool m_running = false;
    // Grows with every reset of the event log; a pass of an earlier one stops at its next step.
    quint64 m_logGeneration = 0;
};

extern const Provider<PosRealtimeQueueProcessor> posRealtimeQueueProcessorProvider;

} // namespace quorvale
