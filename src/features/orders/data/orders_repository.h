#pragma once

#include "core/scope.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace quorvale {

class PosApiClient;

// Every failure of an order operation that the service or the network caused. `unauthorized`
// marks an ended staff session; the repository never signs anyone out, its callers do.
class OrdersFailure : public std::exception
{
public:
    OrdersFailure(QString message, QString code, bool unauthorized);

    const QString &message() const { return m_message; }
    const QString &code() const { return m_code; }
    bool unauthorized() const { return m_unauthorized; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_code;
    bool m_unauthorized;
    QByteArray m_what;
};

// The one way the back office and the workspace reach the service's orders. Every operation
// fails with OrdersFailure when the service answers with an error or does not answer. The writes
// make a new idempotency key for every call, so a repeated tap is a new request.
class OrdersRepository
{
public:
    virtual ~OrdersRepository() = default;

    // The list answer whole; both filters are left out when empty.
    virtual QCoro::Task<QJsonObject> list(
        int page, int pageSize, QString paymentStatus, QString status, qint64 tableSessionId = 0)
        = 0;
    virtual QCoro::Task<QJsonObject> get(qint64 orderId) = 0;
    virtual QCoro::Task<> accept(qint64 orderId) = 0;
    virtual QCoro::Task<> reject(qint64 orderId, QString reason) = 0;
    // The number of print jobs the service queued.
    virtual QCoro::Task<qint64> printOrderConfirmation(qint64 orderId) = 0;
    // The service is always told that the guest left without paying, whatever `reason` says.
    virtual QCoro::Task<QJsonObject> cancelPendingPayment(qint64 orderId, QString reason) = 0;
    virtual QCoro::Task<> acceptItemBatch(qint64 orderId, QString batchNo) = 0;
    virtual QCoro::Task<> rejectItemBatch(qint64 orderId, QString batchNo, QString reason) = 0;
    // The number of print jobs the service queued.
    virtual QCoro::Task<qint64> reprintReceipt(qint64 orderId) = 0;
    // Completes the order as picked up by the guest.
    virtual QCoro::Task<> confirmPickup(qint64 orderId) = 0;
};

class ApiOrdersRepository : public OrdersRepository
{
public:
    explicit ApiOrdersRepository(std::shared_ptr<PosApiClient> client);

    QCoro::Task<QJsonObject> list(int page, int pageSize, QString paymentStatus, QString status,
        qint64 tableSessionId = 0) override;
    QCoro::Task<QJsonObject> get(qint64 orderId) override;
    QCoro::Task<> accept(qint64 orderId) override;
    QCoro::Task<> reject(qint64 orderId, QString reason) override;
    QCoro::Task<qint64> printOrderConfirmation(qint64 orderId) override;
    QCoro::Task<QJsonObject> cancelPendingPayment(qint64 orderId, QString reason) override;
    QCoro::Task<> acceptItemBatch(qint64 orderId, QString batchNo) override;
    QCoro::Task<> rejectItemBatch(qint64 orderId, QString batchNo, QString reason) override;
    QCoro::Task<qint64> reprintReceipt(qint64 orderId) override;
    QCoro::Task<> confirmPickup(qint64 orderId) override;

private:
    using Call = std::function<QCoro::Task<QJsonObject>(PosApiClient &client)>;
    // Makes the call; the one place where the REST layer's errors become OrdersFailure.
    QCoro::Task<QJsonObject> run(Call call);

    std::shared_ptr<PosApiClient> m_client;
};

// The repository of the signed-in terminal; empty while no staff member is signed in. Read it at
// the moment of each action.
extern const Provider<std::shared_ptr<OrdersRepository>> ordersRepositoryProvider;

} // namespace quorvale
