#pragma once

#include "shared/printing/status/order_confirmation_print_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

namespace quorvale {

// One staff-facing notice, built from an event or from a recovery pass that forges one. Only
// the four fields `copyWith` takes change during a notice's life.
struct PosRealtimeNotice {
    qint64 eventId = 0;
    QString eventType;
    QString title;
    QString message;
    QDateTime createdAt;
    QString tableName;
    QString orderLabel;
    qint64 orderId = 0;
    QString orderStatus;
    QString paymentStatus;
    QString acceptanceMode;
    qint64 totalMinor = 0;
    QString currency;
    qint64 waiterCallId = 0;
    qint64 manualTransferRequestId = 0;
    QString transferReference;
    QString batchNo;
    qint64 batchSequence = 0;
    QString batchStatus;
    qint64 itemCount = 0;
    qint64 batchTotalMinor = 0;
    QString priority = QStringLiteral("normal");
    bool persistent = false;
    bool hiddenFromPopup = false;
    qint64 suppressedByManualTransferRequestId = 0;
    OrderConfirmationPrintSummary orderConfirmationPrint;
    bool resolved = false;
    // The event's payload the notice was built from, so that its title and message can be
    // built again in another language; empty for a notice made without an event.
    QJsonObject payload;

    struct Changes {
        std::optional<bool> hiddenFromPopup = std::nullopt;
        std::optional<OrderConfirmationPrintSummary> orderConfirmationPrint = std::nullopt;
        std::optional<bool> resolved = std::nullopt;
        std::optional<qint64> suppressedByManualTransferRequestId = std::nullopt;
    };
    PosRealtimeNotice copyWith(const Changes &changes) const;

    // Not resolved and not hidden behind a transfer proof of the same order.
    bool isActive() const { return !resolved && suppressedByManualTransferRequestId < 1; }

    // The kinds of decision a notice asks for; all false once it is resolved.
    bool requiresPaymentBeforeAcceptance() const;
    bool requiresOrderAcceptance() const;
    bool requiresItemBatchDecision() const;
    bool requiresManualTransferReview() const;

    bool operator==(const PosRealtimeNotice &) const = default;
};

// The realtime controller's record, replaced whole on every change.
struct PosRealtimeState {
    bool connected = false;
    // Newest first, at most 50; resolved notices stay until replaced or pushed out.
    QList<PosRealtimeNotice> notices;
    bool alertSoundEnabled = true;
    bool voiceEnabled = true;
    bool popupEnabled = true;
    QString alertSoundKey = QStringLiteral("1");
    // Grows by one whenever the service's data changed; 0 again after every rebuild.
    qint64 refreshTick = 0;
    qint64 lastEventId = 0;
    // Orders on which a notice action is in flight.
    QSet<qint64> processingOrderIds;

    bool isOrderProcessing(qint64 orderId) const { return processingOrderIds.contains(orderId); }

    bool operator==(const PosRealtimeState &) const = default;
};

// One event as the socket pushes it or a replay page lists it.
struct PosRealtimeEnvelope {
    qint64 eventId = 0;
    QString eventType;
    QJsonObject payload;
    bool requiresAck = false;
    QString priority = QStringLiteral("normal");
    // Empty when the event gave none or an unreadable one.
    QDateTime createdAt;

    // Nothing when "event_id" or "requires_ack" has a type other than the one they must have
    // (or "event_id" is not a finite number within 64 bits): that event is skipped, later ones
    // are still applied. Every other key is read leniently.
    static std::optional<PosRealtimeEnvelope> fromJson(const QJsonObject &event);
    QJsonObject toJson() const;
};

// What a staff action on a notice throws: the service's error code and readable message, or a
// fixed code where the terminal itself refuses.
class RealtimeActionFailure : public std::exception
{
public:
    RealtimeActionFailure(QString code, QString message);
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace quorvale
