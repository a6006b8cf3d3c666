#pragma once

#include "shared/data/api/pos_api_exception.h"
#include "shared/data/api/pos_http_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

// The REST client of one signed-in terminal. Immutable once made; any number of requests may be
// in flight. It never retries, caches, logs or queues: callers decide what a failure means.
class PosApiClient : public std::enable_shared_from_this<PosApiClient>
{
public:
    static std::shared_ptr<PosApiClient> forBaseUrl(const QString &baseUrl,
                                                    const QString &terminalId,
                                                    const QString &terminalToken,
                                                    const QString &staffSessionToken = {},
                                                    PosHttpTimeouts timeouts = {});

    PosApiClient(std::unique_ptr<PosHttpClient> http, QString terminalId, QString terminalToken,
                 QString staffSessionToken);

    QString baseUrl() const { return m_http->baseUrl(); }
    const QString &terminalId() const { return m_terminalId; }
    bool hasStaffSession() const { return !m_staffSessionToken.isEmpty(); }

    // The terminal header set, and the same plus "Idempotency-Key" for writes: the caller's key
    // unchanged when given, otherwise a new key of the scope.
    PosHttpHeaders headers() const;
    PosHttpHeaders writeHeaders(const QString &scope,
                                const std::optional<QString> &idempotencyKey = std::nullopt) const;

    QCoro::Task<QJsonObject> get(QString path, QUrlQuery query = {});
    QCoro::Task<QJsonObject> post(QString path, QJsonObject body, QString scope,
                                  std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<QJsonObject> put(QString path, QJsonObject body, QString scope,
                                 std::optional<QString> idempotencyKey = std::nullopt);

    // For the few operations with their own header set or a raw answer: runs the request
    // through the guard and returns the body of a 2xx answer.
    QCoro::Task<QByteArray> sendRaw(QByteArray method, QString path, QUrlQuery query,
                                    PosHttpHeaders headers, std::optional<QJsonObject> body);

    // The guard alone, for requests made on a client of their own (pairing, activation).
    static QCoro::Task<QByteArray> guarded(PosHttpClient &http, QByteArray method, QString path,
                                           QUrlQuery query, PosHttpHeaders headers,
                                           std::optional<QJsonObject> body);

    // The decoded answer when it is an object, otherwise an empty object.
    static QJsonObject asRecord(const QByteArray &body);

    // A header value from outside input, refused when it holds control characters.
    static QByteArray checkedHeaderValue(const QString &value);

    // Operations of the service. Ids are the service's integers; `idempotencyKey` is the caller's
    // key for one user action, kept across its attempts; without it a new key is made.

    // Shifts and the cash drawer.
    QCoro::Task<QJsonObject> getCurrentShift();
    QCoro::Task<QJsonObject> getShiftXReport();
    QCoro::Task<QJsonObject> getShiftOpeningPreview();
    QCoro::Task<QJsonObject> openShift(qint64 openingCashMinor,
                                       QJsonArray openingPaymentSummaries);
    QCoro::Task<QJsonObject> closeShift(qint64 shiftId, qint64 countedCashMinor,
                                        QJsonArray paymentSummaries);
    QCoro::Task<QJsonObject> createCashDrawerEvent(QString eventType, QString reason,
                                                   qint64 amountMinor = 0,
                                                   QString approvalToken = {});

    // Review of the guests' bank-transfer payments.
    QCoro::Task<QJsonObject> getManualTransferSummary();
    QCoro::Task<QJsonObject> listManualTransferRequests(QString searchText = {},
                                                        QString status = {});
    QCoro::Task<QJsonObject> getManualTransferRequest(qint64 requestId);
    // The proof image as raw bytes; empty when the answer has no body.
    QCoro::Task<QByteArray> getManualTransferProof(qint64 requestId, qint64 proofId);
    QCoro::Task<QJsonObject> reviewManualTransfer(qint64 requestId);
    QCoro::Task<QJsonObject> confirmManualTransfer(qint64 requestId,
                                                   std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> rejectManualTransfer(qint64 requestId, QString reason);

    // Realtime token, event replay and acknowledgement.
    QCoro::Task<QJsonObject> createRealtimeToken();
    QCoro::Task<QJsonObject> listRealtimeEvents(QString realtimeToken, qint64 afterId);
    QCoro::Task<> ackRealtimeEvent(qint64 eventId, QString realtimeToken);

    // Print-job lease requests of the terminal as print executor. The lease is the executor
    // instance id, the claim token and the claim generation that the claim handed out.
    QCoro::Task<QJsonObject> claimPrintJob(QString executorInstanceId,
                                           std::optional<QList<qint64>> readyPrinterIds,
                                           std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> startPrintJob(qint64 jobId, QString executorInstanceId,
                                           QString claimToken, qint64 claimGeneration,
                                           std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> completePrintJob(qint64 jobId, QString executorInstanceId,
                                              QString claimToken, qint64 claimGeneration,
                                              std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> failPrintJob(qint64 jobId, QString executorInstanceId,
                                          QString claimToken, qint64 claimGeneration,
                                          QString errorMessage, bool retry, bool safeToRetry,
                                          std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> deferPrintJob(qint64 jobId, QString executorInstanceId,
                                           QString claimToken, qint64 claimGeneration,
                                           QString failureStage, QString failureCode,
                                           QString errorMessage,
                                           std::optional<QString> idempotencyKey = {});

    // The restaurant's printers, printer bindings and receipt settings.
    QCoro::Task<QJsonObject> getPrinters(qint64 restaurantId);
    QCoro::Task<QJsonObject> savePrinterBindings(qint64 restaurantId, QJsonArray items);
    QCoro::Task<QJsonObject> takeOverPrinterBinding(qint64 restaurantId, qint64 printerId,
                                                    qint64 expectedOwnerTerminalId);
    QCoro::Task<QJsonObject> getReceiptSettings(qint64 restaurantId);
    QCoro::Task<QJsonObject> saveReceiptSettings(qint64 restaurantId, bool footerEnabled,
                                                 QString footerText,
                                                 bool ensureRefundReceiptRoute = false);

private:
    // "X-Terminal-Id" and "X-Terminal-Token" alone.
    PosHttpHeaders terminalHeaders() const;

    std::unique_ptr<PosHttpClient> m_http;
    QString m_terminalId;
    QString m_terminalToken;
    QString m_staffSessionToken;
};

} // namespace quorvale
