#pragma once

#include "features/cashier/domain/ticket_line.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvale {

// One try of sending a ticket, kept across failures: an unchanged payload is sent again under
// the same idempotency key, so the service recognises a create or append that did go through;
// a changed payload gets a new key. A failure without an answer, or with status 500 and above,
// is retried once after a short wait.
class CashierOrderSubmissionAttempt
{
public:
    using Send = std::function<QCoro::Task<QJsonObject>(QString idempotencyKey)>;

    // The payload's text: compact, keys sorted.
    static QString fingerprintOf(const QJsonObject &payload);

    // The answer of send(key); raises the error of the last call.
    QCoro::Task<QJsonObject> execute(QJsonObject payload, Send send);
    // Ends the attempt: the next payload gets a new key. A created order is kept.
    void complete();

    const QString &fingerprint() const { return m_fingerprint; }
    const QString &idempotencyKey() const { return m_idempotencyKey; }
    std::chrono::milliseconds retryDelay() const { return m_retryDelay; }
    void setRetryDelay(std::chrono::milliseconds delay) { m_retryDelay = delay; }

    // An order the service created of the ticket's draft while the ticket still holds that
    // draft: the next submission of it shows and continues that order instead of creating
    // another one.
    struct CreatedOrder {
        qint64 id = 0;
        QString label;
        QString failure; // why the submission ended, when a step after the creation failed
        QList<TicketLine> lines; // the pending lines that went out with it
    };
    const CreatedOrder &createdOrder() const { return m_createdOrder; }
    void keepCreatedOrder(CreatedOrder order) { m_createdOrder = std::move(order); }
    void forgetCreatedOrder() { m_createdOrder = {}; }

    // A create whose every answer was lost: the service may have made the order. Until an
    // answer tells, the draft is sent again exactly as it went, under the same key, so that it
    // becomes one order whatever happened.
    struct UnconfirmedCreate {
        QJsonObject payload;
        QList<TicketLine> lines; // the pending lines that went out with it
    };
    const std::optional<UnconfirmedCreate> &unconfirmedCreate() const { return m_unconfirmed; }
    void keepUnconfirmedCreate(UnconfirmedCreate create) { m_unconfirmed = std::move(create); }
    // The ticket let the draft go: its key goes with it, so that an equal draft later is an
    // order of its own and never answered with the one this send may have made.
    void forgetUnconfirmedCreate();

    // The same for an addition to an order: until an answer tells whether the order took it,
    // the lines stay as they went and are sent again under the same key.
    struct UnconfirmedAppend {
        qint64 orderId = 0;
        QJsonObject payload; // its items among them
        QList<TicketLine> lines; // the pending lines that went out with it
    };
    const std::optional<UnconfirmedAppend> &unconfirmedAppend() const
    {
        return m_unconfirmedAppend;
    }
    void keepUnconfirmedAppend(UnconfirmedAppend append)
    {
        m_unconfirmedAppend = std::move(append);
    }
    void forgetUnconfirmedAppend() { m_unconfirmedAppend.reset(); }

private:
    std::chrono::milliseconds m_retryDelay { 250 };
    QString m_fingerprint;
    QString m_idempotencyKey;
    CreatedOrder m_createdOrder;
    std::optional<UnconfirmedCreate> m_unconfirmed;
    std::optional<UnconfirmedAppend> m_unconfirmedAppend;
};

} // namespace quorvale
