#pragma once

#include "core/pos_async.h"
#include "core/scope.h"
#include "shared/printing/queue/pos_print_queue_processor.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class PosApiClient;

struct POSServerPrintDispatchResult {
    // Complete claims taken in the run, each stored or found already stored.
    int claimed = 0;
    // The processor's results summed over the run.
    POSPrintQueueProcessResult queueResult;

    bool requiresAttention() const;
    bool operator==(const POSServerPrintDispatchResult &) const = default;
};

// One leased job as the claim answer gives it; valid only when every lease value is there.
struct POSServerPrintClaim {
    qint64 printJobId = 0;
    qint64 claimGeneration = 0;
    QString claimToken;
    QJsonObject payload;
    bool payloadIsObject = false;
    QString printJobNo;
    QString jobType;
    QString ticketType;
    // The payload's text as the service wrote it; empty when it could not be found.
    QString payloadText;

    static POSServerPrintClaim fromItem(const QJsonObject &item, const QJsonValue &claimToken);
    // From the claim's answer as written, whose "item" is an object.
    static POSServerPrintClaim fromAnswer(const QByteArray &answerText, const QJsonObject &answer);
    bool isComplete() const;
    // The payload as stored in the print row, with the lease written into it: the service's
    // own members keep their text (a quantity written 2.0 prints as 2.0).
    QString storedPayloadText(const QString &executorInstanceId) const;
};

// This terminal's side of the service's print-job lease: claims the next job, stores it as a
// print row under a key naming the job and its lease generation, has the print queue
// processor print exactly that row and lets a few reports out, until the service has nothing
// more or 50 jobs were taken. Comes back by itself when the service deferred a job. A session
// change stops the recovery timer and ends any loop at its next step.
class POSServerPrintDispatcher : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    using RefreshOperation = std::function<QCoro::Task<>()>;

    static constexpr int maxClaimsPerPass = 50;
    static constexpr int reportsPerJob = 4;
    static constexpr std::chrono::milliseconds overdueRecoveryDelay{50};
    // How often a claimed job that the processor refused as busy looks again.
    static constexpr std::chrono::milliseconds processorBusyPoll{20};

    explicit POSServerPrintDispatcher(Scope &scope, Clock clock = {},
                                      std::shared_ptr<const PosDelay> delay = {},
                                      QObject *parent = nullptr);
    ~POSServerPrintDispatcher() override;

    // After a bill was paid in full; does nothing without a client or an order.
    QCoro::Task<POSServerPrintDispatchResult> dispatchOrderJobs(
        std::shared_ptr<PosApiClient> client, qint64 orderId);
    QCoro::Task<POSServerPrintDispatchResult> dispatchQueuedJobs(
        std::shared_ptr<PosApiClient> client);
    // Runs `refreshPrinterConfiguration` first when given, ignoring its failure.
    QCoro::Task<POSServerPrintDispatchResult> recoverPendingJobs(
        std::shared_ptr<PosApiClient> client, RefreshOperation refreshPrinterConfiguration = {});

    // Cancels the recovery timer and forgets its time.
    void dispose();
    // The session's client was replaced: nothing scheduled or asked for under the old one runs.
    void sessionChanged();

    std::optional<QDateTime> deferredRecoveryAt() const { return m_recoveryAt; }
    bool isBusy() const { return m_busy; }

    static QString incompleteClaimMessage();

private:
    QCoro::Task<POSServerPrintDispatchResult> claimAndDispatch(
        std::shared_ptr<PosApiClient> client);
    void scheduleDeferredRecovery(const std::optional<QDateTime> &at,
                                  std::shared_ptr<PosApiClient> client);
    void onRecoveryTimer();
    // A run that failed still owes the pass that a refused request asked for.
    void runRequestedPass(std::shared_ptr<PosApiClient> runClient);
    QDateTime now() const;

    Scope &m_scope;
    Clock m_clock;
    std::shared_ptr<const PosDelay> m_delay;
    bool m_busy = false;
    bool m_rerun = false;
    // The client of the latest request refused while busy; the next pass claims with it.
    std::shared_ptr<PosApiClient> m_rerunClient;
    bool m_inactiveRowsClosed = false;
    QTimer m_recoveryTimer;
    std::optional<QDateTime> m_recoveryAt;
    std::shared_ptr<PosApiClient> m_recoveryClient;
};

// Reset in place whenever the session's REST client is replaced.
extern const Provider<POSServerPrintDispatcher> posServerPrintDispatcherProvider;

} // namespace quorvale
