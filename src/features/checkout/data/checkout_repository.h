#pragma once

#include "core/scope.h"
#include "features/checkout/domain/checkout_models.h"
#include "features/checkout/domain/checkout_result.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

class PosApiClient;

// Checkout's one door to the service: every answer becomes a record, every error a failure.
// Nothing is thrown, cached or retried; a caller that repeats a write passes the same key again.
class CheckoutRepository
{
public:
    virtual ~CheckoutRepository() = default;

    virtual QCoro::Task<CheckoutResult<CheckoutOrder>> getOrder(qint64 orderId) = 0;
    virtual QCoro::Task<CheckoutResult<CheckoutBill>> getBill(qint64 billId) = 0;
    // The orders of a table session, as the service's first page lists them.
    virtual QCoro::Task<CheckoutResult<QList<CheckoutOrder>>>
    listSessionOrders(qint64 tableSessionId) = 0;
    // The whole table party's bill when `tableSessionPartyId` is above 0, else the order's.
    virtual QCoro::Task<CheckoutResult<CheckoutBill>>
    createBill(QString idempotencyKey, qint64 orderId, std::optional<qint64> tableSessionPartyId) = 0;
    virtual QCoro::Task<CheckoutResult<QList<CheckoutPaymentMethod>>> listPaymentMethods() = 0;
    virtual QCoro::Task<CheckoutResult<CheckoutFiscalPolicy>> getFiscalPolicy(qint64 totalMinor) = 0;
    virtual QCoro::Task<CheckoutResult<CheckoutPaymentReceipt>>
    createPayment(qint64 amountMinor, qint64 billId,
                  std::optional<CheckoutFiscalRecipient> fiscalRecipient, QString idempotencyKey,
                  qint64 paymentMethodId, std::optional<qint64> receivedAmountMinor,
                  std::optional<qint64> payerId = std::nullopt) = 0;
    virtual QCoro::Task<CheckoutResult<CheckoutBill>>
    replacePayers(qint64 billId, QString idempotencyKey, QList<SplitPayerInput> payers,
                  QString splitMode) = 0;
    virtual QCoro::Task<CheckoutResult<CheckoutSplitFamily>>
    splitGroups(qint64 billId, QList<CheckoutSplitGroupInput> groups, QString idempotencyKey,
                SplitCheckoutMode mode) = 0;
    virtual QCoro::Task<CheckoutResult<CheckoutBill>>
    mergeBills(QString idempotencyKey, QList<qint64> sourceBillIds, qint64 targetBillId) = 0;
    // The number of print jobs queued; 0 when the guest check was queued already.
    virtual QCoro::Task<CheckoutResult<qint64>> printGuestCheck(qint64 billId) = 0;
    // `orderId`: of a payment that paid several orders' bill, the order whose part is refunded;
    // none for a payment of one order.
    virtual QCoro::Task<CheckoutResult<CheckoutRefundResult>>
    createRefund(qint64 amountMinor, QString idempotencyKey, qint64 paymentTransactionId,
                 QString reason, std::optional<qint64> orderId = std::nullopt) = 0;
    virtual QCoro::Task<CheckoutResult<CheckoutRefundResult>>
    completeManualRefund(QString idempotencyKey, qint64 refundId) = 0;
};

// The repository over the signed-in terminal's REST client. Orders, bills and split families
// whose own currency is blank take the session's.
class ApiCheckoutRepository : public CheckoutRepository,
                              public std::enable_shared_from_this<ApiCheckoutRepository>
{
public:
    ApiCheckoutRepository(std::shared_ptr<PosApiClient> client, QString sessionCurrency);

    const std::shared_ptr<PosApiClient> &client() const { return m_client; }
    const QString &sessionCurrency() const { return m_sessionCurrency; }

    QCoro::Task<CheckoutResult<CheckoutOrder>> getOrder(qint64 orderId) override;
    QCoro::Task<CheckoutResult<CheckoutBill>> getBill(qint64 billId) override;
    QCoro::Task<CheckoutResult<QList<CheckoutOrder>>>
    listSessionOrders(qint64 tableSessionId) override;
    QCoro::Task<CheckoutResult<CheckoutBill>>
    createBill(QString idempotencyKey, qint64 orderId,
               std::optional<qint64> tableSessionPartyId) override;
    QCoro::Task<CheckoutResult<QList<CheckoutPaymentMethod>>> listPaymentMethods() override;
    QCoro::Task<CheckoutResult<CheckoutFiscalPolicy>> getFiscalPolicy(qint64 totalMinor) override;
    QCoro::Task<CheckoutResult<CheckoutPaymentReceipt>>
    createPayment(qint64 amountMinor, qint64 billId,
                  std::optional<CheckoutFiscalRecipient> fiscalRecipient, QString idempotencyKey,
                  qint64 paymentMethodId, std::optional<qint64> receivedAmountMinor,
                  std::optional<qint64> payerId = std::nullopt) override;
    QCoro::Task<CheckoutResult<CheckoutBill>> replacePayers(qint64 billId, QString idempotencyKey,
                                                            QList<SplitPayerInput> payers,
                                                            QString splitMode) override;
    QCoro::Task<CheckoutResult<CheckoutSplitFamily>>
    splitGroups(qint64 billId, QList<CheckoutSplitGroupInput> groups, QString idempotencyKey,
                SplitCheckoutMode mode) override;
    QCoro::Task<CheckoutResult<CheckoutBill>> mergeBills(QString idempotencyKey,
                                                         QList<qint64> sourceBillIds,
                                                         qint64 targetBillId) override;
    QCoro::Task<CheckoutResult<qint64>> printGuestCheck(qint64 billId) override;
    QCoro::Task<CheckoutResult<CheckoutRefundResult>>
    createRefund(qint64 amountMinor, QString idempotencyKey, qint64 paymentTransactionId,
                 QString reason, std::optional<qint64> orderId = std::nullopt) override;
    QCoro::Task<CheckoutResult<CheckoutRefundResult>>
    completeManualRefund(QString idempotencyKey, qint64 refundId) override;

private:
    std::shared_ptr<PosApiClient> m_client;
    QString m_sessionCurrency;
};

// The repository of the signed-in terminal: none while no staff member is signed in, a new one
// for every new REST client or session currency. Callers read it at the moment of each action.
extern const Provider<std::shared_ptr<CheckoutRepository>> checkoutRepositoryProvider;

} // namespace quorvale
