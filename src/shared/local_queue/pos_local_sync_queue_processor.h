#pragma once

#include "core/scope.h"
#include "shared/local_queue/pos_local_queue_types.h"
#include "shared/local_queue/sql_pos_local_queue_repository.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace quorvale {

class PosApiClient;

struct POSLocalSyncQueueProcessResult {
    QString message;
    bool operator==(const POSLocalSyncQueueProcessResult &) const = default;
};

// A report that cannot be sent as it stands (bad payload, unknown action, no job id).
class POSLocalSyncActionError : public std::exception
{
public:
    explicit POSLocalSyncActionError(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Sends the queued print-job reports to the service: claims the due ones, sends each under its
// row's dedupe key as Idempotency-Key, and retries a failed one later until its fifth attempt.
class POSLocalSyncQueueProcessor : public QObject
{
    Q_OBJECT
public:
    using SendOperation = std::function<QCoro::Task<>(POSLocalQueueTask)>;

    static constexpr int maxAttempts = 5;
    static constexpr std::chrono::seconds staleAfter { 120 };

    explicit POSLocalSyncQueueProcessor(
        Scope &scope, POSLocalQueueClock clock = {}, QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }

    // One run; refused (not queued) while another one is busy.
    QCoro::Task<POSLocalSyncQueueProcessResult> processDueSyncActions(
        int limit, SendOperation send);

    // Sends one report through `client`; fails with the reason when it cannot be sent.
    static QCoro::Task<> sendWithClient(
        std::shared_ptr<PosApiClient> client, POSLocalQueueTask task);

    static std::chrono::seconds retryDelay(qint64 attempts);
    static QString busyMessage();
    // The text kept in `last_error` for a failed send.
    static QString failureText(std::exception_ptr failure);

private:
    QCoro::Task<> sendDue(int limit, SendOperation send);
    POSLocalQueueRepository &repository();

    Scope &m_scope;
    POSLocalQueueClock m_clock;
    bool m_busy = false;
};

extern const Provider<POSLocalSyncQueueProcessor> posLocalSyncQueueProcessorProvider;

} // namespace quorvale
