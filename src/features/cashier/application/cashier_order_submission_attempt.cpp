#include "features/cashier/application/cashier_order_submission_attempt.h"

#include "core/pos_async.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QJsonDocument>

namespace quorvale {

QString CashierOrderSubmissionAttempt::fingerprintOf(const QJsonObject &payload)
{
    // Qt keeps an object's keys sorted, so equal payloads always give equal texts.
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

QCoro::Task<QJsonObject> CashierOrderSubmissionAttempt::execute(QJsonObject payload, Send send)
{
    const QString fingerprint = fingerprintOf(payload);
    if (m_idempotencyKey.isEmpty() || m_fingerprint != fingerprint) {
        m_fingerprint = fingerprint;
        m_idempotencyKey = createPosIdempotencyKey(QStringLiteral("order-submit"));
    }
    // Nothing of the attempt is read after the first wait: it may have been completed or
    // discarded meanwhile.
    const QString key = m_idempotencyKey;
    const std::chrono::milliseconds delay = m_retryDelay;
    try {
        QCoro::Task<QJsonObject> first = send(key);
        QJsonObject answer = co_await std::move(first);
        co_return answer;
    } catch (const PosApiException &error) {
        // Without an answer, or with a server failure, the outcome is open: once more.
        if (error.statusCode() != 0 && error.statusCode() < 500)
            throw;
    }
    co_await posSleep(delay);
    QCoro::Task<QJsonObject> second = send(key);
    QJsonObject answer = co_await std::move(second);
    co_return answer;
}

void CashierOrderSubmissionAttempt::forgetUnconfirmedCreate()
{
    if (m_unconfirmed && fingerprintOf(m_unconfirmed->payload) == m_fingerprint)
        complete();
    m_unconfirmed.reset();
}

void CashierOrderSubmissionAttempt::complete()
{
    m_fingerprint.clear();
    m_idempotencyKey.clear();
}

} // namespace quorvale
