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

    // The one choice of a write's "Idempotency-Key": the caller's key unchanged when given,
    // otherwise a new key of the scope.
    static QString idempotencyKeyFor(const QString &scope,
                                     const std::optional<QString> &callerKey);

    // Operations of the service. Ids are the service's integers; `idempotencyKey` is the caller's
    // key for one user action, kept across its attempts; without it a new key is made.

    // Staff sign-in and the terminal's own records. Sign-in carries no idempotency key.
    QCoro::Task<QJsonObject> login(QString loginId, QString pin, QString deviceLabel,
                                   QString appVersion, QString password = {});
    QCoro::Task<QJsonObject> getBootstrap();
    QCoro::Task<QJsonObject> getProfile();

    // Menu catalog and tables.
    QCoro::Task<QJsonObject> listMenus(qint64 restaurantId, qint64 areaId, QString langCode,
                                       QString orderType);
    QCoro::Task<QJsonObject> getCatalogSnapshot(qint64 restaurantId, qint64 areaId,
                                                QString langCode, QString orderType);
    QCoro::Task<QJsonObject> listTables(qint64 restaurantId);
    // Only ever marks a sold-out item available again.
    QCoro::Task<QJsonObject> updateMenuItemAvailability(
        qint64 menuItemId, std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> moveTableSession(qint64 tableSessionId, qint64 targetTableId);
    QCoro::Task<QJsonObject> closeEmptyTableSession(qint64 tableSessionId);
    QCoro::Task<QJsonObject> completeAndCloseTableParty(qint64 tablePartyId, QString trigger,
                                                        QString reason);

    // What an order write or preview sends; an optional member is sent only when given (an
    // empty text or a zero that is given is sent).
    struct OrderRequest {
        QString orderType{};
        QString langCode{};
        QJsonArray items{};
        std::optional<qint64> membershipId{};
        std::optional<QString> promotionCode{};
        std::optional<qint64> tableId{};
        std::optional<qint64> tableSessionId{};
        std::optional<qint64> tableSessionPartyId{};
        std::optional<qint64> guestCount{};
    };

    // Orders.
    QCoro::Task<QJsonObject> listOrders(int page, int pageSize, QString status = {},
                                        QString paymentStatus = {}, qint64 tableSessionId = 0,
                                        bool pendingItemBatches = false);
    QCoro::Task<QJsonObject> getOrder(qint64 orderId);
    QCoro::Task<QJsonObject> createOrder(OrderRequest order,
                                         std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> previewOrder(OrderRequest order,
                                          std::optional<qint64> memberCouponId = {},
                                          std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> addOrderItems(qint64 orderId, QJsonArray items,
                                           std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> acceptOrder(qint64 orderId);
    QCoro::Task<QJsonObject> rejectOrder(qint64 orderId, QString reason);
    QCoro::Task<QJsonObject> completeOrder(qint64 orderId);
    QCoro::Task<QJsonObject> cancelPendingPaymentOrder(qint64 orderId);
    // The batch id is the service's text; one that is not a plain id fails with
    // PosApiException (status 0) before anything is sent.
    QCoro::Task<QJsonObject> acceptOrderItemBatch(qint64 orderId, QString batchId);
    QCoro::Task<QJsonObject> rejectOrderItemBatch(qint64 orderId, QString batchId,
                                                  QString reason);
    QCoro::Task<QJsonObject> adjustOrderItems(qint64 orderId, QJsonArray items,
                                              QString reasonCode, QString reasonText,
                                              QString approvalToken,
                                              std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> printOrderConfirmation(qint64 orderId);
    QCoro::Task<QJsonObject> printPaymentConfirmation(qint64 orderId);
    QCoro::Task<QJsonObject> reprintReceipt(qint64 orderId);
    QCoro::Task<QJsonObject> resolveWaiterCall(qint64 waiterCallId);

    // Price benefits on orders.
    QCoro::Task<QJsonObject> getDiscountPolicy();
    QCoro::Task<QJsonObject> previewExistingOrderBenefits(qint64 orderId, qint64 membershipId,
                                                          QString promotionCode);
    QCoro::Task<QJsonObject> updateOrderPromotionCode(qint64 orderId, QString promotionCode,
                                                      std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> voidOrderAdjustment(qint64 orderId, qint64 adjustmentId,
                                                 QString reason,
                                                 std::optional<QString> idempotencyKey = {});

    // A discount on the whole order, or on one line when `orderItemId` is positive: "fixed"
    // takes `amountMinor`, "percentage" takes `rateBasisPoints` (hundredths of a percent).
    struct OrderDiscount {
        QString discountType = QStringLiteral("fixed");
        qint64 amountMinor = 0;
        qint64 rateBasisPoints = 0;
        qint64 orderItemId = 0;
        QString reason{};
        QString approvalToken{};
    };
    QCoro::Task<QJsonObject> applyOrderDiscount(qint64 orderId, OrderDiscount discount,
                                                std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> giftOrderItem(qint64 orderId, qint64 orderItemId, QString reasonCode,
                                           QString reason, QString approvalToken,
                                           std::optional<QString> idempotencyKey = {});

    // Members and member coupons.
    QCoro::Task<QJsonObject> getMembership(qint64 membershipId);
    QCoro::Task<QJsonObject> searchMemberships(qint64 restaurantId, QString searchText);
    QCoro::Task<QJsonObject> redeemMemberCoupon(qint64 memberCouponId, qint64 orderId,
                                                std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> voidMemberCouponRedemption(
        qint64 memberCouponId, std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> updateOrderMembership(qint64 orderId, qint64 membershipId,
                                                   QString approvalToken,
                                                   std::optional<QString> idempotencyKey = {});

    // What needs a manager's approval; empty or zero members other than the first three are
    // left out.
    struct ApprovalRequest {
        QString approvalType{};
        QString targetType{};
        qint64 targetId = 0;
        qint64 amountMinor = 0;
        QString currency{};
        QString reason{};
        QJsonObject context{};
    };
    QCoro::Task<QJsonObject> createApprovalToken(ApprovalRequest request);
    // Sent under the approving manager's own staff session token, not the client's.
    QCoro::Task<QJsonObject> approveApprovalToken(qint64 approvalTokenId,
                                                  QString managerSessionToken, QString reason);

    // Payment methods, the fiscal policy and payments.
    QCoro::Task<QJsonObject> listPaymentMethods();
    QCoro::Task<QJsonObject> getFiscalPolicy(qint64 totalMinor);

    // A payment towards one settlement bill, or towards one payer of it when `payerId` is
    // positive. The optional members are sent only when given.
    struct PaymentRequest {
        qint64 settlementBillId = 0;
        qint64 paymentMethodId = 0;
        qint64 amountMinor = 0;
        std::optional<qint64> receivedAmountMinor{};
        std::optional<QJsonObject> fiscalRecipient{};
        std::optional<qint64> payerId{};
    };
    QCoro::Task<QJsonObject> createPayment(PaymentRequest payment,
                                           std::optional<QString> idempotencyKey = {});

    // Settlement bills: either the one order in `orderIds`, or an empty list and the dining
    // group of `tableSessionPartyId`.
    QCoro::Task<QJsonObject> createSettlementBill(QList<qint64> orderIds,
                                                  std::optional<qint64> tableSessionPartyId = {},
                                                  std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> getSettlementBill(qint64 settlementBillId);
    QCoro::Task<QJsonObject> mergeSettlementBills(qint64 targetBillId, QList<qint64> sourceBillIds,
                                                  std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> splitBillGroups(qint64 settlementBillId, QString splitMode,
                                             QJsonArray groups,
                                             std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> replaceBillPayers(qint64 settlementBillId, QString splitMode,
                                               QJsonArray payers,
                                               std::optional<QString> idempotencyKey = {});
    QCoro::Task<QJsonObject> printGuestCheck(qint64 settlementBillId);

    // Refunds.
    // `orderId`: of a payment that paid several orders' bill, the order whose part is refunded.
    QCoro::Task<QJsonObject> createRefund(qint64 paymentTransactionId, qint64 amountMinor,
                                          QString reason,
                                          std::optional<QString> idempotencyKey = {},
                                          std::optional<qint64> orderId = std::nullopt);
    QCoro::Task<QJsonObject> completeManualRefund(qint64 refundId,
                                                  std::optional<QString> idempotencyKey = {});

    // Shifts and the cash drawer.
    QCoro::Task<QJsonObject> getCurrentShift();
    QCoro::Task<QJsonObject> getShiftXReport();
    QCoro::Task<QJsonObject> getShiftOpeningPreview();
    QCoro::Task<QJsonObject> openShift(qint64 openingCashMinor,
                                       QJsonArray openingPaymentSummaries,
                                       std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<QJsonObject> closeShift(qint64 shiftId, qint64 countedCashMinor,
                                        QJsonArray paymentSummaries,
                                        std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<QJsonObject> createCashDrawerEvent(QString eventType, QString reason,
                                                   qint64 amountMinor = 0,
                                                   QString approvalToken = {},
                                                   std::optional<QString> idempotencyKey = {});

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
    // The same claim, its answer as the service wrote it: a job's payload is kept as written.
    QCoro::Task<QByteArray> claimPrintJobText(QString executorInstanceId,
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

// Pairing and activation run before the terminal has credentials: each makes its own HTTP
// client for the given base address and sends no terminal headers, only an "Idempotency-Key".
QCoro::Task<QJsonObject> pairPosTerminal(QString baseUrl, QString pairingCode, QString appVersion);
QCoro::Task<QJsonObject> activatePosTerminalWithAccount(
    QString baseUrl, QString email, QString password, QString terminalName, QString deviceLabel,
    QString appVersion, qint64 restaurantId = 0, std::optional<QString> idempotencyKey = {});

} // namespace quorvale
