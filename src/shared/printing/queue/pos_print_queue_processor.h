#pragma once

#include "core/pos_async.h"
#include "core/scope.h"
#include "shared/local_queue/pos_local_queue_types.h"
#include "shared/printing/adapter/pos_print_adapter.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class PosApiClient;

struct POSPrintQueueProcessResult {
    int claimed = 0;
    int printed = 0;
    // Claimed rows not printed, whatever the reason.
    int failed = 0;
    // Nothing printed because another run was busy or no printer is usable.
    bool skipped = false;
    // The run's first failure text, or why it was skipped; empty when all went well.
    QString message;
    // The earliest next attempt the service named for a deferred job.
    std::optional<QDateTime> nextRetryAt;

    bool operator==(const POSPrintQueueProcessResult &) const = default;
};

// The lease that the service granted for one print row, as stored in its payload.
struct POSPrintLeaseFacts {
    qint64 printJobId = 0;
    qint64 claimGeneration = 0;
    QString claimToken;
    QString executorInstanceId;

    // None unless the payload is a JSON object holding all four values, valid.
    static std::optional<POSPrintLeaseFacts> fromPayload(const QString &payloadJson);
    bool operator==(const POSPrintLeaseFacts &) const = default;
};

// The payload's "dispatch_generation" (or "dispatchGeneration" when that is missing); 0 when
// unreadable.
qint64 posPrintDispatchGeneration(const QString &payloadJson);

// Turns due print rows into paper under the service's lease: the printer is reached before the
// service hears of the job, the start is reported before the first byte, and once it has been,
// every doubt about the outcome ends "uncertain" with a report that forbids a retry. A job whose
// bytes may have reached a printer is never sent again by this terminal, leased or not.
class POSPrintQueueProcessor : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::seconds staleAfter{120};
    static constexpr std::chrono::milliseconds startRetryDelay{150};
    static constexpr int maxErrorLength = 400;

    explicit POSPrintQueueProcessor(Scope &scope, Clock clock = {},
                                    std::shared_ptr<const PosDelay> delay = {},
                                    QObject *parent = nullptr);
    ~POSPrintQueueProcessor() override;

    bool isBusy() const { return m_busy; }

    // One run over the rows whose dedupe keys are in `dedupeKeys` (an empty set claims nothing
    // but still recovers stale rows), at most `limit` per pass. A leased row needs the client
    // of the current session. A call while a run is busy is refused and makes the running run
    // do one more pass.
    QCoro::Task<POSPrintQueueProcessResult> processDuePrintJobs(
        QSet<QString> dedupeKeys, int limit, std::shared_ptr<PosApiClient> client);

    static QString busyMessage();
    static QString clientRequiredMessage();
    // Trimmed, at most 400 characters; a preflight failure's own message.
    static QString printErrorMessage(std::exception_ptr failure);
    // Rows without a lease whose printer could not be reached: 3 tries for socket failures,
    // 5 for others.
    static int maxAttemptsForError(const QString &text);
    static std::chrono::seconds retryDelay(qint64 attempts);

private:
    struct Run;
    struct TaskOutcome {
        bool printed = false;
        QString failure;
        // A failed close while nothing was sent.
        QString closeFailure;
        std::optional<QDateTime> nextRetryAt;
    };

    QCoro::Task<TaskOutcome> handleTask(std::shared_ptr<Run> run, POSLocalQueueTask task);
    QCoro::Task<std::optional<QDateTime>> deferLeased(std::shared_ptr<Run> run,
                                                     POSLocalQueueTask task,
                                                     POSPrintLeaseFacts lease,
                                                     POSPrintPreflightException preflight);
    QCoro::Task<> queueFailReport(std::shared_ptr<Run> run, POSLocalQueueTask task,
                                  std::optional<POSPrintLeaseFacts> lease, QString text);
    QCoro::Task<> queueCompleteReport(std::shared_ptr<Run> run, POSLocalQueueTask task,
                                      std::optional<POSPrintLeaseFacts> lease);
    bool hasCurrentClient(const Run &run);
    QDateTime now() const;

    Scope &m_scope;
    Clock m_clock;
    std::shared_ptr<const PosDelay> m_delay;
    bool m_busy = false;
    bool m_rerun = false;
};

extern const Provider<POSPrintQueueProcessor> posPrintQueueProcessorProvider;

} // namespace quorvale
